// What a device sends back to the console's discovery requests, for tests to play the device.
#pragma once

#include "operations/autodiscovery.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>

namespace discoverytest {

// A device's answer to a find: its MAC and the value the assign must carry back.
inline QByteArray findReply(const discovery::Mac &mac, quint32 value)
{
    QByteArray d = discovery::FindRequest();
    qToBigEndian<quint16>(0, d.data() + 6);
    qToBigEndian(value, d.data() + 8);
    std::memcpy(d.data() + 20, mac.data(), mac.size());
    return d;
}

// The device's echo of an assign: the request with the answer's marker.
inline QByteArray echoOf(QByteArray assign)
{
    qToBigEndian<quint16>(0, assign.data() + 6);
    return assign;
}

} // namespace discoverytest
