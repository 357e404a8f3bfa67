// State of the application object that the lower layers read: the settings path and the current
// device. The application object writes it; windows and sessions read it when they open.
#pragma once

#include <QString>

struct AppState
{
    QString profilePath; // absolute path of TOVAPP.INI
    QString currentDeviceIp;
    QString currentCommunity;
    QString currentSysObjectId;
};

AppState &appState();
