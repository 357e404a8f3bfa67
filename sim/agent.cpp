/*
 * Serves a device image over net-snmp to get, get-next and set requests, with faults injected as
 * the settings ask. install registers handlerEntry under kServedRoot with this agent in myvoid,
 * and handlerEntry dispatches on the request mode. Gets read m_image.objects, a sorted map
 * searched with lower_bound and upper_bound, and tell m_device of each read. A set is checked
 * whole in reserveSet and written in commitSet, which applies each binding to the image and then
 * hands it to m_device. Between the two phases m_pendingSet carries the set's session and
 * identity, and m_takenSets keeps recent identities so that a retransmitted set is not applied
 * twice.
 */
#include "agent.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ctvsim {

namespace {

// Copies the binding's sub-identifiers into an Oid, the type the image's objects are looked up by.
Oid nameOf(const netsnmp_variable_list *vb)
{
    return Oid(vb->name, vb->name + vb->name_length);
}

bool isV1(const netsnmp_agent_request_info *reqinfo)
{
    // False when the request carries no session or PDU; its errors then keep their v2 statuses.
    return reqinfo->asp && reqinfo->asp->pdu && reqinfo->asp->pdu->version == SNMP_VERSION_1;
}

// SNMPv1 knows five error statuses; the v2 ones fold into them as RFC 3584 section 4.4 does. A
// write to a read-only object is noSuchName (RFC 1157 4.1.5), as snmpd and other agents answer it.
int forVersion(int status, bool v1)
{
    if (!v1)
        return status;
    switch (status) {
    case SNMP_ERR_WRONGTYPE:
    case SNMP_ERR_WRONGVALUE:
    case SNMP_ERR_WRONGLENGTH:
    case SNMP_ERR_WRONGENCODING:
    case SNMP_ERR_INCONSISTENTVALUE:
        return SNMP_ERR_BADVALUE;
    case SNMP_ERR_NOTWRITABLE:
    case SNMP_ERR_NOACCESS:
    case SNMP_ERR_NOCREATION:
    case SNMP_ERR_INCONSISTENTNAME:
    case SNMP_ERR_AUTHORIZATIONERROR:
        return SNMP_ERR_NOSUCHNAME;
    case SNMP_ERR_RESOURCEUNAVAILABLE:
    case SNMP_ERR_COMMITFAILED:
    case SNMP_ERR_UNDOFAILED:
        return SNMP_ERR_GENERR;
    // The v1 statuses themselves, and any value not listed, pass unchanged.
    default:
        return status;
    }
}

// The types a set may give a cell it creates; any other type, Counter64 for one, is refused with
// wrongType.
bool settableType(u_char type)
{
    switch (type) {
    case ASN_INTEGER:
    case ASN_OCTET_STR:
    case ASN_OBJECT_ID:
    case ASN_IPADDRESS:
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        return true;
    default:
        return false;
    }
}

// net-snmp keeps an integer value as a long; a binding of another type, or with a shorter value,
// gives no RowStatus value.
bool rowStatusValue(const netsnmp_variable_list *vb, long &value)
{
    if (vb->type != ASN_INTEGER || !vb->val.integer || vb->val_len < sizeof(long))
        return false;
    value = *vb->val.integer;
    return true;
}

// What tells a retransmitted set from another: its sender, request id and bindings. Appended
// piece by piece, a chain of + making GCC 12 at -O3 warn falsely (-Wrestrict).
std::string setIdentity(const netsnmp_agent_request_info *reqinfo)
{
    std::string key;
    const netsnmp_agent_session *asp = reqinfo->asp;
    // An empty key without a session or PDU: such a set is never taken for a retransmission and
    // never remembered.
    if (!asp || !asp->pdu)
        return key;
    const netsnmp_pdu *pdu = asp->pdu;
    netsnmp_transport *transport = snmp_sess_transport(snmp_sess_pointer(asp->session));
    // net-snmp allocates the peer string with malloc, so it is released with free once copied.
    if (char *peer = transport ? netsnmp_transport_peer_string(transport, pdu->transport_data,
                                                               pdu->transport_data_length)
                               : nullptr) {
        key.append(peer);
        std::free(peer);
    } else if (pdu->transport_data) {
        // Without a peer string the raw transport address bytes stand in, and a negative length
        // counts as none.
        key.append(static_cast<const char *>(pdu->transport_data),
                   size_t(std::max(pdu->transport_data_length, 0)));
    }
    key += '\n';
    key += std::to_string(pdu->reqid);
    // Each binding adds its name, type, length and raw value bytes. For request id 42 and one
    // INTEGER binding .1.3 with an 8-byte value, the key is the peer, then 42, then ".1.3 2 8:"
    // and the 8 bytes, each part on its own line.
    for (const netsnmp_variable_list *vb = pdu->variables; vb; vb = vb->next_variable) {
        key += '\n';
        for (size_t i = 0; i < vb->name_length; ++i) {
            key += '.';
            key += std::to_string(vb->name[i]);
        }
        key += ' ';
        key += std::to_string(vb->type);
        key += ' ';
        key += std::to_string(vb->val_len);
        key += ':';
        if (vb->val.string)
            key.append(reinterpret_cast<const char *>(vb->val.string), vb->val_len);
    }
    return key;
}

// RowStatus values of SNMPv2-TC. notReady (3) is absent, so a set to it falls to wrongValue.
constexpr long kActive = 1, kNotInService = 2, kCreateAndGo = 4, kCreateAndWait = 5, kDestroy = 6;

} // namespace

Agent::Agent(Device &device, Settings settings)
    : m_device(device), m_image(device.image), m_settings(std::move(settings))
{
}

// One read-write handler covers the whole served subtree; handlerEntry is static, and myvoid
// carries this agent to it.
bool Agent::install(std::string &error)
{
    netsnmp_mib_handler *handler = netsnmp_create_handler("ctvsim", &Agent::handlerEntry);
    if (!handler) {
        error = "cannot create the SNMP handler";
        return false;
    }
    handler->myvoid = this;
    netsnmp_handler_registration *reg = netsnmp_handler_registration_create(
        "ctvsim", handler, kServedRoot.data(), kServedRoot.size(), HANDLER_CAN_RWRITE);
    if (!reg || netsnmp_register_handler(reg) != MIB_REGISTERED_OK) {
        error = "cannot register the SNMP handler";
        return false;
    }
    const auto &setFaults = m_settings.faults.setFaults;
    // The access-check callback is registered only when a request can be dropped: when every
    // request is, or when a set fault has status 0.
    if (m_settings.faults.drop
        || std::any_of(setFaults.begin(), setFaults.end(), [](const SetFault &f) { return f.status == 0; }))
    {
        // net-snmp frees a callback's client argument at shutdown: the agent is found by a static.
        s_dropping = this;
        snmp_register_callback(SNMP_CALLBACK_APPLICATION, SNMPD_CALLBACK_ACM_CHECK_INITIAL, &Agent::dropEntry, nullptr);
    }
    return true;
}

int Agent::dropEntry(int, int, void *serverarg, void *)
{
    auto *view = static_cast<view_parameters *>(serverarg);
    // Refused before processing: the agent drops the request unanswered and sends no trap.
    if (s_dropping && s_dropping->dropsRequest(view->pdu))
        view->errorcode = VACM_NOSUCHCONTEXT;
    // The callback's return value refuses nothing; the error code written into view does.
    return SNMP_ERR_NOERROR;
}

// Returns -1 for no fault, 0 when the request is to be dropped (see dropsRequest), and above 0 for
// the error status the set meets. Only an INTEGER binding whose name and value both match counts,
// and the first matching fault wins.
int Agent::setFault(const netsnmp_variable_list *vb) const
{
    if (vb->type != ASN_INTEGER || !vb->val.integer)
        return -1;
    const Oid name = nameOf(vb);
    for (const SetFault &f : m_settings.faults.setFaults)
        if (f.object == name && f.value == *vb->val.integer)
            return f.status;
    return -1;
}

// With drop set, every request goes unanswered; otherwise only a set with a binding whose fault
// status is 0.
bool Agent::dropsRequest(const netsnmp_pdu *pdu) const
{
    if (m_settings.faults.drop)
        return true;
    if (!pdu || pdu->command != SNMP_MSG_SET)
        return false;
    for (const netsnmp_variable_list *vb = pdu->variables; vb; vb = vb->next_variable)
        if (setFault(vb) == 0)
            return true;
    return false;
}

// The first configured prefix that name starts with gives the status; 0 (noError) when none does.
int Agent::injectedError(const Oid &name) const
{
    for (const auto &[prefix, status] : m_settings.faults.errors)
        if (startsWith(name, prefix))
            return status;
    return SNMP_ERR_NOERROR;
}

int Agent::handlerEntry(netsnmp_mib_handler *handler, netsnmp_handler_registration *reginfo,
                        netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests)
{
    auto *self = static_cast<Agent *>(handler->myvoid);
    // RESERVE1 checks the whole set and COMMIT writes it; for gets and get-nexts this one call
    // answers every request.
    switch (reqinfo->mode) {
    case MODE_GET:
        self->answerGet(reqinfo, requests);
        break;
    case MODE_GETNEXT:
        self->answerGetNext(reqinfo, requests);
        break;
    case MODE_SET_RESERVE1:
        self->reserveSet(reqinfo, requests);
        break;
    case MODE_SET_COMMIT:
        self->commitSet(reqinfo, requests);
        break;
    default: // RESERVE2, ACTION, FREE, UNDO: everything was checked in RESERVE1 and COMMIT cannot fail
        return SNMP_ERR_NOERROR;
    }
    // The answers are already in the bindings, so the delay holds back the reply rather than the
    // work; a commit is never delayed.
    if (self->m_settings.faults.delayMs > 0
        && (reqinfo->mode == MODE_GET || reqinfo->mode == MODE_GETNEXT || reqinfo->mode == MODE_SET_RESERVE1))
        self->delay(handler, reginfo, reqinfo, requests);
    return SNMP_ERR_NOERROR;
}

void Agent::answerGet(netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests)
{
    for (netsnmp_request_info *r = requests; r; r = r->next) {
        // A request net-snmp marks processed is left as it is.
        if (r->processed)
            continue;
        const Oid name = nameOf(r->requestvb);
        if (int status = injectedError(name)) {
            netsnmp_set_request_error(reqinfo, r, forVersion(status, isV1(reqinfo)));
            continue;
        }
        // The device hears of every read, even of a name the image lacks.
        m_device.read(name);
        auto it = m_image.objects.find(name);
        if (it == m_image.objects.end()) {
            netsnmp_set_request_error(reqinfo, r, SNMP_NOSUCHINSTANCE);
            continue;
        }
        snmp_set_var_typed_value(r->requestvb, it->second.type, it->second.raw.data(), it->second.raw.size());
    }
}

void Agent::answerGetNext(netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests)
{
    auto &objects = m_image.objects;
    for (netsnmp_request_info *r = requests; r; r = r->next) {
        if (r->processed)
            continue;
        const Oid name = nameOf(r->requestvb);
        // An endless table answers only when the asked name has no injected error; otherwise the
        // name takes the ordinary path and meets that error below.
        if (!injectedError(name) && answerEndless(name, r->requestvb))
            continue;
        // inclusive asks for the name itself when present: with objects 1.1 and 1.2, asking 1.1
        // gives 1.1 when inclusive and 1.2 otherwise.
        auto it = r->inclusive ? objects.lower_bound(name) : objects.upper_bound(name);
        // With repeatGetNext, an asked object that exists answers for itself, so a walk gets the
        // same OID back and never moves on.
        if (m_settings.faults.repeatGetNext) {
            if (auto same = objects.find(name); same != objects.end())
                it = same;
        }
        // An error injected for the asked name comes before one injected for the object found.
        int status = injectedError(name);
        if (!status && it != objects.end())
            status = injectedError(it->first);
        if (status) {
            netsnmp_set_request_error(reqinfo, r, forVersion(status, isV1(reqinfo)));
            continue;
        }
        if (it == objects.end())
            continue; // past the last object: the agent answers the end of the MIB view
        m_device.read(it->first);
        snmp_set_var_objid(r->requestvb, it->first.data(), it->first.size());
        snmp_set_var_typed_value(r->requestvb, it->second.type, it->second.raw.data(), it->second.raw.size());
    }
}

// A get-next in a column of an endless table answers the row after the one asked (its first
// sub-identifier one higher) with the value of the column's first row; a column the image has no
// row of ends as any other.
bool Agent::answerEndless(const Oid &name, netsnmp_variable_list *vb) const
{
    for (const Oid &entry : m_settings.faults.endless) {
        // Only names strictly below the entry count; the column is the entry plus the next
        // sub-identifier.
        if (name.size() <= entry.size() || !startsWith(name, entry))
            continue;
        const Oid column(name.begin(), name.begin() + static_cast<long>(entry.size()) + 1);
        // upper_bound of the column finds its first row, provided the image has any row in that
        // column.
        const auto first = m_image.objects.upper_bound(column);
        // Returning here also means later entries are not tried.
        if (first == m_image.objects.end() || !startsWith(first->first, column))
            return false;
        const oid row = name.size() > column.size() ? name[column.size()] : 0;
        // A row at MAX_SUBID has no next one; the ordinary get-next answers it.
        if (row >= MAX_SUBID)
            return false;
        Oid next = column;
        next.push_back(row + 1);
        snmp_set_var_objid(vb, next.data(), next.size());
        snmp_set_var_typed_value(vb, first->second.type, first->second.raw.data(),
                                 first->second.raw.size());
        return true;
    }
    return false;
}

// The v2 error status a set of vb would meet, or noError; creating lists the RowStatus cells
// of rows that this PDU creates, so their other cells may be set in the same PDU.
int Agent::validateSet(const netsnmp_variable_list *vb, const std::vector<Oid> &creating) const
{
    const Oid name = nameOf(vb);
    const auto &objects = m_image.objects;
    const auto it = objects.find(name);
    const bool exists = it != objects.end();
    // A RowStatus cell is judged by its value. active and notInService need the row to exist, the
    // create values need it absent and room left, and destroy is accepted even for a missing row.
    if (m_image.rowStatusColumnOf(name)) {
        long value = 0;
        if (!rowStatusValue(vb, value))
            return SNMP_ERR_WRONGTYPE;
        switch (value) {
        case kActive:
        case kNotInService:
            return exists ? SNMP_ERR_NOERROR : SNMP_ERR_INCONSISTENTVALUE;
        case kCreateAndGo:
        case kCreateAndWait:
            if (exists)
                return SNMP_ERR_INCONSISTENTVALUE;
            return objects.size() < kMaxObjects ? SNMP_ERR_NOERROR : SNMP_ERR_RESOURCEUNAVAILABLE;
        case kDestroy:
            return SNMP_ERR_NOERROR;
        default:
            return SNMP_ERR_WRONGVALUE;
        }
    }
    // An existing cell takes a set only when it is writable and the binding has its type.
    if (exists) {
        if (!it->second.writable)
            return SNMP_ERR_NOTWRITABLE;
        return vb->type == it->second.type ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGTYPE;
    }
    if (m_image.invalidRowColumnOf(name)) {
        // A new row of such a table is made by setting its cells.
        if (!settableType(vb->type))
            return SNMP_ERR_WRONGTYPE;
        return objects.size() < kMaxObjects ? SNMP_ERR_NOERROR : SNMP_ERR_RESOURCEUNAVAILABLE;
    }
    // Any other new cell needs its row: the RowStatus cell that rowOf finds must exist or be
    // created in this PDU. The cell's column is its name cut to the RowStatus column's length, and
    // a default kept for that column fixes the type.
    Oid rowCell;
    if (!m_image.rowOf(name, rowCell)
        || (!objects.count(rowCell) && std::find(creating.begin(), creating.end(), rowCell) == creating.end()))
        return SNMP_ERR_NOCREATION;
    const Oid column(name.begin(), name.begin() + static_cast<long>(m_image.rowStatusColumnOf(rowCell)->size()));
    if (auto d = m_image.defaults.find(column); d != m_image.defaults.end() && vb->type != d->second.type)
        return SNMP_ERR_WRONGTYPE;
    if (!settableType(vb->type))
        return SNMP_ERR_WRONGTYPE;
    // The limit counts the objects held now, not those this PDU would add.
    return objects.size() < kMaxObjects ? SNMP_ERR_NOERROR : SNMP_ERR_RESOURCEUNAVAILABLE;
}

void Agent::reserveSet(netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests)
{
    // A set already taken is taken again as it was, whatever the image holds since.
    m_pendingSet = {reqinfo->asp, setIdentity(reqinfo), false};
    // m_pendingSet is replaced before any check, so even a set that fails here replaces the
    // previous reserve.
    const std::string &identity = m_pendingSet.identity;
    if (!identity.empty()
        && std::find(m_takenSets.begin(), m_takenSets.end(), identity) != m_takenSets.end()) {
        m_pendingSet.retransmission = true;
        return;
    }
    const bool v1 = isV1(reqinfo);
    std::vector<Oid> creating;
    // A first pass lists the rows this PDU creates. A cell of a new row is then accepted whether
    // it comes before or after its createAndGo or createAndWait binding.
    for (netsnmp_request_info *r = requests; r; r = r->next) {
        long value = 0;
        const Oid name = nameOf(r->requestvb);
        if (m_image.rowStatusColumnOf(name) && rowStatusValue(r->requestvb, value)
            && (value == kCreateAndGo || value == kCreateAndWait) && !m_image.objects.count(name))
            creating.push_back(name);
    }
    for (netsnmp_request_info *r = requests; r; r = r->next) {
        // Checks run in order: injected error, then set fault (max turns the -1 of no fault into
        // 0), then validateSet.
        int status = injectedError(nameOf(r->requestvb));
        if (!status)
            status = std::max(setFault(r->requestvb), 0);
        if (!status)
            status = validateSet(r->requestvb, creating);
        if (status) {
            netsnmp_set_request_error(reqinfo, r, forVersion(status, v1));
            // The first failing binding carries the error; the bindings after it are not checked.
            return;
        }
    }
}

void Agent::commitSet(netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests)
{
    // Sets run one at a time, each reserved before it commits.
    PendingSet pending = std::exchange(m_pendingSet, PendingSet{});
    // Only a commit from the session that made the pending reserve uses it. exchange empties
    // m_pendingSet either way, so a reserve never outlives one commit.
    if (pending.session == reqinfo->asp) {
        // A retransmission writes nothing, because the set was applied when it was first taken.
        if (pending.retransmission)
            return;
        if (!pending.identity.empty()) {
            // At most kRememberedSets identities are kept, the oldest forgotten first.
            if (m_takenSets.size() == kRememberedSets)
                m_takenSets.pop_front();
            m_takenSets.push_back(std::move(pending.identity));
        }
    }
    for (netsnmp_request_info *r = requests; r; r = r->next) {
        const netsnmp_variable_list *vb = r->requestvb;
        const Oid name = nameOf(vb);
        Object value;
        value.type = vb->type;
        // A binding without a value stores empty bytes.
        value.raw.assign(reinterpret_cast<const char *>(vb->val.string), vb->val.string ? vb->val_len : 0);
        // The image changes first; then the device gets the binding's type and bytes.
        commitBinding(name, vb, value.raw);
        m_device.set(name, value);
    }
}

void Agent::commitBinding(const Oid &name, const netsnmp_variable_list *vb, const std::string &raw)
{
    auto &objects = m_image.objects;
    if (const Oid *column = m_image.rowStatusColumnOf(name)) {
        long value = 0;
        // If the value cannot be read it stays 0, and only the last branch acts on it.
        rowStatusValue(vb, value);
        if (value == kDestroy) {
            m_image.destroyRow(name);
        } else if (value == kCreateAndGo || value == kCreateAndWait) {
            // createAndGo makes the row active and createAndWait makes it notInService; either way
            // the status cell is writable.
            objects[name] = integerObject(value == kCreateAndGo ? kActive : kNotInService, true);
            const Oid instance(name.begin() + static_cast<long>(column->size()), name.end());
            // emplace keeps cells that are already there. A cell set earlier in the same PDU keeps
            // its value, while one set later overwrites the default.
            for (auto &[cell, object] : m_image.defaultCells(*column, instance))
                objects.emplace(cell, object);
        } else if (auto it = objects.find(name); it != objects.end()) {
            // A binding before this one may have destroyed the row; it stays destroyed.
            it->second.raw = raw;
        }
        return;
    }
    // Setting the column to its invalid value removes the row (RFC1213 tables).
    if (const auto *invalid = m_image.invalidRowColumnOf(name);
        invalid && startsWith(name, invalid->first) && vb->type == ASN_INTEGER && vb->val.integer
        && *vb->val.integer == invalid->second) {
        // invalid->first is the column and invalid->second its invalid value; setting that INTEGER
        // removes the row instead of storing a cell.
        m_image.removeRow(invalid->first, name);
        return;
    }
    // A new cell takes the binding's type and becomes writable; an existing cell keeps both and
    // only gets the new bytes.
    auto [it, created] = objects.try_emplace(name);
    if (created) {
        it->second.type = vb->type;
        it->second.writable = true;
    }
    it->second.raw = raw;
}

void Agent::delay(netsnmp_mib_handler *handler, netsnmp_handler_registration *reginfo,
                  netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests)
{
    // Marked delegated, the requests hold net-snmp's reply back until resumeDelayed clears the
    // flags; the cache is what lets them be found again.
    netsnmp_delegated_cache *cache = netsnmp_create_delegated_cache(handler, reginfo, reqinfo, requests, nullptr);
    if (!cache)
        return;
    for (netsnmp_request_info *r = requests; r; r = r->next)
        r->delegated = 1;
    const unsigned ms = m_settings.faults.delayMs;
    // Milliseconds are split into seconds and microseconds: 1500 gives 1 s and 500000 µs.
    timeval when{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    // A return of 0 means no alarm was set. The flags are then cleared and the cache freed, so the
    // reply leaves without delay.
    if (snmp_alarm_register_hr(when, 0, &Agent::resumeDelayed, cache) == 0) {
        for (netsnmp_request_info *r = requests; r; r = r->next)
            r->delegated = 0;
        netsnmp_free_delegated_cache(cache);
    }
}

void Agent::resumeDelayed(unsigned int, void *clientarg)
{
    auto *original = static_cast<netsnmp_delegated_cache *>(clientarg);
    // The agent may have given up on the request meanwhile; then nothing is left to release.
    if (netsnmp_delegated_cache *cache = netsnmp_handler_check_cache(original))
        for (netsnmp_request_info *r = cache->requests; r; r = r->next)
            r->delegated = 0;
    // The cache made in delay is freed whether or not the agent still waits for the request.
    netsnmp_free_delegated_cache(original);
}

} // namespace ctvsim
