// The customer index as the connected-modems watch uses it: the records of a 10,000-customer file
// indexed by MAC, then one lookup per watch row, by the MAC the CTV reports without separators.
// The unit is a bare QHash from those same MAC texts to the records, built and asked alike.
// Prints the ratio of the two (goal: under 3).
#include "modems/customerdata.h"
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kCustomers = 10000;

struct Data
{
    std::vector<CCustomer> records; // MACs as an operator types them: "00:10:a4:00:12:ab"
    std::vector<QString> watchMacs; // as the watch asks: "0010A40012AB", the CTV's letters, no ':'
};

const Data &data()
{
    static const Data d = [] {
        Data out;
        for (int i = 0; i < kCustomers; ++i) {
            const QString hex = QStringLiteral("%1").arg(i, 6, 16, QLatin1Char('0'));
            CCustomer c;
            c.Set(CCustomer::LastName, QStringLiteral("Customer %1").arg(i));
            c.Set(CCustomer::FirstName, QStringLiteral("First"));
            c.Set(CCustomer::Address1, QStringLiteral("%1 Main Street").arg(i));
            c.Set(CCustomer::City, QStringLiteral("Springfield"));
            c.Set(CCustomer::Mac, QStringLiteral("00:10:a4:%1:%2:%3").arg(hex.mid(0, 2), hex.mid(2, 2), hex.mid(4, 2)));
            out.records.push_back(c);
            out.watchMacs.push_back((QStringLiteral("0010A4") + hex).toUpper());
        }
        return out;
    }();
    return d;
}

void BM_CustomerIndex(benchmark::State &state)
{
    const Data &d = data();
    int found = 0;
    for (auto _ : state) {
        CCustomerRecords records;
        records.Assign(d.records);
        found = 0;
        CCustomer out;
        for (const QString &mac : d.watchMacs)
            found += records.FindCustomer(mac, out);
        benchmark::DoNotOptimize(out);
    }
    if (found != kCustomers)
        state.SkipWithError("a customer was not found");
}

void BM_BareHash(benchmark::State &state)
{
    const Data &d = data();
    int found = 0;
    for (auto _ : state) {
        QHash<QString, CCustomer> hash;
        hash.reserve(kCustomers);
        for (int i = 0; i < kCustomers; ++i)
            hash.insert(d.watchMacs[size_t(i)], d.records[size_t(i)]);
        found = 0;
        CCustomer out;
        for (const QString &mac : d.watchMacs) {
            const auto it = hash.constFind(mac);
            if (it != hash.cend()) {
                out = *it;
                ++found;
            }
        }
        benchmark::DoNotOptimize(out);
    }
    if (found != kCustomers)
        state.SkipWithError("a customer was not found");
}

} // namespace

BENCHMARK(BM_CustomerIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHash)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times["BM_BareHash"];
    if (bare > 0)
        std::printf("customer index / bare QHash: %.2f (goal under 3)\n", reporter.times["BM_CustomerIndex"] / bare);
    benchmark::Shutdown();
    return 0;
}
