/*
 * Binds a combo box to one MIB object and keeps an index from item text to row, so exact lookups
 * stay cheap. FindExact builds the index lazily; rows appended at its end extend it in place, and
 * any other model change marks it stale. Bind splits the settings value into the object name and
 * an optional list-source name, then fills the list with the object's enumeration labels or a
 * "{None}" entry. Whether the selection changed is judged by comparing the selected text with a
 * baseline taken by SetModify.
 */
#include "snmpui/snmpcmb.h"

#include "comm/oiddict.h"
#include "comm/snmpreq.h"
#include "comm/snmputility.h"
#include "platform/chartext.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/strings.h"

#include <QComboBox>

namespace {

const QString kNone = QStringLiteral("{None}");

bool isSeparator(QChar c)
{
    return chartext::isBlank(c) || c == QLatin1Char(',');
}

} // namespace

CSnmpComboBox::~CSnmpComboBox() = default;

bool CSnmpComboBox::Attach(QComboBox *combo)
{
    if (!AttachWindow(combo))
        return false;
    WatchItems(combo);
    return true;
}

void CSnmpComboBox::WatchItems(QComboBox *combo)
{
    // Connections to an earlier model are dropped first, so its signals can no longer mark this
    // index stale.
    for (QMetaObject::Connection &c : m_watch)
        disconnect(c);
    m_itemsStale = true;
    QAbstractItemModel *model = combo->model();
    const auto stale = [this] { m_itemsStale = true; };
    // Rows appended to an up-to-date index join it; any other change makes it stale.
    m_watch[0] = connect(model, &QAbstractItemModel::rowsInserted, this,
                         [this](const QModelIndex &parent, int first, int last) {
                             // An insertion extends the index only when the index is current, the
                             // rows are top-level and they land exactly at its end. With 10
                             // indexed rows, an insert at row 10 is indexed, while one at row 3
                             // makes the index stale.
                             if (m_itemsStale || parent.isValid() || first != m_indexedRows)
                                 m_itemsStale = true;
                             else
                                 IndexRows(first, last);
                         });
    m_watch[1] = connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    m_watch[2] = connect(model, &QAbstractItemModel::dataChanged, this, stale);
    m_watch[3] = connect(model, &QAbstractItemModel::modelReset, this, stale);
    m_watch[4] = connect(model, &QAbstractItemModel::layoutChanged, this, stale);
}

void CSnmpComboBox::IndexRows(int first, int last) const
{
    QComboBox *c = Combo();
    for (int row = first; c && row <= last; ++row) {
        const QString text = c->itemText(row);
        // A duplicate text keeps its first row.
        if (!m_items.contains(text))
            m_items.insert(text, row);
    }
    m_indexedRows = last + 1;
}

bool CSnmpComboBox::SubclassDlgItem(int id, QWidget *parent)
{
    return Attach(qobject_cast<QComboBox *>(childById(parent, id)));
}

QComboBox *CSnmpComboBox::Combo() const
{
    return qobject_cast<QComboBox *>(GetWindow());
}

int CSnmpComboBox::FindExact(const QString &text) const
{
    QComboBox *c = Combo();
    if (!c)
        return -1;
    // The index is rebuilt when it is stale or its row count differs from the list's; an empty
    // list calls IndexRows(0, -1), which indexes nothing and sets the count to 0.
    if (m_itemsStale || m_indexedRows != c->count()) {
        m_items.clear();
        IndexRows(0, c->count() - 1);
        m_itemsStale = false;
    }
    return m_items.value(text, -1);
}

bool CSnmpComboBox::AddChoice(const QString &text)
{
    QComboBox *c = Combo();
    if (!c || FindExact(text) >= 0)
        return false;
    c->addItem(text);
    return true;
}

void CSnmpComboBox::Bind(const QString &value)
{
    qsizetype i = 0;
    // The name runs up to the first blank or comma, and the separators after it are skipped. The
    // list source then runs to the next blank only, so "ifType, ifList extra" gives the name
    // ifType and the source ifList.
    while (i < value.size() && !isSeparator(value[i]))
        ++i;
    const QString name = value.left(i);
    // An empty name shows string 15 and leaves the earlier binding as it was.
    if (name.isEmpty()) {
        messageBox(GetWindow(), loadString(15), QString(), MB_OK | MB_ICONSTOP);
        return;
    }
    m_objectName = name;
    while (i < value.size() && isSeparator(value[i]))
        ++i;
    qsizetype end = i;
    while (end < value.size() && !chartext::isBlank(value[end]))
        ++end;
    m_listSource = value.mid(i, end - i);
    m_access = GetObjectAccess(m_objectName);

    QComboBox *combo = Combo();
    if (combo) {
        if (m_listSource.isEmpty()) {
            const auto definition = LookupOidDefinition(m_objectName);
            for (const OidEnumItem &item : definition->list) {
                // Labels already in the list are not added twice.
                if (FindExact(item.label) >= 0)
                    continue;
                combo->addItem(item.label);
                // Found again: a sorted combo box may have put it anywhere.
                if (combo->currentIndex() < 0)
                    combo->setCurrentIndex(FindExact(item.label));
            }
        } else if (m_access != 'M') {
            // No "{None}" entry is added for an object with access 'M'.
            if (FindExact(kNone) < 0)
                combo->addItem(kNone);
            combo->setCurrentIndex(FindExact(kNone));
        }
    }
    // A text taken before binding is selected again, and the result then counts as unchanged.
    if (!m_currentText.isEmpty())
        SelectText(m_currentText);
    SetModify(false);
}

void CSnmpComboBox::AddToGetRequest(CSnmpRequest *request)
{
    if (request && IsBound() && m_access != 'I')
        request->AddVarbind(m_objectName, this);
}

void CSnmpComboBox::AddToSetRequest(CSnmpRequest *request)
{
    QComboBox *combo = Combo();
    // Nothing is sent when there is no selection.
    if (!request || !IsBound() || m_access == 'R' || !combo || combo->currentIndex() < 0)
        return;
    request->AddVarbind(m_objectName, this, GetText());
}

void CSnmpComboBox::SelectText(const QString &text)
{
    QComboBox *combo = Combo();
    // An empty text or a single space becomes "{None}". An unknown text is appended and then
    // selected, so any answer can be shown.
    const QString t = (text.isEmpty() || text == QLatin1String(" ")) ? kNone : text;
    if (combo) {
        int at = FindExact(t);
        if (at < 0) {
            combo->addItem(t);
            at = FindExact(t);
        }
        combo->setCurrentIndex(at);
    }
    m_currentText = t;
}

QString CSnmpComboBox::GetText()
{
    const QString selected = SelectedItem().value_or(QString());
    m_currentText = selected;
    // "{None}" goes to the device as an empty string, while m_currentText keeps "{None}".
    return selected == kNone ? QString() : selected;
}

// The unchanged selection is kept by its text: a sorted list that gains entries later moves the
// selected row without anything being changed.
std::optional<QString> CSnmpComboBox::SelectedItem() const
{
    QComboBox *combo = Combo();
    if (!combo || combo->currentIndex() < 0)
        return std::nullopt;
    return combo->itemText(combo->currentIndex());
}

bool CSnmpComboBox::GetModify() const
{
    // Two empty optionals compare equal, so having no selection both at the baseline and now
    // counts as unchanged.
    return m_forcedModified || SelectedItem() != m_baseline;
}

void CSnmpComboBox::SetModify(bool modified)
{
    m_forcedModified = modified;
    // SetModify(true) forces the modified state until the next SetModify(false).
    m_baseline = SelectedItem();
}

void CSnmpComboBox::FormatAnswer(QString &text) const
{
    FormatObjectValue(m_objectName, text);
}

void CSnmpComboBox::TakeAnswer(const QString &text)
{
    SelectText(text);
    SetModify(false);
}
