// The "Connected CMs Status" window: the frame with the "Tools" toolbar (the modem commands and the
// KVT channel filter), the status bar and the concise CM bar docked at the bottom, and the view that
// lists the modems of one CTV. The view merges each poll of the CTV's modem table into its model
// (modemwatchmodel.h) and shows its rows; it discovers a modem's kind before it shows the modem in
// the concise bar or opens the modem's own window, and it asks the CTV to delete its inactive modems.
#pragma once

#include "comm/snmppp.h"
#include "modems/cmdoc.h"
#include "modems/modemwatchmodel.h"
#include "platform/winmsg.h"
#include "shell/tvmdoc.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QTreeView>

#include <memory>

class CCmConciseViewBar;
class CCmMultiSetObj;
class CCtvObject;
class CCustomNotifyToolBar;
class CModemWatchView;
class QComboBox;
class QLabel;
class QMainWindow;
class QTimer;

// The row picture of an image index (0 to 11) of the model.
QIcon RowPicture(int image);

// The watch's rows for the list: every change of the model's rows is told to the list as it
// happens; a row keeps its selection across sorts by its MAC. It runs the model's queued work in
// slices between which the event loop turns.
class CModemWatchItemModel : public QAbstractTableModel, public CModemWatchObserver
{
    Q_OBJECT
public:
    // How long one slice of work may hold the event loop.
    static constexpr int kSliceMs = 8;

    CModemWatchItemModel(CModemWatchModel &model, QObject *parent);
    ~CModemWatchItemModel() override;

    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void OnRowsAboutToBeReset() override;
    void OnRowsReset() override;
    void OnRowsAboutToBeInserted(int first, int last) override;
    void OnRowsInserted(int first, int last) override;
    void OnRowsAboutToBeRemoved(int first, int last) override;
    void OnRowsRemoved(int first, int last) override;
    void OnRowChanged(int row) override;
    void OnRowsAboutToBeSorted() override;
    void OnRowsSorted() override;
    void OnWorkQueued() override;
    void OnFilled(int count, bool empty) override;

signals:
    // The model's queued work began, or is all done.
    void workStarted();
    void idle();
    // A fill ended, its rows sorted.
    void filled(int count, bool empty);

private:
    void RunSlice();

    CModemWatchModel &m_model;
    QTimer *m_pump = nullptr;
    QModelIndexList m_persistent;
    QStringList m_persistentMacs;
};

class CModemWatchFrm : public CTVMFrame
{
    Q_OBJECT
public:
    static constexpr int kKvtComboId = 101;
    static constexpr int kKvtCommand = 40160;
    static constexpr int kToolBarId = 59397;

    explicit CModemWatchFrm(QWidget *parent = nullptr);
    ~CModemWatchFrm() override;

    // Builds the client (toolbar, list, status bar, concise bar) and runs the view's first update.
    QWidget *OnCreateClient();
    CModemWatchView *GetView() const { return m_view.data(); }
    QWidget *GetActiveView() const override;
    bool IsCommandEnabled(int id) const override;
    void OnCommand(int id) override;

    // Status pane 0 shows the view's progress and counts.
    void SetStatusText(int pane, const QString &text);
    QString GetStatusText(int pane) const;
    // The marquee: "CMTS IP Address : " and the document's device address.
    void ShowCaption();
    QString GetCaptionText() const;
    // While busy the window shows the wait cursor.
    void BeginWaitCursor();
    void EndWaitCursor();
    bool IsBusy() const { return m_busy; }

    void ShowCmInConciseBar(const CCmEntry *entry);
    void HideConciseBar();
    bool IsConciseBarVisible() const;
    // Null until a modem was first shown in it.
    CCmConciseViewBar *GetConciseBar() const { return m_bar; }

    // The KVT combo: "All KVTs", then one entry per upstream channel index of the document, filled
    // once (a combo that holds entries is left as it is).
    void RefillKvtCombo();
    void SelectKvt(int index);
    int GetKvtSelection() const;
    QComboBox *GetKvtCombo() const { return m_combo; }
    CCustomNotifyToolBar *GetToolBar() const { return m_toolBar; }

private:
    void AddToolCommand(int id);
    void ScrollMarquee();

    QPointer<CModemWatchView> m_view;
    QMainWindow *m_body = nullptr;
    CCmConciseViewBar *m_bar = nullptr;
    CCustomNotifyToolBar *m_toolBar = nullptr;
    QComboBox *m_combo = nullptr;
    QList<QLabel *> m_panes;
    QTimer *m_marqueeTimer = nullptr;
    QString m_marquee;
    int m_marqueeOffset = 0;
    bool m_busy = false;
};

class CModemWatchView : public QTreeView, public MessageTarget
{
    Q_OBJECT
public:
    // Commands of the window.
    enum Command {
        GetCmConfiguration = 40152,
        GetDetailedCmInfo = 40153,
        Refresh = 40157,
        DownloadSoftware = 40205,
        RebootCms = 32831,
        IssueUsrMessage = 40206,
        ChangeSnmpSettings = 40207,
        MoveUpstream = 40226,
        DeleteInactiveCms = 40227,
    };
    static constexpr int CBN_SELENDOK = 9;

    CModemWatchView(CModemWatchFrm *frame, QWidget *parent);
    ~CModemWatchView() override;

    void OnInitialUpdate();
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool IsCommandEnabled(int id) const;
    void OnCommand(int id);

    // The modems and rows.
    CModemWatchModel &Model() { return m_model; }
    const CModemWatchModel &Model() const { return m_model; }
    bool FindCmByMac(const QString &mac, CCmEntry &out) const { return m_model.FindCmByMac(mac, out); }
    bool UpdateCmEntry(const CCmEntry &entry) { return m_model.UpdateCmEntry(entry); }
    CCmDoc *GetDocument() const { return m_doc.data(); }
    CCtvObject *GetDevice() const { return m_device.data(); }
    // Ready, with no work under way and every count shown.
    bool IsReady() const { return m_model.IsReady() && !m_model.IsBusy() && m_countsPosted == 0; }
    bool IsDeleting() const { return m_deleting; }
    // A discovery is under way.
    bool IsDiscovering() const { return m_discovery.active; }

    void OnRefresh();
    // The page of an operation on many modems, run modally over the watch's modems.
    void OnMultiCmCommand(int command);
    void OnDeleteInactiveCms();
    void OnGetDetailedCmInfo();
    void ShowSelectedCmInConciseBar(bool fromCommand = false);
    // The row of that MAC becomes the selected one; false when it is not shown.
    bool SelectRow(const QString &mac);

    static void DiscoveryCallback(int reason, Snmp *session, Pdu &pdu, CTarget &target, void *data);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Ending { Bar, Window };
    struct Discovery
    {
        bool active = false;
        QString mac;
        Ending ending = Ending::Bar;
        bool askingType = false;
        CTarget target;
    };

    LRESULT OnCollectionDone();
    LRESULT OnCollectionTimeout();
    LRESULT OnCmListCount(int count);
    LRESULT OnOpenCmByMac(const QString &mac);
    LRESULT OnSelectUpstream(int slot, int channel);
    LRESULT OnToolbarWndNotify(WPARAM wParam, LPARAM lParam);
    void OnDeleteOutcome(UINT msg, WPARAM wParam);
    void ConnectToDevice();
    void MergeAndFill(const QList<CCmEntry> &modems);
    void Fill();
    void OnFilled(int count, bool empty);
    // The wait cursor shows while an update runs, and while any work takes long.
    void UpdateCursor();
    void SortArrow();
    bool GetSelectedMac(QString &out);
    bool GetSelectedCm(CCmEntry &out);
    // Starts the discovery that ends in the bar or the window; false when the modem's kind is known
    // (or it cannot be asked) and nothing was sent.
    bool DiscoverCm(const CCmEntry &entry, Ending ending);
    void OnDiscoveryResponse(const Pdu &pdu);
    void OnDiscovered(int code);
    void ShowDiscovered(const QString &mac, Ending ending);
    void Status(const QString &text);
    CModemWatchFrm *Frame() const { return m_frame.data(); }

    CModemWatchModel m_model;
    CModemWatchItemModel *m_adapter = nullptr;
    QPointer<CCtvObject> m_device;
    QPointer<CCmDoc> m_doc;
    QPointer<CModemWatchFrm> m_frame;
    QList<quint32> m_upstreamIndices;
    std::unique_ptr<Snmp> m_session;
    int m_sessionStatus = 0;
    QString m_roleOid;
    QString m_typeOid;
    Discovery m_discovery;
    std::unique_ptr<CCmMultiSetObj> m_deleteRequest;
    QObject *m_deleteOwner = nullptr;
    bool m_deleting = false;
    QTimer *m_slowTimer = nullptr;
    bool m_slowWork = false;
    int m_countsPosted = 0;
};
