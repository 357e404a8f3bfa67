// "Advanced RF Upstream Configuration": the burst parameters and the preamble of an upstream
// channel, a modulation profile loaded from modProf.DAT, and the profile's preamble set on every
// ticked channel.
#pragma once

#include "operations/rfconfig.h"

class QTreeWidget;

class CRfAdvancedConfigDlg : public CRfConfigDlgBase
{
public:
    enum Control {
        kTree = 1321, kProfile = 1324, kBursts = 1298, kFurther = 1339, kPreamble = 1342, kModulationList = 1322,
        kBurstList = 1323, kPreambleList = 1340, kStatus = 1355, kStatusLabel = 1354, kApply = 1337,
    };

    CRfAdvancedConfigDlg(QWidget *parent, CProfileObject *view);

    void OnApply();
    // A choice in the profile list.
    void OnLoadProfile();
    void OnSelectItem(CChassisTreeItem *item) override;
    // The profile file (default: modProf.DAT beside the program).
    void SetProfilePath(const QString &path) { m_profilePath = path; }

    // Every SET shows that it is being sent.
    void DoSet() override;

protected:
    void OnOpeningRead() override {}
    bool SetNext(bool first) override;
    QString TimeoutText() const override;

private:
    void BuildControls();
    CSnmpListBox *List(int id) const;
    QTreeWidget *Grid(int id) const;
    void FillGrid(int id, const QList<QStringList> &rows);

    QString m_profilePath;
    QString m_preamble; // what Apply sets
    QList<QPointer<CChannelObject>> m_channels;
    int m_channelAt = 0;
};
