// What the information pages and the concise bar's tabs share: a poller of one cable modem with its
// get and get-next variable lists, and forms of labelled value controls.
#pragma once

#include "comm/cinicontents.h"
#include "snmpui/polldataowner.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

class CCmEntry;
class QWidget;

class CCmPollHost
{
public:
    virtual ~CCmPollHost();

    // When a poller exists: CPollData::Poll / CPollData::ClearValues.
    virtual void Poll();
    virtual void ClearValues();
    // FALSE for no names; else the list loaded from the dictionary and the window section.
    virtual bool LoadGetItems(const QStringList &names, const QString &objectSection, const QString &windowSection,
                              int instance = -1);
    virtual bool LoadGetNextItems(const QStringList &names, const QString &objectSection,
                                  const QString &windowSection, int instance = -1);
    // The poller aimed at the modem: its address and its entry's communities.
    virtual void SetTarget(const CCmEntry *modem);

    CPollData *GetPollData() const { return m_poller.get(); }
    const QStringList &GetNames() const { return m_getNames; }
    const QStringList &GetNextNames() const { return m_getNextNames; }

protected:
    // A new poller of owner (an earlier one goes, with anything it was waiting for) given the
    // lists of the names: the get names' controls from getSection, the get-next names' from
    // nextSection.
    void NewPoller(QWidget *owner, const QString &getSection, const QString &nextSection);

    std::unique_ptr<CPollData> m_poller;
    CIniContentsContainer m_getItems;
    CIniContentsContainer m_getNextItems;
    QStringList m_getNames;
    QStringList m_getNextNames;
};

// One labelled value of a form: the label's text and the id of the static text that shows the value.
struct CCmValueRow
{
    const char *label;
    int id;
    const char *text = nullptr; // the control's own template text, else the group's
};

// A group box of owner titled title (none when empty) with one row per value, each value control
// showing text.
QWidget *NewValueGroup(QWidget *owner, const QString &title, std::initializer_list<CCmValueRow> rows,
                       const QString &text);
// The text of a value control of window; empty when it has none of that id.
QString ValueTextOf(const QWidget *window, int id);
