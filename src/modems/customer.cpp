/*
 * Keeps the customer records document, the child frame that shows it and the form that edits it.
 * The document loads records from a path, marks itself modified on each SetCustomer, and asks
 * before closing whether to save; the frame's close event defers to that question. The form builds
 * one line edit per shown field and an editable MAC combo, and fills the combo from the document's
 * records on start. Apply copies the fields into a record, checks the required ones, stores the
 * record in the document and blanks the form. Choosing a MAC from the list shows that MAC's stored
 * record.
 */
#include "modems/customer.h"

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/winmsg.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool CCustomerDoc::OnNewDocument()
{
    const CTVMApp *app = CTVMApp::instance();
    // Without an application instance there is no path to open, and the document counts as created
    // with no records.
    return !app || Open(app->GetCustomerDataPath());
}

bool CCustomerDoc::Open(const QString &path)
{
    QString error;
    // The main frame, when there is one, parents the error message; otherwise the message has no
    // parent.
    QWidget *parent = CTVMApp::instance() ? CTVMApp::instance()->MainFrame() : nullptr;
    // Load leaves the records as they were on failure, so m_path and m_modified keep their
    // previous values as well.
    if (!m_records.Load(path, &error)) {
        messageBox(parent, QStringLiteral("The customer records cannot be opened: ") + error, QString(),
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_path = path;
    m_modified = false;
    return true;
}

void CCustomerDoc::SetCustomer(const QString &mac, const CCustomer &record)
{
    m_records.SetCustomer(mac, record);
    // Set even when the new record equals the stored one, so SaveModified will still ask on close.
    m_modified = true;
}

bool CCustomerDoc::Save()
{
    QString error;
    // m_path is the path of the last successful Open.
    if (!m_records.Save(m_path, &error)) {
        messageBox(nullptr, error + QStringLiteral("\nThe customer records were not saved."), QString(),
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_modified = false;
    return true;
}

bool CCustomerDoc::SaveModified()
{
    if (!m_modified)
        return true;
    const QString name = QFileInfo(m_path).fileName();
    // Yes returns the save's own result, so a failed save also keeps the window open; No drops the
    // changes; Cancel, or closing the box, returns false.
    switch (messageBox(nullptr, QStringLiteral("Save changes to %1?").arg(name), QString(),
                       MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: return Save();
    case IDNO: return true;
    default: return false;
    }
}

void CCustomerDetailsFrm::closeEvent(QCloseEvent *event)
{
    auto *doc = qobject_cast<CCustomerDoc *>(document());
    // A frame whose document is not a customer document closes without asking.
    if (doc && !doc->SaveModified()) {
        event->ignore();
        return;
    }
    ChildFrame::closeEvent(event);
}

namespace {
struct FieldControl
{
    CCustomer::Field field;
    int id;
    const char *label;
};
}

CCustomerDetailsView::CCustomerDetailsView(ChildFrame *frame) : QWidget(frame)
{
    // Makes an edit, gives it its control id and files it under its field. Fields with no edit
    // (Mac, which uses the combo, and Spare) stay null in m_edits, so every loop over m_edits
    // checks for null.
    auto edit = [this](CCustomer::Field field, int id) {
        auto *e = new QLineEdit(this);
        setControlId(e, id);
        m_edits[field] = e;
        return e;
    };
    auto *outer = new QVBoxLayout(this);

    auto *name = new QGroupBox(QStringLiteral("Customer Name"), this);
    auto *nameGrid = new QGridLayout(name);
    nameGrid->addWidget(new QLabel(QStringLiteral("Last Name"), name), 0, 0);
    nameGrid->addWidget(edit(CCustomer::LastName, IDC_LAST_NAME), 0, 1);
    nameGrid->addWidget(new QLabel(QStringLiteral("First Name"), name), 1, 0);
    nameGrid->addWidget(edit(CCustomer::FirstName, IDC_FIRST_NAME), 1, 1);
    outer->addWidget(name);

    auto *address = new QGroupBox(QStringLiteral("Customer Address"), this);
    auto *addressGrid = new QGridLayout(address);
    addressGrid->addWidget(new QLabel(QStringLiteral("Address"), address), 0, 0);
    // Both address lines span columns 1 to 3; row 1 has no label, so the second line sits under
    // the first.
    addressGrid->addWidget(edit(CCustomer::Address1, IDC_ADDRESS1), 0, 1, 1, 3);
    addressGrid->addWidget(edit(CCustomer::Address2, IDC_ADDRESS2), 1, 1, 1, 3);
    addressGrid->addWidget(new QLabel(QStringLiteral("City"), address), 2, 0);
    addressGrid->addWidget(edit(CCustomer::City, IDC_CITY), 2, 1, 1, 3);
    addressGrid->addWidget(new QLabel(QStringLiteral("State"), address), 3, 0);
    addressGrid->addWidget(edit(CCustomer::State, IDC_STATE), 3, 1);
    addressGrid->addWidget(new QLabel(QStringLiteral("Zip"), address), 3, 2);
    addressGrid->addWidget(edit(CCustomer::Zip, IDC_ZIP), 3, 3);
    addressGrid->addWidget(new QLabel(QStringLiteral("Telephone"), address), 4, 0);
    addressGrid->addWidget(edit(CCustomer::Telephone, IDC_TELEPHONE), 4, 1, 1, 3);
    outer->addWidget(address);

    auto *modem = new QGroupBox(QStringLiteral("Customer Cable Modem MAC Address "), this);
    auto *modemRow = new QHBoxLayout(modem);
    modemRow->addWidget(new QLabel(QStringLiteral("MAC Address"), modem));
    m_mac = new QComboBox(this);
    m_mac->setEditable(true);
    m_mac->setInsertPolicy(QComboBox::NoInsert); // the list gets a MAC on Apply only
    // 17 characters fit a MAC written with separators, such as "00:10:a4:01:02:03".
    m_mac->setMinimumContentsLength(17);
    setControlId(m_mac, IDC_MAC);
    modemRow->addWidget(m_mac, 1);
    outer->addWidget(modem);

    auto *buttons = new QHBoxLayout;
    // Every button hands its id to the one lambda below, which picks the handler.
    for (auto [id, text] : {std::pair{int(IDC_APPLY), "Apply"}, {int(IDC_RESET), "Reset Values"}, {int(IDC_CLOSE), "Close"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        setControlId(button, id);
        button->setDefault(id == IDC_APPLY);
        // With auto-default off, a focused button does not take over Return, so Apply stays the
        // form's default.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (id == IDC_APPLY)
                OnApply();
            else if (id == IDC_RESET)
                OnResetValues();
            else
                OnClose();
        });
    }
    outer->addLayout(buttons);
    outer->addStretch(1);
    // Return in any field applies, as the form's default button.
    for (QLineEdit *e : m_edits)
        if (e)
            connect(e, &QLineEdit::returnPressed, this, &CCustomerDetailsView::OnApply);
    connect(m_mac->lineEdit(), &QLineEdit::returnPressed, this, &CCustomerDetailsView::OnApply);
    // activated fires only when the operator picks an entry from the list, not on typed text or
    // setCurrentIndex, so typing a new MAC leaves the fields alone.
    connect(m_mac, &QComboBox::activated, this, &CCustomerDetailsView::OnSelChangeMac);

    OnInitialUpdate();
}

CCustomerDoc *CCustomerDetailsView::GetDocument() const
{
    auto *frame = qobject_cast<ChildFrame *>(parentWidget());
    return frame ? qobject_cast<CCustomerDoc *>(frame->document()) : nullptr;
}

QLineEdit *CCustomerDetailsView::Edit(CCustomer::Field field) const
{
    // Null for a field that has no edit.
    return m_edits[field];
}

void CCustomerDetailsView::OnInitialUpdate()
{
    const CCustomerDoc *doc = GetDocument();
    if (!doc)
        return;
    // Records whose MAC reads "Not Available", in any letter case, stay out of the list;
    // AddMacToList folds the rest to one entry per modem.
    for (const CCustomer &record : doc->Records().Records())
        if (record.GetMac().compare(QLatin1String("Not Available"), Qt::CaseInsensitive) != 0)
            AddMacToList(record.GetMac());
    // No entry is selected and the text is empty, so the form starts blank instead of on the first
    // MAC.
    m_mac->setCurrentIndex(-1);
    m_mac->clearEditText();
}

void CCustomerDetailsView::AddMacToList(const QString &mac)
{
    const QString key = NormalizeMac(mac);
    // Walks from the end so a removal does not shift the entries still to visit; every entry with
    // the same normal form goes, e.g. "0010a4010203" gives way to "00:10:A4:01:02:03".
    for (int i = m_mac->count() - 1; i >= 0; --i)
        if (NormalizeMac(m_mac->itemText(i)) == key)
            m_mac->removeItem(i);
    int at = 0;
    // Stops at the first entry not below the new text, ignoring case, which keeps a sorted list
    // sorted. Example: with "A1" and "C3", adding "b2" stops at 1 and lands between them.
    while (at < m_mac->count() && m_mac->itemText(at).compare(mac, Qt::CaseInsensitive) < 0)
        ++at;
    m_mac->insertItem(at, mac);
}

void CCustomerDetailsView::OnApply()
{
    CCustomer record;
    // Spare has no edit, so it stays empty here and SetCustomer overwrites whatever Spare text the
    // stored record held.
    for (int f = 0; f < CCustomer::FieldCount; ++f)
        if (m_edits[f])
            record.Set(CCustomer::Field(f), m_edits[f]->text());
    const QString mac = m_mac->currentText();
    record.Set(CCustomer::Mac, mac);
    const struct
    {
        CCustomer::Field field;
        QWidget *focus;
        const char *text;
    } required[] = {
        {CCustomer::Mac, m_mac, "You need to enter at least the MAC Address of the Cable Modem and the Customer Name"},
        {CCustomer::LastName, Edit(CCustomer::LastName), "You need to enter at least the Last Name of the Customer"},
        {CCustomer::FirstName, Edit(CCustomer::FirstName), "You need to enter at least the First Name of the Customer "},
    };
    // Checked in order MAC, last name, first name; only the first empty one is reported, and its
    // control takes the focus.
    for (const auto &r : required)
        if (record.Get(r.field).isEmpty()) {
            messageBox(this, QString::fromLatin1(r.text));
            r.focus->setFocus();
            return;
        }
    CCustomerDoc *doc = GetDocument();
    if (!doc)
        return;
    // The typed MAC is both the key and the record's own MAC, so the index entry stays with this
    // record.
    doc->SetCustomer(mac, record);
    AddMacToList(mac);
    OnResetValues();
}

void CCustomerDetailsView::ShowRecord(const CCustomer &record)
{
    for (int f = 0; f < CCustomer::FieldCount; ++f)
        if (m_edits[f])
            m_edits[f]->setText(record.Get(CCustomer::Field(f)));
    // setEditText changes only the text and selects no list entry.
    m_mac->setEditText(record.GetMac());
}

void CCustomerDetailsView::OnResetValues()
{
    ShowRecord(CCustomer());
}

void CCustomerDetailsView::OnClose()
{
    if (QWidget *frame = parentWidget())
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void CCustomerDetailsView::OnSelChangeMac(int index)
{
    const CCustomerDoc *doc = GetDocument();
    CCustomer record;
    // No document, no chosen entry, or a MAC the document no longer holds all blank the form.
    if (!doc || index < 0 || !doc->FindCustomer(m_mac->itemText(index), record))
        record = CCustomer();
    ShowRecord(record);
}
