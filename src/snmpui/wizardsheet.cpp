/*
 * Builds the wizard dialog as a stack of pages above a sunken rule and a row of Back, Next, Finish
 * and Cancel buttons, and moves between pages as the active page answers. Back and Next go through
 * Step, which asks the page for an answer, turns it into a page index with Target and calls
 * MoveTo. MoveTo lets the page being left refuse through OnKillActive before Activate shows the
 * new page. Activate sets default button states, and the page's OnSetActive, called last, can
 * change them through SetWizardButtons. m_active indexes m_pages and is -1 while no page is
 * active.
 */
#include "snmpui/wizardsheet.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/pictures.h"
#include "platform/strings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Room kept at the lower left for the logo (121 x 24 pictures) beside the buttons.
constexpr int kLogoRoom = 131;
} // namespace

CWizardSheet::CWizardSheet(int captionId, QWidget *parent, int firstPage)
    : QDialog(parent), m_first(firstPage)
{
    // captionId 0 leaves the caption empty.
    if (captionId)
        m_caption = loadString(captionId);
    setWindowTitle(m_caption);
    // A page's fields that do not apply are greyed, still readable on the grey of the dialog.
    setStyleSheet(QStringLiteral(
        "QLabel:disabled, QRadioButton:disabled, QCheckBox:disabled, QGroupBox:disabled "
        "{ color: rgb(128,128,128); }"));
    auto *layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);
    auto *row = new QHBoxLayout;
    // Keeps the lower-left room clear for the logo that paintEvent draws.
    row->addSpacing(kLogoRoom);
    row->addStretch(1);
    const struct
    {
        int id;
        const char *text;
        void (CWizardSheet::*work)();
    } buttons[] = {{ID_WIZBACK, "< &Back", &CWizardSheet::OnBack},
                   {ID_WIZNEXT, "&Next >", &CWizardSheet::OnNext},
                   {ID_WIZFINISH, "Finish", &CWizardSheet::OnFinish},
                   {IDCANCEL, "Cancel", nullptr}};
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(b.text), this);
        // No button becomes the dialog's default by taking focus, so keyPressEvent alone decides
        // what Enter does.
        button->setAutoDefault(false);
        // The id lets Button() find the button again through childById.
        setControlId(button, b.id);
        row->addWidget(button);
        // Cancel has no work of its own and ends the dialog through reject, that is
        // done(IDCANCEL).
        if (b.work)
            connect(button, &QPushButton::clicked, this, b.work);
        else
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    layout->addLayout(row);
}

CWizardSheet::~CWizardSheet() = default;

void CWizardSheet::AddPage(COptionPage *page)
{
    if (!page)
        return;
    m_pages.append(page);
    m_stack->addWidget(page);
}

void CWizardSheet::RemovePage(COptionPage *page)
{
    const int index = int(m_pages.indexOf(page));
    if (index < 0)
        return;
    m_pages.removeAt(index);
    m_stack->removeWidget(page);
    // Keeps m_active on the same page: with page 3 active, removing page 1 makes it 2. Removing
    // the active page leaves none active.
    if (m_active > index)
        --m_active;
    else if (m_active == index)
        m_active = -1;
}

COptionPage *CWizardSheet::GetPage(int index) const
{
    // Gives null for an index out of range, and for a page already destroyed, since the list holds
    // QPointers.
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

QPushButton *CWizardSheet::Button(int id) const
{
    return qobject_cast<QPushButton *>(childById(this, id));
}

CWizardSheet *CWizardSheet::FromPage(const QWidget *page)
{
    for (QWidget *p = page ? page->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *sheet = qobject_cast<CWizardSheet *>(p))
            return sheet;
    return nullptr;
}

int CWizardSheet::DoModal()
{
    if (m_pages.isEmpty())
        return IDCANCEL;
    // Preset so that any ending other than Finish reports IDCANCEL.
    setResult(IDCANCEL);
    // A firstPage out of range falls back to 0: with 5 pages and firstPage 7, page 0 is shown
    // first.
    Activate(m_first >= 0 && m_first < m_pages.size() ? m_first : 0);
    return execDialog(this);
}

void CWizardSheet::SetWizardButtons(int flags)
{
    m_buttons = flags;
    if (QPushButton *back = Button(ID_WIZBACK))
        back->setEnabled(flags & PSWIZB_BACK);
    if (QPushButton *next = Button(ID_WIZNEXT))
        next->setEnabled(flags & PSWIZB_NEXT);
    if (QPushButton *finish = Button(ID_WIZFINISH))
        finish->setEnabled(flags & PSWIZB_FINISH);
}

void CWizardSheet::Activate(int index)
{
    m_active = index;
    COptionPage *page = m_pages[index];
    // Until the page says otherwise: Back after the first page, Next before the last, Finish on it.
    const bool last = index == m_pages.size() - 1;
    // With 3 pages: page 0 gets Next, page 1 Back and Next, page 2 Back and Finish. A single page
    // gets Finish only.
    SetWizardButtons((index > 0 ? PSWIZB_BACK : 0) | (last ? PSWIZB_FINISH : PSWIZB_NEXT));
    // The page is initialised before it is shown and before it is told it is active.
    page->EnsureInitialized();
    m_stack->setCurrentWidget(page);
    // The title bar names the page shown, or the wizard when the page has no caption.
    setWindowTitle(page->windowTitle().isEmpty() ? m_caption : page->windowTitle());
    // Called after the defaults above, so the page's own choice of buttons wins.
    page->OnSetActive();
}

int CWizardSheet::Target(int answer, int step) const
{
    // Active page 2 stepping -1 gives 1. A template id that matches no page gives -1, which MoveTo
    // refuses.
    if (answer == 0)
        return m_active + step;
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] && m_pages[i]->GetTemplateId() == answer)
            return i;
    return -1;
}

bool CWizardSheet::MoveTo(int index)
{
    // Next on the last page gives an index equal to the count, so nothing moves.
    if (index < 0 || index >= m_pages.size() || !m_pages[index])
        return false;
    // The page being left may refuse, for example when its fields are invalid, and then stays
    // shown.
    if (COptionPage *leaving = GetActivePage(); leaving && !leaving->OnKillActive())
        return false;
    Activate(index);
    return true;
}

void CWizardSheet::OnBack()
{
    Step(-1);
}

void CWizardSheet::OnNext()
{
    Step(1);
}

void CWizardSheet::Step(int step)
{
    COptionPage *page = GetActivePage();
    if (!page || !(m_buttons & (step < 0 ? PSWIZB_BACK : PSWIZB_NEXT)))
        return;
    const int answer = step < 0 ? page->OnWizardBack() : page->OnWizardNext();
    // An answer of -1 keeps the current page.
    if (answer != -1)
        MoveTo(Target(answer, step));
}

void CWizardSheet::OnFinish()
{
    COptionPage *page = GetActivePage();
    if (!page || !(m_buttons & PSWIZB_FINISH))
        return;
    // Ends the wizard with ID_WIZFINISH only when the page agrees.
    if (page->OnWizardFinish())
        done(ID_WIZFINISH);
}

LRESULT CWizardSheet::windowProc(UINT, WPARAM, LPARAM)
{
    // Answers 0 to every message.
    return 0;
}

void CWizardSheet::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!m_logo)
        return;
    // The picture is loaded again on each paint.
    const QPixmap logo = loadPicture(m_logo);
    if (logo.isNull())
        return;
    QPainter painter(this);
    // 10 px from the left and 35 px above the bottom, so a 24 px-high picture ends 11 px above the
    // bottom edge.
    painter.drawPixmap(10, height() - 35, logo);
}

void CWizardSheet::keyPressEvent(QKeyEvent *event)
{
    // Enter goes on: Next where it works, else Finish.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Without Next, OnFinish runs, and it does nothing unless Finish is enabled.
        if (m_buttons & PSWIZB_NEXT)
            OnNext();
        else
            OnFinish();
        return;
    }
    // Other keys, Escape among them, go to QDialog, which ends the wizard through reject.
    QDialog::keyPressEvent(event);
}
