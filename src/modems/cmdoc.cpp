/*
 * Holds a cable-modem window's own copy of the application's current modem, the customer records
 * read from file, and upstream channel indices derived from the CTV's cards.
 */
#include "modems/cmdoc.h"

#include "platform/dialogs.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "device/lqbobject.h"
#include "shell/mainfrm.h"
#include "shell/tvmapp.h"

#include <QFile>

CCmDoc::CCmDoc(QObject *parent) : CTVMDoc(parent)
{
    CopyCurrentCm();
}

bool CCmDoc::OnNewDocument()
{
    // Copied here as well as in the constructor, so the modem is the one current when the document
    // is set up.
    CopyCurrentCm();
    if (const CTVMApp *app = CTVMApp::instance()) {
        const QString path = app->GetCustomerDataPath();
        QString error;
        // A missing file skips loading without a message. Only a file that exists but fails to
        // load is reported.
        if (QFile::exists(resolvePath(path)) && !LoadCustomers(path, &error))
            messageBox(app->MainFrame(), QStringLiteral("The customer records could not be read (%1). No customer is shown.").arg(error),
                       QString(), MB_OK | MB_ICONEXCLAMATION);
    }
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
            // The slot is the leading integer of the card's name. For example, slot 3 yields
            // indices 14 and 15.
            const quint32 slot = quint32(leadingInt(card->GetName()));
            m_upstreamIndices << 4 * slot + 2 << 4 * slot + 3;
        }
    out = m_upstreamIndices;
}

bool CCmDoc::LoadCustomers(const QString &path, QString *error)
{
    if (m_customers.Load(path, error))
        return true;
    // Cleared on failure so no partly read records stay behind.
    m_customers.Clear();
    return false;
}
