// The preferences: what is captured (CM statistics, syslog messages), and the statistics-log
// interval of each CTV, chosen in the check-box device tree of a chassis view. Also the
// notification record and the trap list.
#pragma once

#include "platform/winmsg.h"

#include <QDialog>
#include <QPointer>
#include <QTreeWidget>
#include <memory>

class CCmtsTreeCtrl;
class CProfileObject;
class QCheckBox;
class QLineEdit;
class QTabWidget;

class CCapturePreference : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 10165;
    enum Control { kApply = 1, kCancel = 2, kSyslogMessages = 1316, kCmStatistics = 1317 };

    CCapturePreference(QWidget *parent, int captureCmStatistics, int captureSyslog);

    int CaptureCmStatistics() const { return m_captureCmStatistics; }
    int CaptureSyslog() const { return m_captureSyslog; }
    // "&Apply": the boxes into the two values, and the dialog ends with IDOK.
    void OnApply();

private:
    int m_captureCmStatistics = 0;
    int m_captureSyslog = 0;
    QCheckBox *m_cmStatistics = nullptr;
    QCheckBox *m_syslog = nullptr;
};

class CPreferencesTimerPage : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 10166;
    enum Control { kTree = 1318, kInterval = 1319, kCancel = 1174, kApply = 1377, kApplyToAll = 1378 };
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 10000000;

    // view: the chassis view whose CTVs the tree shows; it must not be null.
    explicit CPreferencesTimerPage(CProfileObject *view, QWidget *parent = nullptr);
    ~CPreferencesTimerPage() override;

    int GetInterval() const { return m_interval; }
    QObject *GetSelectedObject() const { return m_selected; }
    CCmtsTreeCtrl *DeviceTree() const { return m_deviceTree.get(); }

    // "Apply": the interval read from the edit goes to the selected CTV; a refused text shows
    // why and changes nothing.
    void OnApply();
    // "Apply To All": the same for every CTV of every chassis of the view.
    void OnApplyToAll();

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool ReadInterval();

    int m_interval = 10;
    CProfileObject *m_view = nullptr;
    std::unique_ptr<CCmtsTreeCtrl> m_deviceTree;
    QPointer<QObject> m_selected;
    QLineEdit *m_edit = nullptr;
};

class CPreferencesSheet : public QDialog
{
    Q_OBJECT
public:
    // With the timer page of the chassis view.
    CPreferencesSheet(const QString &caption, QWidget *parent, int firstPage, CProfileObject *view);
    // No page.
    CPreferencesSheet(int captionId, QWidget *parent, int firstPage);

    CPreferencesTimerPage *TimerPage() const { return m_timerPage; }

private:
    void Build(const QString &caption);

    QTabWidget *m_tabs = nullptr;
    CPreferencesTimerPage *m_timerPage = nullptr;
};

class CNotificationData
{
public:
    int GetFirst() const { return m_first; }
    void SetFirst(int value) { m_first = value; }
    int GetSecond() const { return m_second; }
    int GetThird() const { return m_third; }
    QString Dump() const;

private:
    int m_first = 0;
    int m_second = 0;
    int m_third = 0;
};

// A report list of received traps, one column "Trap Received".
class CTrapView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CTrapView(QWidget *parent = nullptr);
};
