// The checks of the images chosen for a download, over small generated files: each rule and the
// message it gives.
#include "operations/softwareimage.h"
#include "support/tempdir.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// A header of 1561 bytes with text at offset.
QByteArray header(int offset, const QByteArray &text)
{
    // Zero-filled, so the text placed here ends with a terminator unless it runs to the header's
    // end.
    QByteArray h(CSoftwareImage::kHeaderSize, '\0');
    h.replace(offset, text.size(), text);
    return h;
}

// One check: the image kind, the name the file is saved under, its bytes, and the code Open must
// return, where 0 means accepted.
struct ImageCase
{
    const char *name;
    CSoftwareImage::Kind kind;
    QString fileName;
    QByteArray content;
    int result;
};

TEST(SoftwareImage, ChecksEachRule)
{
    const QByteArray preamble = QByteArray("CTV image 4.2\r\n") + '\x1a';
    // The case after this accepts a header starting right at byte 512, and the one after it
    // rejects the same header one byte later.
    const QByteArray longPreamble(CSoftwareImage::kMaxPreamble, 'p'); // no Ctrl-Z within 512 bytes
    const QByteArray body(3000, '\x5a');
    // Matching ignores case. A name with no terminator, an lv marker followed by more text, or one
    // at offset 0 gives 19. A file shorter than its header, such as the 1560-byte lv, gives 10.
    const QList<ImageCase> cases = {
        {"dmf naming itself", CSoftwareImage::Ctv, "fa42.dmf", preamble + header(9, "fa42.dmf") + body, 0},
        {"dmf name differs in case only", CSoftwareImage::Ctv, "FA42.dmf", preamble + header(9, "fa42.DMF"), 0},
        {"dmf naming another file", CSoftwareImage::Ctv, "renamed.dmf", preamble + header(9, "fa42.dmf") + body, 19},
        {"dmf header right after 512 bytes", CSoftwareImage::Ctv, "fa43.dmf", longPreamble + header(9, "fa43.dmf"), 0},
        {"dmf header shifted by a byte", CSoftwareImage::Ctv, "fa43.dmf", longPreamble + "x" + header(9, "fa43.dmf"), 19},
        {"dmf name not ended in the header", CSoftwareImage::Ctv, "fa44.dmf",
         preamble + QByteArray(9, '\0') + QByteArray(CSoftwareImage::kHeaderSize - 9, 'f'), 19},
        {"dmf short of its header", CSoftwareImage::Ctv, "fa45.dmf", preamble + header(9, "fa45.dmf").left(1000), 10},
        {"empty dmf", CSoftwareImage::Ctv, "fa46.dmf", QByteArray(), 10},
        {"lv reading @@usdb", CSoftwareImage::Lqb, "card.lv", header(1, "@@usdb") + body, 0},
        {"lv reading @@USDB", CSoftwareImage::Lqb, "card.lv", header(1, "@@USDB"), 0},
        {"lv with more after @@usdb", CSoftwareImage::Lqb, "card.lv", header(1, "@@usdbX"), 19},
        {"lv at the wrong offset", CSoftwareImage::Lqb, "card.lv", header(0, "@@usdb"), 19},
        {"lv one byte short", CSoftwareImage::Lqb, "card.lv", header(1, "@@usdb").chopped(1), 10},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so files from earlier cases never interfere.
        TempDir dir;
        dir.write(c.fileName, c.content);
        CSoftwareImage image(c.kind);
        EXPECT_EQ(image.Open(dir.file(c.fileName)), c.result);
        // A refused image keeps nothing: not open, length 0, empty path.
        EXPECT_EQ(image.IsOpen(), c.result == 0);
        EXPECT_EQ(image.GetLength(), c.result == 0 ? c.content.size() : 0);
        EXPECT_EQ(image.GetPath().isEmpty(), c.result != 0);
        if (c.result == 0) {
            // What is sent is the whole file, from its start.
            FILE *f = image.Rewind();
            ASSERT_NE(f, nullptr);
            // One byte more than the file is asked for, so the returned count proves the read
            // stops at the file's end.
            QByteArray read(int(c.content.size()) + 1, '\0');
            EXPECT_EQ(std::fread(read.data(), 1, read.size(), f), size_t(c.content.size()));
            EXPECT_EQ(read.left(c.content.size()), c.content);
        }
    }
    CSoftwareImage missing(CSoftwareImage::Lqb);
    // A file that cannot be opened returns 12.
    EXPECT_EQ(missing.Open(QStringLiteral("/nonexistent/card.lv")), 12);
}

TEST(SoftwareImage, BaseName)
{
    // Backslash and slash separators are both stripped; a bare name comes back unchanged.
    EXPECT_EQ(CSoftwareImage::BaseName("C:\\IMAGES\\fa42.dmf"), "fa42.dmf");
    EXPECT_EQ(CSoftwareImage::BaseName("/tmp/x/fa42.dmf"), "fa42.dmf");
    EXPECT_EQ(CSoftwareImage::BaseName("fa42.dmf"), "fa42.dmf");
}

} // namespace
