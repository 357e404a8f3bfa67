// The wizard sheet: where Back and Next lead, what a page may refuse, the buttons a page sets, and
// the end codes of Finish and Cancel, with a responder pressing the buttons.
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "snmpui/wizardsheet.h"

#include <QPushButton>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A page that logs what the wizard asks of it and answers as told.
class Page : public COptionPage
{
public:
    // The log is held by reference, so it must outlive the page; Wizard and the last test keep it
    // beside the sheet.
    Page(int templateId, QStringList &log) : COptionPage(templateId), m_log(log) {}
    // Per the move cases: 0 moves on, -1 stays, a template id jumps to that page, and an id no
    // page has stays.
    int next = 0;
    // Read like next: -1 stays and a template id jumps there.
    int back = 0;
    // False refuses to leave the page, and the move does not happen.
    bool leave = true;
    // False keeps the wizard open on this page.
    bool finish = true;
    int buttons = -1; // set on activation when not -1

    bool OnInitDialog() override
    {
        m_log << QStringLiteral("init %1").arg(GetTemplateId());
        return true;
    }
    bool OnSetActive() override
    {
        m_log << QStringLiteral("active %1").arg(GetTemplateId());
        // FromPage finds the sheet the page was added to.
        if (buttons != -1)
            CWizardSheet::FromPage(this)->SetWizardButtons(buttons);
        return COptionPage::OnSetActive();
    }
    bool OnKillActive() override
    {
        m_log << QStringLiteral("leave %1").arg(GetTemplateId());
        // Per the first test's log, asked only after OnWizardNext or OnWizardBack has answered.
        return leave;
    }
    int OnWizardNext() override
    {
        m_log << QStringLiteral("next %1").arg(GetTemplateId());
        return next;
    }
    int OnWizardBack() override
    {
        m_log << QStringLiteral("back %1").arg(GetTemplateId());
        return back;
    }
    bool OnWizardFinish() override
    {
        m_log << QStringLiteral("finish %1").arg(GetTemplateId());
        return finish;
    }

private:
    QStringList &m_log;
};

// Three pages with templates 100, 101 and 102, all logging into one list.
struct Wizard
{
    QStringList log;
    CWizardSheet sheet{61222};
    Page *pages[3];
    Wizard()
    {
        for (int i = 0; i < 3; ++i) {
            pages[i] = new Page(100 + i, log);
            sheet.AddPage(pages[i]);
        }
    }
    // Runs the wizard with the responder pressing buttons by id; the end code and the index of the
    // page shown at the end.
    int run(const QList<int> &presses, int *endPage = nullptr)
    {
        // The responder stands in for the modal loop; ids that name no button are skipped, and
        // once every press is done it records the active page and returns the dialog's result as
        // the end code.
        setDialogResponder([&](QDialog *d) {
            for (int id : presses)
                if (auto *b = qobject_cast<QPushButton *>(childById(d, id)))
                    b->click();
            if (endPage)
                *endPage = sheet.GetActiveIndex();
            return d->result();
        });
        const int code = sheet.DoModal();
        // Cleared so the next DoModal in another test gets no leftover responder.
        setDialogResponder({});
        return code;
    }
};

TEST(WizardSheet, PagesInOrderEachInitialisedOnce)
{
    Wizard w;
    int end = -1;
    EXPECT_EQ(w.run({ID_WIZNEXT, ID_WIZNEXT, ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH}, &end), ID_WIZFINISH);
    EXPECT_EQ(end, 2);
    // The second visit to page 101 logs "active 101" without "init", and Finish is answered with
    // no "leave" entry.
    EXPECT_EQ(w.log, QStringList({"init 100", "active 100", "next 100", "leave 100", "init 101", "active 101",
                                  "next 101", "leave 101", "init 102", "active 102", "back 102", "leave 102",
                                  "active 101", "next 101", "leave 101", "active 102", "finish 102"}));
    EXPECT_EQ(w.sheet.windowTitle(), QStringLiteral("Welcome"));
    w.pages[2]->setWindowTitle(QStringLiteral("Details"));
    // The title follows the page shown: "Details" while page 2 is up, "Welcome" again after a run
    // that ends away from it.
    w.run({ID_WIZNEXT, ID_WIZNEXT});
    EXPECT_EQ(w.sheet.windowTitle(), QStringLiteral("Details"));
    w.run({ID_WIZBACK});
    EXPECT_EQ(w.sheet.windowTitle(), QStringLiteral("Welcome"));
}

// Until a page sets its own: Back after the first page, Next before the last, Finish on the last.
TEST(WizardSheet, DefaultButtonsPerPosition)
{
    Wizard w;
    QList<QList<bool>> seen;
    // At each page it records whether Back, Next, Finish and Cancel are enabled, then clicks Next;
    // the click on the last page, where Next is disabled, does not move.
    setDialogResponder([&](QDialog *d) {
        for (int step = 0; step < 3; ++step) {
            QList<bool> enabled;
            for (int id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL})
                enabled << qobject_cast<QPushButton *>(childById(d, id))->isEnabled();
            seen << enabled;
            qobject_cast<QPushButton *>(childById(d, ID_WIZNEXT))->click();
        }
        return d->result();
    });
    w.sheet.DoModal();
    setDialogResponder({});
    EXPECT_EQ(seen, (QList<QList<bool>>{{false, true, false, true}, {true, true, false, true}, {true, false, true, true}}));
}

// Each answer of a page, and what the wizard does with it.
TEST(WizardSheet, PageAnswersDecideTheMove)
{
    // One case: a trace label, the tweak made to a fresh wizard, the presses, and the expected end
    // code and end page.
    struct Case
    {
        const char *what;
        std::function<void(Wizard &)> set;
        QList<int> presses;
        int code;
        int endPage;
    };
    // Every case but one ends with IDCANCEL because the presses run out before Finish takes; only
    // the early Finish on page 0 ends with ID_WIZFINISH. For example, 102 from page 0 jumps to
    // index 2, past page 101.
    const QList<Case> cases = {
        {"next -1 stays", [](Wizard &w) { w.pages[0]->next = -1; }, {ID_WIZNEXT}, IDCANCEL, 0},
        {"next names a template", [](Wizard &w) { w.pages[0]->next = 102; }, {ID_WIZNEXT}, IDCANCEL, 2},
        {"next names no page", [](Wizard &w) { w.pages[0]->next = 999; }, {ID_WIZNEXT}, IDCANCEL, 0},
        {"leaving refused", [](Wizard &w) { w.pages[0]->leave = false; }, {ID_WIZNEXT}, IDCANCEL, 0},
        {"back -1 stays", [](Wizard &w) { w.pages[1]->back = -1; }, {ID_WIZNEXT, ID_WIZBACK}, IDCANCEL, 1},
        {"back names a template", [](Wizard &w) { w.pages[2]->back = 100; }, {ID_WIZNEXT, ID_WIZNEXT, ID_WIZBACK}, IDCANCEL, 0},
        {"finish refused stays", [](Wizard &w) { w.pages[2]->finish = false; }, {ID_WIZNEXT, ID_WIZNEXT, ID_WIZFINISH}, IDCANCEL, 2},
        {"finish on a page without it", [](Wizard &) {}, {ID_WIZFINISH}, IDCANCEL, 0},
        {"cancel", [](Wizard &) {}, {ID_WIZNEXT, IDCANCEL}, IDCANCEL, 1},
        {"next disabled by the page", [](Wizard &w) { w.pages[0]->buttons = PSWIZB_FINISH; }, {ID_WIZNEXT}, IDCANCEL, 0},
        {"finish enabled early by the page", [](Wizard &w) { w.pages[0]->buttons = PSWIZB_NEXT | PSWIZB_FINISH; }, {ID_WIZFINISH}, ID_WIZFINISH, 0},
        {"disabled finish", [](Wizard &w) { w.pages[2]->buttons = PSWIZB_BACK | PSWIZB_DISABLEDFINISH; }, {ID_WIZNEXT, ID_WIZNEXT, ID_WIZFINISH}, IDCANCEL, 2},
    };
    for (const Case &c : cases) {
        // Labels any failure with the case that caused it.
        SCOPED_TRACE(c.what);
        // A fresh wizard each time, so one case's tweak does not reach the next.
        Wizard w;
        c.set(w);
        int end = -1;
        EXPECT_EQ(w.run(c.presses, &end), c.code);
        EXPECT_EQ(end, c.endPage);
    }
}

TEST(WizardSheet, FirstPageAndPageOfSheet)
{
    QStringList log;
    // The third argument, 1, starts the run on the second page: only page 2 is initialised and
    // activated, and the active index is still 1 afterwards.
    CWizardSheet sheet(0, nullptr, 1);
    auto *one = new Page(1, log);
    auto *two = new Page(2, log);
    sheet.AddPage(one);
    sheet.AddPage(two);
    EXPECT_EQ(CWizardSheet::FromPage(two), &sheet);
    EXPECT_EQ(CWizardSheet::FromPage(nullptr), nullptr);
    // No presses, so the dialog ends with its current result.
    setDialogResponder([](QDialog *d) { return d->result(); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    setDialogResponder({});
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(log, QStringList({"init 2", "active 2"}));
    CWizardSheet empty(0);
    // With no pages, DoModal gives IDCANCEL even though no responder is set.
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
}

} // namespace
