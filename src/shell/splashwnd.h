// The splash window of a start without a command line: the console's picture, centred, on top,
// until [Timers] "1" has passed or a key or a click reaches it (not in its first millisecond).
// Its going starts the reopening of the last chassis views.
#pragma once

#include "platform/timers.h"
#include "platform/winmsg.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class CSplashWnd : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    static constexpr unsigned kTimer = 1;

    // Shows the picture at once; gone runs once the window has closed by its timer, a key or a
    // click (not when its owner takes it down). Without the picture nothing shows and gone runs
    // at once from the event loop. The window deletes itself.
    CSplashWnd(QWidget *parent, int pictureId, std::function<void()> gone);
    ~CSplashWnd() override;

    bool IsTimerRunning() const { return m_timers.isActive(kTimer); }
    bool IsClosed() const { return m_closed; }

    // The tick count in milliseconds (a steady clock); tests put their own in.
    static void SetTickSource(std::function<qint64()> ticks);

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A key or a click: closes the window unless it came within its first millisecond.
    void OnInput();
    void Close();
    // Deletes the window, then runs gone, both from the event loop.
    void Gone();

    QPixmap m_picture;
    WindowTimers m_timers{this};
    qint64 m_created = 0;
    bool m_closed = false;
    std::function<void()> m_gone;
};
