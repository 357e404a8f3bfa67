/*
 * Fans device events out to the behaviours in the order they were added, after writing one
 * event-log line for each set and each transfer.
 */
#include "device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ctvsim {

Device::Device(Image &image) : image(image) {}

Device::~Device()
{
    if (m_events)
        std::fclose(m_events);
}

bool Device::openEvents(const std::string &path, std::string &error)
{
    // Mode "w" empties a log that already exists at path.
    m_events = std::fopen(path.c_str(), "w");
    if (!m_events) {
        error = path + ": cannot write the event log: " + std::strerror(errno);
        return false;
    }
    return true;
}

void Device::add(std::unique_ptr<Behaviour> behaviour)
{
    m_behaviours.push_back(std::move(behaviour));
}

void Device::start()
{
    for (auto &b : m_behaviours)
        b->start(*this);
}

void Device::read(const Oid &name)
{
    for (auto &b : m_behaviours)
        b->beforeRead(*this, name);
}

void Device::set(const Oid &name, const Object &value)
{
    // The OID text loses its first character before the value is appended.
    log("set " + oidText(name).substr(1) + " " + valueText(value));
    for (auto &b : m_behaviours)
        b->afterSet(*this, name, value);
}

void Device::transferred(const Transfer &t)
{
    // A refused name may hold anything; the log stays one line per event.
    std::string name = t.name, mode = t.mode;
    // Control characters and DEL become '?', so a name such as "a\nb" logs as "a?b" and cannot
    // split the event into two lines.
    for (std::string *text : {&name, &mode})
        std::replace_if(text->begin(), text->end(), [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7f; }, '?');
    log(std::string("tftp ") + (t.write ? "wrq " : "rrq ") + name + " " + mode + " " + std::to_string(t.bytes)
        + (t.ok ? " ok" : " err"));
    for (auto &b : m_behaviours)
        b->afterTransfer(*this, t);
}

void Device::log(const std::string &line)
{
    if (!m_events)
        return;
    std::fputs(line.c_str(), m_events);
    std::fputc('\n', m_events);
    // Flushed per line so the log can be read while the device runs.
    std::fflush(m_events);
}

} // namespace ctvsim
