/*
 * Keeps a combo box's host history in the [Hosts] settings section as the keys Host00 to Host99
 * plus LastConnect, and works out a window's settings section and bound-control kind. Saving and
 * removing change the combo's list first and then rewrite the Host keys from it with rewriteHosts,
 * so after either call the keys follow the list's order and any keys past its end are deleted.
 * Loading reads the keys in order and skips blanks and entries already present. Duplicates are
 * found with findExact, which matches the whole text and ignores letter case.
 */
#include "snmpui/windowsettings.h"

#include "comm/utility.h"
#include "platform/wndclass.h"
#include "snmpui/snmpctrl.h"

#include <QComboBox>
#include <QWidget>

namespace {

QString hostKey(int i)
{
    // Zero-padded to two digits: 7 gives "Host07".
    return QStringLiteral("Host%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Rewrites Host00.. from the combo's list and deletes the rest; the number of entries written.
int rewriteHosts(const QComboBox *combo)
{
    // Caps the count at 100, the number of Host keys; list items past the hundredth are not
    // written.
    const int count = qMin(combo->count(), 100);
    for (int i = 0; i < count; ++i) {
        const QString text = combo->itemText(i);
        WriteProfileString(QStringLiteral("Hosts"), hostKey(i), &text);
    }
    for (int i = count; i < 100; ++i)
        WriteProfileString(QStringLiteral("Hosts"), hostKey(i), nullptr);
    return count;
}

int findExact(const QComboBox *combo, const QString &text)
{
    return combo->findText(text, Qt::MatchFixedString); // whole string, letter case ignored
}

} // namespace

void SaveHostHistory(QComboBox *combo)
{
    if (!combo)
        return;
    const QString text = combo->currentText();
    WriteProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), &text);
    // The new host goes to the end of the list. An empty text is still written as LastConnect but
    // is never added.
    if (!text.isEmpty() && findExact(combo, text) < 0)
        combo->addItem(text);
    rewriteHosts(combo);
}

void LoadHostHistory(QComboBox *combo)
{
    if (!combo)
        return;
    for (int i = 0; i < 100; ++i) {
        QString host;
        ReadProfileString(QStringLiteral("Hosts"), hostKey(i), host);
        // Empty keys are skipped, so gaps in the numbering leave no blank entries.
        if (!host.isEmpty() && findExact(combo, host) < 0)
            combo->addItem(host);
    }
    QString last;
    ReadProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), last);
    if (last.isEmpty())
        return;
    if (findExact(combo, last) < 0)
        combo->addItem(last);
    // Picks the first item that begins with the saved text, which can be a longer entry listed
    // earlier: with "hostA" before "host", saving "host" selects "hostA".
    const int match = combo->findText(last, Qt::MatchStartsWith);
    if (match >= 0) {
        combo->setCurrentIndex(match);
        // An editable combo shows the selected item's text on its edit line.
        if (combo->isEditable())
            combo->setEditText(combo->itemText(match));
    }
}

void RemoveHostFromHistory(QComboBox *combo)
{
    if (!combo)
        return;
    const QString text = combo->currentText();
    QString last;
    ReadProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), last);
    // Unlike findExact, this comparison is case-sensitive.
    if (text == last) {
        const QString empty;
        WriteProfileString(QStringLiteral("Hosts"), QStringLiteral("LastConnect"), &empty);
    }
    if (!text.isEmpty()) {
        const int at = findExact(combo, text);
        if (at >= 0)
            combo->removeItem(at);
    }
    // With no items left, the typed text is cleared as well.
    if (combo->count() == 0 && combo->isEditable())
        combo->setEditText(QString());
    // After a removal, the last remaining entry is selected.
    const int written = rewriteHosts(combo);
    if (written > 0) {
        const QString lastWritten = combo->itemText(written - 1);
        combo->setCurrentIndex(written - 1);
        if (combo->isEditable())
            combo->setEditText(lastWritten);
    }
}

void GetWindowSectionName(const QWidget *window, QString &section)
{
    section.clear();
    if (!window)
        return;
    QString text;
    if (auto *tab = dynamic_cast<const TabLabelSource *>(window))
        text = tab->tabLabel();
    else
        text = window->windowTitle();
    // "Router - Interfaces" gives "Router"; a caption with no '-' is kept whole.
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        text.truncate(dash);
    // Only space characters are trimmed, from both ends.
    int e = text.size();
    while (e > 0 && text[e - 1] == QLatin1Char(' '))
        --e;
    int b = 0;
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    section = text.mid(b, e - b);
}

int GetSnmpControlKind(const QWidget *window)
{
    if (!window)
        return 0;
    // A plain widget the session wrapped is a bound control all the same.
    if (const CSnmpControl *bound = CSnmpControl::FromWindow(window))
        return bound->snmpControlKind();
    if (auto *k = dynamic_cast<const SnmpControlKindSource *>(window))
        return k->snmpControlKind();
    // Since left(19) of a longer name cannot equal the 13-character literal, only a class named
    // exactly SysListView32 gives 5.
    return windowClassName(window).left(19) == QLatin1String("SysListView32") ? 5 : 0;
}
