/*
 * Runs the configuration-file editor window. The frame owns the working cm_config_data record that
 * each page loads from and stores into, plus a second record that holds a saved file decoded back.
 * Toolbar commands reach windowProc as WM_COMMAND ids and go to New, Open, Save and Save As;
 * section choices arrive as WM_CONFIG_ITEM_SELECTED. Before the page changes, before a file is
 * left and before a save, the current page is told to store itself, and a refusal stops that step.
 * Open decodes into a scratch record and replaces the working one only on success.
 */
#include "cmconfig/cabcfgdoc.h"

#include "cmconfig/cabcfgbprivacyview.h"
#include "cmconfig/cabcfgcommonview.h"
#include "cmconfig/cabcfglistview.h"
#include "cmconfig/cabcfgqosview.h"
#include "cmconfig/cabcfgtcdview.h"
#include "cmconfig/cfgdumpfile.h"
#include "cmconfig/cfgsecret.h"
#include "codec/tlvcodec.h"
#include "comm/utility.h"
#include "platform/atomicfile.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/strings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstring>

namespace {
const char *const kSaveQuestion = "The values in the configuration file %1 have been changed. \n Do you wish to save your changes ?";
const char *const kSkipQuestion = " Do you wish to skip saving the current open \nConfiguration  file and continue ";
// "All Files (*)": a pattern with a dot would hide names without one.
const QString kOpenFilters = QStringLiteral("Config Files (*.cfg);;Binary Files (*.out);;All Files (*)");
const QString kSaveFilters = QStringLiteral("Config files (*.cfg);;Binary Files (*.out);;All Files (*)");

// Zeroes every byte, padding included, so an unset option reads as zero.
std::unique_ptr<cm_config_data> zeroRecord()
{
    auto r = std::make_unique<cm_config_data>();
    std::memset(r.get(), 0, sizeof *r);
    return r;
}

// One trimmed diagnostic per line; the unkept-options messages show this text.
QString reasonsText(const CodecReport &report)
{
    QStringList lines;
    for (const std::string &d : report.diagnostics)
        lines << QString::fromStdString(d).trimmed();
    return lines.join(QLatin1Char('\n'));
}
} // namespace

CCabCfgDoc::CCabCfgDoc(QObject *parent) : Document(parent), m_secret(configured_shared_secret().toUtf8()) {}

CCabCfgFrame::CCabCfgFrame(QWidget *parent) : ChildFrame(parent), m_config(zeroRecord()), m_readBack(zeroRecord()) {}

CCabCfgFrame::~CCabCfgFrame() = default;

// The order matters: CreatePage maps each text's index to a page class, and index 0 is the general
// page that OnCreateClient shows first.
const QStringList &CCabCfgFrame::SectionTexts()
{
    static const QStringList texts = {
        QStringLiteral("General Configuration Parameters and Flags"),
        QStringLiteral("QoS Configuration"),
        QStringLiteral("SNMP Access Configuration"),
        QStringLiteral("MAC Address Configuration"),
        QStringLiteral("Baseline Privacy Configuration"),
        QStringLiteral("MIB Objects Configuration"),
        QStringLiteral("Telephony Channel Descriptor Configuration"),
    };
    return texts;
}

QWidget *CCabCfgFrame::OnCreateClient()
{
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(client);
    m_toolBar->setIconSize(QSize(17, 17));
    struct Button
    {
        int id;
        QStyle::StandardPixmap icon;
    };
    const Button buttons[] = {{40200, QStyle::SP_FileIcon},
                              {40201, QStyle::SP_DialogOpenButton},
                              {40202, QStyle::SP_DialogSaveButton},
                              {40203, QStyle::SP_DriveFDIcon},
                              {40009, QStyle::SP_FileDialogDetailedView}};
    // Each action carries its id and, when triggered, goes through windowProc like a menu command:
    // 40200 New, 40201 Open, 40202 Save, 40203 Save As.
    for (const Button &b : buttons) {
        QAction *action = m_toolBar->addAction(QApplication::style()->standardIcon(b.icon), commandPrompt(b.id));
        action->setStatusTip(commandPrompt(b.id));
        action->setToolTip(commandTip(b.id));
        action->setData(b.id);
        if (b.id == 40009) {
            action->setEnabled(false);  // no window handles it
            continue;
        }
        connect(action, &QAction::triggered, this, [this, id = b.id] { windowProc(WM_COMMAND, WPARAM(id), 0); });
    }
    layout->addWidget(m_toolBar);

    m_splitter = new QSplitter(Qt::Horizontal, client);
    layout->addWidget(m_splitter, 1);
    m_menu = new CCabCfgMenuview(document(), m_splitter);
    // A negative result abandons the client area, and null is returned.
    if (m_menu->OnCreate() < 0) {
        qWarning("Failed to create first pane");
        return nullptr;
    }
    m_splitter->addWidget(m_menu);
    m_section = SectionTexts().first();
    m_page = CreatePage(m_section);
    // The menu sits at index 0, so the page pane at index 1 gets the stretch and takes the extra
    // width when the window grows.
    m_splitter->setStretchFactor(1, 2);

    m_menu->OnInitialUpdate();
    // The general page's initial update starts a new file.
    m_page->OnInitialUpdate();
    return client;
}

CCabCfgDoc *CCabCfgFrame::GetDocument() const
{
    // Null when the document is not a CCabCfgDoc; callers then fall back to an empty secret and
    // numbering 1.
    return qobject_cast<CCabCfgDoc *>(document());
}

void CCabCfgFrame::SetModified(bool modified)
{
    if (CCabCfgDoc *doc = GetDocument())
        doc->SetModifiedFlag(modified);
}

void CCabCfgFrame::SetTitle(const QString &title)
{
    if (Document *doc = document())
        doc->setTitle(title);
    else
        setWindowTitle(title);
}

bool CCabCfgFrame::StoreCurrentPage()
{
    // Reset first so that only a refusal during this store counts; a nonzero code afterwards means
    // the page refused to store.
    m_errorCode = 0;
    sendMessage(m_page.data(), WM_CFG_PAGE_STORE);
    return m_errorCode == 0;
}

void CCabCfgFrame::ClearConfig()
{
    // Leaves the page untouched; callers load the page again after filling the record.
    SetModified(false);
    m_path.clear();
    m_neverSaved = false;
    m_unkept = 0;
    m_unkeptReasons.clear();
    std::memset(m_config.get(), 0, sizeof *m_config);
    std::memset(m_readBack.get(), 0, sizeof *m_readBack);
}

CCabCfgFormView *CCabCfgFrame::CreatePage(const QString &section)
{
    CCabCfgFormView *page = nullptr;
    // Example: "Baseline Privacy Configuration" is index 4 and builds a CCabCfgBPrivacyView;
    // unknown text gives -1 and null, and the splitter is not touched.
    const int index = SectionTexts().indexOf(section);
    switch (index) {
    case 0: page = new CCabCfgCommonView(this, m_splitter); break;
    case 1: page = new CCabCfgQoSListView(this, m_splitter); break;
    case 2: page = new CCabCfgSnmpListView(this, m_splitter); break;
    case 3: page = new CCabCfgMacListView(this, m_splitter); break;
    case 4: page = new CCabCfgBPrivacyView(this, m_splitter); break;
    case 5: page = new CCabCfgMibListView(this, m_splitter); break;
    case 6: page = new CCabCfgTCDView(this, m_splitter); break;
    default: return nullptr;
    }
    m_splitter->addWidget(page);
    page->show();
    return page;
}

int CCabCfgFrame::OnConfigItemSelected(const QString &section)
{
    // A page that refuses keeps its place; the menu gets the error code and the section still
    // shown.
    if (!StoreCurrentPage()) {
        if (m_menu)
            m_menu->SetSelectionRefused(m_errorCode, m_section);
        return 0;
    }
    delete m_page.data();
    if (!SectionTexts().contains(section)) {
        messageBox(this, QStringLiteral("Invalid Option chosen."), QString(), MB_OK);
        m_section.clear();
        return 0;
    }
    m_section = section;
    m_page = CreatePage(section);
    // The general page's initial update would start a new file: it only runs when the window opens.
    if (section != SectionTexts().first())
        m_page->OnInitialUpdate();
    // Each new page loads from m_config, so the record is the only state carried between pages.
    sendMessage(m_page.data(), WM_CFG_PAGE_LOAD);
    m_page->update();
    return 1;
}

bool CCabCfgFrame::PrepareToLeaveFile()
{
    // A refused store can still be skipped: Yes goes on and drops the page's unstored edits.
    if (!StoreCurrentPage() &&
        messageBox(this, QString::fromLatin1(kSkipQuestion), QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    const CCabCfgDoc *doc = GetDocument();
    if (doc && doc->IsModified()) {
        const int answer = messageBox(this, QString::fromLatin1(kSaveQuestion).arg(m_path), QString(),
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel, or a Yes whose save fails, keeps the file open; No goes on without saving.
        if (answer == IDCANCEL || (answer == IDYES && !OnSave()))
            return false;
    }
    return true;
}

void CCabCfgFrame::OnNewFile()
{
    // At start-up m_path is empty, so no prompt is shown and the record is not cleared.
    if (!m_path.isEmpty()) {
        if (!PrepareToLeaveFile())
            return;
        ClearConfig();
    }
    // Without a file the record stays: New names it and shows it again.
    m_path = QStringLiteral("cm.cfg");
    // Makes Save go through Save As, which proposes this name in the start folder.
    m_neverSaved = true;
    sendMessage(m_page.data(), WM_CFG_PAGE_LOAD);
    SetTitle(QStringLiteral("New File : ") + m_path);
}

QString CCabCfgFrame::StartFolder()
{
    QString folder;
    // Uses the folder recorded in the profile. Failing that, it uses the settings file's folder
    // with a trailing slash, or the program's folder when there is no settings path.
    ReadProfileString(QStringLiteral("CFGFILEDIRECTORY"), QStringLiteral("cfgFilePathName"), folder);
    if (folder.isEmpty()) {
        // The program's folder: where its settings file is.
        const QString settings = SettingsPath();
        folder = settings.isEmpty() ? programFolder() : QFileInfo(settings).absolutePath() + QLatin1Char('/');
        if (folder.isEmpty())
            messageBox(this, QStringLiteral("Can't get the directory containing PGN.ini!"), QString(), MB_OK);
    }
    return folder;
}

void CCabCfgFrame::OnOpenFile()
{
    const QString folder = StartFolder();
    if (!m_path.isEmpty() && !PrepareToLeaveFile())
        return;
    FileDialogCall call;
    call.title = QStringLiteral("Open an Existing Configuration file");
    call.directory = folder;
    call.filter = kOpenFilters;
    const QString chosen = fileDialog(this, call);
    if (chosen.isEmpty())
        return;
    WriteProfileString(QStringLiteral("CFGFILEDIRECTORY"), QStringLiteral("cfgFilePathName"), &folder);

    auto fail = [this](const QString &text) { messageBox(this, text, QString(), MB_OK | MB_ICONEXCLAMATION); };
    const QString real = resolvePath(chosen);
    QFile file(real);
    // Only a regular file: opening a pipe would wait for a writer and hang the console.
    if (!QFileInfo(real).isFile() || !file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot open the file"));
        return;
    }
    const qint64 size = file.size();
    if (size < 0) {
        fail(QStringLiteral("Error obtaining statistics of file"));
        return;
    }
    if (size > CFG_FILE_SIZE) {
        fail(QStringLiteral("The file is %1 bytes long; a configuration file holds at most %2 bytes.").arg(size).arg(CFG_FILE_SIZE));
        return;
    }
    // The size check above bounds the read; a zero-length file reads empty and is refused as a
    // read error.
    const QByteArray bytes = file.read(CFG_FILE_SIZE);
    file.close();
    if (bytes.isEmpty()) {
        fail(QStringLiteral("Error reading from file"));
        return;
    }
    // Decoding into a scratch record keeps the working record intact when the file is refused;
    // only the low byte of the numbering is passed.
    auto scratch = zeroRecord();
    CodecReport report;
    const int spec = GetDocument() ? GetDocument()->GetTelephonyNumbering() : 1;
    if (!decode_tlv_buffer(scratch.get(), TLV_SELECT_CONFIG, reinterpret_cast<const uint8_t *>(bytes.constData()),
                           int(bytes.size()), spec & 0xFF, &report)) {
        fail(QStringLiteral("The file is not a configuration file that can be read: %1").arg(QString::fromStdString(report.error)));
        return;
    }
    // ClearConfig also clears m_path, so the new path is set after it.
    ClearConfig();
    m_config = std::move(scratch);
    m_path = chosen;
    sendMessage(m_page.data(), WM_CFG_PAGE_LOAD);
    SetTitle(m_path);
    // Marked unmodified after the page has loaded the new record.
    SetModified(false);
    WarnOfWrongChecks(bytes);
    // Kept so that every later save asks through ConfirmUnkept until a write succeeds.
    if (report.unkept > 0) {
        m_unkept = report.unkept;
        m_unkeptReasons = reasonsText(report);
        messageBox(this,
                   QStringLiteral("%1 option(s) of this file cannot be kept by the editor and would be missing from a saved file:\n%2")
                       .arg(m_unkept)
                       .arg(m_unkeptReasons),
                   QString(), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CCabCfgFrame::WarnOfWrongChecks(const QByteArray &bytes)
{
    // The CMTS check is keyed with the secret a save would sign with.
    const QByteArray secret = GetDocument() ? GetDocument()->GetSharedSecret() : QByteArray();
    // When the secret is not accepted, no check is made and no warning is shown.
    if (!set_shared_secret(secret.constData(), int(secret.size())))
        return;
    const int wrong = check_config_mics(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    if (!wrong)
        return;
    QStringList lines;
    if (wrong & MIC_CM_MISMATCH)
        lines << QStringLiteral("The CM integrity check (MD5) of this file does not match its contents.");
    if (wrong & MIC_CMTS_MISMATCH)
        lines << QStringLiteral("The CMTS integrity check of this file does not match its contents and the shared secret in use.");
    // Example: with only MIC_CMTS_MISMATCH set, the message holds the CMTS line and the closing
    // line that also suggests another shared secret.
    lines << (wrong & MIC_CM_MISMATCH ? QStringLiteral("The file may be damaged; a save signs it anew.")
                                     : QStringLiteral("The file may be damaged or signed with another shared secret; a save signs it anew."));
    messageBox(this, lines.join(QLatin1Char('\n')), QString(), MB_OK | MB_ICONEXCLAMATION);
}

bool CCabCfgFrame::CheckNetworkAccess()
{
    // A save needs Network Access present in the record; the general page sets the flag once the
    // option is in the file or the box has been changed.
    if (m_config->conf.flags & CFG_NETWORK_ACCESS)
        return true;
    messageBox(this, QStringLiteral("Mandatory parameter (Network Access) isn't set"), QString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CCabCfgFrame::ConfirmUnkept()
{
    // OnOpenFile sets m_unkept, and a successful write clears it.
    if (m_unkept <= 0)
        return true;
    return messageBox(this,
                      QStringLiteral("%1 option(s) of the opened file cannot be kept and will not be written:\n%2\n"
                                     "Do you wish to save the file without them ?")
                          .arg(m_unkept)
                          .arg(m_unkeptReasons),
                      QString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CCabCfgFrame::WriteFile(const QString &path, const QString &failText)
{
    const CCabCfgDoc *doc = GetDocument();
    const QByteArray secret = doc ? doc->GetSharedSecret() : QByteArray();
    const int spec = (doc ? doc->GetTelephonyNumbering() : 1) & 0xFF;
    CodecReport report;
    // A zeroed buffer of the largest file size; it is cut to the encoded length n before writing.
    QByteArray bytes(CFG_FILE_SIZE, '\0');
    int n = 0;
    // The encoder runs only after the secret is accepted; otherwise n stays 0 and the message
    // shows the report's error.
    if (set_shared_secret(secret.constData(), int(secret.size()), &report))
        n = in_tlv(m_config.get(), TLV_SELECT_CONFIG, reinterpret_cast<uint8_t *>(bytes.data()), CFG_FILE_SIZE, nullptr, 0,
                   spec, &report);
    if (n <= 0) {
        messageBox(this, QStringLiteral("Unable to Save File \n") + QString::fromStdString(report.error), QString(), MB_OK);
        return false;
    }
    bytes.resize(n);
    QString why;
    if (!writeFileAtomically(path, bytes, &why)) {
        messageBox(this, failText + QLatin1Char('\n') + why, QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The written bytes are decoded back into a cleared record for the dump; the result of that
    // decode is not checked and does not affect the save.
    std::memset(m_readBack.get(), 0, sizeof *m_readBack);
    CodecReport quiet;
    decode_tlv_buffer(m_readBack.get(), TLV_SELECT_CONFIG, reinterpret_cast<const uint8_t *>(bytes.constData()), n, spec,
                      &quiet);
    dump_tlv_file(m_readBack.get());
    // File state changes only after the write has succeeded, so a failed Save As keeps the old
    // path.
    m_path = path;
    m_neverSaved = false;
    m_unkept = 0;
    m_unkeptReasons.clear();
    SetTitle(m_path);
    SetModified(false);
    return true;
}

bool CCabCfgFrame::OnSave()
{
    if (m_path.isEmpty()) {
        messageBox(this, QStringLiteral("There was no file open"), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A new file has no place yet: ask for one rather than write into the current folder.
    if (m_neverSaved)
        return OnSaveAs();
    // The page is stored before the network-access check, so an option edited on the page counts.
    if (!StoreCurrentPage()) {
        messageBox(this, QStringLiteral("Unable to Save File "), QString(), MB_OK);
        return false;
    }
    if (!CheckNetworkAccess() || !ConfirmUnkept())
        return false;
    return WriteFile(m_path, QStringLiteral("Can't open the file for write access"));
}

bool CCabCfgFrame::OnSaveAs()
{
    if (m_path.isEmpty()) {
        messageBox(this, QStringLiteral("There was no file open"), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Every check runs before the dialog, so a refused save shows no file chooser.
    if (!StoreCurrentPage() || !CheckNetworkAccess() || !ConfirmUnkept())
        return false;
    FileDialogCall call;
    call.save = true;
    call.filter = kSaveFilters;
    // The dialog adds the suffix, so its question before replacing a file names the file written.
    call.defaultSuffix = QStringLiteral("cfg");
    if (m_neverSaved)
        call.directory = QDir(StartFolder()).filePath(m_path);
    const QString chosen = fileDialog(this, call);
    if (chosen.isEmpty())
        return false;
    return WriteFile(chosen, QStringLiteral("Cannot open the file for write access"));
}

LRESULT CCabCfgFrame::windowProc(UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_CONFIG_ITEM_SELECTED:
        // wParam carries the address of the section text; a zero wParam is ignored.
        return wParam ? OnConfigItemSelected(*reinterpret_cast<const QString *>(wParam)) : 0;
    case WM_COMMAND:
        // Only the low 16 bits name the command, so 0x10000 + 40200 still runs New.
        switch (int(wParam & 0xFFFF)) {
        case 40200: OnNewFile(); break;
        case 40201: OnOpenFile(); break;
        case 40202: OnSave(); break;
        case 40203: OnSaveAs(); break;
        default: break;
        }
        return 0;
    case WM_CLOSE:
        close();
        return 0;
    default:
        return 0;
    }
}

void CCabCfgFrame::showEvent(QShowEvent *event)
{
    ChildFrame::showEvent(event);
    // Only the first show arranges the panes; later shows skip it.
    if (m_opened)
        return;
    m_opened = true;
    OpenReadable(this, m_splitter, m_menu, m_toolBar, m_page.data(), 3);
}

void CCabCfgFrame::closeEvent(QCloseEvent *event)
{
    // A refused prompt keeps the window open; otherwise the record is cleared before the base
    // class closes the window.
    if (!PrepareToLeaveFile()) {
        event->ignore();
        return;
    }
    ClearConfig();
    ChildFrame::closeEvent(event);
}
