// A device window in miniature for the table view: a frame that records its status texts, a
// document that names the device, and the installation data in a fresh program folder.
#pragma once

#include "platform/doctemplate.h"
#include "snmpui/listview.h"
#include "support/snmptest.h"

#include <QFile>
#include <gtest/gtest.h>

namespace viewtest {

using sessiontest::Relay;
using sessiontest::waitFor;

class TestDocument : public Document, public CDeviceDocument
{
public:
    QString GetDeviceAddress() const override { return address; }
    QString GetCommunity() const override { return community; }
    QString address;
    QString community = QStringLiteral("private");
};

class TestFrame : public QWidget, public MessageTarget
{
public:
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_SET_STATUS_TEXT && wParam == 0)
            status << *reinterpret_cast<const QString *>(lParam);
        return 0;
    }
    bool updated() const { return !status.isEmpty() && status.last().startsWith(QLatin1String("Last updated at ")); }
    QStringList status;
};

inline QByteArray defaultImage()
{
    QFile f(QStringLiteral(HEADEND_TESTS_DIR "/../sim/ctv-default.img"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Settings and dictionary of data/, with extra settings sections; every box answered by `answer`.
class ViewTest : public SnmpPeerTest
{
protected:
    void SetUp() override
    {
        useProgramFolder(dataFile("TOVAPP.INI") + extraSettings(), dataFile("OID.INI") + extraDictionary());
        setMessageBoxResponder([this](const MessageBoxCall &c) { return answer(c); });
        startEngine(800);
    }
    void TearDown() override
    {
        views.clear();
        SnmpPeerTest::TearDown();
    }
    virtual QByteArray extraSettings() const { return QByteArray(); }
    virtual QByteArray extraDictionary() const { return QByteArray(); }
    int answer(const MessageBoxCall &) { return boxAnswer; }

    void startSim(SimPeer::Options options = SimPeer::Options())
    {
        ASSERT_NO_FATAL_FAILURE(SnmpPeerTest::startSim(options));
        doc.address = relay->target();
    }

    // A view of the tab `label` in the frame; not yet connected.
    CTabListViewEx *addView(const QString &label)
    {
        auto *view = new CTabListViewEx(&frame, 100);
        view->SetTabLabel(label);
        view->SetDocument(&doc);
        views.emplace_back(view);
        return view;
    }
    // Activates the tab and waits for its walk.
    bool activate(CTabListViewEx *view)
    {
        frame.status.clear();
        sendMessage(view, WM_REINIT_VIEW);
        return waitFor([&] { return frame.updated() && view->GetSocket() && !view->GetSocket()->IsBusy(); });
    }
    QStringList rows(const CTabListViewEx *view) const
    {
        QStringList out;
        for (int i = 0; i < view->GetRowCount(); ++i)
            out << view->GetRowText(i);
        return out;
    }
    QStringList walk(const QString &oid) const
    {
        const ToolResult r = runTool(QStringLiteral("snmpwalk"),
                                     {"-v1", "-c", "public", "-On", "-OQ", sim->target(), oid});
        QStringList lines;
        for (const QString &line : QString::fromLatin1(r.out).split(u'\n', Qt::SkipEmptyParts))
            if (line.startsWith(u'.'))
                lines << line; // not "End of MIB"
        return lines;
    }

    TestDocument doc;
    TestFrame frame;
    std::vector<std::unique_ptr<CTabListViewEx>> views;
    int boxAnswer = IDOK;
};

} // namespace viewtest
