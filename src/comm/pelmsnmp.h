// The SNMP session base of the console, over net-snmp (SNMPv1).
#pragma once

#include <QString>

class QWidget;

class CPelmSNMP
{
public:
    // Starts the SNMP engine once for the whole program; 0 on failure.
    static int LoadWinSNMPDLL();
    // Stops the engine; sessions must be gone by then.
    static void UnLoadWinSNMPDLL();
    static bool IsLoaded();
    // Shows the text of the last engine error in a message box.
    static void DisplaySNMPApiErrMessage(QWidget *parent = nullptr, void *context = nullptr);
    static QString LastApiError();

    // Makes the next load fail with this text (for the start-up failure path); empty clears it.
    static void SetLoadFailureForTesting(const QString &text);
};
