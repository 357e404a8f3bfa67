// The installation data agree with each other and with the simulated devices: every object that
// data/TOVAPP.INI names is defined in data/OID.INI, and the default device image serves it, or,
// for the cable-modem window's sections, the modem images do.
#include "comm/enginetest.h"
#include "comm/oiddict.h"
#include "headend/cfgdialogs.h"
#include "headend/cfgviews.h"
#include "headend/monitor.h"
#include "peers/peers.h"
#include "platform/appstate.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "snmpui/snmplsb.h"
#include "snmpui/tabledef.h"
#include "support/tempdir.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// Readable QString values in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The installation's settings and dictionary copied into the folder; the settings file. What the
// console writes to its settings then stays out of the sources.
QString installationCopy(const TempDir &dir)
{
    dir.write("OID.INI", dataFile("OID.INI"));
    return dir.write("TOVAPP.INI", dataFile("TOVAPP.INI"));
}

// Sections whose keys are settings, not windows.
const QSet<QString> kSettingSections = {QStringLiteral("trace"), QStringLiteral("timers"), QStringLiteral("hosts"),
                                        QStringLiteral("graph-settings"), QStringLiteral("cfgfiledirectory")};
// Sections whose keys are object names (variable lists of the information pages).
const QSet<QString> kVariableListSections = {QStringLiteral("sysinfo-window-id"),
                                             QStringLiteral("sysinfotelcoint-window-id"),
                                             QStringLiteral("tabbed-window-id"),
                                             QStringLiteral("ctv_details_window_id")};

// Sections read from the cable modems rather than the CTV; [IP Routes] serves both windows.
const QSet<QString> kModemSections = {QStringLiteral("sysinfo-window-id"),
                                      QStringLiteral("sysinfotelcoint-window-id"),
                                      QStringLiteral("tabbed-window-id"),
                                      QStringLiteral("network management access information"),
                                      QStringLiteral("ip filter table"),
                                      QStringLiteral("event log table"),
                                      QStringLiteral("allowed mac table"),
                                      QStringLiteral("cm cpe(arp) table"),
                                      QStringLiteral("ip routes")};
const QSet<QString> kSharedSections = {QStringLiteral("ip routes")};

struct Use
{
    QString where;     // section and key, for the failure message
    bool index = false; // a table index: decoded from instances, never fetched
    bool polled = false; // a variable of an information page: read by its poll form
    bool modem = false; // read from the cable modems
    bool ctv = true;    // read from the CTV
};

using Uses = std::map<QString, QList<Use>>;

bool isLiteral(const QString &name)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9.]+$"));
    return digits.match(name).hasMatch();
}

// Names of a table definition: index objects in braces, then columns and filters, each optionally
// followed by "(value)".
void collectTable(const QString &text, const QString &where, Uses &uses)
{
    const qsizetype close = text.indexOf(u'}');
    const QString inside = text.mid(1, close < 0 ? -1 : close - 1);
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    static const QRegularExpression value(QStringLiteral("\\([^)]*\\)"));
    for (QString name : QString(inside).remove(value).split(separators, Qt::SkipEmptyParts))
        if (!isLiteral(name))
            uses[name] << Use{where, true};
    if (close < 0)
        return;
    for (const QString &name : text.mid(close + 1).remove(value).split(separators, Qt::SkipEmptyParts))
        uses[name] << Use{where, false};
}

// Names of a name(value) list; "Before" and "After" are delays.
void collectPairs(const QString &text, const QString &where, Uses &uses)
{
    static const QRegularExpression pair(QStringLiteral("([^\\s(]+)\\s*\\(([^)]*)\\)"));
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name != QLatin1String("Before") && name != QLatin1String("After"))
            uses[name] << Use{where, false};
    }
}

// The objects one section names.
Uses sectionObjects(const QString &settings, const QString &section)
{
    static const QRegularExpression controlKey(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression furtherSet(QStringLiteral("^[0-9]+X[0-9]+$"));
    static const QRegularExpression pairList(QStringLiteral("^[0-9]+[IPDB]$"));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    Uses uses;
    const QString lower = section.toLower();
    if (kSettingSections.contains(lower))
        return uses;
    for (const QString &key : profile::keys(settings, section)) {
        const QString where = QStringLiteral("[%1] %2").arg(section, key);
        QString value = profile::readString(settings, section, key);
        value = value.left(value.indexOf(QRegularExpression(QStringLiteral("[;!]")))).trimmed();
        if (kVariableListSections.contains(lower)) {
            uses[key] << Use{where, false, true};
        } else if (controlKey.match(key).hasMatch() || furtherSet.match(key).hasMatch()) {
            if (value.startsWith(u'{'))
                collectTable(value, where, uses);
            else // an object, and for a combo box the object of its choices
                for (const QString &name : value.split(separators, Qt::SkipEmptyParts))
                    uses[name] << Use{where, false};
        } else if (pairList.match(key).hasMatch()) {
            collectPairs(value, where, uses);
        }
    }
    return uses;
}

// Every object of the settings file, each use marked with the device it is read from.
Uses namedObjects(const QString &settings)
{
    Uses uses;
    for (const QString &section : profile::sections(settings)) {
        const QString lower = section.toLower();
        for (auto &[name, places] : sectionObjects(settings, section))
            for (Use u : places) {
                u.modem = kModemSections.contains(lower);
                u.ctv = !u.modem || kSharedSections.contains(lower);
                uses[name] << u;
            }
    }
    return uses;
}

QString describe(const QList<Use> &uses)
{
    QStringList places;
    for (const Use &u : uses)
        places << u.where;
    return places.join(QStringLiteral(", "));
}

// Whether the agent at target serves oid: a scalar at its OID, a column (written with a trailing
// .0, or without one in a get-next poll form) by rows under it.
void expectServed(CPelmSNMP &engine, enginetest::Recorder &owner, const QString &target, const QString &community,
                  const QString &oid)
{
    CSnmp_pdu get;
    get.SetPduType(SNMP_PDU_GET);
    get.SetIPAddress(target);
    get.SetCommunity(community);
    ASSERT_TRUE(get.AddToVbItem(oid, QString(), SNMP_SYNTAX_NULL)) << "OID " << oid.toStdString();
    CSnmp_pdu answer;
    ASSERT_EQ(enginetest::exchange(engine, owner, get, answer), 0);
    if (answer.GetErrStat() == 0)
        return;

    const QString column = oid.endsWith(QLatin1String(".0")) ? oid.left(oid.size() - 2) : oid;
    CSnmp_pdu next;
    next.SetPduType(SNMP_PDU_GETNEXT);
    next.SetIPAddress(target);
    next.SetCommunity(community);
    next.AddToVbItem(column, QString(), SNMP_SYNTAX_NULL);
    ASSERT_EQ(enginetest::exchange(engine, owner, next, answer), 0);
    const QString found = answer.GetVbItemOid(0);
    EXPECT_TRUE(answer.GetErrStat() == 0 && found.startsWith(column + u'.'))
        << target.toStdString() << " serves nothing at " << oid.toStdString() << " or under " << column.toStdString();
}

TEST(Consistency, EveryObjectOfTheSettingsIsDefinedAndServed)
{
    const TempDir dir;
    const QString settings = installationCopy(dir);
    appState().profilePath = settings;
    setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
    clearRecordedMessageBoxes();

    const Uses uses = namedObjects(settings);
    ASSERT_FALSE(uses.empty()) << "the settings file names no object";

    ASSERT_EQ(CPelmSNMP::LoadWinSNMPDLL(), 1);
    SimPeer sim;
    // Every kind of modem; the telco-return internal modem alone has its own settings.
    const QString modems = SimPeer::freeModemAddresses(3);
    ASSERT_FALSE(modems.isEmpty());
    std::vector<std::unique_ptr<SimPeer>> agents;
    for (SimPeer::Modem kind : {SimPeer::Modem::TwoWay, SimPeer::Modem::TelcoExternal, SimPeer::Modem::TelcoInternal}) {
        agents.push_back(std::make_unique<SimPeer>(
            SimPeer::Options().modem(kind, SimPeer::nextAddress(modems, int(agents.size())))));
        ASSERT_TRUE(agents.back()->isReady()) << agents.back()->error().toStdString();
    }
    enginetest::Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);

    int modemNames = 0;
    for (const auto &[name, places] : uses) {
        SCOPED_TRACE(QStringLiteral("%1 (named in %2)").arg(name, describe(places)).toStdString());
        const auto definition = LookupOidDefinition(name);
        ASSERT_FALSE(definition->oid.isEmpty()) << "not defined in OID.INI";
        for (const Use &u : places)
            if (u.polled) {
                ASSERT_FALSE(definition->pollOid.isEmpty()) << "no poll form in OID.INI";
                EXPECT_NE(definition->pollType, 0) << "a poll form without a type";
            }
        bool fromCtv = false;
        bool fromModems = false;
        for (const Use &u : places) {
            fromCtv = fromCtv || (!u.index && u.ctv);
            fromModems = fromModems || (!u.index && u.modem);
        }
        if (fromCtv)
            expectServed(engine, owner, sim.target(), QStringLiteral("public"), definition->oid);
        if (!fromModems)
            continue;
        ++modemNames;
        for (const auto &agent : agents)
            if (!name.startsWith(QLatin1String("docsCmIntTelco")) || agent == agents.back())
                expectServed(engine, owner, agent->target(), QStringLiteral("public"), definition->oid);
    }
    EXPECT_GT(modemNames, 60);
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
    setMessageBoxResponder(nullptr);
}

// The arcs an object of OID.INI covers: a scalar or a column is written with a trailing .0 (a column's
// rows replace it), so its arcs are the OID less that .0. A table's entry, written without it, may
// have its columns (entry.N.0) under it; no other object may lie under another's arcs, or a walk
// of one answers the other's values.
QStringList oidPrefixClashes(const std::vector<std::pair<QString, QString>> &objects)
{
    struct Arcs
    {
        QString name;
        QStringList arcs;
        bool entry; // written without the trailing .0
    };
    std::vector<Arcs> all;
    for (const auto &[name, oid] : objects) {
        QStringList arcs = oid.split(u'.', Qt::SkipEmptyParts);
        const bool entry = arcs.isEmpty() || arcs.last() != QLatin1String("0");
        if (!entry)
            arcs.removeLast();
        all.push_back({name, arcs, entry});
    }
    QStringList clashes;
    for (const Arcs &outer : all)
        for (const Arcs &inner : all) {
            if (inner.arcs.size() <= outer.arcs.size() || inner.arcs.mid(0, outer.arcs.size()) != outer.arcs)
                continue;
            if (outer.entry && !inner.entry && inner.arcs.size() == outer.arcs.size() + 1)
                continue; // a column under its entry
            clashes << QStringLiteral("%1 lies under %2").arg(inner.name, outer.name);
        }
    return clashes;
}

TEST(Consistency, NoObjectLiesUnderAnother)
{
    const std::vector<std::pair<QString, QString>> fixture = {
        {"entry", "1.3.6.1.4.1.32473.9.1.1"},   {"columnA", "1.3.6.1.4.1.32473.9.1.1.1.0"},
        {"columnB", "1.3.6.1.4.1.32473.9.1.1.2.0"}, {"scalar", "1.3.6.1.4.1.32473.9.2.0"},
        {"underScalar", "1.3.6.1.4.1.32473.9.2.1.0"}, {"underColumn", "1.3.6.1.4.1.32473.9.1.1.1.7.0"},
        {"deepUnderEntry", "1.3.6.1.4.1.32473.9.1.1.3.1.0"},
    };
    EXPECT_EQ(oidPrefixClashes(fixture),
              (QStringList{"underColumn lies under entry", "deepUnderEntry lies under entry",
                           "underColumn lies under columnA", "underScalar lies under scalar"}));

    const TempDir dir;
    const QString settings = installationCopy(dir);
    appState().profilePath = settings;
    const QString oidIni = dir.file("OID.INI");
    std::vector<std::pair<QString, QString>> objects;
    for (const QString &name : profile::keys(oidIni, QStringLiteral("Object-Id")))
        objects.emplace_back(name, LookupOidDefinition(name)->oid);
    ASSERT_GT(objects.size(), 100u);
    EXPECT_EQ(oidPrefixClashes(objects), QStringList());
}

// The section of a tab label or caption: the text before the first '-', without blanks at the ends.
QString sectionOf(const QString &caption)
{
    return caption.section(u'-', 0, 0).trimmed();
}

// The cells of a row of a table definition: the index objects OID.INI defines, then the columns
// (filters, written with a value, give none).
int rowCells(const QString &definition)
{
    const qsizetype close = definition.indexOf(u'}');
    if (!definition.startsWith(u'{') || close < 0)
        return -1;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    int cells = 0;
    for (const QString &name : definition.mid(1, close - 1).split(separators, Qt::SkipEmptyParts))
        if (!LookupOidDefinition(name.section(u'(', 0, 0))->oid.isEmpty())
            ++cells;
    for (const QString &name : definition.mid(close + 1).split(separators, Qt::SkipEmptyParts))
        if (!name.contains(u'('))
            ++cells;
    return cells;
}

TEST(Consistency, EveryTabAndDialogHasItsSectionAndEveryDialogFitsItsRow)
{
    const TempDir dir;
    const QString settings = installationCopy(dir);
    appState().profilePath = settings;
    setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
    static const QRegularExpression controlKey(QStringLiteral("^[0-9]+$"));
    auto boundKeys = [&](const QString &section) {
        int n = 0;
        for (const QString &key : profile::keys(settings, section))
            n += controlKey.match(key).hasMatch() ? 1 : 0;
        return n;
    };
    QList<int> dialogsOfViews;
    for (const CConfigViewInfo &info : ConfigViewInfos()) {
        // A view no node opens takes its label from the window that opens it.
        if (!*info.label)
            continue;
        const QString section = sectionOf(QString::fromLatin1(info.label));
        SCOPED_TRACE(section.toStdString());
        QString definition = profile::readString(settings, section, QString::number(info.id));
        definition = definition.left(definition.indexOf(QRegularExpression(QStringLiteral("[;!]")))).trimmed();
        ASSERT_FALSE(definition.isEmpty()) << "no table definition for the tab";
        if (!info.dialog)
            continue;
        dialogsOfViews << info.dialog;
        EXPECT_EQ(ConfigDialogRowCells(info.dialog), rowCells(definition)) << "dialog " << info.dialog;
    }
    for (int id : ConfigDialogTemplateIds()) {
        const QString caption = sectionOf(ConfigDialogCaption(id));
        EXPECT_EQ(boundKeys(caption), ConfigDialogBoundControls(id)) << "dialog " << id << " [" << caption.toStdString() << "]";
    }
    setMessageBoxResponder(nullptr);
}

// Every row of one table that the agent at target serves, decoded into its index cells and encoded
// again, is the instance served; the rows seen are counted.
void expectRowsNamedByTheirCells(CPelmSNMP &engine, enginetest::Recorder &owner, const QString &target,
                                 const QString &settings, const QString &section, int id, int &rows)
{
    SCOPED_TRACE(section.toStdString());
    const CIndexCodecFlags flags;
    QString text = profile::readString(settings, section, QString::number(id));
    CTableDefinition definition;
    ASSERT_TRUE(definition.Load(section, id, text, false));
    ASSERT_FALSE(definition.m_sets[0].m_columnObjects.isEmpty());
    const QString oid = LookupOidDefinition(definition.m_sets[0].m_columnObjects.first())->oid;
    const QString column = oid.endsWith(QLatin1String(".0")) ? oid.left(oid.size() - 2) : oid;
    for (QString at = column;;) {
        CSnmp_pdu next;
        next.SetPduType(SNMP_PDU_GETNEXT);
        next.SetIPAddress(target);
        next.SetCommunity(QStringLiteral("public"));
        next.AddToVbItem(at, QString(), SNMP_SYNTAX_NULL);
        CSnmp_pdu answer;
        ASSERT_EQ(enginetest::exchange(engine, owner, next, answer), 0);
        at = answer.GetVbItemOid(0);
        if (answer.GetErrStat() != 0 || !at.startsWith(column + u'.'))
            break;
        const QString instance = at.mid(column.size());
        const QString cells = definition.DecodeInstance(instance, flags);
        EXPECT_EQ(definition.RowInstance(cells, flags).toStdString(), instance.toStdString())
            << "cells " << cells.toStdString();
        ++rows;
    }
}

// Every row the default image serves in a configuration view's table, and the two-way modem image
// in a table of the cable-modem window, is named by its index cells. An index of a fixed size (a
// MAC address) written with a length byte, as a string of variable size is, fails this.
TEST(Consistency, EveryRowOfTheImageIsNamedByItsIndexCells)
{
    const TempDir dir;
    const QString settings = installationCopy(dir);
    appState().profilePath = settings;
    setMessageBoxResponder([](const MessageBoxCall &) { return IDOK; });
    ASSERT_EQ(CPelmSNMP::LoadWinSNMPDLL(), 1);
    SimPeer sim;
    SimPeer modem(SimPeer::Options().modem(SimPeer::Modem::TwoWay, SimPeer::freeModemAddresses(1)));
    ASSERT_TRUE(modem.isReady()) << modem.error().toStdString();
    enginetest::Recorder owner;
    CPelmSNMP engine(5, 3);
    owner.listen(engine);
    int rows = 0;
    for (const CConfigViewInfo &info : ConfigViewInfos())
        if (*info.label)
            expectRowsNamedByTheirCells(engine, owner, sim.target(), settings, sectionOf(QString::fromLatin1(info.label)),
                                        info.id, rows);
    EXPECT_GT(rows, 0);
    rows = 0;
    for (const QString &section : kModemSections)
        if (!kVariableListSections.contains(section)) {
            const int before = rows;
            expectRowsNamedByTheirCells(engine, owner, modem.target(), settings, section, 100, rows);
            EXPECT_GT(rows, before) << "the modem image has no row of [" << section.toStdString() << "]";
        }
    setMessageBoxResponder(nullptr);
}

// Each page of the statistics monitor has its section: every key there names a counter edit or the
// interface list of the page; every counter edit of a plain page is bound; an interface list's row
// has the index, the type and one cell per counter edit.
TEST(Consistency, EveryMonitorPageBindsItsCounters)
{
    const TempDir dir;
    const QString settings = installationCopy(dir);
    appState().profilePath = settings;
    static const QRegularExpression controlKey(QStringLiteral("^[0-9]+$"));
    std::vector<std::unique_ptr<CSnmpOptionPage>> pages;
    for (int id : {364, 366, 439, 365, 368, 464})
        pages.emplace_back(NewCounterPage(id));
    pages.emplace_back(std::make_unique<CCableCount>());
    pages.emplace_back(std::make_unique<CEthernetCount>());
    pages.emplace_back(std::make_unique<CCableUpstreamCounters>());
    for (const auto &page : pages) {
        ASSERT_NE(page, nullptr);
        const QString section = sectionOf(page->windowTitle());
        SCOPED_TRACE(section.toStdString());
        QSet<int> keys;
        for (const QString &key : profile::keys(settings, section))
            if (controlKey.match(key).hasMatch())
                keys.insert(key.toInt());
        ASSERT_FALSE(keys.isEmpty()) << "no section";
        auto *interfaces = dynamic_cast<CInterfaceCounterPage *>(page.get());
        for (int key : keys) {
            QWidget *control = childById(page.get(), key);
            EXPECT_TRUE(control && (qobject_cast<QLineEdit *>(control) || (interfaces && control == interfaces->List())))
                << "key " << key << " binds no counter of the page";
        }
        if (interfaces) {
            const QString definition = profile::readString(settings, section, QString::number(controlId(interfaces->List())));
            EXPECT_EQ(rowCells(definition), 2 + interfaces->CounterEdits().size());
            continue;
        }
        for (QLineEdit *edit : page->findChildren<QLineEdit *>())
            EXPECT_TRUE(keys.contains(controlId(edit))) << "counter " << controlId(edit) << " is not bound";
    }
}

} // namespace
