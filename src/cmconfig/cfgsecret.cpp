/*
 * Takes the shared secret from the profile, or a built-in default when it is unset, and passes its
 * UTF-8 bytes and length to the codec.
 */
#include "cmconfig/cfgsecret.h"

#include "codec/tlvcodec.h"
#include "comm/utility.h"

QString configured_shared_secret()
{
    QString value;
    ReadProfileString(QStringLiteral("CMCONFIG"), QStringLiteral("SharedSecret"), value);
    return value.isEmpty() ? QStringLiteral("KAVLER") : value;
}

int use_configured_shared_secret()
{
    const QByteArray secret = configured_shared_secret().toUtf8();
    return set_shared_secret(secret.constData(), int(secret.size()));
}
