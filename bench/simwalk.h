// What the table-walk benchmarks share: the simulated CTV with generated modems, a plain get-next
// walk through our SNMP engine, net-snmp's snmptable -v1 on the same agent, and a timed loop.
#pragma once

#include "comm/pelmsnmp.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace simwalk {

const QString kModemEntry = QStringLiteral("1.3.6.1.2.1.10.127.1.3.3.1");

// One get-next exchange; false on a time-out, an error or an unreadable answer.
inline bool getNext(CPelmSNMP &engine, BenchOwner &owner, const QString &target, const QStringList &oids, CSnmp_pdu &answer)
{
    CSnmp_pdu pdu;
    pdu.SetPduType(SNMP_PDU_GETNEXT);
    pdu.SetIPAddress(target);
    pdu.SetCommunity(QStringLiteral("public"));
    for (const QString &oid : oids)
        pdu.AddToVbItem(oid, QString(), SNMP_SYNTAX_NULL);
    owner.waiting = true;
    if (engine.SendPDU(pdu) != 1)
        return false;
    while (owner.waiting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return owner.lastCode == 0 && engine.ReceivePDU(answer, owner.lastCode, owner.lastKey) && answer.GetErrStat() == 0;
}

inline bool inColumn(const QString &oid, const QString &column)
{
    return oid.size() > column.size() && oid.startsWith(column) && oid.at(column.size()) == u'.';
}

// The accessible columns of docsIfCmtsCmStatusEntry in DOCS-IF-MIB (2 to 23): the columns
// snmptable asks for, so both walks carry the same bindings. The agent serves some of them only.
inline QStringList modemColumns()
{
    QStringList columns;
    for (int column = 2; column <= 23; ++column)
        columns << kModemEntry + u'.' + QString::number(column);
    return columns;
}

// One get-next of every OID in PDUs of at most partSize bindings (0: one PDU), each sent when the
// one before it was answered; the answered OIDs in order, or false.
inline bool getNextInParts(CPelmSNMP &engine, BenchOwner &owner, const QString &target, const QStringList &oids,
                           int partSize, QStringList &answered)
{
    const qsizetype step = partSize > 0 ? partSize : oids.size();
    for (qsizetype at = 0; at < oids.size(); at += step) {
        const QStringList part = oids.mid(at, step);
        CSnmp_pdu answer;
        if (!getNext(engine, owner, target, part, answer) || answer.GetVarbindCount() != part.size())
            return false;
        for (int i = 0; i < part.size(); ++i)
            answered << answer.GetVbItemOid(i);
    }
    return true;
}

// A column whose answer has left it is asked again at its last instance, as snmptable does.
inline int engineWalk(CPelmSNMP &engine, BenchOwner &owner, const QString &target, const QStringList &columns,
                      int partSize = 0)
{
    QStringList oids = columns;
    int rows = 0;
    for (;;) {
        QStringList answered;
        if (!getNextInParts(engine, owner, target, oids, partSize, answered))
            return rows;
        if (!inColumn(answered.value(0), columns.value(0)))
            return rows;
        ++rows;
        for (int i = 0; i < oids.size(); ++i)
            if (inColumn(answered[i], columns[i]))
                oids[i] = answered[i];
    }
}

// snmptable -v1 of a table the MIB modules in mibDirs describe; the rows it printed, -1 when it
// did not start.
inline int toolWalk(const QString &target, const QString &mibDirs, const QString &module, const QString &table)
{
    QProcess tool;
    tool.setProgram(QStringLiteral("snmptable"));
    // Numeric OIDs throughout; the MIB tells snmptable the table's columns.
    tool.setArguments({QStringLiteral("-v1"), QStringLiteral("-c"), QStringLiteral("public"), QStringLiteral("-M"), mibDirs,
                       QStringLiteral("-m"), module, QStringLiteral("-Cf"), QStringLiteral("\t"), QStringLiteral("-CH"),
                       QStringLiteral("-Cb"), target, module + QStringLiteral("::") + table});
    tool.start();
    if (!tool.waitForStarted(5000))
        return -1;
    tool.waitForFinished(300000);
    const QByteArray out = tool.readAllStandardOutput();
    int rows = 0;
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith("SNMP table"))
            ++rows;
    return rows;
}

inline int toolWalk(const QString &target)
{
    return toolWalk(target, QStringLiteral(HEADEND_MIBS_DIR), QStringLiteral("DOCS-IF-MIB"), QStringLiteral("docsIfCmtsCmStatusTable"));
}

// Starts the simulator with that many modems and the SNMP engine; false after a message naming
// the program.
inline bool startPeerAndEngine(BenchSimulator &sim, int modems, const char *program)
{
    QString error;
    // An object after the modem table: a v1 get-next past the end of a column must find one,
    // or the agent answers noSuchName for the whole request.
    const QByteArray image = "1.3.6.1.2.1.1.1.0 OCTETSTR table walk benchmark\n"
                             "1.3.6.1.4.1.32473.1.1.0 INTEGER 1\n";
    if (!sim.start(image, {QStringLiteral("--modems"), QString::number(modems)}, error)) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(error));
        return false;
    }
    if (!CPelmSNMP::LoadWinSNMPDLL()) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(CPelmSNMP::LastApiError()));
        return false;
    }
    return true;
}

// Runs a walk per iteration, timed by hand; rate gets the rows per second.
template <class Walk>
void timedWalk(benchmark::State &state, int expectedRows, Walk walk, double &rate)
{
    int rows = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rows = walk();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        if (rows != expectedRows) {
            state.SkipWithError("the walk did not read every row");
            return;
        }
    }
    rate = double(rows) * double(state.iterations()) / seconds;
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = rate;
}

} // namespace simwalk
