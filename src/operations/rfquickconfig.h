// "RF Quick Configuration": the downstream RF parameters of the ticked CTVs (modulation,
// interleave, sync and insertion interval) and the upstream ones of their ticked channels (width,
// frequency, input power level, slot size), read from and set through four hidden lists bound to
// the CTV's downstream, MAC, upstream and upstream extension tables.
#pragma once

#include "operations/rfconfig.h"

#include <functional>

class QComboBox;

class CRfQuickConfigDlg : public CRfConfigDlgBase
{
public:
    enum Control {
        kTree = 1272, kModulation = 1273, kInterleave = 1274, kSyncInterval = 1275, kInsertionInterval = 1276,
        kWidth = 1278, kSlotSize = 1279, kPowerLevel = 1284, kFrequency = 1286, kCopy = 1291, kPaste = 1292,
        kApply = 1377, kAdvanced = 1320, kUpstreamGroup = 1344, kDescriptionGroup = 1343, kDescription = 1352,
        kStatus = 1353, kStatusLabel = 1354, kDownstreamList = 1288, kMacList = 1289, kUpstreamList = 1293,
        kExtensionList = 1294,
    };

    CRfQuickConfigDlg(QWidget *parent, CProfileObject *view);

    void OnApply();
    void OnCopy();
    void OnPaste();
    void OnAdvanced();
    void OnSelectItem(CChassisTreeItem *item) override;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void OnOpeningRead() override;
    bool SetNext(bool first) override;
    QString TimeoutText() const override;

private:
    void BuildControls();
    CSnmpListBox *List(int id) const;
    QString EditText(int id) const;
    void SetEditText(int id, const QString &text);
    QComboBox *Combo(int id) const;
    // The values Apply sets, read when it starts; false, with the reason shown, when one may not be.
    bool ReadValues(bool channels);

    // What Apply sets, read from the controls when it starts.
    struct Values
    {
        QString modulation, interleave, syncInterval, insertionInterval;
        QString width, frequency, powerLevel, slotSize;
    } m_values;
    // Copy and Paste: modulation, sync interval, interleave, insertion interval; width, frequency,
    // power level, slot size.
    QStringList m_downstreamClip;
    QStringList m_upstreamClip;
    QStringList m_descriptions;
    CChannelObject *m_selectedChannel = nullptr;

    // Where SetNext is on the CTV being set.
    enum class Step { Downstream, Mac, Upstream, Extension };
    Step m_step = Step::Downstream;
    QList<QPointer<CChannelObject>> m_channels;
    int m_channelAt = 0;
    // What the SET in flight gives its channel's remembered values once it is answered.
    std::function<void()> m_onAnswered;
};
