/*
 * Keeps a table's rows as TAB-joined text with cell offsets, walks the table from the device with
 * chained get-next requests, and sends the operator's edits back as Set chains. The walk joins
 * each row by the smallest instance the set-0 columns answered and checks the filters. When
 * further column sets exist, it reads their cells with a Get before the row is offered and
 * inserted. Edits go to three pending lists (deleted texts, added instances, changed
 * before-texts), which BuildSetRequests turns into bindings, tagging each entry with its binding
 * range. The tag follows the chain through its steps (main, joined-index read, joined set, post
 * pairs) under the last part's request id, and Settle reconciles each answered entry with the
 * list. The response handlers and Submit take the chain they are given: each one deletes it or
 * passes it on.
 */
#include "snmpui/tableengine.h"

#include "comm/oiddict.h"
#include "comm/snmpreq.h"
#include "comm/snmptablewalk.h"
#include "comm/snmputility.h"
#include "comm/utility.h"
#include "platform/chartext.h"
#include "snmpui/snmpctrl.h"
#include "snmpui/snmpsoc.h"

#include <QVarLengthArray>
#include <QVector>
#include <algorithm>
#include <climits>

namespace {

} // namespace

// One answered binding of a chain, parts flattened in order.
struct CSnmpTableEngine::Answer
{
    QString oid;
    QString value; // wire bytes, one character per octet
};

namespace {

using Answer = CSnmpTableEngine::Answer;

// Flattens the answered bindings of a chain from first onward, or of first alone when wholeChain
// is false. A first pass counts the bindings so the vector is reserved once. Each value is turned
// to text by SetStringBytes, so filters and indexes compare wire bytes, not display forms.
QVector<Answer> answersOf(const CSnmpRequest *first, bool wholeChain = true)
{
    qsizetype count = 0;
    for (const CSnmpRequest *part = first; part; part = wholeChain ? part->GetNextPart() : nullptr)
        count += part->GetPdu().GetVarbindCount();
    QVector<Answer> out;
    out.reserve(count);
    for (const CSnmpRequest *part = first; part;
         part = wholeChain ? part->GetNextPart() : nullptr) {
        const CSnmp_pdu &pdu = part->GetPdu();
        for (int i = 0; i < pdu.GetVarbindCount(); ++i) {
            const QByteArray bytes = pdu.GetVbItemValue(i);
            QString text;
            SetStringBytes(text, reinterpret_cast<const unsigned char *>(bytes.constData()),
                           int(bytes.size()));
            out.append({pdu.GetVbItemOid(i), text});
        }
    }
    return out;
}

// The dictionary OID of an object less its last `drop` characters ("x.y.0" -> "x.y" for 2).
QString baseOid(const QString &name, int drop)
{
    const auto def = LookupOidDefinition(name);
    // An object the dictionary lacks, or an OID shorter than drop, gives an empty base, which
    // callers read as "ask by name" or "no instance".
    if (!def || def->oid.size() < drop)
        return QString();
    return def->oid.left(def->oid.size() - drop);
}

// The instance (from the '.' on) of oid under base, or empty when oid is not under it.
QString instanceUnder(const QString &oid, const QString &base)
{
    // The character after base must be a dot, so base "1.3.6.1.2" does not claim "1.3.6.1.21.5".
    // The size check keeps at least one character after that dot.
    if (base.isEmpty() || oid.size() <= base.size() + 1 || !oid.startsWith(base)
        || oid[base.size()] != u'.')
        return QString();
    return oid.mid(base.size());
}

// Whole sub-identifiers: ".1" begins ".1" and ".1.5" but not ".12".
bool beginsWithIds(QStringView text, QStringView prefix)
{
    if (!text.startsWith(prefix))
        return false;
    return text.size() == prefix.size() || text[prefix.size()] == u'.';
}

// Drops the first sub-identifier and keeps the leading dot of the rest: ".5.3.97" gives ".3.97",
// while ".5" gives an empty view, which PassesFilter treats as no match.
QStringView dropFirstId(QStringView text)
{
    if (text.startsWith(u'.'))
        text = text.mid(1);
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? QStringView() : text.mid(dot);
}

// Counts the bindings of the whole chain from its head, whatever part is passed; a null request
// counts 0. BuildSetRequests reads it before and after each entry to get the entry's [begin, end)
// range.
int chainBindings(const CSnmpRequest *request)
{
    int n = 0;
    for (const CSnmpRequest *p = request ? request->GetHead() : nullptr; p; p = p->GetNextPart())
        n += p->GetPdu().GetVarbindCount();
    return n;
}

// The last part of the chain, found by walking forward. Its request id keys m_records, so
// TakeRecord and KeepRecord agree on the key whichever earlier part they are given.
const CSnmpRequest *lastPart(const CSnmpRequest *request)
{
    const CSnmpRequest *p = request;
    while (p && p->GetNextPart())
        p = p->GetNextPart();
    return p;
}

// Types whose index values AnswerInstance writes as octet lists; every other type is appended as
// its value text.
bool isStringType(int type)
{
    return type == 4 || type == 10 || type == 11 || type == 13 || type == 14;
}

// The sub-identifiers of an instance (".5.1": 2; "": 0), or -1 when it is none.
int subIdentifiers(QStringView instance)
{
    int count = 0;
    qsizetype at = 0;
    while (at < instance.size()) {
        // Each sub-identifier needs a leading dot and 1 to 10 digits within 32 bits: ".5.", "5"
        // and ".4294967296" all give -1. The 10-digit cap keeps value within 64 bits before the
        // 32-bit check.
        if (instance[at++] != u'.')
            return -1;
        std::uint64_t value = 0;
        int digits = 0;
        for (; at < instance.size() && instance[at] != u'.'; ++at) {
            if (!chartext::isDigit(instance[at]) || ++digits > 10)
                return -1;
            value = value * 10 + std::uint64_t(instance[at].unicode() - u'0');
        }
        if (digits == 0 || value > 0xFFFFFFFFULL)
            return -1;
        ++count;
    }
    return count;
}

// oid == base + instance, without building the right side.
bool isAt(const QString &oid, const QString &base, const QString &instance)
{
    return oid.size() == base.size() + instance.size() && oid.startsWith(base)
           && QStringView(oid).sliced(base.size()) == instance;
}

// Turns an answered wire value into a cell: FormatObjectValue gives the display form for the
// object, then EscapeCell keeps TAB and line breaks from splitting the row.
QString formatCell(const QString &name, const QString &wire)
{
    QString text = wire;
    FormatObjectValue(name, text);
    return CTableDefinition::EscapeCell(text);
}

} // namespace

// What one Set sent for which pending entry: bindings [begin, end) of its chain belong to the entry.
struct CSnmpTableEngine::PendingTag
{
    // Deleted entries settle as rows the device no longer holds; Changed and Added ones settle as
    // rows the device holds with the sent text.
    enum Kind { Deleted, Changed, Added };
    struct Entry
    {
        Kind kind = Deleted;
        QString instance; // set-0 instance
        QString sent;     // the row text the device holds once this entry is answered
        // Bindings are counted from the chain's head, as chainBindings gives them; an entry is
        // done once every binding below end was answered.
        int begin = 0;
        int end = 0;
    };
    QList<Entry> entries;
};

// The observer may be null: each call to it is checked.
CSnmpTableEngine::CSnmpTableEngine(CSnmpTableControl *control, const CTableEngineFlags &flags,
                                   CTableEngineObserver *observer)
    : m_control(control), m_flags(flags), m_observer(observer)
{
}

// Defaulted here, where PendingTag is complete, so the unique_ptr values that m_records holds can
// be destroyed.
CSnmpTableEngine::~CSnmpTableEngine() = default;

// ---- Definition ---------------------------------------------------------------------------------

void CSnmpTableEngine::LoadDefinition(const QString &section, QString &definition)
{
    // A missing control gives id -1, which WriteWidths later refuses.
    const int id = m_control ? m_control->GetDlgCtrlID() : -1;
    const bool loaded = m_def.Load(section, id, definition, m_flags.readColumns);
    // Dropping the cached column definitions makes ColumnDefinitions look the new columns up
    // again.
    m_columnDefinitions.clear();
    // -1 leaves rows uncut: SplitCells, SetCells and GetRowText shape rows to a column count only
    // when readColumns is set and the count is known. A failed load keeps the previous count.
    if (loaded)
        m_columnCount = m_flags.readColumns ? int(m_def.m_columns.size()) : -1;
    if (m_observer)
        m_observer->OnDefinitionLoaded();
}

// Writes the widths under key <id>WIDTH of the definition's section, e.g. {80, 120} as "80,120".
// Returns false when no loaded definition names a section and an id.
bool CSnmpTableEngine::WriteWidths(const QList<int> &widths) const
{
    if (!m_def.IsLoaded() || m_def.m_section.isEmpty() || m_def.m_id < 0)
        return false;
    QStringList items;
    for (int w : widths)
        items << QString::number(w);
    const QString value = items.join(u',');
    WriteProfileString(m_def.m_section, QString::number(m_def.m_id) + QStringLiteral("WIDTH"),
                       &value);
    return true;
}

// ---- Rows ---------------------------------------------------------------------------------------

QStringList CSnmpTableEngine::SplitCells(const QString &text) const
{
    // Cuts a row to the column count but keeps at least one cell, so a count of 0 still yields the
    // first cell. With 3 columns, "a\tb\tc\td" gives a, b, c.
    QStringList cells = text.split(u'\t');
    if (m_flags.readColumns && m_columnCount >= 0) {
        const int keep = std::max(1, m_columnCount);
        if (cells.size() > keep)
            cells.resize(keep);
    }
    return cells;
}

// Gives the text GetRowText would keep for the row, cut and padded to the column count, so AddRow
// can find it among m_deleted, whose texts come from GetRowText.
QString CSnmpTableEngine::NormalizeRow(const QString &text) const
{
    QStringList cells = SplitCells(text);
    if (m_flags.readColumns && m_columnCount > 0)
        while (cells.size() < m_columnCount)
            cells.append(QString());
    return cells.join(u'\t');
}

// Rebuilds the row to exactly the column count from the stored cell starts. With 3 columns, "a\tb"
// comes back as "a\tb\t". For "a\tb\tc\td", starts [0, 2, 4, 6] cut the text at index 5, before
// the tab that opens cell 3.
QString CSnmpTableEngine::GetRowText(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return QString();
    const Row &r = m_rows[size_t(row)];
    if (!m_flags.readColumns || m_columnCount <= 0)
        return r.text;
    // One cell per column: missing ones empty, ones beyond the columns left out.
    const qsizetype cells = r.starts.size();
    if (cells > m_columnCount)
        return r.text.left(r.starts[m_columnCount] - 1);
    return cells < m_columnCount ? r.text + QString(m_columnCount - cells, u'\t') : r.text;
}

// Records where each cell starts and drops everything from the tab that would open a cell past
// keep; keep -1 never matches, so all cells stay. With keep 2, "a\tb\tc" keeps starts [0, 2] and
// text "a\tb".
void CSnmpTableEngine::SetCells(Row &r, const QString &text) const
{
    const qsizetype keep =
        m_flags.readColumns && m_columnCount >= 0 ? std::max(1, m_columnCount) : -1;
    r.starts.clear();
    r.starts.append(0);
    qsizetype end = text.size();
    for (qsizetype tab = text.indexOf(u'\t'); tab >= 0; tab = text.indexOf(u'\t', tab + 1)) {
        if (r.starts.size() == keep) {
            end = tab;
            break;
        }
        r.starts.append(tab + 1);
    }
    r.text = end == text.size() ? text : text.left(end);
}

// A cell ends one before the next start, at its TAB; the last cell runs to the text's end. Columns
// past the stored cells read as empty.
QString CSnmpTableEngine::GetCell(int row, int column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0)
        return QString();
    const Row &r = m_rows[size_t(row)];
    if (column >= r.starts.size())
        return QString();
    const qsizetype begin = r.starts[column];
    const qsizetype end = column + 1 < r.starts.size() ? r.starts[column + 1] - 1 : r.text.size();
    return r.text.mid(begin, end - begin);
}

QString CSnmpTableEngine::GetItemData(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rows[size_t(row)].itemData : QString();
}

int CSnmpTableEngine::GetCheckState(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rows[size_t(row)].check : ROW_CHECK_NONE;
}

void CSnmpTableEngine::SetCheckState(int row, int state)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_rows[size_t(row)].check = state;
    if (m_observer)
        m_observer->OnCheckChanged(row);
}

void CSnmpTableEngine::ToggleCheck(int row)
{
    SetCheckState(row, GetCheckState(row) == ROW_CHECK_ON ? ROW_CHECK_OFF : ROW_CHECK_ON);
}

// Caches the set-0 instance in the row through mutable members, so this stays const;
// AddOrUpdateRow clears the cache when it replaces the text. The row index is not checked, so
// callers pass one below GetRowCount.
const QString &CSnmpTableEngine::InstanceOf(int row) const
{
    const Row &r = m_rows[size_t(row)];
    if (!r.instanceKnown) {
        r.instance = RowInstance(GetRowText(row));
        r.instanceKnown = true;
    }
    return r.instance;
}

// Empty until a definition loads; the codec flags decide how index cells map to sub-identifiers.
QString CSnmpTableEngine::RowInstance(const QString &rowText) const
{
    if (!m_def.IsLoaded())
        return QString();
    return m_def.RowInstance(rowText, m_flags.codec);
}

// Linear search over the cached instances. An empty instance never matches, since rows without an
// instance cannot be told apart.
int CSnmpTableEngine::FindRow(const QString &instance) const
{
    if (instance.isEmpty())
        return -1;
    for (int i = 0; i < GetRowCount(); ++i)
        if (InstanceOf(i) == instance)
            return i;
    return -1;
}

// Clamps at into 0..count, so a too large index appends. The observer hears of the change before
// and after, with the same position.
int CSnmpTableEngine::InsertRow(int at, const QString &text, const QString &itemData, int check)
{
    at = std::clamp(at, 0, GetRowCount());
    if (m_observer)
        m_observer->OnRowAboutToBeInserted(at);
    Row r;
    SetCells(r, text);
    r.itemData = itemData;
    r.check = check;
    m_rows.insert(m_rows.begin() + at, std::move(r));
    if (m_observer)
        m_observer->OnRowInserted(at);
    return at;
}

void CSnmpTableEngine::ClearRows()
{
    if (m_observer)
        m_observer->OnRowsAboutToBeCleared();
    m_rows.clear();
    if (m_observer)
        m_observer->OnRowsCleared();
}

// A row needs an instance that no listed row has. If its normalized text equals a pending
// deletion, the device still holds that very row, so the deletion is withdrawn instead of a
// creation being added. Either way the row goes to the end unchecked, and the observer is told it
// was edited. Returns the new row, or -1.
int CSnmpTableEngine::AddRow(const QString &text)
{
    const QString instance = RowInstance(text);
    if (instance.isEmpty() || FindRow(instance) >= 0)
        return -1;
    const qsizetype deleted = m_deleted.indexOf(NormalizeRow(text));
    if (deleted >= 0)
        m_deleted.removeAt(deleted);
    else
        m_added.append(instance);
    const int row = InsertRow(GetRowCount(), text, QString(), ROW_CHECK_OFF);
    if (m_observer)
        m_observer->OnRowEdited(row);
    return row;
}

// Replaces the row with the same instance, or adds the text through AddRow when no row has it.
int CSnmpTableEngine::AddOrUpdateRow(const QString &text)
{
    const QString instance = RowInstance(text);
    if (instance.isEmpty())
        return -1;
    const int row = FindRow(instance);
    if (row < 0)
        return AddRow(text);
    const QString current = GetRowText(row);
    // current is the listed text; its instance must still be the one looked up, else nothing
    // changes.
    if (current.isEmpty() || RowInstance(current) != instance)
        return -1;
    // Only the first change of a row is stored, as the text the device held before it. A row still
    // pending creation needs no change entry, since AddCreatedRow sends its whole current text.
    if (!m_added.contains(instance)) {
        const bool known = std::any_of(m_changed.begin(), m_changed.end(), [&](const QString &t) {
            return RowInstance(t) == instance;
        });
        if (!known)
            m_changed.append(current);
    }
    Row &r = m_rows[size_t(row)];
    SetCells(r, text);
    r.check = ROW_CHECK_NONE; // a re-inserted row has text only until the next Get
    // The new text may hold other index cells, so the cached instance is recomputed on next use.
    r.instanceKnown = false;
    if (m_observer) {
        m_observer->OnRowReplaced(row);
        m_observer->OnRowEdited(row);
    }
    return row;
}

// Refuses rows with no text, or only TABs and blanks, which includes an out-of-range row. Returns
// -1 then, and 1 after the row is removed.
int CSnmpTableEngine::DeleteRow(int row)
{
    const QString text = GetRowText(row);
    if (QStringView(text).trimmed().isEmpty() || text.count(u'\t') == text.size())
        return -1;
    const QString instance = InstanceOf(row);
    const qsizetype added = instance.isEmpty() ? -1 : m_added.indexOf(instance);
    // A row still pending creation was never on the device, so dropping it from m_added is enough.
    if (added >= 0) {
        m_added.removeAt(added);
    } else {
        // The device still holds the text from before the row's change: adding the changed
        // text back must not pass for undoing the deletion.
        QString held = text;
        const auto changed =
            std::find_if(m_changed.begin(), m_changed.end(),
                         [&](const QString &t) { return RowInstance(t) == instance; });
        if (changed != m_changed.end()) {
            held = *changed;
            m_changed.erase(changed);
        }
        // The device-held text is stored, so AddRow can undo the deletion only with that exact
        // text.
        m_deleted.append(held);
    }
    RemoveItem(row);
    return 1;
}

// Indexes are gathered first and deleted from the last one down, so each removal leaves the lower
// indexes valid. Returns how many rows went.
int CSnmpTableEngine::DeleteCheckedRows()
{
    QList<int> checked;
    for (int i = 0; i < GetRowCount(); ++i)
        if (m_rows[size_t(i)].check == ROW_CHECK_ON)
            checked.append(i);
    int deleted = 0;
    for (qsizetype i = checked.size() - 1; i >= 0; --i)
        if (DeleteRow(checked[i]) >= 0)
            ++deleted;
    return deleted;
}

// Removes a row from the list only; the pending lists stay as they are.
void CSnmpTableEngine::RemoveItem(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    if (m_observer)
        m_observer->OnRowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + row);
    if (m_observer)
        m_observer->OnRowRemoved(row);
}

void CSnmpTableEngine::ClearPending()
{
    m_deleted.clear();
    m_added.clear();
    m_changed.clear();
}

// Any pending deletion, creation or change counts. A row edited back to its old text stays counted
// until BuildSetRequests or Settle drops it.
bool CSnmpTableEngine::IsModified() const
{
    return !m_deleted.isEmpty() || !m_added.isEmpty() || !m_changed.isEmpty();
}

// ---- Requests -----------------------------------------------------------------------------------

void CSnmpTableEngine::Submit(CSnmpRequest *head)
{
    // Submit takes the chain, and any part may be passed, since the head is what is sent. A sink
    // set on the engine gets the head; otherwise it goes to the session's queue. A chain whose
    // session is not an SnmpSession is deleted.
    if (!head)
        return;
    head = head->GetHead();
    if (m_sink) {
        m_sink(head);
        return;
    }
    if (auto *session = dynamic_cast<SnmpSession *>(head->GetSession()))
        session->QueueRequest(head);
    else
        delete head;
}

// A row filter set on the engine decides alone; otherwise a CSnmpSocket session is asked under the
// walk's control id. INT_MIN means no id was read, which falls back to the control's id or -1. The
// row is passed by reference, so either may change it before insertion; with neither, every row is
// taken.
bool CSnmpTableEngine::Offer(CSnmpRequest *head, QString &row)
{
    if (m_rowFilter)
        return m_rowFilter(row);
    if (auto *session = dynamic_cast<CSnmpSocket *>(head->GetSession()))
        return session->NotifyValue(m_walkControlId != INT_MIN ? m_walkControlId
                                    : m_control                ? m_control->GetDlgCtrlID()
                                                               : -1,
                                    row);
    return true;
}

void CSnmpTableEngine::AddWalkBindings(CSnmpRequest *request) const
{
    if (m_def.m_sets.empty())
        return;
    const CColumnSet &set0 = m_def.m_sets[0];
    // Every row asks the same columns: their OIDs were read and checked once for the walk, the
    // instance once for the row; a column that answered at that instance asks the very OID it
    // answered. A column without an OID (or whose OID cannot take the instance) goes by its name,
    // which tells the operator why.
    const int instanceIds = subIdentifiers(m_walkInstance);
    const auto add = [&](const QStringList &names, const QStringList &bases,
                         const QList<int> &baseIds, qsizetype firstAnswer) {
        // Bases and their id counts are used only when both lists match the names one to one;
        // otherwise every name is asked by name.
        const bool known = bases.size() == names.size() && baseIds.size() == names.size();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!known || bases[i].isEmpty()) {
                request->AddColumnVarbind(names[i], m_control, m_walkInstance);
                continue;
            }
            // checked tells AddOidVarbind that the OID fits SNMP_MAX_OID_LEN. The base needs at
            // least 2 sub-identifiers (a leading-dot base counts -1), and the instance must parse.
            const bool checked =
                baseIds[i] >= 2 && instanceIds >= 0 && baseIds[i] + instanceIds <= SNMP_MAX_OID_LEN;
            // Answers lie as the bindings were added: columns from 0, filters from the column
            // count on. So firstAnswer + i is this name's answer in the last step.
            const qsizetype answer = firstAnswer + i;
            const bool answered = !m_walkInstance.isEmpty() && answer < m_walkAnswerOids.size()
                                  && isAt(m_walkAnswerOids[answer], bases[i], m_walkInstance);
            if (!request->AddOidVarbind(answered ? m_walkAnswerOids[answer]
                                                 : bases[i] + m_walkInstance,
                                        m_control, checked))
                request->AddColumnVarbind(names[i], m_control, m_walkInstance);
        }
    };
    // With an empty walk instance, as on the first step, each column asks its bare base, so
    // get-next starts at the column's first row.
    add(set0.m_columnObjects, m_columnBases, m_columnBaseIds, 0);
    add(m_def.m_filters.names, m_filterBases, m_filterBaseIds, set0.m_columnObjects.size());
    // Index objects of the joined sets follow, once each and only when defined, so AnswerInstance
    // can find them among the answers. One already asked as a set-0 column is not repeated.
    QStringList asked = set0.m_columnObjects;
    for (size_t n = 1; n < m_def.m_sets.size(); ++n) {
        for (const QString &name : m_def.m_sets[n].m_indexObjects) {
            if (asked.contains(name) || !IsObjectDefined(name))
                continue;
            asked.append(name);
            request->AddColumnVarbind(name, m_control, m_walkInstance);
        }
    }
}

// Starts a fresh walk: pending edits, recorded Sets, rows and the last walk position are dropped.
// Then the first get-next bindings are added to the given request.
void CSnmpTableEngine::AddToGetRequest(CSnmpRequest *request)
{
    if (!m_def.IsLoaded() || !request)
        return;
    ClearPending();
    m_records.clear();
    ClearRows();
    m_walkInstance.clear();
    m_walkAnswerOids.clear();
    m_rowText.clear();
    m_dictionaryWalk = std::make_unique<OidLookupWalk>();
    ReadWalkBases();
    AddWalkBindings(request);
}

// Each branch takes the head. A Get marked TABLE_STEP_READ_JOINED is step 2 of creating joined
// rows; any other Get answers the joined-cell read of a walked row. Other PDU types are deleted
// unread.
void CSnmpTableEngine::OnSnmpResponse(CSnmpRequest *head)
{
    if (!head)
        return;
    head = head->GetHead();
    switch (head->GetPduType()) {
    case SNMP_PDU_GETNEXT: OnWalkAnswer(head); return;
    case SNMP_PDU_GET:
        if (head->GetUserValue() == TABLE_STEP_READ_JOINED)
            SetJoinedCells(head);
        else
            OnJoinedGetAnswer(head);
        return;
    case SNMP_PDU_SET: OnSetAnswer(head); return;
    default: delete head; return;
    }
}

// ---- Walk ---------------------------------------------------------------------------------------

void CSnmpTableEngine::ReadWalkBases()
{
    m_columnBases.clear();
    m_filterBases.clear();
    m_columnBaseIds.clear();
    m_filterBaseIds.clear();
    // Each row is offered to the owner under the control's id.
    m_walkControlId = m_control ? m_control->GetDlgCtrlID() : -1;
    if (m_def.m_sets.empty())
        return;
    // Bases line up with columns and filters by position; an undefined object leaves an empty
    // base.
    for (const QString &name : m_def.m_sets[0].m_columnObjects)
        m_columnBases << baseOid(name, 2);
    for (const QString &name : m_def.m_filters.names)
        m_filterBases << baseOid(name, 2);
    // An OID written with a leading '.' is asked without it: it goes the long way.
    const auto ids = [](const QString &base) {
        std::uint32_t read[SNMP_MAX_OID_LEN];
        return base.startsWith(u'.') ? -1 : CSnmp_pdu::ParseOid(QStringView(base), read);
    };
    for (const QString &base : std::as_const(m_columnBases))
        m_columnBaseIds << ids(base);
    for (const QString &base : std::as_const(m_filterBases))
        m_filterBaseIds << ids(base);
}

// Cached per dictionary version and column count, so a dictionary reload or a new definition
// rebuilds the list. The reference stays valid until the next rebuild. The definition must have a
// set 0.
const std::vector<std::shared_ptr<const OidDefinition>> &CSnmpTableEngine::ColumnDefinitions()
{
    const quint64 version = OidDictionaryVersion();
    const QStringList &names = m_def.m_sets[0].m_columnObjects;
    if (version != m_columnDefinitionsVersion
        || m_columnDefinitions.size() != size_t(names.size())) {
        m_columnDefinitions.clear();
        for (const QString &name : names)
            m_columnDefinitions.push_back(LookupOidDefinition(name));
        m_columnDefinitionsVersion = version;
    }
    return m_columnDefinitions;
}

bool CSnmpTableEngine::PassesFilter(const QVector<Answer> &answers, const QString &instance) const
{
    // A row with no answers never passes.
    if (answers.isEmpty())
        return false;
    if (!m_def.m_fixedIndex.isEmpty()) {
        const QStringView fixed(m_def.m_fixedIndex);
        // The fixed index must open the instance on whole sub-identifiers; failing that, both are
        // compared without their first sub-identifier. So fixed ".1.5" passes instance ".2.5.7",
        // since ".5" opens ".5.7". A one-id fixed index has nothing left and fails.
        if (!beginsWithIds(instance, fixed)) {
            const QStringView restInstance = dropFirstId(instance);
            const QStringView restFixed = dropFirstId(fixed);
            if (restFixed.isEmpty() || !beginsWithIds(restInstance, restFixed))
                return false;
        }
    }
    const int k = int(m_def.m_sets[0].m_columnObjects.size());
    for (int f = 0; f < m_def.m_filters.size(); ++f) {
        const QString &name = m_def.m_filters.names[f];
        QString wire = m_def.m_filters.values[f];
        // The filter's written value is turned to wire form once per row, to compare with the
        // answered bytes.
        ParseObjectValue(name, wire);
        // Filter answers follow the column answers, in the order AddWalkBindings asked them.
        const int at = k + f;
        if (at >= answers.size())
            continue; // no binding for it: passes
        // Answered at another row than the first column's: a hole, so the row cannot pass.
        if (answers[at].oid != m_filterBases.value(f) + instance)
            return false;
        if (answers[at].value != wire)
            return false;
    }
    return true;
}

// Builds the instance of joined set `set` from the answered values of its index objects; set 0, or
// one past the sets, gives empty. When first is the head, every part of the chain is searched;
// otherwise only first's own part. Any index without an answer makes the whole instance empty.
QString CSnmpTableEngine::AnswerInstance(int set, const CSnmpRequest *first,
                                         const QString &rowInstance) const
{
    if (set <= 0 || size_t(set) >= m_def.m_sets.size())
        return QString();
    const QVector<Answer> answers = answersOf(first, first == first->GetHead());
    QString instance;
    for (const QString &name : m_def.m_sets[size_t(set)].m_indexObjects) {
        const auto def = LookupOidDefinition(name);
        // An object the dictionary lacks goes into the instance by name.
        if (!def || def->oid.isEmpty()) {
            instance += u'.' + name;
            continue;
        }
        // With a row instance, the answer must sit exactly at the oid less its last two characters
        // plus that instance. Without one, the first answer under the oid less its last character
        // is taken.
        const QString prefix = def->oid.left(def->oid.size() - 1);
        // At the row's own instance: a column answered at another row is a hole, no index.
        const QString exact =
            rowInstance.isEmpty() ? QString() : def->oid.left(def->oid.size() - 2) + rowInstance;
        const Answer *found = nullptr;
        for (const Answer &a : answers) {
            if (exact.isEmpty() ? a.oid.startsWith(prefix) : a.oid == exact) {
                found = &a;
                break;
            }
        }
        if (!found)
            return QString();
        // String-typed values become one sub-identifier per octet, led by their length when the
        // dictionary gives no fixed size: "ab" of variable size gives ".2.97.98". Other values are
        // appended as their text.
        if (isStringType(def->type)) {
            if (def->size <= 0)
                instance += u'.' + QString::number(found->value.size());
            for (QChar c : found->value)
                instance += u'.' + QString::number(c.unicode() & 0xFF);
        } else {
            instance += u'.' + found->value;
        }
    }
    return instance;
}

void CSnmpTableEngine::OnWalkAnswer(CSnmpRequest *head)
{
    // A definition without set-0 columns cannot walk: the answer is dropped, and no next step
    // follows.
    if (m_def.m_sets.empty() || m_def.m_sets[0].m_columnObjects.isEmpty()) {
        delete head;
        return;
    }
    const CColumnSet &set0 = m_def.m_sets[0];
    // Bases are read again when the definition changed since the walk began, so indexes into them
    // stay in range.
    if (m_columnBases.size() != set0.m_columnObjects.size()
        || m_filterBases.size() != m_def.m_filters.size())
        ReadWalkBases();
    // The answer's bindings, parts flattened in order, read where they lie.
    QVarLengthArray<const CSnmp_pdu::Varbind *, 32> bindings;
    for (const CSnmpRequest *part = head; part; part = part->GetNextPart())
        for (const CSnmp_pdu::Varbind &vb : part->GetPdu().Varbinds())
            bindings.append(&vb);
    // Rows are joined by their index: the row is the first instance any column answered within
    // its own column. A column without a cell there answered a later row, or left its column,
    // and has a hole in this row; asked again from this row, it answers that later cell again.
    QStringView first;
    // Only the first bindings, one per set-0 column, are scanned. If column 1 answered ".3" and
    // column 2 ".2", the row is ".2". Column 1 then has a hole there and, asked at ".2" on the
    // next step, answers ".3" again.
    for (qsizetype i = 0; i < std::min<qsizetype>(bindings.size(), set0.m_columnObjects.size());
         ++i) {
        const QString &oid = bindings[i]->oid;
        const QString &base = m_columnBases[i];
        if (base.isEmpty() || oid.size() <= base.size() + 1 || !oid.startsWith(base)
            || oid[base.size()] != u'.')
            continue;
        const QStringView at = QStringView(oid).sliced(base.size());
        // compareSnmpInstances gets both instances without their leading dot.
        if (subIdentifiers(at) > 0 && (first.isNull() || compareSnmpInstances(at.sliced(1), first.sliced(1)) < 0))
            first = at;
    }
    const QString instance = first.toString();
    // No column stayed within its column, so the walk is over: its position and dictionary walk
    // are dropped, and no next step is sent.
    if (instance.isEmpty()) {
        m_walkInstance.clear();
        m_dictionaryWalk.reset();
        delete head;
        return;
    }
    const bool filtered = m_def.m_filters.size() > 0 || !m_def.m_fixedIndex.isEmpty();
    const bool passes = !filtered || PassesFilter(answersOf(head), instance);
    // The position is kept even for a filtered-out row, so the next step goes past it.
    m_walkInstance = instance;
    m_walkAnswerOids.resize(bindings.size());
    for (qsizetype i = 0; i < bindings.size(); ++i)
        m_walkAnswerOids[i] = bindings[i]->oid;
    if (!passes) {
        ContinueWalk(head);
        return;
    }
    // Without joined sets the answer holds the whole row: the next step goes before the row is
    // built and shown, so the agent answers meanwhile.
    const bool joined = m_def.m_sets.size() > 1;
    if (!joined)
        SubmitNextStep(head->GetSession());
    // The row starts with the decoded index cells; each column then adds a TAB and its cell, so a
    // hole stays an empty cell.
    m_rowText = m_def.DecodeInstance(instance, m_flags.codec);
    qsizetype wire = 0;
    for (const CSnmp_pdu::Varbind *vb : bindings)
        wire += vb->value.size() + 1;
    // Reserved once for the row: one character per octet and separator, plus a little slack.
    m_rowText.reserve(m_rowText.size() + wire + 16);
    const auto &definitions = ColumnDefinitions();
    QString text;
    for (int i = 0; i < set0.m_columnObjects.size(); ++i) {
        m_rowText += u'\t';
        // A column answered at another row has a hole here.
        if (i >= bindings.size() || !isAt(bindings[i]->oid, m_columnBases[i], instance))
            continue;
        // The wire bytes as the console's string form, one character per octet, in one buffer
        // for the whole row.
        const QByteArray &octets = bindings[i]->value;
        if (octets.isEmpty()) {
            text.clear();
        } else {
            text.resize(octets.size());
            QChar *d = text.data();
            for (qsizetype k = 0; k < octets.size(); ++k)
                d[k] = QChar(ushort(static_cast<unsigned char>(octets[k])));
        }
        // FormatValue reads the cached definition of column i; the result is escaped straight into
        // the row.
        FormatValue(*definitions[size_t(i)], text);
        CTableDefinition::AppendEscapedCell(m_rowText, text);
    }
    if (joined) {
        // Joined sets are read with one Get, each at its own instance. m_joinedAsked tells
        // OnJoinedGetAnswer which sets got bindings, so it can line the answers up with the
        // columns.
        auto *get = new CSnmpRequest(head->GetSession(), SNMP_PDU_GET, TABLE_STEP_MAIN);
        m_joinedAsked.assign(m_def.m_sets.size(), false);
        for (size_t n = 1; n < m_def.m_sets.size(); ++n) {
            const QString setInstance = AnswerInstance(int(n), head, instance);
            // Without an instance (its index is a hole in this row) the set's cells stay empty.
            if (setInstance.isEmpty())
                continue;
            m_joinedAsked[n] = true;
            for (const QString &name : m_def.m_sets[n].m_columnObjects)
                get->AddVarbind(name, m_control, QString(), setInstance);
        }
        // The row waits in m_rowText for the Get's answer; OnJoinedGetAnswer finishes it and
        // continues the walk.
        if (get->GetPdu().GetVarbindCount() > 0 || get->GetHead() != get) {
            delete head;
            Submit(get);
            return;
        }
        delete get; // no joined column could be asked: the row is complete as it is
    }
    // m_rowText is cleared before Offer, so a later walk step starts a new row.
    QString row = m_rowText;
    m_rowText.clear();
    if (!row.isEmpty() && Offer(head, row))
        InsertRow(GetRowCount(), row, QString(), ROW_CHECK_OFF);
    // A joined walk asks for the next step only now; without joined sets, it was sent before the
    // row was built.
    if (joined)
        ContinueWalk(head);
    else
        delete head;
}

// The session is read before the head is deleted, because the next step goes to the same session.
void CSnmpTableEngine::ContinueWalk(CSnmpRequest *head)
{
    CSnmpRequestOwner *session = head->GetSession();
    delete head;
    SubmitNextStep(session);
}

// The next get-next asks every walk binding after the row last answered.
void CSnmpTableEngine::SubmitNextStep(CSnmpRequestOwner *session)
{
    // Built from the stored walk position and answer OIDs, so the walk may continue only after
    // OnWalkAnswer has updated them.
    auto *next = new CSnmpRequest(session, SNMP_PDU_GETNEXT, TABLE_STEP_MAIN);
    AddWalkBindings(next);
    Submit(next);
}

// Completes the row begun in OnWalkAnswer. Answers are taken in order by the sets marked asked; a
// set not asked, or answers running short, leave empty cells. Each asked set's instance is read
// back from its first column's answer. The instances are joined by TAB, one slot per joined set,
// into the row's item data, which AddChangedRow later uses to address joined cells.
void CSnmpTableEngine::OnJoinedGetAnswer(CSnmpRequest *head)
{
    const QVector<Answer> answers = answersOf(head);
    QString instances;
    int at = 0;
    for (size_t n = 1; n < m_def.m_sets.size(); ++n) {
        const QStringList &columns = m_def.m_sets[n].m_columnObjects;
        if (n > 1)
            instances += u'\t';
        const bool asked = n < m_joinedAsked.size() && m_joinedAsked[n];
        for (int c = 0; c < columns.size(); ++c) {
            if (!asked || at >= answers.size()) {
                m_rowText += u'\t';
                continue;
            }
            if (c == 0)
                instances += instanceUnder(answers[at].oid, baseOid(columns[0], 2));
            m_rowText += u'\t' + formatCell(columns[c], answers[at].value);
            ++at;
        }
    }
    QString row = m_rowText;
    m_rowText.clear();
    if (!row.isEmpty() && Offer(head, row))
        InsertRow(GetRowCount(), row, instances, ROW_CHECK_OFF);
    ContinueWalk(head);
}

void CSnmpTableEngine::OnRequestDropped(const CSnmpRequest *head)
{
    if (!head)
        return;
    head = head->GetHead();
    // A dropped get or get-next ends the walk: the half-built row and the dictionary walk go, and
    // no next step is sent.
    if (head->GetPduType() != SNMP_PDU_SET) {
        m_rowText.clear();
        m_dictionaryWalk.reset();
        return;
    }
    std::unique_ptr<PendingTag> tag = TakeRecord(head);
    if (!tag)
        return;
    if (head->GetUserValue() != TABLE_STEP_MAIN && head->GetUserValue() != TABLE_STEP_MAIN_JOINED) {
        // A follow-up failed: the main set went through, so nothing of it is sent again.
        FinishRecord(std::move(tag), INT_MAX);
        return;
    }
    // Only leading parts answered with a RESPONSE count. With parts of 10 and 8 bindings where
    // only the first came back, answered is 10: an entry over bindings [0, 8) settles, while one
    // over [8, 12) stays pending.
    int answered = 0;
    for (const CSnmpRequest *p = head; p && p->GetPdu().GetPduType() == SNMP_PDU_RESPONSE;
         p = p->GetNextPart())
        answered += p->GetPdu().GetVarbindCount();
    FinishRecord(std::move(tag), answered);
}

// ---- Set ----------------------------------------------------------------------------------------

std::unique_ptr<CSnmpTableEngine::PendingTag> CSnmpTableEngine::TakeRecord(
    const CSnmpRequest *request)
{
    // Removes and returns the tag stored under the chain's last part, so each tag is answered
    // once; a chain without a tag gives null.
    const CSnmpRequest *last = lastPart(request);
    if (!last)
        return nullptr;
    auto it = m_records.find(last->GetRequestId());
    if (it == m_records.end())
        return nullptr;
    std::unique_ptr<PendingTag> tag = std::move(it->second);
    m_records.erase(it);
    return tag;
}

// Stores the tag under the new chain's last part, so the step that answers that chain finds it; a
// null tag stores nothing.
void CSnmpTableEngine::KeepRecord(const CSnmpRequest *request, std::unique_ptr<PendingTag> tag)
{
    const CSnmpRequest *last = lastPart(request);
    if (last && tag)
        m_records[last->GetRequestId()] = std::move(tag);
}

// Entries whose bindings all lie below answeredBindings are done on the device.
void CSnmpTableEngine::FinishRecord(std::unique_ptr<PendingTag> tag, int answeredBindings)
{
    // INT_MAX settles every entry.
    if (!tag)
        return;
    for (const PendingTag::Entry &e : tag->entries)
        if (e.end <= answeredBindings)
            Settle(e.instance, e.kind != PendingTag::Deleted, e.sent);
}

// The operator may have edited the row while its set was out: the device now holds what was sent,
// and what still differs from the list stays pending.
void CSnmpTableEngine::Settle(const QString &instance, bool held, const QString &sent)
{
    // First every pending mention of the instance goes, then the state is rebuilt from the list.
    // If the row is gone but the device holds it, that is a deletion of the sent text. If the row
    // is listed but the device lacks it, that is a creation. If the listed text differs from sent,
    // that is a change from sent: a row sent as "a\tb" and edited since to "a\tc" stays changed
    // with before text "a\tb".
    const auto sameInstance = [&](const QString &t) { return RowInstance(t) == instance; };
    m_deleted.removeIf(sameInstance);
    m_changed.removeIf(sameInstance);
    m_added.removeAll(instance);
    const int row = FindRow(instance);
    if (row < 0) {
        if (held)
            m_deleted.append(sent);
    } else if (!held) {
        m_added.append(instance);
    } else if (GetRowText(row) != sent) {
        m_changed.append(sent);
    }
}

void CSnmpTableEngine::AddPairs(CSnmpRequest *request, const CNameValueList &pairs,
                                const QString &instance, bool ownPart)
{
    for (int i = 0; i < pairs.size(); ++i) {
        if (ownPart)
            request->MakeRoom(request->GetMaxVarbinds());
        request->AddVarbind(pairs.names[i], m_control, pairs.values[i], instance);
    }
}

// Adds the bindings for one changed row, comparing its current text with the before text cell by
// cell. Returns 0 when the row is gone or nothing differs, and the caller drops the change.
// Returns 2 when the row has no text, so the change stays but nothing is recorded. Returns 1 when
// bindings were added.
int CSnmpTableEngine::AddChangedRow(CSnmpRequest *request, const QString &before)
{
    const QString instance0 = RowInstance(before);
    const int row = FindRow(instance0);
    if (row < 0)
        return 0;
    const QString now = GetRowText(row);
    if (now.isEmpty())
        return 2;
    // Each part carries the row text that the device holds once the part is answered.
    request->SetRowText(now);
    QStringView n(now);
    QStringView o(before);
    // Index cells make the row's instance, so both texts skip them before the columns are
    // compared.
    for (int i = 0, k = m_def.DefinedIndexCount(); i < k; ++i) {
        CTableDefinition::TakeCell(n);
        CTableDefinition::TakeCell(o);
    }
    bool first = true;
    bool sent = false;
    auto compare = [&](const QString &name, const QString &instance) {
        const QStringView cn = CTableDefinition::TakeCell(n);
        const QStringView co = CTableDefinition::TakeCell(o);
        // Equal cells and read-only objects send nothing, but both cells are still taken, so later
        // columns stay aligned.
        if (cn == co || GetObjectAccess(name) == 'R')
            return;
        // The B pairs go once, ahead of the first change, in a part of their own.
        if (first && !m_def.m_before.isEmpty()) {
            AddPairs(request, m_def.m_before, instance0);
            request->StartNewPart();
        }
        first = false;
        if (request->AddVarbind(name, m_control, CTableDefinition::UnescapeCell(cn), instance))
            sent = true;
        // The part opened after the B pairs gets the current row text here when it has none.
        if (request->GetRowText().isEmpty())
            request->SetRowText(now);
    };
    for (const QString &name : m_def.m_sets[0].m_columnObjects)
        compare(name, instance0);
    // Joined sets use the instances that the walk stored as item data. A row without them encodes
    // the instance from its own cells through a copy of the view, so n does not move.
    const QStringList instances =
        GetItemData(row).isEmpty() ? QStringList() : GetItemData(row).split(u'\t');
    for (size_t s = 1; s < m_def.m_sets.size(); ++s) {
        const QStringList &columns = m_def.m_sets[s].m_columnObjects;
        QString instance;
        if (s - 1 < size_t(instances.size())) {
            instance = instances[qsizetype(s - 1)];
        } else {
            QStringView probe = n;
            instance = m_def.EncodeRowInstance(int(s), probe, m_flags.codec);
        }
        // A set without an instance still takes its cells from both texts, keeping the next set
        // aligned.
        if (instance.isEmpty()) {
            for (qsizetype c = 0; c < columns.size(); ++c) {
                CTableDefinition::TakeCell(n);
                CTableDefinition::TakeCell(o);
            }
            continue;
        }
        for (const QString &name : columns)
            compare(name, instance);
    }
    if (!sent)
        return 0;
    // The P pairs follow the row's changes, at the set-0 instance.
    if (m_flags.sendPostPairs)
        AddPairs(request, m_def.m_post, instance0);
    return 1;
}

void CSnmpTableEngine::AddCreatedRow(CSnmpRequest *request, const QString &instance)
{
    const int row = FindRow(instance);
    if (row < 0)
        return;
    const QString text = GetRowText(row);
    if (text.isEmpty())
        return;
    request->StartNewPart();
    request->SetRowText(text);
    QStringView t(text);
    for (int i = 0, k = m_def.DefinedIndexCount(); i < k; ++i)
        CTableDefinition::TakeCell(t);
    for (const QString &name : m_def.m_sets[0].m_columnObjects) {
        if (t.isEmpty())
            break;
        const QStringView cell = CTableDefinition::TakeCell(t);
        if (!cell.isEmpty() && GetObjectAccess(name) != 'R')
            request->AddVarbind(name, m_control, CTableDefinition::UnescapeCell(cell), instance);
    }
    AddPairs(request, m_def.m_create, instance);
}

// Lays out one Set chain for all pending edits: deletions, then changes, then creations, each
// block in new parts. Every entry that added bindings is recorded with its range and, unless it is
// a deletion, the text sent, so the answer settles exactly what the device took.
void CSnmpTableEngine::BuildSetRequests(CSnmpRequest *request)
{
    if (!m_def.IsLoaded() || !request || m_def.m_sets.empty())
        return;
    auto tag = std::make_unique<PendingTag>();
    // An entry that added no binding is not recorded, so this Set does not settle it.
    auto record = [&](PendingTag::Kind kind, const QString &instance, int begin) {
        const int end = chainBindings(request);
        if (end <= begin)
            return;
        const QString sent =
            kind == PendingTag::Deleted ? QString() : GetRowText(FindRow(instance));
        tag->entries.append({kind, instance, sent, begin, end});
    };

    for (const QString &text : std::as_const(m_deleted)) {
        const QString instance = RowInstance(text);
        if (instance.isEmpty())
            continue;
        const int begin = chainBindings(request);
        AddPairs(request, m_def.m_delete, instance, true);
        record(PendingTag::Deleted, instance, begin);
    }

    if (!m_changed.isEmpty()) {
        request->StartNewPart();
        // Iterates a copy, since a change with nothing to send is removed from m_changed during
        // the loop.
        const QStringList changed = m_changed;
        for (const QString &before : changed) {
            const int begin = chainBindings(request);
            const int result = AddChangedRow(request, before);
            if (result == 0)
                m_changed.removeOne(before);
            else if (result == 1)
                record(PendingTag::Changed, RowInstance(before), begin);
        }
    }

    if (!m_added.isEmpty()) {
        request->StartNewPart();
        for (const QString &instance : std::as_const(m_added)) {
            const int begin = chainBindings(request);
            AddCreatedRow(request, instance);
            record(PendingTag::Added, instance, begin);
        }
        // With joined sets, creations need two more steps, so the chain's answer goes on to
        // ReadJoinedIndexes.
        if (m_def.m_sets.size() > 1) {
            // Every part carries the step, so the answer (read at the head) knows it.
            for (CSnmpRequest *p = request->GetHead(); p; p = p->GetNextPart())
                p->SetUserValue(TABLE_STEP_MAIN_JOINED);
        }
    }
    if (!tag->entries.isEmpty())
        KeepRecord(request, std::move(tag));
}

// Routes an answered Set to its next step. MAIN_JOINED reads the joined indexes of created rows;
// MAIN or SET_JOINED sends the P pairs of changed rows when enabled. The last step settles all
// entries.
void CSnmpTableEngine::OnSetAnswer(CSnmpRequest *head)
{
    const int step = head->GetUserValue();
    std::unique_ptr<PendingTag> tag = TakeRecord(head);
    CSnmpRequestOwner *session = head->GetSession();
    if (!tag) {
        // A set this engine did not record: everything it had pending went with it.
        if (step == TABLE_STEP_MAIN || step == TABLE_STEP_SET_JOINED || step == TABLE_STEP_POST)
            ClearPending();
        delete head;
        return;
    }
    if (step == TABLE_STEP_MAIN_JOINED) {
        CSnmpRequest *get = ReadJoinedIndexes(head, *tag);
        delete head;
        if (!get) {
            // No created row needs joined cells, so the Set is complete.
            FinishRecord(std::move(tag), INT_MAX);
            return;
        }
        KeepRecord(get, std::move(tag));
        Submit(get);
        return;
    }
    if ((step == TABLE_STEP_MAIN || step == TABLE_STEP_SET_JOINED) && m_flags.sendPostPairs
        && !m_def.m_post.isEmpty()) {
        auto *post = new CSnmpRequest(session, SNMP_PDU_SET, TABLE_STEP_POST);
        for (const PendingTag::Entry &e : std::as_const(tag->entries)) {
            if (e.kind == PendingTag::Changed)
                AddPairs(post, m_def.m_post, e.instance);
        }
        // The tag moves to the post request, whose answer arrives as TABLE_STEP_POST and settles
        // it.
        if (post->GetPdu().GetVarbindCount() > 0 || post->GetHead() != post) {
            delete head;
            KeepRecord(post, std::move(tag));
            Submit(post);
            return;
        }
        delete post;
    }
    delete head;
    FinishRecord(std::move(tag), INT_MAX);
}

// Step 1 answered: read the joined indexes of each new row at the instance the device took.
CSnmpRequest *CSnmpTableEngine::ReadJoinedIndexes(const CSnmpRequest *head, const PendingTag &sent)
{
    // Only defined index objects of the joined sets are read, each once.
    QStringList asked;
    QStringList names;
    for (size_t n = 1; n < m_def.m_sets.size(); ++n) {
        for (const QString &name : m_def.m_sets[n].m_indexObjects) {
            if (asked.contains(name) || !IsObjectDefined(name))
                continue;
            asked.append(name);
            names.append(name);
        }
    }
    auto *get = new CSnmpRequest(head->GetSession(), SNMP_PDU_GET, TABLE_STEP_READ_JOINED);
    for (const CSnmpRequest *part = head; part; part = part->GetNextPart()) {
        if (part->GetRowText().isEmpty() || part->GetPdu().GetVarbindCount() == 0)
            continue;
        // Only rows created by this set, even when the operator has deleted one since.
        const QString instance = RowInstance(part->GetRowText());
        const bool created =
            std::any_of(sent.entries.begin(), sent.entries.end(), [&](const PendingTag::Entry &e) {
                return e.kind == PendingTag::Added && e.instance == instance;
            });
        if (instance.isEmpty() || !created)
            continue;
        // One part per row, carrying its text, so SetJoinedCells reads each row's answers apart
        // from the others.
        get->StartNewPart();
        get->SetRowText(part->GetRowText());
        for (const QString &name : names)
            get->AddVarbind(name, m_control, QString(), instance);
    }
    // Null when no created row needs reading.
    if (get->GetPdu().GetVarbindCount() == 0 && get->GetHead() == get) {
        delete get;
        return nullptr;
    }
    return get;
}

// Step 2 answered: set the joined cells of each new row at the instances the answer gives.
void CSnmpTableEngine::SetJoinedCells(CSnmpRequest *head)
{
    // The tag left by ReadJoinedIndexes is taken here and moved on to the Set of joined cells.
    std::unique_ptr<PendingTag> tag = TakeRecord(head);
    auto *set = new CSnmpRequest(head->GetSession(), SNMP_PDU_SET, TABLE_STEP_SET_JOINED);
    // The row text holds the index cells, the set-0 columns, then each joined set's columns; skip
    // reaches the first joined cell.
    const int skip = m_def.DefinedIndexCount() + int(m_def.m_sets[0].m_columnObjects.size());
    for (const CSnmpRequest *part = head; part; part = part->GetNextPart()) {
        if (part->GetRowText().isEmpty())
            continue;
        set->StartNewPart();
        set->SetRowText(part->GetRowText());
        const QString text = part->GetRowText();
        QStringView rest(text);
        for (int i = 0; i < skip; ++i)
            CTableDefinition::TakeCell(rest);
        for (size_t n = 1; n < m_def.m_sets.size(); ++n) {
            // Each part's answers give the instance the device took for each joined set at this
            // row's instance. A set without one sends nothing, but its cells are still taken.
            const QString instance = AnswerInstance(int(n), part, RowInstance(text));
            for (const QString &name : m_def.m_sets[n].m_columnObjects) {
                const QStringView cell = CTableDefinition::TakeCell(rest);
                if (instance.isEmpty() || GetObjectAccess(name) == 'R')
                    continue;
                set->AddVarbind(name, m_control, CTableDefinition::UnescapeCell(cell), instance);
            }
        }
    }
    delete head;
    // With nothing to set, every entry settles now. Otherwise the answer arrives as SET_JOINED and
    // goes on to the post pairs or settles.
    if (set->GetPdu().GetVarbindCount() == 0 && set->GetHead() == set) {
        delete set;
        FinishRecord(std::move(tag), INT_MAX);
        return;
    }
    KeepRecord(set, std::move(tag));
    Submit(set);
}
