#include "security_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "SimConfig.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "mon_prod.h"
#include "mtc.h"
#include "os_fast_trace.h"
#include "pmm.h"

namespace {

// ---- Sources and traces ----

std::uint8_t (*g_startup_mode)() = nullptr;
std::uint8_t DefaultStartupMode() { return g_startup_mode ? g_startup_mode() : 0; }
const SecurityServerSources kDefaultSources = {DefaultStartupMode, mtc_state_get, mtc_target_state_get};
SecurityServerSources g_sources = kDefaultSources;

void Trace(const char* text) { trace_task_text(text); }
void TraceF(const char* format, int a, int b = 0) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    trace_task_text(line);
}
void TraceValues(const char* label, const std::uint8_t* data, std::size_t n) {
    Trace(label);
    for (std::size_t i = 0; i < n; ++i) TraceF("Security trace: Data[%d] = %d", static_cast<int>(i), data[i]);
}

void DefaultIndicate(void* server, std::uint8_t* m) { CM_ComMgr_SendInd(server, m); }
void DefaultToClient(void* server, void* requester, std::uint8_t* m) {
    ConnLayer_SendWithResource(requester, server, ZN_SECURITY, m);
}
void DefaultToSim(void* server, std::uint8_t* m) { CM_ComMgr_SendToResource(SEC_SIM_RESOURCE, server, m); }
std::uint32_t DefaultTimerCreate(void* client) { return CM_Timer_Create(CM_TIMER_ONESHOT, SEC_TIMER_USER, client); }
void DefaultTimerStart(std::uint32_t t, std::uint16_t ticks) { CM_Timer_Start(t, ticks); }
void DefaultTimerStop(std::uint32_t t) { CM_Timer_Stop(t); }
void DefaultTimerDelete(std::uint32_t t) { CM_Timer_Delete(t); }
const SecurityServerPort kDefaultPort = {DefaultIndicate,  DefaultToClient,  DefaultToSim,     DefaultTimerCreate,
                                         DefaultTimerStart, DefaultTimerStop, DefaultTimerDelete};
const SecurityServerPort* g_port = &kDefaultPort;

SecurityServer g_server{};
bool g_registered = false;

SecurityServer* Self(void* o) { return static_cast<SecurityServer*>(o); }

// ---- Messages out ----

std::uint8_t* NewMessage(std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    if (m) std::memset(m, 0, length);
    else Trace("Security: no memory for a message, dropped");
    return m;
}

void ToClient(SecurityServer* s, void* requester, std::uint8_t* m) {
    if (!m) return;
    if (!requester) {
        Trace("Security: no requester for an answer, dropped");
        CM_KMFMes_Free(m);
        return;
    }
    g_port->to_client(s, requester, m);
}

void Answer(SecurityServer* s, void* requester, std::uint8_t transaction, std::uint8_t id, std::uint8_t value = 0) {
    std::uint8_t* m = NewMessage(4);
    if (!m) return;
    m[0] = transaction;
    m[1] = id;
    m[2] = value;
    ToClient(s, requester, m);
}

void Event(SecurityServer* s, std::uint8_t kind, std::uint8_t type, std::uint8_t state, std::uint8_t v5,
           std::uint8_t v6) {
    const sec_event_ind e{0, SEC_EVENT_IND, kind, type, state, v5, v6, 0};
    if (std::uint8_t* m = sec_event_ind_pack(SEC_EVENT_IND, &e)) g_port->indicate(s, m);
}

void* Hold(void* requester) { return requester ? ooc_as<void>(ooc_send0(requester, CL_DUPLICATE)) : nullptr; }
void Release(void* requester) {
    if (requester) ooc_send0(requester, CL_RELEASE);
}

void ToSim(SecurityServer* s, std::uint8_t* m) {
    if (m) g_port->to_sim(s, m);
}

// ---- Permanent records ----

// Reads `length` bytes of a record; one that cannot be read is written with
// `fallback` and the fallback is used.
void ReadRecord(std::uint8_t group, std::uint16_t record, void* out, std::size_t length, const void* fallback) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, record, &size) == PMM_OK && size == length &&
        pmm_record_read(group, record, 0, static_cast<std::int32_t>(length), out) == PMM_OK)
        return;
    std::memcpy(out, fallback, length);
    std::uint8_t copy[64];
    std::memcpy(copy, fallback, length);
    pmm_record_write(group, record, copy, static_cast<std::int32_t>(length));
}
void WriteRecord(std::uint8_t group, std::uint16_t record, const void* data, std::size_t length) {
    std::uint8_t copy[64];
    std::memcpy(copy, data, length);
    pmm_record_write(group, record, copy, static_cast<std::int32_t>(length));
}

void DefaultCode(char out[SEC_STORED_CODE]) {
    std::memset(out, 0, SEC_STORED_CODE);
    const std::string code = SimSecurityDefaultCode();
    std::memcpy(out, code.data(), std::min(code.size(), SEC_STORED_CODE));
}

std::uint8_t ReadByte(std::uint8_t group, std::uint16_t record) {
    const std::uint8_t zero = 0;
    std::uint8_t v = 0;
    ReadRecord(group, record, &v, 1, &zero);
    return v;
}
void WriteByte(std::uint8_t group, std::uint16_t record, std::uint8_t v) { WriteRecord(group, record, &v, 1); }

std::uint8_t Level() { return ReadByte(SEC_PMM_SETTINGS, 0); }

void ReadKnown(std::uint8_t list[SEC_KNOWN_SIMS * SEC_IMSI_BYTES]) {
    const std::uint8_t zero[SEC_KNOWN_SIMS * SEC_IMSI_BYTES] = {};
    ReadRecord(SEC_PMM_KNOWN_SIMS, 0, list, sizeof zero, zero);
}

bool Known(const SecurityServer* s) {
    std::uint8_t list[SEC_KNOWN_SIMS * SEC_IMSI_BYTES];
    ReadKnown(list);
    for (std::size_t i = 0; i < SEC_KNOWN_SIMS; ++i)
        if (std::memcmp(list + i * SEC_IMSI_BYTES, s->imsi, SEC_IMSI_BYTES) == 0) return true;
    return false;
}

void InsertKnown(const SecurityServer* s) {
    std::uint8_t list[SEC_KNOWN_SIMS * SEC_IMSI_BYTES];
    ReadKnown(list);
    for (std::size_t i = 0; i < SEC_KNOWN_SIMS; ++i)
        if (std::memcmp(list + i * SEC_IMSI_BYTES, s->imsi, SEC_IMSI_BYTES) == 0) return;
    std::memmove(list + SEC_IMSI_BYTES, list, (SEC_KNOWN_SIMS - 1) * SEC_IMSI_BYTES);
    std::memcpy(list, s->imsi, SEC_IMSI_BYTES);
    WriteRecord(SEC_PMM_KNOWN_SIMS, 0, list, sizeof list);
}

// ---- Codes ----

// A received code field: its characters up to the terminator (11 when the
// field has none).
std::string CodeOf(const char* field) { return std::string(field, strnlen(field, SEC_CODE_FIELD)); }

bool TenDigits(const std::string& code) {
    return code.size() == 10 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The security code check: the stored code outside the waiting period, the
// production code always. The production check is asked only with ten
// decimal digits (it maps any character to a digit, so "??????????" would
// match a block whose code field is unset).
bool SecurityCodeAccepted(const SecurityServer* s, const std::string& code) {
    char stored[SEC_STORED_CODE + 1] = {};
    char fallback[SEC_STORED_CODE];
    DefaultCode(fallback);
    ReadRecord(SEC_PMM_CODE, 0, stored, SEC_STORED_CODE, fallback);
    if (!s->lockout && !code.empty() && code == std::string(stored)) return true;
    return TenDigits(code) && mon_prod_code_compare(code.c_str()) == 1;
}

void LockoutStart(SecurityServer* s) {
    g_port->timer_stop(s->timer);
    g_port->timer_start(s->timer, SEC_LOCKOUT_TICKS);
    s->lockout = 1;
}

// A right security code clears the count; a wrong one counts, and the
// fifth and later ones start the waiting period. The cause of a refusal.
void CodeRight() { WriteByte(SEC_PMM_WRONG_CODES, 0, 0); }
std::uint8_t CodeWrong(SecurityServer* s) {
    const std::uint8_t count = static_cast<std::uint8_t>(std::min<unsigned>(ReadByte(SEC_PMM_WRONG_CODES, 0) + 1u, 255u));
    if (count < SEC_WRONG_CODES_LOCK) {
        WriteByte(SEC_PMM_WRONG_CODES, 0, count);
        return SEC_CAUSE_WRONG_CODE;
    }
    WriteByte(SEC_PMM_WRONG_CODES, 0, SEC_WRONG_CODES_LOCK);
    LockoutStart(s);
    return SEC_CAUSE_CODE_BLOCKED;
}

// ---- The code query ----

void QueryEnd(SecurityServer* s) {
    Release(s->query_requester);
    s->query_requester = nullptr;
    s->query_transaction = 0;
    s->query_type = 0;
}

void QueryAnswer(SecurityServer* s, std::uint8_t id, std::uint8_t cause = 0) {
    if (!s->query_requester) return;
    Answer(s, s->query_requester, s->query_transaction, id, cause);
    QueryEnd(s);
}

// Whether accepting a code of `accepted` answers a query of `query`.
bool Answers(std::uint8_t query, std::uint8_t accepted) {
    const auto security = [](std::uint8_t t) { return t == SEC_CODE_SECURITY || t == SEC_CODE_POWER_ON; };
    if (security(query)) return security(accepted);
    if (query == accepted) return true;
    return (query == SEC_CODE_PIN && accepted == SEC_CODE_PUK) ||
           (query == SEC_CODE_PIN2 && accepted == SEC_CODE_PUK2) ||
           (query == SEC_CODE_UPIN && accepted == SEC_CODE_UPUK);
}

void QueryAccepted(SecurityServer* s, std::uint8_t accepted) {
    if (s->query_requester && Answers(s->query_type, accepted)) QueryAnswer(s, SEC_CODE_GET_DONE_RESP);
}

bool SameRequester(void* a, void* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    const OocWord x = ooc_send0(a, CL_ADDRESS), y = ooc_send0(b, CL_ADDRESS);
    return x != 0 && x == y;
}

// ---- Start-up ----

void StartupComplete(SecurityServer* s) {
    Event(s, SEC_EVENT_STARTED, SEC_NO_VALUE, SEC_NO_VALUE, s->card_state, s->level);
    s->started = 1;
    Trace("Security trace: server startup OK");
}

void IdentityCheck(SecurityServer* s, std::uint8_t equal) {
    const std::uint8_t eq[1] = {equal};
    TraceValues("Security trace: imsi equal status", eq, 1);
    const bool known = Known(s);
    const std::uint8_t found[1] = {static_cast<std::uint8_t>(known)};
    TraceValues("Security trace: imsi find status", found, 1);
    s->level = Level();
    s->power_on_lock = ReadByte(SEC_PMM_SETTINGS, 1);
    TraceValues("Security trace: security level", &s->level, 1);
    TraceValues("Security trace: startup_reason", &s->startup_reason, 1);
    bool ask_power_on = s->power_on_lock == 1 && s->startup_reason != 13;
    if (s->level == 2) {
        if (known) {
            s->card_state = SEC_CARD_SIM_ACCEPTED;
        } else {
            s->card_state = SEC_CARD_SIM_UNKNOWN;
            s->required |= SEC_REQ_SECURITY;
            Event(s, SEC_EVENT_CODE_REQUIRED, SEC_CODE_SECURITY, SEC_NO_VALUE, 0, 0);
            ask_power_on = false;
        }
    } else if (s->level == 3) {
        s->card_state = known ? SEC_CARD_SIM_ACCEPTED : SEC_CARD_SIM_UNKNOWN;
    } else {
        s->card_state = (equal == 42 || known) ? SEC_CARD_SIM_ACCEPTED : SEC_CARD_SIM_UNKNOWN;
    }
    if (ask_power_on) {
        s->required |= SEC_REQ_POWER_ON;
        Event(s, SEC_EVENT_CODE_REQUIRED, SEC_CODE_POWER_ON, SEC_NO_VALUE, 0, 0);
    }
    if (!s->required) StartupComplete(s);
}

// ---- Pending SIM requests ----

SecPending* Record(SecurityServer* s, void* requester, std::uint8_t transaction, std::uint8_t type,
                   std::uint8_t sim_message, std::uint8_t code_id, bool for_query) {
    if (s->pending_count >= SEC_MAX_PENDING) return nullptr;
    SecPending& p = s->pending[s->pending_count++];
    p = SecPending{Hold(requester), transaction, type, s->next_sim_tid, sim_message, code_id,
                   static_cast<std::uint8_t>(for_query)};
    s->next_sim_tid = static_cast<std::uint8_t>(s->next_sim_tid + 1);
    return &p;
}

// Takes the pending request of a SIM answer out of the list (the last
// record moves into its place); false when none waits for it.
bool Take(SecurityServer* s, std::uint8_t sim_tid, std::uint8_t sim_answer, SecPending* out) {
    for (std::uint8_t i = 0; i < s->pending_count; ++i) {
        if (s->pending[i].sim_tid != sim_tid) continue;
        if (s->pending[i].sim_message + 1 != sim_answer) break;
        *out = s->pending[i];
        s->pending[i] = s->pending[--s->pending_count];
        s->pending[s->pending_count] = SecPending{};
        return true;
    }
    Trace("Security: a SIM answer of no pending request, dropped");
    return false;
}

// A SIM request with codes in 9-byte fields at `at` (and `at2`); false,
// nothing sent, when a code does not fit, or five requests are pending.
bool SimRequest(SecurityServer* s, void* requester, std::uint8_t transaction, std::uint8_t type, std::uint8_t id,
                std::uint8_t code_id, std::uint16_t length, const std::string* code, std::uint16_t at,
                const std::string* code2, std::uint16_t at2, std::uint8_t byte4 = 0, bool for_query = false) {
    if ((code && code->size() >= SEC_SIM_CODE_FIELD) || (code2 && code2->size() >= SEC_SIM_CODE_FIELD)) return false;
    if (s->pending_count >= SEC_MAX_PENDING) {
        Trace("Security: five SIM requests pending, refused");
        return false;
    }
    std::uint8_t* m = NewMessage(length);
    if (!m) return false;
    const SecPending* p = Record(s, requester, transaction, type, id, code_id, for_query);
    m[0] = p->sim_tid;
    m[1] = id;
    m[2] = code_id;
    if (id == 0x05) m[4] = byte4;
    if (code) std::memcpy(m + at, code->data(), code->size());
    if (code2) std::memcpy(m + at2, code2->data(), code2->size());
    ToSim(s, m);
    return true;
}

std::uint8_t SimCodeId(std::uint8_t type) {
    switch (type) {
    case SEC_CODE_PIN: case SEC_CODE_PUK: return 0x01;
    case SEC_CODE_PIN2: case SEC_CODE_PUK2: return 0x02;
    case SEC_CODE_UPIN: case SEC_CODE_UPUK: return 0x97;
    case SEC_CODE_USE_PIN: return 0x99;
    case SEC_CODE_USE_UPIN: return 0x9A;
    default: return 0;
    }
}

// ---- Client requests ----

void VerifyReq(SecurityServer* s, void* sender, const std::uint8_t* p) {
    sec_code_pair_req r{};
    if (!sec_code_verify_req_unpack(p, &r)) {
        Trace("Security: short SEC_CODE_VERIFY_REQ, dropped");
        return;
    }
    const std::string code = CodeOf(r.code), next = CodeOf(r.new_code);
    switch (r.code_type) {
    case SEC_CODE_SECURITY:
    case SEC_CODE_POWER_ON:
        if (SecurityCodeAccepted(s, code)) {
            CodeRight();
            Answer(s, sender, r.transaction, SEC_CODE_VERIFY_DONE_RESP);
            QueryAccepted(s, r.code_type);
            Event(s, SEC_EVENT_CODE_OK, SEC_CODE_SECURITY, SEC_NO_VALUE, SEC_NO_VALUE, SEC_NO_VALUE);
            InsertKnown(s);
            if (!s->started) {
                s->required &= static_cast<std::uint8_t>(~(SEC_REQ_SECURITY | SEC_REQ_POWER_ON));
                StartupComplete(s);
            }
        } else {
            Answer(s, sender, r.transaction, SEC_CODE_VERIFY_ERROR_RESP, CodeWrong(s));
        }
        return;
    case SEC_CODE_PIN:
    case SEC_CODE_PIN2:
    case SEC_CODE_UPIN:
        if (!SimRequest(s, sender, r.transaction, r.code_type, 0x01, SimCodeId(r.code_type), 13, &code, 4, nullptr, 0))
            Answer(s, sender, r.transaction, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED);
        return;
    case SEC_CODE_PUK:
    case SEC_CODE_PUK2:
    case SEC_CODE_UPUK:
        if (!SimRequest(s, sender, r.transaction, r.code_type, 0x07, SimCodeId(r.code_type), 22, &code, 4, &next, 13))
            Answer(s, sender, r.transaction, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED);
        return;
    default:
        // Left unanswered its sender would wait for ever.
        Answer(s, sender, r.transaction, SEC_CODE_VERIFY_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED);
        return;
    }
}

void StateReq(SecurityServer* s, void* sender, const std::uint8_t* p) {
    sec_code_state_req r{};
    if (!sec_code_state_req_unpack(p, &r)) {
        Trace("Security: short SEC_CODE_STATE_REQ, dropped");
        return;
    }
    const std::string code = CodeOf(r.code);
    const auto done = [&](std::uint8_t v) { Answer(s, sender, r.transaction, SEC_CODE_STATE_DONE_RESP, v); };
    const auto error = [&](std::uint8_t c) { Answer(s, sender, r.transaction, SEC_CODE_STATE_ERROR_RESP, c); };
    const std::uint8_t type = r.code_type, op = r.operation;
    if (type == SEC_CODE_SECURITY && (op == 0 || op == 2 || op == 3)) {
        if (!SecurityCodeAccepted(s, code)) return error(CodeWrong(s));
        CodeRight();
        WriteByte(SEC_PMM_SETTINGS, 0, op);
        Event(s, SEC_EVENT_SETTING_CHANGED, SEC_CODE_SECURITY, op == 0 ? SEC_VALUE_OFF : SEC_VALUE_ON, SEC_NO_VALUE,
              SEC_NO_VALUE);
        return done(op);
    }
    if (type == SEC_CODE_SECURITY && op == 4) return done(Level());
    if (type == SEC_CODE_POWER_ON && (op == 0 || op == 1)) {
        if (!SecurityCodeAccepted(s, code)) return error(CodeWrong(s));
        CodeRight();
        WriteByte(SEC_PMM_SETTINGS, 1, op);
        Event(s, SEC_EVENT_SETTING_CHANGED, SEC_CODE_POWER_ON, op == 1 ? SEC_VALUE_ON : SEC_VALUE_OFF, SEC_NO_VALUE,
              SEC_NO_VALUE);
        return done(op);
    }
    if (type == SEC_CODE_POWER_ON && op == 4) return done(ReadByte(SEC_PMM_SETTINGS, 1));
    bool sent = false;
    if ((type == SEC_CODE_PIN || type == SEC_CODE_UPIN) && (op == 0 || op == 1)) {
        sent = SimRequest(s, sender, r.transaction, type, 0x05, SimCodeId(type), 14, &code, 5, nullptr, 0, op == 1);
    } else if ((type == SEC_CODE_USE_PIN || type == SEC_CODE_USE_UPIN) && op == 1) {
        sent = SimRequest(s, sender, r.transaction, type, 0x05, SimCodeId(type), 14, &code, 5, nullptr, 0, 1);
    } else if ((type == SEC_CODE_PIN || type == SEC_CODE_PIN2 || type == SEC_CODE_UPIN) && op == 4) {
        sent = SimRequest(s, sender, r.transaction, type, 0x09, SimCodeId(type), 4, nullptr, 0, nullptr, 0);
    } else if (type == SEC_CODE_PIN && op == 0x28) {
        if (s->code_in_use == SEC_CODE_IN_USE_PIN || s->code_in_use == SEC_CODE_IN_USE_UPIN) return done(s->code_in_use);
        sent = SimRequest(s, sender, r.transaction, type, 0x09, 0x9B, 4, nullptr, 0, nullptr, 0);
    }
    if (!sent) error(SEC_CAUSE_NOT_ALLOWED);
}

void ChangeReq(SecurityServer* s, void* sender, const std::uint8_t* p) {
    sec_code_pair_req r{};
    if (!sec_code_change_req_unpack(p, &r)) {
        Trace("Security: short SEC_CODE_CHANGE_REQ, dropped");
        return;
    }
    const std::string old_code = CodeOf(r.code), next = CodeOf(r.new_code);
    const auto error = [&] { Answer(s, sender, r.transaction, SEC_CODE_CHANGE_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED); };
    if (r.code_type == SEC_CODE_SECURITY) {
        if (next.size() < 5 || next.size() > SEC_STORED_CODE) return error();
        if (!SecurityCodeAccepted(s, old_code)) {
            CodeWrong(s);
            return error();
        }
        CodeRight();
        char stored[SEC_STORED_CODE] = {};
        std::memcpy(stored, next.data(), next.size());
        WriteRecord(SEC_PMM_CODE, 0, stored, SEC_STORED_CODE);
        Answer(s, sender, r.transaction, SEC_CODE_CHANGE_DONE_RESP);
        return;
    }
    if ((r.code_type == SEC_CODE_PIN || r.code_type == SEC_CODE_PIN2 || r.code_type == SEC_CODE_UPIN) &&
        old_code.size() >= 4 && next.size() >= 4 &&
        SimRequest(s, sender, r.transaction, r.code_type, 0x03, SimCodeId(r.code_type), 22, &old_code, 4, &next, 13))
        return;
    error();
}

void GetReq(SecurityServer* s, void* sender, const std::uint8_t* p) {
    sec_code_get_req r{};
    if (!sec_code_get_req_unpack(p, &r)) {
        Trace("Security: short SEC_CODE_GET_REQ, dropped");
        return;
    }
    if (r.code_type < 1 || r.code_type > 7) {
        Answer(s, sender, r.transaction, SEC_CODE_GET_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED);
        return;
    }
    if (s->query_requester) {
        // A requester repeating its query replaces it silently; another's
        // query ends the one waiting, which is told so.
        if (SameRequester(s->query_requester, sender)) QueryEnd(s);
        else QueryAnswer(s, SEC_CODE_GET_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED);
    }
    s->query_requester = Hold(sender);
    s->query_transaction = r.transaction;
    s->query_type = r.code_type;
    if (r.code_type == SEC_CODE_PIN2) {
        if (!SimRequest(s, nullptr, r.transaction, r.code_type, 0x09, 0x02, 4, nullptr, 0, nullptr, 0, 0, true))
            QueryAnswer(s, SEC_CODE_GET_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED);
        return;
    }
    Event(s, SEC_EVENT_CODE_REQUIRED, r.code_type, SEC_STATE_CODE_TO_ENTER, 0, 0);
}

void CancelReq(SecurityServer* s, void* sender, const std::uint8_t* p) {
    sec_code_get_req r{};
    if (!sec_code_get_cancel_req_unpack(p, &r)) {
        Trace("Security: short SEC_CODE_GET_CANCEL_REQ, dropped");
        return;
    }
    if (r.code_type < 1 || r.code_type > 7) {
        Answer(s, sender, r.transaction, SEC_CODE_GET_CANCEL_ERROR_RESP, SEC_CAUSE_NOT_ALLOWED);
        return;
    }
    Answer(s, sender, r.transaction, SEC_CODE_GET_CANCEL_DONE_RESP);
    Event(s, SEC_EVENT_STATE, r.code_type, SEC_NO_VALUE, SEC_NO_VALUE, SEC_NO_VALUE);
    QueryAnswer(s, SEC_CODE_GET_ERROR_RESP, r.cause);
}

void SecStateReq(SecurityServer* s, void* sender, const std::uint8_t* p) {
    sec_state_req r{};
    if (!sec_state_req_unpack(p, &r)) {
        Trace("Security: short SEC_STATE_REQ, dropped");
        return;
    }
    sec_state_info_resp a{};
    a.transaction = r.transaction;
    a.level = Level();
    if (r.query_kind == SEC_QUERY_SIM_STATE) {
        a.state = SEC_NO_VALUE;
        a.detail = s->sim_state;
    } else {
        a.detail = SEC_NO_VALUE;
        const std::uint8_t c = s->card_state;
        if (c == 22 || c == 26 || c == 30 || c == 31) a.state = c;
        else if (s->started) a.state = SEC_STATE_STARTUP_COMPLETE, a.detail = c;
        else if (s->required & SEC_REQ_PIN) a.state = 2;
        else if (s->required & SEC_REQ_UPIN) a.state = 44;
        else if (s->required & SEC_REQ_UPUK) a.state = 45;
        else if (s->required & SEC_REQ_PUK) a.state = 3;
        else if (s->required & SEC_REQ_SECURITY) a.state = 1;
        else if (s->required & SEC_REQ_POWER_ON) a.state = 6;
        else a.state = 7;
    }
    ToClient(s, sender, sec_state_info_resp_pack(SEC_STATE_INFO_RESP, &a));
}

void NotIdentified(SecurityServer* s, void* sender, const std::uint8_t* p, std::uint8_t sub) {
    std::uint8_t* m = NewMessage(8);
    if (!m) return;
    m[0] = p[0];
    m[1] = SEC_COMMON_MESSAGE;
    m[2] = 0x01;
    m[3] = p[1];
    m[5] = sub;
    ToClient(s, sender, m);
}

constexpr const char* kIdentification = "R740 security server";

void CommonMessage(SecurityServer* s, void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t sub = n >= 3 ? p[2] : 0;
    if (sub == 0x01) return;
    if (sub != 0x02) return NotIdentified(s, sender, p, sub);
    constexpr std::uint32_t kLength = 137;
    std::uint8_t* m = NewMessage(kLength);
    if (!m) return;
    m[0] = p[0];
    m[1] = SEC_COMMON_MESSAGE;
    m[2] = 0x03;
    static const std::uint8_t kVersion[6] = {0, 1, 0, 1, 1, 1};
    std::memcpy(m + 3, kVersion, sizeof kVersion);
    const std::size_t len = std::strlen(kIdentification);
    m[9] = static_cast<std::uint8_t>(len);
    std::memcpy(m + 10, kIdentification, len + 1);
    ToClient(s, sender, m);
}

// ---- SIM answers ----

void VerifyResp(SecurityServer* s, const std::uint8_t* p) {
    SecPending t{};
    if (!Take(s, p[0], 0x02, &t)) return;
    const std::uint8_t status = p[3];
    if (status == 1 || status == 8 || status == 9 || status == 10 || status == 14) {
        Answer(s, t.requester, t.transaction, SEC_CODE_VERIFY_DONE_RESP);
        Event(s, SEC_EVENT_CODE_OK, t.code_type, SEC_NO_VALUE, SEC_NO_VALUE, SEC_NO_VALUE);
        s->required &= static_cast<std::uint8_t>(~(SEC_REQ_PIN | SEC_REQ_UPIN));
        QueryAccepted(s, t.code_type);
    } else {
        std::uint8_t cause = SEC_CAUSE_WRONG_CODE, next = SEC_NO_VALUE;
        if (status == 4) {
            cause = SEC_CAUSE_CODE_BLOCKED;
            if (t.sim_code_id == 0x01) {
                next = 3;
                if (!s->started && (s->required & SEC_REQ_PIN))
                    s->required = static_cast<std::uint8_t>((s->required & ~SEC_REQ_PIN) | SEC_REQ_PUK);
            } else if (t.sim_code_id == 0x97) {
                next = 45;
                if (!s->started && (s->required & SEC_REQ_UPIN))
                    s->required = static_cast<std::uint8_t>((s->required & ~SEC_REQ_UPIN) | SEC_REQ_UPUK);
            } else {
                next = 5;
            }
        } else if (status == 13) {
            next = s->started ? SEC_STATE_CODE_TO_ENTER : SEC_NO_VALUE;
        } else if (status == 15) {
            cause = 21;
        } else if (status == 16 || status == 17) {
            cause = 24;
        }
        Answer(s, t.requester, t.transaction, SEC_CODE_VERIFY_ERROR_RESP, cause);
        Event(s, SEC_EVENT_CODE_ERROR, t.code_type, next, SEC_NO_VALUE, SEC_NO_VALUE);
    }
    Release(t.requester);
}

void UnblockResp(SecurityServer* s, const std::uint8_t* p) {
    SecPending t{};
    if (!Take(s, p[0], 0x08, &t)) return;
    const std::uint8_t status = p[3];
    if (status == 1) {
        Answer(s, t.requester, t.transaction, SEC_CODE_VERIFY_DONE_RESP);
        Event(s, SEC_EVENT_CODE_OK, t.code_type, SEC_NO_VALUE, SEC_NO_VALUE, SEC_NO_VALUE);
        s->required &= static_cast<std::uint8_t>(~(SEC_REQ_PUK | SEC_REQ_UPUK));
        QueryAccepted(s, t.code_type);
    } else {
        const std::uint8_t cause = status == 5 ? 8 : status == 15 ? 21 : status == 21 ? 6 : 24;
        Answer(s, t.requester, t.transaction, SEC_CODE_VERIFY_ERROR_RESP, cause);
        Event(s, SEC_EVENT_CODE_ERROR, t.code_type, SEC_NO_VALUE, SEC_NO_VALUE, SEC_NO_VALUE);
    }
    Release(t.requester);
}

void ChangeResp(SecurityServer* s, const std::uint8_t* p) {
    SecPending t{};
    if (!Take(s, p[0], 0x04, &t)) return;
    const std::uint8_t status = p[3];
    if (status == 1) {
        Answer(s, t.requester, t.transaction, SEC_CODE_CHANGE_DONE_RESP);
    } else {
        const std::uint8_t cause = status == 4 ? 8 : status == 13 ? 6 : status == 14 ? 9 : status == 15 ? 21 : 24;
        Answer(s, t.requester, t.transaction, SEC_CODE_CHANGE_ERROR_RESP, cause);
    }
    Release(t.requester);
}

void EnableResp(SecurityServer* s, const std::uint8_t* p) {
    SecPending t{};
    if (!Take(s, p[0], 0x06, &t)) return;
    const std::uint8_t status = p[3];
    const auto done = [&](std::uint8_t v) { Answer(s, t.requester, t.transaction, SEC_CODE_STATE_DONE_RESP, v); };
    const auto error = [&](std::uint8_t c) { Answer(s, t.requester, t.transaction, SEC_CODE_STATE_ERROR_RESP, c); };
    switch (status) {
    case 1: {
        const bool upin = t.sim_code_id == 0x9A;
        s->code_in_use = upin ? SEC_CODE_IN_USE_UPIN : SEC_CODE_IN_USE_PIN;
        done(s->code_in_use);
        Event(s, SEC_EVENT_SETTING_CHANGED, upin ? SEC_CODE_UPIN : SEC_CODE_PIN, 32, SEC_NO_VALUE, SEC_NO_VALUE);
        break;
    }
    case 18:
        done(1);
        Event(s, SEC_EVENT_SETTING_CHANGED, SEC_CODE_PIN, SEC_VALUE_ON, SEC_NO_VALUE, SEC_NO_VALUE);
        break;
    case 19:
        done(0);
        Event(s, SEC_EVENT_SETTING_CHANGED, SEC_CODE_PIN, SEC_VALUE_OFF, SEC_NO_VALUE, SEC_NO_VALUE);
        break;
    case 4: error(8); break;
    case 7: case 252: error(26); break;
    case 13: error(6); break;
    case 15: error(21); break;
    default: error(24); break;
    }
    Release(t.requester);
}

void Pin2QueryPath(SecurityServer* s, std::uint8_t status) {
    const auto end = [&](std::uint8_t cause) {
        Event(s, SEC_EVENT_STATE, SEC_CODE_PUK2, cause, SEC_NO_VALUE, SEC_NO_VALUE);
        QueryAnswer(s, SEC_CODE_GET_ERROR_RESP, cause);
    };
    switch (status) {
    case 0x22:
        Event(s, SEC_EVENT_CODE_REQUIRED, SEC_CODE_PUK2, SEC_STATE_CODE_TO_ENTER, SEC_NO_VALUE, SEC_NO_VALUE);
        break;
    case 0x23: end(8); break;
    case 0x06: case 0x0E: case 0x20: case 0x24: end(21); break;
    case 0x07: end(26); break;
    default:
        Event(s, SEC_EVENT_CODE_REQUIRED, SEC_CODE_PIN2, SEC_STATE_CODE_TO_ENTER, SEC_NO_VALUE, SEC_NO_VALUE);
        break;
    }
}

void StateGetResp(SecurityServer* s, const std::uint8_t* p) {
    SecPending t{};
    if (!Take(s, p[0], 0x0A, &t)) return;
    const std::uint8_t status = p[3];
    if (t.for_query) {
        // The query may have been cancelled or replaced meanwhile.
        if (s->query_requester && s->query_type == SEC_CODE_PIN2) Pin2QueryPath(s, status);
        return;
    }
    const auto done = [&](std::uint8_t v) { Answer(s, t.requester, t.transaction, SEC_CODE_STATE_DONE_RESP, v); };
    const auto error = [&](std::uint8_t c) { Answer(s, t.requester, t.transaction, SEC_CODE_STATE_ERROR_RESP, c); };
    const std::uint8_t id = t.sim_code_id;
    if (id == 0x9B) {
        s->code_in_use = status == 1 ? SEC_CODE_IN_USE_PIN : SEC_CODE_IN_USE_UPIN;
        done(s->code_in_use);
    } else if (status == 2 || status == 33) {
        done(1);
    } else if (status == 14) {
        done(0);
    } else if (status == 6 || status == 32) {
        error(22);
    } else if (status == 7) {
        error(26);
    } else if (status == 34) {
        error(id == 0x02 ? 5 : id == 0x97 ? 45 : 3);
    } else if (status == 35) {
        error(8);
    } else if (status == 252) {
        error(id == 0x97 ? 45 : id == 0x01 ? 3 : 24);
    } else {
        error(24);
    }
    Release(t.requester);
}

void ImsiResp(SecurityServer* s, const std::uint8_t* p, std::uint32_t n) {
    if (n >= 5 && p[3] == 1) {
        std::memset(s->imsi, 0, sizeof s->imsi);
        const std::uint32_t count = std::min<std::uint32_t>({p[4], static_cast<std::uint32_t>(SEC_IMSI_BYTES), n - 5});
        std::memcpy(s->imsi, p + 5, count);
        TraceValues("Security trace: IMSI", s->imsi, SEC_IMSI_BYTES);
    }
    if (std::uint8_t* m = NewMessage(4)) {
        m[1] = 0x3B;
        m[2] = 0xFA;
        ToSim(s, m);
    }
}

void SimInd(SecurityServer* s, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t service = p[2], status = p[3];
    const std::uint8_t b4 = n > 4 ? p[4] : 0, b5 = n > 5 ? p[5] : 0;
    const auto required = [&](std::uint8_t type) {
        Event(s, SEC_EVENT_CODE_REQUIRED, type, SEC_NO_VALUE, SEC_NO_VALUE, Level());
    };
    const auto state = [&](std::uint8_t card) { Event(s, SEC_EVENT_STATE, SEC_NO_VALUE, card, SEC_NO_VALUE, Level()); };
    const auto reported = [&] {
        if (s->sim_state == SEC_SIM_STATE_INITIAL) s->sim_state = SEC_SIM_STATE_REPORTED;
    };
    const auto become = [&](std::uint8_t from, std::uint8_t to) {
        if (!s->started && (s->required & from)) s->required = static_cast<std::uint8_t>((s->required & ~from) | to);
    };
    if (service == 0x01 && status == 0x02) {
        s->code_in_use = SEC_CODE_IN_USE_PIN;
        reported();
        if (!s->started) s->required |= SEC_REQ_PIN;
        required(SEC_CODE_PIN);
    } else if (service == 0x97 && status == 0x02) {
        s->code_in_use = SEC_CODE_IN_USE_UPIN;
        if (!s->started) s->required |= SEC_REQ_UPIN;
        required(SEC_CODE_UPIN);
    } else if (service == 0x05 && status == 0x04) {
        s->code_in_use = SEC_CODE_IN_USE_PIN;
        reported();
        become(SEC_REQ_PIN, SEC_REQ_PUK);
        required(SEC_CODE_PUK);
    } else if (service == 0x97 && status == 0x04) {
        s->code_in_use = SEC_CODE_IN_USE_UPIN;
        become(SEC_REQ_UPIN, SEC_REQ_UPUK);
        required(SEC_CODE_UPUK);
    } else if (service == 0x05 && status == 0x27 && b4 == 7) {
        become(SEC_REQ_PIN, SEC_REQ_PUK);
        required(SEC_CODE_PUK);
    } else if (service == 0x05 && ((status == 0x27 && b4 == 6) || status == 0x05 || status == 0x07)) {
        s->card_state = b5 == 2 ? 31 : b5 == 3 ? 30 : 26;
        state(s->card_state);
    } else if (service == 0x05 && status == 0x27) {
        state(SEC_NO_VALUE);
    } else if (service == 0x05 && status == 0x06) {
        s->card_state = 22;
        state(22);
    } else if (service == 0x0D && (status == 0x01 || status == 0x0B)) {
        reported();
        if (!s->started) {
            if (!s->identity_requested) {
                s->identity_requested = 1;
                if (std::uint8_t* m = NewMessage(4)) {
                    m[1] = 0x1D;
                    m[2] = 0x2D;
                    ToSim(s, m);
                }
            }
        } else {
            state(17);
        }
    } else if (service == 0x96 && (status == 0x96 || status == 0x97 || status == 0x98)) {
        s->sim_state = SEC_SIM_STATE_SERVICE_96;
        state(SEC_NO_VALUE);
    }
}

void FactoryRestore(const std::uint8_t* p, std::uint32_t n) {
    if (n < 3 || p[2] != 0xFF) return;
    WriteByte(SEC_PMM_SETTINGS, 0, 0);
    WriteByte(SEC_PMM_SETTINGS, 1, 0);
    char code[SEC_STORED_CODE];
    DefaultCode(code);
    WriteRecord(SEC_PMM_CODE, 0, code, SEC_STORED_CODE);
    const std::uint8_t zero[SEC_KNOWN_SIMS * SEC_IMSI_BYTES] = {};
    WriteRecord(SEC_PMM_KNOWN_SIMS, 0, zero, sizeof zero);
}

// ---- Message traces ----

const char* NameOf(std::uint16_t key) {
    switch (key) {
    case 0x0801: return "SEC_CODE_STATE_REQ";
    case 0x0804: return "SEC_CODE_CHANGE_REQ";
    case 0x0807: return "SEC_CODE_VERIFY_REQ";
    case 0x080A: return "SEC_CODE_GET_REQ";
    case 0x080D: return "SEC_CODE_GET_CANCEL_REQ";
    case 0x0811: return "SEC_STATE_REQ";
    case 0x08F0: return "COMMON_MESSAGE";
    case 0x0902: return "SIM_PIN_VERIFY_RESP";
    case 0x0904: return "SIM_PIN_CHANGE_RESP";
    case 0x0906: return "SIM_PIN_ENABLE_RESP";
    case 0x0908: return "SIM_PIN_UNBLOCK_RESP";
    case 0x090A: return "SIM_PIN_STATE_GET_RESP";
    case 0x091E: return "SIM_IMSI_RESP";
    case 0x093C: return "SIM_IMSI_EQUAL_RESP";
    case 0x09EF: return "SIM_IND";
    case 0x3001: return "RSF_FACT_REST_IND";
    default: return nullptr;
    }
}

unsigned TracedBytes(std::uint16_t key) {
    switch (key) {
    case 0x0801: case 0x0902: case 0x0904: case 0x0906: case 0x0908: case 0x090A: case 0x093C: return 2;
    case 0x09EF: return 3;
    case 0x091E: return 4;
    default: return NameOf(key) ? 1 : 2;
    }
}

void TraceMessage(std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    const char* name = NameOf(key);
    std::string line = std::string("Security trace: ") + (name ? name : "UNRECOGNIZED_MESSAGE");
    Trace(line.c_str());
    TraceF("Security trace: KMF->Message_id = %d", p[1]);
    const unsigned count = TracedBytes(key);
    for (unsigned i = 0; i < count && 2 + i < n; ++i)
        TraceF("Security trace: KMF->data[%d] = %d", static_cast<int>(i), p[2 + i]);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&Security_Class, o, id, a1, a2, a3);
    SecurityServer* s = Self(o);
    s->card_state = SEC_CARD_SIM_UNKNOWN;
    s->identity_requested = 0;
    s->level = 0;
    s->required = 0;
    s->started = 0;
    s->power_on_lock = 0;
    s->code_in_use = SEC_CODE_IN_USE_UNKNOWN;
    std::memset(s->imsi, 0, sizeof s->imsi);
    s->timer = 0;
    s->lockout = 0;
    for (SecPending& p : s->pending) p = SecPending{};
    s->pending_count = 0;
    s->next_sim_tid = 0;
    s->query_requester = nullptr;
    s->query_transaction = 0;
    s->query_type = 0;
    s->sim_state = SEC_SIM_STATE_INITIAL;
    s->startup_reason = g_sources.startup_mode ? g_sources.startup_mode() : 0;
    const std::uint8_t target = g_sources.mtc_target_state ? g_sources.mtc_target_state() : 0;
    const std::uint8_t current = g_sources.mtc_state ? g_sources.mtc_state() : 0;
    TraceValues("Security boot trace: startup_reason", &s->startup_reason, 1);
    TraceValues("Security boot trace: mtc_target_state", &target, 1);
    TraceValues("Security boot trace: mtc_current_state", &current, 1);
    if (target == 2 && s->startup_reason == 13) s->startup_reason = 2;
    return r;
}

void Finish(SecurityServer* s) {
    if (s->timer) g_port->timer_delete(s->timer);
    s->timer = 0;
    for (std::uint8_t i = 0; i < s->pending_count; ++i) Release(s->pending[i].requester);
    s->pending_count = 0;
    Release(s->query_requester);
    s->query_requester = nullptr;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    Finish(Self(o));
    return ooc_send_super(&Security_Class, o, id, a1, a2, a3);
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord TimerExpiry(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    SecurityServer* s = Self(o);
    s->lockout = 0;
    WriteByte(SEC_PMM_WRONG_CODES, 0, 0);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SecurityServer* s = Self(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    if (n < 2) {
        Trace("Security: message shorter than its id, dropped");
        CM_KMFMes_Free(p);
        return 0;
    }
    const std::uint16_t key = a3 ? static_cast<std::uint16_t>(a3)
                                 : static_cast<std::uint16_t>(
                                       zn_resource(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p))) << 8 |
                                       p[1]);
    TraceMessage(key, p, n);
    const bool sim_answer = (key >> 8) == SEC_SIM_RESOURCE && key != 0x09EF && key != 0x091E && key != 0x093C;
    if ((sim_answer || key == 0x09EF) && NameOf(key) && n < 4) {
        Trace("Security: SIM message too short, dropped");
    } else {
        switch (key) {
        case 0x0801: StateReq(s, sender, p); break;
        case 0x0804: ChangeReq(s, sender, p); break;
        case 0x0807: VerifyReq(s, sender, p); break;
        case 0x080A: GetReq(s, sender, p); break;
        case 0x080D: CancelReq(s, sender, p); break;
        case 0x0811: SecStateReq(s, sender, p); break;
        case 0x08F0: CommonMessage(s, sender, p, n); break;
        case 0x0902: VerifyResp(s, p); break;
        case 0x0904: ChangeResp(s, p); break;
        case 0x0906: EnableResp(s, p); break;
        case 0x0908: UnblockResp(s, p); break;
        case 0x090A: StateGetResp(s, p); break;
        case 0x091E: ImsiResp(s, p, n); break;
        case 0x093C:
            if (n < 4) Trace("Security: SIM message too short, dropped");
            else IdentityCheck(s, p[3]);
            break;
        case 0x09EF: SimInd(s, p, n); break;
        case 0x3001: FactoryRestore(p, n); break;
        default: NotIdentified(s, sender, p, 0); break;
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},  {OOC_FINALIZE, Finalise},     {CL_MESSAGE_IN, MessageIn},
    {CL_START, Nothing},         {CL_ACTIVATION_COMPLETE, Nothing}, {CL_DEACTIVATE, Nothing},
    {CM_TIMER_EXPIRY, TimerExpiry}, {0, nullptr},
};

// Registered in the running task (a phone run of a test before leaves its
// index behind).
bool Registered() { return g_registered && CM_ComMgr_Record(&g_server) != nullptr; }

}  // namespace

const OocClass Security_Class = {&Security_Class, &ConnLayer_Class, kEvents, 7, sizeof(SecurityServer), "Security"};

void security_server_init(SecurityServer* server) {
    std::memset(static_cast<void*>(server), 0, sizeof *server);
    server->cl = ConnLayer{&Security_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    ooc_send0(server, OOC_CONSTRUCT);
    server->timer = g_port->timer_create(server);
    // A waiting period cut short by a power-off starts again in full.
    if (ReadByte(SEC_PMM_WRONG_CODES, 0) >= SEC_WRONG_CODES_LOCK) {
        Trace("Security: Sec code timer started at startup");
        LockoutStart(server);
    }
}

void* security_server_create(std::uint16_t object) {
    if (Registered()) return &g_server;
    g_registered = false;
    security_server_init(&g_server);
    if (CM_ComMgr_Register(&g_server, object, ZN_SECURITY) != object) {
        Trace("Security: registration refused");
        if (CM_ComMgr_Record(&g_server)) CM_ComMgr_Unregister(&g_server);
        Finish(&g_server);
        return nullptr;
    }
    static const std::uint16_t events[] = {0};
    static const std::uint16_t indications[] = {0xFFFF, 0x09EF, 0x3001, 0};
    static const std::uint16_t* lists[] = {events, indications, nullptr};
    CM_ComMgr_SetSubscriptions(&g_server, lists);
    CM_ComMgr_SetReady(&g_server);
    g_registered = true;
    return &g_server;
}

SecurityServer* security_server_instance() { return Registered() ? &g_server : nullptr; }

void security_server_delete() {
    if (!Registered()) return;
    Finish(&g_server);
    CM_ComMgr_Unregister(&g_server);
    g_registered = false;
}

void security_server_sources_set(const SecurityServerSources* sources) {
    g_sources = sources ? *sources : kDefaultSources;
}

void security_server_port_set(const SecurityServerPort* port) { g_port = port ? port : &kDefaultPort; }

void security_server_startup_mode_use(std::uint8_t (*startup_mode)()) { g_startup_mode = startup_mode; }
