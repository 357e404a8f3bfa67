// "Discovering Cable Tovrinhubline": checks that a CTV answers at the current device's address and
// community and tells its model by the system object identifier it reads, within a countdown.
#pragma once

#include "platform/timers.h"
#include "snmpui/snmpdlg.h"

#include <QStringList>

class CDiscoveryDlg : public CSnmpDialog
{
public:
    static constexpr int kTemplateId = 164;
    static constexpr int kTimerId = 1;
    static constexpr int kCountdown = 10;

    explicit CDiscoveryDlg(QWidget *parent = nullptr);

    // The identifiers of the CTV models, in the order they are compared.
    static const QStringList &KnownIdentifiers();
    // The countdown's tick; 1000 ms unless a test chose another (0 restores it).
    static void SetTickMilliseconds(int ms);

    // The text the dialog shows while it waits (set before it runs).
    void SetMessage(const QString &text) { m_message = text; }
    // The matched identifier; empty until an answer matched one.
    QString GetResult() const { return m_result; }
    int GetCountdown() const { return m_countdown; }

    void OnCancel() override;
    void OnSnmpDone(int pduType) override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;

private:
    void OnTimer();

    WindowTimers m_timers;
    QString m_message;
    QString m_result;
    int m_countdown = kCountdown;
};

void RegisterDiscoveryTemplate();
