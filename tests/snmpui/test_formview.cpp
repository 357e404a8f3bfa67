// The SNMP form view in a device window: the session for the document's device, Get and Set with
// their status texts, re-activation, the question before leaving, time-outs and errors.
#include "platform/controls.h"
#include "snmpui/snmpformview.h"
#include "snmpui/snmplsb.h"
#include "snmpui/tabstops.h"
#include "support/snmptest.h"
#include "uitestframe.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QTime>
#include <gtest/gtest.h>

using namespace sessiontest;
using namespace uitest;

namespace {

// Each section is a form caption that maps control ids to dictionary names. HelpId gives the
// context that command 1066 reports.
const QByteArray kSettings = "[Trace]\nTraceLevel=0\n"
                             "[System Form]\n594=sysName\n571=sysLocation\n992=sysContact\nHelpId=4711\n"
                             "[Plain Form]\n594=sysName\n"
                             "[Sim Form]\n594=simName\n";
// simName shares sysName's OID but allows at most 4 characters.
const QByteArray kDictionary = "[Object-Id]\n"
                               "sysName=1.3.6.1.2.1.1.5.0 W 14,255\n"
                               "sysLocation=1.3.6.1.2.1.1.6.0 W 14,255\n"
                               "sysContact=1.3.6.1.2.1.1.4.0 W 14,255\n"
                               "simName=1.3.6.1.2.1.1.5.0 W 14,4\n";

// A form of three edits, with a hidden Get button when asked; counts its initial updates.
class Form : public CSnmpFormView
{
public:
    // The three edit ids match the System Form section. 101 is passed to the base view unchanged.
    Form(const QString &caption, bool getButton, bool getOnShow = false)
        : CSnmpFormView(101), m_getOnShow(getOnShow)
    {
        setWindowTitle(caption);
        for (int id : {594, 571, 992})
            setControlId(new QLineEdit(this), id);
        // With a control of id 1068, the base view fetches on initial update (see
        // GetButtonFetchesOnOpenAndSetSends). Hidden, the button still counts.
        if (getButton) {
            auto *get = new QPushButton(QStringLiteral("&Get"), this);
            setControlId(get, 1068);
            get->hide();
        }
    }
    QLineEdit *edit(int id) const { return static_cast<QLineEdit *>(childById(this, id)); }
    // Counts initial updates. With getOnShow, a Get is also started after the base has set up,
    // even for a form without a Get button.
    void OnInitialUpdate() override
    {
        CSnmpFormView::OnInitialUpdate();
        ++updates;
        if (m_getOnShow)
            OnGet();
    }
    int updates = 0;

private:
    bool m_getOnShow;
};

bool isStatusTime(const QString &text, const QString &prefix)
{
    // Hours 01 to 12 only. So "Last updated at 03:07:59" matches, while "13:00:00" or "00:10:00"
    // after the prefix does not.
    static const QRegularExpression time(QStringLiteral("^(0[1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9]$"));
    return text.startsWith(prefix) && time.match(text.mid(prefix.size())).hasMatch();
}

class FormView : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        // The responder returns the member `answer`, so a test can change its reply between two
        // questions.
        useProgramFolder(kSettings, kDictionary);
        answer = IDOK;
        setMessageBoxResponder([this](const MessageBoxCall &) { return answer; });
        // Records each wait-cursor change, so tests can check that the arrow came back.
        recordCursor();
        // Every device but the silent one answers, however loaded the machine.
        startEngine(0);
    }
    void TearDown() override
    {
        // The base tears down first, then the help and cursor handlers that tests may have
        // installed are removed.
        SnmpPeerTest::TearDown();
        SetAppWaitCursorHandler({});
        SetHelpContextHandler({});
    }
    // True once the form has a socket and nothing is outstanding. Tests wait on this before
    // counting requests.
    static bool idle(const Form &f) { return f.GetSocket() && !f.GetSocket()->IsBusy(); }

    int answer = IDOK;
};

TEST_F(FormView, GetButtonFetchesOnOpenAndSetSends)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    Frame frame(relay->target());
    Form *form = frame.adopt(new Form(QStringLiteral("System Form - 10.0.0.1"), true));
    form->OnInitialUpdate();
    ASSERT_NE(form->GetSocket(), nullptr);
    // The status line is set only when the Get completes, so waiting for it waits for the answer.
    ASSERT_TRUE(waitFor([&] { return !frame.status.isEmpty(); }));
    ASSERT_EQ(relay->requests.size(), 1);
    // 0xA0 is the SNMP GetRequest tag.
    EXPECT_EQ(relay->requests[0].pduTag, 0xA0);
    EXPECT_EQ(relay->requests[0].oids.size(), 3); // the caption before '-' named the section
    EXPECT_TRUE(isStatusTime(frame.status.last(), QStringLiteral("Last updated at "))) << frame.status.last().toStdString();
    // The last cursor change turned the wait cursor off again.
    EXPECT_EQ(cursorLog().last(), false);
    EXPECT_FALSE(form->edit(594)->text().isEmpty());

    form->edit(992)->setText(QStringLiteral("operator@headend"));
    // QLineEdit::setText clears the modified flag, so it is set again to make the edit count as
    // changed.
    form->edit(992)->setModified(true);
    EXPECT_TRUE(form->IsModified());
    // Command 102 sends a Set (tag 0xA3) of the modified object only.
    EXPECT_TRUE(form->DoCommand(102));
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2 && idle(*form); }));
    EXPECT_EQ(relay->requests[1].pduTag, 0xA3);
    EXPECT_EQ(relay->requests[1].oids, QStringList{"1.3.6.1.2.1.1.4.0"});
    // The value is read back from the agent directly, so the check does not go through the form.
    const ToolResult got = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", snmpd->target(), "1.3.6.1.2.1.1.4.0"});
    EXPECT_EQ(got.text().trimmed(), "\"operator@headend\"");
    EXPECT_TRUE(boxTexts().isEmpty());

    // Get from the toolbar: the status first, then the answer.
    frame.status.clear();
    EXPECT_TRUE(form->DoCommand(1068));
    ASSERT_TRUE(waitFor([&] { return frame.status.size() == 2; }));
    EXPECT_EQ(frame.status[0], "Getting information from CTV.....");
    EXPECT_TRUE(frame.status[1].startsWith("Last updated at "));
}

// The target at port 9 is never contacted, since the test only queries commands.
TEST_F(FormView, CommandsAndTheirEnabling)
{
    Frame frame(QStringLiteral("127.0.0.1:9"));
    Form *form = frame.adopt(new Form(QStringLiteral("System Form"), false));
    // 1 means enabled, 0 disabled, and -1 a command the form does not handle. DoCommand returns
    // false for the last of these.
    const QList<QPair<int, int>> enabling = {{1068, 1}, {102, 1}, {457, 1}, {1066, 1},
                                             {1063, 0}, {1219, 0}, {1064, 0}, {40140, 0}, {32817, -1}};
    for (const auto &[id, enabled] : enabling)
        EXPECT_EQ(form->IsCommandEnabled(id), enabled) << id;
    EXPECT_FALSE(form->DoCommand(32817));
    QList<long> help;
    SetHelpContextHandler([&](long context) { help << context; });
    // Command 1066 reports the section's HelpId, 4711, to the help handler.
    EXPECT_TRUE(form->DoCommand(1066));
    EXPECT_EQ(help, QList<long>{4711});
}

TEST_F(FormView, ReactivationKeepsTheSessionAndFetchesAgain)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    Frame frame(relay->target());
    Form *form = frame.adopt(new Form(QStringLiteral("Plain Form"), false, true));
    // The first re-init message runs the initial update and so starts the first Get.
    sendMessage(form, WM_REINIT_VIEW);
    CSnmpSocket *session = form->GetSocket();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 1 && idle(*form); }));
    // A second re-init returns 1 and fetches again. It reuses the same socket and raises `updates`
    // to 2.
    EXPECT_EQ(sendMessage(form, WM_REINIT_VIEW), 1);
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2 && idle(*form); }));
    EXPECT_EQ(form->GetSocket(), session);
    EXPECT_EQ(form->updates, 2);
    EXPECT_EQ(relay->requests[1].pduTag, 0xA0);
}

TEST_F(FormView, WithoutADeviceString7AndNothingHappens)
{
    // A Frame without a target gives the form no session. It shows one box, and afterwards Get,
    // Set and AskToSet do nothing.
    Frame frame;
    Form *form = frame.adopt(new Form(QStringLiteral("System Form"), true));
    form->OnInitialUpdate();
    EXPECT_EQ(form->GetSocket(), nullptr);
    EXPECT_EQ(boxTexts(), QStringList{"SNMP Session creation failed"});
    form->DoCommand(1068);
    form->DoCommand(102);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_FALSE(form->AskToSet());
}

TEST_F(FormView, SilentDeviceGivesTheTimeOutTextAndTheArrow)
{
    // The peer drops every request, so only the time-out can end the Get.
    SimPeer sim(SimPeer::Options().drop());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    startEngine(600);
    Frame frame(sim.target());
    Form *form = frame.adopt(new Form(QStringLiteral("Sim Form"), true));
    form->OnInitialUpdate();
    ASSERT_TRUE(waitFor([&] { return !frame.status.isEmpty(); }));
    EXPECT_TRUE(isStatusTime(frame.status.last(), QStringLiteral("Timed out while communicating to the CTV at : ")))
        << frame.status.last().toStdString();
    // The wait cursor must be turned off again, and a time-out shows no box.
    EXPECT_TRUE(waitFor([] { return !cursorLog().isEmpty() && !cursorLog().last(); }));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FormView, ErrorAnswerShowsItsText)
{
    SimPeer sim(SimPeer::Options().error("1.3.6.1.2.1.1.5", "genErr"));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    Frame frame(sim.target());
    Form *form = frame.adopt(new Form(QStringLiteral("Sim Form"), true, true));
    form->OnInitialUpdate();
    ASSERT_TRUE(waitFor([&] { return !recordedMessageBoxes().isEmpty() && !form->IsBusy(); }));
    EXPECT_TRUE(boxTexts()[0].startsWith("genErr")) << boxTexts()[0].toStdString();
    // The status line ends with the outcome, not "Getting information from CTV.....".
    EXPECT_EQ(frame.status.first(), "Getting information from CTV.....");
    // The last status line repeats the error box with its line breaks turned into spaces.
    EXPECT_EQ(frame.status.last(), QString(boxTexts()[0]).replace('\n', ' '));
}

TEST_F(FormView, AsksBeforeItIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    Frame frame(relay->target());
    Form *form = frame.adopt(new Form(QStringLiteral("System Form"), true));
    form->OnInitialUpdate();
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 1 && idle(*form); }));

    // Nothing changed: no question.
    EXPECT_FALSE(form->AskToSet());
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());

    form->edit(571)->setText(QStringLiteral("rack 7"));
    form->edit(571)->setModified(true);
    answer = IDNO;
    EXPECT_FALSE(form->AskToSet());
    ASSERT_EQ(boxTexts(), QStringList{"Changes were made, do you want to set the values ?"});
    // The low four bits of the style hold the button set, here Yes/No.
    EXPECT_EQ(recordedMessageBoxes()[0].style & 0xF, MB_YESNO);
    // Waits 200 ms on a predicate that never holds, to show that No sends nothing late.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(relay->requests.size(), 1);

    answer = IDYES;
    // Yes sends a Set of only the changed location.
    EXPECT_TRUE(form->AskToSet());
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2 && idle(*form); }));
    EXPECT_EQ(relay->requests[1].pduTag, 0xA3);
    EXPECT_EQ(relay->requests[1].oids, QStringList{"1.3.6.1.2.1.1.6.0"});

    // Asked while a Get is still out: Yes sends the Set after it, not nothing.
    form->edit(571)->setText(QStringLiteral("rack 8"));
    form->edit(571)->setModified(true);
    // A Get is started and still out when the question is asked. Yes then queues the Set after it,
    // giving Get then Set as requests three and four.
    form->OnGet();
    ASSERT_TRUE(form->IsBusy());
    EXPECT_TRUE(form->AskToSet());
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 4 && idle(*form); }));
    EXPECT_EQ(relay->requests[2].pduTag, 0xA0);
    EXPECT_EQ(relay->requests[3].pduTag, 0xA3);
    const ToolResult got = runTool("snmpget", {"-v1", "-c", "public", "-Ovq", snmpd->target(), "1.3.6.1.2.1.1.6.0"});
    EXPECT_EQ(got.text().trimmed(), "\"rack 8\"");
}

TEST(FormViewRuler, TabStopsFromTheRulerText)
{
    const QFontMetrics metrics{QFont()};
    // Marks at positions 5 and 10 give two stops that rise from left to right.
    QString ruler(12, u'0');
    ruler[5] = u'1';
    ruler[10] = u'1';
    const QList<int> stops = CSnmpFormView::TabStopsFromRuler(ruler, metrics);
    ASSERT_EQ(stops.size(), 2);
    EXPECT_LT(stops[0], stops[1]);
    EXPECT_GT(stops[0], 0);
    // Position 0 never makes a stop; more than ten marks give ten.
    EXPECT_TRUE(CSnmpFormView::TabStopsFromRuler(QStringLiteral("1"), metrics).isEmpty());
    // Twenty marks, all but position 0 able to make a stop, are cut off at ten.
    EXPECT_EQ(CSnmpFormView::TabStopsFromRuler(QString(20, u'1'), metrics).size(), 10);
}

TEST(FormViewRuler, TabCellPositions)
{
    const QFontMetrics metrics{QFont()};
    const int w = metrics.horizontalAdvance(QStringLiteral("abc"));
    struct Case
    {
        const char *name;
        QString text;
        QList<int> stops;
        QList<int> positions;
    };
    // w is the width of "abc". A cell that passes a stop (w/2), or ends exactly on one (w), moves
    // to the next stop. Past the last stop, the last gap repeats: w+1, w+11, then w+21. One stop w
    // repeats as w: cells end at w and 3w, so they start at 2w and 4w.
    const Case cases[] = {
        {"no TAB", QStringLiteral("abc"), {100, 200}, {0}},
        {"each cell at the next stop", QStringLiteral("abc\tabc\tabc"), {w + 10, 2 * w + 40}, {0, w + 10, 2 * w + 40}},
        {"a cell past a stop skips it", QStringLiteral("abc\tabc"), {w / 2, w, w + 7}, {0, w + 7}},
        {"a cell ending on a stop goes on", QStringLiteral("abc\tabc"), {w, w + 9}, {0, w + 9}},
        {"past the last stop, its interval", QStringLiteral("abc\t\t\tabc"), {w + 1, w + 11}, {0, w + 1, w + 11, w + 21}},
        {"one stop repeats", QStringLiteral("abc\tabc\tabc"), {w}, {0, 2 * w, 4 * w}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabCellPositions(c.text, c.stops, metrics), c.positions);
    }
}

// Columns of the image's row band that hold ink, gathered into runs: the start of each run.
QList<int> inkRuns(const QImage &image, const QRect &row)
{
    QList<int> starts;
    // Starting 100 columns back makes the first inked column always open a run. A gap of more than
    // 3 blank columns opens the next one.
    int last = -100;
    for (int x = row.left(); x <= row.right(); ++x) {
        bool ink = false;
        // Two pixel rows are skipped at the top and bottom of the row band. A gray level below 128
        // counts as ink.
        for (int y = row.top() + 2; y <= row.bottom() - 2 && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (!ink)
            continue;
        if (x - last > 3)
            starts << x;
        last = x;
    }
    return starts;
}

TEST(FormViewRuler, ListBoxDrawsItsCellsAtTheRulerStops)
{
    TempDir dir;
    dir.write("TOVAPP.INI", "[Ruler Form]\n100={rowIndex} rowName rowNote\n");
    dir.write("OID.INI", "[Object-Id]\n"
                         "rowIndex=1.3.6.1.4.1.32473.99.31.1.1.0 R 2\n"
                         "rowName=1.3.6.1.4.1.32473.99.31.1.2.0 W 14,16\n"
                         "rowNote=1.3.6.1.4.1.32473.99.31.1.3.0 W 14,16\n");
    appState().profilePath = dir.file("TOVAPP.INI");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ruler Form"));
    auto *layout = new QVBoxLayout(&window);
    // The marks sit at positions 9 and 24. So the stops should be the widths of the first 9 and
    // the first 24 ruler characters.
    const QString rulerText = QStringLiteral("0000000001000000000000001");
    auto *ruler = new QLabel(rulerText, &window);
    // The ruler is found by this id. The window title selects the Ruler Form section.
    setControlId(ruler, 1270);
    auto *box = new CSnmpListBox(&window, 100);
    layout->addWidget(ruler);
    layout->addWidget(box);
    window.resize(900, 200);
    window.show();
    const QList<int> stops = ApplyRulerTabStops(&window);
    ASSERT_EQ(stops.size(), 2);
    QString definition = QStringLiteral("{rowIndex} rowName rowNote");
    box->LoadDefinition(definition);
    ASSERT_TRUE(box->IsDefined());
    ASSERT_GE(box->AddRow(QStringLiteral("1\t1\t1")), 0);
    // With nothing current or selected, no highlight is painted into the row, so only the glyphs
    // count as ink.
    box->setCurrentIndex(QModelIndex());
    box->clearSelection();

    const QImage image = box->viewport()->grab().toImage();
    const QList<int> starts = inkRuns(image, box->visualRect(box->model()->index(0, 0)));
    ASSERT_EQ(starts.size(), 3);
    // The same glyph starts each cell: the distances are the stops, as wide as the ruler up to its marks.
    const QFontMetrics metrics(box->font());
    // Allows a quarter of a dialog base unit, plus one pixel, for rounding.
    const int slack = DialogBaseUnitX(metrics) / 4 + 1;
    EXPECT_NEAR(starts[1] - starts[0], metrics.horizontalAdvance(rulerText.left(9)), slack);
    EXPECT_NEAR(starts[2] - starts[0], metrics.horizontalAdvance(rulerText.left(24)), slack);
    // The measured distances must match the delegate's own pixel stops exactly.
    EXPECT_EQ(QList<int>({starts[1] - starts[0], starts[2] - starts[0]}), CTabStopDelegate::PixelStops(box, metrics));
}

} // namespace
