// The table engine shared by the table view, the table on a list control and the bound list box:
// it holds the definition and the rows, walks the table with get-next (and get, for joined sets),
// keeps the rows created, changed and deleted locally, and turns them into ordered set requests.
// It knows no widget: an adapter shows its rows and tells it about the operator's edits.
#pragma once

#include "snmpui/tabledef.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CSnmpRequest;
class CSnmpRequestOwner;
class CSnmpTableControl;
class OidLookupWalk;
struct OidDefinition;

// Request step codes, kept in the request's user value.
constexpr int TABLE_STEP_MAIN = 0;        // the walk, and the main set
constexpr int TABLE_STEP_MAIN_JOINED = 1; // the main set when rows are created in a joined table
constexpr int TABLE_STEP_READ_JOINED = 2; // the get of the joined indexes of new rows
constexpr int TABLE_STEP_SET_JOINED = 3;  // the set of the joined cells of new rows
constexpr int TABLE_STEP_POST = 4;        // the follow-up set of the P pairs

// Check-box state of a row (the list's state image).
constexpr int ROW_CHECK_NONE = 0;
constexpr int ROW_CHECK_OFF = 1;
constexpr int ROW_CHECK_ON = 2;

// Where the three engines differ.
struct CTableEngineFlags
{
    bool sendPostPairs = true; // P pairs after changed rows and again in a follow-up set
    bool checkBoxes = false; // walked and added rows start unchecked; OnDelete deletes checked rows
    bool readColumns = true; // H, ALIGN and WIDTH are read; rows keep only the shown columns
    bool writeWidths = false; // the adapter writes <id>WIDTH back (WriteWidths)
    CIndexCodecFlags codec;   // integer index cells formatted, other index cells converted
};

// What the adapter hears. An "about to" call comes just before the engine's rows change (an item
// model needs it), the plain call just after.
class CTableEngineObserver
{
public:
    virtual ~CTableEngineObserver() = default;
    virtual void OnDefinitionLoaded() {
    } // columns are known (also after a syntax error: not loaded)
    virtual void OnRowsAboutToBeCleared() {}
    virtual void OnRowsCleared() {}
    virtual void OnRowAboutToBeInserted(int row) { (void)row; }
    virtual void OnRowInserted(int row) { (void)row; }
    virtual void OnRowReplaced(int row) { (void)row; }
    virtual void OnRowAboutToBeRemoved(int row) { (void)row; }
    virtual void OnRowRemoved(int row) { (void)row; }
    virtual void OnCheckChanged(int row) { (void)row; }
    // A row the operator added or edited: the adapter selects it.
    virtual void OnRowEdited(int row) { (void)row; }
};

class CSnmpTableEngine
{
public:
    // control: the bound control whose requests the engine fills (the first binding of each
    // request names it, so the session hands the answers back to it).
    CSnmpTableEngine(CSnmpTableControl *control, const CTableEngineFlags &flags,
                     CTableEngineObserver *observer = nullptr);
    ~CSnmpTableEngine();
    CSnmpTableEngine(const CSnmpTableEngine &) = delete;
    CSnmpTableEngine &operator=(const CSnmpTableEngine &) = delete;

    void SetObserver(CTableEngineObserver *observer) { m_observer = observer; }
    const CTableEngineFlags &Flags() const { return m_flags; }

    // ---- Definition ---------------------------------------------------------------------------
    // The key is the control's id; section as the adapter computed it.
    void LoadDefinition(const QString &section, QString &definition);
    bool IsDefinitionLoaded() const { return m_def.IsLoaded(); }
    const CTableDefinition &Definition() const { return m_def; }
    // Shown columns (headers); -1 until a definition was read.
    int GetColumnCount() const { return m_columnCount; }
    // Writes <id>WIDTH ("%d" joined by ","), only when the definition loaded under a non-empty
    // section; false when nothing was written.
    bool WriteWidths(const QList<int> &widths) const;

    // ---- Session side -------------------------------------------------------------------------
    // Empties rows and pending lists and adds the walk bindings; nothing unless loaded.
    void AddToGetRequest(CSnmpRequest *request);
    bool IsModified() const;
    // Deletions, changes, creations, in that order (step 0, or 1 for new rows of joined tables).
    void BuildSetRequests(CSnmpRequest *request);
    // Every answered request of this engine; the engine owns it from here.
    void OnSnmpResponse(CSnmpRequest *head);
    // A request of this engine that the session dropped (refused or timed out). For a set, the
    // pending entries whose parts were all answered leave the pending lists; the rest stay.
    void OnRequestDropped(const CSnmpRequest *head);
    // Where follow-up requests go: the request's session unless a sink is set (tests).
    using RequestSink = std::function<void(CSnmpRequest *)>;
    void SetRequestSink(RequestSink sink) { m_sink = std::move(sink); }
    // Where walked rows are offered before they are shown (default: the session's NotifyValue).
    using RowFilter = std::function<bool(QString &row)>;
    void SetRowFilter(RowFilter filter) { m_rowFilter = std::move(filter); }

    // ---- Rows ---------------------------------------------------------------------------------
    int GetRowCount() const { return int(m_rows.size()); }
    // The whole row: one cell per column joined by single TABs.
    QString GetRowText(int row) const;
    QString GetCell(int row, int column) const;
    // Instances of the further column sets (walked rows of joined tables), joined by TAB.
    QString GetItemData(int row) const;
    int GetCheckState(int row) const;
    void SetCheckState(int row, int state);
    // A click on the check box: 2 <-> 1, anything else becomes 1.
    void ToggleCheck(int row);

    // The set-0 instance of a row text; empty when it has none.
    QString RowInstance(const QString &rowText) const;
    int FindRow(const QString &instance) const;
    // -1 for a row whose index cells give no instance, or whose instance is already shown.
    int AddRow(const QString &text);
    int AddOrUpdateRow(const QString &text);
    // Records the deletion (or forgets a pending creation); 1, or -1 when the row has no text.
    int DeleteRow(int row);
    // Deletes the checked rows of one snapshot, each once; the number deleted.
    int DeleteCheckedRows();
    // Removes a row without bookkeeping.
    void RemoveItem(int row);

    // ---- Pending lists ------------------------------------------------------------------------
    const QStringList &DeletedRows() const { return m_deleted; }
    const QStringList &AddedRows() const { return m_added; }
    const QStringList &ChangedRows() const { return m_changed; }
    void ClearPending();

    // One answered binding (defined where the walk reads answers).
    struct Answer;

private:
    struct Row
    {
        // The cells kept (see SplitCells) in one text joined by TAB, and where each begins: a
        // walk keeps thousands of rows of tens of cells.
        QString text;
        QList<qsizetype> starts;
        QString itemData;
        int check = ROW_CHECK_NONE;
        mutable QString instance; // set-0 instance, computed on first use
        mutable bool instanceKnown = false;
    };
    struct PendingTag;
    using Records = std::map<std::uint32_t, std::unique_ptr<PendingTag>>;

    void Submit(CSnmpRequest *head);
    bool Offer(CSnmpRequest *head, QString &row);
    void ClearRows();
    int InsertRow(int at, const QString &text, const QString &itemData, int check);
    QStringList SplitCells(const QString &text) const;
    void SetCells(Row &r, const QString &text) const;

    void OnWalkAnswer(CSnmpRequest *head);
    void OnJoinedGetAnswer(CSnmpRequest *head);
    // Deletes the answer and submits the walk's next step.
    void ContinueWalk(CSnmpRequest *head);
    void SubmitNextStep(CSnmpRequestOwner *session);
    void AddWalkBindings(CSnmpRequest *request) const;
    bool PassesFilter(const QVector<Answer> &answers, const QString &instance) const;
    // Dictionary OIDs (less ".0") of the walk's columns and filters, read once per walk.
    void ReadWalkBases();
    // The definitions of the walk's columns, looked up again only when the dictionary changed
    // (a table of thousands of rows formats its columns the same way row after row).
    const std::vector<std::shared_ptr<const OidDefinition>> &ColumnDefinitions();
    QString AnswerInstance(int set, const CSnmpRequest *first, const QString &rowInstance) const;
    void OnSetAnswer(CSnmpRequest *head);
    CSnmpRequest *ReadJoinedIndexes(const CSnmpRequest *head, const PendingTag &sent);
    void SetJoinedCells(CSnmpRequest *head);
    void AddPairs(CSnmpRequest *request, const CNameValueList &pairs, const QString &instance,
                  bool ownPart = false);
    int AddChangedRow(CSnmpRequest *request, const QString &before);
    void AddCreatedRow(CSnmpRequest *request, const QString &instance);
    const QString &InstanceOf(int row) const;
    QString NormalizeRow(const QString &text) const;
    void FinishRecord(std::unique_ptr<PendingTag> tag, int answeredBindings);
    // The device holds sent at instance (held), or no row there: what still differs stays pending.
    void Settle(const QString &instance, bool held, const QString &sent);
    std::unique_ptr<PendingTag> TakeRecord(const CSnmpRequest *request);
    void KeepRecord(const CSnmpRequest *request, std::unique_ptr<PendingTag> tag);

    CSnmpTableControl *m_control = nullptr;
    CTableEngineFlags m_flags;
    CTableEngineObserver *m_observer = nullptr;
    CTableDefinition m_def;
    int m_columnCount = -1;
    std::vector<Row> m_rows;
    QString m_rowText;
    QString m_walkInstance;
    QStringList m_walkAnswerOids; // the OIDs the walk's last answer brought, in binding order
    QStringList m_deleted;
    QStringList m_added;
    QStringList m_changed;
    RequestSink m_sink;
    RowFilter m_rowFilter;
    Records m_records;
    std::vector<bool> m_joinedAsked; // further sets asked by the get of the row being built
    QStringList m_columnBases;
    QStringList m_filterBases;
    QList<int> m_columnBaseIds; // sub-identifiers of each base; -1: not checked
    QList<int> m_filterBaseIds;
    int m_walkControlId = INT_MIN; // the control's id, read once per walk
    std::vector<std::shared_ptr<const OidDefinition>> m_columnDefinitions;
    quint64 m_columnDefinitionsVersion = 0;
    // From the walk's first request to its end: the dictionary file is not checked row by row.
    std::unique_ptr<OidLookupWalk> m_dictionaryWalk;
};
