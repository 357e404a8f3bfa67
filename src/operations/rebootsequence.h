// Reboots (or returns to factory defaults) the ticked CTVs and cards of a chassis tree, one
// request at a time: the ticked cards first, then the ticked CTVs that are not master devices,
// then the master devices, each in tree order. The requests go out through the device objects,
// whose signals tell the outcome; each ticked item gets exactly one outcome in its row.
#pragma once

#include "operations/treewalk.h"

#include <QMetaObject>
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
    CRebootSequence(CTreeWalk &walk, Texts texts, bool factoryDefaults, QObject *parent = nullptr);

    // Sends the first request; false when nothing is ticked. The outcome of each request (the
    // device's cardResetEnded or rebootEnded) is written in the item's row, and the next request
    // goes out once the collector that answered has finished.
    bool Start();

    int GetKind() const { return m_kind; }
    bool IsRunning() const { return m_kind != None; }

signals:
    void finished();

private:
    bool Find(int kind, bool fromFirst);
    bool Qualifies(int kind, QObject *data) const;
    void SendCurrent();
    void OnOutcome(bool answered);
    void Advance();

    CTreeWalk &m_walk;
    Texts m_texts;
    bool m_factoryDefaults = false;
    int m_kind = None;
    bool m_pending = false;
    QMetaObject::Connection m_outcome; // to the pending request's device
};
