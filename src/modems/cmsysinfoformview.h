// The information pages of the CM window ("Current Configuration"): forms that show a fixed set of
// the modem's variables, polled through SNMP++ when the page's tab is activated and every 5 s after,
// and at once on Get. They read the modem the window was opened for and write nothing to it.
#pragma once

#include "modems/cmpollhost.h"
#include "platform/timers.h"
#include "platform/winmsg.h"
#include "device/cmentry.h"

#include <QWidget>
#include <initializer_list>
#include <optional>

class CCmSysInfoFormView : public QWidget, public MessageTarget, public CPollDataOwner, public CCmPollHost
{
    Q_OBJECT
public:
    static constexpr unsigned kRefreshTimer = 1;
    static constexpr int kRefreshMs = 5000;
    ~CCmSysInfoFormView() override;

    int GetFormId() const { return m_formId; }
    const QString &GetWindowSection() const { return m_windowSection; }
    // The modem the page reads; without one it reads its CM window's modem.
    void SetCm(const CCmEntry &modem) { m_cm = modem; }
    const CCmEntry *GetCm() const;
    QString ValueText(int id) const { return ValueTextOf(this, id); }
    bool IsRefreshing() const { return m_timers.isActive(kRefreshTimer); }

    // A new poller with the page's lists, aimed at the modem; "NA" everywhere, then a poll.
    virtual void OnInitialUpdate();
    // WM_REINIT_VIEW: the initialisation, then the refresh timer. Result 1.
    LRESULT OnReinitView();

    // The frame's commands: Get polls at once; the others are disabled.
    bool DoCommand(int id);
    bool IsCommandEnabled(int id) const { return id == 1068; }

    bool ClearsToNotAvailable() const override { return true; }
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    CCmSysInfoFormView(int formId, QStringList getNames, QStringList getNextNames, QWidget *parent);
    // Adds a group of labelled value controls (template text "Static").
    void AddGroup(const QString &title, std::initializer_list<CCmValueRow> rows);
    // The IP and downstream groups of the two-way and telco-return external forms (1139-1153).
    void AddCableGroups();
    // A group in the next cell of the form.
    void Place(QWidget *box);
    // Control 1116 naming the modem kind, and the hidden "Baseline Privacy" label under it.
    void AddModemKind(const QString &kind);

    QString m_windowSection = QStringLiteral("SysInfo-Window-Id");

private:
    static constexpr int kColumns = 2;
    int m_formId;
    int m_placed = 0;
    std::optional<CCmEntry> m_cm;
    WindowTimers m_timers;
};

// Two-way modems (form 10105).
class CCm2waySysInfoFormView : public CCmSysInfoFormView
{
    Q_OBJECT
public:
    explicit CCm2waySysInfoFormView(QWidget *parent = nullptr);
};

// Telco-return external modems (form 10106).
class CCmSysInfoTelcoExtFormView : public CCmSysInfoFormView
{
    Q_OBJECT
public:
    explicit CCmSysInfoTelcoExtFormView(QWidget *parent = nullptr);
};

// Telco-return internal modems (form 10107): get variables only.
class CCmSysInfoTelcoIntFormview : public CCmSysInfoFormView
{
    Q_OBJECT
public:
    explicit CCmSysInfoTelcoIntFormview(QWidget *parent = nullptr);
};

// Registers the pages' makers and their command routing with the configuration windows.
void RegisterCmInfoPages();
