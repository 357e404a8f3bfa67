// TFTP client (RFC 1350): moves one file to or from the device, which is the TFTP server. A
// transfer runs modally: Transfer returns once it has succeeded or failed, and while it waits the
// event loop keeps serving the rest of the console. One object serves one transfer.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <functional>

class QEventLoop;
class QUdpSocket;

class CTFTPClient : public QObject
{
public:
    // Where the local side of a transfer is.
    enum Type {
        ReadToMemory = 1,    // the counter grows by each block's size
        WriteFromMemory = 2, // the counter holds the bytes still to send
        ReadToPath = 3,      // the file is replaced once the whole file has arrived
        WriteFromPath = 4,   // the counter holds the bytes to send (the file's size when null)
        ReadToFile = 5,      // a file already open
        WriteFromFile = 6,   // a file already open; the counter holds the bytes to send
    };

    // The local side: a memory area (with the capacity a read may fill), a path or an open file.
    struct Local
    {
        char *memory = nullptr;
        qint64 capacity = 0;
        QString path;
        FILE *file = nullptr;

        static Local Memory(char *area, qint64 capacity)
        {
            Local l;
            l.memory = area;
            l.capacity = capacity;
            return l;
        }
        static Local Memory(const char *area)
        {
            Local l;
            l.memory = const_cast<char *>(area);
            return l;
        }
        static Local Path(const QString &p)
        {
            Local l;
            l.path = p;
            return l;
        }
        static Local File(FILE *f)
        {
            Local l;
            l.file = f;
            return l;
        }
    };

    using Progress = std::function<void(CTFTPClient &)>;

    static constexpr int kBlockSize = 512;
    static constexpr int kPacketSize = 516;
    static constexpr int kMaxRetries = 10;

    explicit CTFTPClient(QObject *parent = nullptr);
    ~CTFTPClient() override;

    // host: the device's dotted address; a ":port" after it (the SNMP port) is not the TFTP port
    // and is dropped. mode: "octet" or "netascii". True on success.
    bool Transfer(const QString &host, int type, const QString &remoteName, const QString &mode,
                  const Local &local, qint64 *counter, Progress progress = {});

    // "Success", the full error text, or empty before the end of a transfer. The reason of a
    // server's ERROR is its code and its own text: "TFTP error 0 from server: disk quota".
    QString GetErrorText() const { return m_result; }
    // Ends the transfer with a TFTP error code (0 to 8; others read "Undefined error code") and
    // tells the server so.
    virtual void SetError(int code);

    int errorCode() const { return m_errorCode; }
    // Whether the transfer ended at the server's ERROR (errorCode() is then the server's code).
    bool errorFromServer() const { return m_errorFromServer; }
    int retries() const { return m_retries; }
    int blockNumber() const { return m_block; }
    bool isActive() const { return m_active; }

    // The server's port; by default [TFTP] Port of the settings file, else the services
    // database's "tftp", else 69.
    void setServerPort(quint16 port) { m_serverPort = port; }
    quint16 serverPort() const { return m_serverPort; }
    // How long to wait for the server before sending the last packet again (2000 ms).
    void setResendInterval(int ms) { m_resendMs = ms; }

    static QString reasonText(int code);

private:
    void OnReceive();
    void handleDatagram(const QByteArray &data, const QHostAddress &from, quint16 port);
    void onServerError(const QByteArray &packet);
    void answerStranger(const QByteArray &data, const QHostAddress &from, quint16 port);
    void end(int code, const QString &reason, bool tellServer);
    void onReadData(const QByteArray &data);
    void onAck(quint16 block);
    void sendNextBlock();
    bool sendRequest();
    bool sendLast();
    void onResendTimer();
    void armResend();
    void finish();
    void closeOwnFile();
    bool isRead() const
    {
        return m_type == ReadToMemory || m_type == ReadToPath || m_type == ReadToFile;
    }

    int m_errorCode = -1; // a server's code is 0 to 65535: none of them may read as "no error"
    bool m_errorFromServer = false;
    QString m_result;
    bool m_active = false;
    int m_retries = 0;
    int m_block = 0;
    int m_type = 0;
    bool m_lastBlockSent = false;
    FILE *m_file = nullptr;
    bool m_ownFile = false;
    QString m_path; // a read to a path: the file replaced once the whole file arrived
    QByteArray m_received;
    QString m_remoteName;
    quint16 m_serverPort = 69;
    bool m_portLatched = false;
    QString m_host;
    QHostAddress m_server;
    QString m_mode;
    QByteArray m_send;
    Progress m_progress;
    char *m_memory = nullptr;
    qint64 m_capacity = 0;
    qint64 *m_counter = nullptr;
    qint64 m_ownCounter = 0;
    int m_resendMs = 2000;

    QUdpSocket *m_socket = nullptr;
    QTimer m_resend;
    QDeadlineTimer m_deadline;
    QEventLoop *m_loop = nullptr;
};
