// File > Software Download: new CTV (.dmf) and LQB (.lv) images to the ticked CTVs and cards of the
// active chassis view, one item after the other, each through the dialog's own session and a TFTP
// transfer to its CTV, with a progress bar; afterwards a Reboot button reboots the ticked items.
#pragma once

#include "operations/chassisops.h"
#include "operations/downloadsequence.h"
#include "operations/rebootsequence.h"
#include "operations/softwareimage.h"
#include "shell/chassisviewbasedlg.h"

#include <memory>

class CTFTPClient;

class CSoftwareImageDownloadDlg : public CChassisViewBaseDlg, public CDownloadHost
{
public:
    static constexpr int kModeReboot = 10000;
    static constexpr int kModeDownload = 10001;
    enum Control {
        kTree = 1172, kCtvPath = 1167, kCtvBrowse = 1170, kLqbPath = 1168, kLqbBrowse = 657,
        kAllLqb = 1169, kAllCtv = 1090, kUpgrade = 1173, kReboot = 1290, kProgress = 1166, kStatus = 1301,
    };

    CSoftwareImageDownloadDlg(QWidget *parent, CProfileObject *view);
    ~CSoftwareImageDownloadDlg() override;

    int Run(int mode);
    CDownloadSequence &Download() { return m_download; }
    CRebootSequence *Reboot() const { return m_reboot.get(); }

    // Choosing an image: the file dialog, then the checks; the edit shows what was taken.
    void ChooseImage(CSoftwareImage::Kind kind);
    void OnUpgrade();
    void OnRebootButton();

    // The session's answers move the download on.
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    // While the download runs, Cancel and the close box cancel it; the window closes when the
    // devices it started on are back to normal.
    void OnCancel() override;
    bool OnClose() override;
    void OnDeviceItemAdded(HTREEITEM item, bool flag, CCtvObject *device) override;
    void OnCardItemInserted(HTREEITEM item, CLQBObject *card, CTreeInsert insert) override;

    // CDownloadHost
    bool FindFirstItem(const Qualifies &qualifies) override { return m_walk.FindFirstItem(qualifies); }
    bool FindNextItem(const Qualifies &qualifies) override { return m_walk.FindNextItem(qualifies); }
    QObject *CurrentData() const override { return m_walk.CurrentData(); }
    CCtvObject *CurrentParentDevice() const override { return m_walk.CurrentParentDevice(); }
    void SetCurrentText(int column, const QString &text) override { m_walk.SetCurrentText(column, text); }
    void SetControlText(int id, const QString &text) override;
    QString GetControlText(int id) const override;
    void EnableControl(int id, bool enable) override;
    bool SetAll() override;
    void GetAll(bool force) override;
    bool AimAt(QObject *data, CCtvObject *parentDevice) override;
    bool SendImage(int kind, const QString &remoteName, const std::function<void()> &onBlock,
                   QString &result) override;
    void CancelImage() override;
    qint64 ImageLength(int kind) const override;
    void SetStatusLine(const QString &text) override;
    void SetProgress(int percent) override;
    void ShowProgress(bool show) override;
    void ShowMessage(const QString &text, int focusId) override;
    void OnSequenceEnded() override;

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    // Each column as wide as its heading and what it shows (the status columns their longest
    // texts), and the tree wide enough for all of them; again soon after items come.
    void FitColumns();
    void FitColumnsSoon();
    void TakeImage(int kind, const QString &path);
    CSoftwareImage &Image(int kind) { return kind == CDownloadSequence::LqbItem ? m_lqbImage : m_ctvImage; }

    int m_runMode = kModeDownload;
    CTFTPClient *m_transfer = nullptr; // the transfer in flight
    bool m_fitPending = false;
    bool m_placed = false;
    CChassisTreeWalk m_walk{Tree()};
    CDownloadSequence m_download{*this};
    std::unique_ptr<CRebootSequence> m_reboot;
    CSoftwareImage m_ctvImage{CSoftwareImage::Ctv};
    CSoftwareImage m_lqbImage{CSoftwareImage::Lqb};
};
