// The detail tabs of the concise details bar: a CTV page for two-way and three-way CTVs (10145), one
// for telco-return CTVs (10148), a card page (10146) and an upstream-channel page (10147). Part of a
// page comes from the device model, part from one poll of the CTV started when the page is shown.
// The model objects are held guarded: a CTV, card or channel released meanwhile is never touched.
#pragma once

#include "comm/cinicontents.h"
#include "platform/winmsg.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "snmpui/polldataowner.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <initializer_list>
#include <memory>

class CCmEntry;
class QLabel;

class CCmtsTabInfoDlg : public QDialog, public MessageTarget, public CPollDataOwner
{
    Q_OBJECT
public:
    explicit CCmtsTabInfoDlg(int templateId, QWidget *parent = nullptr);
    ~CCmtsTabInfoDlg() override;

    int GetTemplateId() const { return m_templateId; }
    virtual void Poll();
    virtual void ClearValues();
    virtual bool LoadGetItems(const QStringList &names, const QString &dictionarySection, const QString &section,
                              int instance);
    virtual bool LoadGetNextItems(const QStringList &names, const QString &dictionarySection,
                                  const QString &section, int instance);
    virtual void SetTarget(const QString &address, const QString &readCommunity, const QString &writeCommunity);
    // The poller aimed at a modem.
    virtual void SetTarget(const CCmEntry *modem);
    virtual void SetDevice(CCtvObject *device) { m_device = device; }
    void SetCard(CLQBObject *card) { m_card = card; }
    // Re-targets the poller and polls again.
    void SetCommunities(const QString &readCommunity, const QString &writeCommunity);

    CCtvObject *GetDevice() const { return m_device.data(); }
    CLQBObject *GetCard() const { return m_card.data(); }
    CPollData *GetPollData() const { return m_poller.get(); }
    // The text of a value control.
    QString ValueText(int id) const;

    LRESULT windowProc(UINT, WPARAM, LPARAM) override { return 0; }

protected:
    // A group box with a form of value controls, each showing "NA" until it is filled.
    struct ValueRow
    {
        const char *label;
        int id;
    };
    void AddGroup(const QString &title, std::initializer_list<ValueRow> rows);
    void SetValue(int id, const QString &text);
    // A new poller with empty lists (the old one goes).
    void NewPoller();
    void FillCardValues();

    QPointer<CCtvObject> m_device;
    QPointer<CLQBObject> m_card;
    std::unique_ptr<CPollData> m_poller;
    std::unique_ptr<CIniContentsContainer> m_getItems;
    std::unique_ptr<CIniContentsContainer> m_getNextItems;
    QStringList m_getNames;
    QStringList m_getNextNames;

private:
    int m_templateId;
};

// The CTV pages: type, versions, master slot, modem counts; uptime (and the downstream) polled.
class CCtvTabInfoBase : public CCmtsTabInfoDlg
{
    Q_OBJECT
public:
    void SetDevice(CCtvObject *device) override;
    void Poll() override;
    void FillDeviceValues();

protected:
    CCtvTabInfoBase(int templateId, const QStringList &getNames, bool downstream, QWidget *parent);
};

class CCtvTabInfoDlg : public CCtvTabInfoBase
{
    Q_OBJECT
public:
    explicit CCtvTabInfoDlg(QWidget *parent = nullptr);
    // Listens to the modem polls of exactly the CTV it shows: the counts follow each poll.
    void SetDevice(CCtvObject *device) override;
};

class CCtvTelcoTabInfoDlg : public CCtvTabInfoBase
{
    Q_OBJECT
public:
    explicit CCtvTelcoTabInfoDlg(QWidget *parent = nullptr);
};

class CLqbTabInfoDlg : public CCmtsTabInfoDlg
{
    Q_OBJECT
public:
    explicit CLqbTabInfoDlg(QWidget *parent = nullptr);
    void Poll() override;
    using CCmtsTabInfoDlg::FillCardValues;
};

class CLqbChannelTabInfoDlg : public CCmtsTabInfoDlg
{
    Q_OBJECT
public:
    explicit CLqbChannelTabInfoDlg(QWidget *parent = nullptr);
    void SetChannel(CChannelObject *channel) { m_channel = channel; }
    void Poll() override;
    // Model values, then a new poller for the channel's upstream variables, and the poll.
    void SetupChannel();
    int GetUpstreamIndex() const { return m_ifIndex; }

private:
    QPointer<CChannelObject> m_channel;
    int m_ifIndex = 0;
};
