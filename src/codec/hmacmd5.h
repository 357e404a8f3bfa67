// MD5 (RFC 1321, from libmd) and HMAC-MD5 (RFC 2104), the two integrity checks of a
// configuration file.
#pragma once

#include <cstddef>
#include <cstdint>

#include <md5.h>

// MD5 of one buffer into 16 bytes.
void Md5Digest(const uint8_t *data, size_t length, uint8_t digest[16]);

// HMAC-MD5 fed piece by piece, so the CMTS check can sign options that lie apart in the file.
class HmacMd5
{
public:
    HmacMd5(const uint8_t *key, size_t keyLength);
    void update(const uint8_t *data, size_t length);
    void final(uint8_t digest[16]);

private:
    MD5_CTX m_inner;
    uint8_t m_outerPad[64];
};

// HMAC-MD5 of text under key. A negative length is reported and counted as 0.
void calculateHmacMd5(const uint8_t *text, int textLength, const uint8_t *key, int keyLength,
                      uint8_t digest[16]);
