// The modal dialog that owns an SNMP session: base of the console's SNMP dialogs and, made plainly
// from a template id, the row editor of a table (the caller hands it a row text, the operator edits
// the row in the bound controls, OK hands the row back; the editor itself sets nothing).
#pragma once

#include "platform/winmsg.h"
#include "snmpui/snmpsoc.h"
#include "snmpui/uiseams.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

// Modes of DoModalEdit: which closing buttons show.
constexpr int SNMP_MODE_NEW = 1063;
constexpr int SNMP_MODE_EDIT = 1219;
constexpr int SNMP_MODE_VIEW = 1315;

class CSnmpDialog : public QDialog,
                    public MessageTarget,
                    public CSnmpSocketOwner,
                    public CSnmpSessionHolder
{
public:
    // Builds a template's controls into a dialog: caption, child windows with their control ids in
    // template order (setControlId), OK (1), Cancel (2), Exit (457), Get (1068), Set (102), ...
    using TemplateBuilder = std::function<void(QDialog *dialog)>;
    static void RegisterTemplate(int templateId, TemplateBuilder builder);
    static bool HasTemplate(int templateId);

    // A registered template's controls are built at once; without one the derived class builds
    // its own.
    explicit CSnmpDialog(int templateId = 0, QWidget *parent = nullptr);
    ~CSnmpDialog() override;

    // Stores row (may be null), mode and owner and runs the dialog modally: IDOK after OK,
    // IDCANCEL after Cancel, Exit or closing.
    virtual int DoModalEdit(QString *row, int mode, QWidget *owner = nullptr);
    // The device of the next session (before DoModalEdit), or of the session now.
    void SetTarget(const QString &address, const QString &community);
    bool HasTarget() const { return m_hasTarget; }
    QString GetTargetAddress() const { return m_targetAddress; }
    QString GetTargetCommunity() const { return m_targetCommunity; }
    CSnmpSocket *GetSocket() const override { return m_pSocket.get(); }

    int GetTemplateId() const { return m_templateId; }
    int GetMode() const { return m_mode; }
    QString *GetRow() const { return m_row; }
    QWidget *GetOwnerWindow() const { return m_owner.data(); }

    // Commands. OK validates the bound edits and rebuilds the row.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnGet();
    virtual void OnSet();
    virtual void OnExit();
    virtual void OnHelp();

    // Session callbacks.
    bool OnSnmpValue(int controlId, QString &value) override;
    void OnSnmpTimeout() override;
    void OnSnmpDone(int pduType) override;
    void OnSnmpError(const QString &text) override;

    LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The row text that the bound controls make now (cells in child-window order, joined by TAB).
    QString BuildRowFromControls() const;

protected:
    // Makes the session (unless one exists), fills the controls from the row, shows the closing
    // buttons of the mode; false when the session could not be made (string 7).
    virtual bool OnInitDialog();
    // WM_CLOSE: asks string 4 when a Set button exists; true when the dialog may close.
    virtual bool OnClose();

    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

    // Session made by OnInitDialog, or by a derived class before it.
    std::unique_ptr<CSnmpSocket> m_pSocket;

private:
    void ConnectButtons();
    // Makes the window's controls again from the template, as a newly opened window has them.
    void RebuildFromTemplate();
    void FillControls(const QString &row);
    void ShowClosingButtons();
    void EndDialog(int code);
    bool AskAndQueueSet();

    int m_templateId = 0;
    QString *m_row = nullptr;
    int m_mode = SNMP_MODE_VIEW;
    QPointer<QWidget> m_owner;
    QString m_targetAddress;
    QString m_targetCommunity;
    bool m_hasTarget = false;
    bool m_ending = false;
    bool m_shown = false; // run at least once
};
