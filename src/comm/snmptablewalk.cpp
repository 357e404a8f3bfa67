#include "comm/snmptablewalk.h"

#include "comm/snmpsession.h"

int compareSnmpInstances(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    for (;;) {
        if (i >= a.size() || j >= b.size())
            return int(i < a.size()) - int(j < b.size());
        const qsizetype ai = i, bj = j;
        while (i < a.size() && a[i] != u'.')
            ++i;
        while (j < b.size() && b[j] != u'.')
            ++j;
        if (i - ai != j - bj)
            return i - ai < j - bj ? -1 : 1;
        if (const int c = a.sliced(ai, i - ai).compare(b.sliced(bj, j - bj)); c != 0)
            return c;
        ++i;
        ++j;
    }
}

SnmpTableWalk::SnmpTableWalk(SnmpSession *session, const QStringList &columns, QObject *parent)
    : QObject(parent), m_session(session)
{
    for (const QString &column : columns)
        m_columns << (column.startsWith(u'.') ? column.mid(1) : column);
    if (!m_session)
        return;
    // The session tells a failure before it drops the request: what the walk heard is kept for
    // the drop, which says whether the request was the walk's.
    connect(m_session, &SnmpSession::timedOut, this, [this] {
        if (ownsCurrentRequest())
            m_told = Told::TimedOut;
    });
    connect(m_session, &SnmpSession::failed, this, [this](const QString &text) {
        if (!ownsCurrentRequest())
            return;
        const SnmpSession::WalkBound bound = m_session->passedBound(this);
        m_boundKey = bound.key;
        m_boundLimit = bound.limit;
        m_told = bound.key.isEmpty() ? Told::Failed : Told::CutOff;
        m_failure = text;
    });
}

SnmpTableWalk::~SnmpTableWalk()
{
    if (m_session)
        m_session->forget(this);
}

bool SnmpTableWalk::start()
{
    if (m_running || !m_session || m_columns.isEmpty())
        return false;
    QVector<std::uint32_t> ids;
    for (const QString &column : m_columns) {
        if (!CSnmp_pdu::ParseOid(column, ids))
            return false;
    }
    m_rows = 0;
    m_told = Told::Nothing;
    m_failure.clear();
    m_running = true;
    const QPointer<SnmpTableWalk> alive(this);
    m_session->queueWalk(nextRequest(QString()), false);
    // A send refused at once has ended the walk, told; a closed session takes nothing.
    if (alive && m_running && m_session && !m_session->IsBusy()) {
        m_running = false;
        return false;
    }
    return true;
}

CSnmpRequest *SnmpTableWalk::nextRequest(const QString &instance)
{
    auto *request = new CSnmpRequest(m_session, SNMP_PDU_GETNEXT, 0);
    for (const QString &column : m_columns)
        request->AddOidVarbind(instance.isEmpty() ? column : column + u'.' + instance, this, true);
    return request->GetHead();
}

bool SnmpTableWalk::ownsCurrentRequest() const
{
    const CSnmpRequest *current = m_running && m_session ? m_session->currentRequest() : nullptr;
    return current && !current->GetReceivers().isEmpty() && current->GetReceivers().first() == this;
}

void SnmpTableWalk::takeAnswer(CSnmpRequest *head)
{
    QVector<CSnmp_pdu::Varbind> answered;
    answered.reserve(m_columns.size());
    for (const CSnmpRequest *part = head; part; part = part->GetNextPart())
        answered += part->GetPdu().Varbinds();
    delete head;
    if (!m_running)
        return;
    if (answered.size() != m_columns.size()) {
        end();
        emit failed(QStringLiteral("The device's answer does not match the request\n@")
                    + m_columns.first());
        return;
    }
    // The row is the first instance any column answered within itself: a column that lacks the
    // row has answered a later one (or left the table), and only its own cell stays empty.
    QStringView first;
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &oid = answered[i].oid;
        const QString &column = m_columns[i];
        if (oid.size() <= column.size() + 1 || oid[column.size()] != u'.'
            || !oid.startsWith(column))
            continue;
        const QStringView at = QStringView(oid).sliced(column.size() + 1);
        if (first.isNull() || compareSnmpInstances(at, first) < 0)
            first = at;
    }
    if (first.isNull()) {
        end();
        emit complete(m_rows);
        return;
    }
    SnmpTableRow row;
    row.instance = first.toString();
    row.cells.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &oid = answered[i].oid;
        const QString &column = m_columns[i];
        if (oid.size() == column.size() + 1 + row.instance.size() && oid[column.size()] == u'.'
            && oid.startsWith(column) && oid.endsWith(row.instance))
            row.cells << answered[i];
        else
            row.cells << CSnmp_pdu::Varbind();
    }
    ++m_rows;
    // Every column is asked from the same row, so a cell a column lacks stays empty in its row.
    m_session->QueueRequest(nextRequest(row.instance));
    emit rowRead(row);
}

void SnmpTableWalk::requestDropped(const CSnmpRequest *)
{
    if (!m_running)
        return;
    const Told told = m_told;
    const QString failure = m_failure;
    const QString boundKey = m_boundKey;
    const qint64 boundLimit = m_boundLimit;
    end();
    switch (told) {
    case Told::TimedOut: emit timedOut(); break;
    case Told::Failed: emit failed(failure); break;
    case Told::CutOff: emit cutOff(m_rows, boundKey, boundLimit); break;
    // Nothing told: the agent's objects ended with the walk.
    case Told::Nothing: emit complete(m_rows); break;
    }
}

void SnmpTableWalk::end()
{
    m_running = false;
    m_told = Told::Nothing;
    m_failure.clear();
    m_boundKey.clear();
    m_boundLimit = 0;
}
