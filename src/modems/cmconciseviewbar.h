// The concise cable-modem bar at the bottom of the connected-modems watch: one tab with a short
// summary of the modem last shown (software version, serial number, main downstream and upstream
// values), read once from the modem when it is shown, and " Advanced >>" that asks the bar's watch
// view to open the modem's own window.
#pragma once

#include "modems/cmpollhost.h"
#include "device/cmentry.h"

#include <QDialog>
#include <QDockWidget>
#include <QPointer>
#include <array>
#include <initializer_list>

class QTabWidget;

// A tab of the bar; each kind of modem has its dialog and variables.
class CCmTabInfoDlg : public QDialog, public CPollDataOwner, public CCmPollHost
{
    Q_OBJECT
public:
    static constexpr int kAdvancedId = 1247;
    ~CCmTabInfoDlg() override;

    int GetTemplateId() const { return m_templateId; }
    const QString &GetLabelPrefix() const { return m_prefix; }
    // The modem shown: kept as a copy, the poller aimed at it.
    virtual void SetCm(const CCmEntry *modem);
    const CCmEntry &GetCm() const { return m_cm; }
    // The window " Advanced >>" asks to open the modem's window (WM_OPEN_CM_BY_MAC).
    void SetWatchView(QWidget *view) { m_parent = view; }
    // Command 1247: the watch view is sent the shown modem's MAC.
    void OnAdvanced();
    QString ValueText(int id) const { return ValueTextOf(this, id); }

    bool ClearsToNotAvailable() const override { return true; }

protected:
    CCmTabInfoDlg(int templateId, const QString &prefix, QStringList getNames, QStringList getNextNames,
                  QWidget *parent);
    // A group of labelled value controls showing "NA".
    void AddGroup(const QString &title, std::initializer_list<CCmValueRow> rows);
    // The groups of the two-way dialogs (10101, 10102), their SNR label differing.
    void AddTwoWayGroups(const char *snrLabel);
    // The groups of the telco-return dialogs (10099, 10100).
    void AddTelcoGroups(const QString &rfTitle, const char *snrLabel);
    // The button row with " Advanced >>"; then the poller with the variables.
    void Finish();

private:
    int m_templateId;
    QString m_prefix;
    QPointer<QWidget> m_parent;
    CCmEntry m_cm;
};

class CCmTelcoIntTabInfoDlg : public CCmTabInfoDlg
{
    Q_OBJECT
public:
    explicit CCmTelcoIntTabInfoDlg(QWidget *parent = nullptr);
};

class CCm2wayExtTabInfoDlg : public CCmTabInfoDlg
{
    Q_OBJECT
public:
    explicit CCm2wayExtTabInfoDlg(QWidget *parent = nullptr);
};

// Polls nothing: every field reads "NA".
class CCmTelcoExtTabInfoDlg : public CCmTabInfoDlg
{
    Q_OBJECT
public:
    explicit CCmTelcoExtTabInfoDlg(QWidget *parent = nullptr);
};

class CCm2wayIntTabInfoDlg : public CCmTabInfoDlg
{
    Q_OBJECT
public:
    explicit CCm2wayIntTabInfoDlg(QWidget *parent = nullptr);
};

class CCmConciseViewBar : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int kBarId = 10098;
    static constexpr int kTabWindowId = 59648;

    explicit CCmConciseViewBar(QWidget *parent = nullptr);
    ~CCmConciseViewBar() override;

    // The modem on the tab of its type (2 to 5), read at once; any other type empties the bar.
    void ShowCm(const CCmEntry *modem);
    // The watch view whose modems the bar shows: " Advanced >>" asks it, whatever view is active.
    void SetWatchView(QWidget *view);

    CCmTabInfoDlg *GetShownTab() const { return m_shown.data(); }
    QTabWidget *GetTabWindow() const { return m_tabs; }
    // The tab dialog of a modem type; null for a type without a tab.
    CCmTabInfoDlg *TabOfType(int modemType) const;

private:
    QTabWidget *m_tabs = nullptr;
    // Telco-return internal (2), two-way external (3), telco-return external (4), two-way internal (5).
    std::array<CCmTabInfoDlg *, 4> m_tabDialogs{};
    QPointer<CCmTabInfoDlg> m_shown;
};
