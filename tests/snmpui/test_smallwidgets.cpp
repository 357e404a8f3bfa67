// The small widgets: the text progress bar's fill, text and repaints, the sorted header's arrow,
// and the stretched bitmap.
#include "snmpui/sortheaderctrl.h"
#include "snmpui/staticpicture.h"
#include "snmpui/textprogressctrl.h"

#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CountingProgress : public CTextProgressCtrl
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        CTextProgressCtrl::paintEvent(event);
    }
};

// Each case sets range and position on a 200-pixel-wide bar and checks three things: the shown
// text, the fill width from BarWidth, and the fill as actually painted.
TEST(TextProgress, FillAndText)
{
    struct Case
    {
        int lower, upper, pos;
        const char *text;
        const char *shown;
        // Expected fill width in pixels on the 200-pixel bar.
        int filledOf200;
    };
    // Worked cases: 379 of 1000 shows 37% and fills 200*379/1000 = 75.8, truncated to 75 pixels. A
    // position of 130 above the range shows 100% and fills all 200. A position of 5 below the
    // range 10..20 shows 0% and fills 0. A non-empty window text replaces the percentage.
    for (const Case &c : {Case{0, 100, 50, "", "50%", 100}, Case{0, 100, 50, "Copying", "Copying", 100},
                          Case{0, 1000, 379, "", "37%", 75}, Case{0, 100, 0, "", "0%", 0},
                          Case{0, 100, 130, "", "100%", 200}, Case{10, 20, 5, "", "0%", 0}}) {
        SCOPED_TRACE(c.shown);
        CTextProgressCtrl bar;
        bar.resize(200, 20);
        bar.SetBarColour(Qt::blue);
        bar.SetBgColour(Qt::white);
        bar.SetTextForeColour(Qt::white); // no text shows on either part
        bar.SetTextBkColour(Qt::blue);
        bar.SetRange(c.lower, c.upper);
        bar.SetPos(c.pos);
        bar.SetWindowText(QString::fromLatin1(c.text));
        EXPECT_EQ(bar.DisplayText(), c.shown);
        EXPECT_EQ(bar.text(), c.shown);
        EXPECT_EQ(bar.BarWidth(), c.filledOf200);
        // Row 1 is scanned, and only the filled part is blue there, so the count of blue pixels
        // equals the painted fill width.
        const QImage image = bar.grab().toImage();
        int filled = 0;
        for (int x = 0; x < image.width(); ++x)
            filled += image.pixelColor(x, 1) == QColor(Qt::blue) ? 1 : 0;
        EXPECT_EQ(filled, c.filledOf200);
    }
    // GetWindowText copies at most size-1 characters plus a terminator and returns the count
    // copied: "Copying" into 5 chars gives "Copy" and 4. A size of 0 writes nothing and returns 0.
    CTextProgressCtrl bar;
    bar.SetWindowText(QStringLiteral("Copying"));
    char buffer[5];
    EXPECT_EQ(bar.GetWindowText(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "Copy");
    EXPECT_EQ(bar.GetWindowText(buffer, 0), 0);
}

// Only a change of the filled width in pixels repaints; a resize forces the next one.
TEST(TextProgress, RepaintsOnlyWhenTheFillMoves)
{
    CountingProgress bar;
    bar.resize(100, 20);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.SetRange(0, 1000);
    // Baseline taken after the window is exposed, so paints from showing it are not counted.
    const int before = bar.paints;
    EXPECT_EQ(bar.SetPos(1), 0); // width 0, but the first change of the stored width
    EXPECT_EQ(bar.paints, before + 1);
    // SetPos and StepIt return the previous position. StepIt moves 5 to 6, still 0 pixels on 100,
    // so no repaint.
    EXPECT_EQ(bar.SetPos(5), 1);
    EXPECT_EQ(bar.StepIt(), 5);
    EXPECT_EQ(bar.paints, before + 1);
    EXPECT_EQ(bar.OffsetPos(4), 6); // 10 of 1000: one pixel
    EXPECT_EQ(bar.paints, before + 2);
    // A resize resets the stored width to -1, so the next position change repaints even if the
    // pixel width happens to match.
    bar.resize(120, 20);
    EXPECT_EQ(bar.BarWidth(), -1);
    // 10 of 1000 on 120 pixels is 1.2, giving 1 pixel.
    bar.SetPos(10);
    EXPECT_EQ(bar.BarWidth(), 1);
}

TEST(SortHeader, OnlyTheSortedColumnIsDrawnAndGetsTheArrow)
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"MAC", "IP Address", "Status"});
    QTableView table;
    // The header is parented to the table before being installed, so the table holds it.
    auto *header = new CSortHeaderCtrl(&table);
    table.setHorizontalHeader(header);
    table.setModel(&model);
    table.resize(400, 200);
    EXPECT_EQ(header->GetSortColumn(), -1);
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(header->IsOwnerDrawn(c));
    // Marking column 1 as sorted makes only that section owner-drawn; the grab then runs the
    // owner-draw paint path.
    header->SetSortImage(1, false);
    EXPECT_TRUE(header->IsOwnerDrawn(1));
    EXPECT_FALSE(header->IsOwnerDrawn(0));
    EXPECT_FALSE(table.grab().isNull());

    // Pure geometry on a 100x20 section: the up arrow has two lit edges and one dark edge, the
    // down arrow the reverse, all within x 83..91.
    const QRect item(0, 0, 100, 20);
    const auto up = CSortHeaderCtrl::ArrowLines(item, 6, true);
    EXPECT_EQ(up.lit, QList<QLine>({QLine(88, 5, 91, 14), QLine(91, 14, 83, 14)}));
    EXPECT_EQ(up.dark, QList<QLine>({QLine(84, 13, 88, 4)}));
    const auto down = CSortHeaderCtrl::ArrowLines(item, 6, false);
    EXPECT_EQ(down.lit, QList<QLine>({QLine(91, 5, 87, 15)}));
    EXPECT_EQ(down.dark, QList<QLine>({QLine(87, 14, 84, 5), QLine(84, 5, 91, 5)}));
    // The two flag combinations give different label areas: left 6, 70 wide at full height, or
    // shifted one right and two down at 88 by 18.
    EXPECT_EQ(CSortHeaderCtrl::LabelRect(item, 6, false, true), QRect(6, 0, 70, 20));
    EXPECT_EQ(CSortHeaderCtrl::LabelRect(item, 6, true, false), QRect(7, 2, 88, 18));
}

TEST(StaticPicture, LoadsTheNamedBitmapWhenItCan)
{
    CStaticPicture picture;
    picture.resize(64, 64);
    // Painting tries to load the bitmap named by the window text; an unknown name leaves nothing
    // loaded.
    picture.SetWindowText(QStringLiteral("no such bitmap"));
    picture.grab();
    EXPECT_FALSE(picture.IsLoaded());
    picture.SetWindowText(QStringLiteral("32824"));
    const QImage image = picture.grab().toImage();
    EXPECT_TRUE(picture.IsLoaded());
    // The centre pixel differs from the window background, so the loaded bitmap is stretched over
    // the whole 64x64 area.
    EXPECT_NE(image.pixelColor(32, 32), picture.palette().color(QPalette::Window));
}

} // namespace
