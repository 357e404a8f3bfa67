// The remote-access server's modem download: the modem software (an SDL and a NAC file) sent over
// TCP to the server after the modems that take it were marked by SNMP; the file choice, the
// progress window, the modem configuration dialog and the modem-group editor. Nothing of the
// console opens these windows; they are carried along.
#pragma once

#include "platform/timers.h"
#include "snmpui/snmpdlg.h"
#include "snmpui/snmpovw.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class CSnmpListBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTcpSocket;

namespace modemimage {

// The first 32 bytes of an SDL or NAC file: the image length at offsets 3 to 6 (32-bit,
// little-endian) and the two-letter family code at offsets 15 and 16.
constexpr int kHeaderSize = 32;
constexpr int kLengthOffset = 3;
constexpr int kFamilyOffset = 15;

struct Header
{
    quint32 length = 0;
    QString family;
};

// False when the bytes are fewer than a header.
bool parseHeader(const QByteArray &bytes, Header *header);

enum class HeaderRead { Ok, CannotOpen, Short };
HeaderRead readHeader(const QString &path, Header *header);

// The models whose files carry the family "pd"; every other device takes "ip".
bool isPdModel(const QString &sysObjectId);
QString familyFor(const QString &sysObjectId);
// The family code matches the device, without regard to case.
bool isCompatible(const Header &header, const QString &sysObjectId);

// A modem group's members: per modem N (1 to 16) two upper-case hex digits of N + 2, then "000000".
constexpr int kMaxMembers = 16;
QString encodeMembers(const QList<int> &members);
// A code from the device is bounded: at most 16 members of eight characters, each 1 to 16; a part
// that is not one is skipped.
QList<int> decodeMembers(const QString &code);

// The modem number of a list row whose first cell is "mod:N"; 0 when it is none.
int modemNumber(const QString &row);

} // namespace modemimage

// The modeless "Download Progress" window: file name, length, the status line, and Cancel (the
// close box too), which asks for the download to stop.
class CDownloadProgressDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kFileId = 453;
    static constexpr int kLengthId = 454;
    static constexpr int kStatusId = 484;
    static constexpr int kCancelId = 2;
    explicit CDownloadProgressDlg(QWidget *parent = nullptr);
    // A new file: its name, its length, and the status line as it starts.
    void SetFile(const QString &name, qint64 length);
    void SetStatus(const QString &text);
    QString Status() const;
    void reject() override;

signals:
    void cancelRequested();

private:
    QLabel *m_file = nullptr;
    QLabel *m_length = nullptr;
    QLabel *m_status = nullptr;
};

// The choice of the SDL and the NAC file.
class CModemFileDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 419;
    static constexpr int kChooseSdl = 144;
    static constexpr int kChooseNac = 145;
    static constexpr int kClose = 958;
    static constexpr int kSdlEdit = 1284;
    static constexpr int kNacEdit = 571;
    // The model rule of the file names comes from the device's identifier.
    CModemFileDlg(const QString &sysObjectId, QWidget *parent = nullptr);
    void OnChoose(bool sdl);
    void OnClose();
    QString SdlPath() const { return m_sdl; }
    QString NacPath() const { return m_nac; }

private:
    QString m_family;
    QString m_sdl;
    QString m_nac;
    QLineEdit *m_sdlEdit = nullptr;
    QLineEdit *m_nacEdit = nullptr;
};

// The files go to the server while the window stays live: connecting and sending wait for the
// socket's signals, a peer that takes nothing for [ModemDownload] StallTimeout ms ends the download
// with a message, and Cancel in the progress window (or Exit) ends it at any moment.
class CModemDownloadDlg : public CSnmpDialog
{
public:
    static constexpr int kTemplateId = 414;
    static constexpr int kModemList = 1287;
    static constexpr int kDownloadTable = 1298;
    static constexpr int kStart = 953;
    static constexpr unsigned kRefreshTimer = 1;
    static constexpr int kRefreshMs = 10000;
    static constexpr quint16 kDefaultPort = 5000;
    static constexpr int kBlockSize = 256;
    static constexpr int kStreamBuffer = 4096;
    static constexpr int kDefaultStallMs = 30000;

    // How the two files are chosen; false when no choice was made. The file-choice dialog unless set.
    using FileChooser = std::function<bool(QWidget *parent, QString *sdl, QString *nac)>;
    static void SetFileChooser(FileChooser chooser);

    explicit CModemDownloadDlg(QWidget *parent = nullptr);
    ~CModemDownloadDlg() override;

    // [ModemDownload] Port of the settings, 5000 when missing or not a port.
    static quint16 DownloadPort();
    // [ModemDownload] StallTimeout: milliseconds the connection may take, or the server may take
    // no byte, before the download fails; 30000 when missing or not positive.
    static int StallTimeout();
    // "  %ld  (%d%%)": bytes sent and the percentage of length + 1.
    static QString ProgressText(qint64 sent, qint64 length);

    void OnStart();
    CSnmpListBox *ModemList() const;
    CSnmpListBox *DownloadTable() const;
    bool IsTransferring() const { return m_state != State::Idle; }
    // The progress window while the files go (null otherwise).
    CDownloadProgressDlg *ProgressWindow() const { return m_progress; }
    // Stops the transfer without a message; the list is refreshed again.
    void CancelTransfer();

    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class State { Idle, WaitingForSet, Connecting, Sending };
    bool CheckFile(const QString &path);
    void Transfer();
    void OnConnected();
    void OnSocketError();
    void OnStalled();
    // Opens the next file (SDL, then NAC) and shows it in the progress window; after the last,
    // closes the connection and resumes.
    void NextFile();
    // Hands the file to the socket while its buffer is short of the stream buffer's size.
    void Pump();
    QString FailedText(const QString &reason) const;
    // The connection, the file and the progress window go.
    void EndTransfer();
    void Stop(const QString &message);
    void Resume();

    State m_state = State::Idle;
    QString m_sdl;
    QString m_nac;
    WindowTimers m_timers{this};
    QPointer<QTcpSocket> m_socket;
    QPointer<CDownloadProgressDlg> m_progress;
    QTimer m_stall;
    QFile m_file;
    int m_fileIndex = -1; // 0 the SDL, 1 the NAC
    qint64 m_length = 0;
    qint64 m_sent = 0;
    qint64 m_shownPercent = -1;
};

// A modem group: its name and members (member code in hidden edit 992).
class CModemGroupDlg : public CSnmpDialog
{
public:
    static constexpr int kTemplateId = 424;
    static constexpr int kName = 571;
    static constexpr int kAvailable = 1298;
    static constexpr int kMembers = 1376;
    static constexpr int kAdd = 653;
    static constexpr int kRemove = 1377;
    static constexpr int kCode = 992;
    static constexpr int kClose = 958;
    explicit CModemGroupDlg(QWidget *parent = nullptr);
    void OnAdd();
    void OnRemove();
    void OnOK() override;
    QStringList Members() const;

protected:
    bool OnInitDialog() override;
};

// The modem configuration dialog: port shown, Get and Save of its two lists.
class CModemConfigDlg : public CSnmpDialog
{
public:
    static constexpr int kTemplateId = 431;
    static constexpr int kPort = 1028;
    CModemConfigDlg(const QString &port, QWidget *parent = nullptr);
    void OnGet() override;
    void OnSet() override;
    void OnHelp() override {}

protected:
    bool OnInitDialog() override;

private:
    QString m_port;
};

// The modems' init strings and modem groups: an option view of two pages, each a table edited
// through its row editor and set on Set. Its Edit button reads "Di&splay" on the groups page, whose
// editor only shows a group.
class CModemsView : public CSnmpOptionView
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 354;
    static constexpr int kInitStringsPage = 355;
    static constexpr int kInitStringEditor = 356;
    static constexpr int kGroupsPage = 423;
    explicit CModemsView(QWidget *parent = nullptr);
    void OnInitialUpdate() override;
    CSnmpOptionPage *Page(int index) const;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowEditCaption();
};

void RegisterModemDownloadTemplates();
