/*
 * Edits chassis-view files apart from the live console. CChassisViewEditor keeps a list of
 * chassis, each holding CTV devices, and mirrors it in a CChassisTree without widgets whose items
 * point at those objects, so items are removed before the objects they point at. Toolbar buttons
 * built by CProEditFrame send WM_COMMAND through windowProc to DoCommand, which runs a command
 * only when IsCommandEnabled allows it; every button's state is refreshed afterwards. CProEditView
 * binds the tree to a five-column QTreeWidget and passes box clicks, expansions and selection back
 * to the editor.
 */
#include "shell/proedit.h"

#include "platform/dialogs.h"
#include "platform/fileidentity.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "shell/chassisdlgs.h"
#include "device/cmtsobject.h"
#include "device/ctvobj.h"
#include "shell/mainfrm.h"
#include "device/profileobject.h"
#include "shell/tvmapp.h"
#include "snmpui/uiseams.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Text of the tree's single top-level item, the root that every chassis item hangs under.
const QString kRootText = QStringLiteral("Cable Networks");

// The texts of a button are its command's string: the prompt, then the tip.
struct ToolButton
{
    // A command id: the key of the frame's action map and the value sent with WM_COMMAND.
    int id;
    QStyle::StandardPixmap icon;
    // A separator follows the button; here it closes the file group and the edit group.
    bool gapAfter;
};

// Toolbar order, left to right; each entry becomes one action in CProEditFrame::OnCreateClient.
const ToolButton kButtons[] = {
    {CChassisViewEditor::ID_NEW_VIEW, QStyle::SP_FileIcon, false},
    {CChassisViewEditor::ID_OPEN_VIEW, QStyle::SP_DialogOpenButton, false},
    {CChassisViewEditor::ID_SAVE_VIEW, QStyle::SP_DialogSaveButton, true},
    {CChassisViewEditor::ID_NEW_CHASSIS, QStyle::SP_DirIcon, false},
    {CChassisViewEditor::ID_NEW_CTV, QStyle::SP_ComputerIcon, false},
    {CChassisViewEditor::ID_EDIT, QStyle::SP_FileDialogDetailedView, false},
    {CChassisViewEditor::ID_DELETE_MARKED, QStyle::SP_TrashIcon, true},
    {CChassisViewEditor::ID_HELP, QStyle::SP_DialogHelpButton, false},
};

// The columns after the device name stand centred.
class CenteredColumns : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Column 0, the device name, keeps the base class's alignment; columns 1 to 4 (address, both
    // communities, type) are centred.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() > 0)
            option->displayAlignment = Qt::AlignCenter;
    }
};

// Default chassisName dialog: the existing chassis go to the dialog, and name is written only on
// OK.
bool askChassisName(QWidget *parent, const QList<CCMTSObject *> &chassis, QString *name)
{
    CChassisNameDlg dialog(parent, chassis);
    if (execDialog(&dialog) != IDOK)
        return false;
    *name = dialog.GetName();
    return true;
}

bool askCtv(QWidget *parent, const QList<CCMTSObject *> &chassis, CCtvObject *ctv, const QString &chassisName,
            CEditedCtv *edited)
{
    CCtvDefinitionDlg dialog(parent, chassis, ctv, chassisName);
    if (execDialog(&dialog) != IDOK)
        return false;
    // The dialog may hand back a chosen chassis object or only a typed name; either way only the
    // name is kept, and OnNewCtv matches it against the list.
    edited->chassisName = dialog.GetChassis() ? dialog.GetChassis()->GetName() : dialog.GetChassisName();
    edited->name = dialog.GetName();
    edited->community = dialog.GetCommunity();
    edited->address = dialog.GetIPAddress();
    edited->devType = dialog.GetDevType();
    return true;
}

} // namespace

// A function-local static, so every editor shares one set; replacing a member changes what all
// editors ask with, and an empty member disables the commands that need it.
CProEditDialogs &CChassisViewEditor::Dialogs()
{
    static CProEditDialogs dialogs{askChassisName, askCtv};
    return dialogs;
}


CChassisViewEditor::CChassisViewEditor(QWidget *parent) : m_parent(parent) {}

CChassisViewEditor::~CChassisViewEditor()
{
    // The tree's items point at the chassis and CTVs: they go first.
    m_tree.DeleteAllItems();
    ClearChassisList();
}

// Types 1 and 2 have their own text; any other value, 3 included, reads "Three Way".
QString CChassisViewEditor::DevTypeText(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Telco Return");
    case 2: return QStringLiteral("RF Return");
    default: return QStringLiteral("Three Way");
    }
}

// The order matches columns 1 to 4 of the view's header.
QStringList CChassisViewEditor::CtvColumns(const CCtvObject *ctv)
{
    return {ctv->GetIPAddress(), ctv->GetRwCommunity(), ctv->GetReadCommunity(), DevTypeText(ctv->GetDevType())};
}

// Every call emits changed, even when the flag keeps its value, so the view refreshes its column
// width and command states.
void CChassisViewEditor::SetModified(bool modified)
{
    m_modified = modified;
    emit changed();
}

bool CChassisViewEditor::IsCommandEnabled(int id) const
{
    switch (id) {
    // A new CTV needs a chassis to go into and a CTV dialog to ask with.
    case ID_NEW_CTV: return !m_chassis.isEmpty() && bool(Dialogs().ctvDefinition);
    case ID_NEW_CHASSIS: return bool(Dialogs().chassisName);
    case ID_EDIT: return bool(Dialogs().ctvDefinition);
    case ID_NEW_VIEW:
    case ID_OPEN_VIEW:
    case ID_SAVE_VIEW:
    case ID_DELETE_MARKED:
    case ID_HELP: return true;
    default: return false;
    }
}

bool CChassisViewEditor::DoCommand(int id)
{
    // A disabled command of this editor still reports true (handled, just not run); only an id of
    // none of the commands gives false.
    if (!IsCommandEnabled(id))
        return id == ID_NEW_CTV || id == ID_NEW_CHASSIS || id == ID_EDIT;
    switch (id) {
    case ID_NEW_VIEW: OnNewChassisView(); return true;
    case ID_OPEN_VIEW: OnOpenChassisView(); return true;
    case ID_SAVE_VIEW: SaveChassisView(); return true;
    case ID_NEW_CHASSIS: OnNewChassis(); return true;
    case ID_NEW_CTV: OnNewCtv(); return true;
    case ID_EDIT: OnEditCtv(); return true;
    case ID_DELETE_MARKED: OnDeleteMarked(); return true;
    case ID_HELP: OpenHelpContext(kHelpContext); return true;
    default: return false;
    }
}

// OK saves (to the path, or where the operator chooses); a save that fails or is cancelled stops
// the command, so nothing unsaved is thrown away.
bool CChassisViewEditor::AskToSave(bool writeToPath)
{
    // Any answer but OK lets the command go on without saving; only OK leads to a save, whose
    // failure stops it.
    if (messageBox(m_parent, SaveQuestion(), QString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return true;
    // Open passes true: the editor already has a path there, so it writes to it without a file
    // dialog; New may have no path and goes through Save As.
    return writeToPath ? WriteChassisView() : SaveChassisView();
}

void CChassisViewEditor::OnNewChassisView()
{
    // Only a non-empty list is asked about and cleared; m_modified is not consulted here.
    if (!m_chassis.isEmpty()) {
        if (!AskToSave(false))
            return;
        m_tree.DeleteAllItems();
        ClearChassisList();
    }
    m_path.clear();
    // Clears the root left over when the list was already empty, so InsertRoot never makes a
    // second one.
    m_tree.DeleteAllItems();
    InsertRoot();
    SetModified(false);
}

void CChassisViewEditor::OnOpenChassisView()
{
    // With a path, the current file is offered for saving and dropped; without one, chassis made
    // since New stay and the opened file is merged after them.
    if (!m_path.isEmpty()) {
        if (!AskToSave(true))
            return;
        m_tree.DeleteAllItems();
        ClearChassisList();
        m_path.clear();
        SetModified(false);
    }
    // The tree is emptied here and rebuilt below only when chassis remain; with none it stays
    // empty until InsertChassisItem makes the root again.
    m_tree.DeleteAllItems();
    FileDialogCall call;
    call.title = QStringLiteral("Open");
    call.directory = StartFolder();
    call.filter = QStringLiteral("Chassis Views (*.cvw) | *.cvw | All Files(*.*) | *.*||");
    call.defaultSuffix = QStringLiteral("cvw");
    const QString chosen = fileDialog(m_parent, call);
    if (!chosen.isEmpty()) {
        const QString before = m_path;
        // Chassis already held (possible only without a path) make the load a merge, which counts
        // as a change even right after loading.
        const bool merging = !m_chassis.isEmpty();
        m_path = chosen;
        QString fault;
        if (LoadChassisView(&fault)) {
            SetModified(merging || m_modified);
        } else {
            // A refused file leaves the previous path, so a later Save does not write to it.
            m_path = before;
            messageBox(m_parent, QStringLiteral("The chassis view %1 cannot be opened: %2.").arg(chosen, fault),
                       QString(), MB_OK | MB_ICONSTOP);
        }
    }
    // What the editor holds stays shown (chassis made before a refused or cancelled Open too).
    if (!m_chassis.isEmpty())
        FillTree();
    // Sent even when the file dialog was cancelled, since the tree was emptied and rebuilt above.
    emit changed();
}

QString CChassisViewEditor::StartFolder()
{
    QString folder;
    // The folder holding the profile file comes first, the program's folder second; an empty
    // result is told in a box and still returned.
    if (CTVMApp *app = CTVMApp::instance())
        folder = QFileInfo(app->ProfilePath()).absolutePath();
    if (folder.isEmpty())
        folder = programFolder();
    if (folder.isEmpty())
        messageBox(m_parent, QStringLiteral("Can't get the directory containing PGN.ini!"), QString(), MB_OK);
    return folder;
}

bool CChassisViewEditor::SaveChassisView()
{
    if (m_path.isEmpty()) {
        FileDialogCall call;
        call.save = true;
        call.title = QStringLiteral("Save As");
        call.directory = StartFolder();
        call.filter = QStringLiteral("Chassis Views(*.cvw) | *.cvw | All Files(*.*) | *.*||");
        QString chosen = fileDialog(m_parent, call);
        if (chosen.isEmpty())
            return false;
        // "net" becomes "net.cvw"; a name with its own suffix, such as "net.txt", is kept as
        // typed.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".cvw");
        if (!chosen.endsWith(QLatin1String(".cvw"), Qt::CaseInsensitive) && chosen.endsWith(QLatin1Char('.')))
            chosen += QStringLiteral("cvw");
        // Set before writing because WriteChassisView writes to m_path.
        m_path = chosen;
        // A file that could not be written is not kept as the editor's file: the next Save asks again.
        if (!WriteChassisView()) {
            m_path.clear();
            return false;
        }
        return true;
    }
    return WriteChassisView();
}

bool CChassisViewEditor::IsOpenChassisView(const QString &path) const
{
    CTVMApp *app = CTVMApp::instance();
    if (!app)
        return false;
    // Comparing device and inode finds the same file under another spelling, such as through a
    // link; when either identity is unknown the absolute paths are compared instead.
    const auto identity = fileIdentity(QFile::encodeName(resolvePath(path)));
    for (const CProfileObject *view : app->GetChassisViewList()) {
        if (!view)
            continue;
        const auto open = fileIdentity(QFile::encodeName(resolvePath(view->GetPath())));
        if (identity && open ? (identity->dev == open->dev && identity->ino == open->ino)
                             : QFileInfo(resolvePath(path)).absoluteFilePath()
                                   == QFileInfo(resolvePath(view->GetPath())).absoluteFilePath())
            return true;
    }
    return false;
}

bool CChassisViewEditor::WriteChassisView()
{
    QString error;
    bool written = false;
    if (IsOpenChassisView(m_path))
        error = QStringLiteral("The chassis view %1 was not written: it is open in the Chassis View bar, "
                               "which writes it again when the console ends.")
                    .arg(m_path);
    else
        written = chassisfile::write(m_path, m_chassis, &error);
    // A refusal and a write failure both end here; m_modified keeps its value, so the changes
    // still count as unsaved.
    if (!written) {
        messageBox(m_parent, error, QString(), MB_OK | MB_ICONSTOP);
        return false;
    }
    SetModified(false);
    return true;
}

bool CChassisViewEditor::LoadChassisView(QString *fault)
{
    const chassisfile::Check check = chassisfile::check(m_path);
    if (check.refused) {
        if (fault)
            *fault = check.fault;
        return false;
    }
    // A path that the check reports as not existing is not refused here.
    if (check.exists && !check.isChassisView) {
        if (fault)
            *fault = QStringLiteral("it is not a chassis view");
        return false;
    }
    // The reader's chassis come over to the editor; nothing of them polls.
    CProfileObject view(m_path);
    const QList<CCMTSObject *> loaded = view.GetCmtsList();
    // Emptied after the copy so the reader no longer holds the chassis handed to the editor.
    view.GetCmtsList().clear();
    for (CCMTSObject *chassis : loaded) {
        // Appended after any chassis already held: loading merges, it never replaces.
        chassis->setParent(this);
        m_chassis.append(chassis);
    }
    return true;
}

void CChassisViewEditor::InsertRoot()
{
    // The root has no object and no box, so ToggleBox ignores it and it is never deleted as
    // marked.
    m_tree.InsertItem(nullptr, kRootText, CChassisTree::Network, CChassisTree::NoBox, nullptr);
}

CChassisTreeItem *CChassisViewEditor::InsertChassisItem(CCMTSObject *chassis)
{
    // The tree can be empty after an Open that loaded nothing, so the root is made again before a
    // chassis hangs under it.
    if (m_tree.TopLevelCount() == 0)
        InsertRoot();
    return m_tree.InsertItem(m_tree.TopLevelItem(0), chassis->GetName(), CChassisTree::Chassis,
                             CChassisTree::EmptyBox, chassis);
}

CChassisTreeItem *CChassisViewEditor::InsertCtvItem(CChassisTreeItem *chassisItem, CCtvObject *ctv)
{
    CChassisTreeItem *item =
        m_tree.InsertItem(chassisItem, ctv->GetName(), CChassisTree::YellowClosed, CChassisTree::EmptyBox, ctv);
    const QStringList columns = CtvColumns(ctv);
    // Column c + 1 because column 0 holds the name: the address goes to column 1 and the type text
    // to column 4.
    for (int c = 0; c < columns.size(); ++c)
        m_tree.SetItemText(item, columns[c], c + 1);
    return item;
}

void CChassisViewEditor::UpdateCtvItem(CChassisTreeItem *item, CCtvObject *ctv)
{
    // The name may have changed too, so column 0 is rewritten along with the others.
    m_tree.SetItemText(item, ctv->GetName(), 0);
    const QStringList columns = CtvColumns(ctv);
    for (int c = 0; c < columns.size(); ++c)
        m_tree.SetItemText(item, columns[c], c + 1);
    m_tree.Expand(item);
}

void CChassisViewEditor::FillTree()
{
    // Rebuilds every item from the model in list order, each with an empty box.
    m_tree.DeleteAllItems();
    InsertRoot();
    for (CCMTSObject *chassis : m_chassis) {
        CChassisTreeItem *chassisItem = InsertChassisItem(chassis);
        for (CCtvObject *ctv : chassis->GetCtvList())
            InsertCtvItem(chassisItem, ctv);
    }
    m_tree.Expand(m_tree.TopLevelItem(0));
}

void CChassisViewEditor::ClearChassisList()
{
    // The member is emptied before the deletions, so it never holds a pointer to a deleted
    // chassis.
    const QList<CCMTSObject *> chassis = m_chassis;
    m_chassis.clear();
    qDeleteAll(chassis);
}

CCMTSObject *CChassisViewEditor::AddChassis(const QString &name)
{
    // Parented to the editor; ClearChassisList and OnDeleteMarked delete it explicitly.
    auto *chassis = new CCMTSObject(this);
    chassis->SetName(name);
    m_chassis.append(chassis);
    InsertChassisItem(chassis);
    m_tree.Expand(m_tree.TopLevelItem(0));
    SetModified(true);
    return chassis;
}

CCtvObject *CChassisViewEditor::AddCtv(CCMTSObject *chassis, const CEditedCtv &definition)
{
    if (!chassis)
        return nullptr;
    auto *ctv = new CCtvObject();
    ctv->SetName(definition.name);
    // The CTV takes the name of the chassis it is put in.
    ctv->SetChassisName(chassis->GetName());
    // A new CTV has only the community typed: it reads and writes with it.
    ctv->SetRwCommunity(definition.community);
    ctv->SetReadCommunity(definition.community);
    ctv->SetIPAddress(definition.address);
    ctv->SetDevType(definition.devType);
    chassis->AddDevice(ctv);
    // A chassis without an item in the tree gets one here, so the CTV always has a parent item.
    CChassisTreeItem *chassisItem = m_tree.FindItemOfObject(chassis);
    if (!chassisItem)
        chassisItem = InsertChassisItem(chassis);
    InsertCtvItem(chassisItem, ctv);
    // A chassis left empty by a delete shows the closed folder; gaining a CTV turns it back to the
    // chassis picture.
    m_tree.SetItemPicture(chassisItem, CChassisTree::Chassis);
    m_tree.Expand(chassisItem);
    SetModified(true);
    return ctv;
}

void CChassisViewEditor::UpdateCtv(CCtvObject *ctv, const CEditedCtv &definition)
{
    // definition.chassisName is not used: an edited CTV stays in the chassis it is in.
    ctv->SetName(definition.name);
    // The dialog edits the read-write community; the read one stays as the file had it.
    ctv->SetRwCommunity(definition.community);
    ctv->SetIPAddress(definition.address);
    ctv->SetDevType(definition.devType);
    if (CChassisTreeItem *item = m_tree.FindItemOfObject(ctv))
        UpdateCtvItem(item, ctv);
    SetModified(true);
}

void CChassisViewEditor::OnNewChassis()
{
    QString name;
    if (!Dialogs().chassisName || !Dialogs().chassisName(m_parent, m_chassis, &name))
        return;
    AddChassis(name);
}

void CChassisViewEditor::OnNewCtv()
{
    CEditedCtv definition;
    // With no chassis or no dialog, nothing is asked.
    if (m_chassis.isEmpty() || !Dialogs().ctvDefinition
        || !Dialogs().ctvDefinition(m_parent, m_chassis, nullptr, QString(), &definition))
        return;
    // The first chassis whose name equals the chosen one gets the CTV; with no match nothing is
    // added and nothing is marked modified.
    for (CCMTSObject *chassis : m_chassis) {
        if (chassis->GetName() == definition.chassisName) {
            AddCtv(chassis, definition);
            return;
        }
    }
}

void CChassisViewEditor::OnEditCtv()
{
    CChassisTreeItem *item = m_tree.GetSelectedItem();
    // Only a CTV item counts: a chassis item or the root gives no CTV, and the command does
    // nothing.
    auto *ctv = item ? qobject_cast<CCtvObject *>(item->Data()) : nullptr;
    // The chassis comes from the item's parent, and its name preselects the chassis in the dialog.
    auto *chassis = ctv && item->Parent() ? qobject_cast<CCMTSObject *>(item->Parent()->Data()) : nullptr;
    if (!chassis || !Dialogs().ctvDefinition)
        return;
    CEditedCtv definition;
    if (Dialogs().ctvDefinition(m_parent, m_chassis, ctv, chassis->GetName(), &definition))
        UpdateCtv(ctv, definition);
}

void CChassisViewEditor::ToggleBox(CChassisTreeItem *item)
{
    if (!item || item->Box() == CChassisTree::NoBox)
        return;
    // An empty box becomes ticked and a ticked one empty; the object's flag follows, and
    // OnDeleteMarked deletes by those flags.
    const bool ticked = item->Box() == CChassisTree::EmptyBox;
    m_tree.SetItemBox(item, ticked ? CChassisTree::TickedBox : CChassisTree::EmptyBox);
    if (auto *ctv = qobject_cast<CCtvObject *>(item->Data()))
        ctv->SetSelected(ticked);
    else if (auto *chassis = qobject_cast<CCMTSObject *>(item->Data()))
        chassis->SetChecked(ticked);
    emit changed();
}

void CChassisViewEditor::OnItemExpanded(CChassisTreeItem *item, bool expanded)
{
    if (!item)
        return;
    // Only items showing a yellow folder swap pictures; the root and chassis pictures stay as they
    // are.
    if (expanded && item->Picture() == CChassisTree::YellowClosed)
        m_tree.SetItemPicture(item, CChassisTree::YellowOpen);
    else if (!expanded && item->Picture() == CChassisTree::YellowOpen)
        m_tree.SetItemPicture(item, CChassisTree::YellowClosed);
}

void CChassisViewEditor::OnDeleteMarked()
{
    bool deleted = false;
    // The tree first, then the model: items point at the objects.
    QList<CChassisTreeItem *> ticked;
    // Ticked items are all collected before any is deleted, so deleting cannot disturb the walk
    // through GetNextItem.
    for (CChassisTreeItem *item = m_tree.GetFirstItem(); item; item = m_tree.GetNextItem(item)) {
        if (item->Box() == CChassisTree::TickedBox)
            ticked << item;
    }
    // Deleted from the last collected back to the first.
    for (int i = ticked.size() - 1; i >= 0; --i)
        m_tree.DeleteItem(ticked[i]);
    // Both loops run backwards so takeAt does not shift entries not yet visited: with CTVs [a, b,
    // c] and a and c selected, d=2 removes c, d=1 keeps b, d=0 removes a.
    for (int c = m_chassis.size() - 1; c >= 0; --c) {
        CCMTSObject *chassis = m_chassis[c];
        QList<CCtvObject *> &devices = chassis->GetCtvList();
        for (int d = devices.size() - 1; d >= 0; --d) {
            if (devices[d]->IsSelected()) {
                delete devices.takeAt(d);
                deleted = true;
            }
        }
        // A chassis goes by its own checked flag; its selected CTVs were already removed above.
        if (chassis->IsChecked()) {
            delete m_chassis.takeAt(c);
            deleted = true;
        }
    }
    // A chassis left without CTV items shows the closed folder.
    for (CCMTSObject *chassis : m_chassis) {
        CChassisTreeItem *item = m_tree.FindItemOfObject(chassis);
        if (item && item->ChildCount() == 0)
            m_tree.SetItemPicture(item, CChassisTree::YellowClosed);
    }
    // With no chassis left, the root shows the network picture again.
    if (CChassisTreeItem *root = m_tree.TopLevelItem(0); root && root->ChildCount() == 0)
        m_tree.SetItemPicture(root, CChassisTree::Network);
    // Only a deleted object marks the view modified.
    if (deleted)
        SetModified(true);
}

bool CChassisViewEditor::QueryClose()
{
    if (!m_modified)
        return true;
    // Yes returns the save's result, so a cancelled or failed Save As keeps the window open.
    switch (messageBox(m_parent, SaveQuestion(), QString(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveChassisView();
    case IDNO: return true;
    default: return false;
    }
}

// ---- the view and the frame ---------------------------------------------------------------------

CProEditView::CProEditView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_control = new QTreeWidget(this);
    layout->addWidget(m_control);
    // The view is the editor's parent widget for boxes and file dialogs.
    m_editor = std::make_unique<CChassisViewEditor>(this);
    // The binding shows the editor's tree in the control and reports the control's clicks and
    // expansions back.
    m_binding = std::make_unique<CChassisTreeBinding>(&m_editor->Tree());
    m_binding->Attach(m_control);
    m_binding->SetupTree();
    // Five columns: the device name, then the four of CtvColumns.
    m_control->setColumnCount(5);
    m_control->setHeaderHidden(false);
    m_control->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("IP Address"), QStringLiteral("R/W Community"),
                                QStringLiteral("Read Community"), QStringLiteral("Device Type")});
    for (int c = 1; c < 5; ++c)
        m_control->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    connect(m_binding.get(), &CChassisTreeBinding::boxClicked, this,
            [this](CChassisTreeItem *item) { m_editor->ToggleBox(item); });
    connect(m_binding.get(), &CChassisTreeBinding::itemExpanded, this,
            [this](CChassisTreeItem *item, bool expanded) { m_editor->OnItemExpanded(item, expanded); });
    m_control->setItemDelegate(new CenteredColumns(m_control));
    // A name is shown whole: the device column grows to the widest one.
    connect(m_editor.get(), &CChassisViewEditor::changed, this, [this] {
        const int width = m_control->columnWidth(0);
        m_control->resizeColumnToContents(0);
        // Never narrower than before: resizing to contents could otherwise shrink a wider column.
        if (m_control->columnWidth(0) < width)
            m_control->setColumnWidth(0, width);
        CommandStateChanged(this);
    });
    connect(m_control, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // Keeps the editor's tree selection in step with the control; OnEditCtv reads it.
        m_editor->Tree().SelectItem(m_binding->ItemOf(current));
    });
}

CProEditView::~CProEditView()
{
    // The binding goes first: it points at the editor's tree.
    m_binding.reset();
    m_editor.reset();
}

void CProEditView::OnInitialUpdate()
{
    // A viewport 800 wide gives the device column 280 and each other column 200; below 400 the
    // widths come from 400, that is 140 and 100, unless a heading needs more.
    const int width = std::max(m_control->viewport()->width(), 400);
    QHeaderView *header = m_control->header();
    for (int c = 0; c < 5; ++c)
        m_control->setColumnWidth(c, std::max(width * (c == 0 ? 35 : 25) / 100, header->sectionSizeHint(c)));
}

void CProEditView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show recomputes; later shows keep the widths as they are.
    if (!m_shown) {
        m_shown = true;
        OnInitialUpdate();
    }
}

CProEditFrame::CProEditFrame(QWidget *parent) : ChildFrame(parent) {}

CProEditFrame::~CProEditFrame() = default;

QWidget *CProEditFrame::OnCreateClient()
{
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(client);
    m_toolBar->setIconSize(QSize(16, 16));
    for (const ToolButton &b : kButtons) {
        QAction *action = m_toolBar->addAction(QApplication::style()->standardIcon(b.icon), commandTip(b.id));
        action->setStatusTip(commandPrompt(b.id));
        action->setData(b.id);
        // Goes through windowProc like any WM_COMMAND, so the command runs and the buttons' states
        // are refreshed.
        connect(action, &QAction::triggered, this, [this, id = b.id] { windowProc(WM_COMMAND, WPARAM(id), 0); });
        m_actions.insert(b.id, action);
        if (b.gapAfter)
            m_toolBar->addSeparator();
    }
    layout->addWidget(m_toolBar);
    m_view = new CProEditView(client);
    layout->addWidget(m_view, 1);
    // Widths are set now, before the view is shown; its first show sets them again from the real
    // size.
    m_view->OnInitialUpdate();
    UpdateCommands();
    return client;
}

void CProEditFrame::UpdateCommands()
{
    if (!m_view)
        return;
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it)
        it.value()->setEnabled(m_view->Editor().IsCommandEnabled(it.key()));
}

LRESULT CProEditFrame::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && m_view) {
        // The command id is the low 16 bits of wParam; the Command ids, up to 40191, fit.
        m_view->Editor().DoCommand(int(wParam & 0xFFFF));
        UpdateCommands();
        return 0;
    }
    return ChildFrame::windowProc(msg, wParam, lParam);
}

void CProEditFrame::closeEvent(QCloseEvent *event)
{
    // QueryClose gives false on Cancel or on a failed or cancelled save, and the window stays open
    // with its changes.
    if (m_view && !m_view->Editor().QueryClose()) {
        event->ignore();
        return;
    }
    ChildFrame::closeEvent(event);
}
