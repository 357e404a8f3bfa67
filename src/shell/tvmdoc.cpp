#include "shell/tvmdoc.h"

#include "platform/appstate.h"

CTVMDoc::CTVMDoc(QObject *parent)
    : Document(parent), m_address(appState().currentDeviceIp), m_community(appState().currentCommunity)
{
}
