/*
 * Runs one Get or Set of a single MIB object as a modal call. A hidden CSnmpDialog with one edit
 * bound to the object is shown, and its session's GetAll or SetAll starts once the dialog loop
 * runs. The first of done, time-out or error ends the loop through Finish, and m_finished makes
 * sure only that first outcome counts. m_value is set only during GetValue and receives the edit's
 * text when a Get completes.
 */
#include "snmpui/snmpsync.h"

#include "comm/snmpreq.h"
#include "platform/controls.h"
#include "snmpui/snmpsoc.h"

#include <QTimer>

void CSnmpSyncEdit::AddToGetRequest(CSnmpRequest *request)
{
    // Objects with access 'I' are never read and objects with access 'R' are never written. In
    // that case no binding is added, the session stays idle and Start reports failure.
    if (request && GetAccess() != 'I')
        request->AddVarbind(GetObjectName(), this, QString(), m_instance);
}

void CSnmpSyncEdit::AddToSetRequest(CSnmpRequest *request)
{
    if (request && GetAccess() != 'R')
        request->AddVarbind(GetObjectName(), this, GetWindowText(), m_instance);
}

CSnmpSync::CSnmpSync(const QString &objectName, QWidget *parent) : CSnmpDialog(kTemplateId, parent)
{
    m_window = new QLineEdit(this);
    setControlId(m_window, kEditId);
    m_edit.Attach(m_window);
    m_edit.Bind(objectName);
    // Never seen: the loop runs only for the request.
    setAttribute(Qt::WA_DontShowOnScreen, true);
}

CSnmpSync::~CSnmpSync()
{
    m_pSocket.reset();
}

int CSnmpSync::GetValue(QString &value, const QString *instance)
{
    // Run works on a copy. value changes only through m_value in OnSnmpDone, so a failed read
    // leaves it as it was.
    QString row = value;
    m_value = &value;
    const int result = Run(&row, instance, true);
    m_value = nullptr;
    return result;
}

int CSnmpSync::SetValue(const QString &value, const QString *instance)
{
    QString row = value;
    return Run(&row, instance, false);
}

int CSnmpSync::Run(QString *row, const QString *instance, bool get)
{
    m_edit.SetInstance(instance ? *instance : QString());
    m_get = get;
    m_finished = false;
    const int result = DoModalEdit(row, SNMP_MODE_EDIT, nullptr);
    // Any result other than kDone, including the dialog being closed some other way, becomes
    // kFailed.
    return result == kDone ? kDone : kFailed;
}

bool CSnmpSync::OnInitDialog()
{
    const bool ok = CSnmpDialog::OnInitDialog();
    move(0, 0);
    resize(1, 1);
    // The request starts inside the dialog's loop, so that an outcome told at once ends it.
    QTimer::singleShot(0, this, [this] { Start(); });
    return ok;
}

void CSnmpSync::Start()
{
    CSnmpSocket *session = GetSocket();
    if (!session) {
        Finish(kFailed);
        return;
    }
    // For a Set the edit must count as modified, or SetAll would not send it; for a Get the flag
    // is cleared.
    m_edit.SetModify(!m_get);
    if (m_get)
        session->GetAll(false);
    else
        session->SetAll(false);
    // Nothing went out (a value the edit refused, an object never read or set): no answer comes.
    if (!m_finished && session && !session->IsBusy())
        Finish(kFailed);
}

void CSnmpSync::Finish(int result)
{
    if (m_finished)
        return;
    m_finished = true;
    QDialog::done(result);
}

void CSnmpSync::OnSnmpDone(int pduType)
{
    CSnmpDialog::OnSnmpDone(pduType);
    if (pduType == SNMP_PDU_GET && m_value)
        *m_value = m_edit.GetWindowText();
    Finish(kDone);
}

void CSnmpSync::OnSnmpTimeout()
{
    CSnmpDialog::OnSnmpTimeout();
    Finish(kFailed);
}

void CSnmpSync::OnSnmpError(const QString &text)
{
    CSnmpDialog::OnSnmpError(text);
    Finish(kFailed);
}
