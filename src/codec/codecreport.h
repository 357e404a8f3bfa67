// What the codec has to say about one encoding or decoding: its diagnostics, the reason it failed
// and how many options of a file the record will not keep.
#pragma once

#include <string>
#include <vector>

struct CodecReport
{
    std::vector<std::string> diagnostics; // every diagnostic, in order
    std::string error; // why the encoding failed or the file was refused; empty otherwise
    int unkept = 0; // options (or parts of options) of a decoded file that will not be written back
};

// While a scope is alive, the codec's diagnostics on this thread go into its report; without
// one they go to standard output.
class CodecReportScope
{
public:
    explicit CodecReportScope(CodecReport *report);
    ~CodecReportScope();
    CodecReportScope(const CodecReportScope &) = delete;
    CodecReportScope &operator=(const CodecReportScope &) = delete;

private:
    CodecReport *m_previous;
};

// A diagnostic line (printf format).
[[gnu::format(printf, 1, 2)]] void codec_diag(const char *format, ...);
// The reason of a failure; the first one of an operation is kept.
[[gnu::format(printf, 1, 2)]] void codec_fail(const char *format, ...);
// One more option of a file that the record will not keep, with the reason.
[[gnu::format(printf, 1, 2)]] void codec_unkept(const char *format, ...);
