// The "Chassis View" bar: one device-tree pane per open chassis view, one pane open at a time.
#pragma once

#include <QDockWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class CCMTSObject;
class CCMTSTreeView;
class CCtvObject;
class CProfileObject;
class QToolBox;

class CCmtsListDockBar : public QDockWidget
{
    Q_OBJECT
public:
    explicit CCmtsListDockBar(QWidget *parent = nullptr);
    ~CCmtsListDockBar() override;

    // Opens the chassis view into the bar; false (with one message naming the file and its fault)
    // when the file is refused. A view already open gets its pane activated.
    bool AddChassisView(const QString &path);
    // Closes the views the operator picks (all of them when fewer than two are open).
    void CloseChassisView();
    // Every CTV of the active pane's view polls now.
    virtual void RefreshView();
    bool IsCtvSelected() const;
    CCtvObject *GetSelectedCtv() const;
    void MakeSelectedCtvCurrent();
    CProfileObject *GetActiveChassisView() const;
    CCMTSTreeView *GetActiveTree() const;
    void MarkAllChassisViews();
    static void CloseDeviceWindows(const QList<CCMTSObject *> &chassis);
    static QString GetFileTitle(const QString &path);

    // The picture of every pane.
    static constexpr int kPaneIcon = 10077;
    // The window is served between slices of an open this long (0: after every step).
    static void SetOpenSliceForTesting(qint64 milliseconds);
    static constexpr int kDefaultWidth = 150;
    // The width the operator left the bar at, kept in the settings file ([Chassis View] Width);
    // kDefaultWidth when none was kept or the kept one is no width.
    static int SavedWidth();
    // Keeps the bar's width for the next start (while it is docked and shown).
    void SaveWidth() const;
    int PaneCount() const;
    QString PaneLabel(int pane) const;
    int ActivePane() const;
    void SetActivePane(int pane);

signals:
    void activePaneChanged();

private:
    void ClosePane(CProfileObject *view);
    // Once the pane is laid out, the bar widens to show its names whole (up to a third of the
    // main window); it never narrows.
    void WidenToNames(CCMTSTreeView *pane);
    // The pane that shows an open chassis view.
    CCMTSTreeView *TreeOf(const CProfileObject *view) const;

    QToolBox *m_bar = nullptr;
    QList<QPointer<CCMTSTreeView>> m_panes;
    QHash<const CProfileObject *, QPointer<CCMTSTreeView>> m_trees;
    int m_nextPaneId = 100;
};
