// Change Upstream Channels for the Cable Modems: the CTV's upstream-change table is read into a
// hidden list; Move rewrites the channel of the rows of the ticked modems, sets the changed cells
// on the CTV in one SET and, once that is answered, tells the CTV to carry the change out
// (teskCableUccEnable = 1). Everything goes to the CTV the page was given, never to another device.
#pragma once

#include "modems/cmmultipage.h"

class CSnmpListBox;
class QComboBox;

class CCmMultiUccPage : public CCmMultiBasePage
{
public:
    enum Control { kChannel = 1306, kTable = 1298 };

    explicit CCmMultiUccPage(QWidget *parent = nullptr);
    // The CTV's upstream interface indexes, in the order the drop-down lists them.
    void SetChannels(const QList<int> &indexes) { m_channels = indexes; }
    Operation MultiSetOperation() const override { return Operation::Ucc; }
    void OnStart() override;
    // Whether the modem of that MAC (hyphens read as colons, letter case kept) has a ticked row.
    bool IsModemTicked(const QString &mac) const;
    void AddMessage(const QString &text) override;
    CSnmpListBox *Table() const { return m_table; }

    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

    // "KVT - Slot %d Channel %d" of an upstream interface index.
    static QString ChannelText(int index);

protected:
    void BuildOwnControls(QVBoxLayout *layout) override;
    bool OnInitDialog() override;
    QStringList ExtraCells(const CCmEntry &modem) const override;
    QString NoModemsText() const override;

private:
    void SendEnable();
    // A line in the messages; the closing button then reads "Close".
    void AddLine(const QString &text);
    QString CtvAddress() const;

    QList<int> m_channels;
    QComboBox *m_channelBox = nullptr;
    CSnmpListBox *m_table = nullptr;
    bool m_tableSetPending = false; // the SET of the changed cells is out
    bool m_enableInFlight = false;
};
