// Synchronous access to one MIB object of the current device: the caller has the value, or the
// set is over, when the call returns. A hidden SNMP dialog does the request in its own loop.
#pragma once

#include "snmpui/snmpdlg.h"
#include "snmpui/snmpedit.h"

#include <QLineEdit>

// The edit of the hidden dialog: its object's OID may carry an instance suffix (".3", ".1.2").
class CSnmpSyncEdit : public CSnmpEdit
{
    Q_OBJECT
public:
    CSnmpSyncEdit() = default;

    // Replaces the OID's trailing ".0"; empty: the object as the dictionary names it.
    void SetInstance(const QString &instance) { m_instance = instance; }
    QString GetInstance() const { return m_instance; }

    void AddToGetRequest(CSnmpRequest *request) override;
    void AddToSetRequest(CSnmpRequest *request) override;

private:
    QString m_instance;
};

class CSnmpSync : public CSnmpDialog
{
public:
    static constexpr int kTemplateId = 413;
    static constexpr int kEditId = 1372;
    static constexpr int kDone = 1;
    static constexpr int kFailed = 0;

    CSnmpSync(const QString &objectName, QWidget *parent = nullptr);
    ~CSnmpSync() override;

    // Reads the object into value: 1 when it was read, 0 after an error or a time-out (the
    // session has shown it) or when nothing could be asked; value is then left as it was.
    int GetValue(QString &value, const QString *instance = nullptr);
    // Sets the object to value: 1 when the device took it, 0 otherwise.
    int SetValue(const QString &value, const QString *instance = nullptr);

    CSnmpSyncEdit &Edit() { return m_edit; }

protected:
    bool OnInitDialog() override;
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

private:
    int Run(QString *row, const QString *instance, bool get);
    void Start();
    void Finish(int result);

    QLineEdit *m_window = nullptr;
    CSnmpSyncEdit m_edit;
    bool m_get = true;
    bool m_finished = false;
    QString *m_value = nullptr;
};
