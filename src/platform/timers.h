// Timers by id: each tick reaches the owner as WM_TIMER with the timer's id.
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

class QTimer;

class WindowTimers
{
public:
    explicit WindowTimers(QObject *owner);
    ~WindowTimers();
    WindowTimers(const WindowTimers &) = delete;
    WindowTimers &operator=(const WindowTimers &) = delete;

    // Starts (or restarts) timer id with the period in milliseconds.
    void setTimer(unsigned id, int milliseconds);
    bool killTimer(unsigned id);
    bool isActive(unsigned id) const;
    void killAll();

private:
    QPointer<QObject> m_owner;
    std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
};
