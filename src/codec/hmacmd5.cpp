/*
 * Computes MD5 in one call and HMAC-MD5 step by step over libmd's MD5 context. The HmacMd5
 * constructor prepares the key and starts the inner hash, update feeds that hash, and final closes
 * it and runs the outer hash. final belongs last and once, since it finalizes the inner context.
 */
#include "codec/hmacmd5.h"

#include <cstdio>
#include <cstring>

void Md5Digest(const uint8_t *data, size_t length, uint8_t digest[16])
{
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, data, length);
    MD5Final(digest, &ctx);
}

HmacMd5::HmacMd5(const uint8_t *key, size_t keyLength)
{
    uint8_t block[64] = {};
    // A key longer than the 64-byte block is replaced by its 16-byte MD5. A shorter key is
    // zero-padded by the initializer.
    if (keyLength > sizeof block) {
        Md5Digest(key, keyLength, block);
    } else if (keyLength > 0) {
        std::memcpy(block, key, keyLength);
    }
    uint8_t innerPad[64];
    for (size_t i = 0; i < sizeof block; ++i) {
        innerPad[i] = block[i] ^ 0x36;
        m_outerPad[i] = block[i] ^ 0x5C;
    }
    MD5Init(&m_inner);
    MD5Update(&m_inner, innerPad, sizeof innerPad);
}

void HmacMd5::update(const uint8_t *data, size_t length)
{
    if (length > 0)
        MD5Update(&m_inner, data, length);
}

void HmacMd5::final(uint8_t digest[16])
{
    uint8_t innerDigest[16];
    MD5Final(innerDigest, &m_inner);
    MD5_CTX outer;
    MD5Init(&outer);
    MD5Update(&outer, m_outerPad, sizeof m_outerPad);
    MD5Update(&outer, innerDigest, sizeof innerDigest);
    MD5Final(digest, &outer);
}

void calculateHmacMd5(const uint8_t *text, int textLength, const uint8_t *key, int keyLength,
                      uint8_t digest[16])
{
    if (textLength < 0 || keyLength < 0) {
        std::printf(
            "calculateHmacMd5 was called with a negative length field:\n           \tdata_len: %d\n"
            "           \tkey_len : %d\n",
            textLength, keyLength);
    }
    // Negative lengths become 0, so a negative text length signs an empty message.
    HmacMd5 mac(key, keyLength > 0 ? size_t(keyLength) : 0);
    mac.update(text, textLength > 0 ? size_t(textLength) : 0);
    mac.final(digest);
}
