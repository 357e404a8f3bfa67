#include "comm/pelmsnmp.h"

#include "platform/dialogs.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {
bool loaded = false;
QString lastError;
QString injectedFailure;
}

int CPelmSNMP::LoadWinSNMPDLL()
{
    if (!injectedFailure.isEmpty()) {
        lastError = injectedFailure;
        return 0;
    }
    if (loaded)
        return 1;
    // The console reads no MIB files and no snmp.conf of the machine: names come from OID.INI.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    setenv("MIBS", "", 1);
    netsnmp_set_mib_directory("");
    init_snmp("tovapp");
    loaded = true;
    lastError.clear();
    return 1;
}

void CPelmSNMP::UnLoadWinSNMPDLL()
{
    if (!loaded)
        return;
    snmp_shutdown("tovapp");
    loaded = false;
}

bool CPelmSNMP::IsLoaded()
{
    return loaded;
}

QString CPelmSNMP::LastApiError()
{
    return lastError;
}

void CPelmSNMP::DisplaySNMPApiErrMessage(QWidget *parent, void *)
{
    messageBox(parent, lastError.isEmpty() ? QStringLiteral("SNMP error") : lastError, QStringLiteral("SNMP"),
               MB_OK | MB_ICONSTOP);
}

void CPelmSNMP::SetLoadFailureForTesting(const QString &text)
{
    injectedFailure = text;
}
