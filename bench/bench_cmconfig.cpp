// Encoding and decoding of a full DOCSIS 1.0 configuration file, in files per second.
#include "codec/tlvcodec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> fullFile()
{
    // The whole test file is read as bytes; if the file cannot be opened, the vector is empty.
    std::ifstream f(HEADEND_TESTS_DIR "/codec/data/full10.cfg", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::unique_ptr<cm_config_data> clearedRecord()
{
    auto r = std::make_unique<cm_config_data>();
    // The record is zeroed byte by byte, so every field starts at zero before the decode.
    std::memset(r.get(), 0, sizeof *r);
    return r;
}

// As the editor opens a file: clear the record, then decode into it.
void BM_DecodeFullFile(benchmark::State &state)
{
    const std::vector<uint8_t> file = fullFile();
    auto record = clearedRecord();
    CodecReport report;
    for (auto _ : state) {
        // The clearing is inside the timed loop, as it is part of each open.
        std::memset(record.get(), 0, sizeof *record);
        // The report is reset each round, so the error checked after the loop comes from the last
        // decode only.
        report = CodecReport();
        benchmark::DoNotOptimize(
            decode_tlv_buffer(record.get(), TLV_SELECT_CONFIG, file.data(), int(file.size()), 1, &report));
    }
    if (report.error.size())
        state.SkipWithError(report.error.c_str());
    // kIsRate divides the iteration count by the elapsed seconds, so 50,000 rounds in 0.5 s show
    // as 100,000 files per second.
    state.counters["files"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// As the editor saves: both integrity checks included.
void BM_EncodeFullFile(benchmark::State &state)
{
    const std::vector<uint8_t> file = fullFile();
    auto record = clearedRecord();
    // The record is decoded once outside the loop, so only the encoding is timed.
    decode_tlv_buffer(record.get(), TLV_SELECT_CONFIG, file.data(), int(file.size()), 1);
    // The length passed, 14, is the string's character count.
    set_shared_secret("cm-test-secret", 14);
    std::vector<uint8_t> out(CFG_FILE_SIZE);
    int n = 0;
    for (auto _ : state) {
        n = in_tlv(record.get(), TLV_SELECT_CONFIG, out.data(), int(out.size()), nullptr, 0, 1);
        benchmark::DoNotOptimize(out.data());
    }
    // Only the encoded length is compared with the file's size, not its bytes.
    if (n != int(file.size()))
        state.SkipWithError("the encoding differs from the file");
    state.counters["files"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecodeFullFile);
BENCHMARK(BM_EncodeFullFile);

} // namespace

BENCHMARK_MAIN();
