/*
 * Paints a progress bar off screen and writes its text in two colours split where the bar ends.
 * CMemoryDC points its painter at a pixmap the size of the clip, shifted so callers keep drawing
 * in widget coordinates, and copies the pixmap to the target in its destructor. paintEvent fills
 * the done and remaining rectangles through it, then draws the same centred text twice, each pass
 * clipped to one rectangle. SetPos recomputes the filled width from Fraction and repaints only
 * when that pixel width changes; resizeEvent sets the cached width to -1 so the next SetPos
 * repaints.
 */
#include "snmpui/textprogressctrl.h"

#include <QPaintDevice>
#include <QPaintEvent>
#include <algorithm>
#include <cstring>

// ---- CMemoryDC --------------------------------------------------------------------------------

CMemoryDC::CMemoryDC(QPainter *target, const QRect &clip)
    : m_target(target), m_clip(clip), m_painter(target)
{
    const QPaintDevice *device = target ? target->device() : nullptr;
    // A printer, an empty clip or a missing device leaves m_painter on the target, so drawing goes
    // straight to it and the destructor copies nothing.
    if (!device || device->devType() == QInternal::Printer || clip.isEmpty())
        return;
    m_bitmap = QPixmap(clip.size());
    m_memory = std::make_unique<QPainter>(&m_bitmap);
    // The memory painter starts with a default font, so the target's font is copied to make the
    // text match.
    m_memory->setFont(target->font());
    // Makes widget coordinates land in the pixmap: with the clip at (10,5), a point drawn at
    // (10,5) goes to the pixmap's (0,0).
    m_memory->translate(-clip.topLeft());
    m_painter = m_memory.get();
}

CMemoryDC::~CMemoryDC()
{
    if (!m_memory)
        return;
    // The pixmap's painter is ended before the pixmap is drawn onto the target.
    m_memory->end();
    // Placing the pixmap at the clip's top-left undoes the translate done in the constructor.
    m_target->drawPixmap(m_clip.topLeft(), m_bitmap);
}

// ---- CTextProgressCtrl ------------------------------------------------------------------------

CTextProgressCtrl::CTextProgressCtrl(QWidget *parent) : QProgressBar(parent)
{
    const QPalette pal = palette();
    m_barColour = pal.color(QPalette::Highlight);
    m_bgColour = pal.color(QPalette::Base);
    m_textForeColour = pal.color(QPalette::Highlight);
    m_textBkColour = pal.color(QPalette::Base);
    setAttribute(Qt::WA_OpaquePaintEvent); // nothing is erased first
}

void CTextProgressCtrl::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

double CTextProgressCtrl::Fraction() const
{
    // An empty or inverted range counts as nothing done.
    if (m_upper <= m_lower)
        return 0;
    // With range 0..200, position 50 gives 0.25, and position 250 is clamped to 1.0.
    return std::clamp(double(m_pos - m_lower) / double(m_upper - m_lower), 0.0, 1.0);
}

int CTextProgressCtrl::SetPos(int position)
{
    const int previous = m_pos;
    m_pos = position;
    // With a 200 px wide client and Fraction 0.25, the bar is 50 px wide; the product is
    // truncated.
    const int width = int(rect().width() * Fraction());
    if (width != m_barWidth) {
        m_barWidth = width;
        repaint();
    }
    return previous;
}

void CTextProgressCtrl::SetShowText(bool show)
{
    // update only schedules a paint, and that paint runs after the new value below is stored.
    if (show != m_showText)
        update();
    m_showText = show;
}

void CTextProgressCtrl::SetWindowText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

int CTextProgressCtrl::GetWindowText(char *buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    const QByteArray bytes = m_text.toLocal8Bit();
    // Counts bytes of the local 8-bit encoding: with size 5 and 8 bytes of text, 4 bytes are
    // copied and buffer[4] becomes the terminator.
    const int n = std::min<int>(size - 1, int(bytes.size()));
    std::memcpy(buffer, bytes.constData(), size_t(n));
    buffer[n] = '\0';
    return n;
}

QString CTextProgressCtrl::DisplayText() const
{
    if (!m_text.isEmpty())
        return m_text;
    // Fraction 0.378 gives int(37.8) = 37, shown as "37%".
    return QStringLiteral("%1%").arg(int(Fraction() * 100));
}

void CTextProgressCtrl::paintEvent(QPaintEvent *)
{
    if (m_lower >= m_upper)
        return;
    QPainter target(this);
    const QRect client = rect();
    CMemoryDC dc(&target, client);
    // The width is recomputed from the current size and position rather than read from m_barWidth.
    const int done = int(client.width() * Fraction());
    const QRect bar(client.left(), client.top(), done, client.height());
    const QRect rest(client.left() + done, client.top(), client.width() - done, client.height());
    dc->fillRect(bar, m_barColour);
    dc->fillRect(rest, m_bgColour);
    if (!m_showText)
        return;
    const QString text = DisplayText();
    // Each pass draws the whole text, but its clip keeps only the part over one rectangle: over
    // the bar in m_textBkColour, over the rest in m_textForeColour.
    for (const auto &[clip, colour] :
         {std::pair{bar, m_textBkColour}, std::pair{rest, m_textForeColour}}) {
        // save/restore stops the first pass's clip and pen from carrying over into the second.
        dc->save();
        dc->setClipRect(clip);
        dc->setPen(colour);
        dc->drawText(client, Qt::AlignCenter | Qt::TextSingleLine, text);
        dc->restore();
    }
}

void CTextProgressCtrl::resizeEvent(QResizeEvent *event)
{
    QProgressBar::resizeEvent(event);
    // -1 never equals a computed width, so the next SetPos repaints at the new size.
    m_barWidth = -1;
}
