// A test of the headend model against simulated CTVs, without windows: the installation data in a
// fresh program folder (the collectors' lists are bound through sections of TOVAPP.INI and the
// dictionary OID.INI), a short SNMP time-out, and the reasons of background failures, which reach
// the main frame's status line through a static hook, kept in `reasons`.
#pragma once

#include "comm/pelmsnmp.h"
#include "device/ctvobj.h"
#include "device/datacollectionmgr.h"
#include "device/statsdb.h"
#include "support/programfoldercore.h"

#include <QStringList>

class ModelPeerTest : public ProgramFolderCoreTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(dataFile("TOVAPP.INI"), dataFile("OID.INI"));
        CPelmSNMP::LoadWinSNMPDLL();
        CPelmSNMP::SetTimeoutForTesting(600);
        CDataCollectionMgr::SetErrorReporter([this](const QString &line) { reasons << line; });
    }
    void TearDown() override
    {
        CDataCollectionMgr::SetErrorReporter({});
        CloseStatisticsDatabase();
        CPelmSNMP::SetTimeoutForTesting(0);
    }

    // No poll of the CTV is running.
    static bool idle(const CCtvObject &ctv)
    {
        for (const CDataCollectionMgr *c :
             {static_cast<const CDataCollectionMgr *>(ctv.CmCollector()),
              static_cast<const CDataCollectionMgr *>(ctv.CardCollector())}) {
            if (c->HasSession() && c->Session()->IsBusy())
                return false;
        }
        return true;
    }

    QStringList reasons;
};

// Each card as "slot:active channels software|boot|hardware", "!" after a card flagged removed.
inline QString describeCards(const CCtvObject &ctv)
{
    QStringList parts;
    for (const CLQBObject *card : ctv.GetLqbList()) {
        QString s = card->GetName() + u':';
        for (const CChannelObject *ch : card->GetChannelList())
            s += ch->IsActive() ? ch->GetChannelNumber() : QStringLiteral("-");
        s += u' ' + card->GetSoftwareVersion() + u'|' + card->GetBootCodeVersion() + u'|'
             + card->GetHardwareVersion();
        if (card->IsRemoved())
            s += u'!';
        parts << s;
    }
    return parts.join(QStringLiteral(", "));
}
