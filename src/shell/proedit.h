// The chassis-view editor: chassis-view files created, opened, edited and saved without opening them
// as live chassis views (nothing it loads is polled). The editor's logic works on a chassis tree
// without widgets; its view shows that tree in a multi-column tree control.
#pragma once

#include "platform/doctemplate.h"
#include "shell/chassistree.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class CCMTSObject;
class CCtvObject;
class QAction;
class QToolBar;

// What the CTV dialog hands back: name, community (the read-write one; a new CTV reads with it
// too), address, device type 1, 2 or 3, and the chassis chosen for a new CTV.
struct CEditedCtv
{
    QString chassisName;
    QString name;
    QString community;
    QString address;
    int devType = 3;
};

// The dialogs the editor asks with: "Chassis Name" and "CTV Properties Definition" unless set.
struct CProEditDialogs
{
    // A new chassis's name; false on Cancel.
    std::function<bool(QWidget *parent, const QList<CCMTSObject *> &chassis, QString *name)> chassisName;
    // A new CTV (ctv null, no chassis preselected) or the edit of ctv in chassisName; false on Cancel.
    std::function<bool(QWidget *parent, const QList<CCMTSObject *> &chassis, CCtvObject *ctv,
                       const QString &chassisName, CEditedCtv *definition)>
        ctvDefinition;
};

class CChassisViewEditor : public QObject
{
    Q_OBJECT
public:
    enum Command {
        ID_NEW_VIEW = 40175,
        ID_OPEN_VIEW = 40170,
        ID_SAVE_VIEW = 40172,
        ID_NEW_CHASSIS = 40178,
        ID_NEW_CTV = 40179,
        ID_EDIT = 40188,
        ID_DELETE_MARKED = 40139,
        ID_HELP = 40191,
    };
    static constexpr long kHelpContext = 3501;
    static CProEditDialogs &Dialogs();
    // The question before New, Open and closing with changes.
    static QString SaveQuestion() { return QStringLiteral("Would you like to save the changes ?"); }

    // Boxes and file dialogs are shown over parent.
    explicit CChassisViewEditor(QWidget *parent = nullptr);
    ~CChassisViewEditor() override;

    CChassisTree &Tree() { return m_tree; }
    const QList<CCMTSObject *> &GetChassisList() const { return m_chassis; }
    QString GetPath() const { return m_path; }
    // Something was added, edited, deleted or merged since the last load or save.
    bool IsModified() const { return m_modified; }

    // Commands by id; false for an id of none of them.
    bool DoCommand(int id);
    bool IsCommandEnabled(int id) const;
    void OnNewChassisView();
    void OnOpenChassisView();
    // True when the file was written.
    bool SaveChassisView();
    void OnNewChassis();
    void OnNewCtv();
    void OnEditCtv();
    void OnDeleteMarked();

    // Appends the chassis of the file at the path (checked first); false with the reason when the
    // file is refused, and then nothing is added.
    bool LoadChassisView(QString *fault);
    // Writes the chassis list to the path; a failure is told in a box and leaves the file as it was.
    bool WriteChassisView();
    void FillTree();
    void ClearChassisList();

    CCMTSObject *AddChassis(const QString &name);
    CCtvObject *AddCtv(CCMTSObject *chassis, const CEditedCtv &definition);
    void UpdateCtv(CCtvObject *ctv, const CEditedCtv &definition);
    // A click on the item's box.
    void ToggleBox(CChassisTreeItem *item);
    void OnItemExpanded(CChassisTreeItem *item, bool expanded);
    // Closing the window: with changes, asks whether to save them first (Yes, No, Cancel); false
    // keeps it open with its changes (Cancel, or the save was cancelled or failed).
    bool QueryClose();

    // A CTV row's columns: address, read-write community, read community, type text.
    static QStringList CtvColumns(const CCtvObject *ctv);
    static QString DevTypeText(int type);

signals:
    void changed();

private:
    // The question of New and Open, and the save it asks for; false when the command must stop.
    bool AskToSave(bool writeToPath);
    void InsertRoot();
    CChassisTreeItem *InsertChassisItem(CCMTSObject *chassis);
    CChassisTreeItem *InsertCtvItem(CChassisTreeItem *chassisItem, CCtvObject *ctv);
    void UpdateCtvItem(CChassisTreeItem *item, CCtvObject *ctv);
    QString StartFolder();
    void SetModified(bool modified);
    // Refused when the path is a chassis view open in the console: its pane would rewrite it.
    bool IsOpenChassisView(const QString &path) const;

    QPointer<QWidget> m_parent;
    CChassisTree m_tree;
    QList<CCMTSObject *> m_chassis;
    QString m_path;
    bool m_modified = false;
};

class CProEditView : public QWidget
{
    Q_OBJECT
public:
    explicit CProEditView(QWidget *parent = nullptr);
    ~CProEditView() override;

    CChassisViewEditor &Editor() { return *m_editor; }
    QTreeWidget *TreeControl() const { return m_control; }
    // Column widths from the client width: 35 % for the device, 25 % for each other column, each
    // at least as wide as its heading.
    void OnInitialUpdate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<CChassisViewEditor> m_editor;
    QTreeWidget *m_control = nullptr;
    std::unique_ptr<CChassisTreeBinding> m_binding;
    bool m_shown = false;
};

class CProEditFrame : public ChildFrame
{
    Q_OBJECT
public:
    explicit CProEditFrame(QWidget *parent = nullptr);
    ~CProEditFrame() override;

    // Builds the toolbar and the view; returns the client area.
    QWidget *OnCreateClient();
    CProEditView *View() const { return m_view; }
    QToolBar *ToolBar() const { return m_toolBar; }
    QAction *CommandAction(int id) const { return m_actions.value(id); }
    void UpdateCommands() override;
    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QToolBar *m_toolBar = nullptr;
    CProEditView *m_view = nullptr;
    QMap<int, QAction *> m_actions;
};
