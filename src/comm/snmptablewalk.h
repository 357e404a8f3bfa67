// A table read through a session, without a window: get-next after get-next over its columns, one
// row per answer, each request in parts of the session's bindings. Each row, the end of the table
// and a failure are told by signals.
#pragma once

#include "comm/snmppdu.h"
#include "comm/snmpreq.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class SnmpSession;

// SNMP order of two instances without their leading dot ("5.1" before "12"): negative, zero or
// positive.
int compareSnmpInstances(QStringView a, QStringView b);

struct SnmpTableRow
{
    QString instance; // the row's index: what follows a column's OID
    // One binding per column, in the walk's order; a column that has no cell in this row gives an
    // empty OID and value, syntax NULL.
    QVector<CSnmp_pdu::Varbind> cells;
};

class SnmpTableWalk : public QObject, public SnmpReceiver
{
    Q_OBJECT
public:
    // columns: dotted OIDs of the table's columns. Rows are joined by their index: a row that any
    // column has is read, with an empty cell in each column that lacks it.
    SnmpTableWalk(SnmpSession *session, const QStringList &columns, QObject *parent = nullptr);
    // A request of the walk still in the session leaves it unanswered and untold.
    ~SnmpTableWalk() override;

    // Queues the walk's first request; a send refused at once is told by failed(). False, and
    // nothing sent, while a walk runs, without a session or a column, when a column is no OID or
    // the session is closed.
    bool start();
    bool isRunning() const { return m_running; }
    // The rows read by the walk running or last run.
    int rowCount() const { return m_rows; }

signals:
    void rowRead(const SnmpTableRow &row);
    // Every column has ended, or the agent's objects have.
    void complete(int rows);
    // The walk's request got no answer in time; the rows read so far stay told.
    void timedOut();
    // The walk's request was refused or could not go, or the agent broke the walk's order; the
    // text is the session's.
    void failed(const QString &text);
    // The walk went past one of the session's bounds of a walk: rows read and told before it,
    // the bound's [SNMP] key and its value.
    void cutOff(int rows, const QString &bound, qint64 limit);

private:
    void takeAnswer(CSnmpRequest *head) override;
    void requestDropped(const CSnmpRequest *head) override;
    // Asks the row after instance in every column (empty: each column from its start).
    CSnmpRequest *nextRequest(const QString &instance);
    bool ownsCurrentRequest() const;
    void end();

    QPointer<SnmpSession> m_session;
    QStringList m_columns;
    bool m_running = false;
    int m_rows = 0;
    // How the session told the walk's request ended, heard just before it drops the request.
    enum class Told { Nothing, TimedOut, Failed, CutOff };
    Told m_told = Told::Nothing;
    QString m_failure;
    QString m_boundKey; // the bound the walk passed, and its value
    qint64 m_boundLimit = 0;
};
