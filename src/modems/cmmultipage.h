// The pages of the operations on many modems: each lists the modems it was given (those of its
// kind), the operator ticks rows and starts; the SNMP pages send one SET to each modem ticked at
// that moment, one after the other, with progress, a status per row and a line per outcome; the
// settings page changes the stored modem records.
//
// Entry point for the window that owns the modems: RunCmMultiPage(command, parent, input) with its
// CTV, its modems and (for the upstream channel page) the CTV's upstream interface indexes.
#pragma once

#include "modems/cmmultirun.h"
#include "modems/cmmultisetobj.h"
#include "snmpui/snmpdlg.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

class CCmMultiBasePage : public CSnmpDialog, public CCmMultiSetOwner, protected CCmMultiRunObserver
{
public:
    // Control ids and texts of a page.
    struct Layout
    {
        QString caption;
        int list = 0;
        int progress = 0;
        int selectAll = 1088;
        QString selectAllText = QStringLiteral("Select all Cable Modems");
        int start = 0;
        QString startText;
        int cancel = 0; // the cancel-operation button; 0: none
        int messages = 0; // 0: none
        QString closeText = QStringLiteral("Cancel");
        QString listLabel = QStringLiteral("Connected Cable Modems : ");
        QStringList headers;
        QList<int> widths;
    };
    // Text of the label over the messages.
    static constexpr int kMessagesLabel = 1097;
    static constexpr int kHelp = 1066;
    static const QString kNoModems; // " No Cable Modems selected for this operation"

    ~CCmMultiBasePage() override;

    // A copy of the modems of the window that opens the page.
    virtual void SetCmList(const QList<CCmEntry> &modems);
    // Runs the page modally (row-editor mode 1219 without a row).
    int Run();

    // CCmMultiSetOwner
    void OnOperationResult(const QString &address, const QString &status) override;
    void AddMessage(const QString &text) override;

    // Starts the operation over the rows ticked now: false when none is ticked (the page's
    // no-modems text) or the SET of the last operation is still outstanding.
    bool StartOperation();
    void SelectAll(bool tick);
    virtual bool IsCmEligible(const CCmEntry &modem) const;

    const CCmMultiRun &RunState() const { return m_run; }
    QString GetMessageText() const { return m_messages; }
    QTreeWidget *GetListCtrl() const { return m_list; }
    QProgressBar *GetProgressCtrl() const { return m_progress; }
    CCmMultiSetObj *SetObject() const { return m_set.get(); }
    const QList<CCmEntry> &Modems() const { return m_modems; }

    // The start and cancel-operation buttons.
    virtual void OnStart() = 0;
    virtual void OnCancelOperation();

protected:
    CCmMultiBasePage(const Layout &layout, QWidget *parent);

    // Builds the page: list, the page's own controls (BuildOwnControls), progress, messages, buttons.
    void Build();
    virtual void BuildOwnControls(QVBoxLayout *layout) { (void)layout; }
    bool OnInitDialog() override;
    void OnSnmpTimeout() override {}

    virtual QString NewRowStatus() const { return QString(); }
    virtual QStringList ExtraCells(const CCmEntry &modem) const { (void)modem; return {}; }
    virtual QString NoModemsText() const { return kNoModems; }
    virtual QString CancelText() const { return QString(); }
    virtual void OnOperationEnd() {}
    // Sets the page's modified bound controls, or gets its enabled ones, through its session.
    void SetBoundObjects();
    void GetBoundObjects();
    // The controls shown while an operation runs.
    void ShowOperationControls(bool show);

    // CCmMultiRunObserver
    void OnRowChanged(int row) override;
    void OnProgress(int done, int total) override;
    void OnStateChanged() override;

    void FillList();
    void FillRow(int row);
    void FitColumns();

    Layout m_layout;
    QList<CCmEntry> m_modems;
    CCmMultiRun m_run;
    std::unique_ptr<CCmMultiSetObj> m_set;
    QString m_messages;
    QTreeWidget *m_list = nullptr;
    QProgressBar *m_progress = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QPlainTextEdit *m_messageEdit = nullptr;
    QLabel *m_messageLabel = nullptr;

private:
    bool m_filling = false;
    bool m_wasRunning = false;
};

// Download Software to Cable Modems: the TFTP server and file name go to every ticked modem.
class CCmSwDwnloadPage : public CCmMultiBasePage
{
public:
    enum Control { kServer = 1095, kFile = 1096 };
    explicit CCmSwDwnloadPage(QWidget *parent = nullptr);
    Operation MultiSetOperation() const override { return Operation::Download; }
    bool IsCmEligible(const CCmEntry &modem) const override;
    void OnStart() override;
    const CCmHistoryList &ServerHistory() const { return m_servers; }
    const CCmHistoryList &FileHistory() const { return m_files; }

protected:
    void BuildOwnControls(QVBoxLayout *layout) override;
    bool OnInitDialog() override;
    QString NewRowStatus() const override { return QStringLiteral(" Ready to Download"); }
    QString NoModemsText() const override;
    QString CancelText() const override { return QStringLiteral(" UPGRADE PROCESS CANCELLED BY USER"); }

private:
    CCmHistoryList m_servers{QStringLiteral("TFTPADDR"), QStringLiteral("TFTP_Address")};
    CCmHistoryList m_files{QStringLiteral("TFTPFNAME"), QStringLiteral("TFTP_FileName")};
};

// Reboot Multiple Cable Modems.
class CCmMultiRebootPage : public CCmMultiBasePage
{
public:
    explicit CCmMultiRebootPage(QWidget *parent = nullptr);
    Operation MultiSetOperation() const override { return Operation::Reboot; }
    bool IsCmEligible(const CCmEntry &modem) const override;
    void OnStart() override;

protected:
    QString NewRowStatus() const override { return QStringLiteral(" Ready "); }
    QString NoModemsText() const override;
    QString CancelText() const override { return QStringLiteral(" REBOOT PROCESS CANCELLED BY USER"); }
};

// Issue User Station Request Message to the Cable Modems: the process chosen goes to every ticked modem.
class CCmMultiUsrPage : public CCmMultiBasePage
{
public:
    enum Control { kPpp = 1109, kDhcp = 1110, kTftp = 1111 };
    explicit CCmMultiUsrPage(QWidget *parent = nullptr);
    Operation MultiSetOperation() const override { return Operation::Other; }
    bool IsCmEligible(const CCmEntry &modem) const override;
    void OnStart() override;
    // 0 PPP, 1 DHCP, 2 TFTP; -1 when none is chosen.
    int ChosenProcess() const;

protected:
    void BuildOwnControls(QVBoxLayout *layout) override;
    bool OnInitDialog() override;
    QString NewRowStatus() const override { return QStringLiteral(" Ready "); }
    QString NoModemsText() const override;
    QString CancelText() const override { return QStringLiteral(" USR COMMAND ISSUANCE PROCESS CANCELLED BY USER"); }
};

// Change SNMP Settings for the Cable Modems: no SNMP traffic; the ticked modems' records get the
// communities, retry count and time-out typed here.
class CCmMultiSnmpPage : public CCmMultiBasePage
{
public:
    enum Control { kReadCommunity = 1224, kWriteCommunity = 1218, kRetries = 1220, kTimeout = 1219 };
    // Replaces the window's record of a modem (found by its MAC); false when it has none.
    using CmUpdater = std::function<bool(const CCmEntry &modem)>;

    explicit CCmMultiSnmpPage(QWidget *parent = nullptr);
    void SetCmUpdater(CmUpdater updater) { m_updater = std::move(updater); }
    Operation MultiSetOperation() const override { return Operation::Other; }
    void OnStart() override;

protected:
    void BuildOwnControls(QVBoxLayout *layout) override;
    bool OnInitDialog() override;
    QStringList ExtraCells(const CCmEntry &modem) const override;

private:
    CmUpdater m_updater;
};

// The commands of the connected-modems window that open a page.
constexpr int kCmdCmMultiDownload = 40205;
constexpr int kCmdCmMultiReboot = 32831;
constexpr int kCmdCmMultiUsr = 40206;
constexpr int kCmdCmMultiSnmp = 40207;
constexpr int kCmdCmMultiUcc = 40226;

struct CCmMultiPageInput
{
    QString ctvAddress; // the CTV of the window (its session; the upstream change goes there)
    QString ctvCommunity;
    QList<CCmEntry> modems;
    QList<int> upstreamIndexes; // the CTV's upstream interface indexes (upstream channel page)
    CCmMultiSnmpPage::CmUpdater updater; // settings page: replaces the window's record of a modem
};

// The page of a command of the connected-modems window, made and given its input; null for
// another command.
std::unique_ptr<CCmMultiBasePage> CreateCmMultiPage(int command, QWidget *parent, const CCmMultiPageInput &input);
// Makes the page and runs it modally; IDCANCEL for another command.
int RunCmMultiPage(int command, QWidget *parent, const CCmMultiPageInput &input);
