// Syslog reception without widgets: the datagram's text, the bounded list of received messages,
// and the socket that hands every datagram to its owner.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QUdpSocket;

// A datagram's text: its first 2048 bytes, up to the first zero byte, control characters (also
// Unicode's line and paragraph separators, NEL and direction controls) as blanks so that one
// datagram stays one row and one saved line.
QString SyslogText(const QByteArray &datagram);

// The received messages, newest first, at most kMaxRows of them.
class CSyslogList
{
public:
    static constexpr int kMaxRows = 99;
    struct Row
    {
        QString sender;
        QDateTime received;
        QString text;
    };
    // True when the oldest row had to go.
    bool Add(const QString &sender, const QDateTime &received, const QString &text);
    int size() const { return int(m_rows.size()); }
    const Row &at(int i) const { return m_rows[size_t(i)]; }
    // The four column texts of a row: address, "h:m:s", "month/day/year", text.
    static QStringList Columns(const Row &row);
    // One line per row, top to bottom: each column followed by ':', then CR LF.
    QByteArray SaveText() const;
    // Writes SaveText atomically; false with the reason in error.
    bool Save(const QString &path, QString *error) const;

private:
    std::deque<Row> m_rows;
};

// The syslog socket: the datagrams waiting at a notification are read and handed on, at most
// kDatagramsPerTurn of them each turn of the event loop.
class CListeningSocket : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kDatagramsPerTurn = 64;
    static constexpr int kReceiveBuffer = 4 * 1024 * 1024;
    using Handler = std::function<void(const QString &sender, const QDateTime &received, const QString &text)>;
    explicit CListeningSocket(Handler handler, QObject *parent = nullptr);
    // Binds the datagram socket alone on the port (a port already taken is an error, not shared).
    bool Create(const QHostAddress &address, quint16 port);
    QString errorString() const;
    quint16 localPort() const;

private:
    void OnReceive();
    QUdpSocket *m_socket;
    Handler m_handler;
};

// The [Syslog] Address and Port of the settings (all addresses and 514 when unset); false with a
// message when a value is not usable.
bool SyslogEndpoint(QHostAddress &address, quint16 &port, QString *error);
