// A progress bar that writes its percentage, or a text of its own, across the bar; the characters
// change colour where the bar ends. It repaints only when the filled width in pixels changes.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QString>
#include <memory>

// Drawing off screen: what is drawn through it reaches the target whole when it goes. A printer
// is drawn on directly.
class CMemoryDC
{
public:
    CMemoryDC(QPainter *target, const QRect &clip);
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC &) = delete;
    CMemoryDC &operator=(const CMemoryDC &) = delete;
    QPainter *operator->() { return m_painter; }
    QPainter *painter() { return m_painter; }
    bool IsOffScreen() const { return m_memory != nullptr; }

private:
    QPainter *m_target;
    QRect m_clip;
    QPixmap m_bitmap;
    std::unique_ptr<QPainter> m_memory;
    QPainter *m_painter;
};

class CTextProgressCtrl : public QProgressBar
{
    Q_OBJECT
public:
    explicit CTextProgressCtrl(QWidget *parent = nullptr);

    void SetRange(int lower, int upper);
    // The previous position.
    int SetPos(int position);
    int GetPos() const { return m_pos; }
    int StepIt() { return SetPos(m_pos + m_step); }
    int OffsetPos(int n) { return SetPos(m_pos + n); }
    int SetStep(int step) { return m_step = step; }
    void SetShowText(bool show);
    bool GetShowText() const { return m_showText; }

    // The window text is the text drawn on the bar; empty shows the percentage.
    void SetWindowText(const QString &text);
    QString GetWindowText() const { return m_text; }
    // Copies at most size - 1 characters and a terminating zero; the number copied, 0 for none.
    int GetWindowText(char *buffer, int size) const;
    // What the bar shows: the window text, else the done part in whole per cent ("37%").
    QString DisplayText() const;
    // The done part, 0 to 1: a position outside the range fills nothing or all.
    double Fraction() const;
    int BarWidth() const { return m_barWidth; }

    void SetBarColour(const QColor &c) { m_barColour = c; }
    QColor GetBarColour() const { return m_barColour; }
    void SetBgColour(const QColor &c) { m_bgColour = c; }
    QColor GetBgColour() const { return m_bgColour; }
    void SetTextForeColour(const QColor &c) { m_textForeColour = c; }
    QColor GetTextForeColour() const { return m_textForeColour; }
    void SetTextBkColour(const QColor &c) { m_textBkColour = c; }
    QColor GetTextBkColour() const { return m_textBkColour; }

    QString text() const override { return DisplayText(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_pos = 0;
    int m_step = 1;
    int m_upper = 100;
    int m_lower = 0;
    QString m_text;
    bool m_showText = true;
    int m_barWidth = -1;
    QColor m_barColour;
    QColor m_bgColour;
    QColor m_textForeColour; // over the rest
    QColor m_textBkColour;   // over the bar
};
