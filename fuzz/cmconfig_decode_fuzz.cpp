// Any bytes given to the configuration-file decoder: no crash, no read or write out of bounds, a
// reason for every refusal; whatever is accepted encodes into a file that reads the same again, and
// loses nothing on the way that the decoder did not count.
#include "codec/cfgdump.h"
#include "codec/optioncensus.h"
#include "codec/tlvcodec.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

cm_config_data *fresh(std::unique_ptr<cm_config_data> &slot)
{
    if (!slot)
        slot = std::make_unique<cm_config_data>();
    std::memset(slot.get(), 0, sizeof *slot);
    return slot.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<cm_config_data> first, second, other;
    static uint8_t out[CFG_FILE_SIZE], out2[CFG_FILE_SIZE];
    static const bool secretSet = set_shared_secret("fuzz", 4) == 1;
    (void)secretSet;
    if (size > 2 * CFG_FILE_SIZE)
        return 0;
    const int length = int(size);

    // The other message layouts read the same bytes.
    for (int selector : {TLV_SELECT_REG_REQ, TLV_SELECT_REG_RSP, TLV_SELECT_TCD}) {
        CodecReport report;
        decode_tlv_buffer(fresh(other), selector, data, length, 1, &report);
    }

    // The integrity checks of any bytes can be checked.
    check_config_mics(data, length);

    cm_config_data *record = fresh(first);
    CodecReport report;
    const int ok = decode_tlv_buffer(record, TLV_SELECT_CONFIG, data, length, 1, &report);
    std::string dump;
    dump_tlv_entries(dump, record);
    if (!ok) {
        if (report.error.empty())
            __builtin_trap();  // refused without a reason
        return 0;
    }
    CodecReport encoding;
    const int n = in_tlv(record, TLV_SELECT_CONFIG, out, sizeof out, nullptr, 0, 1, &encoding);
    if (n <= 0) {
        if (encoding.error.empty())
            __builtin_trap();
        return 0;
    }
    if (report.unkept == 0 && option_census(out, size_t(n)) != option_census(data, size))
        __builtin_trap();  // part of the file went missing without a word
    cm_config_data *again = fresh(second);
    CodecReport reread;
    if (decode_tlv_buffer(again, TLV_SELECT_CONFIG, out, n, 1, &reread) != 1 || reread.unkept != 0)
        __builtin_trap();  // the encoder wrote what the decoder does not take back
    const int n2 = in_tlv(again, TLV_SELECT_CONFIG, out2, sizeof out2, nullptr, 0, 1);
    if (n2 != n || std::memcmp(out, out2, size_t(n)) != 0)
        __builtin_trap();  // a second round changed the file
    return 0;
}
