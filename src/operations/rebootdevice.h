// Commands > Reboot and Restore Factory Defaults: the ticked CTVs and cards of the active chassis
// view are rebooted (or the CTVs returned to their factory configuration) one after the other
// through the device objects' reboot collectors; each row shows its outcome.
#pragma once

#include "operations/chassisops.h"
#include "operations/rebootsequence.h"
#include "shell/chassisviewbasedlg.h"

#include <memory>

class CRebootDeviceDlg : public CChassisViewBaseDlg
{
public:
    static constexpr int kModeReboot = 10000;
    static constexpr int kModeFactoryDefaults = 10002;
    enum Control {
        kTree = 1172, kAllLqb = 1169, kAllCtv = 1090, kGroup = 1209, kReboot = 1290, kRestore = 1291,
        kStatus = 1301,
    };

    CRebootDeviceDlg(QWidget *parent, CProfileObject *view);
    ~CRebootDeviceDlg() override;

    // Runs the dialog modally in the mode; IDCANCEL when it is closed.
    int Run(int mode);
    int GetModeOfRun() const { return m_runMode; }
    CRebootSequence *Sequence() const { return m_sequence.get(); }

    // Starts the sequence (the Reboot or Restore button).
    void OnStart();

    void OnDeviceItemAdded(HTREEITEM item, bool flag, CCtvObject *device) override;
    void OnCardItemInserted(HTREEITEM item, CLQBObject *card, CTreeInsert insert) override;

protected:
    bool OnInitDialog() override;

private:
    void BuildControls();

    int m_runMode = kModeReboot;
    CChassisTreeWalk m_walk{Tree()};
    std::unique_ptr<CRebootSequence> m_sequence;
};
