// Dictionary look-ups and display conversions over a table of 1,000 rows by 10 columns, with the
// dictionary parsed once per file change and, for comparison, read again from disk at every look-up.
#include "comm/oiddict.h"
#include "comm/snmputility.h"
#include "platform/appstate.h"
#include "platform/profile.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Times three dictionary operations over a 1,000 by 10 table of wire values: type look-up, OID
// look-up and display conversion. Each is run with the dictionary parsed once, and again with both
// caches cleared before every cell. The fixture writes a temporary profile and an OID.INI of 510
// objects, then builds the table. RateReporter gathers each run's items per second, so main can
// print the parse-once/reread ratios. The goals are at least 50x per kind and a million type
// look-ups per second; the exit code is 0 regardless.
constexpr int kRows = 1000;
constexpr int kColumns = 10;

struct Column
{
    const char *name;
    // The type text that follows the access letter in the dictionary line written for this column.
    const char *fields;
};

// The columns of a modem-table-like view: one object of each common display type.
const Column columns[kColumns] = {
    {"benchCmIpAddress", "4"},
    {"benchCmMacAddress", "17,6"},
    {"benchCmStatus", "2,other(1),ranging(2),rangingAborted(3),rangingComplete(4),ipComplete(5),registrationComplete(6),accessDenied(7)"},
    {"benchCmUpTime", "13"},
    {"benchCmOctets", "15"},
    {"benchCmServiceFlags", "10,4"},
    {"benchCmDate", "11,8"},
    {"benchCmNetwork", "12"},
    {"benchCmDescription", "14,64"},
    {"benchCmLastChange", "25"},
};

struct Fixture
{
    QTemporaryDir dir;
    QStringList names;
    std::vector<QString> cells; // row-major wire values

    // The profile path is set before anything is read, so all look-ups go to the temporary
    // folder's files.
    Fixture()
    {
        appState().profilePath = dir.filePath(QStringLiteral("TOVAPP.INI"));
        QFile settings(appState().profilePath);
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Trace]\nTraceLevel=0\n");

        // A dictionary of realistic size: the table's columns among 500 other objects.
        QByteArray oid = "[Object-Id]\r\n";
        for (int i = 0; i < 250; ++i)
            oid += QStringLiteral("benchFiller%1=1.3.6.1.4.1.32473.7.%1.0 W 2,enabled(1),disabled(2) ; filler\r\n").arg(i).toUtf8();
        for (int c = 0; c < kColumns; ++c) {
            names << QString::fromLatin1(columns[c].name);
            oid += QStringLiteral("%1=1.3.6.1.4.1.32473.6.1.%2.0 R %3\r\n").arg(names.last()).arg(c + 1).arg(columns[c].fields).toUtf8();
        }
        for (int i = 250; i < 500; ++i)
            oid += QStringLiteral("benchFiller%1=1.3.6.1.4.1.32473.7.%1.0 R 14,32\r\n").arg(i).toUtf8();
        QFile dict(dir.filePath(QStringLiteral("OID.INI")));
        if (dict.open(QIODevice::WriteOnly))
            dict.write(oid);

        // Each int becomes one QChar holding that octet, as a raw wire value; row 300's IP cell is
        // {10, 1, 1, 44}, since 300 / 256 = 1 and 300 % 256 = 44.
        auto octets = [](std::initializer_list<int> list) {
            QString s;
            for (int o : list)
                s += QChar(ushort(o));
            return s;
        };
        // Cell (r, c) is stored at r * kColumns + c.
        cells.reserve(kRows * kColumns);
        for (int r = 0; r < kRows; ++r) {
            cells.push_back(octets({10, 1, r / 256, r % 256}));
            cells.push_back(octets({0x00, 0x10, 0x95, 0x01, r / 256, r % 256}));
            cells.push_back(QString::number(r % 7 + 1));
            cells.push_back(QString::number(r * 12345));
            cells.push_back(QString::number(-r));
            cells.push_back(octets({0, r % 256}));
            cells.push_back(octets({0xD0, 0x07, 5, 31}));
            cells.push_back(octets({10, 1, 0, 0, 255, 255, 0, 0}));
            cells.push_back(QStringLiteral("modem %1").arg(r));
            cells.push_back(octets({0x07, 0xD0, 1, 2, 13, 5, 9, 0}));
        }
    }
};

// Built on first use; main calls it before the runs, so the disk writes fall outside every timing.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Clears both caches, so the next look-up reads the profile and the dictionary from disk again.
void forgetEverything()
{
    profile::clearCache();
    ClearOidDictionaryCache();
}

// Runs `cell` over every cell of the table, one answered row at a time as the console does.
template <class Cell>
void overTable(benchmark::State &state, bool rereadEveryTime, Cell cell)
{
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            // One batch object stays in scope for each row's ten cells; in the reread case the
            // caches are still cleared before each cell inside it.
            const OidLookupBatch row;
            for (int c = 0; c < kColumns; ++c) {
                if (rereadEveryTime)
                    forgetEverything();
                cell(r, c);
            }
        }
    }
    // One item per cell, so items_per_second is cells per second: for example, 3 iterations give
    // 30,000 items.
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

void TypeLookups(benchmark::State &state, bool rereadEveryTime)
{
    const Fixture &f = fixture();
    overTable(state, rereadEveryTime, [&](int, int c) {
        int size = 0;
        benchmark::DoNotOptimize(GetObjectType(f.names[c], &size));
    });
}

void OidLookups(benchmark::State &state, bool rereadEveryTime)
{
    const Fixture &f = fixture();
    overTable(state, rereadEveryTime, [&](int, int c) { benchmark::DoNotOptimize(GetObjectOid(f.names[c])); });
}

void DisplayConversions(benchmark::State &state, bool rereadEveryTime)
{
    const Fixture &f = fixture();
    overTable(state, rereadEveryTime, [&](int r, int c) {
        // The conversion is given a copy of the cell, so the fixture keeps its wire values for
        // later iterations.
        QString value = f.cells[size_t(r * kColumns + c)];
        FormatObjectValue(f.names[c], value);
        benchmark::DoNotOptimize(value);
    });
}

BENCHMARK_CAPTURE(TypeLookups, parse_once, false)->Unit(benchmark::kMillisecond);
// Rereading from disk at every cell is slow, so the reread variants run a single iteration.
BENCHMARK_CAPTURE(TypeLookups, reread_every_lookup, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(OidLookups, parse_once, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OidLookups, reread_every_lookup, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(DisplayConversions, parse_once, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DisplayConversions, reread_every_lookup, true)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps each benchmark's rate so the run can end with the ratios.
class RateReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> rates;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("items_per_second");
            // Aggregate rows are skipped; the rate is keyed by the full benchmark name.
            if (run.run_type == Run::RT_Iteration && it != run.counters.end())
                rates[run.benchmark_name()] = it->second.value;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-22s %16s %16s %10s\n", "per cell", "parse once /s", "reread /s", "ratio");
    bool ok = true;
    int measured = 0;
    for (const char *kind : {"TypeLookups", "OidLookups", "DisplayConversions"}) {
        const std::string fast = std::string(kind) + "/parse_once";
        // Iterations(1) adds "/iterations:1" to the reported name, so the key must carry it.
        const std::string slow = std::string(kind) + "/reread_every_lookup/iterations:1";
        if (!reporter.rates.count(fast) || !reporter.rates.count(slow))
            continue;
        ++measured;
        const double f = reporter.rates[fast], s = reporter.rates[slow];
        // A zero reread rate gives a ratio of 0, which fails the 50x goal; for example,
        // 2,000,000/s against 20,000/s is 100x and passes.
        const double ratio = s > 0 ? f / s : 0;
        std::printf("%-22s %16.0f %16.0f %9.0fx\n", kind, f, s, ratio);
        ok = ok && ratio >= 50;
        if (std::string(kind) == "TypeLookups") {
            std::printf("type look-ups per second (parse once): %.0f (goal 1000000)\n", f);
            ok = ok && f >= 1e6;
        }
    }
    // The verdict is printed only when all three pairs were measured, for example when no filter
    // removed any of them.
    if (measured == 3)
        std::printf("%s\n", ok ? "goals met: at least 50x and 1M type look-ups/s" : "GOALS NOT MET");
    benchmark::Shutdown();
    return 0;
}
