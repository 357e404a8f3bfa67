// What SNMP windows need from the application shell above them, through small interfaces the shell
// fills: the device of a window's document, the application's wait cursor and its help.
#pragma once

#include <QString>
#include <functional>

class CSnmpSocket;
class Document;
class QWidget;

// A document that belongs to one device: the device window's document implements it.
class CDeviceDocument
{
public:
    virtual ~CDeviceDocument() = default;
    virtual QString GetDeviceAddress() const = 0;
    // The read-write community.
    virtual QString GetCommunity() const = 0;
};

// A window that owns an SNMP session (a table view, a form view, an option page): a row editor it
// opens talks to the same device.
class CSnmpSessionHolder
{
public:
    virtual ~CSnmpSessionHolder() = default;
    virtual CSnmpSocket *GetSocket() const = 0;
};

// The document of the nearest frame (ChildFrame) that holds w; null when there is none.
Document *FindDocumentOf(const QWidget *w);

// The application's wait cursor (on) or arrow (off). Without a handler nothing changes.
void SetAppWaitCursorHandler(std::function<void(bool wait)> handler);
void SetAppWaitCursor(bool wait);

// Whether the whole console is ending (its main window closing): its windows then close without
// asking about unsent changes. Without a query it is not.
void SetAppEndingQuery(std::function<bool()> query);
bool IsAppEnding();

// Opens the help on a context number. Without a handler nothing happens.
void SetHelpContextHandler(std::function<void(long context)> handler);
void OpenHelpContext(long context);
// "HelpId" of a settings section as a number; false when missing or not a number.
bool ReadHelpContext(const QString &section, long &context);

// A text of several lines (an SNMP error: the library's text, "\n@" and the OID) as one status line.
QString StatusLine(const QString &text);

// WM_SET_STATUS_TEXT: wParam the status pane, lParam a const QString * to the text.
// Sends the text to the nearest ancestor of w that handles messages; nothing without one.
void SendStatusText(QWidget *w, int pane, const QString &text);
