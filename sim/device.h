// What the simulated CTV does beyond serving its image: it logs every set it takes and every
// transfer it serves, and behaviours act on reads, sets and transfers as the device would.
#pragma once

#include "image.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ctvsim {

// One transfer the TFTP server served (or refused).
struct Transfer
{
    bool write = false;  // wrq: the client stored a file
    std::string name;    // as the client asked for it
    std::string mode;    // lower case
    uint64_t bytes = 0;  // the file's size; after a failure, the data bytes moved before it
    bool ok = false;
};

class Device;

// A behaviour of the device: reacts to what the agent and the TFTP server see. Hooks may change
// any value of the image and add objects; they must not erase the object being read.
class Behaviour
{
public:
    virtual ~Behaviour() = default;
    // Once, before the device answers anything (the files folder holds what was seeded).
    virtual void start(Device &) {}
    // Before a get or get-next answers name.
    virtual void beforeRead(Device &, const Oid &) {}
    // After a binding of a set was committed; value is what was set.
    virtual void afterSet(Device &, const Oid &, const Object &) {}
    // After the TFTP server ended a transfer (its event is logged already).
    virtual void afterTransfer(Device &, const Transfer &) {}
};

class Device
{
public:
    explicit Device(Image &image);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // The event log: one line per set binding and per transfer, flushed as written.
    bool openEvents(const std::string &path, std::string &error);
    void add(std::unique_ptr<Behaviour> behaviour);

    void start();
    void read(const Oid &name);
    // "set OID VALUE", then the behaviours.
    void set(const Oid &name, const Object &value);
    // "tftp rrq|wrq NAME MODE BYTES ok|err", then the behaviours.
    void transferred(const Transfer &transfer);

    Image &image;
    // The folder the TFTP server serves; empty without one.
    std::string filesDir;

private:
    void log(const std::string &line);

    FILE *m_events = nullptr;
    std::vector<std::unique_ptr<Behaviour>> m_behaviours;
};

} // namespace ctvsim
