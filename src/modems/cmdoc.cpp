#include "modems/cmdoc.h"

#include "platform/numtext.h"
#include "shell/lqbobject.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"

CCmDoc::CCmDoc(QObject *parent) : CTVMDoc(parent)
{
    CopyCurrentCm();
}

bool CCmDoc::OnNewDocument()
{
    CopyCurrentCm();
    return CTVMDoc::OnNewDocument();
}

void CCmDoc::CopyCurrentCm()
{
    if (const CTVMApp *app = CTVMApp::instance())
        m_cm = *app->GetCurrentCm();
}

void CCmDoc::GetUpstreamChannelIndices(QList<quint32> &out)
{
    m_upstreamIndices.clear();
    if (const CCtvObject *ctv = GetCtvObject())
        for (const CLQBObject *card : ctv->GetLqbList()) {
            const quint32 slot = quint32(leadingInt(card->GetName()));
            m_upstreamIndices << 4 * slot + 2 << 4 * slot + 3;
        }
    out = m_upstreamIndices;
}
