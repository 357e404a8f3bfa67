// The table view against the simulated CTV, snmpd and faulty agents: the walk, the ordered Set,
// what stays pending after a refusal or a time-out, definitions with errors, and column widths.
#include "platform/profile.h"
#include "viewfixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

using namespace viewtest;

namespace {

const QString kLogHosts = QStringLiteral("1.3.6.1.4.1.32473.3.1.1");
const QString kCos = QStringLiteral("1.3.6.1.4.1.32473.3.2.1");

// Fixture that adds four sections to the settings: a table with P and D pairs, a definition the
// parser rejects, a table with no end, and a five-column table whose four given widths are far too
// small for its headings.
class ListView : public ViewTest
{
protected:
    QByteArray extraSettings() const override
    {
        return "\n[Post Test]\n"
               "100={ctvLogHostAddress} ctvLogHostLevel\n"
               "100P=ctvLogHostStatus(1)\n"
               "100D=ctvLogHostStatus(6)\n"
               "100H=Host Address,Level\n"
               "[Broken]\n"
               "100={ctvLogHostAddress( 5)} ctvLogHostLevel\n"
               "100H=Host Address,Level\n"
               "100WIDTH=33,44\n"
               "[Endless]\n"
               "100={eIdx} eText\n"
               "100H=Index,Text\n"
               "[Narrow]\n"
               "100={tcpConnLocalAddress tcpConnLocalPort tcpConnRemAddress tcpConnRemPort} tcpConnState\n"
               "100H=Local Address,Local Port,Remote Address,Remote Port,State\n"
               "100WIDTH=10,10,10,10\n";
    }
    // Dictionary entries for the two columns of the table with no end; eText is the column the
    // endless agent keeps answering.
    QByteArray extraDictionary() const override
    {
        return "\neIdx=1.3.6.1.4.1.32473.99.70.1.1.0 I 2\n"
               "eText=1.3.6.1.4.1.32473.99.70.1.2.0 R 14\n";
    }
};

// The first activation of each view walks its table; later activations reuse the rows, and a Get
// throws away a row that was added but never Set.
TEST_F(ListView, WalksBothTablesOnceAndGetDropsPendingRows)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    CTabListViewEx *hosts = addView(QStringLiteral("Log Hosts"));
    CTabListViewEx *cos = addView(QStringLiteral("Class of Service List"));
    ASSERT_TRUE(activate(hosts));
    EXPECT_EQ(frame.status.first(), "Getting information from CTV.....");
    EXPECT_EQ(rows(hosts), (QStringList{"10.0.0.5\twarning", "10.0.0.6\tinfo"}));
    // The device's own walk of the level column must count as many rows as the view shows.
    EXPECT_EQ(walk(kLogHosts + ".2").size(), hosts->GetRowCount());
    // Three get-nexts: two rows and the one that leaves the table.
    EXPECT_EQ(relay->requests.size(), 3);

    ASSERT_TRUE(activate(cos));
    EXPECT_EQ(rows(cos), (QStringList{"gold\tactive\t10000\t50000\tyes", "bronze\tactive\t1000\t5000\tno"}));

    // Counting requests before the second activation shows that WM_REINIT_VIEW on a view that
    // already holds its rows sends nothing, even after 200 ms of event pumping.
    const qsizetype asked = relay->requests.size();
    sendMessage(hosts, WM_REINIT_VIEW);
    waitWithPump(200);
    EXPECT_EQ(relay->requests.size(), asked) << "a second activation does not walk";

    // The new row goes after the two walked rows, at index 2, and marks the view modified.
    EXPECT_EQ(hosts->AddRow(QStringLiteral("10.0.0.9\terror")), 2);
    EXPECT_TRUE(hosts->IsModified());
    // Clearing the status lines first means the wait below only sees what this Get reports.
    frame.status.clear();
    hosts->OnGet();
    ASSERT_TRUE(waitFor([&] { return frame.updated() && !hosts->GetSocket()->IsBusy(); }));
    EXPECT_FALSE(hosts->IsModified());
    EXPECT_EQ(rows(hosts), (QStringList{"10.0.0.5\twarning", "10.0.0.6\tinfo"}));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// Pending work of all three kinds goes out in one OnSet as separate Set requests: deletions first,
// then changes, then creations.
TEST_F(ListView, OneSetSendsDeletionsChangesAndCreationsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    CTabListViewEx *cos = addView(QStringLiteral("Class of Service List"));
    ASSERT_TRUE(activate(cos));
    cos->ShowCheckBoxes(true);
    // Ticking bronze and calling OnDelete removes the ticked row; OnDelete returns -1 here, as in
    // the check-box test.
    cos->Engine().SetCheckState(1, ROW_CHECK_ON); // bronze
    EXPECT_EQ(cos->OnDelete(), -1);
    // AddOrUpdateRow finds gold by its index and changes only its third column, so the row stays
    // at 0; silver then lands at 1 because bronze has left the list.
    EXPECT_EQ(cos->AddOrUpdateRow(QStringLiteral("gold\tactive\t20000\t50000\tyes")), 0);
    EXPECT_EQ(cos->AddRow(QStringLiteral("silver\tcreateAndGo\t300\t3000\tno")), 1);
    const qsizetype before = relay->requests.size();
    frame.status.clear();
    cos->OnSet();
    ASSERT_TRUE(waitFor([&] { return frame.updated() && !cos->GetSocket()->IsBusy(); }));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    EXPECT_FALSE(cos->IsModified());

    // A string index is its length followed by one arc per character, so bronze, with six letters,
    // has 6 and then six arcs.
    const QString bronze = QStringLiteral(".6.98.114.111.110.122.101");
    const QString gold = QStringLiteral(".4.103.111.108.100");
    const QString silver = QStringLiteral(".6.115.105.108.118.101.114");
    QList<QStringList> sets;
    for (qsizetype i = before; i < relay->requests.size(); ++i) {
        // 0xA3 is the SNMP SetRequest tag; every request after the snapshot must be a Set.
        EXPECT_EQ(relay->requests[i].pduTag, 0xA3);
        sets << relay->requests[i].oids;
    }
    ASSERT_EQ(sets.size(), 3);
    // Deleting bronze writes only its status column (.2); changing gold writes only the changed
    // cell (.3); creating silver writes all four columns in a single request.
    EXPECT_EQ(sets[0], QStringList{kCos + ".2" + bronze});
    EXPECT_EQ(sets[1], QStringList{kCos + ".3" + gold});
    EXPECT_EQ(sets[2], (QStringList{kCos + ".2" + silver, kCos + ".3" + silver, kCos + ".4" + silver,
                                    kCos + ".5" + silver}));

    const QStringList device = walk(kCos + ".3");
    // The device now holds gold at 20000 and silver at 300, with no bronze; silver's status reads
    // back as 1 after being created with createAndGo.
    EXPECT_EQ(device, (QStringList{"." + kCos + ".3" + gold + " = 20000", "." + kCos + ".3" + silver + " = 300"}));
    EXPECT_EQ(walk(kCos + ".2" + silver), QStringList{"." + kCos + ".2" + silver + " = 1"});
}

// The 100P pair of Post Test is written together with each change and then again on its own in a
// further Set; a deletion in the same OnSet does not stop that follow-up.
TEST_F(ListView, PostPairsGoWithTheChangeAndAgainInAFollowUp)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    CTabListViewEx *view = addView(QStringLiteral("Post Test"));
    ASSERT_TRUE(activate(view));
    ASSERT_EQ(view->AddOrUpdateRow(QStringLiteral("10.0.0.5\tdebug")), 0);
    // A deletion in the same Set does not hold the follow-up back.
    ASSERT_EQ(view->DeleteRow(1), 1);
    const qsizetype before = relay->requests.size();
    view->OnSet();
    // If the wait fails, the message shows the first box text and the rows still counted as
    // changed and deleted, which tells where the Set stopped.
    ASSERT_TRUE(waitFor([&] { return !view->IsModified() && !view->GetSocket()->IsBusy(); }))
        << (recordedMessageBoxes().isEmpty() ? std::string() : recordedMessageBoxes()[0].text.toStdString())
        << view->Engine().ChangedRows().join(u'|').toStdString() << view->Engine().DeletedRows().join(u'|').toStdString();
    QList<QStringList> sets;
    for (qsizetype i = before; i < relay->requests.size(); ++i)
        sets << relay->requests[i].oids;
    const QString h5 = QStringLiteral(".10.0.0.5");
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[0], QStringList{kLogHosts + ".3.10.0.0.6"});
    EXPECT_EQ(sets[1], (QStringList{kLogHosts + ".2" + h5, kLogHosts + ".3" + h5}));
    EXPECT_EQ(sets[2], QStringList{kLogHosts + ".3" + h5});
    EXPECT_EQ(walk(kLogHosts + ".2"), QStringList{"." + kLogHosts + ".2" + h5 + " = 7"});
}

// When the device refuses one request partway through a Set, the view forgets only the parts the
// device already carried out and keeps the rest for the next Set.
TEST_F(ListView, ARefusalMidWayKeepsOnlyWhatTheDeviceDidNotDo)
{
    // The second host's level is not writable on this device.
    QByteArray image = defaultImage();
    image.replace("1.3.6.1.4.1.32473.3.1.1.2.10.0.0.6 rw:INTEGER 6", "1.3.6.1.4.1.32473.3.1.1.2.10.0.0.6 INTEGER 6");
    dir.write("ctv.img", image);
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().image(dir.file("ctv.img"))));
    CTabListViewEx *view = addView(QStringLiteral("Log Hosts"));
    ASSERT_TRUE(activate(view));
    // A deletion (a part of its own), the refused change, a creation (a part the device never sees).
    ASSERT_EQ(view->DeleteRow(0), 1);
    ASSERT_EQ(view->AddOrUpdateRow(QStringLiteral("10.0.0.6\tdebug")), 0);
    ASSERT_GE(view->AddRow(QStringLiteral("10.0.0.7\tnotice")), 0);
    view->OnSet();
    ASSERT_TRUE(waitFor([&] { return !recordedMessageBoxes().isEmpty() && !view->GetSocket()->IsBusy(); }));
    const auto boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    // The box text ends with a newline, an @ and the OID the device refused.
    EXPECT_TRUE(boxes[0].text.endsWith("\n@" + kLogHosts + ".2.10.0.0.6")) << boxes[0].text.toStdString();
    EXPECT_TRUE(view->Engine().DeletedRows().isEmpty()) << "the deletion went through";
    // The refused change keeps the row's old text, not debug, and the creation stays listed by its
    // index, ".10.0.0.7", because its request was never sent.
    EXPECT_EQ(view->Engine().ChangedRows(), QStringList{"10.0.0.6\tinfo"});
    EXPECT_EQ(view->Engine().AddedRows(), QStringList{".10.0.0.7"});
    EXPECT_EQ(walk(kLogHosts + ".3").size(), 1);

    const qsizetype before = relay->requests.size();
    clearRecordedMessageBoxes();
    view->OnSet();
    ASSERT_TRUE(waitFor([&] { return !recordedMessageBoxes().isEmpty() && !view->GetSocket()->IsBusy(); }));
    // The second Set sends exactly one request, the refused change; it is refused again, so the
    // creation is still never sent.
    ASSERT_EQ(relay->requests.size(), before + 1);
    EXPECT_EQ(relay->requests[before].oids, QStringList{kLogHosts + ".2.10.0.0.6"}) << "only what is left";
}

// Two faulty agents: one answers a get-next with the row it was asked about, and one drops every
// request.
TEST_F(ListView, FaultyAgentsFailTheWalkOrTimeOut)
{
    // The same row again: the view shows the error, never "Last updated at".
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().repeatGetNext()));
    CTabListViewEx *view = addView(QStringLiteral("Log Hosts"));
    sendMessage(view, WM_REINIT_VIEW);
    ASSERT_TRUE(waitFor([&] { return !recordedMessageBoxes().isEmpty() && !view->GetSocket()->IsBusy(); }));
    waitWithPump(200);
    // The first answer makes one row; the repeated answer ends the walk without adding another.
    EXPECT_EQ(view->GetRowCount(), 1);
    const auto boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "The device's answer does not advance the walk\n@" + kLogHosts + ".2.10.0.0.5");
    EXPECT_FALSE(frame.updated());

    // The simulator and relay are rebuilt with the dropping option, and SetTarget points the
    // existing view at the new relay with community "private".
    sim.reset();
    relay.reset();
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().drop()));
    view->SetTarget(relay->target(), QStringLiteral("private"));
    // The one row left from the failed walk puts the new row at index 1.
    ASSERT_EQ(view->AddRow(QStringLiteral("10.0.0.8\tdebug")), 1);
    frame.status.clear();
    view->OnSet();
    // The 20-second limit leaves room for the view's retries before it reports the time-out.
    ASSERT_TRUE(waitFor([&] { return !frame.status.isEmpty() && !view->GetSocket()->IsBusy(); }, 20000));
    EXPECT_TRUE(frame.status.last().startsWith("Timed out while communicating to the CTV at : "));
    EXPECT_TRUE(view->IsModified()) << "a timed-out Set keeps what is pending";
}

TEST_F(ListView, AfterAnErrorBoxTheStatusShowsTheError)
{
    // The agent answers genErr for the status column (.3) of the log host table, so the walk fails
    // on that column.
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().error(kLogHosts + ".3", "genErr")));
    CTabListViewEx *view = addView(QStringLiteral("Log Hosts"));
    sendMessage(view, WM_REINIT_VIEW);
    ASSERT_TRUE(waitFor([&] { return !recordedMessageBoxes().isEmpty() && !view->IsBusy(); }));
    const QString text = recordedMessageBoxes()[0].text;
    EXPECT_TRUE(text.startsWith("genErr") && text.contains("\n@" + kLogHosts)) << text.toStdString();
    EXPECT_EQ(frame.status.first(), "Getting information from CTV.....");
    // The last status line is the box text with each newline replaced by a space.
    EXPECT_EQ(frame.status.last(), QString(text).replace('\n', ' '));
}

// A table that never ends is read up to the bound of the settings and ends with a message; a
// table of exactly that many rows is read whole.
TEST_F(ListView, AWalkStopsAtItsBoundInRowsOrBytes)
{
    // The endless agent serves this column; its OID has 27 characters, so with ".1" to ".20"
    // appended each answered name has 29 or 30.
    const QString column = QStringLiteral("1.3.6.1.4.1.32473.99.70.1.2");
    // Rows case: a bound of 20 keeps 20 rows and needs a 21st answer to detect the overflow. Bytes
    // case: nineteen answers of 1,029 or 1,030 bytes come to 19,561, a twentieth would pass
    // 20,000, so 19 rows stay and 20 answers are made.
    const std::vector<sessiontest::WalkBoundCase> cases = {
        {"rows", "MaxWalkRows", "20", 8, "The walk was stopped after 20 rows (MaxWalkRows)\n@" + column, 20},
        // Each answer brings a name of 29 or 30 characters and 1000 bytes of value.
        {"bytes", "MaxWalkBytes", "20000", 1000, "The walk was stopped after 20000 bytes (MaxWalkBytes)\n@" + column, 19},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        clearRecordedMessageBoxes();
        // The bound goes into the SNMP section before the view is created, so the new view reads
        // it.
        ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", k.key, k.bound));
        // The first argument is the number of arcs in the column OID: 10 dots give 11.
        sessiontest::EndlessAgent agent(int(column.count(u'.')) + 1, QByteArray(k.valueSize, 'v'));
        // The document address is switched to the endless agent before addView, so the new view
        // talks to it.
        doc.address = agent.target();
        CTabListViewEx *view = addView(QStringLiteral("Endless"));
        frame.status.clear();
        sendMessage(view, WM_REINIT_VIEW);
        ASSERT_TRUE(waitFor([&] { return !recordedMessageBoxes().isEmpty() && !view->GetSocket()->IsBusy(); }));
        waitWithPump(200);
        const auto boxes = recordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, k.message);
        EXPECT_EQ(view->GetRowCount(), k.rows);
        EXPECT_EQ(view->GetRowText(0), "1\t" + QString(k.valueSize, u'v'));
        // The agent answers exactly once more than the rows kept, so the view asks nothing after
        // deciding to stop.
        EXPECT_EQ(agent.answered, k.rows + 1);
        EXPECT_FALSE(frame.updated());
        // Removing the key means the next case is limited only by its own bound.
        ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", k.key, std::nullopt));
        // Closing the views before the next pass also ends every request to the agent that goes
        // out of scope at the end of the loop.
        views.clear();
    }

    ASSERT_NO_FATAL_FAILURE(startSim());
    // A bound equal to the table's size reads both rows and shows no box.
    ASSERT_TRUE(profile::writeString(dir.file("TOVAPP.INI"), "SNMP", "MaxWalkRows", "2"));
    clearRecordedMessageBoxes();
    CTabListViewEx *hosts = addView(QStringLiteral("Log Hosts"));
    ASSERT_TRUE(activate(hosts));
    EXPECT_EQ(hosts->GetRowCount(), 2);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// A definition the parser rejects shows one stop box, sends no request on activation or Set,
// refuses new rows, and leaves its saved widths as they were.
TEST_F(ListView, ADefinitionWithAnErrorIsNeitherWalkedNorSetAndKeepsItsWidths)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    {
        // The index column of Broken is written as "( 5)", which is rejected as a syntax error.
        CTabListViewEx *view = addView(QStringLiteral("Broken"));
        sendMessage(view, WM_REINIT_VIEW);
        ASSERT_TRUE(waitFor([] { return !recordedMessageBoxes().isEmpty(); }));
        waitWithPump(300); // nor a second box, nor a request
        const auto boxes = recordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, "Syntax error in definition of control in the ini file");
        EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONSTOP);
        EXPECT_TRUE(relay->requests.isEmpty());
        // AddRow returns -1 because the view has no usable columns.
        EXPECT_EQ(view->AddRow(QStringLiteral("10.0.0.8\tdebug")), -1);
        view->OnSet();
        waitWithPump(200);
        EXPECT_TRUE(relay->requests.isEmpty());
        views.clear();
    }
    // Closing the broken view does not write 100WIDTH, so the saved 33,44 survives.
    EXPECT_EQ(profile::readString(dir.file("TOVAPP.INI"), "Broken", "100WIDTH"), "33,44");
}

TEST_F(ListView, ADraggedWidthIsWrittenAtCloseAndNothingElseChanges)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    const QByteArray original = dir.read("TOVAPP.INI");
    CTabListViewEx *view = addView(QStringLiteral("Log Hosts"));
    ASSERT_TRUE(activate(view));
    // Dragging column 1 to 210 pixels is the only change made; column 0 keeps its 140.
    view->header()->resizeSection(1, 210);
    // Closing the views writes the new width; the expected file differs from the original only in
    // the 100WIDTH line of the log hosts.
    views.clear();
    // The writer ends every line as the file's first line ends; the text is what counts.
    auto text = [](QByteArray bytes) { return QString::fromLatin1(bytes.replace("\r\n", "\n")); };
    QByteArray expected = original;
    expected.replace("100WIDTH=140,120", "100WIDTH=140,210");
    EXPECT_EQ(text(dir.read("TOVAPP.INI")), text(expected));

    // A view never shown writes nothing.
    const QByteArray written = dir.read("TOVAPP.INI");
    addView(QStringLiteral("Class of Service List"));
    views.clear();
    // Raw bytes are compared here because both reads come from the same writer.
    EXPECT_EQ(dir.read("TOVAPP.INI"), written);
}

// A column opens at least as wide as its heading, whatever width the settings give it; the shipped
// tables of addresses open with room for the longest value of each column.
TEST_F(ListView, ColumnsOpenWithTheirHeadingsAndValuesWhole)
{
    ASSERT_NO_FATAL_FAILURE(startSim());
    const QString address = QStringLiteral("255.255.255.255");
    // The longest value of each column; Narrow gives none, so only its headings are checked.
    const struct
    {
        const char *label;
        QStringList longest; // by column
    } tables[] = {
        {"Narrow", {}},
        {"TCP Connections", {address, "65535", address, "65535", "synReceived"}},
        {"Network Management Access Information",
         {"65535", address, address, "qorvex-readonly", "rwWithTraps", QString(64, u'0')}},
    };
    for (const auto &t : tables) {
        CTabListViewEx *view = addView(QString::fromLatin1(t.label));
        ASSERT_TRUE(activate(view)) << t.label;
        QHeaderView *header = view->header();
        for (int c = 0; c < header->count(); ++c) {
            // Even with 100WIDTH=10 each column opens at least as wide as its heading needs.
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << t.label << " heading " << c;
            const QString value = t.longest.value(c);
            if (!value.isEmpty()) {
                // The margin is 4 pixels for the first column and 12 for the others, the same
                // margins the CellText cases use; the value must come back uncut.
                EXPECT_EQ(CTabListViewEx::FitCellText(view->font(), value, header->sectionSize(c), c == 0 ? 4 : 12).toStdString(), value.toStdString())
                    << t.label << " column " << c << " is " << header->sectionSize(c) << " wide";
            }
        }
    }
}

// When the view has no document, Connect fails with one box and leaves no socket; Get, Set and
// SetTarget then do nothing until a later activation with a document.
TEST_F(ListView, WithoutADeviceTheViewHasNoSessionUntilTheNextActivation)
{
    CTabListViewEx *view = addView(QStringLiteral("Log Hosts"));
    view->SetDocument(nullptr);
    EXPECT_FALSE(view->Connect());
    const auto boxes = recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "SNMP Session creation failed");
    EXPECT_EQ(view->GetSocket(), nullptr);
    view->SetTarget(QStringLiteral("127.0.0.1"), QStringLiteral("x")); // nothing to do, no crash
    view->OnGet();
    view->OnSet();

    ASSERT_NO_FATAL_FAILURE(startSim());
    // Giving the document back and activating creates the session and walks the two log hosts.
    view->SetDocument(&doc);
    ASSERT_TRUE(activate(view));
    EXPECT_EQ(view->GetRowCount(), 2);
}

// A small device: a table with a two-part index and a joined type table, and a table indexed by
// names that hold a TAB.
class SmallTables : public ListView
{
protected:
    // Joined has a two-part index whose first part is fixed to 1, a second table looked up by the
    // jType value (100X1), and a status value written when a row is created (100I). Bytes deletes
    // by writing cStatus.
    QByteArray extraSettings() const override
    {
        return "\n[Joined]\n"
               "100={jGrp(1) jIdx} jName jType jNote\n"
               "100X1={jType} tName\n"
               "100I=jStatus(4)\n"
               "100H=Group,Index,Name,Type,Note,Type name\n"
               "[Bytes]\n"
               "100={cKey} cStatus\n"
               "100D=cStatus(6)\n"
               "100H=Key,Status\n";
    }
    QByteArray extraDictionary() const override
    {
        return "\njGrp=1.3.6.1.4.1.32473.99.60.1.1.0 I 2\n"
               "jIdx=1.3.6.1.4.1.32473.99.60.1.5.0 I 2\n"
               "jName=1.3.6.1.4.1.32473.99.60.1.2.0 W 14\n"
               "jType=1.3.6.1.4.1.32473.99.60.1.3.0 R 2\n"
               "jNote=1.3.6.1.4.1.32473.99.60.1.4.0 W 14\n"
               "jStatus=1.3.6.1.4.1.32473.99.60.1.6.0 W 2\n"
               "tName=1.3.6.1.4.1.32473.99.61.1.2.0 W 14\n"
               "cKey=1.3.6.1.4.1.32473.99.62.1.1.0 I 14\n"
               "cStatus=1.3.6.1.4.1.32473.99.62.1.2.0 W 2\n";
    }
    void SetUp() override
    {
        ListView::SetUp();
        // In the device image, rw: marks writable cells, ROWSTATUS names a status column, and
        // DEFAULT gives new rows a jType of 24. The tName table maps 6 to eth and 24 to loop.
        dir.write("small.img", "1.3.6.1.2.1.1.1.0 OCTETSTR small tables\n"
                               "1.3.6.1.4.1.32473.99.60.1.2.1.5 rw:OCTETSTR five\n"
                               "1.3.6.1.4.1.32473.99.60.1.3.1.5 INTEGER 6\n"
                               "1.3.6.1.4.1.32473.99.60.1.2.1.6 rw:OCTETSTR six\n"
                               "1.3.6.1.4.1.32473.99.60.1.3.1.6 INTEGER 24\n"
                               "1.3.6.1.4.1.32473.99.60.1.4.1.6 rw:OCTETSTR \"note\"\n"
                               "1.3.6.1.4.1.32473.99.60.1.2.12.5 rw:OCTETSTR twelve\n"
                               "1.3.6.1.4.1.32473.99.60.1.3.12.5 INTEGER 6\n"
                               "1.3.6.1.4.1.32473.99.60.1.4.12.5 rw:OCTETSTR other\n"
                               "1.3.6.1.4.1.32473.99.60.1.6.1.5 INTEGER 1\n"
                               "1.3.6.1.4.1.32473.99.60.1.6.1.6 INTEGER 1\n"
                               "ROWSTATUS 1.3.6.1.4.1.32473.99.60.1.6\n"
                               "DEFAULT 1.3.6.1.4.1.32473.99.60.1.3 INTEGER 24\n"
                               "1.3.6.1.4.1.32473.99.61.1.2.6 rw:OCTETSTR eth\n"
                               "1.3.6.1.4.1.32473.99.61.1.2.24 rw:OCTETSTR loop\n"
                               "1.3.6.1.4.1.32473.99.62.1.2.3.97.9.98 INTEGER 1\n"
                               "1.3.6.1.4.1.32473.99.62.1.2.1.120 INTEGER 1\n"
                               "ROWSTATUS 1.3.6.1.4.1.32473.99.62.1.2\n");
    }
};

TEST_F(SmallTables, JoinedRowsFixedIndexHolesAndBytes)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().image(dir.file("small.img"))));
    CTabListViewEx *joined = addView(QStringLiteral("Joined"));
    ASSERT_TRUE(activate(joined));
    // Row 1.5 has no note: a hole. Row 12.5 is not under the fixed index ".1".
    EXPECT_EQ(rows(joined), (QStringList{"1\t5\tfive\t6\t\teth", "1\t6\tsix\t24\tnote\tloop"}));
    QList<int> tags;
    for (const auto &r : relay->requests)
        tags << r.pduTag;
    // One get-next and one get per row; the filtered row and the end of the table cost a get-next each.
    EXPECT_EQ(tags, (QList<int>{0xA1, 0xA0, 0xA1, 0xA0, 0xA1, 0xA1}));
    // The item data of the second row is ".24", the index of its row in the joined type table.
    EXPECT_EQ(joined->Engine().GetItemData(1), ".24");

    // A new row of a joined table: the main set creates it, a get reads the type the device gave
    // it, and a set writes the joined cell at that type.
    const qsizetype before = relay->requests.size();
    // The new row leaves jType and jNote empty and names the joined type loopback.
    ASSERT_EQ(joined->AddRow(QStringLiteral("1\t7\tseven\t\t\tloopback")), 2);
    joined->OnSet();
    ASSERT_TRUE(waitFor([&] { return !joined->IsModified() && !joined->GetSocket()->IsBusy(); }));
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    ASSERT_EQ(relay->requests.size(), before + 3);
    const QString entry = QStringLiteral("1.3.6.1.4.1.32473.99.60.1.");
    EXPECT_EQ(relay->requests[before].pduTag, 0xA3);
    // Creation writes only jName and the 100I status; the empty note and the read-only type are
    // not sent.
    EXPECT_EQ(relay->requests[before].oids, (QStringList{entry + "2.1.7", entry + "6.1.7"}));
    EXPECT_EQ(relay->requests[before + 1].pduTag, 0xA0);
    // 0xA0 is a Get: the view reads the type the device assigned before it can address the joined
    // cell.
    EXPECT_EQ(relay->requests[before + 1].oids, QStringList{entry + "3.1.7"});
    EXPECT_EQ(relay->requests[before + 2].pduTag, 0xA3);
    // The joined cell is written at index .24, the DEFAULT type of the new row.
    EXPECT_EQ(relay->requests[before + 2].oids, QStringList{"1.3.6.1.4.1.32473.99.61.1.2.24"});
    EXPECT_EQ(walk("1.3.6.1.4.1.32473.99.61.1.2.24"), QStringList{".1.3.6.1.4.1.32473.99.61.1.2.24 = \"loopback\""});

    CTabListViewEx *bytes = addView(QStringLiteral("Bytes"));
    ASSERT_TRUE(activate(bytes));
    // The key of one byte sorts before the three-byte key, and the TAB inside a key is shown as a
    // backslash and t so it cannot be taken for a column separator.
    EXPECT_EQ(rows(bytes), (QStringList{"x\t1", "a\\tb\t1"}));
    ASSERT_EQ(bytes->DeleteRow(1), 1);
    bytes->OnSet();
    ASSERT_TRUE(waitFor([&] { return !bytes->IsModified() && !bytes->GetSocket()->IsBusy(); }));
    // Deleting the escaped row sends the raw TAB byte in the index again, not the escaped text.
    EXPECT_EQ(relay->requests.last().oids, QStringList{"1.3.6.1.4.1.32473.99.62.1.2.3.97.9.98"});
    EXPECT_EQ(walk("1.3.6.1.4.1.32473.99.62"), QStringList{".1.3.6.1.4.1.32473.99.62.1.2.1.120 = 1"});
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// No device is used: the definition is loaded directly and the rows exist only in the view.
TEST_F(ListView, AClickOnTheCheckBoxTicksTheRowAndDeleteTakesTickedRows)
{
    CTabListViewEx *view = addView(QStringLiteral("Log Hosts"));
    QString definition = QStringLiteral("{ctvLogHostAddress} ctvLogHostLevel");
    view->LoadDefinition(definition);
    ASSERT_EQ(view->AddRow(QStringLiteral("10.0.0.7\tdebug")), 0);
    ASSERT_EQ(view->AddRow(QStringLiteral("10.0.0.8\tinfo")), 1);
    view->ShowCheckBoxes(true);
    frame.resize(400, 300);
    view->resize(400, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The rectangle is that of the second row; a click 4 pixels inside its left edge lands on its
    // check box.
    const QRect first = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 4, first.center().y()));
    EXPECT_EQ(view->Engine().GetCheckState(1), ROW_CHECK_ON);
    EXPECT_EQ(view->Engine().GetCheckState(0), ROW_CHECK_OFF);
    EXPECT_EQ(view->OnDelete(), -1);
    EXPECT_EQ(rows(view), QStringList{"10.0.0.7\tdebug"});
    // A window shorter than one row paints without row lines.
    view->resize(400, 3);
    view->repaint();
}

// A filter value in a non-index column hides rows that do not match, but the walk still reads
// every row to the end of the table.
TEST_F(ListView, FilterShowsOnlyMatchingRowsAndWalksToTheEnd)
{
    SnmpdPeer snmpd;
    ASSERT_TRUE(snmpd.isReady()) << snmpd.error().toStdString();
    // ifType(24) keeps only interfaces of type 24; on the local snmpd that leaves the loopback
    // alone.
    dir.write("TOVAPP.INI", dir.read("TOVAPP.INI") + "\n[Interfaces]\n100={ifIndex} ifDescr ifType(24)\n100H=Index,Description\n");
    dir.write("OID.INI", dir.read("OID.INI") + "\nifIndex=1.3.6.1.2.1.2.2.1.1.0 R 2\n"
                                               "ifDescr=1.3.6.1.2.1.2.2.1.2.0 R 14\n"
                                               "ifType=1.3.6.1.2.1.2.2.1.3.0 R 2\n");
    // The relay sits in front of snmpd so every request the view sends is counted.
    relay = std::make_unique<Relay>(snmpd.address(), snmpd.port());
    doc.address = relay->target();
    doc.community = snmpd.readCommunity();
    CTabListViewEx *view = addView(QStringLiteral("Interfaces"));
    ASSERT_TRUE(activate(view));
    ASSERT_EQ(view->GetRowCount(), 1);
    EXPECT_TRUE(view->GetRowText(0).endsWith("\tlo"));
    // snmpwalk with numeric OIDs prints one line per interface, which gives the number of rows the
    // view must ask for.
    const ToolResult r = runTool("snmpwalk", {"-v1", "-c", snmpd.readCommunity(), "-On", snmpd.target(), "1.3.6.1.2.1.2.2.1.2"});
    const qsizetype interfaces = QString::fromLatin1(r.out).count(u'\n');
    EXPECT_EQ(relay->requests.size(), interfaces + 1) << "every row asked for, and one past the end";
}

// A cut cell keeps the longest start that leaves room for "..." (one character at least), however
// long the cell: a 64,000-character value is fitted as a short one is.
TEST(CellText, KeepsTheLongestStartThatLeavesRoomForTheDots)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // The fit measured start by start (digits have no kerning that could move the cut by one);
    // no width here shows more than the first 300 characters.
    const auto measured = [&](const QString &text, int width, int margin) {
        if (text.isEmpty() || metrics.horizontalAdvance(text) + margin <= width)
            return text;
        const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
        // Only the first 300 characters are tried, enough for every width these cases use.
        QString start = text.left(300);
        while (start.size() > 1 && metrics.horizontalAdvance(start) + margin + dots > width)
            start.chop(1);
        return start + QStringLiteral("...");
    };
    const QString address = QStringLiteral("10.0.0.5");
    const int extent = metrics.horizontalAdvance(address);
    const QString digits = QStringLiteral("0123456789").repeated(6400);
    struct Case
    {
        const char *name;
        QString text;
        int width;
        int margin;
        QString shown; // when the case names it
    };
    // "fits exactly" gives width = text + margin; one pixel less forces a cut. With width 3 and
    // margin 12 nothing fits, yet one character and the dots stay. An empty text stays empty.
    const std::vector<Case> cases = {
        {"fits exactly", address, extent + 4, 4, address},
        {"a pixel short", address, extent + 3, 4, {}},
        {"room for nothing", address, 3, 12, QStringLiteral("1...")},
        {"empty", QString(), 0, 12, QString()},
        {"64,000 characters in a column", digits, 120, 12, {}},
        {"64,000 characters in the first column", digits, 300, 4, {}},
        {"64,000 characters in a narrow column", digits, 14, 12, QStringLiteral("0...")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const QString shown = CTabListViewEx::FitCellText(font, k.text, k.width, k.margin);
        EXPECT_EQ(shown, measured(k.text, k.width, k.margin));
        // Cases with a null expected text are checked only against the reference fit.
        if (!k.shown.isNull()) {
            EXPECT_EQ(shown, k.shown);
        }
    }
}

} // namespace
