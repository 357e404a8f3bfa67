// Damaged and hostile files: the decoder never reads or writes out of bounds (the test build runs
// under AddressSanitizer and UBSan), every refusal comes with a reason, whatever is accepted
// encodes back into a file that reads the same again, and what it loses on the way is counted.
#include "cfgtestutil.h"
#include "optioncensus.h"
#include "codec/cfgdump.h"
#include "codec/tlvcodec.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Bytes mutate(Bytes b, std::mt19937 &rng)
{
    auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        switch (rng() % 6) {
        case 0:  // flip a bit
            if (!b.empty())
                b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:  // a random byte
            if (!b.empty())
                b[pick(b.size())] = uint8_t(rng());
            break;
        case 2:  // truncate
            b.resize(pick(b.size() + 1));
            break;
        case 3: {  // extend with random bytes
            const size_t n = 1 + pick(300);
            for (size_t i = 0; i < n; ++i)
                b.push_back(uint8_t(rng()));
            break;
        }
        case 4:  // a length byte of an option made larger or smaller
            if (b.size() > 2)
                b[1 + pick(b.size() - 1)] += uint8_t(rng() % 2 ? 1 : 0xFF);
            break;
        default: {  // a stretch repeated
            if (b.size() > 4) {
                const size_t from = pick(b.size() - 2);
                const size_t n = 1 + pick(std::min<size_t>(64, b.size() - from));
                b.insert(b.begin() + long(pick(b.size())), b.begin() + long(from), b.begin() + long(from + n));
            }
            break;
        }
        }
    }
    return b;
}

// Opens input as the editor does and writes it back as a save would, checking every rule above;
// what names the input in failures. True when the decoder accepted it.
bool readAndWriteBack(const Bytes &input, const std::string &what)
{
    const std::string label = what + ": " + toHex(input);
    auto data = freshRecord();
    CodecReport report;
    const int ok = decode_tlv_buffer(data.get(), TLV_SELECT_CONFIG, input.data(), int(input.size()), 1, &report);
    std::string dump;
    dump_tlv_entries(dump, data.get());  // also for a partly filled record
    if (!ok) {
        EXPECT_NE(report.error, "") << label;
        return false;
    }
    Bytes out(CFG_FILE_SIZE);
    CodecReport encoding;
    const int n = in_tlv(data.get(), TLV_SELECT_CONFIG, out.data(), int(out.size()), nullptr, 0, 1, &encoding);
    if (n <= 0) {
        EXPECT_NE(encoding.error, "") << label;
        return true;
    }
    out.resize(size_t(n));
    // Nothing of the file goes missing unless the decoder said so.
    if (report.unkept == 0) {
        EXPECT_EQ(option_census(out.data(), out.size()), option_census(input.data(), input.size())) << label;
    }
    // What the encoder wrote reads back, and writes the same bytes again.
    auto again = freshRecord();
    CodecReport second;
    if (decode_tlv_buffer(again.get(), TLV_SELECT_CONFIG, out.data(), n, 1, &second) != 1) {
        ADD_FAILURE() << "the file written back is refused: " << second.error << "\n" << label;
        return true;
    }
    EXPECT_EQ(second.unkept, 0) << label;
    Bytes out2(CFG_FILE_SIZE);
    const int n2 = in_tlv(again.get(), TLV_SELECT_CONFIG, out2.data(), int(out2.size()), nullptr, 0, 1);
    out2.resize(n2 > 0 ? size_t(n2) : 0);
    EXPECT_EQ(toHex(out2), toHex(out)) << label;
    return true;
}

TEST(ConfigCodecMutation, DamagedFilesAreReadSafelyOrRefusedWithAReason)
{
    const char *const seeds[] = {"minimal.cfg", "full10.cfg", "edge.cfg", "foreign11.cfg", "foreign11_mixed.cfg",
                                 "packetcable"};
    std::mt19937 rng(20240611);
    set_shared_secret("cm-test-secret", 14);
    int accepted = 0;
    int refused = 0;
    for (const char *seed : seeds) {
        // The option with a two-byte length, made by hand.
        const Bytes original = seed == std::string("packetcable") ? packetCableFile("cm-test-secret") : readData(seed);
        ASSERT_FALSE(original.empty()) << seed;
        for (int iteration = 0; iteration < 800; ++iteration) {
            if (readAndWriteBack(mutate(original, rng), std::string(seed) + " #" + std::to_string(iteration)))
                ++accepted;
            else
                ++refused;
            if (HasFailure())
                return;
        }
    }
    // Both paths were exercised.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

// Inputs that once broke these rules.
TEST(ConfigCodecMutation, FilesThatOnceBrokeTheRoundTrip)
{
    struct Case
    {
        const char *name;
        const char *bytes;
    };
    const Case cases[] = {
        {"option 254 after end markers", "FF FF FF FE 00 00 0B 00 00"},
        {"option 254 after the integrity checks", "06 10 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 FE 00"},
    };
    set_shared_secret("cm-test-secret", 14);
    for (const Case &c : cases)
        readAndWriteBack(hex(c.bytes), c.name);
}

} // namespace
