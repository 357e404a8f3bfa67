// A device window for tests of SNMP-bound views: a frame whose document names a device, and which
// records the status texts its views send; the wait cursor recorded as the application sets it.
#pragma once

#include "platform/doctemplate.h"
#include "platform/winmsg.h"
#include "snmpui/uiseams.h"

#include <QStringList>
#include <QVBoxLayout>

namespace uitest {

class DeviceDocument : public Document, public CDeviceDocument
{
public:
    DeviceDocument(QString address, QString community) : m_address(std::move(address)), m_community(std::move(community)) {}
    QString GetDeviceAddress() const override { return m_address; }
    QString GetCommunity() const override { return m_community; }

private:
    QString m_address;
    QString m_community;
};

class Frame : public ChildFrame
{
public:
    // Without an address the document names no device.
    explicit Frame(const QString &address = QString(), const QString &community = QStringLiteral("private"))
    {
        if (!address.isEmpty()) {
            m_document = std::make_unique<DeviceDocument>(address, community);
            setDocument(m_document.get());
        }
        setWidget(new QWidget);
        new QVBoxLayout(widget());
    }
    ~Frame() override
    {
        delete widget(); // the views go before the document they read
    }
    // Puts the view into the frame.
    template <class View>
    View *adopt(View *view)
    {
        widget()->layout()->addWidget(view);
        return view;
    }
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SET_STATUS_TEXT && wParam == 0)
            status << *reinterpret_cast<const QString *>(lParam);
        return ChildFrame::windowProc(msg, wParam, lParam);
    }
    QStringList status;

private:
    std::unique_ptr<DeviceDocument> m_document;
};

// The wait cursor as the application is asked to show it: true wait, false arrow.
inline QList<bool> &cursorLog()
{
    static QList<bool> log;
    return log;
}
inline void recordCursor()
{
    cursorLog().clear();
    SetAppWaitCursorHandler([](bool wait) { cursorLog() << wait; });
}

} // namespace uitest
