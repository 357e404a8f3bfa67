/*
 * Keeps the shell's handlers in function-local statics that the setters replace and the callers
 * test before use, so a call made before the shell installs a handler does nothing or answers
 * false. The other functions walk up a widget's parents to find its frame's document or a message
 * target, and read or reshape help and status text.
 */
#include "snmpui/uiseams.h"

#include "comm/utility.h"
#include "platform/doctemplate.h"
#include "platform/winmsg.h"

#include <QWidget>

namespace {

std::function<void(bool)> &waitCursorHandler()
{
    static std::function<void(bool)> h;
    return h;
}

std::function<void(long)> &helpHandler()
{
    static std::function<void(long)> h;
    return h;
}

std::function<bool()> &endingQuery()
{
    static std::function<bool()> q;
    return q;
}

} // namespace

Document *FindDocumentOf(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *frame = qobject_cast<const ChildFrame *>(p))
            return frame->document();
    }
    return nullptr;
}

void SetAppWaitCursorHandler(std::function<void(bool)> handler)
{
    waitCursorHandler() = std::move(handler);
}

void SetAppWaitCursor(bool wait)
{
    if (waitCursorHandler())
        waitCursorHandler()(wait);
}

void SetAppEndingQuery(std::function<bool()> query)
{
    endingQuery() = std::move(query);
}

bool IsAppEnding()
{
    // False whenever no query has been installed.
    return endingQuery() && endingQuery()();
}

void SetHelpContextHandler(std::function<void(long)> handler)
{
    helpHandler() = std::move(handler);
}

void OpenHelpContext(long context)
{
    if (helpHandler())
        helpHandler()(context);
}

bool ReadHelpContext(const QString &section, long &context)
{
    QString value;
    ReadProfileString(section, QStringLiteral("HelpId"), value);
    bool ok = false;
    const long n = value.toLong(&ok);
    // A missing value or one such as "12a" returns false and leaves context as it was.
    if (!ok)
        return false;
    context = n;
    return true;
}

QString StatusLine(const QString &text)
{
    QString line = text;
    // Each newline becomes one space, so "a\nb" becomes "a b".
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void SendStatusText(QWidget *w, int pane, const QString &text)
{
    // The search starts at w's parent, so w itself is never sent the text.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (dynamic_cast<MessageTarget *>(p)) {
            sendMessage(p, WM_SET_STATUS_TEXT, WPARAM(pane), reinterpret_cast<LPARAM>(&text));
            return;
        }
    }
}
