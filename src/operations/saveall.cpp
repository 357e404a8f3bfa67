/*
 * Runs a modal SNMP dialog that asks the CTV to save its configuration groups, through one hidden
 * check box and one bound combo box per group, and shows a list of configuration files with a
 * status column. Run sets the target and opens the dialog. OnInitDialog lets the base session bind
 * the controls, then picks "save" in every combo and marks it changed. OnSet sends the groups
 * still marked, one varbind per message, and OnSnmpDone then marks every file saved and closes
 * with OK.
 */
#include "operations/saveall.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"
#include "snmpui/snmpcmb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kQuestion = 1011;
constexpr int kSave = 102;
constexpr int kFileList = 1482;
// Combo boxes that the template disables: they never take part in a set.
constexpr int kDisabledCombos[] = {1336, 1042, 1031};
const char *const kFlagLabels[CSaveAll::kGroups] = {
    "", "DNS", "Event handler", "Filters", "", "Loging level", "SNMP", "Terminal protocols", "Users", "TFTP", "",
    "", "", "", "Check2", "Check2", "Check2", "Check3", "Check5", "Check5", "Check6", "Check5", "Check6"};

// Only the question label and the buttons are laid out; the per-group boxes, the combos and the
// file list stay hidden, and every box starts ticked so that each group is included unless
// something unticks it.
void build(QDialog *d)
{
    d->setWindowTitle(QStringLiteral("Save to NVRAM"));
    auto *outer = new QVBoxLayout(d);
    auto *question = new QLabel(d);
    setControlId(question, kQuestion);
    outer->addWidget(question);
    // Index i pairs kFlagIds[i], kComboIds[i] and kFlagLabels[i], so the three tables must keep
    // the same order and kGroups entries.
    for (int i = 0; i < CSaveAll::kGroups; ++i) {
        auto *flag = new QCheckBox(QString::fromLatin1(kFlagLabels[i]), d);
        setControlId(flag, CSaveAll::kFlagIds[i]);
        flag->setChecked(true);
        flag->hide();
        auto *combo = new QComboBox(d);
        setControlId(combo, CSaveAll::kComboIds[i]);
        combo->hide();
        for (int disabled : kDisabledCombos)
            if (disabled == CSaveAll::kComboIds[i])
                combo->setEnabled(false);
    }
    auto *files = new QTreeWidget(d);
    setControlId(files, kFileList);
    files->setRootIsDecorated(false);
    files->setHeaderLabels({QStringLiteral("Configuration File"), QStringLiteral("Status")});
    files->header()->resizeSection(0, 250);
    files->header()->resizeSection(1, 100);
    files->setEnabled(false);
    files->hide();
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    // Id 2 is Cancel; Save alone is the default, so Enter presses it.
    for (auto [id, text] : {std::pair{kSave, "&Save"}, std::pair{2, "&Cancel"}, std::pair{1066, "&Help"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), d);
        setControlId(button, id);
        button->setAutoDefault(false);
        button->setDefault(id == kSave);
        buttons->addWidget(button);
    }
}
} // namespace

const int CSaveAll::kFlagIds[kGroups] = {1025, 1249, 1245, 1247, 1246, 1041, 1045, 1248, 1327, 1251, 1334, 1335,
                                         1337, 1338, 1491, 1492, 1494, 1495, 1496, 1498, 1500, 1504, 1506};
const int CSaveAll::kComboIds[kGroups] = {1232, 1241, 1237, 1239, 1238, 1235, 1236, 1240, 1027, 1243, 1028, 1336,
                                          1042, 1043, 1026, 1029, 1244, 1030, 1031, 1497, 1499, 1503, 1505};

const QStringList &CSaveAll::FileNames()
{
    static const QStringList names = {
        "CLI.cfg", "CMTS.cfg", "CallInitProcess.cfg", "DHCP.cfg", "ConfigProcess.cfg", "DNS.cfg", "DialOutProcess.cfg",
        "EventHandler.cfg", "FilterMgr.cfg", "IPForwarder.cfg", "PingProcess.cfg", "PppProcess.cfg",
        "RemotePingProcess.cfg", "PelmExecNMProcess.cfg", "SlipProcess.cfg", "SnmpProcess.cfg", "TcpProcess.cfg",
        "TermProt.cfg", "TftpProcess.cfg", "TracerouteProcess.cfg", "user_settings.cfg"};
    return names;
}

void RegisterSaveAllTemplate()
{
    if (!CSnmpDialog::HasTemplate(CSaveAll::kTemplateId))
        CSnmpDialog::RegisterTemplate(CSaveAll::kTemplateId, build);
}

// The comma expression registers the template before the base constructor looks it up by
// kTemplateId.
CSaveAll::CSaveAll(QWidget *parent) : CSnmpDialog((RegisterSaveAllTemplate(), kTemplateId), parent) {}

// The address and question are kept for OnInitDialog, which runs inside DoModalEdit.
int CSaveAll::Run(const QString &address, const QString &community, int question)
{
    m_address = address;
    m_community = community;
    m_question = question;
    SetTarget(address, community);
    return DoModalEdit(nullptr, SNMP_MODE_EDIT, nullptr);
}

QTreeWidget *CSaveAll::FileList() const
{
    return qobject_cast<QTreeWidget *>(childById(this, kFileList));
}

bool CSaveAll::OnInitDialog()
{
    // The session binds the combo boxes by the template's caption; the caption changes after.
    const bool ok = CSnmpDialog::OnInitDialog();
    setWindowTitle(QStringLiteral("Save to NVRAM - %1").arg(m_address));
    if (auto *question = qobject_cast<QLabel *>(childById(this, kQuestion)))
        question->setText(loadString(m_question));
    // A combo must be marked changed for SetAll to send it; a window that is not an SNMP combo is
    // skipped.
    for (int id : kComboIds) {
        auto *combo = dynamic_cast<CSnmpComboBox *>(CSnmpControl::FromWindow(childById(this, id)));
        if (!combo)
            continue;
        combo->SelectText(QStringLiteral("save"));
        combo->SetModify(true);
    }
    if (QTreeWidget *files = FileList()) {
        files->clear();
        for (const QString &name : FileNames())
            new QTreeWidgetItem(files, {name, QString()});
    }
    // Cleared so that a SET answered before Save is pressed is not taken for the save.
    m_saving = false;
    return ok;
}

QStringList CSaveAll::Statuses() const
{
    QStringList out;
    if (QTreeWidget *files = FileList())
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            out << files->topLevelItem(i)->text(1);
    return out;
}

void CSaveAll::SetStatuses(const QString &text)
{
    if (QTreeWidget *files = FileList())
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            files->topLevelItem(i)->setText(1, text);
}

// Enter presses Save, the default button; OK itself does nothing.
void CSaveAll::OnOK() {}

void CSaveAll::OnSet()
{
    // Without a session nothing is sent and the dialog stays open.
    if (!m_pSocket)
        return;
    SetStatuses(QString());
    // Unticking a box only clears its combo's changed mark, so that group is left out; a group
    // whose box or combo is not found stays marked.
    for (int i = 0; i < kGroups; ++i) {
        auto *flag = qobject_cast<QCheckBox *>(childById(this, kFlagIds[i]));
        auto *combo = dynamic_cast<CSnmpComboBox *>(CSnmpControl::FromWindow(childById(this, kComboIds[i])));
        if (flag && combo && !flag->isChecked())
            combo->SetModify(false);
    }
    m_pSocket->SetMaxVarbinds(1);
    m_pSocket->SetErrorResends(kErrorResends);
    // Set before SetAll so that OnSnmpDone can tell the save's answer from any other one.
    m_saving = true;
    m_pSocket->SetAll(false);
}

void CSaveAll::OnSnmpDone(int pduType)
{
    CSnmpDialog::OnSnmpDone(pduType);
    // The base handling runs for every answer; only a SET that arrives while the save is in flight
    // goes on.
    if (pduType != SNMP_PDU_SET || !m_saving)
        return;
    m_saving = false;
    SetStatuses(QStringLiteral("Saved"));
    messageBox(this, QStringLiteral("Your configuration has been successfully saved."), QString(), MB_OK);
    // The base OK closes the dialog, because this class's own OnOK does nothing.
    CSnmpDialog::OnOK();
}
