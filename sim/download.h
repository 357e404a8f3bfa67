// The software download of the simulated CTV: its download controls answer "readyForDownLoad"
// after a number of reads of "triggerDownLoad" (or never), and "downloadToLQB" hands the image to
// the card at once, leaving the card's control "normal" with the transfer's status code.
#pragma once

#include "device.h"

namespace ctvsim {

struct DownloadSettings
{
    unsigned readyAfter = 0; // reads that still answer "triggerDownLoad"
    bool neverReady = false;
    int lqbStatus = -1;      // the card's status; -1: 9 when "usdbfile" arrived, else 3
};

class DownloadBehaviour : public Behaviour
{
public:
    explicit DownloadBehaviour(DownloadSettings settings) : m_settings(settings) {}
    void beforeRead(Device &device, const Oid &name) override;
    void afterSet(Device &device, const Oid &name, const Object &value) override;
    void afterTransfer(Device &device, const Transfer &transfer) override;

private:
    DownloadSettings m_settings;
    unsigned m_ctvReads = 0;
    unsigned m_lqbReads = 0;
    bool m_cardImage = false;
};

// ctvDownloadControl, lqbDownloadControl and lqbDownloadStatus (the console's private arc .5.1).
inline const Oid kCtvDownloadControl = {1, 3, 6, 1, 4, 1, 32473, 5, 1, 2, 0};
inline const Oid kLqbDownloadControl = {1, 3, 6, 1, 4, 1, 32473, 5, 1, 3, 0};
inline const Oid kLqbDownloadStatus = {1, 3, 6, 1, 4, 1, 32473, 5, 1, 5, 0};

} // namespace ctvsim
