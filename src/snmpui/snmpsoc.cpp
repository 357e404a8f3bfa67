#include "snmpui/snmpsoc.h"

#include "comm/oiddict.h"
#include "comm/snmputility.h"
#include "comm/utility.h"
#include "platform/chartext.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
#include "platform/numtext.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "snmpui/snmpbtn.h"
#include "snmpui/snmpcmb.h"
#include "snmpui/snmpedit.h"
#include "snmpui/windowsettings.h"
#include "snmpui/wndstyle.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSet>
#include <QWidget>
#include <algorithm>

namespace {

CSnmpSocket::TableFactory &listBoxFactory()
{
    static CSnmpSocket::TableFactory f;
    return f;
}

CSnmpSocket::TableFactory &listControlFactory()
{
    static CSnmpSocket::TableFactory f;
    return f;
}

std::function<void(const QString &)> &traceWriter()
{
    static std::function<void(const QString &)> w;
    return w;
}

const char *const kSessionProperty = "ownSnmpSession";

// A window inside the owner that keeps its own controls: one that has opened a session, or is a
// session owner that will (an option page, an embedded view).
bool hasOwnSession(const QWidget *w)
{
    return w->property(kSessionProperty).toBool() || dynamic_cast<const CSnmpSocketOwner *>(w)
           || dynamic_cast<const CSnmpTabHost *>(w);
}

bool isListControl(const QWidget *w)
{
    return effectiveWindowClass(w) == QLatin1String("SysListView32");
}

// The wire bytes of a binding as the console's string form (one character per octet).
QString valueText(const CSnmp_pdu &pdu, int index)
{
    const QByteArray bytes = pdu.GetVbItemValue(index);
    QString text;
    SetStringBytes(text, reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    return text;
}

// The sub-identifiers of a dotted OID one at a time, read by CSnmp_pdu::ParseOid's rules.
class OidReader
{
public:
    explicit OidReader(QStringView text) : m_p(text.data()), m_end(text.data() + text.size())
    {
        if (m_p < m_end && *m_p == u'.')
            ++m_p;
        m_bad = m_p == m_end;
    }
    // The next sub-identifier; false at the end, or at anything that is none (whole() is false then).
    bool next(std::uint32_t &id)
    {
        if (m_bad || m_done)
            return false;
        std::uint64_t value = 0;
        int digits = 0;
        for (; m_p < m_end && *m_p != u'.'; ++m_p) {
            const char16_t c = m_p->unicode();
            if (!chartext::isDigit(c) || ++digits > 10) {
                m_bad = true;
                return false;
            }
            value = value * 10 + std::uint64_t(c - u'0');
        }
        if (digits == 0 || value > 0xFFFFFFFFULL || ++m_count > SNMP_MAX_OID_LEN) {
            m_bad = true;
            return false;
        }
        if (m_p < m_end)
            ++m_p; // the dot: another sub-identifier must follow
        else
            m_done = true;
        id = std::uint32_t(value);
        return true;
    }
    bool whole() const { return !m_bad && m_done && m_count >= 2; }
    int count() const { return m_count; }
    // Where the reader stands in text (the text it reads).
    qsizetype at(QStringView text) const { return m_p - text.data(); }
    // The same reader at the same place of other, whose start up to here is text's.
    OidReader over(QStringView text, QStringView other) const
    {
        OidReader r = *this;
        r.m_p = other.data() + at(text);
        r.m_end = other.data() + other.size();
        return r;
    }

private:
    const QChar *m_p;
    const QChar *m_end;
    int m_count = 0;
    bool m_bad = false;
    bool m_done = false;
};

// a > b in OID order; an OID that cannot be read is never greater. Checked for every binding of
// every walk answer, whose OID mostly shares a long start with the one asked (the column): that
// start is read once, for both, and nothing is built.
bool oidGreater(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < shorter && a[same] == b[same])
        ++same;
    // Back to the start of the sub-identifier the two differ in.
    while (same > 0 && a[same - 1] != u'.')
        --same;
    OidReader x(a);
    std::uint32_t i = 0;
    while (x.at(a) < same && x.next(i)) {
    }
    OidReader y = same > 0 && x.at(a) == same ? x.over(a, b) : OidReader(b);
    int order = 0;
    std::uint32_t j = 0;
    bool moreX = x.next(i);
    bool moreY = y.next(j);
    while (moreX && moreY) {
        if (order == 0 && i != j)
            order = i > j ? 1 : -1;
        moreX = x.next(i);
        moreY = y.next(j);
    }
    while (moreX)
        moreX = x.next(i);
    while (moreY)
        moreY = y.next(j);
    if (!x.whole() || !y.whole())
        return false;
    return order != 0 ? order > 0 : x.count() > y.count();
}

// A bound of one walk from [SNMP]; a value that is no positive number gives the default.
qint64 walkBound(const QString &key, qint64 fallback)
{
    QString text;
    ReadProfileString(QStringLiteral("SNMP"), key, text);
    const qint64 n = leadingNumber(text);
    if (n > 0)
        return n;
    if (!text.isEmpty())
        CSnmpSocket::TraceText(QStringLiteral("[SNMP] %1=%2 is no positive number: %3 is used\r\n").arg(key, text).arg(fallback));
    return fallback;
}

// The bytes an answer brings: every binding's name and value.
qint64 answerBytes(const CSnmp_pdu &pdu)
{
    qint64 n = 0;
    for (int i = 0; i < pdu.GetVarbindCount(); ++i)
        n += pdu.GetVbItemOid(i).size() + pdu.GetVbItemValue(i).size();
    return n;
}

bool isTable(const CSnmpControl *c)
{
    return dynamic_cast<const CSnmpTableControl *>(c) != nullptr;
}

CSnmpControl *firstControl(const CSnmpRequest *head)
{
    return head && !head->GetReceivers().isEmpty() ? dynamic_cast<CSnmpControl *>(head->GetReceivers().first()) : nullptr;
}

} // namespace

void CSnmpSocket::SetListBoxFactory(TableFactory factory)
{
    listBoxFactory() = std::move(factory);
}

void CSnmpSocket::SetListControlFactory(TableFactory factory)
{
    listControlFactory() = std::move(factory);
}

CSnmpSocket::CSnmpSocket(QWidget *owner, const QString &address, const QString &community, bool readAtOnce)
    : CPelmSNMP(owner, 5, 3, WM_SNMP_RESPONSE), m_owner(owner), m_address(address), m_community(community)
{
    m_beforeTimer.setSingleShot(true);
    m_afterTimer.setSingleShot(true);
    QObject::connect(&m_beforeTimer, &QTimer::timeout, this, [this] {
        CSnmpRequest *part = m_delayed;
        m_delayed = nullptr;
        if (part)
            SendPart(part);
    });
    QObject::connect(&m_afterTimer, &QTimer::timeout, this, [this] {
        CSnmpRequest *part = m_answered;
        m_answered = nullptr;
        if (part)
            AfterAnswer(part);
    });
    if (owner) {
        owner->setProperty(kSessionProperty, true);
        owner->installEventFilter(this);
    }
    Bind(readAtOnce);
}

CSnmpSocket::~CSnmpSocket()
{
    *m_alive = false;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_beforeTimer.stop();
    m_afterTimer.stop();
    delete m_current;
    for (CSnmpRequest *r : m_queue)
        delete r;
    m_queue.clear();
    m_wrappers.clear();
}

void CSnmpSocket::SetTarget(const QString &address, const QString &community)
{
    m_address = address;
    m_community = community;
}

QList<CSnmpControl *> CSnmpSocket::GetWrappers() const
{
    QList<CSnmpControl *> out;
    for (const auto &w : m_wrappers)
        out.append(w.get());
    return out;
}

// ---- Binding ------------------------------------------------------------------------------------

void CSnmpSocket::Bind(bool readAtOnce)
{
    QWidget *owner = m_owner.data();
    if (!owner)
        return;
    auto *ownTable = dynamic_cast<CSnmpTableControl *>(CSnmpControl::FromWindow(owner));
    if (ownTable && ownTable->IsTableView())
        m_ownerKind = OwnerKind::TableView;
    else if (dynamic_cast<CSnmpTabHost *>(owner))
        m_ownerKind = OwnerKind::TabHost;

    QString section;
    GetWindowSectionName(owner, section);

    const QList<QWidget *> windows = Walk();
    QSet<int> ids;
    for (QWidget *w : windows) {
        if (!w || controlId(w) == -1)
            continue;
        ids.insert(controlId(w));
        BindWindow(w, section);
    }
    TraceMissingControls(section, ids);

    if (!readAtOnce)
        return;
    const bool hasGetButton = ids.contains(1068);
    if (m_ownerKind != OwnerKind::Plain)
        GetAll(false);
    if (hasGetButton)
        GetAll(false);
}

CSnmpControl *CSnmpSocket::WrapWindow(QWidget *w)
{
    const QString cls = effectiveWindowClass(w);
    std::unique_ptr<CSnmpControl> made;
    if (cls == QLatin1String("Edit")) {
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (edit) {
            auto e = std::make_unique<CSnmpEdit>();
            if (e->Attach(edit))
                made = std::move(e);
        }
    } else if (cls == QLatin1String("Button")) {
        const unsigned t = buttonType(w);
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (button && (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON)) {
            auto b = std::make_unique<CSnmpButton>();
            if (b->Attach(button))
                made = std::move(b);
        }
    } else if (cls == QLatin1String("ComboBox")) {
        auto *combo = qobject_cast<QComboBox *>(w);
        if (combo) {
            auto c = std::make_unique<CSnmpComboBox>();
            if (c->Attach(combo))
                made = std::move(c);
        }
    } else if (cls == QLatin1String("ListBox")) {
        if (listBoxFactory())
            made.reset(listBoxFactory()(w));
    } else if (cls == QLatin1String("SysListView32")) {
        if (listControlFactory())
            made.reset(listControlFactory()(w));
    }
    if (!made)
        return nullptr;
    m_wrappers.push_back(std::move(made));
    return m_wrappers.back().get();
}

void CSnmpSocket::BindWindow(QWidget *w, const QString &section)
{
    QString value;
    ReadProfileString(section, QString::number(controlId(w)), value);
    if (value.isEmpty())
        return;

    CSnmpControl *control = CSnmpControl::FromWindow(w);
    if (!control)
        control = WrapWindow(w);
    if (!control)
        return;

    if (auto *edit = dynamic_cast<CSnmpEdit *>(control)) {
        edit->Bind(value);
    } else if (auto *button = dynamic_cast<CSnmpButton *>(control)) {
        button->Bind(value);
    } else if (auto *combo = dynamic_cast<CSnmpComboBox *>(control)) {
        combo->Bind(value);
        if (combo->IsBound() && !combo->GetListSource().isEmpty()) {
            auto *walk = new CSnmpRequest(this, SNMP_PDU_GETNEXT, 0);
            walk->AddVarbind(combo->GetListSource(), combo);
            StartWalk(walk->GetHead());
            QueueRequest(walk->GetHead());
        }
    } else if (auto *table = dynamic_cast<CSnmpTableControl *>(control)) {
        if (!isListControl(w)) {
            table->LoadDefinition(value);
        } else if (m_ownerKind == OwnerKind::TabHost) {
            if (w == dynamic_cast<CSnmpTabHost *>(m_owner.data())->GetActiveTabWindow())
                table->LoadDefinition(value);
        } else if (m_ownerKind == OwnerKind::TableView) {
            auto *tab = dynamic_cast<TabLabelSource *>(w);
            if (tab && tab->tabLabel() == section)
                table->LoadDefinition(value);
        } else {
            table->LoadDefinition(value);
        }
    }
}

QList<QWidget *> CSnmpSocket::Walk() const
{
    QWidget *owner = m_owner.data();
    if (!owner)
        return {};
    if (m_ownerKind == OwnerKind::TableView) {
        QList<QWidget *> windows{owner};
        windows.append(followingSiblings(owner));
        return windows;
    }
    return windowControls(owner, hasOwnSession);
}

QWidget *CSnmpSocket::HostOf(const QWidget *control)
{
    QWidget *host = control ? control->parentWidget() : nullptr;
    while (host && !host->isWindow() && !hasOwnSession(host) && host->parentWidget())
        host = host->parentWidget();
    return host;
}

// A control id that the section names and the window lacks binds nothing; the trace says so.
void CSnmpSocket::TraceMissingControls(const QString &section, const QSet<int> &ids) const
{
    if (!traceWriter() || GetTraceLevel() < 1)
        return;
    for (const QString &key : profile::keys(SettingsPath(), section)) {
        bool number = !key.isEmpty();
        for (QChar c : key)
            number = number && chartext::isDigit(c);
        if (!number || ids.contains(key.toInt()))
            continue;
        QString value;
        ReadProfileString(section, key, value);
        if (!value.isEmpty())
            TraceText(QStringLiteral("Session of [%1]: no control %2 for %3\r\n").arg(section, key, value));
    }
}

// ---- Get-all, Set-all ---------------------------------------------------------------------------

void CSnmpSocket::GetAll(bool force)
{
    if (!force && m_busy)
        return;
    const QList<QWidget *> windows = Walk();
    CSnmpRequest *request = nullptr;
    for (QWidget *w : windows) {
        if (isWindowDisabled(w))
            continue;
        auto *value = dynamic_cast<CSnmpValueControl *>(CSnmpControl::FromWindow(w));
        if (!value)
            continue;
        if (!request)
            request = new CSnmpRequest(this, SNMP_PDU_GET, 0);
        value->AddToGetRequest(request);
    }
    if (request)
        QueueRequest(request->GetHead());

    for (QWidget *w : windows) {
        if (isWindowDisabled(w))
            continue;
        auto *table = dynamic_cast<CSnmpTableControl *>(CSnmpControl::FromWindow(w));
        if (!table || (table->IsTableView() && !table->IsActiveTab()))
            continue;
        auto *walk = new CSnmpRequest(this, SNMP_PDU_GETNEXT, 0);
        table->AddToGetRequest(walk);
        StartWalk(walk->GetHead());
        QueueRequest(walk->GetHead());
    }
}

bool CSnmpSocket::ValidateEdits()
{
    for (QWidget *w : Walk()) {
        auto *edit = dynamic_cast<CSnmpEdit *>(CSnmpControl::FromWindow(w));
        if (!edit || isWindowDisabled(w) || hasReadOnlyStyle(w))
            continue;
        if (!edit->Validate())
            return false;
    }
    return true;
}

void CSnmpSocket::SetAll(bool force)
{
    m_setRequested = true;
    if (!ValidateEdits()) {
        m_setRequested = false;
        return;
    }
    if (!force && m_busy) {
        if (!SetPending())
            m_setRequested = false;
        return;
    }
    const QList<QWidget *> windows = Walk();
    CSnmpRequest *request = nullptr;
    for (QWidget *w : windows) {
        if (isWindowDisabled(w) || hasReadOnlyStyle(w))
            continue;
        CSnmpControl *c = CSnmpControl::FromWindow(w);
        auto *value = dynamic_cast<CSnmpValueControl *>(c);
        if (!value)
            continue;
        if (!request)
            request = new CSnmpRequest(this, SNMP_PDU_SET, 0);
        // A group goes with every Set after a good Get; its preset value is no device value, so
        // after a failed Get only the operator's own changes are sent.
        const bool group = dynamic_cast<CSnmpButton *>(c) != nullptr;
        if (value->GetModify() || (group && m_lastGetSucceeded))
            value->AddToSetRequest(request);
    }
    if (request)
        QueueRequest(request->GetHead());

    for (QWidget *w : windows) {
        if (isWindowDisabled(w) || hasReadOnlyStyle(w))
            continue;
        auto *table = dynamic_cast<CSnmpTableControl *>(CSnmpControl::FromWindow(w));
        if (!table || !table->IsModified())
            continue;
        auto *set = new CSnmpRequest(this, SNMP_PDU_SET, 0);
        table->AddToSetRequest(set);
        QueueRequest(set->GetHead());
    }
    if (!SetPending())
        m_setRequested = false;
}

bool CSnmpSocket::IsModified()
{
    for (QWidget *w : Walk()) {
        if (isWindowDisabled(w) || hasReadOnlyStyle(w))
            continue;
        CSnmpControl *c = CSnmpControl::FromWindow(w);
        if (auto *value = dynamic_cast<CSnmpValueControl *>(c)) {
            if (value->GetModify())
                return true;
        } else if (auto *table = dynamic_cast<CSnmpTableControl *>(c)) {
            if (table->IsModified())
                return true;
        }
    }
    return false;
}

bool CSnmpSocket::AskToSet()
{
    if (!IsModified())
        return false;
    if (messageBox(m_owner.data(), loadString(4), QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    SetAll(false);
    return true;
}

bool CSnmpSocket::QueuedSet() const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [](const CSnmpRequest *r) { return r->GetPduType() == SNMP_PDU_SET; });
}

bool CSnmpSocket::SetPending() const
{
    return (m_current && m_current->GetPduType() == SNMP_PDU_SET) || QueuedSet();
}

// ---- Sending ------------------------------------------------------------------------------------

void CSnmpSocket::QueueRequest(CSnmpRequest *head)
{
    if (!head)
        return;
    head = head->GetHead();
    if (head->GetPdu().GetVarbindCount() == 0 || m_closed) {
        delete head;
        return;
    }
    if (m_busy) {
        m_queue.push_back(head);
        return;
    }
    SetBusy(true);
    m_current = head;
    Launch(head);
}

void CSnmpSocket::SendRequest(CSnmpRequest *part)
{
    if (part)
        Launch(part);
}

// Sends the part now; a refusal is told to the owner and gives false.
bool CSnmpSocket::Transmit(CSnmpRequest *part)
{
    if (SendPDU(part->GetPdu()) == 1) {
        if (m_current && part->GetHead() == m_current)
            m_inFlight = part;
        return true;
    }
    QString text;
    GetSNMPApiErrMessage(text);
    if (m_current && part->GetHead() == m_current)
        EndSet(m_current->GetPduType());
    NotifyError(text);
    return false;
}

void CSnmpSocket::Launch(CSnmpRequest *part)
{
    if (part->GetBeforeDelay() > 0) {
        m_delayed = part;
        m_beforeTimer.start(part->GetBeforeDelay());
        return;
    }
    SendPart(part);
}

// Sends a part whose before delay is over; a refused part of the current request ends it.
void CSnmpSocket::SendPart(CSnmpRequest *part)
{
    const auto alive = m_alive;
    const bool ours = m_current && part->GetHead() == m_current;
    if (Transmit(part) || !*alive || !ours)
        return;
    EndRequest(Ending::Failed);
}

// The next queued request goes, or the session becomes idle. A request refused at once ends
// there, and the one after it goes.
void CSnmpSocket::StartNext()
{
    const auto alive = m_alive;
    while (!m_queue.empty()) {
        m_current = m_queue.front();
        m_queue.pop_front();
        if (m_current->GetBeforeDelay() > 0) {
            Launch(m_current);
            return;
        }
        if (Transmit(m_current))
            return;
        if (!*alive)
            return;
        Record(ReleaseCurrent(), Ending::Failed);
    }
    m_current = nullptr;
    SetBusy(false);
}

// The owner's commands follow whether a request is out (its frame greys them meanwhile).
void CSnmpSocket::SetBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    CommandStateChanged(m_owner.data());
}

// The current request leaves the session's hands: deleted, its parts forgotten.
CSnmpSocket::Ended CSnmpSocket::ReleaseCurrent()
{
    CSnmpRequest *head = m_current;
    m_current = nullptr;
    m_inFlight = nullptr;
    if (m_delayed && head && m_delayed->GetHead() == head) {
        m_beforeTimer.stop();
        m_delayed = nullptr;
    }
    if (!head)
        return {};
    const Ended ended{head->GetPduType(), isTable(firstControl(head))};
    if (ended.forTable)
        static_cast<CSnmpTableControl *>(firstControl(head))->OnRequestDropped(head);
    delete head;
    return ended;
}

// What the end of a request changes: whether the last Get of the controls succeeded, and whether
// a Set is still in progress.
void CSnmpSocket::Record(const Ended &ended, Ending how)
{
    if (ended.type == SNMP_PDU_GET && !ended.forTable)
        m_lastGetSucceeded = how == Ending::Answered;
    EndSet(ended.type);
}

// A Set that ends, answered or not, ends the Set in progress unless another Set waits.
void CSnmpSocket::EndSet(int pduType)
{
    if (pduType == SNMP_PDU_SET && !QueuedSet())
        m_setRequested = false;
}

// The one place a request ends (its answers handed out, or dropped): then the next queued request
// goes; with none left the session is idle, and after an answer or a finished walk the owner is
// told done.
void CSnmpSocket::Finish(const Ended &ended, Ending how)
{
    Record(ended, how);
    if (m_queue.empty() && how != Ending::Failed) {
        m_current = nullptr;
        SetBusy(false);
        NotifyDone(ended.type);
        return;
    }
    StartNext();
}

void CSnmpSocket::EndRequest(Ending how)
{
    Finish(ReleaseCurrent(), how);
}

// The current request failed: the owner is told, with the Set in progress already over unless
// another waits, and then the request ends.
void CSnmpSocket::FailCurrent(const std::function<void()> &tell)
{
    const auto alive = m_alive;
    if (m_current)
        EndSet(m_current->GetPduType());
    tell();
    if (*alive)
        EndRequest(Ending::Failed);
}

// Drops everything when the owner window has been closed: nothing is sent after that.
void CSnmpSocket::Abandon()
{
    m_beforeTimer.stop();
    m_afterTimer.stop();
    m_delayed = nullptr;
    m_answered = nullptr;
    m_inFlight = nullptr;
    delete m_current;
    m_current = nullptr;
    for (CSnmpRequest *r : m_queue)
        delete r;
    m_queue.clear();
    SetBusy(false);
    m_setRequested = false;
    m_closed = true;
}

bool CSnmpSocket::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner.data()) {
        // A dialog ended with OK or Cancel is hidden with its close event eaten before any filter
        // sees it; for a top-level window being hidden is being closed.
        const bool hidden = event->type() == QEvent::Hide && !event->spontaneous() && m_owner->isWindow();
        if (event->type() == QEvent::Close || hidden) {
            // Whether the window accepted the close is known once the close has been handled.
            QTimer::singleShot(0, this, [this] {
                if (!m_owner || !m_owner->isVisible())
                    Abandon();
            });
        } else if (event->type() == QEvent::Show) {
            m_closed = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Answers ------------------------------------------------------------------------------------

LRESULT CSnmpSocket::RouteResponse(CSnmpSocket *session, QWidget *owner, WPARAM wParam, LPARAM lParam)
{
    if (!session) {
        messageBox(owner, loadString(20), QString(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return session->OnSnmpResponse(wParam, lParam);
}

LRESULT CSnmpSocket::OnSnmpResponse(WPARAM wParam, LPARAM lParam)
{
    // A failure's text is read before its outcome: reading it makes the text the last error.
    QString failure;
    if (wParam != 0)
        GetSNMPApiErrMessage(failure);
    CSnmp_pdu answer;
    const bool read = ReceivePDU(answer, wParam, lParam) != 0;
    // Only the outcome of the part in flight counts; anything else is stale.
    CSnmpRequest *part = read ? CSnmpRequest::FindPart(answer.GetRequestId()) : m_inFlight;
    if (!part || part != m_inFlight)
        return 0;
    m_inFlight = nullptr;

    if (wParam == SNMP_NOTIFY_TIMEOUT) {
        FailCurrent([this] { NotifyTimeout(); });
        return 0;
    }
    if (wParam != 0) {
        FailCurrent([this, &failure] { NotifyError(failure); });
        return 0;
    }
    if (!read) {
        FailCurrent([this] { DisplaySNMPApiErrMessage(); });
        return 0;
    }

    const CSnmp_pdu &asked = part->GetPdu();
    const int type = part->GetHead()->GetPduType();
    if (answer.GetErrStat() != 0) {
        // A walk that ran off the end of the agent's objects is over like one that left its table.
        if (answer.GetErrStat() == SNMP_ERROR_NOSUCHNAME && type == SNMP_PDU_GETNEXT) {
            EndRequest(Ending::WalkOver);
            return 0;
        }
        if (type == SNMP_PDU_SET && m_errorResends > 0) {
            if (part->GetRequestId() != m_resentId) {
                m_resentId = part->GetRequestId();
                m_resends = 0;
            }
            if (m_resends < m_errorResends) {
                ++m_resends;
                Launch(part);
                return 0;
            }
        }
        QString text;
        GetSNMPErrMessage(answer, text);
        const int index = std::max(0, answer.GetErrIndex() - 1);
        QString oid;
        if (index < answer.GetVarbindCount())
            oid = answer.GetVbItemOid(index);
        else if (index < asked.GetVarbindCount())
            oid = asked.GetVbItemOid(index);
        FailCurrent([&] { NotifyError(text + QStringLiteral("\n@") + oid); });
        return 0;
    }

    if (type == SNMP_PDU_GETNEXT) {
        // A faulty agent that does not move forward would keep a walk going for ever; what it
        // read so far is no whole table.
        const int n = std::min(answer.GetVarbindCount(), asked.GetVarbindCount());
        int stuck = n > 0 ? -1 : 0;
        for (int i = 0; i < n && stuck < 0; ++i) {
            if (!oidGreater(answer.Varbinds()[i].oid, asked.Varbinds()[i].oid))
                stuck = i;
        }
        if (stuck >= 0) {
            const QString oid = stuck < answer.GetVarbindCount() ? answer.GetVbItemOid(stuck) : asked.GetVbItemOid(stuck);
            const QString text = QStringLiteral("The device's answer does not advance the walk\n@") + oid;
            FailCurrent([&] { NotifyError(text); });
            return 0;
        }
    }
    const QString bound = CountWalk(part, answer);
    if (!bound.isEmpty()) {
        FailCurrent([&] { NotifyError(bound); });
        return 0;
    }

    part->GetPdu() = answer;
    if (part->GetAfterDelay() > 0) {
        m_answered = part;
        m_afterTimer.start(part->GetAfterDelay());
        return 0;
    }
    AfterAnswer(part);
    return 0;
}

void CSnmpSocket::AfterAnswer(CSnmpRequest *part)
{
    if (CSnmpRequest *next = part->GetNextPart()) {
        Launch(next);
        return;
    }
    CSnmpRequest *head = m_current;
    if (!head)
        return;
    const Ended ended{head->GetPduType(), isTable(firstControl(head))};
    // The answers take the request (a list-source walk queues it again for its next row).
    m_current = nullptr;
    const auto alive = m_alive;
    DistributeResponse(head);
    if (*alive)
        Finish(ended, Ending::Answered);
}

void CSnmpSocket::DistributeResponse(CSnmpRequest *head)
{
    if (!head)
        return;
    // One answer is converted against one version of the dictionary.
    const OidLookupBatch answer;
    head = head->GetHead();
    if (auto *table = dynamic_cast<CSnmpTableControl *>(firstControl(head))) {
        table->OnSnmpResponse(head);
        return;
    }
    const int type = head->GetPduType();
    if (type == SNMP_PDU_GETNEXT) {
        ListWalk(head);
        return;
    }
    const auto alive = m_alive;
    for (CSnmpRequest *part = head; part; part = part->GetNextPart()) {
        const QList<SnmpReceiver *> controls = part->GetReceivers();
        const CSnmp_pdu &pdu = part->GetPdu();
        if (type == SNMP_PDU_SET) {
            for (SnmpReceiver *c : controls) {
                if (auto *value = dynamic_cast<CSnmpValueControl *>(c))
                    value->SetModify(false);
            }
            continue;
        }
        if (type != SNMP_PDU_GET)
            continue;
        // Bindings beyond the controls, or controls beyond the bindings, are left alone.
        const int n = int(std::min<qsizetype>(controls.size(), pdu.GetVarbindCount()));
        for (int i = 0; i < n; ++i) {
            auto *c = dynamic_cast<CSnmpControl *>(controls[i]);
            if (!c || !c->GetWindow())
                continue;
            auto *value = dynamic_cast<CSnmpValueControl *>(c);
            if (!value)
                continue;
            QString text = valueText(pdu, i);
            value->FormatAnswer(text);
            const bool accepted = NotifyValue(c->GetDlgCtrlID(), text);
            if (!*alive) {
                delete head; // the session is gone; nobody else holds the request
                return;
            }
            if (accepted)
                value->TakeAnswer(text);
        }
    }
    delete head;
}

// One answer of a combo box's list-source walk: the row's index becomes a choice, and the walk
// asks for the next row with the same request.
void CSnmpSocket::ListWalk(CSnmpRequest *head)
{
    auto *combo = dynamic_cast<CSnmpComboBox *>(firstControl(head));
    const CSnmp_pdu answer = head->GetPdu();
    if (!combo || answer.GetVarbindCount() == 0) {
        delete head;
        return;
    }
    QString listOid = GetObjectOid(combo->GetListSource());
    listOid.chop(2);
    const QString oid = answer.GetVbItemOid(0);
    if (listOid.isEmpty() || oid.size() <= listOid.size() || !oid.startsWith(listOid)
        || oid[listOid.size()] != u'.') {
        delete head;
        return;
    }
    // The index: its length, then one number per character. A bare number is its own text.
    const QStringList numbers = oid.mid(listOid.size() + 1).split(u'.');
    QString choice;
    if (numbers.size() == 1) {
        choice = numbers.first();
    } else {
        for (qsizetype i = 1; i < numbers.size(); ++i)
            choice.append(QChar(ushort(numbers[i].toULong() & 0xFF)));
    }
    FormatObjectValue(combo->GetListSource(), choice);
    const auto alive = m_alive;
    const bool accepted = NotifyValue(combo->GetDlgCtrlID(), choice);
    if (!*alive) {
        delete head;
        return;
    }
    if (accepted && combo->AddChoice(choice))
        combo->SetModify(false);

    CSnmp_pdu next;
    next.SetPduType(SNMP_PDU_GETNEXT);
    next.SetIPAddress(answer.GetIPAddress());
    next.SetCommunity(answer.GetCommunity());
    next.SetRequestId(answer.GetRequestId());
    for (int i = 0; i < answer.GetVarbindCount(); ++i)
        next.AddToVbItem(answer.GetVbItemOid(i), QByteArray(), SNMP_SYNTAX_NULL, 0);
    head->GetPdu() = next;
    QueueRequest(head);
}

// ---- Walk bounds ------------------------------------------------------------------------------

void CSnmpSocket::StartWalk(CSnmpRequest *head)
{
    CSnmpControl *control = firstControl(head);
    if (!control || head->GetPdu().GetVarbindCount() == 0)
        return;
    WalkTally tally;
    // A column is asked as itself, a list source as its ".0" object: rows lie under either.
    tally.base = head->GetPdu().GetVbItemOid(0);
    if (tally.base.endsWith(QLatin1String(".0")))
        tally.base.chop(2);
    tally.maxRows = walkBound(QStringLiteral("MaxWalkRows"), kDefaultMaxWalkRows);
    tally.maxBytes = walkBound(QStringLiteral("MaxWalkBytes"), kDefaultMaxWalkBytes);
    m_walks[control] = tally;
}

QString CSnmpSocket::CountWalk(const CSnmpRequest *part, const CSnmp_pdu &answer)
{
    // A table's walk may read its joined columns with gets; a list source only walks.
    const int type = part->GetHead()->GetPduType();
    const CSnmpControl *control = firstControl(part->GetHead());
    const auto it = m_walks.find(control);
    if (it == m_walks.end() || !(type == SNMP_PDU_GETNEXT || (type == SNMP_PDU_GET && isTable(control))))
        return QString();
    WalkTally &tally = it->second;
    // An answer that has left the walk's object ends the walk; it is no row.
    if (part == part->GetHead() && type == SNMP_PDU_GETNEXT && answer.GetVarbindCount() > 0
        && answer.GetVbItemOid(0).startsWith(tally.base + u'.') && ++tally.rows > tally.maxRows)
        return QStringLiteral("The walk was stopped after %1 rows (MaxWalkRows)\n@%2").arg(tally.maxRows).arg(tally.base);
    tally.bytes += answerBytes(answer);
    if (tally.bytes > tally.maxBytes)
        return QStringLiteral("The walk was stopped after %1 bytes (MaxWalkBytes)\n@%2").arg(tally.maxBytes).arg(tally.base);
    return QString();
}

// ---- Owner callbacks ----------------------------------------------------------------------------

bool CSnmpSocket::NotifyValue(int controlId, QString &value)
{
    auto *owner = dynamic_cast<CSnmpSocketOwner *>(m_owner.data());
    return owner ? owner->OnSnmpValue(controlId, value) : true;
}

void CSnmpSocket::NotifyTimeout()
{
    if (auto *owner = dynamic_cast<CSnmpSocketOwner *>(m_owner.data()))
        owner->OnSnmpTimeout();
}

void CSnmpSocket::NotifyError(const QString &text)
{
    if (text.contains(QLatin1String("Available")))
        return;
    if (auto *owner = dynamic_cast<CSnmpSocketOwner *>(m_owner.data()))
        owner->OnSnmpError(text);
}

void CSnmpSocket::NotifyDone(int pduType)
{
    if (auto *owner = dynamic_cast<CSnmpSocketOwner *>(m_owner.data()))
        owner->OnSnmpDone(pduType);
}

// ---- Boxes ------------------------------------------------------------------------------------

void CSnmpSocket::DisplaySNMPApiErrMessage(QWidget *parent, void *)
{
    const QString text = CPelmSNMP::LastApiError();
    messageBox(parent, text.isEmpty() ? QStringLiteral("SNMP error") : text, QStringLiteral("SNMP"),
               MB_OK | MB_ICONSTOP);
}

void CSnmpSocket::DisplaySNMPErrMessage(const CSnmp_pdu &pdu)
{
    QString text;
    GetSNMPErrMessage(pdu, text);
    messageBox(GetOwner(), text, QStringLiteral("SNMP"), MB_OK | MB_ICONSTOP);
}

void CSnmpSocket::DisplaySNMPApiErrMessage()
{
    QString text;
    GetSNMPApiErrMessage(text);
    messageBox(GetOwner(), text.isEmpty() ? QStringLiteral("SNMP error") : text, QStringLiteral("SNMP"),
               MB_OK | MB_ICONSTOP);
}

// ---- PDU trace ----------------------------------------------------------------------------------

QString CSnmpSocket::FormatPduTrace(const CSnmp_pdu &pdu)
{
    QString type;
    switch (pdu.GetPduType()) {
    case SNMP_PDU_GET: type = QStringLiteral("Get"); break;
    case SNMP_PDU_GETNEXT: type = QStringLiteral("GetNext"); break;
    case SNMP_PDU_RESPONSE: type = QStringLiteral("Response"); break;
    case SNMP_PDU_SET: type = QStringLiteral("Set"); break;
    default: type = QString::number(pdu.GetPduType()); break;
    }
    QString out = QStringLiteral("\r\n\r\nIP:") + pdu.GetIPAddress() + QStringLiteral(" Type:") + type
                  + QStringLiteral(" Stat:%1 Index:%2 Comm:%3 Id:%4\r\n")
                        .arg(pdu.GetErrStat())
                        .arg(pdu.GetErrIndex())
                        .arg(pdu.GetErrComm())
                        .arg(qint64(pdu.GetRequestId()));
    for (int i = 0; i < pdu.GetVarbindCount(); ++i) {
        const QByteArray value = pdu.GetVbItemValue(i);
        out += QStringLiteral("\tOid:%1 ").arg(pdu.GetVbItemOid(i));
        const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 0x20 && u < 0x7F;
        });
        if (printable)
            out += QStringLiteral("Value:") + QString::fromLatin1(value);
        else
            out += QStringLiteral("Hex:") + QString::fromLatin1(value.toHex().toUpper());
        out += QStringLiteral(" Length:%1 Syntax:%2\r\n").arg(value.size()).arg(pdu.GetVbItemSyntax(i));
    }
    return out;
}

void CSnmpSocket::TraceText(const QString &text)
{
    if (traceWriter())
        traceWriter()(text);
}

void CSnmpSocket::TracePdu(const CSnmp_pdu &pdu)
{
    if (traceWriter())
        traceWriter()(FormatPduTrace(pdu));
}

void CSnmpSocket::SetTraceLogWriter(std::function<void(const QString &)> writer)
{
    traceWriter() = std::move(writer);
}
