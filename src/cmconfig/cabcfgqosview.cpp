/*
 * Presents class-of-service records as a list page whose rows are seven tab-separated cells in the
 * column order of kColumnBits, plus the dialog that edits one row. OnLoad turns each record into
 * row text, leaving a cell empty when its flag bit is clear. OnStore parses rows back into records
 * and flags through StoreRows. AskRow reruns the dialog until the class id is unique, and PlaceOf
 * keeps the rows ordered by the value of the first cell. The dialog checks each field's range
 * before it hands back the row text.
 */
#include "cmconfig/cabcfgqosview.h"

#include "cmconfig/cabcfgdoc.h"
#include "platform/dialogs.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {
// Column order of the list and the dialog's row text, with the record's bits.
constexpr uint32_t kColumnBits[7] = {COS_CLASS_ID, COS_PRIORITY, COS_MAX_BURST, COS_MAX_DS_RATE,
                                     COS_MAX_US_RATE, COS_MIN_US_RATE, COS_PRIVACY};

// Column 6, and any index past it, reads privacy; the indices must match kColumnBits and the
// dialog's cell order.
uint32_t cellValue(const cos_entry &e, int column)
{
    switch (column) {
    case 0: return e.class_id;
    case 1: return e.priority;
    case 2: return e.max_burst;
    case 3: return e.max_ds_rate;
    case 4: return e.max_us_rate;
    case 5: return e.min_us_rate;
    default: return e.privacy;
    }
}

// Class id, priority and privacy are cut to 8 bits; Validate limits them to 16, 7 and 1, so values
// entered in the dialog fit.
void setCell(cos_entry &e, int column, uint32_t v)
{
    switch (column) {
    case 0: e.class_id = uint8_t(v); break;
    case 1: e.priority = uint8_t(v); break;
    case 2: e.max_burst = v; break;
    case 3: e.max_ds_rate = v; break;
    case 4: e.max_us_rate = v; break;
    case 5: e.min_us_rate = v; break;
    default: e.privacy = uint8_t(v); break;
    }
}
} // namespace

void CCabCfgQoSListView::InsertColumns()
{
    AddColumn(QStringLiteral("Class ID "), 55);
    AddColumn(QStringLiteral(" Upstream Priority "), 110);
    AddColumn(QStringLiteral("Upstream Maximum Burst"), 145);
    AddColumn(QStringLiteral("Downstream Maximum Rate"), 145);
    AddColumn(QStringLiteral(" Upstream Maximum Rate "), 140);
    AddColumn(QStringLiteral("Upstream Minimum Rate"), 130);
    AddColumn(QStringLiteral("Privacy"), 70);
    SetColumnCount(7);
}

QString CCabCfgQoSListView::CapacityMessage() const
{
    return QStringLiteral("Maximum QOS classes are defined!");
}

// Matching compares the values of the first cells; skip excludes the row under edit, and the
// default -1 excludes none.
bool CCabCfgQoSListView::ClassIdExists(const QString &rowText, int skip) const
{
    const qint64 id = FirstCellValue(rowText);
    for (int r = 0; r < GetRowCount(); ++r)
        if (r != skip && FirstCellValue(GetRowText(r)) == id)
            return true;
    return false;
}

// Returns the first row whose id is strictly greater, so the list stays ascending. For ids 2, 5
// and 9, a row with id 6 goes to index 2; on an empty list it goes to 0.
int CCabCfgQoSListView::SortedIndex(const QString &rowText) const
{
    const qint64 id = FirstCellValue(rowText);
    for (int r = 0; r < GetRowCount(); ++r)
        if (FirstCellValue(GetRowText(r)) > id)
            return r;
    return GetRowCount();
}

std::optional<QString> CCabCfgQoSListView::RunDialog(const QString &initial)
{
    return RunEditDialog<CCabCfgQoSEditDlg>(initial);
}

std::optional<QString> CCabCfgQoSListView::AskRow(const QString &initial, int editing)
{
    QString text = initial;
    while (true) {
        const std::optional<QString> row = RunDialog(text);
        // An empty row is treated like a cancel.
        if (!row || row->isEmpty())
            return std::nullopt;
        if (!ClassIdExists(*row, editing))
            return row;
        // After the duplicate warning the dialog reopens with the rejected entries, so the user
        // only has to change the id.
        messageBox(this, QStringLiteral("Class of service already defined!"), QString(), MB_OK);
        text = *row;
    }
}

// The editing index is ignored, so an edited class whose id changed moves to its new sorted place.
int CCabCfgQoSListView::PlaceOf(const QString &row, int) const
{
    return SortedIndex(row);
}

LRESULT CCabCfgQoSListView::OnLoad()
{
    // The list is cleared first so that a reload never appends to old rows.
    GetListCtrl()->clear();
    const conf_info &c = Conf();
    // Without the CFG_COS flag the page stays empty.
    if (!(c.flags & CFG_COS))
        return 1;
    // The loop is also capped at CFG_MAX_COS, so a larger cos_count cannot index past the arrays.
    for (uint32_t k = 0; k < c.cos_count && k < CFG_MAX_COS; ++k) {
        QStringList cells;
        // A field whose flag bit is clear becomes an empty cell. For example, a record holding
        // only class id 3 and priority 1 gives "3\t1\t\t\t\t\t".
        for (int col = 0; col < 7; ++col)
            cells << ((c.cos_flags[k] & kColumnBits[col]) ? QString::number(cellValue(c.cos[k], col)) : QString());
        AddRow(cells.join(QLatin1Char('\t')));
    }
    return 1;
}

LRESULT CCabCfgQoSListView::OnStore()
{
    conf_info &c = Conf();
    StoreRows(c.cos, c.cos_count, CFG_COS, CFG_MAX_COS, [&c](int i, const QString &text) {
        const QStringList cells = text.split(QLatin1Char('\t'));
        // Flags are rebuilt from the cells alone: a non-empty cell sets its bit and stores its
        // value, while empty or missing cells leave their bits clear.
        c.cos_flags[i] = 0;
        for (int col = 0; col < 7 && col < cells.size(); ++col) {
            if (cells[col].isEmpty())
                continue;
            c.cos_flags[i] |= kColumnBits[col];
            setCell(c.cos[i], col, uint32_t(CfgLeadingNumber(cells[col])));
        }
    });
    return 1;
}

CCabCfgQoSEditDlg::CCabCfgQoSEditDlg(QWidget *parent, const QString &initial)
    : CCabCfgEditDlg(parent, 10136, QStringLiteral("Quality of Service Parameters"))
{
    m_classId = AddField(1206, QStringLiteral("Class ID"));
    m_priority = AddField(1207, QStringLiteral("Upstream Priority"));
    m_burst = AddField(1208, QStringLiteral("Upstream Maximum Burst"));
    m_dsRate = AddField(1210, QStringLiteral("Maximum Downstream Rate"));
    m_usRate = AddField(1211, QStringLiteral("Maximum Upstream Rate"));
    m_minRate = AddField(1212, QStringLiteral("Minimum Upstream Rate"));
    m_privacy = AddField(1209, QStringLiteral("Baseline Privacy"));
    AddButtons();
    const QStringList cells = initial.split(QLatin1Char('\t'));
    // Maps cell positions to fields in list column order, which is not the order the fields were
    // added; cells past the end leave their fields empty.
    QLineEdit *const order[7] = {m_classId, m_priority, m_burst, m_dsRate, m_usRate, m_minRate, m_privacy};
    for (int i = 0; i < 7 && i < cells.size(); ++i)
        order[i]->setText(cells[i]);
}

bool CCabCfgQoSEditDlg::Validate()
{
    const unsigned okCancel = MB_OKCANCEL;
    const QString id = m_classId->text();
    // The class id is the only required field and must be 1 to 16.
    if (id.isEmpty())
        return Refuse(m_classId, QStringLiteral("Please enter the Class Id (1-16)"));
    if (!CfgAllDigits(id))
        return Refuse(m_classId, QStringLiteral("Please enter the Class Id in the range (1-16)"));
    if (!CfgUnsigned(id, 16) || CfgLeadingNumber(id) < 1)
        return Refuse(m_classId, QStringLiteral("Please enter a valid value for the Class Id (1-16)"));
    struct Check
    {
        QLineEdit *edit;
        quint32 max;
        const char *notDigits;
        const char *tooLarge;
        unsigned style;
    };
    const char *const rateTooLarge = "Invalid value ! Please enter a value in the range (0-4294967295).";
    // Each check tests for digits first and then for the upper bound; only privacy's messages use
    // a plain OK box.
    const Check checks[] = {
        {m_priority, 7, "Invalid Value ! Please enter a valid value (0-7)",
         "Invalid value for Priority ! Please enter a value in the range (0-7)", okCancel},
        {m_burst, 65535, "Invalid data! Please enter a value in the range 0-65535",
         "Invalid Value ! Please enter the valid data(0-65535)", okCancel},
        {m_dsRate, 0xFFFFFFFFu, "Invalid value ! Please enter a positive number.", rateTooLarge, okCancel},
        {m_usRate, 0xFFFFFFFFu, "Invalid value for Maximum Upstream Rate ! Please enter a positive number.", rateTooLarge,
         okCancel},
        {m_minRate, 0xFFFFFFFFu, "Invalid value for Minimum Upstream Rate ! Please enter positive number.", rateTooLarge,
         okCancel},
        {m_privacy, 1, "Please enter a valid number for the baseline privacy (1 or 0)",
         "Please enter a valid value for the baseline privacy (1 or 0)", MB_OK},
    };
    for (const Check &c : checks) {
        const QString text = c.edit->text();
        // The other fields are optional; an empty one reaches OnStore as an empty cell, so its
        // flag stays clear.
        if (text.isEmpty())
            continue;
        if (!CfgAllDigits(text))
            return Refuse(c.edit, QString::fromLatin1(c.notDigits), c.style);
        if (!CfgUnsigned(text, c.max))
            return Refuse(c.edit, QString::fromLatin1(c.tooLarge), c.style);
    }
    // The row text follows the column order and keeps empty fields as empty cells, so every value
    // stays at its fixed position.
    m_result = QStringList{id, m_priority->text(), m_burst->text(), m_dsRate->text(), m_usRate->text(),
                           m_minRate->text(), m_privacy->text()}
                   .join(QLatin1Char('\t'));
    return true;
}
