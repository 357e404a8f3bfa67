// Option pages in a sheet of an option view: the Get when a page becomes active, the question when
// a changed page is left, page buttons, the device a page talks to, time-out boxes.
#include "platform/controls.h"
#include "platform/wndclass.h"
#include "snmpui/snmpdlg.h"
#include "snmpui/snmplsb.h"
#include "snmpui/snmpovw.h"
#include "snmpui/tablelistview.h"
#include "support/snmptest.h"
#include "uitestframe.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace sessiontest;
using namespace uitest;

namespace {

const QByteArray kSettings = "[Trace]\nTraceLevel=0\n"
                             "[Page One]\n594=sysName\nHelpId=77\n"
                             "[Page Two]\n571=sysLocation\n"
                             "[Row Page]\n100={rowIndex} rowName\n100H=Index,Name\n100I=rowStatus(4)\n100D=rowStatus(6)\n";
const QByteArray kDictionary = "[Object-Id]\n"
                               "sysName=1.3.6.1.2.1.1.5.0 W 14,255\n"
                               "sysLocation=1.3.6.1.2.1.1.6.0 W 14,255\n"
                               "rowIndex=1.3.6.1.4.1.32473.99.30.1.1.0 R 2\n"
                               "rowName=1.3.6.1.4.1.32473.99.30.1.2.0 W 14,16\n"
                               "rowStatus=1.3.6.1.4.1.32473.99.30.1.3.0 W 2\n";
const QString kName = QStringLiteral("1.3.6.1.2.1.1.5.0");
const QString kLocation = QStringLiteral("1.3.6.1.2.1.1.6.0");

// A page with one bound line edit and the three page buttons; the base class handles the
// IDC_PAGE_* ids, and the tests below show that Get sends a request, Help calls the help handler
// and Exit closes the window.
class Page : public CSnmpOptionPage
{
public:
    Page(const QString &caption, int editId) : CSnmpOptionPage(200)
    {
        setWindowTitle(caption);
        setControlId(new QLineEdit(this), editId);
        setControlId(new QPushButton(QStringLiteral("&Get"), this), IDC_PAGE_GET);
        setControlId(new QPushButton(QStringLiteral("&Help"), this), IDC_PAGE_HELP);
        setControlId(new QPushButton(QStringLiteral("E&xit"), this), IDC_PAGE_EXIT);
        // Kept so that edit() can find the line edit again by its control id through childById.
        m_edit = editId;
    }
    QLineEdit *edit() const { return static_cast<QLineEdit *>(childById(this, m_edit)); }
    // Makes the page count as changed, which is what leads the sheet to ask before another page
    // becomes active.
    void change(const QString &text)
    {
        edit()->setText(text);
        // QLineEdit::setText clears the modified flag, so the flag is set after the text; in the
        // other order the page would not be changed and no question would come.
        edit()->setModified(true);
    }

private:
    int m_edit;
};

// An option view with two pages; with a Set button (102) when asked.
class View : public CSnmpOptionView
{
public:
    // The Set button is hidden, but WithoutASetButtonNoQuestion shows that whether it exists is
    // what decides the question when a changed page is left.
    explicit View(bool setButton) : CSnmpOptionView(300)
    {
        if (setButton) {
            auto *set = new QPushButton(QStringLiteral("&Set"), this);
            setControlId(set, 102);
            set->hide();
        }
    }
    // Pages are added before SetSheet and Create; after Create the first page holds a session and
    // fetches, while Page Two gets its session only when it is first shown.
    void OnInitialUpdate() override
    {
        auto *sheet = new COptionSheet(this);
        one = new Page(QStringLiteral("Page One"), 594);
        two = new Page(QStringLiteral("Page Two - details"), 571);
        sheet->AddPage(one);
        sheet->AddPage(two);
        SetSheet(sheet);
        sheet->Create();
    }
    Page *one = nullptr;
    Page *two = nullptr;
};

class OptionPages : public SnmpPeerTest
{
protected:
    // Every test runs in a fresh program folder, so the settings and dictionary above are the only
    // ones the pages see.
    void SetUp() override
    {
        useProgramFolder(kSettings, kDictionary);
        answer = IDYES;
        // A test's own onBox takes precedence; otherwise every box gets the fixed answer, which a
        // test changes just before the step that asks.
        setMessageBoxResponder([this](const MessageBoxCall &call) { return onBox ? onBox(call) : answer; });
        // Every peer but the silent one answers, however loaded the machine.
        startEngine(0);
    }
    void TearDown() override
    {
        // The base teardown runs first, then the shared current device and community are cleared,
        // because APageOutsideADeviceWindowKeepsTheDeviceOfItsFirstShow sets them and a later view
        // outside a device window would otherwise pick them up.
        SnmpPeerTest::TearDown();
        appState().currentDeviceIp.clear();
        appState().currentCommunity.clear();
    }
    // The requests of one kind, each as its OIDs.
    QList<QStringList> seen(int tag) const
    {
        // Collects, in arrival order, the OID list of each request the relay saw with the given
        // PDU tag: 0xA0 is a GetRequest and 0xA3 a SetRequest.
        QList<QStringList> out;
        for (const SeenRequest &r : relay->requests)
            if (r.pduTag == tag)
                out << r.oids;
        return out;
    }
    // A page without a socket (never shown, or its session failed) is never idle, so a wait on it
    // runs out rather than passing early.
    static bool idle(const Page *p) { return p->GetSocket() && !p->IsBusy(); }

    int answer = IDYES;
    std::function<int(const MessageBoxCall &)> onBox;
};

TEST_F(OptionPages, ActivationGetsAndALeftPageAsks)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    Frame frame(relay->target());
    View *view = frame.adopt(new View(true));
    view->OnInitialUpdate();
    // The sheet and the first page both tell the host; the second Get is skipped while the first runs.
    ASSERT_TRUE(waitFor([&] { return idle(view->one) && !view->one->edit()->text().isEmpty(); }));
    // A condition that never holds turns waitFor into a fixed 200 pump, so that a second Get, if
    // one were sent, would have reached the relay before the count.
    waitFor([] { return false; }, 200);
    // One Get of sysName, the object 594 is bound to in [Page One], although both the sheet and
    // the page asked for one.
    EXPECT_EQ(seen(0xA0), QList<QStringList>{QStringList{kName}});
    EXPECT_EQ(view->two->GetSocket(), nullptr); // made when first shown

    // No: the page changes, nothing is sent, the new page fetches.
    view->one->change(QStringLiteral("first"));
    answer = IDNO;
    // With No the move succeeds: SetActivePage returns true, nothing is written, and the changes
    // stay on the page that was left.
    EXPECT_TRUE(view->GetSheet()->SetActivePage(1));
    EXPECT_EQ(boxTexts(), QStringList{"Changes were made, do you want to set the values ?"});
    // A second Get, of sysLocation for Page Two's edit 571, shows the new page fetched on its
    // first show.
    ASSERT_TRUE(waitFor([&] { return idle(view->two) && seen(0xA0).size() == 2; }));
    EXPECT_TRUE(seen(0xA3).isEmpty());
    EXPECT_TRUE(view->one->IsModified()); // its changes stay pending

    // Yes while the page is busy: the Set goes after the Get, and the page stays.
    view->two->change(QStringLiteral("second"));
    clearRecordedMessageBoxes();
    answer = IDYES;
    // A forced Get makes Page Two busy, so the Set that Yes asks for cannot go at once.
    view->two->GetSocket()->GetAll(true);
    ASSERT_TRUE(view->two->IsBusy());
    // While that Set is pending the sheet refuses the move: false comes back, Page Two stays
    // active and the question was asked once.
    EXPECT_FALSE(view->GetSheet()->SetActivePage(0));
    EXPECT_EQ(view->GetSheet()->GetActiveIndex(), 1);
    EXPECT_EQ(boxTexts().size(), 1);
    ASSERT_TRUE(waitFor([&] { return !seen(0xA3).isEmpty() && idle(view->two); }));
    EXPECT_EQ(seen(0xA3), QList<QStringList>{QStringList{kLocation}});
    // The Set was queued behind the running Get, so it is the last request the relay saw.
    EXPECT_EQ(relay->requests.last().pduTag, 0xA3);
}

TEST_F(OptionPages, WithoutASetButtonNoQuestion)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    Frame frame(relay->target());
    // Without the Set button, leaving a changed page neither asks nor sends, yet the page keeps
    // its changes.
    View *view = frame.adopt(new View(false));
    view->OnInitialUpdate();
    ASSERT_TRUE(waitFor([&] { return idle(view->one); }));
    view->one->change(QStringLiteral("pending"));
    EXPECT_TRUE(view->GetSheet()->SetActivePage(1));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    EXPECT_TRUE(view->one->IsModified());
}

TEST_F(OptionPages, PageButtonsReachTheHost)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    Frame frame(relay->target());
    View *view = frame.adopt(new View(true));
    view->OnInitialUpdate();
    ASSERT_TRUE(waitFor([&] { return idle(view->one); }));
    // A fixed pump lets any request still under way arrive before the baseline count is taken.
    waitFor([] { return false; }, 100);
    const qsizetype before = relay->requests.size();
    // The page's own Get button adds exactly one Get, and the page is idle again afterwards.
    static_cast<QPushButton *>(childById(view->one, IDC_PAGE_GET))->click();
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == before + 1 && idle(view->one); }));
    EXPECT_EQ(relay->requests.last().pduTag, 0xA0);
}

TEST_F(OptionPages, APageWithoutASessionStillObeysExitAndHelp)
{
    QList<long> helped;
    // Records each help context asked for, so the test can check the id that the Help button
    // passes.
    SetHelpContextHandler([&](long context) { helped << context; });
    QPointer<Frame> frame = new Frame; // names no device, and none is current
    View *view = frame->adopt(new View(true));
    // The frame is shown because Exit must close a real window; the QPointer then tells whether it
    // was deleted.
    frame->show();
    view->OnInitialUpdate();
    // Without a device the session cannot be created: one box with that text is shown, and the
    // page has no socket.
    EXPECT_EQ(boxTexts(), QStringList{"SNMP Session creation failed"});
    ASSERT_EQ(view->one->GetSocket(), nullptr);
    static_cast<QPushButton *>(childById(view->one, IDC_PAGE_HELP))->click();
    // 77 is the HelpId of [Page One]; Help works although the page has no session.
    EXPECT_EQ(helped, QList<long>{77});
    static_cast<QPushButton *>(childById(view->one, IDC_PAGE_EXIT))->click();
    // Exit closes the frame, whose deletion is posted; handling the deferred deletes now makes the
    // QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "Exit closes the window";
    delete frame.data();
    // The help handler is global, so it is reset for later tests.
    SetHelpContextHandler({});
}

TEST_F(OptionPages, APageOutsideADeviceWindowKeepsTheDeviceOfItsFirstShow)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    // The view is not adopted by a Frame, so its pages take the device and community from the
    // application's current ones.
    appState().currentDeviceIp = relay->target();
    appState().currentCommunity = QStringLiteral("private");
    View view(true);
    view.OnInitialUpdate();
    ASSERT_TRUE(waitFor([&] { return idle(view.one); }));
    // The current device changes after Page One's session was made; Page Two, first shown after
    // this, takes the new one.
    appState().currentDeviceIp = QStringLiteral("127.0.0.1:9");
    view.GetSheet()->SetActivePage(1); // made now: the current device
    ASSERT_TRUE(waitFor([&] { return idle(view.two); }));
    const qsizetype before = relay->requests.size();
    // Page One keeps the device of its first show: its Get on reactivation reaches the relay as
    // one more request, for sysName.
    view.GetSheet()->SetActivePage(0); // made before the change: its own device
    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == before + 1 && idle(view.one); }));
    EXPECT_EQ(relay->requests.last().oids, QStringList{kName});
    // No box: nothing was changed, so leaving a page asks nothing, and neither page failed.
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(OptionPages, OneTimeOutBoxAtATime)
{
    // This peer drops every request, so each Get ends in a time-out.
    SimPeer sim(SimPeer::Options().drop());
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    // The engine is restarted with 600 in place of SetUp's 0 before any request goes out.
    startEngine(600);
    Frame frame(sim.target());
    View *view = frame.adopt(new View(true));
    int shown = 0;
    // The box stays up (its own event loop serves the console) until the second request timed out too.
    onBox = [&](const MessageBoxCall &) {
        ++shown;
        waitFor([&] { return !view->one->IsBusy(); }, 8000);
        return IDOK;
    };
    view->OnInitialUpdate();
    ASSERT_TRUE(waitFor([&] { return view->one->GetSocket() != nullptr; }));
    // A forced second Get, queued behind the first one.
    view->one->DoGet(true); // a second request queued behind the first
    ASSERT_TRUE(waitFor([&] { return shown > 0 && !view->one->IsBusy(); }));
    waitFor([] { return false; }, 200);
    // Two time-outs, but only one box: no second box opens while the first is shown.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(boxTexts(), QStringList{"SNMP Request timed out"});
}

// Closing the window that holds the view asks about the active page's changes first, once; Yes
// sends the Set and keeps the window; the console's own ending asks nothing.
TEST_F(OptionPages, ClosingTheWindowAsksOnce)
{
    ASSERT_NO_FATAL_FAILURE(startSnmpd());
    // One row per way of closing: how it is closed, whether the application reports that it is
    // ending, the answer to the question and whether the window goes.
    struct Case
    {
        const char *name;
        bool exitCommand; // Exit (457) rather than closing the frame
        bool ending;      // the console is ending
        int answer;
        bool closes;
    };
    // Yes keeps the window because the Set must be sent first; No lets it close without a Set; an
    // ending application closes without a question.
    const Case cases[] = {
        {"close, Yes", false, false, IDYES, false}, {"close, No", false, false, IDNO, true},
        {"Exit, Yes", true, false, IDYES, false},   {"Exit, No", true, false, IDNO, true},
        {"console ending", false, true, IDYES, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A QPointer, since on the closing rows the frame deletes itself and the pointer must turn
        // null.
        QPointer<Frame> frame = new Frame(relay->target());
        View *view = frame->adopt(new View(true));
        frame->show();
        view->OnInitialUpdate();
        ASSERT_TRUE(waitFor([&] { return idle(view->one) && !view->one->edit()->text().isEmpty(); }));
        view->one->change(QStringLiteral("closing"));
        // The number of Sets so far, so each row checks only what it added.
        const qsizetype sets = seen(0xA3).size();
        clearRecordedMessageBoxes();
        answer = c.answer;
        // The query is set only around the close and reset right after, so the next row and later
        // tests see no ending application.
        SetAppEndingQuery([&] { return c.ending; });
        if (c.exitCommand)
            sendMessage(view, WM_COMMAND, 457);
        else
            frame->close();
        SetAppEndingQuery({});
        EXPECT_EQ(boxTexts().size(), c.ending ? 0 : 1);
        if (c.closes) {
            // The frame's deletion is posted; it is carried out here before the pointer is
            // checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(frame.isNull());
            // A fixed pump so that a Set, had one been sent, would have been counted.
            waitFor([] { return false; }, 200);
            EXPECT_EQ(seen(0xA3).size(), sets);
        } else {
            ASSERT_FALSE(frame.isNull());
            EXPECT_TRUE(frame->isVisible());
            // On Yes exactly one Set goes out and the page becomes idle once it is answered.
            EXPECT_TRUE(waitFor([&] { return seen(0xA3).size() == sets + 1 && idle(view->one); }));
            // A frame that stayed open is deleted here so that the next row starts with no
            // leftover window.
            delete frame.data();
        }
    }
}

// A row editor that answers by script: each run takes the next (result, row) and records the
// row it was shown and its mode.
class ScriptedEditor : public CSnmpDialog
{
public:
    // Records the mode and the row text passed in, whether or not the script has an entry left.
    int DoModalEdit(QString *row, int mode, QWidget *) override
    {
        shown << QPair<int, QString>(mode, row ? *row : QString());
        // With the script used up the editor cancels, which ends any loop that keeps reopening it.
        if (script.isEmpty())
            return IDCANCEL;
        const auto [result, text] = script.takeFirst();
        // The row is written back only on IDOK and when a row pointer was given; any other result
        // leaves it as it was.
        if (row && result == IDOK)
            *row = text;
        return result;
    }
    QList<QPair<int, QString>> script;
    QList<QPair<int, QString>> shown;
};

class RowPage : public CSnmpOptionPage
{
public:
    // The editor is handed to the page, which runs it for the row commands and for double clicks.
    explicit RowPage(CSnmpDialog *editor) : CSnmpOptionPage(210, editor)
    {
        setWindowTitle(QStringLiteral("Row Page"));
        list = new QTreeWidget(this);
        setControlId(list, 100);
        // The window class name lets the factory that CTableListView::RegisterFactory installs
        // wrap this tree widget as the table of control 100.
        setWindowClassName(list, "SysListView32");
        setControlId(new QPushButton(QStringLiteral("&Get"), this), 1068);
    }
    // Null until the session has bound the list, or when it is wrapped by some other kind of
    // control.
    CTableListView *table() const { return dynamic_cast<CTableListView *>(CSnmpControl::FromWindow(list)); }
    QTreeWidget *list;
};

class RowView : public CSnmpOptionView
{
public:
    // The Edit button (1219) is hidden; whether it exists decides if a double click edits a row or
    // only shows it.
    explicit RowView(CSnmpDialog *editor, bool editButton) : CSnmpOptionView(310), m_editor(editor)
    {
        if (editButton) {
            auto *edit = new QPushButton(QStringLiteral("&Edit"), this);
            setControlId(edit, 1219);
            edit->hide();
        }
    }
    void OnInitialUpdate() override
    {
        auto *sheet = new COptionSheet(this);
        page = new RowPage(m_editor);
        sheet->AddPage(page);
        SetSheet(sheet);
        sheet->Create();
    }
    RowPage *page = nullptr;

private:
    CSnmpDialog *m_editor;
};

TEST_F(OptionPages, RowCommandsGoThroughTheEditor)
{
    // One row with index 1, name alpha and status 1, plus the ROWSTATUS line for the status column
    // and one object after the table.
    dir.write("rows.img", "1.3.6.1.4.1.32473.99.30.1.1.1 INTEGER 1\n"
                          "1.3.6.1.4.1.32473.99.30.1.2.1 rw:OCTETSTR alpha\n"
                          "1.3.6.1.4.1.32473.99.30.1.3.1 rw:INTEGER 1\n"
                          "ROWSTATUS 1.3.6.1.4.1.32473.99.30.1.3\n"
                          "1.3.6.1.4.1.32473.99.99.0 INTEGER 0\n");
    SimPeer sim(SimPeer::Options().image(dir.file("rows.img")));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    // Installs the global list-control factory; it is reset at the end of the test.
    CTableListView::RegisterFactory();
    ScriptedEditor editor;
    Frame frame(sim.target());
    RowView *view = frame.adopt(new RowView(&editor, true));
    view->OnInitialUpdate();
    // The page's Get fills the table with the one row of the image.
    ASSERT_TRUE(waitFor([&] { return view->page->table() && view->page->table()->GetRowCount() == 1 && !view->page->IsBusy(); }));

    // New: an empty row reopens the editor without a word; a duplicate index gets string 21 and the
    // editor again with the rejected row; Cancel then adds nothing.
    editor.script = {{IDOK, QString()}, {IDOK, QStringLiteral("1\tdup")}, {IDCANCEL, QString()}};
    // 1063 is the New command; the three scripted answers are used in order.
    sendMessage(view, WM_COMMAND, 1063);
    EXPECT_EQ(boxTexts(), QStringList{"Duplicate row"});
    // Three runs: the first New, the reopening after the empty row, and the run showing the
    // rejected duplicate row.
    ASSERT_EQ(editor.shown.size(), 3);
    EXPECT_EQ(editor.shown[0], (QPair<int, QString>(SNMP_MODE_NEW, QString())));
    EXPECT_EQ(editor.shown[2], (QPair<int, QString>(SNMP_MODE_NEW, QStringLiteral("1\tdup"))));
    // Cancel on the third run leaves only the row from the device.
    EXPECT_EQ(view->page->table()->GetRowCount(), 1);

    // A new index is added.
    editor.shown.clear();
    editor.script = {{IDOK, QStringLiteral("2\tbeta")}};
    // Index 2 is not in the table, so the row is added and the page counts as changed.
    sendMessage(view, WM_COMMAND, 1063);
    EXPECT_EQ(view->page->table()->GetRowCount(), 2);
    EXPECT_TRUE(view->page->IsModified());

    // Double click: Edit mode, for the host has an Edit button.
    editor.shown.clear();
    // The double click acts on the selected row, so row 0 is selected first.
    view->page->list->topLevelItem(0)->setSelected(true);
    editor.script = {{IDOK, QStringLiteral("1\tgamma")}};
    view->page->OnListDblClk();
    ASSERT_EQ(editor.shown.size(), 1);
    // Edit mode, with the current text of row 0; the editor's IDOK answer then replaces that row.
    EXPECT_EQ(editor.shown[0], (QPair<int, QString>(SNMP_MODE_EDIT, QStringLiteral("1\talpha"))));
    EXPECT_EQ(view->page->table()->GetRowText(0), "1\tgamma");
    // Resets the global factory so that later tests get unwrapped list controls again.
    CSnmpSocket::SetListControlFactory({});
}

TEST_F(OptionPages, DoubleClickViewsWithoutAnEditButton)
{
    ScriptedEditor editor;
    // The frame names a device, but no request is awaited here; the rows are put in by hand.
    Frame frame(QStringLiteral("127.0.0.1:9"));
    CTableListView::RegisterFactory();
    RowView *view = frame.adopt(new RowView(&editor, false));
    view->OnInitialUpdate();
    ASSERT_NE(view->page->table(), nullptr);
    // The table is given the definition [Row Page] gives for 100, so that rows of index and name
    // can be added without a device.
    QString definition = QStringLiteral("{rowIndex} rowName");
    view->page->table()->LoadDefinition(definition);
    ASSERT_GE(view->page->table()->AddRow(QStringLiteral("4\tdelta")), 0);
    view->page->list->topLevelItem(0)->setSelected(true);
    editor.script = {{IDOK, QStringLiteral("4\tchanged")}};
    view->page->OnListDblClk();
    ASSERT_EQ(editor.shown.size(), 1);
    // Without an Edit button the double click opens the editor in View mode.
    EXPECT_EQ(editor.shown[0].first, SNMP_MODE_VIEW);
    EXPECT_EQ(view->page->table()->GetRowText(0), "4\tdelta"); // View writes nothing back
    CSnmpSocket::SetListControlFactory({});
}

// A page whose table 100 is a list box: the same row commands, and its double click.
class BoxPage : public CSnmpOptionPage
{
public:
    // The same row page built around a CSnmpListBox with id 100; the layout gives the box a size,
    // so that mouse clicks can be aimed at its rows.
    explicit BoxPage(CSnmpDialog *editor) : CSnmpOptionPage(220, editor)
    {
        setWindowTitle(QStringLiteral("Row Page"));
        new QVBoxLayout(this);
        box = new CSnmpListBox(this, 100);
        layout()->addWidget(box);
        setControlId(new QPushButton(QStringLiteral("&Get"), this), 1068);
    }
    CSnmpListBox *box;
};

class BoxView : public CSnmpOptionView
{
public:
    // This host has both an Edit button (1219) and a Set button (102), so double clicks edit and
    // the Set command can be sent.
    explicit BoxView(CSnmpDialog *editor) : CSnmpOptionView(320), m_editor(editor)
    {
        new QVBoxLayout(this);
        auto *edit = new QPushButton(QStringLiteral("&Edit"), this);
        setControlId(edit, 1219);
        edit->hide();
        setControlId(new QPushButton(QStringLiteral("&Set"), this), 102);
    }
    void OnInitialUpdate() override
    {
        auto *sheet = new COptionSheet(this);
        page = new BoxPage(m_editor);
        sheet->AddPage(page);
        // The sheet is put into the view's layout so that the frame's size reaches the list box.
        layout()->addWidget(sheet);
        SetSheet(sheet);
        sheet->Create();
    }
    BoxPage *page = nullptr;

private:
    CSnmpDialog *m_editor;
};

TEST_F(OptionPages, ListBoxRowCommandsAndDoubleClick)
{
    // Two rows, indexes 1 and 3, so that a new row with index 2 falls between them and index 3 is
    // a duplicate.
    dir.write("rows.img", "1.3.6.1.4.1.32473.99.30.1.1.1 INTEGER 1\n"
                          "1.3.6.1.4.1.32473.99.30.1.2.1 rw:OCTETSTR alpha\n"
                          "1.3.6.1.4.1.32473.99.30.1.3.1 rw:INTEGER 1\n"
                          "1.3.6.1.4.1.32473.99.30.1.1.3 INTEGER 3\n"
                          "1.3.6.1.4.1.32473.99.30.1.2.3 rw:OCTETSTR omega\n"
                          "1.3.6.1.4.1.32473.99.30.1.3.3 rw:INTEGER 1\n"
                          "ROWSTATUS 1.3.6.1.4.1.32473.99.30.1.3\n"
                          "1.3.6.1.4.1.32473.99.99.0 INTEGER 0\n");
    SimPeer sim(SimPeer::Options().image(dir.file("rows.img")));
    ASSERT_TRUE(sim.isReady()) << sim.error().toStdString();
    ScriptedEditor editor;
    auto *frame = new Frame(sim.target());
    // The frame must not delete itself on close; the unique_ptr owns it and deletes it once at the
    // end.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<Frame> owner(frame);
    BoxView *view = frame->adopt(new BoxView(&editor));
    // The frame is given a size and shown so that the clicks below land on a visible row.
    frame->resize(400, 300);
    frame->show();
    view->OnInitialUpdate();
    CSnmpListBox *box = view->page->box;
    ASSERT_TRUE(waitFor([&] { return box->GetCount() == 2 && !view->page->IsBusy(); }));
    EXPECT_EQ(box->GetText(0), "1\talpha");

    // New: empty reopens silently, a shown index gets string 21 and the editor with that row.
    editor.script = {{IDOK, QString()}, {IDOK, QStringLiteral("3\tdup")}, {IDOK, QStringLiteral("2\tbeta")}};
    sendMessage(view, WM_COMMAND, 1063);
    EXPECT_EQ(boxTexts(), QStringList{"Duplicate row"});
    ASSERT_EQ(editor.shown.size(), 3);
    EXPECT_EQ(editor.shown[2], (QPair<int, QString>(SNMP_MODE_NEW, QStringLiteral("3\tdup"))));
    ASSERT_EQ(box->GetCount(), 3);
    // The added row becomes the current selection.
    EXPECT_EQ(box->GetText(box->GetCurSel()), "2\tbeta");

    // A double click on the first row edits it, for the host has an Edit button.
    editor.shown.clear();
    editor.script = {{IDOK, QStringLiteral("1\tgamma")}};
    const QModelIndex first = box->model()->index(0, 0);
    // A single click first selects the row, as the double click acts on the selected row.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualRect(first).center());
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, box->visualRect(first).center());
    ASSERT_EQ(editor.shown.size(), 1);
    EXPECT_EQ(editor.shown[0], (QPair<int, QString>(SNMP_MODE_EDIT, QStringLiteral("1\talpha"))));
    EXPECT_EQ(box->GetText(0), "1\tgamma");

    // View writes nothing back; Delete takes the selected row out.
    editor.script = {{IDOK, QStringLiteral("1\tignored")}};
    // ID_VIEW runs the editor in View mode; its IDOK text is not written back.
    sendMessage(view, WM_COMMAND, ID_VIEW);
    EXPECT_EQ(editor.shown.last().first, SNMP_MODE_VIEW);
    EXPECT_EQ(box->GetText(0), "1\tgamma");
    // The row with index 3 is found and selected so that 1064, the Delete command, removes it.
    const int omega = box->FindRow(QStringLiteral(".3"));
    ASSERT_GE(omega, 0);
    box->SetCurSel(omega);
    sendMessage(view, WM_COMMAND, 1064);
    EXPECT_EQ(box->GetCount(), 2);

    // Set sends the three changes; the simulated CTV holds them.
    sendMessage(view, WM_COMMAND, 102);
    // The page is unmodified and idle once the Set has been answered.
    ASSERT_TRUE(waitFor([&] { return !view->page->IsModified() && !view->page->IsBusy(); }));
    auto get = [&](const char *oid) {
        // Reads the value back through the net-snmp snmpget tool; -Oqv prints only the value, so a
        // missing object gives empty output.
        const ToolResult r = runTool(QStringLiteral("snmpget"), {QStringLiteral("-v1"), QStringLiteral("-c"),
                                                                  QStringLiteral("public"), QStringLiteral("-Oqv"),
                                                                  sim.target(), QLatin1String(oid)});
        return QString::fromLatin1(r.out).trimmed();
    };
    EXPECT_EQ(get("1.3.6.1.4.1.32473.99.30.1.2.1"), "\"gamma\"");
    EXPECT_EQ(get("1.3.6.1.4.1.32473.99.30.1.2.2"), "\"beta\"");
    EXPECT_EQ(get("1.3.6.1.4.1.32473.99.30.1.2.3"), ""); // gone
    // The Set raised no box: the only one is still the duplicate row box from the New command.
    EXPECT_EQ(boxTexts(), QStringList{"Duplicate row"});
}

} // namespace
