// Reboots (or returns to factory defaults) the ticked CTVs and cards of a chassis tree, one
// request at a time: the ticked cards first, then the ticked CTVs that are not master devices,
// then the master devices, each in tree order. The requests go out through the device objects'
// reboot collectors, which tell the notify window the outcome (WM_COLLECTION_DONE or
// WM_COLLECTION_TIMEOUT); each ticked item gets exactly one outcome in its row.
#pragma once

#include "operations/treewalk.h"
#include "platform/winmsg.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CRebootSequence : public QObject
{
    Q_OBJECT
public:
    // What is pending.
    enum Kind { None = 0, Card = 11, Device = 12, MasterDevice = 13 };

    // The row's cell the sequence writes, and its texts.
    struct Texts
    {
        int column = 3;
        QString sending;
        QString done;
        QString timeout;
    };
    static Texts RebootTexts(int column);
    static Texts FactoryDefaultTexts(int column);

    // factoryDefaults: CTVs get resetConfiguration instead of reboot, and cards are left alone
    // (a card reset is no factory default).
    CRebootSequence(CTreeWalk &walk, QObject *notifyWindow, Texts texts, bool factoryDefaults,
                    QObject *parent = nullptr);

    // Sends the first request; false when nothing is ticked.
    bool Start();
    // WM_COLLECTION_DONE or WM_COLLECTION_TIMEOUT: true when it is the outcome of the pending
    // request (a card-status time-out of some CTV is not), which is then written in the item's
    // row; the next request goes out once the collector that answered has finished.
    bool OnOutcome(UINT msg, LPARAM lParam);

    int GetKind() const { return m_kind; }
    bool IsRunning() const { return m_kind != None; }

signals:
    void finished();

private:
    bool Find(int kind, bool fromFirst);
    bool Qualifies(int kind, QObject *data) const;
    void SendCurrent();
    void Advance();

    CTreeWalk &m_walk;
    QPointer<QObject> m_notify;
    Texts m_texts;
    bool m_factoryDefaults = false;
    int m_kind = None;
    LPARAM m_pending = 0; // the context of the pending request, 0 for none
};
