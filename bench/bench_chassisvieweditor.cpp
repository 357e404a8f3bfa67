// The chassis-view editor's Open of a view of 1,000 chassis of 10 CTVs each (the checked read, the
// model and the filled tree control) against reading the same values from the file and inserting the
// same rows straight into a tree control, as a ratio (goal: under 3).
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "ratioreporter.h"
#include "shell/proedit.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int kChassis = 1000;
constexpr int kCtvsPerChassis = 10;

QString g_path;

// Short names keep the file under the reader's bound of 1 MiB.
void writeView(const QString &path)
{
    QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=" + QByteArray::number(kChassis) + "\n";
    for (int c = 1; c <= kChassis; ++c)
        text += "CMTS" + QByteArray::number(c) + "=C" + QByteArray::number(c) + "\n";
    for (int c = 1; c <= kChassis; ++c) {
        const QByteArray chassis = "C" + QByteArray::number(c);
        text += "[" + chassis + "]\nNumberOfCtvs=" + QByteArray::number(kCtvsPerChassis) + "\n";
        for (int d = 1; d <= kCtvsPerChassis; ++d)
            text += "CTV" + QByteArray::number(d) + "=T" + QByteArray::number(d) + "\n";
        for (int d = 1; d <= kCtvsPerChassis; ++d) {
            text += "[" + chassis + "_T" + QByteArray::number(d) + "]\nIPADDRESS=10." + QByteArray::number(c / 250) +
                    "." + QByteArray::number(c % 250) + "." + QByteArray::number(d) +
                    "\nRCOMMUNITY=pub\nRWCOMMUNITY=prv\nDEV_TYPE=2\nLogTimer=15\n";
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

// The unit: the file's values read as the editor reads them, and the rows inserted as it shows them.
void BM_ReadAndInsert(benchmark::State &state)
{
    QTreeWidget control;
    control.setColumnCount(5);
    const QString deps = QStringLiteral("DEPENDENCIES");
    for (auto _ : state) {
        control.clear();
        profile::clearCache();
        auto *root = new QTreeWidgetItem(QStringList{QStringLiteral("Cable Networks")});
        control.addTopLevelItem(root);
        const int count = profile::readInt(g_path, deps, QStringLiteral("NumberOfCMTS"), 0);
        for (int c = 1; c <= count; ++c) {
            const QString chassis = profile::readString(g_path, deps, QStringLiteral("CMTS%1").arg(c));
            auto *chassisItem = new QTreeWidgetItem(root, QStringList{chassis});
            const int ctvs = profile::readInt(g_path, chassis, QStringLiteral("NumberOfCtvs"), 0);
            for (int d = 1; d <= ctvs; ++d) {
                const QString name = profile::readString(g_path, chassis, QStringLiteral("CTV%1").arg(d));
                const QString section = chassis + QLatin1Char('_') + name;
                const QString address = profile::readString(g_path, section, QStringLiteral("IPADDRESS"));
                profile::readString(g_path, section, QStringLiteral("RCOMMUNITY"));
                const QString community = profile::readString(g_path, section, QStringLiteral("RWCOMMUNITY"));
                const int type = profile::readInt(g_path, section, QStringLiteral("DEV_TYPE"), 0);
                profile::readInt(g_path, section, QStringLiteral("LogTimer"), 0);
                new QTreeWidgetItem(chassisItem, QStringList{name, address, community, community,
                                                             CChassisViewEditor::DevTypeText(type)});
            }
        }
        root->setExpanded(true);
    }
}

// The editor's Open: the question about the last file answered Cancel, then the file chosen.
void BM_EditorOpen(benchmark::State &state)
{
    setMessageBoxResponder([](const MessageBoxCall &) { return IDCANCEL; });
    setFileDialogResponder([](const FileDialogCall &) { return g_path; });
    CProEditView view;
    for (auto _ : state) {
        profile::clearCache();
        view.Editor().OnOpenChassisView();
    }
    if (view.Editor().GetChassisList().size() != kChassis)
        state.SkipWithError("the view was not loaded whole");
    setFileDialogResponder({});
    setMessageBoxResponder({});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("bench.cvw"));
    writeView(g_path);
    benchmark::RegisterBenchmark("BM_ReadAndInsert", BM_ReadAndInsert)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EditorOpen", BM_EditorOpen)->Unit(benchmark::kMillisecond);
    RunAndPrintRatio(argc, argv, "BM_EditorOpen", "BM_ReadAndInsert",
                     "editor's Open of 1,000 chassis x 10 CTVs / read plus bare tree inserts (goal under 3)");
    return 0;
}
