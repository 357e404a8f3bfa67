/*
 * Ties one owner window's controls to an SNMP session. Bind walks the owner's windows, reads each
 * control id's entry from the owner's settings section, wraps plain Qt controls into SNMP controls
 * where needed, and binds them. GetAll and SetAll gather the bound value controls into one request
 * chain and queue one request per table. Answers come back through deliver, which records whether
 * a control Get succeeded, and DistributeResponse, which hands each answer to a table, continues a
 * combo box's list walk, or writes values into controls after the owner's OnSnmpValue check. An
 * event filter on the owner closes the session when the owner closes and reopens it on show.
 */
#include "snmpui/snmpsoc.h"

#include "comm/oiddict.h"
#include "comm/snmputility.h"
#include "comm/utility.h"
#include "platform/chartext.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/doctemplate.h"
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

// Process-wide factories kept in function-local statics, so they exist before any registration
// call. An empty std::function leaves that kind of list window unwrapped.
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

// A dynamic property the constructor sets on its owner. hasOwnSession reads it so that Walk leaves
// nested session windows out and HostOf stops at them.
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
    // SysListView32 windows are list controls and ListBox windows are not; BindWindow applies its
    // tab and table-view filtering only to list controls.
    return effectiveWindowClass(w) == QLatin1String("SysListView32");
}

// The wire bytes of a binding as the console's string form (one character per octet).
QString valueText(const CSnmp_pdu &pdu, int index)
{
    const QByteArray bytes = pdu.GetVbItemValue(index);
    QString text;
    // The byte count is passed explicitly, so the length comes from the binding's value and not
    // from a terminator.
    SetStringBytes(text, reinterpret_cast<const unsigned char *>(bytes.constData()),
                   int(bytes.size()));
    return text;
}

bool isTable(const CSnmpControl *c)
{
    return dynamic_cast<const CSnmpTableControl *>(c) != nullptr;
}

CSnmpControl *firstControl(const CSnmpRequest *head)
{
    // Only the first receiver of the head part is looked at. A missing head, an empty receiver
    // list or a first receiver that is not a CSnmpControl gives null, which isTable treats as not
    // a table.
    return head && !head->GetReceivers().isEmpty()
               ? dynamic_cast<CSnmpControl *>(head->GetReceivers().first())
               : nullptr;
}

} // namespace

void CSnmpSocket::SetListBoxFactory(TableFactory factory)
{
    // Replaces any earlier factory. Wrappers already made keep living in their sessions; only
    // later WrapWindow calls use the new factory.
    listBoxFactory() = std::move(factory);
}

void CSnmpSocket::SetListControlFactory(TableFactory factory)
{
    listControlFactory() = std::move(factory);
}

CSnmpSocket::CSnmpSocket(QWidget *owner, const QString &address, const QString &community,
                         bool readAtOnce)
    : SnmpSession(address, community), m_owner(owner)
{
    // The owner's commands follow whether a request is out (its frame greys them meanwhile).
    connect(this, &SnmpSession::busyChanged, this, [this] { CommandStateChanged(m_owner.data()); });
    // Each signal goes through a Notify method, which looks up the owner's CSnmpSocketOwner
    // interface when the signal fires; an owner without that interface hears nothing.
    connect(this, &SnmpSession::done, this, [this](int pduType) { NotifyDone(pduType); });
    connect(this, &SnmpSession::timedOut, this, [this] { NotifyTimeout(); });
    connect(this, &SnmpSession::failed, this, [this](const QString &text) { NotifyError(text); });
    if (owner) {
        // The property marks the owner as a session window for any outer session's Walk. The
        // filter lets eventFilter follow the owner's close, hide and show events.
        owner->setProperty(kSessionProperty, true);
        owner->installEventFilter(this);
    }
    // Binding runs after the connections are made, so a Get-all that Bind starts already reports
    // through them.
    Bind(readAtOnce);
}

CSnmpSocket::~CSnmpSocket()
{
    // m_owner is a QPointer, so an owner that is already destroyed is not touched. The wrappers
    // are released in the body, before the base session is torn down.
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_wrappers.clear();
}

QList<CSnmpControl *> CSnmpSocket::GetWrappers() const
{
    // Returns raw pointers only. The session keeps ownership, so they stay valid only as long as
    // the session lives.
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
    // The kind must be set before Walk is called, because a table-view owner makes Walk visit the
    // owner and its following siblings instead of its children.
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
        // Windows without a control id (-1) cannot be named in the section. Every other id is
        // recorded even if binding it fails, so the trace lists only ids that have no window at
        // all.
        if (!w || controlId(w) == -1)
            continue;
        ids.insert(controlId(w));
        BindWindow(w, section);
    }
    TraceMissingControls(section, ids);

    if (!readAtOnce)
        return;
    // Taken from the ids collected above, so it counts a window with that id whether or not the
    // window was bound.
    const bool hasGetButton = ids.contains(1068);
    // Table views and tab hosts always read at once. A plain owner reads only when it has the Get
    // button.
    if (m_ownerKind != OwnerKind::Plain)
        GetAll(false);
    if (hasGetButton)
        GetAll(false);
}

CSnmpControl *CSnmpSocket::WrapWindow(QWidget *w)
{
    // The branch is chosen by effectiveWindowClass, and each branch also needs the matching Qt
    // type. A class name on the wrong widget type gets no wrapper.
    const QString cls = effectiveWindowClass(w);
    std::unique_ptr<CSnmpControl> made;
    if (cls == QLatin1String("Edit")) {
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (edit) {
            auto e = std::make_unique<CSnmpEdit>();
            // When Attach fails, the new wrapper is dropped and nothing is stored for that window.
            if (e->Attach(edit))
                made = std::move(e);
        }
    } else if (cls == QLatin1String("Button")) {
        const unsigned t = buttonType(w);
        auto *button = qobject_cast<QAbstractButton *>(w);
        // Only check boxes and radio buttons are wrapped. Push buttons and other button styles
        // stay plain.
        if (button
            && (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON
                || t == BS_AUTORADIOBUTTON)) {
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
    // The session owns every wrapper it made. BindWindow asks WrapWindow only for windows on which
    // FromWindow finds no control.
    m_wrappers.push_back(std::move(made));
    return m_wrappers.back().get();
}

void CSnmpSocket::BindWindow(QWidget *w, const QString &section)
{
    QString value;
    // The key is the decimal control id; for example, id 1005 reads key "1005" of the section. A
    // missing or empty entry leaves the window unbound and unwrapped.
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
        // A bound combo that has a list source starts a GETNEXT walk. ListWalk turns each row of
        // that walk into a choice.
        if (combo->IsBound() && !combo->GetListSource().isEmpty()) {
            auto *walk = new CSnmpRequest(this, SNMP_PDU_GETNEXT, 0);
            walk->AddVarbind(combo->GetListSource(), combo);
            queueWalk(walk->GetHead(), false);
        }
    } else if (auto *table = dynamic_cast<CSnmpTableControl *>(control)) {
        // ListBox-style tables always load their definition. A list control loads only when it is
        // the active tab's window under a tab host, or when its tab label equals the section under
        // a table view. Under a plain owner it always loads.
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
    // A table-view owner's related windows are its following siblings, not its children, and the
    // owner itself comes first.
    if (m_ownerKind == OwnerKind::TableView) {
        QList<QWidget *> windows{owner};
        windows.append(followingSiblings(owner));
        return windows;
    }
    // Otherwise the owner's controls are returned, with hasOwnSession cutting off windows that
    // have their own session.
    return windowControls(owner, hasOwnSession);
}

QWidget *CSnmpSocket::HostOf(const QWidget *control)
{
    QWidget *host = control ? control->parentWidget() : nullptr;
    // Climbs until it reaches a top-level window, a window with its own session, or a widget with
    // no parent. For example, an edit in a group box in a dialog yields the dialog. A null control
    // yields null.
    while (host && !host->isWindow() && !hasOwnSession(host) && host->parentWidget())
        host = host->parentWidget();
    return host;
}

// A control id that the section names and the window lacks binds nothing; the trace says so.
void CSnmpSocket::TraceMissingControls(const QString &section, const QSet<int> &ids) const
{
    // Runs only while the trace log is open at level 1 or higher, because it reads every key of
    // the section.
    if (!IsTraceLogOpen() || GetTraceLevel() < 1)
        return;
    for (const QString &key : profile::keys(SettingsPath(), section)) {
        // Keys that are not all digits are other settings, not control ids, and are skipped. An
        // empty key also counts as not a number.
        bool number = !key.isEmpty();
        for (QChar c : key)
            number = number && chartext::isDigit(c);
        // For example, key "1005" with a non-empty value is traced when no walked window has id
        // 1005.
        if (!number || ids.contains(key.toInt()))
            continue;
        QString value;
        ReadProfileString(section, key, value);
        if (!value.isEmpty())
            TraceText(QStringLiteral("Session of [%1]: no control %2 for %3\r\n")
                          .arg(section, key, value));
    }
}

// ---- Get-all, Set-all ---------------------------------------------------------------------------

void CSnmpSocket::GetAll(bool force)
{
    // force lets a caller queue requests even while another request is out.
    if (!force && IsBusy())
        return;
    const QList<QWidget *> windows = Walk();
    CSnmpRequest *request = nullptr;
    for (QWidget *w : windows) {
        if (isWindowDisabled(w))
            continue;
        auto *value = dynamic_cast<CSnmpValueControl *>(CSnmpControl::FromWindow(w));
        if (!value)
            continue;
        // One GET is created when the first value control is found, and it gathers every value
        // control. An owner with no value controls queues nothing here.
        if (!request)
            request = new CSnmpRequest(this, SNMP_PDU_GET, 0);
        value->AddToGetRequest(request);
    }
    if (request)
        QueueRequest(request->GetHead());

    // Tables are read separately, one GETNEXT walk each. A table view that is not the active tab
    // is skipped.
    for (QWidget *w : windows) {
        if (isWindowDisabled(w))
            continue;
        auto *table = dynamic_cast<CSnmpTableControl *>(CSnmpControl::FromWindow(w));
        if (!table || (table->IsTableView() && !table->IsActiveTab()))
            continue;
        auto *walk = new CSnmpRequest(this, SNMP_PDU_GETNEXT, 0);
        table->AddToGetRequest(walk);
        queueWalk(walk->GetHead(), true);
    }
}

bool CSnmpSocket::ValidateEdits()
{
    for (QWidget *w : Walk()) {
        auto *edit = dynamic_cast<CSnmpEdit *>(CSnmpControl::FromWindow(w));
        // Disabled and read-only edits are not validated; SetAll skips the same edits.
        if (!edit || isWindowDisabled(w) || hasReadOnlyStyle(w))
            continue;
        if (!edit->Validate())
            return false;
    }
    return true;
}

void CSnmpSocket::SetAll(bool force)
{
    // The flag goes up before validation. A validation failure always lowers it. While busy, it is
    // lowered unless a set is already pending.
    setSetRequested(true);
    if (!ValidateEdits()) {
        setSetRequested(false);
        return;
    }
    if (!force && IsBusy()) {
        if (!isSetPending())
            setSetRequested(false);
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
        // For example, after a failed Get an unchanged check box is not sent, but an edit the
        // operator changed still is.
        if (value->GetModify() || (group && m_lastGetSucceeded))
            value->AddToSetRequest(request);
    }
    if (request)
        QueueRequest(request->GetHead());

    for (QWidget *w : windows) {
        if (isWindowDisabled(w) || hasReadOnlyStyle(w))
            continue;
        auto *table = dynamic_cast<CSnmpTableControl *>(CSnmpControl::FromWindow(w));
        // Each modified table gets its own SET request, which the table fills itself.
        if (!table || !table->IsModified())
            continue;
        auto *set = new CSnmpRequest(this, SNMP_PDU_SET, 0);
        table->AddToSetRequest(set);
        QueueRequest(set->GetHead());
    }
    // If nothing ended up pending, the flag raised on entry is cleared.
    if (!isSetPending())
        setSetRequested(false);
}

bool CSnmpSocket::IsModified()
{
    // Looks at the same windows SetAll would send. Disabled or read-only ones never count as
    // changed.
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
    // Only a Yes answer sets. Any other answer returns false and leaves the changes in the
    // controls.
    if (messageBox(m_owner.data(), loadString(4), QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Not forced: while a request is out, SetAll returns without sending, yet true is still
    // returned.
    SetAll(false);
    return true;
}

bool CSnmpSocket::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner.data()) {
        // A dialog ended with OK or Cancel is hidden with its close event eaten before any filter
        // sees it; for a top-level window being hidden is being closed.
        const bool hidden =
            event->type() == QEvent::Hide && !event->spontaneous() && m_owner->isWindow();
        if (event->type() == QEvent::Close || hidden) {
            // Whether the window accepted the close is known once the close has been handled.
            QTimer::singleShot(0, this, [this] {
                if (!m_owner || !m_owner->isVisible())
                    close();
            });
        } else if (event->type() == QEvent::Show) {
            // When the owner is shown, reopen is called; this pairs with the close above.
            reopen();
        }
    }
    // The event is never consumed here, so the owner still handles it.
    return QObject::eventFilter(watched, event);
}

// ---- Answers ------------------------------------------------------------------------------------

void CSnmpSocket::deliver(CSnmpRequest *head)
{
    // Decided before distribution because DistributeResponse may delete head. Table requests never
    // change m_lastGetSucceeded.
    const bool controlsGet = head->GetPduType() == SNMP_PDU_GET && !isTable(firstControl(head));
    // DistributeResponse calls owner callbacks that may destroy this session. The QPointer detects
    // that before the member is written.
    const QPointer<CSnmpSocket> alive(this);
    DistributeResponse(head);
    if (alive && controlsGet)
        m_lastGetSucceeded = true;
}

void CSnmpSocket::dropped(const CSnmpRequest *head)
{
    // Only a failed control Get clears the flag. Failed Sets and table requests leave it as it
    // was.
    if (head->GetPduType() == SNMP_PDU_GET && !isTable(firstControl(head)))
        m_lastGetSucceeded = false;
    SnmpSession::dropped(head);
}

void CSnmpSocket::DistributeResponse(CSnmpRequest *head)
{
    if (!head)
        return;
    // One answer is converted against one version of the dictionary.
    const OidLookupBatch answer;
    // Always works from the chain's head part, whichever part was passed in.
    head = head->GetHead();
    if (auto *table = dynamic_cast<CSnmpTableControl *>(firstControl(head))) {
        // A table receives the whole chain and returns at once; the request is not deleted here.
        table->OnSnmpResponse(head);
        return;
    }
    const int type = head->GetPduType();
    if (type == SNMP_PDU_GETNEXT) {
        // ListWalk either frees the request or queues it again for the next row.
        ListWalk(head);
        return;
    }
    const QPointer<CSnmpSocket> alive(this);
    for (CSnmpRequest *part = head; part; part = part->GetNextPart()) {
        const QList<SnmpReceiver *> controls = part->GetReceivers();
        const CSnmp_pdu &pdu = part->GetPdu();
        // A Set answer only clears the modified flags of each part's value controls; no values are
        // written back.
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
            // Binding i goes to receiver i by position. For example, 3 receivers and 2 bindings
            // fill only the first two receivers.
            QString text = valueText(pdu, i);
            value->FormatAnswer(text);
            // The owner may rewrite text or refuse it. A refused value leaves the control's
            // contents as they were.
            const bool accepted = NotifyValue(c->GetDlgCtrlID(), text);
            if (!alive) {
                delete head; // the session is gone; nobody else holds the request
                return;
            }
            if (accepted)
                value->TakeAnswer(text);
        }
    }
    // The request is freed here once every part has been handled.
    delete head;
}

// One answer of a combo box's list-source walk: the row's index becomes a choice, and the walk
// asks for the next row with the same request.
void CSnmpSocket::ListWalk(CSnmpRequest *head)
{
    auto *combo = dynamic_cast<CSnmpComboBox *>(firstControl(head));
    // A copy, because the request's PDU is replaced below before the request is queued again.
    const CSnmp_pdu answer = head->GetPdu();
    if (!combo || answer.GetVarbindCount() == 0) {
        delete head;
        return;
    }
    QString listOid = GetObjectOid(combo->GetListSource());
    listOid.chop(2);
    const QString oid = answer.GetVbItemOid(0);
    // The walk ends once the returned OID leaves that prefix: it is not longer than the prefix,
    // starts differently, or the prefix is not followed by a dot (1.2.30 is not under 1.2.3). The
    // request is freed then.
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
    const QPointer<CSnmpSocket> alive(this);
    const bool accepted = NotifyValue(combo->GetDlgCtrlID(), choice);
    if (!alive) {
        delete head;
        return;
    }
    // A choice is added only when the owner accepts it. A successful add clears the combo's
    // modified flag, so filling the list is not counted as an operator change.
    if (accepted && combo->AddChoice(choice))
        combo->SetModify(false);

    // The next GETNEXT repeats each returned OID with a null value and keeps the address,
    // community and request id, so the same request object continues the walk from the row just
    // seen.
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

// ---- Owner callbacks ----------------------------------------------------------------------------

bool CSnmpSocket::NotifyValue(int controlId, QString &value)
{
    auto *owner = dynamic_cast<CSnmpSocketOwner *>(m_owner.data());
    // Without a CSnmpSocketOwner, every value is accepted.
    return owner ? owner->OnSnmpValue(controlId, value) : true;
}

void CSnmpSocket::NotifyTimeout()
{
    if (auto *owner = dynamic_cast<CSnmpSocketOwner *>(m_owner.data()))
        owner->OnSnmpTimeout();
}

void CSnmpSocket::NotifyError(const QString &text)
{
    // Error texts containing "Available" are not passed to the owner.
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
    // Uses a fixed text when the engine reports no error text.
    messageBox(parent, text.isEmpty() ? QStringLiteral("SNMP error") : text, QStringLiteral("SNMP"),
               MB_OK | MB_ICONSTOP);
}
