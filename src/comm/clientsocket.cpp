/*
 * A TCP socket that remembers, without owning, the object it serves.
 */
#include "comm/clientsocket.h"

CClientSocket::CClientSocket(QObject *owner) : m_pOwner(owner) {}
