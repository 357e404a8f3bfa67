/*
 * Provides the editor's three list pages (CPE MAC addresses, SNMP access entries, MIB objects) and
 * their edit dialogs. CCabCfgBaseListView holds one row per entry. A row's cells come from
 * tab-separated text, and column 0 also keeps a byte copy of the record's entry as read. Add, Edit
 * and Delete change the rows and mark the document modified; OnLoad fills the rows from conf_info,
 * and OnStore writes them back through StoreRows. Each dialog derives from CCabCfgEditDlg, whose
 * OK runs Validate; a valid entry leaves its row text in m_result.
 */
#include "cmconfig/cabcfglistview.h"

#include "cmconfig/cabcfgdoc.h"
#include "codec/berconv.h"
#include "codec/codecreport.h"
#include "comm/snmputility.h"
#include "platform/controls.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

// ---- CCabCfgEditDlg ------------------------------------------------------------------------------

CCabCfgEditDlg::CCabCfgEditDlg(QWidget *parent, int id, const QString &caption) : QDialog(parent)
{
    setControlId(this, id);
    setWindowTitle(caption);
    m_grid = new QGridLayout(this);
}

QLineEdit *CCabCfgEditDlg::AddField(int id, const QString &label)
{
    // Each field takes the next free row, with its label in column 0 and its edit in column 1.
    const int row = m_grid->rowCount();
    auto *edit = new QLineEdit(this);
    setControlId(edit, id);
    m_grid->addWidget(new QLabel(label, this), row, 0);
    m_grid->addWidget(edit, row, 1);
    return edit;
}

void CCabCfgEditDlg::AddButtons()
{
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    setControlId(ok, 1);
    setControlId(cancel, 2);
    ok->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    // The button row spans both columns below the last field.
    m_grid->addLayout(row, m_grid->rowCount(), 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &CCabCfgEditDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns false so that a Validate can end with return Refuse(...).
bool CCabCfgEditDlg::Refuse(QWidget *control, const QString &message, unsigned style)
{
    messageBox(this, message, QString(), style);
    if (control)
        control->setFocus();
    return false;
}

void CCabCfgEditDlg::OnOK()
{
    // Cleared first so a refused Validate leaves no result; the dialog stays open until Validate
    // returns true.
    m_result.clear();
    if (Validate())
        accept();
}

// ---- CCabCfgBaseListView --------------------------------------------------------------------------

CCabCfgBaseListView::CCabCfgBaseListView(CCabCfgFrame *frame, QWidget *parent) : CCabCfgFormView(frame, parent)
{
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    setControlId(m_list, 1199);
    m_list->setRootIsDecorated(false);
    // There are no columns until OnInitialUpdate calls the subclass's InsertColumns.
    m_list->setColumnCount(0);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    struct Button
    {
        int id;
        const char *text;
        void (CCabCfgBaseListView::*handler)();
    };
    const Button list[] = {{1200, "Add", &CCabCfgBaseListView::OnAdd},
                           {1377, "Edit", &CCabCfgBaseListView::OnEdit},
                           {1201, "Delete", &CCabCfgBaseListView::OnDelete}};
    for (const Button &b : list) {
        auto *button = new QPushButton(QString::fromLatin1(b.text), this);
        setControlId(button, b.id);
        buttons->addWidget(button);
        // Each button calls its handler through the member pointer in the table.
        connect(button, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
    }
    buttons->addStretch(1);
}

void CCabCfgBaseListView::OnInitialUpdate()
{
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    InsertColumns();
}

void CCabCfgBaseListView::AddColumn(const QString &heading, int width)
{
    const int column = m_list->columnCount();
    m_list->setColumnCount(column + 1);
    m_list->headerItem()->setText(column, heading);
    m_list->header()->resizeSection(column, width);
}

int CCabCfgBaseListView::AddRow(const QString &text, const QByteArray &entry)
{
    return InsertRowAt(GetRowCount(), text, entry);
}

int CCabCfgBaseListView::InsertRowAt(int index, const QString &text, const QByteArray &entry)
{
    const QStringList cells = text.split(QLatin1Char('\t'));
    auto *item = new QTreeWidgetItem;
    for (int c = 0; c < cells.size() && c < std::max(m_columns, 1); ++c)
        item->setText(c, cells[c]);
    // The entry bytes ride on column 0 as user data, and GetRowEntry reads them back.
    item->setData(0, Qt::UserRole, entry);
    // Example: with 3 rows, index -1 becomes 0 and 9 becomes 3, an append; the clamped index is
    // returned.
    index = std::clamp(index, 0, GetRowCount());
    m_list->insertTopLevelItem(index, item);
    return index;
}

QString CCabCfgBaseListView::GetRowText(int row) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    if (!item)
        return QString();
    QStringList cells;
    // Rejoins exactly m_columns cells with tabs, so a row reads back as the text InsertRowAt
    // split.
    for (int c = 0; c < m_columns; ++c)
        cells << item->text(c);
    return cells.join(QLatin1Char('\t'));
}

QByteArray CCabCfgBaseListView::GetRowEntry(int row) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toByteArray() : QByteArray();
}

int CCabCfgBaseListView::GetSelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // Returns the lowest selected index, or -1 when nothing is selected.
    int first = -1;
    for (QTreeWidgetItem *item : selected) {
        const int row = m_list->indexOfTopLevelItem(item);
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

void CCabCfgBaseListView::SelectRow(int row)
{
    m_list->clearSelection();
    // An index out of range only clears the selection.
    if (QTreeWidgetItem *item = m_list->topLevelItem(row)) {
        item->setSelected(true);
        m_list->setCurrentItem(item);
    }
}

void CCabCfgBaseListView::DeleteRow(int row)
{
    delete m_list->takeTopLevelItem(row);
}

int CCabCfgBaseListView::GetRowCount() const
{
    return m_list->topLevelItemCount();
}

qint64 CCabCfgBaseListView::FirstCellValue(const QString &rowText)
{
    return CfgLeadingNumber(rowText.section(QLatin1Char('\t'), 0, 0));
}

int CCabCfgBaseListView::PlaceOf(const QString &, int editing) const
{
    // Edited entries keep their place: the modem applies them in file order.
    return editing >= 0 ? editing : GetRowCount();
}

void CCabCfgBaseListView::OnAdd()
{
    // A full list refuses before any dialog opens.
    if (GetRowCount() >= Capacity()) {
        messageBox(this, CapacityMessage(), QString(), MB_OK);
        return;
    }
    const std::optional<QString> row = AskRow(QString(), -1);
    // No result, or empty text, adds nothing and leaves the modified flag alone.
    if (!row || row->isEmpty())
        return;
    SelectRow(InsertRowAt(PlaceOf(*row, -1), *row));
    SetModified(true);
}

void CCabCfgBaseListView::OnEdit()
{
    const int selected = GetSelectedRow();
    if (selected < 0) {
        messageBox(this, QStringLiteral("Please select a row to edit"), QString(), MB_OK);
        return;
    }
    const QString text = GetRowText(selected);
    if (text.isEmpty())
        return;
    const std::optional<QString> row = AskRow(text, selected);
    // Unchanged text keeps the row's entry (and its bytes as read).
    if (!row || row->isEmpty() || *row == text)
        return;
    // Delete then reinsert: the row goes back where PlaceOf says, by default its old index, and
    // stays selected with the entry EditedEntry returns.
    const QByteArray entry = EditedEntry(GetRowEntry(selected), text, *row);
    DeleteRow(selected);
    SelectRow(InsertRowAt(PlaceOf(*row, selected), *row, entry));
    SetModified(true);
}

void CCabCfgBaseListView::OnDelete()
{
    const int selected = GetSelectedRow();
    // With no selection nothing happens, and no message is shown, unlike Edit.
    if (selected < 0)
        return;
    DeleteRow(selected);
    SetModified(true);
}

// ---- CPE MAC addresses ----------------------------------------------------------------------------

void CCabCfgMacListView::InsertColumns()
{
    AddColumn(QStringLiteral("Allowed Cable Modem MAC Address"), 220);
    SetColumnCount(1);
}

QString CCabCfgMacListView::CapacityMessage() const
{
    return QStringLiteral("Maximum MAC addresses are defined!");
}

std::optional<QString> CCabCfgMacListView::RunDialog(const QString &initial)
{
    return RunEditDialog<CCabCfgMacEditDlg>(initial);
}

LRESULT CCabCfgMacListView::OnLoad()
{
    GetListCtrl()->clear();
    const conf_info &c = Conf();
    if (!(c.flags & CFG_CPE_MAC))
        return 1;
    // Stops at the count or at CFG_MAX_CPE_MAC, whichever is smaller, so a larger count read from
    // a file stays within the array.
    for (uint32_t k = 0; k < c.cpe_mac_count && k < CFG_MAX_CPE_MAC; ++k) {
        QStringList bytes;
        for (int j = 0; j < 6; ++j)
            bytes << QStringLiteral("%1").arg(c.cpe_mac[k][j], 2, 16, QLatin1Char('0')).toUpper();
        AddRow(bytes.join(QLatin1Char(':')));
    }
    return 1;
}

LRESULT CCabCfgMacListView::OnStore()
{
    conf_info &c = Conf();
    StoreRows(c.cpe_mac, c.cpe_mac_count, CFG_CPE_MAC, CFG_MAX_CPE_MAC, [&c](int i, const QString &text) {
        for (int j = 0; j < 6; ++j)
            c.cpe_mac[i][j] = uint8_t(text.mid(3 * j, 2).toUInt(nullptr, 16));
    });
    return 1;
}

CCabCfgMacEditDlg::CCabCfgMacEditDlg(QWidget *parent, const QString &initial)
    : CCabCfgEditDlg(parent, 10134, QStringLiteral("CPE Ethernet MAC Address"))
{
    m_mac = AddField(1202, QStringLiteral("MAC Address of the CPE"));
    // The colons stand in the mask; only the hexadecimal digits are typed.
    m_mac->setInputMask(QStringLiteral("HH:HH:HH:HH:HH:HH;_"));
    AddButtons();
    if (!initial.isEmpty())
        m_mac->setText(QString(initial).remove(QLatin1Char(':')));
}

bool CCabCfgMacEditDlg::Validate()
{
    const QString text = m_mac->text();
    // With an input mask, text() drops blank positions, so an untouched field reads ":::::" and is
    // empty once the colons go; a partly typed one is shorter than 17 and fails the next check.
    if (QString(text).remove(QLatin1Char(':')).trimmed().isEmpty())
        return Refuse(m_mac, QStringLiteral("MAC Address is Empty. Please enter a valid MAC address!"));
    if (text.size() != 17)
        return Refuse(m_mac, QStringLiteral("Invalid MAC address length.Please enter a valid MAC address!"));
    if (!IsHexText(text))
        return Refuse(m_mac, QStringLiteral("Invalid HEX number for MAC address.Please enter a valid MAC address!"));
    if (text.count(QLatin1Char(':')) != 5)
        return Refuse(m_mac, QStringLiteral("Invalid MAC address format.Please enter the valid MAC address!"));
    // Stored upper-case, matching the rows OnLoad builds.
    m_result = text.toUpper();
    return true;
}

// ---- SNMP write access ----------------------------------------------------------------------------

void CCabCfgSnmpListView::InsertColumns()
{
    AddColumn(QStringLiteral("MIB Object ID "), 195);
    AddColumn(QStringLiteral(" Value "), 130);
    SetColumnCount(2);
}

QString CCabCfgSnmpListView::CapacityMessage() const
{
    return QStringLiteral("Maximum SNMP access entries are defined!");
}

std::optional<QString> CCabCfgSnmpListView::RunDialog(const QString &initial)
{
    return RunEditDialog<CCabCfgSnmpEditDlg>(initial);
}

LRESULT CCabCfgSnmpListView::OnLoad()
{
    GetListCtrl()->clear();
    const conf_info &c = Conf();
    if (!(c.flags & CFG_SNMP_ACCESS))
        return 1;
    for (uint32_t k = 0; k < c.snmp_access_count && k < CFG_MAX_SNMP_ACCESS; ++k) {
        const snmp_access_entry &e = c.snmp_access[k];
        // The whole snmp_access_entry is kept as the row's entry; the OID is read up to its first
        // zero byte or to the field's full size.
        AddRow(CfgCellText(e.oid, strnlen(e.oid, sizeof e.oid)) + QLatin1Char('\t') + QString::number(e.access),
               QByteArray(reinterpret_cast<const char *>(&e), sizeof e));
    }
    return 1;
}

LRESULT CCabCfgSnmpListView::OnStore()
{
    conf_info &c = Conf();
    StoreRows(c.snmp_access, c.snmp_access_count, CFG_SNMP_ACCESS, CFG_MAX_SNMP_ACCESS, [&c](int i, const QString &text) {
        snmp_access_entry &e = c.snmp_access[i];
        // Cleared first, so no bytes of an earlier, longer OID remain.
        std::memset(&e, 0, sizeof e);
        CfgSetField(e.oid, sizeof e.oid, text.section(QLatin1Char('\t'), 0, 0));
        // The access value comes from the second cell, which the dialog limits to 0 or 1.
        e.access = uint8_t(CfgLeadingNumber(text.section(QLatin1Char('\t'), 1)));
    });
    return 1;
}

CCabCfgSnmpEditDlg::CCabCfgSnmpEditDlg(QWidget *parent, const QString &initial)
    : CCabCfgEditDlg(parent, 10137, QStringLiteral("SNMP Access"))
{
    m_oid = AddField(1208, QStringLiteral("SNMP Object ID "));
    m_command = AddField(1209, QStringLiteral("Command "));
    AddButtons();
    if (!initial.isEmpty()) {
        m_oid->setText(initial.section(QLatin1Char('\t'), 0, 0));
        m_command->setText(initial.section(QLatin1Char('\t'), 1));
    }
}

bool CCabCfgSnmpEditDlg::Validate()
{
    const QString oid = m_oid->text(), command = m_command->text();
    if (!CfgOidEncodes(oid))
        return Refuse(m_oid, QStringLiteral("Please enter a valid Oid value"));
    const qint64 value = CfgLeadingNumber(command);
    // Empty text, or any value other than 0 or 1, is refused; "2" fails here.
    if (command.isEmpty() || (value != 0 && value != 1))
        return Refuse(m_command, QStringLiteral("Please enter valid command entry (1 or 0)"));
    m_result = oid + QLatin1Char('\t') + command;
    return true;
}

// ---- MIB objects ----------------------------------------------------------------------------------

namespace {
struct TypeNameRow
{
    char letter;
    const char *name;
};
// The dialog sorts these names, so the order here matters only to TypeName and TypeLetter.
const TypeNameRow kTypes[] = {{'s', "Octet string"}, {'a', "IP address"}, {'i', "Integer"},  {'c', "Counter"},
                              {'g', "Gauge"},        {'t', "Time Ticks"}, {'o', "SNMP OID"}};

bool isNumberType(char letter)
{
    // These four types are stored as four bytes in the value field; the rest are stored as text.
    return letter == 'c' || letter == 'g' || letter == 'i' || letter == 't';
}
} // namespace

QString CCabCfgMibListView::TypeName(char letter)
{
    // Case does not matter: 'I' and 'i' both give "Integer"; any letter not in the table gives
    // "UNKNOWN".
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    for (const TypeNameRow &t : kTypes)
        if (t.letter == lower)
            return QString::fromLatin1(t.name);
    return QStringLiteral("UNKNOWN");
}

char CCabCfgMibListView::TypeLetter(const QString &name)
{
    // Only an exact name matches; any other text, such as "UNKNOWN", gives 'u'.
    for (const TypeNameRow &t : kTypes)
        if (name == QLatin1String(t.name))
            return t.letter;
    return 'u';
}

void CCabCfgMibListView::InsertColumns()
{
    AddColumn(QStringLiteral("Object ID  "), 185);
    AddColumn(QStringLiteral(" Type "), 100);
    AddColumn(QStringLiteral("Value"), 90);
    SetColumnCount(3);
}

QString CCabCfgMibListView::CapacityMessage() const
{
    return QStringLiteral("Maximum MIB objects are defined!");
}

std::optional<QString> CCabCfgMibListView::RunDialog(const QString &initial)
{
    return RunEditDialog<CCabCfgMibObjEditDlg>(initial);
}

QByteArray CCabCfgMibListView::EditedEntry(const QByteArray &entry, const QString &oldText, const QString &newText) const
{
    // The value cell shows other bytes as \xHH: while type and value stay, the value keeps its bytes.
    const auto tail = [](const QString &text) { return text.section(QLatin1Char('\t'), 1); };
    if (entry.size() != int(sizeof(set_obj)) || tail(oldText) != tail(newText))
        return QByteArray();
    set_obj o;
    std::memcpy(&o, entry.constData(), sizeof o);
    CfgSetField(o.oid, sizeof o.oid, newText.section(QLatin1Char('\t'), 0, 0));
    return QByteArray(reinterpret_cast<const char *>(&o), sizeof o);
}

LRESULT CCabCfgMibListView::OnLoad()
{
    GetListCtrl()->clear();
    const conf_info &c = Conf();
    if (!(c.flags & CFG_SET_OBJS))
        return 1;
    for (uint32_t k = 0; k < c.set_obj_count && k < CFG_MAX_SET_OBJS; ++k) {
        const set_obj &o = c.set_objs[k];
        const QString name = TypeName(o.type);
        const char lower = char(std::tolower(static_cast<unsigned char>(o.type)));
        QString value = QStringLiteral("UNKNOWN");
        if (isNumberType(lower)) {
            uint32_t v;
            // The four bytes are read in the machine's order; 'i' reads them signed, so 0xFFFFFFFF
            // shows as -1 for Integer and as 4294967295 for Counter.
            std::memcpy(&v, o.value, 4);
            value = lower == 'i' ? QString::number(int32_t(v)) : QString::number(v);
        } else if (lower == 'a' || lower == 'o' || lower == 's') {
            const char *text = reinterpret_cast<const char *>(o.value);
            value = CfgCellText(text, strnlen(text, sizeof o.value));
        }
        AddRow(CfgCellText(o.oid, strnlen(o.oid, sizeof o.oid)) + QLatin1Char('\t') + name + QLatin1Char('\t') + value,
               QByteArray(reinterpret_cast<const char *>(&o), sizeof o));
    }
    return 1;
}

LRESULT CCabCfgMibListView::OnStore()
{
    conf_info &c = Conf();
    StoreRows(c.set_objs, c.set_obj_count, CFG_SET_OBJS, CFG_MAX_SET_OBJS, [&c](int i, const QString &text) {
        set_obj &o = c.set_objs[i];
        std::memset(&o, 0, sizeof o);
        CfgSetField(o.oid, sizeof o.oid, text.section(QLatin1Char('\t'), 0, 0));
        o.type = TypeLetter(text.section(QLatin1Char('\t'), 1, 1));
        const QString value = text.section(QLatin1Char('\t'), 2);
        if (isNumberType(o.type)) {
            // A negative Integer such as -1 is stored as 0xFFFFFFFF, which OnLoad shows again as
            // -1.
            const auto v = uint32_t(CfgLeadingNumber(value));
            std::memcpy(o.value, &v, 4);
        } else {
            CfgSetField(reinterpret_cast<char *>(o.value), sizeof o.value, value);
        }
    });
    return 1;
}

CCabCfgMibObjEditDlg::CCabCfgMibObjEditDlg(QWidget *parent, const QString &initial)
    : CCabCfgEditDlg(parent, 10135, QStringLiteral("SNMP MIB Object Properties"))
{
    m_oid = AddField(1204, QStringLiteral("MIB Object ID "));
    m_type = new QComboBox(this);
    setControlId(m_type, 1203);
    QStringList names;
    for (const TypeNameRow &t : kTypes)
        names << QString::fromLatin1(t.name);
    // Sorted for display; the dialog works with names, and TypeLetter maps them back to letters.
    names.sort();
    m_type->addItems(names);
    // No type is preselected, so Validate can insist on a choice; a row whose type name is not in
    // the list also opens with none.
    m_type->setCurrentIndex(-1);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(QStringLiteral("Type"), this), row, 0);
    m_grid->addWidget(m_type, row, 1);
    m_value = AddField(1205, QStringLiteral("Value"));
    AddButtons();
    if (!initial.isEmpty()) {
        m_oid->setText(initial.section(QLatin1Char('\t'), 0, 0));
        m_type->setCurrentIndex(m_type->findText(initial.section(QLatin1Char('\t'), 1, 1)));
        m_value->setText(initial.section(QLatin1Char('\t'), 2));
    }
}

bool CCabCfgMibObjEditDlg::Validate()
{
    const QString oid = m_oid->text(), value = m_value->text(), type = m_type->currentText();
    if (oid.size() < 3 || oid[0] != QLatin1Char('1') || oid[2] != QLatin1Char('3') || !CfgOidEncodes(oid))
        return Refuse(m_oid, QStringLiteral("Please enter the correct MIB object"));
    if (m_type->currentIndex() < 0)
        return Refuse(m_type, QStringLiteral("Please select the variable type"));
    if (value.isEmpty())
        return Refuse(m_value, QStringLiteral("Please enter the value"));

    // The value must be one the encoder can write as that type.
    set_obj o{};
    CfgSetField(o.oid, sizeof o.oid, oid);
    o.type = CCabCfgMibListView::TypeLetter(type);
    // A text value must be shorter than the value field; the numeric types replace this test
    // below.
    bool fits = CfgUtf8Length(value) < int(sizeof o.value);
    if (o.type == 'i') {
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        const qint64 v = CfgLeadingNumber(value);
        // The pattern allows only digits with an optional leading minus; "2147483648" matches it
        // but lies outside int32 and is refused.
        fits = integer.match(value).hasMatch() && v >= INT32_MIN && v <= INT32_MAX;
        const auto n = int32_t(v);
        std::memcpy(o.value, &n, 4);
    } else if (isNumberType(o.type)) {
        const auto v = CfgUnsigned(value);
        fits = v.has_value();
        const uint32_t n = v.value_or(0);
        std::memcpy(o.value, &n, 4);
    } else {
        // An IP address must also pass the strict address check.
        if (o.type == 'a')
            fits = fits && CheckIpAddress(value) == 0;
        CfgSetField(reinterpret_cast<char *>(o.value), sizeof o.value, value);
    }
    uint8_t ber[CFG_SET_OBJ_BER];
    CodecReport quiet;
    CodecReportScope scope(&quiet);
    // A trial encode decides: an unfit value, or a result outside 1-255 bytes, is refused with the
    // chosen type named.
    const int length = fits ? convert_varbind_to_asn1(o.oid, o.value, o.type, ber, sizeof ber) : 0;
    if (length <= 0 || length > 255)
        return Refuse(m_value, QStringLiteral("Please enter a value of the type %1").arg(type));
    // The row text holds the type name, which OnStore turns back into a letter.
    m_result = oid + QLatin1Char('\t') + type + QLatin1Char('\t') + value;
    return true;
}
