// A wizard: a modal dialog that shows its option pages one at a time above the buttons Back, Next,
// Finish and Cancel. The pages say where Back and Next lead, whether Finish ends the wizard, and
// which of the buttons work while they are shown.
#pragma once

#include "platform/dialogs.h"
#include "platform/winmsg.h"
#include "snmpui/snmpopg.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QPushButton;
class QStackedWidget;

// The buttons' ids; a finished wizard ends with ID_WIZFINISH, a cancelled one with IDCANCEL (2).
constexpr int ID_WIZBACK = 12323;
constexpr int ID_WIZNEXT = 12324;
constexpr int ID_WIZFINISH = 12325;

// SetWizardButtons: the buttons that work (Cancel always does). Finish shows without working
// unless PSWIZB_FINISH is given.
constexpr int PSWIZB_BACK = 0x1;
constexpr int PSWIZB_NEXT = 0x2;
constexpr int PSWIZB_FINISH = 0x4;
constexpr int PSWIZB_DISABLEDFINISH = 0x8;

class CWizardSheet : public QDialog, public MessageTarget
{
    Q_OBJECT
public:
    // The caption is a string of the table (none for 0).
    explicit CWizardSheet(int captionId, QWidget *parent = nullptr, int firstPage = 0);
    ~CWizardSheet() override;

    // The sheet holds the page (as its child); pages show in the order they were added.
    void AddPage(COptionPage *page);
    // Takes the page out of the wizard; the page itself lives on.
    void RemovePage(COptionPage *page);
    int GetPageCount() const { return int(m_pages.size()); }
    COptionPage *GetPage(int index) const;
    COptionPage *GetActivePage() const { return GetPage(m_active); }
    int GetActiveIndex() const { return m_active; }

    // Shows the first page and runs the wizard modally: ID_WIZFINISH or IDCANCEL.
    virtual int DoModal();

    void SetWizardButtons(int flags);
    int GetWizardButtons() const { return m_buttons; }
    QPushButton *Button(int id) const;

    // A picture of the table drawn at the sheet's lower left, beside the buttons (none for 0).
    void SetLogo(int pictureId) { m_logo = pictureId; }

    // The wizard a page is shown in; null outside one.
    static CWizardSheet *FromPage(const QWidget *page);

    // The buttons' work, as a click on them does it (nothing while the button is disabled).
    void OnBack();
    void OnNext();
    void OnFinish();

    // Pages tell their host when they become active or are left: nothing to do here.
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Cancel, Escape and closing end the wizard with IDCANCEL.
    void reject() override { done(IDCANCEL); }
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Leaves the active page for another; false when the page left keeps the wizard.
    bool MoveTo(int index);
    // Back (-1) or Next (1) as the active page answers.
    void Step(int step);
    void Activate(int index);
    // The index of the page a page's answer names: 0 the neighbour at step, a template id that page.
    int Target(int answer, int step) const;

    QList<QPointer<COptionPage>> m_pages;
    QString m_caption;
    QStackedWidget *m_stack = nullptr;
    int m_first = 0;
    int m_active = -1;
    int m_buttons = 0;
    int m_logo = 0;
};
