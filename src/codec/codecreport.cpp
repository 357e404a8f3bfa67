/*
 * Routes the codec's printf-style messages into the report installed on the current thread, or to
 * standard output when none is installed. CodecReportScope swaps that thread-local pointer in and
 * restores the previous one on destruction, so scopes nest. codec_fail also keeps the first
 * failure text, and codec_unkept counts dropped options.
 */
#include "codec/codecreport.h"

#include <cstdarg>
#include <cstdio>

namespace {

thread_local CodecReport *t_report = nullptr;

std::string vformat(const char *format, va_list args)
{
    char buffer[512];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // vsnprintf returns the length the whole text would need. A result of 600 keeps the 511
    // characters that were written, and a negative result gives an empty string.
    return std::string(buffer,
                       n < 0 ? 0 : (size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1));
}

void emit(const std::string &text)
{
    if (t_report)
        t_report->diagnostics.push_back(text);
    else
        std::fputs(text.c_str(), stdout);
}

} // namespace

CodecReportScope::CodecReportScope(CodecReport *report) : m_previous(t_report)
{
    t_report = report;
}

CodecReportScope::~CodecReportScope()
{
    t_report = m_previous;
}

void codec_diag(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    emit(vformat(format, args));
    va_end(args);
}

void codec_fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    if (t_report && t_report->error.empty())
        t_report->error = text;
    emit(text + "\n");
}

void codec_unkept(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    if (t_report)
        ++t_report->unkept;
    emit(text + "\n");
}
