/*
 * Each timer id gets its own QTimer, created on first use and kept in a map. Every tick sends
 * WM_TIMER with that id synchronously to the owner.
 */
#include "platform/timers.h"

#include "platform/winmsg.h"

#include <QTimer>

WindowTimers::WindowTimers(QObject *owner) : m_owner(owner) {}

WindowTimers::~WindowTimers() = default;

void WindowTimers::setTimer(unsigned id, int milliseconds)
{
    // operator[] makes an empty slot for a new id; each id's timer is created and connected once,
    // and later calls only restart it. A negative period becomes 0.
    auto &slot = m_timers[id];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        QObject::connect(slot.get(), &QTimer::timeout, [this, id] {
            // Ticks after the owner is destroyed are dropped.
            if (m_owner)
                sendMessage(m_owner.data(), WM_TIMER, id, 0);
        });
    }
    slot->start(milliseconds < 0 ? 0 : milliseconds);
}

bool WindowTimers::killTimer(unsigned id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    it->second->stop();
    // Erasing the map entry destroys the stopped timer.
    m_timers.erase(it);
    return true;
}

bool WindowTimers::isActive(unsigned id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

void WindowTimers::killAll()
{
    m_timers.clear();
}
