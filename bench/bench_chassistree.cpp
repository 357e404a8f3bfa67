// The chassis-tree dialog for 50, 200 and 800 CTVs of 16 cards: its fill, and one card-status
// report of every CTV, each as a ratio to building the same tree items once in a tree control.
// The ratios should stay flat as the CTVs grow: a report finds its CTV's item without a walk.
#include "ratioreporter.h"
#include "shell/chassisviewbasedlg.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "device/profileobject.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Each CTV gets these 16 card rows, each with two channel rows, so 32 channel rows per CTV.
constexpr int kCardsPerCtv = 16;
// A new chassis starts every 50 CTVs: 50 CTVs make 1 chassis, 200 make 4 and 800 make 16.
constexpr int kCtvsPerChassis = 50;

// n CTVs of 16 answered cards, 50 to a chassis.
std::unique_ptr<CProfileObject> makeView(int n)
{
    // The rows are built once as tab-separated text, and every CTV is filled from the same lists.
    QStringList cards;
    QStringList channels;
    for (int slot = 1; slot <= kCardsPerCtv; ++slot) {
        cards << QStringLiteral("%1\tupstreamManagementCard\t2.1 1.0 revB").arg(slot);
        for (int c = 1; c <= 2; ++c)
            channels << QStringLiteral("%1\t%2\tconnect").arg(slot).arg(c);
    }
    auto view = std::make_unique<CProfileObject>(QStringLiteral("/nonexistent/bench.cvw"));
    CCMTSObject *chassis = nullptr;
    for (int i = 0; i < n; ++i) {
        // At i = 0 the test holds (0 % 50 == 0), so a chassis exists before the first AddDevice
        // and the pointer is never null there.
        if (i % kCtvsPerChassis == 0) {
            chassis = new CCMTSObject;
            chassis->SetName(QStringLiteral("Chassis %1").arg(i / kCtvsPerChassis + 1));
            view->GetCmtsList().append(chassis);
        }
        auto *device = new CCtvObject;
        device->SetName(QStringLiteral("CTV %1").arg(i + 1));
        // The cards are filled before the CTV joins its chassis, so each chassis only ever holds
        // CTVs that already have their 16 cards.
        device->UpdateCardsFromRows(cards, channels);
        chassis->AddDevice(device);
    }
    return view;
}

// The same items, made straight in a tree control: the unit of the ratios.
void BM_BuildItems(benchmark::State &state)
{
    // The view is built outside the timed loop, so only the making of the tree items is measured.
    const auto view = makeView(int(state.range(0)));
    QTreeWidget control;
    // One blank 32x16 icon is set on every item, so the unit also pays the cost of setting icons.
    const QIcon icon = QIcon(QPixmap(32, 16));
    for (auto _ : state) {
        auto *root = new QTreeWidgetItem(QStringList{QStringLiteral("Cable Networks")});
        root->setIcon(0, icon);
        control.addTopLevelItem(root);
        for (CCMTSObject *chassis : view->GetCmtsList()) {
            auto *chassisItem = new QTreeWidgetItem(root, QStringList{chassis->GetName()});
            chassisItem->setIcon(0, icon);
            for (CCtvObject *device : chassis->GetCtvList()) {
                auto *ctvItem = new QTreeWidgetItem(chassisItem, QStringList{device->GetName()});
                ctvItem->setIcon(0, icon);
                // Card numbering restarts at 1 for each CTV, giving KVT1 to KVT16.
                int n = 1;
                for (CLQBObject *card : device->GetLqbList()) {
                    auto *cardItem = new QTreeWidgetItem(
                        ctvItem, QStringList{QStringLiteral("KVT%1 - Slot %2").arg(n++).arg(card->GetName())});
                    cardItem->setIcon(0, icon);
                }
            }
        }
        // The tree is expanded and then cleared, which deletes all its items, so every round
        // starts from an empty control.
        control.expandAll();
        control.clear();
    }
}

// The view is declared before the dialog, so the dialog, which was handed a pointer to the view,
// is destroyed first.
struct Shown
{
    std::unique_ptr<CProfileObject> view;
    std::unique_ptr<CChassisViewBaseDlg> dialog;
    QTreeWidget *control;
};

Shown show(int n)
{
    Shown s;
    s.view = makeView(n);
    s.dialog = std::make_unique<CChassisViewBaseDlg>(nullptr, s.view.get(), 0);
    // The control's parent is the dialog, so Qt deletes the control along with the dialog.
    s.control = new QTreeWidget(s.dialog.get());
    s.dialog->AttachTree(s.control);
    s.dialog->SetupTree();
    return s;
}

void BM_Fill(benchmark::State &state)
{
    // Every round refills the same dialog and control built once by show.
    Shown s = show(int(state.range(0)));
    for (auto _ : state)
        s.dialog->FillTree(); // the last fill's items go first
}

void BM_ReportEveryCtv(benchmark::State &state)
{
    Shown s = show(int(state.range(0)));
    // The tree is filled once before timing, so every report has items to update.
    s.dialog->FillTree();
    // The CTVs are collected outside the loop, so the walk over the chassis is not timed.
    QList<CCtvObject *> devices;
    for (CCMTSObject *chassis : s.view->GetCmtsList())
        devices += chassis->GetCtvList();
    for (auto _ : state) {
        // One round reports every CTV, so like the unit its work grows with n, and the ratio
        // isolates the cost per report.
        for (CCtvObject *device : devices)
            s.dialog->OnStatusUpdated(device);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    WarnIfUnoptimised();
    const std::vector<int> sizes = {50, 200, 800};
    using Bench = void (*)(benchmark::State &);
    const std::pair<const char *, Bench> benches[] = {
        {"BM_BuildItems", BM_BuildItems}, {"BM_Fill", BM_Fill}, {"BM_ReportEveryCtv", BM_ReportEveryCtv}};
    for (const auto &[name, fn] : benches) {
        auto *b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
        for (int n : sizes)
            b->Arg(n);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%6s %12s %12s\n", "CTVs", "fill/build", "report/build");
    double first[2] = {0, 0};
    double last[2] = {0, 0};
    for (int n : sizes) {
        // Appended, not "/" + std::to_string(n): GCC 12 at -O3 warns falsely (-Wrestrict) on that.
        std::string arg = "/";
        arg += std::to_string(n);
        const double build = reporter.times["BM_BuildItems" + arg];
        // A size whose unit time is zero or missing, for example one left out by a filter, prints
        // no row.
        if (build <= 0)
            continue;
        // For example, a fill of 6 ms against a build of 3 ms gives a ratio of 2.00.
        const double ratio[2] = {reporter.times["BM_Fill" + arg] / build,
                                 reporter.times["BM_ReportEveryCtv" + arg] / build};
        std::printf("%6d %12.2f %12.2f\n", n, ratio[0], ratio[1]);
        for (int i = 0; i < 2; ++i) {
            // The first row with a nonzero ratio fixes the baseline, and last keeps being
            // overwritten, so it ends at the largest size printed.
            if (first[i] == 0)
                first[i] = ratio[i];
            last[i] = ratio[i];
        }
    }
    // For example, a fill ratio of 2.0 at 50 CTVs and 2.2 at 800 CTVs prints a growth of 1.10.
    if (first[0] > 0 && first[1] > 0)
        std::printf("growth of the ratio from %d to %d CTVs: fill %.2f, report %.2f (flat: about 1)\n", sizes.front(),
                    sizes.back(), last[0] / first[0], last[1] / first[1]);
    benchmark::Shutdown();
    return 0;
}
