// File > Software Download against the simulated CTV as TFTP server: the images arrive whole, the
// device sees add, trigger, transfer, delete and normal in that order, a card's status code is
// shown, a device that never gets ready ends in a bounded failure row, the status line says whether
// every item succeeded, Cancel during a transfer still returns the CTV to normal, and Reboot follows.
#include "comm/utility.h"
#include "operations/softwareimagedownload.h"
#include "peers/peers.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "shell/cmtslistdockbar.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "snmpui/textprogressctrl.h"
#include "support/consoletest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Bound for every wait on the simulator or the dialog. It is long enough for a loaded machine, and
// a wait that runs out fails its expectation instead of hanging.
constexpr int kWaitMs = 60000;
// Prefix of the set requests the simulator logs during a download. The tests compare whole log
// lines built from it, so any other instance or value shows as a mismatch.
const QString kDl = QStringLiteral("set 1.3.6.1.4.1.32473.5.1.");

// Builds an image the checker accepts: a text preamble ended by Ctrl-Z, then a zero-filled header
// of kHeaderSize bytes with the name at offset 9, then a body. Body bytes follow i*7 wrapped to a
// char, so a reordered, repeated or cut transfer would not compare equal. The name must match the
// file it is saved as, or choosing it is refused.
QByteArray dmfImage(const QByteArray &name, int bodySize = 2500)
{
    QByteArray header(CSoftwareImage::kHeaderSize, '\0');
    header.replace(9, name.size(), name);
    QByteArray body;
    for (int i = 0; i < bodySize; ++i)
        body.append(char(i * 7));
    return QByteArray("CTV image\r\n") + '\x1a' + header + body;
}

// A card image: "@@usdb" at offset 1 of a zero-filled header, then 700 body bytes, 1561 + 700 =
// 2261 bytes in all.
QByteArray lvImage()
{
    QByteArray header(CSoftwareImage::kHeaderSize, '\0');
    header.replace(1, 6, "@@usdb");
    return header + QByteArray(700, '\x42');
}

class SoftwareDownload : public ConsoleTest
{
protected:
    void SetUp() override
    {
        // The engine's own time-out: the CTV answers every request, however loaded the machine.
        startConsole();
        // Readiness polls every 50 ms, at most ReadyPolls of them.
        profile::writeString(SettingsPath(), QStringLiteral("Timers"), QStringLiteral("3"), QStringLiteral("50"));
        // The responder reads dmfPath and lvPath each time a file dialog opens, not now, so tests
        // that rewrite dmfPath after SetUp change what is picked. Any default suffix other than
        // dmf gets the card image.
        setFileDialogResponder([this](const FileDialogCall &call) {
            return call.defaultSuffix == QLatin1String("dmf") ? dmfPath : lvPath;
        });
        dmfPath = dir.write("fa42.dmf", dmfImage("fa42.dmf"));
        lvPath = dir.write("card.lv", lvImage());
    }
    void TearDown() override
    {
        setFileDialogResponder({});
        ConsoleTest::TearDown();
    }
    // Starts the simulator with two cards, its TFTP folder and an events log, then writes its TFTP
    // port into the settings. It opens a chassis view with one CMTS holding one CTV at the
    // simulator's address and returns once that CTV reports state 1. Its asserts only leave this
    // method, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void startSim(SimPeer::Options options)
    {
        sim = std::make_unique<SimPeer>(options.cards(2).files(files.path()).events());
        ASSERT_TRUE(sim->isReady());
        profile::writeString(SettingsPath(), QStringLiteral("TFTP"), QStringLiteral("Port"),
                             QString::number(sim->tftpPort()));
        const QByteArray text = "[DEPENDENCIES]\nNumberOfCMTS=1\nCMTS1=Lab\n[Lab]\nNumberOfCtvs=1\nCTV1=ctv\n[Lab_ctv]\n"
                                "IPADDRESS=" + sim->target().toUtf8() + "\nRCOMMUNITY=public\nRWCOMMUNITY=private\nDEV_TYPE=2\n";
        ASSERT_TRUE(app->MainFrame()->OpenChassisView(dir.write("lab.cvw", text)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctv()->GetState() == 1; }, kWaitMs));
    }
    // The first CTV of the first CMTS in the active chassis view; only valid after startSim has
    // opened the view.
    CCtvObject *ctv() const
    {
        return app->MainFrame()->ChassisViewBar()->GetActiveChassisView()->GetCmtsList()[0]->GetCtvList()[0];
    }
    // Empty lines are skipped, so the trailing newline adds nothing; a log that does not exist yet
    // gives an empty list.
    QStringList events() const
    {
        QFile f(sim->eventsFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }
    // The text bar's position and text at each of its repaints.
    class ProgressWatch : public QObject
    {
    public:
        std::function<void(CTextProgressCtrl *)> onPaint;
        // Returns false so the bar still paints. The cast holds because the filter is installed
        // only on the CTextProgressCtrl.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && onPaint)
                onPaint(static_cast<CTextProgressCtrl *>(watched));
            return false;
        }
    };
    // Inside the dialog: both images chosen, the objects ticked, Upgrade pressed.
    CSoftwareImageDownloadDlg *startUpgrade(const QList<QObject *> &ticked)
    {
        // Must run inside the dialog's modal loop, such as from a zero-time timer queued before
        // the command that opens it. Otherwise there is no active modal widget, so a failure is
        // recorded and nullptr comes back.
        auto *dialog = dynamic_cast<CSoftwareImageDownloadDlg *>(QApplication::activeModalWidget());
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return nullptr;
        auto *progress = qobject_cast<CTextProgressCtrl *>(childById(dialog, 1166));
        EXPECT_NE(progress, nullptr) << "the progress bar writes its percentage across the bar";
        if (progress) {
            progress->installEventFilter(&watch);
            // Keeps the largest position seen at any repaint and the text drawn with it. highest
            // starts at -1, so even a first paint at 0 is recorded.
            watch.onPaint = [this](CTextProgressCtrl *bar) {
                if (bar->GetPos() > highest) {
                    highest = bar->GetPos();
                    highestText = bar->DisplayText();
                }
            };
        }
        // These two clicks choose both images, each answered by the file dialog responder set in
        // SetUp.
        for (int id : {1170, 657})
            qobject_cast<QAbstractButton *>(childById(dialog, id))->click();
        // Each object's row is ticked by emitting the tree binding's signal for its item, not by a
        // mouse click.
        for (QObject *object : ticked)
            emit dialog->TreeBinding().boxClicked(dialog->FindItemOfObject(object));
        qobject_cast<QAbstractButton *>(childById(dialog, 1173))->click();
        return dialog;
    }
    // Inside the dialog: Upgrade pressed and waited for.
    void upgrade(const QList<QObject *> &ticked, const std::function<void(CSoftwareImageDownloadDlg *)> &after = {})
    {
        bool ran = false;
        // Queued before the command, this runs inside the modal loop the command starts, and
        // sendMessage returns only after it closes the dialog. A failed ASSERT inside it leaves
        // only the lambda, which is why ran is checked afterwards.
        QTimer::singleShot(0, [&] {
            CSoftwareImageDownloadDlg *dialog = startUpgrade(ticked);
            ASSERT_NE(dialog, nullptr);
            auto *reboot = qobject_cast<QAbstractButton *>(childById(dialog, 1290));
            // The Reboot button becoming visible marks the end of the whole upgrade. After that,
            // column 4 of each ticked row holds its result.
            EXPECT_TRUE(QTest::qWaitFor([&] { return reboot->isVisible(); }, kWaitMs));
            for (QObject *object : ticked)
                rows << dialog->FindItemOfObject(object)->Text(4);
            statusLine = qobject_cast<QLabel *>(childById(dialog, 1301))->text();
            if (after)
                after(dialog);
            ran = true;
            // Closing the dialog ends the modal loop and lets sendMessage return.
            qobject_cast<QAbstractButton *>(childById(dialog, 2))->click();
        });
        sendMessage(app->MainFrame(), WM_COMMAND, 32824, 0);
        ASSERT_TRUE(ran);
    }

    TempDir files;
    std::unique_ptr<SimPeer> sim;
    QString dmfPath;
    QString lvPath;
    QStringList rows;
    QString statusLine;
    ProgressWatch watch;
    int highest = -1;
    QString highestText;
};

TEST_F(SoftwareDownload, ImagesArriveWholeInOrder)
{
    // With readyAfter(3) the simulator does not report ready at once. Both items must still
    // complete.
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().readyAfter(3)));
    CLQBObject *card = ctv()->GetLqbList().first();
    ASSERT_NO_FATAL_FAILURE(upgrade({ctv(), card}, [&](CSoftwareImageDownloadDlg *dialog) {
        // Reboot follows in the reboot order: the card, then the CTV.
        qobject_cast<QAbstractButton *>(childById(dialog, 1290))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Reboot() && !dialog->Reboot()->IsRunning(); }, kWaitMs));
        EXPECT_EQ(dialog->FindItemOfObject(card)->Text(5), "Issued");
        EXPECT_EQ(dialog->FindItemOfObject(ctv())->Text(5), "Issued");
    }));
    EXPECT_EQ(rows, (QStringList{"Completed", "Completed"}));
    EXPECT_EQ(statusLine, "Sucessfully upgraded.If you wish to reboot your KVT, click Reboot button");
    // The server stores the CTV image as farlink.dmf and the card image as usdbfile, whatever the
    // chosen files are called, and both arrive byte for byte.
    EXPECT_EQ(files.read("farlink.dmf"), dmfImage("fa42.dmf"));
    EXPECT_EQ(files.read("usdbfile"), lvImage());
    // The bar was repainted at 100 and drew "100%" at that repaint.
    EXPECT_EQ(highest, 100);
    EXPECT_EQ(highestText, "100%");
    const QString dmfBytes = QString::number(dmfImage("fa42.dmf").size());
    const QString lvBytes = QString::number(lvImage().size());
    // The whole log in order. For each item, set requests surround a TFTP write whose logged
    // length is the file size: 11 + 1 + 1561 + 2500 = 4073 bytes for the CTV and 2261 for the
    // card. The three reboot sets come last.
    EXPECT_EQ(events(), (QStringList{kDl + "1.0 2", kDl + "2.0 2", "tftp wrq farlink.dmf octet " + dmfBytes + " ok",
                                     kDl + "1.0 3", kDl + "2.0 1",
                                     kDl + "1.0 2", kDl + "3.0 2", "tftp wrq usdbfile octet " + lvBytes + " ok",
                                     kDl + "4.0 1", kDl + "3.0 4", kDl + "1.0 3", kDl + "3.0 1",
                                     "set 1.3.6.1.4.1.32473.4.3.0 1", "set 1.3.6.1.4.1.32473.4.4.0 2",
                                     "set 1.3.6.1.4.1.32473.4.5.0 2"}));
    // No message box came up at any point.
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

TEST_F(SoftwareDownload, CardStatusIsShownAndTheNextCardRuns)
{
    // Every card reports status 5, which each card's row shows as "Tftp Error: Time out".
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().lqbStatus(5)));
    ASSERT_NO_FATAL_FAILURE(upgrade({ctv()->GetLqbList()[0], ctv()->GetLqbList()[1]}));
    EXPECT_EQ(rows, (QStringList{"Tftp Error: Time out", "Tftp Error: Time out"}));
    EXPECT_EQ(statusLine, "Upgrade failed: 2 of 2 items failed.");
    const QStringList log = events();
    // Each card got its own transfer and its own "3.0 4" set, so the first card's failure did not
    // stop the second. The log ends on the set that follows the second card's steps.
    EXPECT_EQ(log.count(kDl + "3.0 4"), 2);
    EXPECT_EQ(log.filter("usdbfile").size(), 2);
    EXPECT_EQ(log.last(), kDl + "3.0 1");
}

// The CTV refuses the image (its name is a folder there): the row reads the CTV's own reason.
TEST_F(SoftwareDownload, ARefusedImageShowsTheCtvsReasonInItsRow)
{
    // A folder under the image's server-side name makes the simulator refuse the write. The row
    // then carries the TFTP error text, ending with the server's reason.
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("farlink.dmf")));
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options()));
    ASSERT_NO_FATAL_FAILURE(upgrade({ctv()}));
    EXPECT_EQ(rows, (QStringList{"TFTP error while sending\nFile:farlink.dmf\nBlock:0\nRetries:0\n"
                                 "Reason:TFTP error 2 from server: Access violation"}));
    // A single failed item gives the singular "item".
    EXPECT_EQ(statusLine, "Upgrade failed: 1 of 1 item failed.");
}

TEST_F(SoftwareDownload, NeverReadyEndsInABoundedFailure)
{
    // Four polls 50 ms apart make each item give up after about 200 ms instead of waiting out
    // kWaitMs.
    profile::writeString(SettingsPath(), QStringLiteral("Software Download"), QStringLiteral("ReadyPolls"),
                         QStringLiteral("4"));
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options().neverReady()));
    ASSERT_NO_FATAL_FAILURE(upgrade({ctv(), ctv()->GetLqbList()[0]}));
    EXPECT_EQ(rows, (QStringList{"Timed out: not ready for download", "Timed out: not ready for download"}));
    EXPECT_EQ(statusLine, "Upgrade failed: 2 of 2 items failed.");
    // No transfer is logged. For both the CTV and the card only the two sets before the wait and
    // the two after it appear, so the closing sets still go out after a failed wait.
    EXPECT_EQ(events(), (QStringList{kDl + "1.0 2", kDl + "2.0 2", kDl + "1.0 3", kDl + "2.0 1",
                                     kDl + "1.0 2", kDl + "3.0 2", kDl + "1.0 3", kDl + "3.0 1"}));
}

// Cancel while the image is on its way: the transfer ends as failed, the CTV is still told "delete"
// and "normal", the ticked card never starts, and only then does the window close.
TEST_F(SoftwareDownload, CancelDuringTransferReturnsTheCtvToNormal)
{
    // A body of 4 << 20 bytes (4 MiB) keeps the transfer running long enough for the timer below
    // to catch it between 5 and 99 percent.
    dmfPath = dir.write("fa42.dmf", dmfImage("fa42.dmf", 4 << 20));
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options()));
    bool cancelled = false;
    bool hiddenBeforeTheEnd = false;
    // QPointer becomes null once the dialog is destroyed, so the polling timer stops touching it.
    QPointer<CSoftwareImageDownloadDlg> dialog;
    QTimer watchProgress;
    // With interval 0 this runs on every pass of the event loop. It reads either a text bar or a
    // plain QProgressBar and presses Cancel only once.
    QObject::connect(&watchProgress, &QTimer::timeout, [&] {
        if (cancelled || !dialog)
            return;
        QWidget *bar = childById(dialog, 1166);
        auto *textBar = qobject_cast<CTextProgressCtrl *>(bar);
        const int percent = textBar ? textBar->GetPos() : qobject_cast<QProgressBar *>(bar)->value();
        if (percent < 5 || percent == 100)
            return;
        cancelled = true;
        qobject_cast<QAbstractButton *>(childById(dialog, 2))->click();
        // The window stays until the CTV is back to normal.
        hiddenBeforeTheEnd = !dialog->isVisible();
    });
    QTimer::singleShot(0, [&] {
        dialog = startUpgrade({ctv(), ctv()->GetLqbList().first()});
        ASSERT_NE(dialog, nullptr);
        watchProgress.start(0);
        // Bounds the whole run: if the dialog never closes, done(-1) ends its loop so the test
        // fails instead of hanging. With the dialog as context, the timer is dropped if the dialog
        // goes first.
        QTimer::singleShot(kWaitMs, dialog, [&] { dialog->done(-1); });
    });
    sendMessage(app->MainFrame(), WM_COMMAND, 32824, 0);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(hiddenBeforeTheEnd);
    const QStringList log = events();
    // Four sets plus the broken-off transfer. None of the ticked card's sets appear, so it never
    // started.
    ASSERT_EQ(log.size(), 5) << log.join('\n').toStdString();
    // The simulator logs the broken-off transfer when it notices; on a busy machine that can be
    // after the sets that followed it, so only its place after the trigger is fixed.
    QStringList sets = log;
    const qsizetype transfer =
        sets.indexOf(QRegularExpression(QStringLiteral("^tftp wrq farlink\\.dmf octet .* err$")));
    // Index 2 or later puts the transfer after the first two sets.
    ASSERT_GE(transfer, 2) << log.join('\n').toStdString();
    sets.removeAt(transfer);
    EXPECT_EQ(sets, (QStringList{kDl + "1.0 2", kDl + "2.0 2", kDl + "1.0 3", kDl + "2.0 1"}));
    // No file named farlink.dmf remains in the simulator's folder.
    EXPECT_FALSE(QFile::exists(files.file("farlink.dmf"))) << "a broken-off transfer stores nothing";
    EXPECT_TRUE(recordedMessageBoxes().isEmpty());
}

// The window opens with every heading, label and column whole: no column lies beyond the tree's
// visible width, no cell is narrower than its text, and the title bar is on the screen.
TEST_F(SoftwareDownload, OpensWithEveryColumnWhole)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options()));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<CSoftwareImageDownloadDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *tree = qobject_cast<QTreeWidget *>(childById(dialog, 1172));
        ASSERT_NE(tree, nullptr);
        QTest::qWait(50); // the columns are fitted again once the items are in
        // Six columns are expected. Each must end inside the viewport and be no narrower than its
        // header's size hint.
        ASSERT_EQ(tree->columnCount(), 6);
        for (int c = 0; c < tree->columnCount(); ++c) {
            SCOPED_TRACE(tree->headerItem()->text(c).toStdString());
            EXPECT_LE(tree->header()->sectionViewportPosition(c) + tree->header()->sectionSize(c),
                      tree->viewport()->width());
            EXPECT_GE(tree->header()->sectionSize(c), tree->header()->sectionSizeHint(c));
        }
        int cells = 0;
        // Walks every item, nested ones included; each non-empty cell must be at least as wide as
        // the size hint of its content.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            for (int c = 0; c < tree->columnCount(); ++c) {
                const QModelIndex index = tree->model()->index(tree->indexFromItem(*it).row(), c,
                                                               tree->indexFromItem(*it).parent());
                if ((*it)->text(c).isEmpty())
                    continue;
                ++cells;
                EXPECT_GE(tree->visualRect(index).width(), tree->sizeHintForIndex(index).width())
                    << (*it)->text(c).toStdString();
            }
        }
        // At least 14 non-empty cells, so an empty or half-filled tree cannot pass.
        EXPECT_GE(cells, 14) << "the CTV with its version, address and slot, and its two cards";
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            // Only visible labels and buttons are checked, since hidden ones are not laid out.
            if ((qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) && w->isVisible()) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
            }
        }
        if (QScreen *screen = dialog->screen()) {
            // The frame's top, title bar included, must lie within the screen's available area.
            EXPECT_GE(dialog->frameGeometry().top(), screen->availableGeometry().top());
        }
        ran = true;
        qobject_cast<QAbstractButton *>(childById(dialog, 2))->click();
    });
    sendMessage(app->MainFrame(), WM_COMMAND, 32824, 0);
    ASSERT_TRUE(ran);
}

// A refused image is said at once and leaves its path empty, whether chosen or typed; Upgrade then
// asks for the image.
TEST_F(SoftwareDownload, RefusedImagesAreNotTaken)
{
    ASSERT_NO_FATAL_FAILURE(startSim(SimPeer::Options()));
    // Saved as renamed.dmf while its header names fa42.dmf, so choosing it fails the name check
    // with code 19.
    dmfPath = dir.write("renamed.dmf", dmfImage("fa42.dmf"));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<CSoftwareImageDownloadDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        qobject_cast<QAbstractButton *>(childById(dialog, 1170))->click();
        auto *ctvPath = qobject_cast<QLineEdit *>(childById(dialog, 1167));
        // The chosen image was refused, so its path stays empty.
        EXPECT_TRUE(ctvPath->text().isEmpty());
        emit dialog->TreeBinding().boxClicked(dialog->FindItemOfObject(ctv()));
        // A typed path skips the file dialog. Its 600 bytes end inside the header (12 bytes of
        // preamble and Ctrl-Z leave 588 of the 1561), so the check on Upgrade fails with 10 and
        // empties the field again.
        ctvPath->setText(dir.write("short.dmf", dmfImage("short.dmf").left(600)));
        qobject_cast<QAbstractButton *>(childById(dialog, 1173))->click();
        EXPECT_TRUE(ctvPath->text().isEmpty());
        // Upgrade stays enabled for another try.
        EXPECT_TRUE(childById(dialog, 1173)->isEnabled());
        ran = true;
        qobject_cast<QAbstractButton *>(childById(dialog, 2))->click();
    });
    sendMessage(app->MainFrame(), WM_COMMAND, 32824, 0);
    ASSERT_TRUE(ran);
    // The first two boxes load the strings numbered as the check results, 19 then 10. The third
    // asks for the missing CTV image.
    EXPECT_EQ(boxTexts(), (QStringList{loadString(19), loadString(10), "Please specify the new CTV image!"}));
    EXPECT_EQ(recordedMessageBoxes().first().style, unsigned(MB_OK | MB_ICONSTOP));
    // Nothing at all was sent to the CTV.
    EXPECT_TRUE(events().isEmpty());
}

} // namespace
