// What the RF quick and advanced configuration dialogs share: the cells of a hidden list's rows,
// the modulation-profile file, the checks of a value against its object, and the base of both
// dialogs: a chassis tree with the upstream channels under their cards, and Apply as a sequence
// over the ticked CTVs, each CTV's own tables read before its rows are compared and set.
#pragma once

#include "shell/chassisviewbasedlg.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

class CSnmpListBox;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// Cell n (1 is the first) of a row whose cells are joined by TAB; empty past the last.
QString RowCell(const QString &row, int n);
// The row with cell n replaced; missing cells before it are added empty.
QString WithRowCell(const QString &row, int n, const QString &value);
// The first row of the list whose first cell is the index; -1 when none.
int FindIndexedRow(const CSnmpListBox *list, int index);

// Whether text may be set on the dictionary's object: its characters, size and range as a bound
// edit of that object checks them. Empty when it may, else the reason.
QString CheckObjectText(const QString &object, const QString &text);

// A modulation profile of modProf.DAT: six rows "IUCn" + ten values for the burst list, six rows
// "IUCn" + four values for the further list, and the preamble.
struct CModulationProfile
{
    QList<QStringList> bursts;
    QList<QStringList> further;
    QString preamble;
};

// The profile file beside the program: the folder of its settings file, else of its executable;
// empty when neither is known.
QString ModulationProfilePath();
// The profile a display name of [MOD_PROFILE_NAMES] names; false when the name leads to no
// section. Values are trimmed; a missing key leaves its row with the label only.
bool LoadModulationProfile(const QString &path, const QString &displayName, CModulationProfile &profile);

class CRfConfigDlgBase : public CChassisViewBaseDlg
{
public:
    CRfConfigDlgBase(QWidget *parent, CProfileObject *view, int templateId);
    ~CRfConfigDlgBase() override;

    // Runs the dialog modally in edit mode.
    int Run();

    // The Apply sequence: idle, the opening read, the read of the CTV being set, a SET of it.
    enum class Stage { Idle, OpeningRead, Reading, Setting };
    Stage GetStage() const { return m_stage; }
    // The status edit's text ("" while hidden).
    QString StatusText() const;

    void OnCardItemAdded(HTREEITEM item, CLQBObject *card) override;
    // The tree's caret moved to the item.
    virtual void OnSelectItem(CChassisTreeItem *item) { (void)item; }
    void OnSnmpDone(int pduType) override;
    void OnSnmpTimeout() override;
    void OnSnmpError(const QString &text) override;

protected:
    bool OnInitDialog() override;

    // The caption, the tree control (left) and the layout of the rest (right).
    QVBoxLayout *BuildFrame(const QString &caption, int treeId);
    // The status label and edit, hidden until a status is shown.
    void AddStatusControls(QBoxLayout *layout, int editId, int labelId);
    // The hidden lists bound to the device's tables.
    void AddHiddenLists(std::initializer_list<int> ids);
    void ShowStatus(const QString &text);
    // A ticked channel whose row the CTV lacks: a status line, and it is skipped.
    void ReportSkipped(const CChannelObject *channel, int upstreamIndex);

    // Whether Apply may start: false, with its message, while the opening read has not answered
    // (silently while a sequence runs) and, when ctvs, when no CTV is ticked.
    bool MayApply(bool ctvs);
    // Starts Apply over the ticked CTVs (ctvs) or the CTVs with a ticked channel; the subclass has
    // checked its inputs.
    void StartApply(bool ctvs, const QString &startText);
    // The channels of a CTV (only the ticked ones when ticked), in tree order.
    QList<CChannelObject *> ChannelsOf(const CCtvObject *device, bool ticked) const;
    QList<CChannelObject *> TickedChannelsOfCurrentDevice() const;
    // The CTV read when the dialog opened.
    CCtvObject *FirstDevice();
    // Changes the rows of a list (each found by its index) and sends one SET of those that
    // differ; false when none differs.
    bool SetRows(CSnmpListBox *list, const QStringList &rows);

    // The rows read when the dialog opened (the controls take them) and on Apply (they do not).
    virtual void OnOpeningRead() = 0;
    // The CTV's tables are read (first) or its last SET answered: send its next SET, or return
    // false when nothing is left to set on it.
    virtual bool SetNext(bool first) = 0;
    // The text after a time-out.
    virtual QString TimeoutText() const = 0;

private:
    void StartDevice();
    void Stop();

    int m_treeId = 0;
    QLineEdit *m_status = nullptr;
    QLabel *m_statusLabel = nullptr;
    Stage m_stage = Stage::Idle;
    bool m_openingReadDone = false;
    QList<QPointer<CCtvObject>> m_devices; // still to set, the current one first
    std::unique_ptr<CChassisTreeObserver> m_caretWatch;
};
