/*
 * Keeps one poller of a cable modem for the information pages: NewPoller replaces any earlier
 * poller and fills it from the get and get-next name lists. Those lists are loaded from the
 * "Object-Id" dictionary and the given window sections. Poll, ClearValues and SetTarget do nothing
 * until a poller exists. The file also builds forms of labelled value controls and reads a
 * control's text back by its id.
 */
#include "modems/cmpollhost.h"

#include "platform/controls.h"
#include "device/cmentry.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCmPoll, "tovapp.cmpages")

CCmPollHost::~CCmPollHost()
{
    // The poller goes first: nothing it was waiting for reaches a half-destroyed window.
    m_poller.reset();
}

void CCmPollHost::Poll()
{
    // This guard lets Poll run before NewPoller, or after a failed one, without effect.
    if (m_poller)
        m_poller->Poll();
}

void CCmPollHost::ClearValues()
{
    if (m_poller)
        m_poller->ClearValues();
}

bool CCmPollHost::LoadGetItems(const QStringList &names, const QString &objectSection, const QString &windowSection,
                               int instance)
{
    // An empty list is refused before the container is touched, so NewPoller logs it and adds no
    // items.
    if (names.isEmpty())
        return false;
    return m_getItems.Load(names, objectSection, windowSection, instance);
}

bool CCmPollHost::LoadGetNextItems(const QStringList &names, const QString &objectSection,
                                   const QString &windowSection, int instance)
{
    if (names.isEmpty())
        return false;
    return m_getNextItems.Load(names, objectSection, windowSection, instance);
}

void CCmPollHost::SetTarget(const CCmEntry *modem)
{
    // A null modem, or no poller yet, leaves any current target as it is.
    if (m_poller && modem)
        ::SetTarget(*m_poller, *modem);
}

void CCmPollHost::NewPoller(QWidget *owner, const QString &getSection, const QString &nextSection)
{
    // The old poller is destroyed before the new one is made, so the two never exist together.
    m_poller.reset();
    m_poller = std::make_unique<CPollData>(owner);
    // The lists are emptied so that items from an earlier load are not added again to the new
    // poller.
    m_getItems = CIniContentsContainer();
    m_getNextItems = CIniContentsContainer();
    const QString objects = QStringLiteral("Object-Id");
    if (LoadGetItems(m_getNames, objects, getSection))
        m_poller->AddItems(m_getItems, 1);
    else
        qCDebug(lcCmPoll) << "Write to Status BAR >> Initialisation of the GET Vbs/SNMP failed";
    if (LoadGetNextItems(m_getNextNames, objects, nextSection))
        m_poller->AddItems(m_getNextItems, 0);
    else
        qCDebug(lcCmPoll) << "Write to Status BAR >> Initialisation of the GETNEXT Vbs/SNMP failed OR No GETNEXT Vbs to be got";
}

QWidget *NewValueGroup(QWidget *owner, const QString &title, std::initializer_list<CCmValueRow> rows,
                       const QString &text)
{
    auto *group = new QGroupBox(title, owner);
    // An untitled group is drawn flat, so it shows no frame without a title.
    if (title.isEmpty())
        group->setFlat(true);
    auto *form = new QFormLayout(group);
    for (const CCmValueRow &row : rows) {
        // A row with its own text overrides the group's text, e.g. "Static" for every row without
        // one.
        auto *value = new QLabel(row.text ? QString::fromLatin1(row.text) : text, group);
        // Room for the longest value from the start, as the form's fixed static controls had:
        // values arriving later do not widen a form laid out around "NA".
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("taps128Increment1")));
        setControlId(value, row.id);
        form->addRow(QString::fromLatin1(row.label), value);
    }
    return group;
}

QString ValueTextOf(const QWidget *window, int id)
{
    auto *label = qobject_cast<QLabel *>(childById(window, id));
    // Returns an empty string when no child has that id or the child is not a QLabel.
    return label ? label->text() : QString();
}
