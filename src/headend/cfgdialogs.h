// Row-edit dialogs of the configuration tables: the dialog templates as data (controls in control
// order, so a row's cells fill them one by one) and the four dialogs with behaviour of their own.
#pragma once

#include "snmpui/snmpdlg.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class QComboBox;

// Registers every row-edit template with CSnmpDialog (once; later calls do nothing).
void RegisterConfigDialogTemplates();
// The templates: ids, captions, how many controls the settings file binds, and how many of those
// are cells of the row (the others are actions the dialog sets itself).
QList<int> ConfigDialogTemplateIds();
QString ConfigDialogCaption(int templateId);
int ConfigDialogBoundControls(int templateId);
int ConfigDialogRowCells(int templateId);

// "Service Provider Descriptor" (449): "-1" in Connection Threshold (1415) and DHCP Hop Count
// (1476) shows as an empty field, once the cells are in and after every completed read.
// Dialogs that no window opens; they add nothing to the SNMP dialog but their template.
class CRelayAgentDlg : public CSnmpDialog
{
public:
    explicit CRelayAgentDlg(QWidget *parent = nullptr);
};

class CTcdStatDlg : public CSnmpDialog
{
public:
    explicit CTcdStatDlg(QWidget *parent = nullptr);
};

class CTsiStatusDlg : public CSnmpDialog
{
public:
    explicit CTsiStatusDlg(QWidget *parent = nullptr);
};

class CServiceProviderDlg : public CSnmpDialog
{
public:
    explicit CServiceProviderDlg(QWidget *parent = nullptr);
    void OnSnmpDone(int pduType) override;

protected:
    bool OnInitDialog() override;

private:
    void ClearMinusOne();
};

// "Update ARP Table" (458): the plain row editor; the ARP view translates the interface cell.
class CArpEditDlg : public CSnmpDialog
{
public:
    explicit CArpEditDlg(QWidget *parent = nullptr) : CSnmpDialog(458, parent) {}
};

// "Cable Interface Configuration Downstream" (433) or "Ethernet Interface Configuration" (374):
// the filter files whose status is "normal" are the choices of Input Filter (709) and Output
// Filter (1028), added on opening and after every completed exchange.
class CInterfaceConfigDlg : public CSnmpDialog
{
public:
    explicit CInterfaceConfigDlg(int templateId, QWidget *parent = nullptr) : CSnmpDialog(templateId, parent) {}
    // filterRows: the rows of the filter-file list (name, TAB, status, ...).
    virtual int DoModalEdit(QString *row, int mode, QWidget *owner, const QStringList &filterRows);
    using CSnmpDialog::DoModalEdit;
    void OnSnmpDone(int pduType) override;

protected:
    bool OnInitDialog() override;

private:
    void AddFilterNames();
    QStringList m_filterRows;
};

// "Cable IP Network Configuration" (432) and "Ethernet IP Network Configuration" (307): a network's
// identity (name, address/mask, frame) is fixed once it exists, so those are disabled in Edit and
// View; OK writes the interface into the hidden edit 571, so every row returned runs on it. A new
// network refuses the frames its interface cannot carry (string 49, with a beep).
class CIpNetworkDlg : public CSnmpDialog
{
public:
    struct Kind
    {
        int templateId;
        const char *interfaceText;
        QList<int> identity;      // name, address/mask, frame
        QStringList refusedFrames; // for a new network
    };
    explicit CIpNetworkDlg(const Kind &kind, QWidget *parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    const Kind &m_kind;
};

class CCableIPNetworkDlg : public CIpNetworkDlg
{
public:
    explicit CCableIPNetworkDlg(QWidget *parent = nullptr);
};

class CEthernetIPNetworkDlg : public CIpNetworkDlg
{
public:
    explicit CEthernetIPNetworkDlg(QWidget *parent = nullptr);
};

// "Class of Service " (10154): a new row keeps its row status; bandwidths are checked on OK.
class CCosEditDlg : public CSnmpDialog
{
public:
    explicit CCosEditDlg(QWidget *parent = nullptr) : CSnmpDialog(10154, parent) {}

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

// The filter names of rows whose status (the rest after the first TAB) is exactly "normal".
QStringList NormalFilterNames(const QStringList &filterRows);
// Adds each name the combo box lacks.
void AddMissingChoices(QComboBox *combo, const QStringList &names);
// A bandwidth field read as a signed 64-bit number from its leading digits, saturating; text that
// does not read as a number is 0 (no limit).
std::int64_t ReadBandwidth(const QString &text);
// 0 when both bandwidths are valid; 1 the upstream one (0 or 16000-1500000) is not; 2 the downstream
// one (0 or 64000-10000000) is not. The upstream check comes first.
int CheckCosBandwidths(const QString &upstream, const QString &downstream);
