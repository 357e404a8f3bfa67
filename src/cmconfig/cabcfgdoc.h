// The configuration-file editor's window: the document (shared secret, modified flag), the frame
// with its file commands, section tree and current page, and the section tree itself.
#pragma once

#include "cmconfig/cabcfgmenuview.h"
#include "cmconfig/cabcfgpage.h"
#include "codec/cfgrecord.h"
#include "platform/doctemplate.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <memory>

class CCabCfgFormView;
class QSplitter;
class QToolBar;

class CCabCfgDoc : public Document
{
    Q_OBJECT
public:
    // Starts with the installation's shared secret ([CMCONFIG] SharedSecret).
    explicit CCabCfgDoc(QObject *parent = nullptr);

    // The key of the CMTS integrity check, as the codec receives it (UTF-8).
    QByteArray GetSharedSecret() const { return m_secret; }
    void SetSharedSecret(const QByteArray &secret) { m_secret = secret; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    // Handed to the encoder and decoder as their telephony numbering.
    int GetTelephonyNumbering() const { return m_telephonyNumbering; }

private:
    QByteArray m_secret;
    bool m_modified = false;
    int m_telephonyNumbering = 1;
};

class CCabCfgFrame : public ChildFrame
{
    Q_OBJECT
public:
    explicit CCabCfgFrame(QWidget *parent = nullptr);
    ~CCabCfgFrame() override;

    // Builds the tool bar, the section tree and the general page, and starts a new file. Returns
    // the client area (the window's widget).
    QWidget *OnCreateClient();

    CCabCfgDoc *GetDocument() const;
    cm_config_data *GetConfig() const { return m_config.get(); }
    void SetModified(bool modified);
    void SetErrorCode(int code) { m_errorCode = code; }
    int GetErrorCode() const { return m_errorCode; }
    void NewFile() { OnNewFile(); }
    // Asks the current page to store itself; false when it refuses.
    bool StoreCurrentPage();
    void ClearConfig();
    void ClearFileName() { m_path.clear(); }

    // The section texts in tree order.
    static const QStringList &SectionTexts();
    int OnConfigItemSelected(const QString &section);
    void OnNewFile();
    void OnOpenFile();
    // True when the file was written.
    bool OnSave();
    bool OnSaveAs();

    QString CurrentPath() const { return m_path; }
    CCabCfgFormView *CurrentPage() const { return m_page.data(); }
    CCabCfgMenuview *MenuView() const { return m_menu; }
    QToolBar *ToolBar() const { return m_toolBar; }

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The store and save prompts before New, Open and Close; false ends the command.
    bool PrepareToLeaveFile();
    bool ConfirmUnkept();
    bool CheckNetworkAccess();
    // Tells the operator when the integrity checks of an opened file do not match it.
    void WarnOfWrongChecks(const QByteArray &bytes);
    // Encodes the working record and writes it to path; the failure message starts with failText.
    bool WriteFile(const QString &path, const QString &failText);
    QString StartFolder();
    CCabCfgFormView *CreatePage(const QString &section);
    void SetTitle(const QString &title);

    std::unique_ptr<cm_config_data> m_config;
    std::unique_ptr<cm_config_data> m_readBack;
    QString m_path;
    bool m_neverSaved = false;       // the path is New's "cm.cfg", no file of ours yet
    int m_unkept = 0;                // options of the opened file a save would drop
    QString m_unkeptReasons;
    int m_errorCode = 0;
    QToolBar *m_toolBar = nullptr;
    QSplitter *m_splitter = nullptr;
    CCabCfgMenuview *m_menu = nullptr;
    QPointer<CCabCfgFormView> m_page;
    QString m_section;               // the section of the current page
    bool m_opened = false;
};
