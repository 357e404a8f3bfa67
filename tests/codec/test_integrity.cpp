// MD5 (RFC 1321 test suite) and HMAC-MD5 (RFC 2202 test cases), on which both integrity checks rest.
#include "cfgtestutil.h"
#include "codec/hmacmd5.h"

#include <gtest/gtest.h>

namespace {

// One vector: hmac picks HMAC-MD5 with key, otherwise plain MD5 with key unused. digest is the
// expected value as hex text.
struct DigestCase
{
    const char *name;
    bool hmac;
    Bytes key;
    Bytes data;
    const char *digest;
};

// The characters of s without a terminator, so the empty string hashes as zero bytes.
Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

Bytes repeat(uint8_t b, size_t n)
{
    return Bytes(n, b);
}

TEST(IntegrityChecks, Md5AndHmacMd5MatchTheRfcVectors)
{
    // Cases 6 and 7 use an 80-byte key, longer than the 64-byte MD5 block, so HMAC first hashes
    // the key down to 16 bytes. The other cases use the key as it is.
    const std::vector<DigestCase> cases = {
        {"md5 empty", false, {}, text(""), "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5 a", false, {}, text("a"), "0cc175b9c0f1b6a831c399e269772661"},
        {"md5 abc", false, {}, text("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {"md5 message digest", false, {}, text("message digest"), "f96b697d7cb7938d525a2f31aaf161d0"},
        {"md5 alphabet", false, {}, text("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b"},
        {"md5 alphanumeric", false, {}, text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"md5 digits", false, {}, text("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"hmac 1", true, repeat(0x0b, 16), text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
        {"hmac 2", true, text("Jefe"), text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
        {"hmac 3", true, repeat(0xaa, 16), repeat(0xdd, 50), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"hmac 4", true, hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeat(0xcd, 50),
         "697eaf0aca3a3aea3a75164746ffaa79"},
        {"hmac 5", true, repeat(0x0c, 16), text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
        {"hmac 6 (key longer than a block)", true, repeat(0xaa, 80),
         text("Test Using Larger Than Block-Size Key - Hash Key First"), "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {"hmac 7", true, repeat(0xaa, 80),
         text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const DigestCase &c : cases) {
        // Both functions write 16 bytes, the MD5 digest size.
        uint8_t digest[16];
        // calculateHmacMd5 takes the data before the key, with int lengths; Md5Digest takes a
        // size_t length and no key.
        if (c.hmac)
            calculateHmacMd5(c.data.data(), int(c.data.size()), c.key.data(), int(c.key.size()), digest);
        else
            Md5Digest(c.data.data(), c.data.size(), digest);
        // Both sides go through toHex, so a mismatch prints readable digests and the case name.
        EXPECT_EQ(toHex(digest, 16), toHex(hex(c.digest))) << c.name;
    }
}

} // namespace
