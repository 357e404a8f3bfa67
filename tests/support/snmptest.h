// What the tests that talk SNMP to a peer share beside the program folder: the SNMP engine with a
// short time-out, and a peer (the simulated CTV or snmpd) behind a relay that sees and holds
// requests.
#pragma once

#include "comm/pelmsnmp.h"
#include "comm/sessionfixture.h"
#include "peers/peers.h"
#include "support/programfolder.h"

#include <memory>

class SnmpPeerTest : public ProgramFolderTest
{
protected:
    // The SNMP engine, its requests timing out after ms milliseconds (0: the engine's own
    // time-out, which a loaded machine's peers meet).
    static void startEngine(int ms = 600)
    {
        CPelmSNMP::LoadWinSNMPDLL();
        CPelmSNMP::SetTimeoutForTesting(ms);
    }
    void TearDown() override
    {
        CPelmSNMP::SetTimeoutForTesting(0);
        ProgramFolderTest::TearDown();
    }

    // The simulated CTV behind the relay; it starts from simImagePath when a test set one.
    void startSim(SimPeer::Options options = SimPeer::Options())
    {
        if (!simImagePath.isEmpty())
            options.image(simImagePath);
        sim = std::make_unique<SimPeer>(options);
        ASSERT_TRUE(sim->isReady()) << sim->error().toStdString();
        relay = std::make_unique<sessiontest::Relay>(sim->address(), sim->port());
    }
    // snmpd behind the relay.
    void startSnmpd()
    {
        snmpd = std::make_unique<SnmpdPeer>();
        ASSERT_TRUE(snmpd->isReady()) << snmpd->error().toStdString();
        relay = std::make_unique<sessiontest::Relay>(snmpd->address(), snmpd->port());
    }

    QString simImagePath;
    std::unique_ptr<SimPeer> sim;
    std::unique_ptr<SnmpdPeer> snmpd;
    std::unique_ptr<sessiontest::Relay> relay;
};
