// The SNMP session of a window against the simulated CTV and snmpd on loopback: binding by control
// id, Get-all and Set-all, answers into the controls, the owner's callbacks, queueing, parts, walks.
#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "snmpui/snmpbtn.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmpedit.h"
#include "snmpui/snmpsoc.h"
#include "snmpui/wndstyle.h"
#include "support/snmptest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace sessiontest;

namespace {

// A dialog built in code that owns a session and records what the session tells it.
class TestDialog : public QDialog, public CSnmpSocketOwner
{
public:
    // The caption picks the settings section; the Session fixture shows " Session Test - device 1"
    // reading [Session Test].
    explicit TestDialog(const QString &caption) { setWindowTitle(caption); }
    // session is the first member and would be destroyed last; resetting it here ends the session
    // while the recording members it reports into still exist.
    ~TestDialog() override { session.reset(); }

    // Creates a child control of type T, gives it a control id and, when asked, marks it as the
    // first control of a group.
    template <class T>
    T *add(int id, bool groupStart = false)
    {
        auto *w = new T(this);
        setControlId(w, id);
        if (groupStart)
            setGroupStart(w, true);
        return w;
    }

    void open(const QString &target, const QString &community = QStringLiteral("private"))
    {
        // Making the socket binds the window's controls, and with a Get button (1068) present it
        // starts a Get at once, as the tests below show.
        session = std::make_unique<CSnmpSocket>(this, target, community);
    }

    bool OnSnmpValue(int controlId, QString &value) override
    {
        // Each value is recorded whether or not it is refused; returning false keeps it out of its
        // control.
        offered.append({controlId, value});
        return !refused.contains(controlId);
    }
    void OnSnmpTimeout() override
    {
        events << loadString(8);
        // setWhenTold records whether a Set was still reported in progress when the owner was
        // told; the tests expect false.
        setWhenTold = session && session->IsSetInProgress();
    }
    void OnSnmpError(const QString &text) override
    {
        events << text;
        setWhenTold = session && session->IsSetInProgress();
    }
    void OnSnmpDone(int pduType) override
    {
        done << pduType;
        setWhenTold = session && session->IsSetInProgress();
    }

    std::unique_ptr<CSnmpSocket> session;
    QList<QPair<int, QString>> offered;
    QSet<int> refused;
    QStringList events; // time-out and error texts, in order
    QList<int> done;
    bool setWhenTold = false;
};


// Every object of the simulated device lies under this enterprise prefix.
const QString kEnterprise = QStringLiteral("1.3.6.1.4.1.32473.99");

// The device image: one object per line as OID, an optional rw: for writable objects, a type and a
// value.
QByteArray simImage()
{
    QByteArray image = "1.3.6.1.2.1.1.1.0 OCTETSTR \"Cable Tovrinhubline (simulated)\"\n"
                       "1.3.6.1.4.1.32473.99.1.0 rw:INTEGER 1\n"
                       "1.3.6.1.4.1.32473.99.2.0 rw:INTEGER 5\n"
                       "1.3.6.1.4.1.32473.99.3.0 rw:INTEGER 3\n"
                       "1.3.6.1.4.1.32473.99.4.0 rw:INTEGER 2\n"
                       "1.3.6.1.4.1.32473.99.5.0 rw:OCTETSTR BBB\n"
                       "1.3.6.1.4.1.32473.99.6.1.1.2.88.89 OCTETSTR x\n"
                       "1.3.6.1.4.1.32473.99.6.1.1.3.66.66.66 OCTETSTR y\n"
                       "1.3.6.1.4.1.32473.99.6.1.1.4.65.66.67.68 OCTETSTR z\n"
                       "1.3.6.1.4.1.32473.99.7.0 rw:OCTETSTR \"device text\"\n"
                       "1.3.6.1.4.1.32473.99.8.0 rw:OCTETSTR 0x001122AABBCC\n"
                       "1.3.6.1.4.1.32473.99.9.0 rw:OCTETSTR hidden\n"
                       "1.3.6.1.4.1.32473.99.10.0 rw:INTEGER 42\n"
                       "1.3.6.1.4.1.32473.99.11.0 rw:OCTETSTR bad\n";
    // Twenty-three integers, .20.1.0 to .20.23.0, each holding its own number, for the "Many Test"
    // window.
    for (int i = 1; i <= 23; ++i)
        image += QByteArray("1.3.6.1.4.1.32473.99.20.") + QByteArray::number(i) + ".0 INTEGER "
                 + QByteArray::number(i) + "\n";
    // The agent's last objects: a walk of them runs off the end.
    image += "1.3.6.1.4.1.32473.99.99.1.1.1.65 OCTETSTR a\n"
             "1.3.6.1.4.1.32473.99.99.1.1.1.66 OCTETSTR b\n";
    return image;
}

QByteArray dictionary()
{
    QByteArray d = "[Object-Id]\n"
                   "sysName=1.3.6.1.2.1.1.5.0 W 14\n"
                   "sysLocationAsNumber=1.3.6.1.2.1.1.6.0 W 2\n"
                   "adminState=1.3.6.1.4.1.32473.99.1.0 W 2,enabled(1),disabled(2)\n"
                   "flags=1.3.6.1.4.1.32473.99.2.0 W 2\n"
                   "level=1.3.6.1.4.1.32473.99.3.0 W 2\n"
                   "mode=1.3.6.1.4.1.32473.99.4.0 W 2,off(0),low(1),high(2)\n"
                   "choice=1.3.6.1.4.1.32473.99.5.0 W 14\n"
                   "names=1.3.6.1.4.1.32473.99.6.1.1.0 R 14\n"
                   "testText=1.3.6.1.4.1.32473.99.7.0 W 14,32\n"
                   "testMac=1.3.6.1.4.1.32473.99.8.0 W 17,6\n"
                   "hidden=1.3.6.1.4.1.32473.99.9.0 I 14\n"
                   "percent=1.3.6.1.4.1.32473.99.10.0 W 2,0,100\n"
                   "testBad=1.3.6.1.4.1.32473.99.11.0 W 14\n"
                   "tail=1.3.6.1.4.1.32473.99.99.1.1.0 R 14\n";
    // n1 to n23 name the twenty-three integers of the image.
    for (int i = 1; i <= 23; ++i)
        d += "n" + QByteArray::number(i) + "=1.3.6.1.4.1.32473.99.20." + QByteArray::number(i) + ".0 W 2\n";
    return d;
}

QByteArray settings()
{
    // 1002 keeps only the name before its comment, 1030 holds only a comment and stays unbound,
    // and percent is bound twice, to 1003 and to 1031.
    QByteArray s = "[Trace]\nTraceLevel=0\n"
                   "[Session Test]\n"
                   "1001=testText\n"
                   "1002=testMac   ; a comment after the name\n"
                   "1003=percent\n"
                   "1004=hidden\n"
                   "1005=adminState\n"
                   "1006=flags\n"
                   "1010=level\n"
                   "1020=mode\n"
                   "1030=; only a comment: unbound\n"
                   "1031=percent\n"
                   "[List Test]\n"
                   "1040=choice names\n"
                   "1041=testText\n"
                   "1042=choice,tail\n"
                   "[Tail Test]\n"
                   "1040=choice\ttail\n"
                   "[Table Test]\n"
                   "1001=testText\n"
                   "100=names  extra words\n"
                   "[Many Test]\n";
    for (int i = 1; i <= 23; ++i)
        s += QByteArray::number(2000 + i) + "=n" + QByteArray::number(i) + "\n";
    s += "[Group Test]\n"
         "1001=testText\n"
         "1005=adminState\n"
         "1003=percent\n"
         "1099=testMac\n";
    s += "[Bad Test]\n"
         "3001=testText\n"
         "3002=testBad\n"
         "[Snmpd Test]\n"
         "3001=sysName\n"
         "3002=sysLocationAsNumber\n";
    return s;
}

QString oid(const QString &suffix)
{
    // Appends a suffix to the enterprise prefix, such as "7.0" for testText.
    return kEnterprise + u'.' + suffix;
}

// The settings and dictionary in a fresh program folder; every message box is answered.
class Session : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(settings(), dictionary());
        simImagePath = dir.write("ctv.img", simImage());
        // The CTV answers but where a test holds a request back, however loaded the machine.
        startEngine(0);
    }

    // The window of "Session Test": every kind of bound control, and a Get button when asked.
    struct Controls
    {
        QLineEdit *text, *mac, *readOnly, *hidden, *unbound, *percent;
        QCheckBox *state;
        QList<QCheckBox *> flags;
        QList<QRadioButton *> levels;
        QComboBox *mode;
    };
    // Builds the "Session Test" window in control order; the order of the Get's bindings follows
    // it.
    std::unique_ptr<TestDialog> sessionDialog(Controls &c, bool getButton)
    {
        auto d = std::make_unique<TestDialog>(QStringLiteral(" Session Test - device 1"));
        c.text = d->add<QLineEdit>(1001, true);
        c.mac = d->add<QLineEdit>(1002);
        c.readOnly = d->add<QLineEdit>(1003);
        c.readOnly->setReadOnly(true);
        c.hidden = d->add<QLineEdit>(1004);
        c.state = d->add<QCheckBox>(1005, true);
        for (int i = 0; i < 3; ++i)
            c.flags << d->add<QCheckBox>(1006 + i, i == 0);
        for (int i = 0; i < 4; ++i)
            c.levels << d->add<QRadioButton>(1010 + i, i == 0);
        setButtonType(c.levels[0], BS_RADIOBUTTON);
        c.mode = d->add<QComboBox>(1020, true);
        c.unbound = d->add<QLineEdit>(1030);
        c.percent = d->add<QLineEdit>(1031);
        // The unbound edit holds text that no answer may replace.
        c.unbound->setText("keep");
        if (getButton)
            d->add<QPushButton>(1068, true);
        return d;
    }
};

TEST_F(Session, GetButtonFetchesEveryBoundObjectOnOpen)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    Controls c{};
    auto d = sessionDialog(c, true);
    d->open(relay->target());
    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    // Only one Get was told, with no time-out or error texts.
    EXPECT_EQ(d->done, QList<int>{SNMP_PDU_GET});
    EXPECT_TRUE(d->events.isEmpty());

    // One get with every fetched object in window order; the not-fetched object is left out.
    ASSERT_EQ(relay->requests.size(), 1);
    EXPECT_EQ(relay->requests[0].pduTag, 0xA0);
    // 1001 to 1003 give 7.0, 8.0 and 10.0; 1004 (hidden, access I) is left out; the groups 1005,
    // 1006 and 1010 and the combo 1020 give 1.0 to 4.0; 1031 asks for 10.0 again; 1030 adds
    // nothing.
    EXPECT_EQ(relay->requests[0].oids, (QStringList{oid("7.0"), oid("8.0"), oid("10.0"), oid("1.0"), oid("2.0"),
                                                    oid("3.0"), oid("4.0"), oid("10.0")}));

    EXPECT_EQ(c.text->text(), "device text");
    // The six-byte MAC value is shown as hyphen-separated hex.
    EXPECT_EQ(c.mac->text(), "00-11-22-AA-BB-CC");
    EXPECT_EQ(c.readOnly->text(), "42");
    // Both edits bound to percent get 42, the read-only one too.
    EXPECT_EQ(c.percent->text(), "42");
    EXPECT_EQ(c.hidden->text(), "");
    EXPECT_EQ(c.unbound->text(), "keep");
    EXPECT_TRUE(c.state->isChecked());
    // flags holds 5, binary 101, so the first and third boxes are checked and the middle one is
    // not.
    EXPECT_TRUE(c.flags[0]->isChecked());
    EXPECT_FALSE(c.flags[1]->isChecked());
    EXPECT_TRUE(c.flags[2]->isChecked());
    // level 3 selects the third radio button, levels[2].
    EXPECT_TRUE(c.levels[2]->isChecked());
    EXPECT_FALSE(c.levels[0]->isChecked());
    // mode holds 2, which the dictionary names high.
    EXPECT_EQ(c.mode->currentText(), "high");
    EXPECT_FALSE(d->session->IsModified());
    EXPECT_FALSE(d->session->IsBusy());
    // Eight bindings, eight offers; filling the controls leaves the session unmodified.
    EXPECT_EQ(d->offered.size(), 8);
    EXPECT_TRUE(d->offered.contains({1006, "5"})); // a group is offered the number as it came
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// An option page or embedded view inside a window: it has controls, and a session of its own.
class NestedPage : public QWidget, public CSnmpSocketOwner
{
public:
    using QWidget::QWidget;
};

TEST_F(Session, ControlsInsideContainersAreBoundButNotThoseOfANestedSession)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    // Trace level 1 makes the session report bound ids that the window does not carry.
    ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "Trace", "TraceLevel", QStringLiteral("1")));
    QStringList trace;
    CSnmpSocket::SetTraceLogWriter([&](const QString &text) { trace << text; });

    auto d = std::make_unique<TestDialog>(QStringLiteral("Group Test"));
    auto *box = new QGroupBox(QStringLiteral("Texts"), d.get());
    auto *layout = new QVBoxLayout(box);
    auto *text = new QLineEdit;
    layout->addWidget(text); // the layout makes the group box its parent
    setControlId(text, 1001);
    auto *outer = new QFrame(d.get());
    auto *inner = new QFrame(outer);
    auto *state = new QCheckBox(inner);
    setControlId(state, 1005);
    // The check box sits two frames deep and is still bound; it starts its own group.
    setGroupStart(state);
    // A nested CSnmpSocketOwner: its edit 1003 belongs to its own session, so the dialog's session
    // passes it by.
    auto *page = new NestedPage(d.get());
    auto *pagePercent = new QLineEdit(page);
    setControlId(pagePercent, 1003);
    pagePercent->setText("page's own");
    auto *get = new QPushButton(outer);
    setControlId(get, 1068);
    setGroupStart(get);
    d->open(relay->target());
    CSnmpSocket::SetTraceLogWriter({});

    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    EXPECT_TRUE(d->events.isEmpty());
    EXPECT_EQ(text->text(), "device text");
    EXPECT_TRUE(state->isChecked());
    EXPECT_EQ(CSnmpControl::FromWindow(pagePercent), nullptr) << "the page binds its own controls";
    EXPECT_EQ(pagePercent->text(), "page's own");
    ASSERT_EQ(relay->requests.size(), 1);
    // Only testText and adminState are asked for: 1003 is inside the page and 1099 does not exist.
    EXPECT_EQ(relay->requests[0].oids, (QStringList{oid("7.0"), oid("1.0")}));

    // The ids the window does not carry (for this session) are traced, nothing else.
    EXPECT_EQ(trace.size(), 2) << trace.join(u'|').toStdString();
    EXPECT_TRUE(trace.join(u'|').contains(QLatin1String("no control 1003")));
    EXPECT_TRUE(trace.join(u'|').contains(QLatin1String("no control 1099")));

    // At trace level 0 nothing is written.
    ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "Trace", "TraceLevel", QStringLiteral("0")));
    // The trace level is read again when the next session is made, so at level 0 the same window
    // traces nothing.
    trace.clear();
    CSnmpSocket::SetTraceLogWriter([&](const QString &line) { trace << line; });
    auto quiet = std::make_unique<TestDialog>(QStringLiteral("Group Test"));
    quiet->open(relay->target());
    CSnmpSocket::SetTraceLogWriter({});
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(Session, WithoutGetButtonNothingIsFetched)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    Controls c{};
    auto d = sessionDialog(c, false);
    d->open(relay->target());
    waitWithPump(300);
    // No Get button, so opening sends nothing and the edits stay empty.
    EXPECT_TRUE(relay->requests.isEmpty());
    EXPECT_FALSE(d->session->IsBusy());
    EXPECT_EQ(c.text->text(), "");
    // Bound all the same: the controls carry their wrappers.
    EXPECT_NE(dynamic_cast<CSnmpEdit *>(CSnmpControl::FromWindow(c.mac)), nullptr);
    EXPECT_EQ(CSnmpControl::FromWindow(c.unbound), nullptr);
    // Nine wrappers: seven single controls plus one each for the flags and level groups; the
    // unbound 1030 has none.
    EXPECT_EQ(d->session->GetWrappers().size(), 9);
}

TEST_F(Session, SetAllSendsModifiedControlsAndEveryGroupAfterAGoodGet)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    Controls c{};
    auto d = sessionDialog(c, true);
    d->show();
    d->open(relay->target());
    ASSERT_TRUE(waitFor([&] { return d->done.size() == 1; }));

    // Typing at the end of the text marks the edit modified; the Set sends it with a "!" added.
    c.text->setFocus();
    c.text->end(false);
    QTest::keyClicks(c.text, "!");
    c.mode->setCurrentIndex(1); // low
    // A read-only field is neither validated nor set, whatever it holds.
    c.readOnly->setText("999");
    c.readOnly->setModified(true);
    EXPECT_TRUE(d->session->IsModified());

    // A Set is in progress at once, and it is over again by the time OnSnmpDone is told.
    d->session->SetAll(false);
    EXPECT_TRUE(d->session->IsSetInProgress());
    ASSERT_TRUE(waitFor([&] { return d->done.size() == 2; }));
    EXPECT_EQ(d->done.last(), SNMP_PDU_SET);
    EXPECT_FALSE(d->setWhenTold);
    EXPECT_FALSE(d->session->IsSetInProgress());
    ASSERT_EQ(relay->requests.size(), 2);
    EXPECT_EQ(relay->requests[1].pduTag, 0xA3);
    // After a good Get the groups are sent with the changed text: 7.0 and then every group, 1.0 to
    // 4.0; the unchanged MAC and percent are not.
    EXPECT_EQ(relay->requests[1].oids, (QStringList{oid("7.0"), oid("1.0"), oid("2.0"), oid("3.0"), oid("4.0")}));
    EXPECT_FALSE(d->session->IsModified());
    EXPECT_TRUE(d->events.isEmpty());

    // The device holds the new values.
    Controls again{};
    // A second window reads the device back to show that the values were written.
    auto check = sessionDialog(again, true);
    check->open(relay->target());
    ASSERT_TRUE(waitFor([&] { return !check->done.isEmpty(); }));
    EXPECT_EQ(again.text->text(), "device text!");
    EXPECT_EQ(again.mode->currentText(), "low");
    EXPECT_EQ(again.readOnly->text(), "42");
}

TEST_F(Session, SetAfterAFailedGetNeverWritesTheGroupsPresets)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    // The engine is restarted with 600 and the relay drops the first request, so the opening Get
    // times out.
    startEngine(600);
    relay->drop = [](int n) { return n == 1; };
    Controls c{};
    auto d = sessionDialog(c, true);
    d->show();
    d->open(relay->target());
    ASSERT_TRUE(waitFor([&] { return !d->events.isEmpty(); }));
    EXPECT_EQ(d->events, QStringList{"SNMP Request timed out"});
    EXPECT_TRUE(d->done.isEmpty());
    // With the Get lost nothing was offered, so the controls hold only what the window was built
    // with.
    EXPECT_TRUE(d->offered.isEmpty());

    // Every writable edit is validated, changed or not: the empty MAC field would stop the Set.
    c.mac->setText("00-11-22-33-44-55");
    c.text->setFocus();
    QTest::keyClicks(c.text, "typed");
    // Clicking the check box changes adminState, which is sent like any changed control.
    QTest::mouseClick(c.state, Qt::LeftButton);
    d->session->SetAll(false);
    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    ASSERT_EQ(relay->requests.size(), 2);
    // Only the text and the clicked state go; after a failed Get the other groups are not sent.
    EXPECT_EQ(relay->requests[1].oids, (QStringList{oid("7.0"), oid("1.0")}));
}

TEST_F(Session, AnEditThatFailsValidationStopsTheSet)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    Controls c{};
    auto d = sessionDialog(c, true);
    d->show();
    d->open(relay->target());
    ASSERT_TRUE(waitFor([&] { return d->done.size() == 1; }));

    c.percent->setFocus();
    c.percent->selectAll();
    // 150 is outside the dictionary range 0 to 100 for percent, so the Set stops before any
    // request.
    QTest::keyClicks(c.percent, "150");
    d->session->SetAll(false);
    EXPECT_FALSE(d->session->IsSetInProgress());
    ASSERT_EQ(recordedMessageBoxes().size(), 1);
    EXPECT_EQ(recordedMessageBoxes()[0].text, "Range for the field is between 0 & 100");
    waitWithPump(200);
    // A pump shows that no Set followed the Get, and the change is still pending.
    EXPECT_EQ(relay->requests.size(), 1);
    EXPECT_TRUE(d->session->IsModified());
}

TEST_F(Session, OnlyAControlsOwnDisabledStateKeepsItOut)
{
    Controls c{};
    auto d = sessionDialog(c, false);
    // No Get button, so no request is sent to that address.
    d->open(QStringLiteral("127.0.0.1:9"));
    c.text->setText("typed");
    c.text->setModified(true);
    // A window disabled as a whole (while something else runs) still holds the operator's change.
    d->setEnabled(false);
    EXPECT_TRUE(d->session->IsModified());
    d->setEnabled(true);
    c.text->setEnabled(false);
    // A control disabled itself no longer counts as changed.
    EXPECT_FALSE(d->session->IsModified());
}

TEST_F(Session, ARefusedValueStaysOutOfItsControl)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    Controls c{};
    auto d = sessionDialog(c, true);
    // The values for the text (1001) and for the flags group (1006) are refused.
    d->refused = {1001, 1006};
    c.text->setText("mine");
    c.text->setModified(true);
    d->open(relay->target());
    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    EXPECT_EQ(c.text->text(), "mine");
    EXPECT_TRUE(c.text->isModified());
    EXPECT_TRUE(c.flags[0]->isChecked()); // still the bound preset 1
    // The refused 5 is not applied, so the third flag stays unchecked.
    EXPECT_FALSE(c.flags[2]->isChecked());
    EXPECT_EQ(c.mac->text(), "00-11-22-AA-BB-CC");
}

TEST_F(Session, ListSourcesAreWalkedBeforeAnythingElse)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    auto d = std::make_unique<TestDialog>(QStringLiteral("List Test"));
    auto *names = d->add<QComboBox>(1040, true);
    auto *text = d->add<QLineEdit>(1041, true);
    auto *tail = d->add<QComboBox>(1042, true);
    d->add<QPushButton>(1068, true);
    // Walks of the list sources start before the Get button's Get, which is skipped because the
    // session is busy.
    d->open(relay->target());

    // The walks keep the session busy, so the Get of the Get button is skipped.
    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    waitWithPump(100);
    // The only completion told is the GetNext of the walks.
    EXPECT_EQ(d->done, QList<int>{SNMP_PDU_GETNEXT});
    QStringList items;
    for (int i = 0; i < names->count(); ++i)
        items << names->itemText(i);
    // "{None}" comes first; the other items come from each row's index, not from its value x, y or
    // z.
    EXPECT_EQ(items, (QStringList{"{None}", "XY", "BBB", "ABCD"}));
    EXPECT_EQ(names->currentText(), "{None}");
    // The second walk runs off the end of the agent's objects: it ends as quietly.
    items.clear();
    for (int i = 0; i < tail->count(); ++i)
        items << tail->itemText(i);
    EXPECT_EQ(items, (QStringList{"{None}", "A", "B"}));
    EXPECT_TRUE(d->events.isEmpty());
    EXPECT_EQ(text->text(), "");
    for (const SeenRequest &r : relay->requests)
        EXPECT_EQ(r.pduTag, 0xA1);
    // The names walk takes four GetNext requests, three rows and one that leaves the list; the
    // tail walk takes three, two rows and one past the agent's last object.
    EXPECT_EQ(relay->requests.size(), 4 + 3);
    EXPECT_FALSE(d->session->IsModified());

    // Once the walks are done, a Get fills the value objects; choice holds BBB, which is selected
    // in the list.
    d->session->GetAll(false);
    ASSERT_TRUE(waitFor([&] { return d->done.size() == 2; }));
    EXPECT_EQ(names->currentText(), "BBB");
    EXPECT_EQ(text->text(), "device text");

    // "{None}" sets the empty text.
    names->setCurrentIndex(0);
    d->session->SetAll(false);
    ASSERT_TRUE(waitFor([&] { return d->done.size() == 3; }));
    EXPECT_TRUE(d->events.isEmpty());
    d->session->GetAll(false);
    ASSERT_TRUE(waitFor([&] { return d->done.size() == 4; }));
    EXPECT_EQ(names->currentText(), "{None}");
}

TEST_F(Session, AWalkEndsAtTheAgentsLastObjectOrFailsWhenTheAgentStopsMovingForward)
{
    struct Case
    {
        const char *name;
        SimPeer::Options options;
        QString section;
        QStringList choices;
        int requests;
        // An empty error means the walk ends with OnSnmpDone and no text.
        QString error; // empty: the walk is done
    };
    const std::vector<Case> cases = {
        // noSuchName past the agent's last object ends the walk like leaving the table.
        {"end of the agent", SimPeer::Options(), "Tail Test", {"{None}", "A", "B"}, 3, {}},
        // The same object again: what was read is no whole list, and nothing is called done.
        {"repeated OID", SimPeer::Options().repeatGetNext(), "List Test", {"{None}", "XY"}, 2,
         "The device's answer does not advance the walk\n@" + oid("6.1.1.2.88.89")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(startSim(k.options));
        auto d = std::make_unique<TestDialog>(k.section);
        auto *combo = d->add<QComboBox>(1040, true);
        d->open(relay->target());
        // Waits for either outcome, then pumps so that any further request or callback can still
        // arrive.
        ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty() || !d->events.isEmpty(); }));
        waitWithPump(200);
        if (k.error.isEmpty()) {
            EXPECT_EQ(d->done, QList<int>{SNMP_PDU_GETNEXT});
            EXPECT_TRUE(d->events.isEmpty());
        } else {
            EXPECT_TRUE(d->done.isEmpty());
            EXPECT_EQ(d->events, QStringList{k.error});
        }
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, k.choices);
        EXPECT_EQ(relay->requests.size(), k.requests);
        EXPECT_FALSE(d->session->IsBusy());
    }
}

// An agent whose list never ends: the walk stops at the bound the settings give, with a message.
TEST_F(Session, AWalkIsBoundedInRowsAndInBytes)
{
    const QString list = oid("6.1.1");
    // Each case sets one bound in [SNMP]; the answers keep coming until the session stops the
    // walk.
    const std::vector<WalkBoundCase> cases = {
        {"rows", "MaxWalkRows", "5", 4, "The walk was stopped after 5 rows (MaxWalkRows)\n@" + list, 5},
        // Each answer brings its 28-character name and 1000 bytes of value.
        {"bytes", "MaxWalkBytes", "3000", 1000, "The walk was stopped after 3000 bytes (MaxWalkBytes)\n@" + list, 2},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", k.key, k.bound));
        // The agent is given the number of arcs of the list OID, 11 here, and the value each
        // answer carries.
        EndlessAgent agent(int(list.count(u'.')) + 1, QByteArray(k.valueSize, 'v'));
        auto d = std::make_unique<TestDialog>(QStringLiteral("List Test"));
        auto *combo = d->add<QComboBox>(1040, true);
        d->open(agent.target());
        ASSERT_TRUE(waitFor([&] { return !d->events.isEmpty(); }));
        waitWithPump(200);
        EXPECT_EQ(d->events, QStringList{k.message});
        EXPECT_TRUE(d->done.isEmpty());
        // The combo holds "{None}" plus the kept rows.
        EXPECT_EQ(combo->count(), 1 + k.rows);
        // One answer more than the kept rows: the one that passed the bound.
        EXPECT_EQ(agent.answered, k.rows + 1);
        EXPECT_FALSE(d->session->IsBusy());
        // Removing the key returns the bound to its default for the next case.
        ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", k.key, std::nullopt));
    }
}

TEST_F(Session, APartThatTimesOutDropsItsRequestAndTheQueueMovesOn)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    startEngine(600);
    // The relay drops the second request it receives.
    relay->drop = [](int n) { return n == 2; };
    auto d = std::make_unique<TestDialog>(QStringLiteral("Many Test"));
    QList<QLineEdit *> edits;
    for (int i = 1; i <= 23; ++i)
        edits << d->add<QLineEdit>(2000 + i);
    d->add<QPushButton>(1068, true);
    d->open(relay->target());
    // A forced Get while the first is in flight waits its turn.
    d->session->GetAll(false);
    d->session->GetAll(true);
    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    waitWithPump(100);

    EXPECT_EQ(d->events, QStringList{"SNMP Request timed out"});
    EXPECT_EQ(d->done, QList<int>{SNMP_PDU_GET});
    QList<int> sizes;
    for (const SeenRequest &r : relay->requests)
        sizes << int(r.oids.size());
    // The first request's third part never goes; the queued one goes in three parts.
    EXPECT_EQ(sizes, (QList<int>{10, 10, 10, 10, 3}));
    // Each request is split into parts of at most ten bindings; the third request seen is the
    // start of the queued one, .20.1.0.
    EXPECT_EQ(relay->requests[2].oids.first(), oid("20.1.0"));
    // Only the queued request's 23 values reach the owner; the part that was answered before the
    // time-out does not count.
    EXPECT_EQ(d->offered.size(), 23);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(edits[i]->text(), QString::number(i + 1));
}

TEST_F(Session, ASecondRequestToABusySessionWaitsItsTurn)
{
    // The simulated device answers each request after a delay of 100.
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().delay(100)));
    Controls c{};
    auto d = sessionDialog(c, true);
    d->open(relay->target());
    EXPECT_TRUE(d->session->IsBusy());
    waitWithPump(20);
    // The forced Get is queued, not sent: the relay has still seen only one request.
    d->session->GetAll(true);
    EXPECT_EQ(relay->requests.size(), 1);
    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    waitWithPump(150);
    EXPECT_EQ(relay->requests.size(), 2);
    EXPECT_EQ(d->done, QList<int>{SNMP_PDU_GET}); // told once, when idle
    // Two Gets of eight bindings each make 16 offers.
    EXPECT_EQ(d->offered.size(), 16);
}

TEST_F(Session, BadValueNamesTheSecondBinding)
{
    struct Case
    {
        const char *agent;
        QString section;
        QString failing;
    };
    const std::vector<Case> cases = {
        {"ctvsim", "Bad Test", oid("11.0")},
        {"snmpd", "Snmpd Test", "1.3.6.1.2.1.1.6.0"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.agent);
        std::unique_ptr<SnmpdPeer> snmpd;
        QString target;
        if (QString::fromLatin1(k.agent) == "ctvsim") {
            // The simulated device answers any Set of .11 with badValue.
            ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().error(oid("11"), QStringLiteral("badValue"))));
            target = relay->target();
        } else {
            snmpd = std::make_unique<SnmpdPeer>();
            ASSERT_TRUE(snmpd->isReady()) << snmpd->error().toStdString();
            target = snmpd->target();
        }
        auto d = std::make_unique<TestDialog>(k.section);
        auto *first = d->add<QLineEdit>(3001, true);
        auto *second = d->add<QLineEdit>(3002, true);
        d->open(target);
        // Both edits are changed, so the Set holds two bindings and the second one fails.
        first->setText("name");
        first->setModified(true);
        second->setText("7");
        second->setModified(true);
        d->session->SetAll(false);
        ASSERT_TRUE(waitFor([&] { return !d->events.isEmpty(); }));

        // The expected text is built by the session's own GetSNMPErrMessage for badValue at error
        // index 2, followed by the OID of that second binding.
        CSnmp_pdu badValue;
        badValue.SetErrors(SNMP_ERROR_BADVALUE, 2, 0);
        QString text;
        d->session->GetSNMPErrMessage(badValue, text);
        EXPECT_EQ(d->events, QStringList{text + "\n@" + k.failing});
        EXPECT_TRUE(d->done.isEmpty());
        EXPECT_FALSE(d->setWhenTold);
        EXPECT_FALSE(d->session->IsSetInProgress());
        EXPECT_FALSE(d->session->IsBusy());
        // The Set failed, so the first edit is still modified.
        EXPECT_TRUE(first->isModified());
    }
}

TEST_F(Session, AWindowClosedDuringADelaySendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    enum class End { Close, Reject, Destroy };
    for (End end : {End::Close, End::Reject, End::Destroy}) {
        SCOPED_TRACE(int(end));
        // Each round checks only its own requests.
        relay->requests.clear();
        auto d = std::make_unique<TestDialog>(QStringLiteral("Bad Test"));
        d->add<QLineEdit>(3001, true);
        d->show();
        d->open(relay->target());
        // "Before" carries the delay of 300 before sending and no control; testText is the only
        // real binding.
        auto *request = new CSnmpRequest(d->session.get(), SNMP_PDU_GET, 0);
        request->AddVarbind(QStringLiteral("Before"), nullptr, QStringLiteral("300"));
        request->AddVarbind(QStringLiteral("testText"), nullptr);
        d->session->QueueRequest(request->GetHead());
        EXPECT_TRUE(d->session->IsBusy());
        waitWithPump(50);
        switch (end) {
        case End::Close: d->close(); break;
        // Cancel or OK: the dialog goes without a close event reaching its filters.
        case End::Reject: d->reject(); break;
        case End::Destroy: d.reset(); break;
        }
        // The wait is longer than the delay, so a request that survived the close would have
        // reached the relay.
        waitWithPump(600);
        EXPECT_TRUE(relay->requests.isEmpty());
        // After Close and Reject the dialog still exists; its session has dropped the request and
        // tells nothing.
        if (d) {
            EXPECT_FALSE(d->session->IsBusy());
            EXPECT_TRUE(d->events.isEmpty());
            EXPECT_TRUE(d->done.isEmpty());
            // Even a forced Get is not sent once the window has been closed.
            d->session->GetAll(true);
            waitWithPump(100);
            EXPECT_TRUE(relay->requests.isEmpty());
        }
    }
}

TEST_F(Session, AnswersWithMissingOrExtraBindingsFillOnlyWhatTheyMatch)
{
    // A faulty agent's answer is matched binding by binding; nothing beyond either list is read.
    Controls c{};
    auto d = sessionDialog(c, false);
    d->open(QStringLiteral("127.0.0.1:9"));
    const struct
    {
        int bindings;
        QString text;
        QString percent;
    } cases[] = {{1, "first", "7"}, {4, "first", "1"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.bindings);
        c.text->setText("");
        c.percent->setText("7");
        auto *request = new CSnmpRequest(d->session.get(), SNMP_PDU_GET, 0);
        request->AddVarbind(QStringLiteral("testText"), CSnmpControl::FromWindow(c.text));
        request->AddVarbind(QStringLiteral("percent"), CSnmpControl::FromWindow(c.percent));
        CSnmp_pdu answer;
        answer.SetPduType(SNMP_PDU_RESPONSE);
        const char *values[] = {"first", "1", "2", "3"};
        // The answer's OIDs differ from the request's; values go by position, the first to the
        // text and the second to percent.
        for (int i = 0; i < k.bindings; ++i)
            ASSERT_TRUE(answer.AddToVbItem(oid(QString::number(i + 1) + ".0"), QString::fromLatin1(values[i]),
                                           SNMP_SYNTAX_OCTETS));
        request->GetPdu() = answer;
        d->session->DistributeResponse(request);
        EXPECT_EQ(c.text->text(), k.text);
        EXPECT_EQ(c.percent->text(), k.percent);
    }
}

TEST_F(Session, ARefusedSendIsDroppedAndTold)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    Controls c{};
    auto d = sessionDialog(c, false);
    d->open(relay->target());
    // An address that cannot be used, so every send is refused.
    d->session->SetTarget(QStringLiteral("999.1.1.1"), QStringLiteral("private"));
    d->session->GetAll(false);
    d->session->GetAll(true);
    EXPECT_FALSE(d->session->IsBusy());
    // Both Gets are refused and told, the plain one too, and the session is left idle.
    ASSERT_EQ(d->events.size(), 2);
    EXPECT_TRUE(d->events[0].contains("999.1.1.1"));

    // With the good target back, the same session fetches normally.
    d->session->SetTarget(relay->target(), QStringLiteral("private"));
    d->session->GetAll(false);
    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    EXPECT_EQ(c.text->text(), "device text");

    // Texts that mention "Available" are not passed on.
    d->events.clear();
    // The first text contains "Available" and is dropped; "other" is passed on.
    d->session->NotifyError(QStringLiteral("Service Not Available"));
    d->session->NotifyError(QStringLiteral("other"));
    EXPECT_EQ(d->events, QStringList{"other"});
}

TEST_F(Session, DelaysWaitOnTheEventLoopWhileOtherWindowsAreServed)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    auto a = std::make_unique<TestDialog>(QStringLiteral("Bad Test"));
    auto *text = a->add<QLineEdit>(3001, true);
    a->open(relay->target());
    auto *request = new CSnmpRequest(a->session.get(), SNMP_PDU_GET, 0);
    // "Before" holds the request for 1000 before it is sent and "After" holds the answer for 600
    // before its values go into the controls.
    request->AddVarbind(QStringLiteral("Before"), nullptr, QStringLiteral("1000"));
    request->AddVarbind(QStringLiteral("After"), nullptr, QStringLiteral("600"));
    request->AddVarbind(QStringLiteral("testText"), CSnmpControl::FromWindow(text));
    a->session->QueueRequest(request->GetHead());

    // Another window gets its answers while the first one's request waits to be sent.
    Controls c{};
    auto b = sessionDialog(c, true);
    b->open(relay->target());
    ASSERT_TRUE(waitFor([&] { return !b->done.isEmpty(); }));
    // Window b was answered first: the relay has seen only its Get while a's request is still
    // held.
    EXPECT_EQ(relay->requests.size(), 1);
    EXPECT_TRUE(a->session->IsBusy());

    ASSERT_TRUE(waitFor([&] { return relay->requests.size() == 2; }));
    // Answered, but held for its after delay before the values go in.
    waitWithPump(100);
    EXPECT_TRUE(a->done.isEmpty());
    EXPECT_EQ(text->text(), "");
    ASSERT_TRUE(waitFor([&] { return !a->done.isEmpty(); }));
    EXPECT_EQ(text->text(), "device text");
}

// A table of the framework above: it is wrapped by its factory, binds its definition, is walked by
// a request of its own and takes over that request's answer.
class FakeTable : public CSnmpTableControl
{
public:
    // The wrapper attaches itself to the window it was made for.
    explicit FakeTable(QWidget *w) { AttachWindow(w); }
    int snmpControlKind() const override { return SNMP_KIND_LISTCTRL; }
    void LoadDefinition(QString &definition) override { loaded = definition; }
    // The table asks for names in the session's request and is told about the answer itself.
    void AddToGetRequest(CSnmpRequest *request) override { request->AddVarbind(QStringLiteral("names"), this); }
    bool IsModified() override { return modified; }
    void AddToSetRequest(CSnmpRequest *request) override
    {
        // When modified, the table adds its own binding with a fixed value to the Set.
        request->AddVarbind(QStringLiteral("testText"), this, QStringLiteral("from table"));
    }
    // The table takes the request over and deletes it; clearing modified marks the table as up to
    // date.
    void OnSnmpResponse(CSnmpRequest *head) override
    {
        types << head->GetPduType();
        answers << head->GetPdu().GetVbItemOid(0);
        delete head;
        modified = false;
    }
    QString loaded;
    bool modified = false;
    QList<int> types;
    QStringList answers;
};

TEST_F(Session, TablesAreWalkedByRequestsOfTheirOwn)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    FakeTable *table = nullptr;
    // The factory records the table it makes; it is reset right after open so that later windows
    // are not affected.
    CSnmpSocket::SetListControlFactory([&](QWidget *w) { return table = new FakeTable(w); });
    auto d = std::make_unique<TestDialog>(QStringLiteral("Table Test"));
    auto *text = d->add<QLineEdit>(1001, true);
    auto *list = d->add<QTreeWidget>(100, true);
    // The window class name is what makes the factory wrap the tree widget.
    setWindowClassName(list, "SysListView32");
    d->add<QPushButton>(1068, true);
    d->open(relay->target());
    CSnmpSocket::SetListControlFactory({});
    ASSERT_NE(table, nullptr);
    // The definition text of 100 reaches the table unchanged.
    EXPECT_EQ(table->loaded, "names  extra words");

    ASSERT_TRUE(waitFor([&] { return !d->done.isEmpty(); }));
    EXPECT_EQ(d->done, QList<int>{SNMP_PDU_GETNEXT});
    ASSERT_EQ(relay->requests.size(), 2);
    EXPECT_EQ(relay->requests[0].pduTag, 0xA0);
    // A Get for the edit and then the table's own GetNext; the owner is told GETNEXT last.
    EXPECT_EQ(relay->requests[1].pduTag, 0xA1);
    EXPECT_EQ(table->types, QList<int>{SNMP_PDU_GETNEXT});
    // The table saw the first row of names.
    EXPECT_EQ(table->answers, QStringList{oid("6.1.1.2.88.89")});
    EXPECT_EQ(text->text(), "device text");

    EXPECT_FALSE(d->session->IsModified());
    table->modified = true;
    EXPECT_TRUE(d->session->IsModified());
    d->session->SetAll(false);
    ASSERT_TRUE(waitFor([&] { return d->done.size() == 2; }));
    EXPECT_EQ(table->types.last(), SNMP_PDU_SET);
    // Only the table is modified, so the third request, a Set, comes from the table alone.
    EXPECT_EQ(relay->requests.size(), 3); // the unchanged edit adds nothing: only the table's set
    EXPECT_EQ(relay->requests[2].pduTag, 0xA3);
    // Two wrappers: the edit and the table.
    EXPECT_EQ(d->session->GetWrappers().size(), 2); // the edit and the table; the session deletes both
}

} // namespace
