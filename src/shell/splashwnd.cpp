/*
 * Shows a picture centred on the screen in a frameless topmost window and closes it on its timer,
 * a key with text or a left click. Closing hides the window, then from the event loop deletes it
 * and runs the callback handed to the constructor; m_closed makes Close act once. Times come from
 * a replaceable tick source, a steady millisecond clock by default.
 */
#include "shell/splashwnd.h"

#include "comm/utility.h"
#include "platform/pictures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

qint64 steadyTicks()
{
    // Started on first use, so ticks count milliseconds from the first call.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

std::function<qint64()> &tickSource()
{
    static std::function<qint64()> source = steadyTicks;
    return source;
}

} // namespace

void CSplashWnd::SetTickSource(std::function<qint64()> ticks)
{
    // A null function puts the steady clock back.
    tickSource() = ticks ? std::move(ticks) : std::function<qint64()>(steadyTicks);
}

CSplashWnd::CSplashWnd(QWidget *parent, int pictureId, std::function<void()> gone)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_gone(std::move(gone))
{
    m_picture = loadPicture(pictureId);
    if (m_picture.isNull()) {
        // Nothing to show: the views are reopened all the same.
        m_closed = true;
        Gone();
        return;
    }
    setFixedSize(m_picture.size());
    // Centred on the parent's screen, else on the primary one.
    if (QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - m_picture.width()) / 2, area.y() + (area.height() - m_picture.height()) / 2);
    }
    m_timers.setTimer(kTimer, GetTimerInterval(1));
    m_created = tickSource()();
    show();
    raise();
    repaint();
}

CSplashWnd::~CSplashWnd() = default;

LRESULT CSplashWnd::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    // Only this window's timer closes it; other messages are ignored.
    if (msg == WM_TIMER && wParam == kTimer)
        Close();
    return 0;
}

void CSplashWnd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void CSplashWnd::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        OnInput();
}

void CSplashWnd::keyPressEvent(QKeyEvent *event)
{
    // Keys without text, such as Shift alone, do not close it.
    if (!event->text().isEmpty())
        OnInput();
}

void CSplashWnd::OnInput()
{
    // More than 1 ms must have passed: created at 100, a click at 101 is ignored, one at 102
    // closes.
    if (tickSource()() - m_created > 1)
        Close();
}

void CSplashWnd::Close()
{
    // Timer and input can both arrive; the second call finds m_closed set and returns.
    if (m_closed)
        return;
    m_closed = true;
    m_timers.killTimer(kTimer);
    hide();
    Gone();
}

void CSplashWnd::Gone()
{
    // From the event loop: the window goes, then the views open (the wizard that may follow is
    // modal and must not run inside this window's input or timer handling).
    QTimer::singleShot(0, qApp, [self = QPointer<CSplashWnd>(this), gone = std::move(m_gone)] {
        delete self.data();
        if (gone)
            gone();
    });
}
