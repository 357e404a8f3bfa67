// A window polled by CPollData: the texts of each answer go into the child controls their variables
// name, or to the window as one list; the window may hear failures and show "NA" when its values
// are cleared.
#pragma once

#include "comm/polldata.h"

#include <QPointer>
#include <QStringList>
#include <map>
#include <vector>

class QWidget;

// A window inherits this beside its widget class and passes itself to CPollData.
class CPollDataOwner : public PollReceiver
{
public:
    enum class Delivery {
        Controls, // each text into the child control the variable names
        Values,   // the texts of one answer, in list order, to OnPollValues
    };
    virtual Delivery PollDelivery() const { return Delivery::Controls; }
    virtual void OnPollValues(const QStringList &texts) { (void)texts; }
    // A request got no answer ("SNMP Request timed out"), failed or could not be sent (the
    // session's text).
    virtual void OnPollFailed(const QString &text) { (void)text; }
    // Cable-modem pages show "NA" when their values are cleared; other owners keep theirs.
    virtual bool ClearsToNotAvailable() const { return false; }

    void pollAnswered(const std::vector<CIniContents> &elements, const QStringList &texts) override;
    void pollFailed(const QString &text) override { OnPollFailed(text); }
    void pollCleared(const std::vector<CIniContents> &elements) override;

private:
    struct Controls
    {
        QPointer<QWidget> owner;
        std::vector<int> ids;
        std::vector<QPointer<QWidget>> controls;
        std::ptrdiff_t found = 0;
    };
    // The control of each element, in order (null for none), by the list of elements.
    const std::vector<QPointer<QWidget>> &ControlsOf(const std::vector<CIniContents> &elements,
                                                     QWidget *owner);

    std::map<const std::vector<CIniContents> *, Controls> m_controls;
};
