/*
 * Builds the preference dialogs and pages. CCapturePreference shows two capture flags as check
 * boxes and copies the boxes back into the flags only when Apply ends the dialog with IDOK.
 * CPreferencesTimerPage pairs a device tree with an interval edit. A WM_TREE_CTV_SELECTED message
 * records the chosen object and loads its log timer into the edit. Apply and Apply To All check
 * the edit through ReadInterval before writing the interval to one CTV or to every CTV of the
 * view. CPreferencesSheet is a dialog around a tab widget, which holds the timer page only when a
 * view is given.
 */
#include "modems/preferences.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "device/cmtsobject.h"
#include "shell/cmtstreectrl.h"
#include "device/ctvobj.h"
#include "device/profileobject.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates the button, tags it with its control id and appends it to the row; the caller keeps the
// returned pointer to connect or style it.
QPushButton *addButton(QBoxLayout *row, int id, const QString &text)
{
    auto *button = new QPushButton(text);
    setControlId(button, id);
    row->addWidget(button);
    return button;
}

} // namespace

// ---- CCapturePreference ---------------------------------------------------------------------

CCapturePreference::CCapturePreference(QWidget *parent, int captureCmStatistics, int captureSyslog)
    : QDialog(parent), m_captureCmStatistics(captureCmStatistics), m_captureSyslog(captureSyslog)
{
    setWindowTitle(QStringLiteral("Preferences"));
    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Capture"));
    auto *boxes = new QVBoxLayout(group);
    m_cmStatistics = new QCheckBox(QStringLiteral("CM Statistics"));
    setControlId(m_cmStatistics, kCmStatistics);
    m_syslog = new QCheckBox(QStringLiteral("Syslog Messages"));
    setControlId(m_syslog, kSyslogMessages);
    boxes->addWidget(m_cmStatistics);
    boxes->addWidget(m_syslog);
    outer->addWidget(group);
    // The flags are ints and any nonzero value checks its box; for example, 2 checks it, and Apply
    // later stores 1.
    m_cmStatistics->setChecked(m_captureCmStatistics != 0);
    m_syslog->setChecked(m_captureSyslog != 0);
    auto *row = new QHBoxLayout;
    QPushButton *apply = addButton(row, kApply, QStringLiteral("&Apply"));
    apply->setDefault(true);
    QPushButton *cancel = addButton(row, kCancel, QStringLiteral("Cancel"));
    outer->addLayout(row);
    connect(apply, &QPushButton::clicked, this, &CCapturePreference::OnApply);
    // Cancel leaves both flags as the constructor received them, so the getters still return the
    // caller's values.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    fitCaption(this);
}

void CCapturePreference::OnApply()
{
    // Stores the flags as exactly 0 or 1, whatever nonzero value came in.
    m_captureCmStatistics = m_cmStatistics->isChecked() ? 1 : 0;
    m_captureSyslog = m_syslog->isChecked() ? 1 : 0;
    done(IDOK);
}

// ---- CPreferencesTimerPage ------------------------------------------------------------------

CPreferencesTimerPage::CPreferencesTimerPage(CProfileObject *view, QWidget *parent)
    : QWidget(parent), m_view(view)
{
    Q_ASSERT(view);
    setWindowTitle(QStringLiteral("Timer Preferences"));
    auto *outer = new QVBoxLayout(this);
    auto *tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    setControlId(tree, kTree);
    outer->addWidget(tree, 1);
    auto *group = new QGroupBox(QStringLiteral("Timer Details"));
    auto *line = new QHBoxLayout(group);
    line->addWidget(new QLabel(QStringLiteral("Log Data Every")));
    // Until a CTV is selected, the edit shows the member's default interval.
    m_edit = new QLineEdit(QString::number(m_interval));
    setControlId(m_edit, kInterval);
    line->addWidget(m_edit);
    line->addWidget(new QLabel(QStringLiteral("Minutes")));
    outer->addWidget(group);
    auto *row = new QHBoxLayout;
    QPushButton *apply = addButton(row, kApply, QStringLiteral("Apply"));
    QPushButton *all = addButton(row, kApplyToAll, QStringLiteral("Apply To All"));
    // Enter in the edit applies to all, wherever the focus was before.
    for (QPushButton *b : {apply, addButton(row, kCancel, QStringLiteral("Cancel"))})
        b->setAutoDefault(false);
    all->setDefault(true);
    outer->addLayout(row);
    connect(apply, &QPushButton::clicked, this, &CPreferencesTimerPage::OnApply);
    connect(all, &QPushButton::clicked, this, &CPreferencesTimerPage::OnApplyToAll);

    // The page owns the tree controller, which is attached to the tree widget before the tree is
    // set up and filled.
    m_deviceTree = std::make_unique<CCmtsTreeCtrl>(view, this);
    m_deviceTree->Attach(tree);
    m_deviceTree->SetupTree();
    m_deviceTree->FillTree();
}

// Defined here rather than in the header because the unique_ptr needs CCmtsTreeCtrl complete to
// delete it.
CPreferencesTimerPage::~CPreferencesTimerPage() = default;

// Trims the text and parses an int. For example, " 15 " gives 15, "abc" is refused as not an
// integer, and "0" is refused as outside 1..10000000. A refusal shows why and refocuses and
// selects the text for retyping, leaving m_interval unchanged.
bool CPreferencesTimerPage::ReadInterval()
{
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    QString refusal;
    if (!ok)
        refusal = QStringLiteral("Please enter an integer.");
    else if (value < kMinInterval || value > kMaxInterval)
        refusal = QStringLiteral("Please enter an integer between %1 and %2.").arg(kMinInterval).arg(kMaxInterval);
    if (!refusal.isEmpty()) {
        messageBox(this, refusal, QString(), MB_ICONEXCLAMATION);
        m_edit->setFocus();
        m_edit->selectAll();
        return false;
    }
    m_interval = value;
    return true;
}

void CPreferencesTimerPage::OnApply()
{
    if (!ReadInterval())
        return;
    // Does nothing when nothing was selected, when the selected object has been destroyed
    // (QPointer goes null), or when it is not a CTV.
    if (auto *device = qobject_cast<CCtvObject *>(m_selected.data()))
        device->SetLogTimer(m_interval);
}

void CPreferencesTimerPage::OnApplyToAll()
{
    if (!ReadInterval())
        return;
    for (CCMTSObject *chassis : m_view->GetCmtsList()) {
        // A null chassis contributes an empty list, and null devices are skipped, so gaps in
        // either list are tolerated.
        for (CCtvObject *device : chassis ? chassis->GetCtvList() : QList<CCtvObject *>()) {
            if (device)
                device->SetLogTimer(m_interval);
        }
    }
}

LRESULT CPreferencesTimerPage::windowProc(UINT msg, WPARAM, LPARAM lParam)
{
    // lParam carries the selected object's pointer. It is kept even when it is not a CTV, but the
    // edit is reloaded only for a CTV; every other message is ignored.
    if (msg == WM_TREE_CTV_SELECTED) {
        m_selected = reinterpret_cast<QObject *>(lParam);
        if (auto *device = qobject_cast<CCtvObject *>(m_selected.data())) {
            m_interval = device->GetLogTimer();
            m_edit->setText(QString::number(m_interval));
        }
    }
    return 0;
}

// ---- CPreferencesSheet ----------------------------------------------------------------------

CPreferencesSheet::CPreferencesSheet(const QString &caption, QWidget *parent, int, CProfileObject *view)
    : QDialog(parent)
{
    // Build must run first, because it creates m_tabs, which addTab needs.
    Build(caption);
    // The page is created without a parent; adding it as a tab puts it under the tab widget.
    m_timerPage = new CPreferencesTimerPage(view);
    m_tabs->addTab(m_timerPage, m_timerPage->windowTitle());
}

CPreferencesSheet::CPreferencesSheet(int captionId, QWidget *parent, int) : QDialog(parent)
{
    Build(loadString(captionId));
}

void CPreferencesSheet::Build(const QString &caption)
{
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    outer->addWidget(m_tabs);
}

// ---- CNotificationData, CTrapView -----------------------------------------------------------

QString CNotificationData::Dump() const
{
    return QStringLiteral("Dumping CNotificationData:\n");
}

CTrapView::CTrapView(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHeaderLabels({QStringLiteral("Trap Received")});
    headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(0, 800);
}
