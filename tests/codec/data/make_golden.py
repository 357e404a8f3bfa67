#!/usr/bin/env python3
"""Builds the golden DOCSIS cable-modem configuration files of the codec tests, byte by byte,
independently of the console's code: every option is laid out here by hand, the CM MIC is the MD5
of the options before it and the CMTS MIC the HMAC-MD5 (keyed with the file's shared secret) of
options 1, 2, 3, 4, 17, 43, the CM MIC option, 18, 19 and 20 in that order.

The BER of every SNMP variable binding (TLV 11) and object identifier (TLV 10) was checked with
`openssl asn1parse -inform DER` while these files were made; run with --check to repeat that.

Usage: make_golden.py [--check]   (writes the .cfg files beside this script)

Secrets: minimal.cfg ""; every other file "cm-test-secret".
"""
import hashlib
import hmac
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SECRET = b"cm-test-secret"
BINDINGS = []  # every BER blob made, for --check


def tlv(t, value):
    assert len(value) <= 255, (t, len(value))
    return bytes([t, len(value)]) + value


def u8(t, v):
    return tlv(t, bytes([v]))


def u16(t, v):
    return tlv(t, struct.pack(">H", v))


def u32(t, v):
    return tlv(t, struct.pack(">I", v))


def ip(text):
    return bytes(int(x) for x in text.split("."))


# --- BER (X.690), written out longhand -------------------------------------------------------
def ber_len(n):
    if n < 0x80:
        return bytes([n])
    if n < 0x100:
        return bytes([0x81, n])
    return bytes([0x82, n >> 8, n & 0xFF])


def ber(tag, content):
    return bytes([tag]) + ber_len(len(content)) + content


def base128(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    content = base128(arcs[0] * 40 + arcs[1]) + b"".join(base128(a) for a in arcs[2:])
    blob = ber(0x06, content)
    BINDINGS.append(blob)
    return blob


def integer(v):
    n = 1
    while not (-(1 << (8 * n - 1)) <= v < (1 << (8 * n - 1))):
        n += 1
    return ber(0x02, (v & ((1 << (8 * n)) - 1)).to_bytes(n, "big"))


def unsigned(tag, v):
    # minimal two's complement of a non-negative value: a leading zero byte when the top bit is set
    n = 1
    while v >= (1 << (8 * n - 1)):
        n += 1
    return ber(tag, v.to_bytes(n, "big"))


def varbind(name, value):
    blob = ber(0x30, oid(name) + value)
    BINDINGS.append(blob)
    return tlv(11, blob)


def snmp_access(name, access):
    return tlv(10, oid(name) + bytes([access]))


# --- integrity checks and the end of a file --------------------------------------------------
def finish(options, cmts_selection, secret):
    """options: list of option bytes in file order; cmts_selection: the same options' indexes
    split as (before the CM MIC: 1,2,3,4,17,43 in order) and (after it: 18,19,20, then the
    DOCSIS 1.1 options 22,23,24,25,28,29,26,35,36,37,40 in that order)."""
    body = b"".join(options)
    cm_mic = hashlib.md5(body).digest()
    before, after = cmts_selection
    signed = b"".join(options[i] for i in before) + tlv(6, cm_mic) + b"".join(options[i] for i in after)
    cmts_mic = hmac.new(secret, signed, hashlib.md5).digest()
    data = body + tlv(6, cm_mic) + tlv(7, cmts_mic) + b"\xff"
    data += b"\x00" * ((4 - len(data) % 4) % 4)
    return data


def cmts_indexes(options):
    types = [o[0] for o in options]
    before = [i for t in (1, 2, 3, 4, 17, 43) for i, x in enumerate(types) if x == t]
    after = [i for t in (18, 19, 20, 22, 23, 24, 25, 28, 29, 26, 35, 36, 37, 40)
             for i, x in enumerate(types) if x == t]
    return before, after


def make(options, secret=SECRET):
    return finish(options, cmts_indexes(options), secret)


# --- the files -------------------------------------------------------------------------------
def minimal():
    return make([u8(3, 1)], secret=b"")


def telephony_descriptor():
    korvel = (tlv(8, b"\x00\x00\x5e") + u8(13, 3) + tlv(129, bytes([1, 3, 6, 15, 44])) +
              tlv(145, ip("10.1.1.2")))
    subs = [
        tlv(3, b"5551234"),           # phone 1
        tlv(4, b"5555678"),           # phone 2
        tlv(5, b"5559999"),           # phone 3
        u8(6, 3),                     # connection threshold
        u32(13, 600),                 # demand dial inactivity timer
        tlv(7, b"modemuser"),         # user name
        tlv(8, b"s3cret"),            # password
        u8(9, 1),                     # DHCP authenticate
        tlv(11, b"isp.example"),      # RADIUS realm
        u8(12, 2),                    # PPP authentication (CHAP)
        tlv(2, b"Example ISP"),       # ISP name
        tlv(10, ip("10.1.1.1")),      # DHCP server
        tlv(43, korvel),
    ]
    return tlv(15, b"".join(subs))


def full10():
    cos1 = tlv(4, u8(1, 1) + u32(2, 10000000) + u32(3, 1024000) + u8(4, 5) + u32(5, 64000) +
               u16(6, 1522) + u8(7, 1))
    cos2 = tlv(4, u8(1, 2) + u32(2, 3000000))
    bpi = tlv(17, b"".join(u32(i, v) for i, v in enumerate([10, 10, 600, 10, 10, 600, 60], start=1)))
    options = [
        u32(1, 555000000),
        u8(2, 3),
        u8(3, 1),
        cos1,
        cos2,
        tlv(8, b"\x00\x10\x95"),
        bpi,
        tlv(43, tlv(8, b"\x00\x10\x95") + u8(1, 1)),
        tlv(43, tlv(8, b"\x00\x00\x0c") + tlv(2, b"abc")),
        u8(18, 4),
        u32(19, 1000000000),
        tlv(20, ip("10.0.0.5")),
        tlv(21, ip("10.0.0.1")),
        tlv(5, u8(1, 1)),
        tlv(9, b"docsis-image-2.bin"),
        snmp_access("1.3.6.1.2.1", 1),
        snmp_access("1.3.6.1.4.1.4491", 0),
        varbind("1.3.6.1.2.1.1.4.0", ber(0x04, b"noc@example.net")),          # s
        varbind("1.3.6.1.2.1.2.2.1.7.1", integer(2)),                         # i
        varbind("1.3.6.1.2.1.69.1.3.8.0", integer(-129)),                     # i, negative
        varbind("1.3.6.1.4.1.32473.1.1.0", unsigned(0x41, 123456)),           # c
        varbind("1.3.6.1.4.1.32473.1.2.0", unsigned(0x42, 32768)),            # g
        varbind("1.3.6.1.4.1.32473.1.3.0", unsigned(0x43, 8640000)),          # t
        varbind("1.3.6.1.2.1.1.2.0", oid("1.3.6.1.4.1.4491.2.1")),           # o
        varbind("1.3.6.1.2.1.4.20.1.1.10.0.0.5", ber(0x40, ip("10.0.0.5"))),  # a
        tlv(14, bytes.fromhex("000a1b2c3d4e")),
        tlv(14, bytes.fromhex("00aabbccddee")),
        telephony_descriptor(),
    ]
    return make(options)


def edge():
    options = [
        u8(3, 1),
        tlv(4, u8(1, 5)),                      # a class with only its id
        tlv(17, b""),                          # baseline privacy on, no timer
        tlv(5, b""),                           # modem capabilities without concatenation
        tlv(9, b"f" * 127),                    # the longest file name
        snmp_access("2.999.1", 1),             # first arc 2, second arc of two bytes
        snmp_access("0.0", 0),
        varbind("1.3.6.1.2.1.1.2.0", oid("0.0")),                           # null OID
        varbind("1.3.6.1.4.1.32473.2.1.0", unsigned(0x41, 1 << 31)),        # five content bytes
        varbind("1.3.6.1.4.1.32473.2.2.0", unsigned(0x42, 0xFFFFFFFF)),
        varbind("1.3.6.1.4.1.32473.2.3.0", ber(0x04, b"")),                 # empty string
        varbind("1.3.6.1.4.1.32473.2.4.0", ber(0x04, b"x" * 200)),          # long form lengths
        varbind("1.3.6.1.4.1.32473.2.5.0", integer(-1)),
        varbind("1.3.6.1.4.1.32473.2.6.0", integer(128)),
        varbind("1.3.6.1.4.1.32473.2.7.0", ber(0x46, bytes.fromhex("0100000000"))),  # Counter64
        varbind("1.3.6.1.4.1.32473.2.8.0", ber(0x04, b"a\x00b")),           # a NUL inside
    ]
    return make(options)


def docsis11_options():
    us_flow = tlv(24, u16(1, 1) + u16(6, 0) + u8(7, 7) + u32(8, 1000000))
    ds_flow = tlv(25, u16(1, 2) + u16(6, 0) + u8(7, 7) + u32(8, 10000000))
    # IP classification: ToS low, high and mask
    classifier = tlv(22, u16(2, 1) + u16(3, 1) + u8(5, 64) + tlv(9, tlv(1, bytes([0x00, 0x1C, 0xFC]))))
    return us_flow, ds_flow, classifier


def foreign11():
    """DOCSIS 1.1 options the record has no field for, laid out where the codec writes kept
    options back: after the options it knows and before the CM MIC."""
    us_flow, ds_flow, classifier = docsis11_options()
    options = [
        u8(3, 1),
        u8(18, 4),
        tlv(9, b"docsis11.bin"),
        us_flow,
        ds_flow,
        classifier,
        u8(29, 1),                                         # privacy enable
        tlv(16, ip("192.168.0.10") + ip("192.168.0.11")),  # CPE IP addresses
        u8(39, 1),                                         # enable 2.0 mode
    ]
    return make(options)


def foreign11_mixed():
    """The same kind of file in the order a DOCSIS 1.1 tool writes it."""
    us_flow, ds_flow, classifier = docsis11_options()
    options = [
        u8(3, 1),
        us_flow,
        tlv(9, b"docsis11.bin"),
        ds_flow,
        u8(18, 4),
        classifier,
        u8(29, 1),
        tlv(16, ip("192.168.0.10") + ip("192.168.0.11")),
    ]
    return make(options)


def vso11():
    """Eleven vendor-specific options: the record holds ten, the eleventh is kept and written back
    after the options the record holds, and still signed with the others by the CMTS MIC."""
    vso = [tlv(43, tlv(8, b"\x00\x10\x95") + u8(1, k)) for k in range(11)]
    return make([u8(3, 1)] + vso[:10] + [u8(18, 2), vso[10]])


FILES = {
    "minimal.cfg": minimal,
    "full10.cfg": full10,
    "edge.cfg": edge,
    "foreign11.cfg": foreign11,
    "foreign11_mixed.cfg": foreign11_mixed,
    "vso11.cfg": vso11,
}


def check_ber():
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "blob.der")
        for blob in BINDINGS:
            with open(path, "wb") as f:
                f.write(blob)
            out = subprocess.run(["openssl", "asn1parse", "-inform", "DER", "-in", path],
                                 capture_output=True, text=True)
            if out.returncode != 0 or "error" in out.stdout.lower():
                sys.exit("BER rejected by openssl: %s\n%s%s" % (blob.hex(), out.stdout, out.stderr))
            print(out.stdout, end="")


def main():
    for name, build in FILES.items():
        data = build()
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (name, len(data)))
    if "--check" in sys.argv:
        check_ber()


if __name__ == "__main__":
    main()
