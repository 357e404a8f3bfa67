// Customer management: the window that edits the customer records of "customerdata".
#pragma once

#include "modems/customerdata.h"
#include "platform/doctemplate.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

class CCustomerDoc : public Document
{
    Q_OBJECT
public:
    using Document::Document;

    // Opens the records of "customerdata" beside the program; false, after telling the operator
    // why, when the file is missing or damaged (the window then does not open).
    bool OnNewDocument() override;
    // Reads the records of a file; false, with a message, when it cannot.
    bool Open(const QString &path);

    const CCustomerRecords &Records() const { return m_records; }
    void SetCustomer(const QString &mac, const CCustomer &record);
    bool FindCustomer(const QString &mac, CCustomer &out) const { return m_records.FindCustomer(mac, out); }

    bool IsModified() const { return m_modified; }
    QString PathName() const { return m_path; }
    // Writes every record to the document's file; on failure the old file stays and the operator
    // is told why.
    bool Save();
    // Before the window closes with changes: the question whether to save them. False keeps the
    // window open (cancel, or a save that failed).
    bool SaveModified();

private:
    CCustomerRecords m_records;
    QString m_path;
    bool m_modified = false;
};

class CCustomerDetailsFrm : public ChildFrame
{
    Q_OBJECT
public:
    using ChildFrame::ChildFrame;

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Form 10144.
class CCustomerDetailsView : public QWidget
{
    Q_OBJECT
public:
    enum {
        IDC_LAST_NAME = 1225,
        IDC_FIRST_NAME = 1226,
        IDC_ADDRESS1 = 1227,
        IDC_ADDRESS2 = 1228,
        IDC_CITY = 1229,
        IDC_STATE = 1230,
        IDC_ZIP = 1231,
        IDC_TELEPHONE = 1232,
        IDC_MAC = 1233,
        IDC_APPLY = 1234,
        IDC_RESET = 1235,
        IDC_CLOSE = 1377,
    };

    explicit CCustomerDetailsView(ChildFrame *frame);

    CCustomerDoc *GetDocument() const;
    void OnInitialUpdate();
    void OnApply();
    void OnResetValues();
    void OnClose();
    void OnSelChangeMac(int index);

private:
    QLineEdit *Edit(CCustomer::Field field) const;
    // The MAC in the sorted list, once per modem: an entry with the same MAC in other letters or
    // separators gives way to this text.
    void AddMacToList(const QString &mac);
    void ShowRecord(const CCustomer &record);

    QComboBox *m_mac = nullptr;
    QLineEdit *m_edits[CCustomer::FieldCount] = {};
};
