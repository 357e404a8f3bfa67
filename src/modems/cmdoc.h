#pragma once

#include "modems/customerdata.h"
#include "device/cmentry.h"
#include "shell/tvmdoc.h"

#include <QList>

// The document of the cable-modem windows: the CTV of the window, as every device document has,
// and the modem it was opened for. The modem is the application's current one when the document
// is made; a later current modem never reaches an open window. The customer records of the file
// "customerdata", as they were when the window opened, give the customer of a modem.
class CCmDoc : public CTVMDoc
{
    Q_OBJECT
public:
    explicit CCmDoc(QObject *parent = nullptr);

    // Copies the current modem, and reads the customer records of "customerdata" beside the
    // program: a missing file means no customers; a damaged one is reported and the document goes
    // on with none.
    bool OnNewDocument() override;

    const CCmEntry &GetCm() const { return m_cm; }
    // The target of the window's pages: the modem's address and its entry's communities.
    QString GetCmIpAddress() const { return m_cm.GetIPAddress(); }
    QString GetCmReadCommunity() const { return m_cm.GetReadCommunity(); }
    QString GetCmWriteCommunity() const { return m_cm.GetWriteCommunity(); }
    int GetCmType() const { return m_cm.GetModemType(); }

    // The interface indices of the upstream channels of the device's cards, in card order: for
    // the card in slot s, 4 x s + 2 and 4 x s + 3. Rebuilt at each call.
    void GetUpstreamChannelIndices(QList<quint32> &out);

    // The customer record of a modem, by its MAC in any letters and with or without separators.
    bool LookupCustomer(const QString &mac, CCustomer &out) const { return m_customers.FindCustomer(mac, out); }
    // Replaces the document's records by those of the file; false (and none held) when it cannot be
    // read, with the reason in error.
    bool LoadCustomers(const QString &path, QString *error = nullptr);
    const CCustomerRecords &Customers() const { return m_customers; }

private:
    void CopyCurrentCm();

    QList<quint32> m_upstreamIndices;
    CCmEntry m_cm;
    CCustomerRecords m_customers;
};
