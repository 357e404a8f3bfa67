// The SNMP side of the simulated CTV: one net-snmp handler over the device image.
#pragma once

#include "device.h"
#include "image.h"

#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>
#include <net-snmp/agent/agent_callbacks.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace ctvsim {

// A set that gives one object one INTEGER value is dropped (status 0) or answered with status.
struct SetFault
{
    Oid object;
    long value = 0;
    int status = 0;
};

struct Faults
{
    bool drop = false;          // never answer
    unsigned delayMs = 0;       // answer every request this late
    bool repeatGetNext = false; // get-next of an existing object answers that same object
    std::vector<Oid> endless;   // table entries whose columns never end
    std::vector<std::pair<Oid, int>> errors; // OID prefix -> error status
    std::vector<SetFault> setFaults;
};

struct Settings
{
    std::string readCommunity = "public";
    std::string writeCommunity = "private";
    Faults faults;
};

class Agent
{
public:
    Agent(Device &device, Settings settings);
    Agent(const Agent &) = delete;
    Agent &operator=(const Agent &) = delete;

    // Call after init_agent() and before init_snmp().
    bool install(std::string &error);

private:
    static int handlerEntry(netsnmp_mib_handler *, netsnmp_handler_registration *,
                            netsnmp_agent_request_info *, netsnmp_request_info *);
    static int dropEntry(int, int, void *serverarg, void *clientarg);
    static inline const Agent *s_dropping = nullptr; // the agent whose faults drop requests
    static void resumeDelayed(unsigned int, void *clientarg);

    void answerGet(netsnmp_agent_request_info *, netsnmp_request_info *);
    void answerGetNext(netsnmp_agent_request_info *, netsnmp_request_info *);
    bool answerEndless(const Oid &name, netsnmp_variable_list *vb) const;
    void reserveSet(netsnmp_agent_request_info *, netsnmp_request_info *);
    void commitSet(netsnmp_agent_request_info *, netsnmp_request_info *);
    void commitBinding(const Oid &name, const netsnmp_variable_list *vb, const std::string &raw);
    int validateSet(const netsnmp_variable_list *vb, const std::vector<Oid> &creating) const;
    int injectedError(const Oid &name) const;
    // The set fault a binding meets: -1 none, 0 drop, else the error status.
    int setFault(const netsnmp_variable_list *vb) const;
    bool dropsRequest(const netsnmp_pdu *pdu) const;
    void delay(netsnmp_mib_handler *, netsnmp_handler_registration *, netsnmp_agent_request_info *,
               netsnmp_request_info *);

    Device &m_device;
    Image &m_image;
    Settings m_settings;
    // The sets taken last, by sender, request id and bindings: a client that heard no answer in
    // time sends the same set again, which is answered as taken but neither applied nor logged
    // twice.
    std::deque<std::string> m_takenSets;
    // The set between its first phase and its commit: its identity, found once.
    struct PendingSet
    {
        const netsnmp_agent_session *session = nullptr;
        std::string identity;
        bool retransmission = false;
    };
    PendingSet m_pendingSet;
};

// How many taken sets are remembered to recognise a retransmission.
constexpr size_t kRememberedSets = 256;

// Maximum number of objects the agent holds; row creation beyond it fails.
constexpr size_t kMaxObjects = 2000000;

} // namespace ctvsim
