// A blocking stream socket that knows the object it works for. Blocking is the socket's own
// waitFor... calls; its receive notification (readyRead) is the socket's own as well.
#pragma once

#include <QPointer>
#include <QTcpSocket>

class CClientSocket : public QTcpSocket
{
    Q_OBJECT

public:
    // The owner is only known, not owned: the socket is not its child.
    explicit CClientSocket(QObject *owner);

    // Null once the owner is gone.
    QObject *GetOwner() const { return m_pOwner; }

private:
    QPointer<QObject> m_pOwner;
};
