/*
 * Adds GSM set-up, answering, phonebook names, emergency lists and repeat restrictions to the base
 * CallServer, and passes other events up through Super. Messages arrive in MessageIn, network
 * events in NetworkEvent. A request that must wait for a hold, a release or the fixed-dialling
 * answer is parked with call_server_defer, and for set-ups base.phase says what it waits for; the
 * event ending the wait takes it out and runs it. The function that ends a request frees its
 * payload and releases its requester. base.restriction collects the reasons to refuse an ordinary
 * set-up.
 */
#include "gsm_call_server.h"

#include "gsm_call_dtmf.h"

#include <cstring>

#include "call_msg.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "cs_call_event.h"
#include "kmf_msg.h"
#include "kmf_name.h"
#include "kmf_params.h"
#include "os_mem.h"

namespace {

// The one server object; gsm_call_server() hands it out only once its initialisation has
// succeeded.
GSMCallServer g_server;
bool g_created = false;
// Read by FieldsInit, so it has to be set before the server is initialised.
const CallRepeatTimerOps* g_repeat_timers = nullptr;
int (*g_send)(std::uint8_t resource, void* sender, std::uint8_t* msg) = CM_ComMgr_SendToResource;

// The static default values the set-up record points to.
const std::uint8_t kNormalDefault = 0;
const std::uint8_t kEmergencyDefault = 0;

constexpr std::uint8_t kEmergencyMode = 11;
// Modes 11 and 13 both mark an emergency call. The call record keeps 11; 13 goes out only in the
// indication, when the request came in toolkit mode.
constexpr std::uint8_t kEmergencyFromToolkitMode = 13;
constexpr std::uint8_t kLine2Mode = 6;

// The same address serves as GSMCallServer, as CallServer and as the event system's object, so
// `base` has to stay the first member. FieldsInit relies on this too.
GSMCallServer* Self(void* o) { return static_cast<GSMCallServer*>(o); }
CallServer* Base(GSMCallServer* s) { return &s->base; }
const OocClass* ClassOf() { return &GSMCallServer_Class; }

// Starts the lookup above GSMCallServer, so a handler can pass its own event on without being
// called again.
OocWord Super(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(ClassOf(), o, id, a1, a2, a3);
}

// Builds a payload from literal bytes. It returns null when no message could be had, so a caller
// that writes into the result or reads it has to test it first.
std::uint8_t* Raw(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return nullptr;
    std::size_t i = 0;
    for (std::uint8_t b : bytes) m[i++] = b;
    return m;
}

// `m` belongs to the sending function afterwards. A null `m` is skipped, so a builder's result can
// be passed in directly.
void SendTo(GSMCallServer* s, std::uint8_t resource, std::uint8_t* m) {
    if (m) g_send(resource, s, m);
}

// Gives back one reference. Requests the server makes of itself have no requester, hence the test.
void Release(void* requester) {
    if (requester) ooc_send0(requester, CL_RELEASE);
}

std::uint32_t Length(const std::uint8_t* p) { return call_server_payload_length(p); }

bool PauseOrWait(ucs2_char c) { return c == 'p' || c == 'w' || c == 'P' || c == 'W'; }

// Id 0 and ids past the table give null, so the active, held and waiting ids can be passed in as
// they are, with 0 standing for no call.
CallServerCall* Call(GSMCallServer* s, std::uint8_t id) {
    return id >= 1 && id <= CALL_SRV_CALLS ? Base(s)->calls[id] : nullptr;
}

bool AnyCall(GSMCallServer* s) {
    for (std::uint8_t id = 1; id <= CALL_SRV_CALLS; ++id)
        if (Base(s)->calls[id]) return true;
    return false;
}

void ExtensionFree(GSMCallServer* s) {
    // The pointer is cleared after the free, so the several paths that end a set-up may each call
    // this.
    if (s->extension) os_block_dealloc(s->extension);
    s->extension = nullptr;
}

// ---- Refusals ----

// CALL_TERMINATED_RESP to the requester; the per-call restriction bits are
// cleared, the phase is idle again and the reference is released.
void Refuse(GSMCallServer* s, void* requester, std::uint8_t transaction, std::uint8_t call_id, std::uint8_t cause) {
    // The request's payload is not freed here; it stays with the caller.
    call_server_refuse(Base(s), requester, transaction, call_id, cause);
    // Bits outside GSM_CALL_RESTRICT_PER_CALL stay set and refuse the next ordinary set-up as
    // well.
    Base(s)->restriction &= static_cast<std::uint16_t>(~GSM_CALL_RESTRICT_PER_CALL);
    Base(s)->phase = CALL_PHASE_IDLE;
    Release(requester);
}

// ---- Phonebook ----

// The name request for `number` (8-bit or UCS-2 given as UCS-2).
void AskName(GSMCallServer* s, const ucs2_char* number, std::uint8_t transaction) {
    std::uint8_t* m = kmf_name_msg_build(number);
    if (!m) return;
    // The answer brings this byte back, and PhonebookAnswerIn chooses by it what the answer is
    // for.
    m[0] = transaction;
    SendTo(s, GSM_CALL_PHONEBOOK_RESOURCE, m);
}

// The fixed-dialling check: the name request's form with the header bytes
// 1, 3, 0, 1, 0, 7 and the number (with the presentation's prefix).
void AskFixedDialling(GSMCallServer* s, const ucs2_char* number, std::uint32_t length, std::uint8_t presentation) {
    // Room for a prefix of 4 characters, 48 of the number and the terminator; a longer number is
    // cut. For example, 0123 with the identity withheld becomes #31#0123, 8 characters.
    ucs2_char text[4 + 48 + 1] = {};
    std::uint32_t n = 0;
    const char* prefix = presentation == CALL_PRESENTATION_SHOWN_CALL       ? "*31#"
                         : presentation == CALL_PRESENTATION_WITHHELD_CALL ? "#31#"
                                                                            : "";
    for (; *prefix; ++prefix) text[n++] = static_cast<unsigned char>(*prefix);
    for (std::uint32_t i = 0; i < length && i < 48; ++i) text[n++] = number[i];
    text[n] = 0;
    std::uint8_t* m = kmf_name_msg_build(text);
    if (!m) return;
    m[0] = GSM_CALL_PB_FDN_CHECK;
    static const std::uint8_t kHeader[6] = {1, 3, 0, 1, 0, 7};
    std::memcpy(m + 2, kHeader, sizeof kHeader);
    // The header's size depends on byte 1, so the size byte is found from there. It is written
    // only if the payload has at least `at` + 10 bytes, which keeps index `at` + 9 inside.
    const std::uint32_t at = kmf_msg_header_size(m[1]);
    if (at + 10 <= Length(m)) m[at + 9] = 0;  // the size byte
    SendTo(s, GSM_CALL_PHONEBOOK_RESOURCE, m);
}

// What a phonebook answer says: its name (or null), whether it holds
// sub-block 0x0F, and the caller data of its record sub-block.
struct PhonebookAnswer {
    // A block of its own that belongs to whoever called ReadPhonebook; each caller has to free it,
    // even when it has no use for the name.
    ucs2_char* name = nullptr;
    bool refused = false;
    bool has_record = false;
    // Two single bytes, then a 16-bit value in the processor's byte order.
    std::uint8_t data[4] = {};
};

// Reads the answer twice: as a general message for sub-block 0x0F and the caller data, and as a
// name record for the name. Both parse results are freed here, so just the copied name leaves the
// function.
PhonebookAnswer ReadPhonebook(const std::uint8_t* p) {
    PhonebookAnswer a;
    kmf_msg_node* msg = nullptr;
    if (kmf_msg_parse(p, &msg) == 1 && msg) {
        a.refused = kmf_sb_find(msg, 0x0F, nullptr) != nullptr;
        if (kmf_sb_node* record = kmf_sb_find(msg, KMF_SB_SEQUENCE, nullptr)) {
            a.has_record = true;
            std::memcpy(a.data, kmf_sb_bytes(record) + 8, 4);
        }
    }
    if (msg) kmf_msg_node_free(msg);
    if (kmf_name_record* r = kmf_name_msg_parse(p, false, false)) {
        // An empty name is left out, so a non-null `name` has at least one character.
        if (r->name && r->name[0]) {
            const std::uint32_t n = ucs2_strlen(r->name);
            a.name = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
            if (a.name) std::memcpy(a.name, r->name, (n + 1) * sizeof(ucs2_char));
        }
        kmf_name_record_free(r);
    }
    return a;
}

// ---- Indications ----

ucs2_char* Ucs2Of8Bit(const char* text, std::uint8_t* length) {
    // Null counts as an empty text. A text of 300 characters is cut to 255, so that its length
    // fits the byte. Even an empty text gets a block, so callers test the length and free the
    // block in either case.
    const std::size_t n = text ? std::strlen(text) : 0;
    const std::uint8_t count = static_cast<std::uint8_t>(n > 255 ? 255 : n);
    auto* out = static_cast<ucs2_char*>(os_block_alloc((count + 1u) * sizeof(ucs2_char)));
    if (!out) {
        *length = 0;
        return nullptr;
    }
    // Going through unsigned char keeps high characters positive: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[count] = 0;
    *length = count;
    return out;
}

void IncomingInd(GSMCallServer* s, const PhonebookAnswer* answer) {
    // With a waiting call, that is the one being announced. A call that came in alone was made the
    // active one, so it is found second.
    CallServerCall* call = Call(s, Base(s)->waiting_call);
    if (!call) call = Call(s, Base(s)->active_call);
    if (!call) return;
    if (answer && answer->name) {
        call_server_call_name_set(call, answer->name, static_cast<std::uint8_t>(ucs2_strlen(answer->name)));
        call->name_attribute = 0;
    }
    CallMsgIncoming m{};
    m.transaction = 0;
    m.id = CALL_INCOMING_IND;
    m.call_id = call->call_id;
    m.call_mode = call->call_mode;
    m.first_length = call->number_length;
    m.first = call->number;
    m.second_length = call->name_length;
    m.second = call->name;
    m.sb_count = 2;
    CallSbCallInfo info{};
    info.id = CALL_SB_CALL_INFO;
    info.length = static_cast<std::uint8_t>(call_sb_call_info_len(0, 0));
    info.number_attribute = call->caller_number_attribute;
    info.name_attribute = call->name_attribute;
    info.from_network = 1;
    // Without a phonebook record this byte is 0, and so are the caller bytes below.
    info.phonebook_byte = answer && answer->has_record ? answer->data[0] : 0;
    info.call_attribute = call->call_attribute;
    // The caller information as its wire image (8 bytes with the two fill
    // bytes), which the codec copies as it is.
    std::uint8_t caller[CALL_SB_CALLER_INFO_LEN] = {CALL_SB_CALLER_INFO, CALL_SB_CALLER_INFO_LEN};
    if (answer && answer->has_record) {
        std::uint16_t value;
        std::memcpy(&value, answer->data + 2, 2);
        caller[2] = answer->data[0];
        caller[3] = answer->data[1];
        // The value goes out with its high byte first: 0x1234 is sent as 0x12, 0x34.
        caller[4] = static_cast<std::uint8_t>(value >> 8);
        caller[5] = static_cast<std::uint8_t>(value);
    }
    call_server_indicate(Base(s), call_msg_pack2(0, &m, &info, caller));
}

// CALL_CONNECTED_IND of a call of the phone (with the dialled extension).
void ConnectionInd(GSMCallServer* s, CallServerCall* call, bool with_number, std::uint8_t transaction,
                   bool with_extension) {
    CallMsgConnected m{};
    m.transaction = transaction;
    m.id = CALL_CONNECTED_IND;
    m.call_id = call->call_id;
    m.call_mode = call->call_mode;
    static ucs2_char kEmpty[1] = {0};
    m.number_length = with_number ? call->number_length : 0;
    // The pointer is never null: a call reported without its number gets an empty text and length
    // 0.
    m.number = with_number && call->number ? call->number : kEmpty;
    m.sb_count = 1;
    CallSbCallInfo info{};
    info.id = CALL_SB_CALL_INFO;
    // The sub-block's size includes the extension, so `length`, `extension_length` and the text
    // all have to come from this one value.
    const std::uint8_t ext = with_extension && s->extension ? static_cast<std::uint8_t>(ucs2_strlen(s->extension)) : 0;
    info.length = static_cast<std::uint8_t>(call_sb_call_info_len(ext, 0));
    info.number_attribute = call->caller_number_attribute;
    info.name_attribute = call->name_attribute;
    info.from_network = call->from_network;
    info.extension_length = ext;
    info.extension = ext ? s->extension : nullptr;
    info.call_attribute = call->call_attribute;
    call_server_indicate(Base(s), call_msg_pack_one(0, &m, &info));
}

// Finishes an outgoing call whose connection came as CS_CODE_NUMBER, either at once or after the
// phonebook has answered with a name.
void Connected(GSMCallServer* s, CallServerCall* call, bool with_number) {
    // Has to come before ExtensionFree, since the indication carries the dialled extension. Taking
    // the transaction links the indication to the CALL_CREATE_REQ that CreateRequest stored.
    ConnectionInd(s, call, with_number, call_server_tid_take(Base(s), CALL_CREATE_REQ), true);
    ExtensionFree(s);
    call->state = CALL_STATE_ACTIVE;
    call->sub_state = CALL_SUB_NONE;
    call->pending = CALL_OP_NONE;
    ooc_send1(s, GSM_CALL_EV_REPEAT_CONNECTED, call->call_id);
    if (CallServerCall* held = Call(s, Base(s)->held_call)) {
        // This call was put on hold to make room for the one now connected. Its special sub-state
        // has served its purpose, and it is an ordinary held call from here on.
        if (held->sub_state == CALL_SUB_HELD_FOR_NEW) {
            held->sub_state = CALL_SUB_NONE;
            call_server_state_copy(Base(s), held->call_id);
        }
    }
}

// ---- Set-up ----

// The set-up record to the network (event 0x42B7), then CALL_CREATE_INITIATED_IND.
void StartCall(GSMCallServer* s, void* requester, const CallMsgCreate& m, const CallSbCreateInfo* info,
               const CallSbName* name, std::uint32_t number_length, bool emergency) {
    // Asked before the allocation below, as the new call itself would otherwise count and the
    // status for the first call would not go out.
    if (!AnyCall(s)) call_server_status_ind(Base(s), 1);
    const std::uint8_t id = call_server_call_alloc(Base(s));
    // With a full table the request ends here. Refuse releases the requester, while the payload
    // behind `m` is still the caller's to free.
    if (id == 0) {
        Refuse(s, requester, m.transaction, 0, 0x80);
        return;
    }
    Base(s)->active_call = id;
    CallServerCall* call = Call(s, id);

    GsmCallSetupRecord rec{};
    auto* text = static_cast<char*>(os_block_alloc(number_length + 1));
    if (text) {
        // The network takes 8-bit text, so a character of 0x100 or above is replaced by a question
        // mark.
        for (std::uint32_t i = 0; i < number_length; ++i)
            text[i] = m.number[i] < 0x100 ? static_cast<char>(m.number[i]) : '?';
        text[number_length] = 0;
    }
    rec.number = text;
    rec.call_id = id;
    if (emergency) {
        rec.default_value = &kEmergencyDefault;
        rec.network_value = 0xFFFF;
        rec.network_byte = 1;
        rec.presentation = 0;
        rec.call_type = gsm_call_type_of_mode(kEmergencyMode);
        rec.line = 3;
    } else {
        rec.default_value = &kNormalDefault;
        const std::uint16_t v = info ? info->network_value : 0;
        // 0 stands for no choice and becomes 0xFFFF, 0x8000 becomes 0xFFFE, and other values such
        // as 0x1234 pass unchanged.
        rec.network_value = v == 0 ? 0xFFFF : v == 0x8000 ? 0xFFFE : v;
        rec.network_byte = info ? info->network_byte : 0;
        rec.presentation = gsm_call_presentation(info ? info->presentation : 0);
        rec.call_type = gsm_call_type_of_mode(m.call_mode);
        rec.line = m.call_mode == kLine2Mode ? 4 : 3;
    }
    // The record lies on the stack and its text is freed on the next line, so SetupEvent and the
    // network's select have to finish with both before this returns.
    ooc_send1(s, GSM_CALL_EV_SETUP, ooc_ptr(&rec));
    if (text) os_block_dealloc(text);

    // The call record and CALL_CREATE_INITIATED_IND.
    std::uint8_t mode = m.call_mode;
    // The indicated mode and the stored mode can differ. An emergency call asked for in toolkit
    // mode is indicated as 13 and stored as 11; an ordinary toolkit call is indicated as such and
    // stored as a voice call.
    std::uint8_t stored = mode;
    if (emergency) {
        mode = m.call_mode == CALL_MODE_SIM_TOOLKIT ? kEmergencyFromToolkitMode : kEmergencyMode;
        stored = kEmergencyMode;
    } else if (mode == CALL_MODE_SIM_TOOLKIT) {
        stored = CALL_MODE_VOICE;
    }
    // Toolkit calls are indicated without their number; the call record still gets it.
    const bool hide = mode == CALL_MODE_SIM_TOOLKIT || mode == kEmergencyFromToolkitMode;
    call->previous_state = call->state;
    call->state = CALL_STATE_OUTGOING;
    call_server_call_number_set(call, m.number, static_cast<std::uint8_t>(number_length));
    const bool has_name = name && name->id == CALL_SB_NAME;
    if (has_name && name->name) {
        call_server_call_name_set(call, name->name, name->name_length);
        call->name_attribute = name->name_attribute;
    }
    CallMsgIncoming ind{};
    ind.transaction = m.transaction;
    ind.id = CALL_CREATE_INITIATED_IND;
    ind.call_id = id;
    ind.call_mode = mode;
    static ucs2_char kEmpty[1] = {0};
    ind.first_length = hide ? 0 : static_cast<std::uint8_t>(number_length);
    ind.first = hide ? kEmpty : m.number;
    // The number handed in ends before the extension, so the part dialled after it is reported
    // separately here.
    ind.second_length = s->extension ? static_cast<std::uint8_t>(ucs2_strlen(s->extension)) : 0;
    ind.second = ind.second_length ? s->extension : nullptr;
    ind.sb_count = has_name ? 1 : 0;
    call_server_indicate(Base(s), has_name ? call_msg_pack_one(0, &ind, name) : call_msg_pack1(0, &ind));
    call->call_mode = stored;
    // Both ways out of this function leave the phase idle and the requester released.
    Base(s)->phase = CALL_PHASE_IDLE;
    Release(requester);
}

void Defer(GSMCallServer* s, void* requester, std::uint8_t* request, bool front = true) {
    // The key is rebuilt from byte 1 of the request, so that whoever takes it out later can tell a
    // set-up from an answer. The queue then owns request and requester. If it refuses them, both
    // are ended here, so the caller must not touch the request again in either case.
    CallDeferredRequest r{requester, request, static_cast<OocWord>(CALL_RESOURCE << 8 | request[1])};
    if (!call_server_defer(Base(s), front, r)) {
        Refuse(s, requester, request[0], 0, GSM_CALL_CAUSE_NO_SECOND_CALL);
        CM_KMFMes_Free(request);
    }
}

void ReleaseAllCalls(GSMCallServer* s, std::uint8_t cause) {
    std::uint8_t* m = Raw({0, CALL_RELEASE_REQ, CALL_ID_ALL, cause});
    if (!m) return;
    // Marks the requests as the server's own. The payload stays with this function, which uses it
    // twice and then frees it.
    Base(s)->internal_dispatch = 1;
    call_server_release_request(Base(s), nullptr, m);
    if (Base(s)->waiting_call) {
        // The waiting call gets a request of its own, in the same payload with just the id in byte
        // 2 changed.
        m[2] = Base(s)->waiting_call;
        call_server_release_request(Base(s), nullptr, m);
    }
    Base(s)->internal_dispatch = 0;
    CM_KMFMes_Free(m);
}

void EmergencySetup(GSMCallServer* s, void* requester, std::uint8_t* request);
void NormalSetup(GSMCallServer* s, void* requester, std::uint8_t* request);
void ReleaseAllReleasing(GSMCallServer* s, void* requester, std::uint8_t transaction, std::uint8_t call_id,
                         bool internal);

// Holds an unpacked set-up request and frees its texts when it goes out of scope, so the early
// returns of the set-up functions need no clean-up of their own. It must not be copied, since both
// copies would free the same texts.
struct Unpacked {
    CallMsgCreate m{};
    CallSbCreateInfo info{};
    CallSbName name{};
    bool ok = false;
    explicit Unpacked(const std::uint8_t* p) { ok = call_msg_unpack_create(p, Length(p), &m, &info, &name); }
    ~Unpacked() {
        if (ok) {
            call_msg_create_texts_free(&m);
            call_sb_name_texts_free(&name);
        }
    }
    // A sub-block counts only if the message has that many and the id is the expected one;
    // otherwise null is returned and the caller uses its defaults.
    const CallSbCreateInfo* Info() const { return m.sb_count >= 1 && info.id == CALL_SB_CREATE_INFO ? &info : nullptr; }
    const CallSbName* Name() const { return m.sb_count >= 2 && name.id == CALL_SB_NAME ? &name : nullptr; }
};

// Sets up an emergency call, which needs an empty table. With calls present the request is parked
// and the calls are released; NetworkEvent brings it back here when the last one is gone. The
// restriction word is not looked at.
void EmergencySetup(GSMCallServer* s, void* requester, std::uint8_t* request) {
    Unpacked u(request);
    if (!u.ok) {
        Refuse(s, requester, request[0], 0, GSM_CALL_CAUSE_BAD_NUMBER);
        CM_KMFMes_Free(request);
        return;
    }
    const std::uint8_t mode = u.m.call_mode;
    if (mode != 5 && mode != 6 && mode != CALL_MODE_SIM_TOOLKIT) {
        Refuse(s, requester, u.m.transaction, 0, GSM_CALL_CAUSE_EMERGENCY_MODE);
        CM_KMFMes_Free(request);
        return;
    }
    if (AnyCall(s)) {
        // Phase and deferral come before the release, so that a call ending during the release
        // already finds both and can start the set-up.
        Base(s)->phase = CALL_PHASE_EMERGENCY;
        Defer(s, requester, request);
        ReleaseAllCalls(s, GSM_CALL_CAUSE_EMERGENCY_RELEASE);
        return;
    }
    ExtensionFree(s);
    // The create info is left out because StartCall uses fixed values for an emergency. The number
    // goes out whole, with no extension split off.
    StartCall(s, requester, u.m, nullptr, u.Name(), u.m.number_length, true);
    CM_KMFMes_Free(request);
}

// Sets up an ordinary call, and may be run more than once for one request. The first run can park
// it behind a hold or a release, after which HoldEnd or ContinueDeferred calls this again with the
// same payload.
void NormalSetup(GSMCallServer* s, void* requester, std::uint8_t* request) {
    Unpacked u(request);
    if (!u.ok || u.m.number_length == 0) {
        Refuse(s, requester, request[0], 0, GSM_CALL_CAUSE_BAD_NUMBER);
        CM_KMFMes_Free(request);
        return;
    }
    CallServer* b = Base(s);
    CallServerCall* active = Call(s, b->active_call);
    CallServerCall* held = Call(s, b->held_call);
    const bool releasing =
        (active && active->state == CALL_STATE_RELEASING) || (held && held->state == CALL_STATE_RELEASING);
    // Phase RELEASE_FOR_NEW means the request has already waited for a release, so it goes on now
    // instead of being parked again.
    if (b->phase == CALL_PHASE_RELEASE_FOR_NEW || !releasing) {
        if (active) {
            // Only an active speech call (mode 5 or 6) with nothing on hold can be put aside for a
            // second call. In any other case with an active call the set-up is refused.
            if (active->state == CALL_STATE_ACTIVE && (active->call_mode == 5 || active->call_mode == 6) && !held) {
                b->phase = CALL_PHASE_HOLD_FOR_NEW;
                Defer(s, requester, request);
                std::uint8_t* hold = Raw({0, CALL_HOLD_REQ, active->call_id, 0});
                if (hold) {
                    // The flag stays set after the hold request returns, because the network's
                    // answer comes later. HoldEnd or InternalHoldRefused clears it, and until then
                    // a rejection is taken as one of this hold.
                    b->internal_dispatch = 1;
                    call_server_hold_request(b, nullptr, hold);
                    CM_KMFMes_Free(hold);
                }
                return;
            }
            Refuse(s, requester, u.m.transaction, 0, GSM_CALL_CAUSE_NO_SECOND_CALL);
            CM_KMFMes_Free(request);
            return;
        }
    } else {
        b->phase = CALL_PHASE_RELEASE_FOR_NEW;
        Defer(s, requester, request);
        // Called as internal, so there is no refusal if nothing was releasing and no requester to
        // release.
        ReleaseAllReleasing(s, nullptr, 0, CALL_ID_ALL, true);
        return;
    }

    // The number and the dialled extension.
    const std::uint32_t k = gsm_call_number_split(u.m.number, u.m.number_length);
    if (PauseOrWait(u.m.number[0])) b->restriction |= GSM_CALL_RESTRICT_PAUSE_FIRST;
    ExtensionFree(s);
    if (k < u.m.number_length) {
        const std::uint32_t n = u.m.number_length - k;
        s->extension = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
        if (s->extension) {
            std::memcpy(s->extension, u.m.number + k, n * sizeof(ucs2_char));
            s->extension[n] = 0;
        }
    }
    // The repeat list compares numbers without the extension, cut to its own maximum. The zeroed
    // array supplies the terminator.
    ucs2_char number[CALL_REPEAT_NUMBER_MAX + 1] = {};
    ucs2_strncpy(number, u.m.number, k < CALL_REPEAT_NUMBER_MAX ? k : CALL_REPEAT_NUMBER_MAX);
    b->restriction |= call_repeat_check(&s->repeat, number);
    // All reasons are collected in the word before the decision, and gsm_call_restriction_cause
    // then picks which of them is reported.
    if (gsm_call_type_of_mode(u.m.call_mode) == 0) b->restriction |= GSM_CALL_RESTRICT_NO_CALL_TYPE;

    if (b->restriction == 0) {
        StartCall(s, requester, u.m, u.Info(), u.Name(), k, false);
    } else {
        // The extension was stored above for a call that will not take place.
        ExtensionFree(s);
        Refuse(s, requester, u.m.transaction, 0, gsm_call_restriction_cause(b->restriction));
    }
    // Neither StartCall nor Refuse frees the payload, so it is freed here for both branches.
    CM_KMFMes_Free(request);
}

// Sorts a new set-up request into refusal, emergency, direct set-up or fixed-dialling check.
// Whichever branch is taken also takes over the payload and the requester, so nothing may use them
// afterwards.
void CreateRequest(GSMCallServer* s, void* requester, std::uint8_t* request) {
    Unpacked u(request);
    if (!u.ok) {
        Refuse(s, requester, request[0], 0, GSM_CALL_CAUSE_BAD_NUMBER);
        CM_KMFMes_Free(request);
        return;
    }
    // Kept until the call connects, when the indication is sent with this transaction.
    call_server_tid_store(Base(s), CALL_CREATE_REQ, u.m.transaction);
    const std::uint8_t mode = u.m.call_mode;
    std::uint8_t cause = 0;
    // The order of these tests matters. The emergency check stands before those for network
    // service and terminal state, so an emergency number is set up even when either of these would
    // refuse. Number format and the modes that need an empty table are tested before it.
    if (u.m.number_length == 0 || PauseOrWait(u.m.number[0])) {
        cause = GSM_CALL_CAUSE_BAD_NUMBER;
    } else if ((mode == 1 || mode == 3 || mode == 8 || mode == 9) && (Base(s)->active_call || Base(s)->held_call)) {
        cause = GSM_CALL_CAUSE_MODE_NEEDS_NO_CALL;
    } else if (call_emergency_check(u.m.number, u.m.number_length, mode, Base(s)->network_code, s->sim_codes)) {
        EmergencySetup(s, requester, request);
        return;
    } else if (!s->network_service) {
        cause = GSM_CALL_CAUSE_NO_SERVICE;
    } else if (s->terminal_state == GSM_CALL_TERMINAL_REFUSES) {
        cause = GSM_CALL_CAUSE_TERMINAL_STATE;
    }
    if (cause) {
        Refuse(s, requester, u.m.transaction, 0, cause);
        CM_KMFMes_Free(request);
        return;
    }
    // With fixed dialling off, or in toolkit mode, no check by the phonebook is needed.
    if (!s->fixed_dialling || mode == CALL_MODE_SIM_TOOLKIT) {
        NormalSetup(s, requester, request);
        return;
    }
    // Just the part before the extension is checked, the same part that is later sent to the
    // network.
    AskFixedDialling(s, u.m.number, gsm_call_number_split(u.m.number, u.m.number_length),
                     u.Info() ? u.Info()->presentation : 0);
    // The phase is what makes PhonebookAnswerIn accept the answer; an answer that comes in another
    // phase is ignored.
    Base(s)->phase = CALL_PHASE_FDN_CHECK;
    Defer(s, requester, request);
}

// The deferred request, taken: continues the set-up of the phase.
void ContinueDeferred(GSMCallServer* s, bool emergency) {
    CallDeferredRequest r{};
    if (!call_server_defer_take(Base(s), &r)) return;
    if ((r.key & 0xFF) == CALL_ANSWER_REQ) {  // not a set-up: nothing to continue
        CM_KMFMes_Free(r.request);
        Release(r.requester);
        return;
    }
    // The set-up function now owns request and requester. It may end them or park them once more.
    if (emergency) EmergencySetup(s, r.requester, r.request);
    else NormalSetup(s, r.requester, r.request);
}

// ---- Release all releasing calls ----

void ReleaseAllReleasing(GSMCallServer* s, void* requester, std::uint8_t transaction, std::uint8_t call_id,
                         bool internal) {
    // Brings calls stuck in the releasing state to their end without waiting for the network, by
    // playing the release event and the guard timer's expiry to the server itself.
    CallServer* b = Base(s);
    bool found = false;
    // For these three ids the whole table is gone through; any other id is looked at alone.
    const bool all = call_id == CALL_ID_ACTIVE || call_id == CALL_ID_MPTY || call_id == CALL_ID_ALL;
    const unsigned first = all ? 1u : call_id, last = all ? CALL_SRV_CALLS : call_id;
    for (unsigned n = first; n <= last; ++n) {
        std::uint8_t id = static_cast<std::uint8_t>(n);
        CallServerCall* call = Call(s, id);
        if (!call || call->state != CALL_STATE_RELEASING) continue;
        found = true;
        // For such a call the network is asked to release it, and no event is made up.
        if (call->sub_state == CALL_SUB_RELEASED_AT_ONCE) {
            call_server_network().release(&id);
            continue;
        }
        auto* rec = static_cast<CsReleaseRecord*>(os_block_alloc(sizeof(CsReleaseRecord)));
        if (!rec) continue;
        rec->call_id = id;
        rec->cause = b->guard_cause;
        rec->text = nullptr;
        if (b->saved_diagnostic) {
            // The diagnostic is copied, because the handler of the event takes over the record
            // with its text while the saved one stays. A count byte of 5 means 6 bytes with the
            // count itself.
            const std::uint32_t n = b->saved_diagnostic[0] + 1u;
            rec->text = static_cast<std::uint8_t*>(os_block_alloc(n));
            if (rec->text) std::memcpy(rec->text, b->saved_diagnostic, n);
        }
        // In phase RELEASE_FOR_NEW this can start the deferred set-up from inside the loop, so the
        // table has to be read afresh in each round, as the Call above does.
        ooc_send(s, CALL_SRV_EV_NETWORK, CS_CODE_RELEASED, id, ooc_ptr(rec));
        ooc_send(s, CM_TIMER_EXPIRY, b->guard_timer, CALL_SRV_GUARD_USER, 0);
    }
    if (!found) {
        // A requester is told that nothing was releasing; the server's own call returns in
        // silence.
        if (!internal) Refuse(s, requester, transaction, call_id, GSM_CALL_CAUSE_NOTHING_RELEASING);
        return;
    }
    // Its expiry has been played above, so the real one must not follow.
    if (b->guard_timer) {
        call_server_port().timer_delete(b->guard_timer);
        b->guard_timer = 0;
    }
    if (!internal) Release(requester);
}

// ---- Answer ----

void AnswerCall(GSMCallServer* s, CallServerCall* call, std::uint8_t transaction) {
    // Accepts the call towards the network and responds to the client at once. The stored
    // transaction is used again for the later connected indication. The requester is left to the
    // caller, which still holds it.
    CsCallRequest r{0, call->call_id};
    call_server_network().connected(&r);
    call_server_tid_store(Base(s), CALL_ANSWER_REQ, transaction);
    call->pending = CALL_OP_ANSWER;
    call->state = CALL_STATE_ANSWERING;
    call_server_indicate(Base(s), Raw({transaction, CALL_ANSWER_RESP, call->call_id}));
}

void AnswerRequest(GSMCallServer* s, void* requester, std::uint8_t* request) {
    CallServer* b = Base(s);
    CallServerCall* active = Call(s, b->active_call);
    CallServerCall* waiting = Call(s, b->waiting_call);
    // Three cases: a waiting call with no active one is answered, an active call that is still
    // incoming is answered, and with both an active and a waiting call the active one has to be
    // held first.
    if (!active && waiting) {
        AnswerCall(s, waiting, request[0]);
    } else if (active && active->state == CALL_STATE_INCOMING) {
        AnswerCall(s, active, request[0]);
    } else if (active && waiting) {
        CallDeferredRequest r{requester, request, static_cast<OocWord>(CALL_RESOURCE << 8 | CALL_ANSWER_REQ)};
        if (call_server_defer(b, false, r)) {
            // An active call with an operation already pending gets no hold request on top; the
            // answer just stays deferred.
            if (active->pending == CALL_OP_NONE) {
                std::uint8_t* hold = Raw({0, CALL_HOLD_REQ, active->call_id, 0});
                if (hold) {
                    b->internal_dispatch = 1;
                    call_server_hold_request(b, nullptr, hold);
                    CM_KMFMes_Free(hold);
                }
            }
            return;
        }
    }
    // Reached when a call was answered, when there was none to answer and when the deferral was
    // refused. The request is finished in all three.
    CM_KMFMes_Free(request);
    Release(requester);
}

// A hold the server asked of itself was refused: the deferred request with it.
void InternalHoldRefused(GSMCallServer* s) {
    CallServer* b = Base(s);
    b->internal_dispatch = 0;
    CallDeferredRequest r{};
    // With nothing deferred only the flag had to be cleared.
    if (!call_server_defer_take(b, &r)) return;
    std::uint8_t id = 0;
    // The refusal of an answer names the call that was to be answered; a refused set-up has no
    // call yet and names 0.
    if ((r.key & 0xFF) == CALL_ANSWER_REQ) id = b->waiting_call ? b->waiting_call : b->active_call;
    Refuse(s, r.requester, r.request[0], id, GSM_CALL_CAUSE_HOLD_FAILED);
    CM_KMFMes_Free(r.request);
}

// The hold asked for a deferred request is done.
bool HoldEnd(GSMCallServer* s) {
    CallServer* b = Base(s);
    CallDeferredRequest r{};
    // False means that this was not a hold for a deferred request, and the caller passes the event
    // on to the base server.
    if (!b->deferred || !call_server_defer_take(b, &r)) return false;
    CallServerCall* active = Call(s, b->active_call);
    if (active) {
        // Example with call 1 active and call 2 waiting: a deferred answer ends with held 1,
        // active 2, waiting 0. For a deferred set-up with call 1 alone it ends with held 1, active
        // 0.
        b->held_call = active->call_id;
        if ((r.key & 0xFF) == CALL_ANSWER_REQ) {
            b->active_call = b->waiting_call;
            b->waiting_call = 0;
            if (CallServerCall* w = Call(s, b->active_call)) w->state = CALL_STATE_INCOMING;
            active->sub_state = CALL_SUB_HELD_FOR_WAITING;
        }
        if (b->phase == CALL_PHASE_HOLD_FOR_NEW) {
            // NormalSetup would hold or refuse again if it still found an active call.
            b->active_call = 0;
            active->sub_state = CALL_SUB_HELD_FOR_NEW;
        }
        active->state = CALL_STATE_HELD;
        active->pending = CALL_OP_NONE;
        call_server_state_copy(b, active->call_id);
    }
    // Cleared before the deferred request is run, since the server's own hold is over and a later
    // rejection must not be taken for it.
    b->internal_dispatch = 0;
    if ((r.key & 0xFF) == CALL_ANSWER_REQ) {
        if (CallServerCall* call = Call(s, b->active_call)) AnswerCall(s, call, r.request[0]);
        CM_KMFMes_Free(r.request);
        Release(r.requester);
    } else {
        NormalSetup(s, r.requester, r.request);
    }
    return true;
}

// ---- Network events ----

bool Outgoing(const CallServerCall* c) {
    // A call being released is judged by the state it was in before, so a call that fails before
    // connecting still counts as outgoing when its release is reported.
    return c->state == CALL_STATE_OUTGOING || c->state == CALL_STATE_ALERTING ||
           (c->state == CALL_STATE_RELEASING &&
            (c->previous_state == CALL_STATE_OUTGOING || c->previous_state == CALL_STATE_ALERTING));
}

void IncomingCall(GSMCallServer* s, std::uint8_t id, CsIncomingCallRecord* r) {
    CallServer* b = Base(s);
    CallServerCall* active = Call(s, b->active_call);
    CallServerCall* call = Call(s, id);
    // The call has to be in the table already. While another call is alerting, the new one is
    // turned away and its entry deleted.
    if ((active && active->state == CALL_STATE_ALERTING) || !call) {
        call_server_indicate(b, Raw({0, CALL_TERMINATED_RESP, id, CALL_CAUSE_TYPE_PHONE, GSM_CALL_CAUSE_NO_SECOND_CALL,
                                     0, 0}));
        if (call) call_server_call_delete(b, id);
        return;
    }
    // The call's own entry is left out; with it the table would never look empty.
    bool others = false;
    for (std::uint8_t i = 1; i <= CALL_SRV_CALLS; ++i)
        if (i != id && b->calls[i]) others = true;
    if (!others) call_server_status_ind(b, 1);
    // The network's record: `call_type` is the call mode (5 for speech),
    // `mode` the caller number attribute.
    call->call_mode = r->line == 1 ? kLine2Mode : r->call_type;
    call->caller_number_attribute = r->mode;
    call->call_attribute = r->entry_flag;
    call->from_network = 1;
    // The network's own name is stored first; a name from the phonebook replaces it later in
    // IncomingInd.
    if (r->name_absent == 0 && r->name) {
        std::uint8_t n = 0;
        if (ucs2_char* name = Ucs2Of8Bit(r->name, &n)) {
            call_server_call_name_set(call, name, n);
            os_block_dealloc(name);
        }
    }
    // A call that comes in alone becomes the active one. With any other call in the table, even
    // one on hold, it becomes the waiting one.
    if (!others) {
        b->active_call = id;
        call->state = CALL_STATE_INCOMING;
    } else {
        b->waiting_call = id;
        call->state = CALL_STATE_WAITING;
    }
    const std::uint8_t line = call->call_mode == kLine2Mode ? 1 : 0;
    std::uint8_t n = 0;
    // The display flag of the call's line decides whether the number is used at all; if it is off,
    // the call is announced without number or lookup.
    ucs2_char* number = s->display[line] ? Ucs2Of8Bit(r->number, &n) : nullptr;
    if (number && n) {
        call_server_call_number_set(call, number, n);
        // The indication waits for the phonebook here: PhonebookAnswerIn sends it when the name
        // answer arrives. Without a number it goes out at once.
        AskName(s, number, GSM_CALL_PB_CALLER_NAME);
    } else {
        IncomingInd(s, nullptr);
    }
    if (number) os_block_dealloc(number);
}

void FreeIncoming(CsIncomingCallRecord* r) {
    if (!r) return;
    // The record owns its three texts, each in a block of its own, so they are freed before the
    // record is.
    os_block_dealloc(r->number);
    os_block_dealloc(r->name);
    os_block_dealloc(r->extra);
    os_block_dealloc(r);
}

// Handles the network's call events, with the code in a1, the call id in a2 and an optional record
// in a3. This handler owns the record: each branch either frees it or hands it to Super with the
// event, never both.
OocWord NetworkEvent(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GSMCallServer* s = Self(o);
    CallServer* b = Base(s);
    const auto code = static_cast<std::uint32_t>(a1);
    const auto call_id = static_cast<std::uint8_t>(a2);
    void* record = ooc_as<void>(a3);
    CallServerCall* call = Call(s, call_id);

    // A call that ends with an operation pending has that operation rejected first. This goes
    // directly to the base server and without a record, so the branch for the server's own holds
    // below is not entered and the original record stays for the real event.
    if ((code == CS_CODE_RELEASED || code == CS_CODE_DISCONNECT || code == CS_CODE_CLEARED) && call &&
        call->pending > 4 && call->pending != CALL_OP_TRANSFER)
        Super(o, id, CS_CODE_REJECTED, call_id, 0);

    switch (code) {
    case CS_CODE_ALERTING: {
        auto* r = static_cast<CsAlertRecord*>(record);
        if (call) {
            bool others = false;
            for (std::uint8_t i = 1; i <= CALL_SRV_CALLS; ++i)
                if (i != call_id && b->calls[i]) others = true;
            if (others) call->audio_ready = 1;
            call_server_indicate(b, Raw({0, CALL_ALERTING_IND, call_id, r ? r->value : std::uint8_t{0}, 0}));
            call->state = CALL_STATE_ALERTING;
        }
        os_block_dealloc(record);
        return 0;
    }
    case CS_CODE_NUMBER: {
        auto* r = static_cast<CsNumberRecord*>(record);
        if (call && r) {
            call->audio_ready = 1;
            // Call type 5 is less exact than a stored mode of 6 or 11, so it does not overwrite
            // these; any other type is taken over.
            if (!(r->call_type == 5 && (call->call_mode == 6 || call->call_mode == kEmergencyMode)))
                call->call_mode = r->call_type;
            std::uint8_t n = 0;
            // With flag 1 no number is used and the call connects at once. Otherwise Connected is
            // left to the phonebook's answer.
            ucs2_char* number = r->flag == 1 ? nullptr : Ucs2Of8Bit(r->text, &n);
            if (number && n) {
                call_server_call_number_set(call, number, n);
                AskName(s, number, GSM_CALL_PB_CONNECTED_NAME);
            } else {
                Connected(s, call, false);
            }
            if (number) os_block_dealloc(number);
        }
        os_block_dealloc(record);
        return 0;
    }
    case CS_CODE_RELEASED: {
        // Done before Super, because the record and the call may be gone afterwards. `reported`
        // keeps one call from being counted as two failures.
        if (call && Outgoing(call) && !call->reported) {
            auto* r = static_cast<CsReleaseRecord*>(record);
            ooc_send2(o, GSM_CALL_EV_REPEAT_FAILURE, call_id, r ? r->cause : 0);
            call->reported = 1;
        }
        ExtensionFree(s);
        const OocWord result = Super(o, id, a1, a2, a3);
        // A new ordinary call waits only until the call of this event has left the table; an
        // emergency call waits until the table is empty. The call is looked up again because the
        // pointer from above may no longer be valid.
        if (b->phase == CALL_PHASE_RELEASE_FOR_NEW && !Call(s, call_id)) ContinueDeferred(s, false);
        else if (b->phase == CALL_PHASE_EMERGENCY && !AnyCall(s)) ContinueDeferred(s, true);
        return result;
    }
    case CS_CODE_INCOMING: {
        auto* r = static_cast<CsIncomingCallRecord*>(record);
        if (r) IncomingCall(s, call_id, r);
        FreeIncoming(r);
        return 0;
    }
    case CS_CODE_CONNECTED: {
        // For a call that is neither active nor waiting the event has no effect beyond freeing the
        // record.
        if (call && (call_id == b->active_call || call_id == b->waiting_call)) {
            call->audio_ready = 1;
            // A call made by the phone answers the set-up's transaction and shows the extension. A
            // call from the network answers the transaction of CALL_ANSWER_REQ.
            const bool mine = !call->from_network;
            ConnectionInd(s, call, true, call_server_tid_take(b, mine ? CALL_CREATE_REQ : CALL_ANSWER_REQ), mine);
            if (mine) {
                ExtensionFree(s);
                ooc_send1(o, GSM_CALL_EV_REPEAT_CONNECTED, call_id);
            }
            call->state = CALL_STATE_ACTIVE;
            call->sub_state = CALL_SUB_NONE;
            call->pending = CALL_OP_NONE;
            if (call_id == b->waiting_call) {
                b->active_call = call_id;
                b->waiting_call = 0;
            }
            if (CallServerCall* held = Call(s, b->held_call)) {
                // Whether the other call was held for this answer or for this new call, its
                // special sub-state ends once the call is connected.
                if (held->sub_state == CALL_SUB_HELD_FOR_WAITING || held->sub_state == CALL_SUB_HELD_FOR_NEW) {
                    held->sub_state = CALL_SUB_NONE;
                    call_server_state_copy(b, held->call_id);
                }
            }
        }
        os_block_dealloc(record);
        return 0;
    }
    case CS_CODE_CLEARED: {
        ExtensionFree(s);
        // The base server handles the record first. Only after that can the table be empty and the
        // emergency set-up go on.
        const OocWord result = Super(o, id, a1, a2, a3);
        if (b->phase == CALL_PHASE_EMERGENCY && !AnyCall(s)) ContinueDeferred(s, true);
        return result;
    }
    case CS_CODE_REJECTED:
        // The rejected operation is the hold that the server asked of itself, so the deferred
        // request is refused and no client hears of a failed hold.
        if (b->internal_dispatch) {
            if (call) call->pending = CALL_OP_NONE;
            os_block_dealloc(record);
            InternalHoldRefused(s);
            return 0;
        }
        return Super(o, id, a1, a2, a3);
    case CS_CODE_ANSWER_22:
        // With nothing deferred this is the result of a client's own operation, and the base
        // server reports it.
        if (b->deferred && HoldEnd(s)) {
            os_block_dealloc(record);
            return 0;
        }
        return Super(o, id, a1, a2, a3);
    case CS_CODE_CYCLE: {
        auto* r = static_cast<CsCycleRecord*>(record);
        call_server_indicate(b, Raw({call_server_tid_take(b, CALL_OPERATION_REQ), CALL_OPERATION_RESP, call_id,
                                     r ? r->value : std::uint8_t{0}, 1, 0}));
        os_block_dealloc(record);
        return 0;
    }
    case 19: {
        auto* r = static_cast<CsCycleRecord*>(record);
        // Sent with transaction 0 and without taking the stored one, so an outstanding
        // CALL_OPERATION_REQ keeps its transaction for the real result.
        call_server_indicate(b, Raw({0, CALL_OPERATION_RESP, call_id, r ? r->value : std::uint8_t{0}, 2, 0}));
        os_block_dealloc(record);
        return 0;
    }
    case CS_CODE_CYCLE_OTHER: {
        auto* r = static_cast<CsCycleRecord*>(record);
        const std::uint8_t reason = r ? r->value : 0;
        // A missing record counts as reason 0 and gets 0x70, like every reason above 3.
        const std::uint8_t cause = reason == 1 ? 0x69 : reason == 2 ? 0x6A : reason == 3 ? 0x6C : 0x70;
        call_server_indicate(b, Raw({call_server_tid_take(b, CALL_OPERATION_REQ), CALL_OPERATION_FAIL_RESP, call_id,
                                     cause}));
        os_block_dealloc(record);
        return 0;
    }
    default:
        return Super(o, id, a1, a2, a3);
    }
}

// ---- Other servers ----

std::uint32_t Be32(const std::uint8_t* p) {
    // The casts come before the shifts: a byte of 0x80 shifted by 24 as a plain int would run into
    // the sign bit.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void AskSim(GSMCallServer* s, std::initializer_list<std::uint8_t> bytes) { SendTo(s, GSM_CALL_SIM_RESOURCE, Raw(bytes)); }
void AskFixedDiallingState(GSMCallServer* s) { AskSim(s, {0, 0x58, 9, 0}); }
void AskEmergencyCodes(GSMCallServer* s) {
    // Remembered so that the status branch that looks at this flag asks just once; the branch for
    // detail 0x47 asks again regardless.
    s->codes_asked = 1;
    AskSim(s, {1, 0x3D, 0xFA, 0});
}

// Turns a SIM status into restriction bits: some statuses set one bit, others clear bits again or
// make the server ask the SIM for more. Bits set here last beyond one call until a later status
// clears them.
void SimStatus(GSMCallServer* s, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return;
    CallServer* b = Base(s);
    const std::uint8_t detail = p[2], status = p[3];
    switch (status) {
    case 2: b->restriction |= GSM_CALL_RESTRICT_SIM_2; break;
    case 4: b->restriction |= GSM_CALL_RESTRICT_SIM_4; break;
    case 5: case 7: case 0x0F: b->restriction |= GSM_CALL_RESTRICT_SIM_5; break;
    case 6: b->restriction |= GSM_CALL_RESTRICT_SIM_6; break;
    case 8: b->restriction |= GSM_CALL_RESTRICT_SIM_8; break;
    case 0x0B:
        // Clears the whole group of SIM reasons at once, whichever of them had been set.
        b->restriction &= static_cast<std::uint16_t>(~GSM_CALL_RESTRICT_SIM);
        if (detail == 9) AskFixedDiallingState(s);
        if (detail == 0x0D) {
            AskFixedDiallingState(s);
            AskSim(s, {0, 0x2F, 0x3F, 0});
            if (!s->codes_asked) AskEmergencyCodes(s);
        }
        break;
    case 1:
        if (detail == 0x47) AskEmergencyCodes(s);
        break;
    case 0x1E:
    case 0x1F:
        if (detail == 9) {
            // 0x1E means on and 0x1F off. Either way the state is now known, so the bit that held
            // back set-ups goes.
            s->fixed_dialling = status == 0x1E ? 1 : 0;
            b->restriction &= static_cast<std::uint16_t>(~GSM_CALL_RESTRICT_FDN_UNKNOWN);
        }
        break;
    case 0x27:
        // Byte 4 exists only in a payload of 5 bytes or more, hence the length test in both
        // conditions.
        if (n >= 5 && p[2] == 5 && p[4] == 8) b->restriction &= static_cast<std::uint16_t>(~GSM_CALL_RESTRICT_SIM);
        else if (n >= 5 && p[2] == 5 && p[4] == 7) b->restriction |= GSM_CALL_RESTRICT_SIM_4;
        break;
    default: break;
    }
}

void NetworkStatus(GSMCallServer* s, const std::uint8_t* p, std::uint32_t n) {
    // Sub-blocks {id, total length, data} from byte 4, byte 3 their count.
    if (n < 4) return;
    std::uint32_t at = 4;
    for (unsigned i = 0; i < p[3] && at + 2 <= n; ++i) {
        const std::uint32_t len = p[at + 1];
        // A length below 2 would not even cover the id and length bytes, and with 0 the loop would
        // stay in place. A sub-block that reaches past the payload ends the reading as well.
        if (len < 2 || at + len > n) break;
        // Service is missing only when byte 14 is 3 and byte 15 is 0. For a first sub-block at
        // offset 4 these are payload bytes 18 and 19.
        if (p[at] == 9 && len >= 16) s->network_service = p[at + 14] == 3 && p[at + 15] == 0 ? 0 : 1;
        at += len;
    }
}

// Continues what was waiting for a phonebook answer, chosen by the transaction byte that the
// request carried. The payload stays with MessageIn, which frees it afterwards.
void PhonebookAnswerIn(GSMCallServer* s, const std::uint8_t* p) {
    CallServer* b = Base(s);
    const std::uint8_t tid = p[0];
    if (tid == GSM_CALL_PB_FDN_CHECK) {
        // A late answer must not take out a request that is deferred for some other reason.
        if (b->phase != CALL_PHASE_FDN_CHECK) return;
        CallDeferredRequest r{};
        if (!call_server_defer_take(b, &r)) return;
        PhonebookAnswer a = ReadPhonebook(p);
        // The name plays no part in this check, but its block still has to be freed.
        if (a.name) os_block_dealloc(a.name);
        if (a.refused) {
            Refuse(s, r.requester, r.request[0], 0, GSM_CALL_CAUSE_FDN);
            CM_KMFMes_Free(r.request);
        } else {
            NormalSetup(s, r.requester, r.request);
        }
    } else if (tid == GSM_CALL_PB_CALLER_NAME) {
        PhonebookAnswer a = ReadPhonebook(p);
        IncomingInd(s, &a);
        if (a.name) os_block_dealloc(a.name);
    } else if (tid == GSM_CALL_PB_CONNECTED_NAME) {
        // The answer names no call, so the name goes to the call that is active now.
        CallServerCall* call = Call(s, b->active_call);
        PhonebookAnswer a = ReadPhonebook(p);
        if (call) {
            if (a.name) call_server_call_name_set(call, a.name, static_cast<std::uint8_t>(ucs2_strlen(a.name)));
            Connected(s, call, true);
        }
        if (a.name) os_block_dealloc(a.name);
    }
}

// ---- Emergency and repeat-list requests ----

void EmergencyCheckRequest(GSMCallServer* s, void* requester, const std::uint8_t* p) {
    CallMsgRecord m{};
    std::uint8_t result = 0, count = 0;
    const ucs2_char* found = nullptr;
    const bool ok = call_msg_unpack_fixed(CALL_EMERGENCY_CHECK_REQ, p, Length(p), &m, 0) != 0;
    // A request that cannot be read, or has no number, is still answered, with result 0.
    if (ok && m.emergency_check.number_length) {
        std::size_t start = 0;
        const std::size_t k = call_emergency_search(m.emergency_check.number, m.emergency_check.number_length,
                                                    m.emergency_check.search_mode, Base(s)->network_code,
                                                    s->sim_codes, &start);
        if (k) {
            result = 1;
            count = static_cast<std::uint8_t>(k);
            // `found` points into the unpacked number: with `start` 2 and a match of 3 characters
            // it covers the third to the fifth.
            found = m.emergency_check.number + start;
        }
    }
    CallMsgEmergencyCheckResp r{};
    r.transaction = p[0];
    r.id = CALL_EMERGENCY_CHECK_RESP;
    r.result = result;
    r.number_length = count;
    r.number = const_cast<ucs2_char*>(found);
    call_server_reply(Base(s), requester, call_msg_pack1(0, &r));
    // Freed only after the reply is packed, as `found` still pointed into these texts.
    if (ok) call_msg_texts_free(&m);
}

// Replaces the stored list only if every entry of the request can be read and fits. In all other
// cases the result stays 0 and the old list is not touched.
void EmergencyListSet(GSMCallServer* s, void* requester, const std::uint8_t* p) {
    const std::uint32_t n = Length(p);
    std::uint8_t result = 0;
    if (n >= 3) {
        const std::uint32_t k = p[2];
        // Checked before the loop, since the local array has just that many places. A count of 0
        // is valid and stores an empty list.
        if (k <= CALL_EMERGENCY_LIST_MAX) {
            CallEmergencyNumber list[CALL_EMERGENCY_LIST_MAX] = {};
            std::uint32_t at = 3;
            bool ok = true;
            for (std::uint32_t i = 0; i < k && ok; ++i) {
                CallSbRecord sb{};
                const std::uint32_t used = call_sb_unpack(p, n, at, &sb);
                if (used == 0 || sb.head.id != CALL_SB_EMERGENCY_NUMBER ||
                    sb.emergency_number.number_length > CALL_EMERGENCY_NUMBER_MAX) {
                    ok = false;
                } else {
                    std::memcpy(list[i].network, sb.emergency_number.network, 3);
                    list[i].length = sb.emergency_number.number_length;
                    if (sb.emergency_number.number)
                        std::memcpy(list[i].number, sb.emergency_number.number, list[i].length * sizeof(ucs2_char));
                }
                // The texts belong to this function even when the entry was refused for its id or
                // length.
                if (used) call_sb_texts_free(&sb);
                at += used;
            }
            if (ok) result = call_emergency_list_store(list, k);
        }
    }
    call_server_reply(Base(s), requester, Raw({p[0], CALL_EMERGENCY_LIST_SET_RESP, result}));
}

void EmergencyListGet(GSMCallServer* s, void* requester, const std::uint8_t* p) {
    std::vector<CallEmergencyNumber> list;
    call_emergency_list_load(list);
    // 3 bytes come before the entries: transaction, id and count.
    std::uint32_t size = 3;
    for (const auto& e : list) size += call_sb_emergency_number_len(e.length);
    // Entries are dropped from the end until the message fits, and the count byte below is taken
    // from the shortened list.
    if (size > CALL_MSG_BUFFER_SIZE) {  // what fits
        size = 3;
        std::size_t keep = 0;
        for (; keep < list.size() && size + call_sb_emergency_number_len(list[keep].length) <= CALL_MSG_BUFFER_SIZE;
             ++keep)
            size += call_sb_emergency_number_len(list[keep].length);
        list.resize(keep);
    }
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    m[0] = p[0];
    m[1] = CALL_EMERGENCY_LIST_GET_RESP;
    m[2] = static_cast<std::uint8_t>(list.size());
    std::uint32_t at = 3;
    for (const auto& e : list) {
        CallSbEmergencyNumber sb{};
        sb.id = CALL_SB_EMERGENCY_NUMBER;
        sb.length = static_cast<std::uint8_t>(call_sb_emergency_number_len(e.length));
        std::memcpy(sb.network, e.network, 3);
        sb.number_length = e.length;
        sb.number = const_cast<ucs2_char*>(e.number);
        at += call_sb_pack(m, size, at, &sb);
    }
    call_server_reply(Base(s), requester, m);
}

// ---- Message in ----

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Entry for messages, which arrive with their payload owned by this handler. A case that
    // breaks has its payload freed at the bottom; a case that returns has handed the payload on or
    // freed it already.
    GSMCallServer* s = Self(o);
    CallServer* b = Base(s);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = Length(p);
    // Too short to hold an id, so it goes to the base server untouched.
    if (n < 2) return Super(o, id, a1, a2, a3);
    // The message key the framework gives, else the one of the header.
    const std::uint16_t key =
        a3 ? static_cast<std::uint16_t>(a3)
           : static_cast<std::uint16_t>(zn_resource(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p))) << 8 |
                                        p[1]);
    // A CALL request gets its own reference to the sender, so that it can be answered or deferred
    // beyond this event. Status requests, the server's own requests and messages of other servers
    // keep the plain sender.
    void* requester = sender;
    if ((key >> 8) == CALL_RESOURCE && p[1] != CALL_STATUS_REQ && !b->internal_dispatch && sender)
        requester = ooc_as<void>(ooc_send0(sender, CL_DUPLICATE));
    switch (key) {
    case CALL_RESOURCE << 8 | CALL_CREATE_REQ:
        CreateRequest(s, requester, p);
        return 0;
    case CALL_RESOURCE << 8 | CALL_ANSWER_REQ:
        AnswerRequest(s, requester, p);
        return 0;
    case CALL_RESOURCE << 8 | CALL_REPEAT_LIST_CLEAR_REQ:
        call_repeat_list_clear(&s->repeat);
        call_server_reply(b, requester, Raw({p[0], CALL_REPEAT_LIST_CLEAR_RESP}));
        break;
    case CALL_RESOURCE << 8 | CALL_HOLD_RESP:
        CM_KMFMes_Free(p);
        InternalHoldRefused(s);
        return 0;
    case CALL_RESOURCE << 8 | CALL_RELEASE_ALL_REQ:
        // A request without a call id byte means all calls.
        ReleaseAllReleasing(s, requester, p[0], n >= 3 ? p[2] : CALL_ID_ALL, false);
        CM_KMFMes_Free(p);
        return 0;
    case CALL_RESOURCE << 8 | CALL_EMERGENCY_CHECK_REQ:
        EmergencyCheckRequest(s, requester, p);
        break;
    case CALL_RESOURCE << 8 | CALL_EMERGENCY_LIST_SET_REQ:
        EmergencyListSet(s, requester, p);
        break;
    case CALL_RESOURCE << 8 | CALL_EMERGENCY_LIST_GET_REQ:
        EmergencyListGet(s, requester, p);
        break;
    case GSM_CALL_PHONEBOOK_RESOURCE << 8 | 0x08:
        PhonebookAnswerIn(s, p);
        break;
    case GSM_CALL_TERMINAL_RESOURCE << 8 | 0x1C:
        if (n >= 3 && (p[2] == GSM_CALL_TERMINAL_REFUSES || p[2] == GSM_CALL_TERMINAL_OK)) s->terminal_state = p[2];
        break;
    case GSM_CALL_TERMINAL_RESOURCE << 8 | 0x1D:
        if (n >= 4 && p[2] == 0x10) s->terminal_state = p[3];
        break;
    case GSM_CALL_SECURITY_RESOURCE << 8 | 0x10:
        if (n >= 4) {
            // Once the code has been given, a later status of this kind no longer sets the lock.
            if (p[2] == 1 && p[3] == 1 && !s->code_given) b->restriction |= GSM_CALL_RESTRICT_LOCKED;
            if (p[2] == 5) {
                b->restriction &= static_cast<std::uint16_t>(~GSM_CALL_RESTRICT_LOCKED);
                s->code_given = 1;
            }
        }
        break;
    case GSM_CALL_SECURITY_RESOURCE << 8 | 0x12:
        if (n >= 3 && p[2] == 5) {
            b->restriction &= static_cast<std::uint16_t>(~GSM_CALL_RESTRICT_LOCKED);
            s->code_given = 1;
        }
        break;
    case GSM_CALL_SIM_RESOURCE << 8 | 0x30:
        // Both of the lowest two bits of the word at byte 12 must be set, which needs 16 bytes of
        // payload.
        if (n >= 16 && p[2] == 0x3F && p[3] == 1 && (Be32(p + 12) & 3) == 3) {
            // The transactions 0 and 1 come back in the answers, where they serve as the index
            // into `display`.
            AskSim(s, {0, 0x31, 0x3B, 0, 0});
            AskSim(s, {1, 0x31, 0x3B, 0, 1});
        }
        break;
    case GSM_CALL_SIM_RESOURCE << 8 | 0x32:
        // Bit 5 of a word stored high byte first is bit 5 of payload byte 39: 0x20 there turns the
        // display on. The test of p[0] keeps the index within the two lines.
        if (n >= 40 && p[3] == 1 && p[0] <= 1) s->display[p[0]] = (Be32(p + 36) >> 5) & 1;
        break;
    case GSM_CALL_SIM_RESOURCE << 8 | 0x3E:
        if (n >= 4 + sizeof s->sim_codes && p[3] == 1) {
            std::memcpy(s->sim_codes, p + 4, sizeof s->sim_codes);
            // The last byte of each code is forced to zero, so a code that fills its field still
            // ends inside it.
            for (auto& code : s->sim_codes) code[CALL_SIM_ECC_SIZE - 1] = 0;
        }
        break;
    case GSM_CALL_SIM_RESOURCE << 8 | 0x59:
        if (n >= 4 && p[2] == 9) {
            s->fixed_dialling = p[3] == 0x2E ? 1 : 0;
            b->restriction &= static_cast<std::uint16_t>(~GSM_CALL_RESTRICT_FDN_UNKNOWN);
        }
        break;
    case GSM_CALL_SIM_RESOURCE << 8 | 0xEF:
        SimStatus(s, p, n);
        break;
    case GSM_CALL_NETWORK_RESOURCE << 8 | 0x02:
        NetworkStatus(s, p, n);
        // The base server wants this message too and gets the payload with it, so it must not be
        // freed here.
        return Super(o, id, ooc_ptr(requester), a2, a3);
    default:
        return Super(o, id, ooc_ptr(requester), a2, a3);
    }
    CM_KMFMes_Free(p);
    // Without a duplicate the requester is the sender itself, whose reference is not this
    // handler's to give back.
    if (requester != sender) Release(requester);
    return 0;
}

// ---- Other events ----

OocWord SetupEvent(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The record is StartCall's and lasts only while this event is handled; it is passed on as it
    // is and not freed.
    const auto* rec = ooc_as<GsmCallSetupRecord>(a1);
    if (!rec) return 0;
    call_server_network().select(rec);
    return 0;
}

OocWord RepeatConnected(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    GSMCallServer* s = Self(o);
    if (CallServerCall* call = Call(s, static_cast<std::uint8_t>(a1)))
        if (call->number) call_repeat_connected(&s->repeat, call->number);
    return 0;
}

OocWord RepeatClear(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    call_repeat_list_clear(&Self(o)->repeat);
    return 0;
}

OocWord RepeatFailure(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    GSMCallServer* s = Self(o);
    if (CallServerCall* call = Call(s, static_cast<std::uint8_t>(a1)))
        if (call->number) call_repeat_failure(&s->repeat, call->number, static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord HoldRefusedEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The event may bring the refused message along, and it is freed here because nothing after
    // this uses it.
    if (auto* m = ooc_as<std::uint8_t>(a1)) CM_KMFMes_Free(m);
    InternalHoldRefused(Self(o));
    return 0;
}

OocWord TimerExpiry(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GSMCallServer* s = Self(o);
    // The repeat list gets the first look. An expiry of one of its timers ends here and does not
    // reach the base server.
    if (call_repeat_timer_expiry(&s->repeat, static_cast<std::uint32_t>(a1))) return 0;
    // The base server handles the guard expiry first, so that the releasing call can be dealt with
    // before the deferred set-up runs again.
    const OocWord result = Super(o, id, a1, a2, a3);
    if (static_cast<std::uint8_t>(a2) == CALL_SRV_GUARD_USER && Base(s)->phase == CALL_PHASE_RELEASE_FOR_NEW)
        ContinueDeferred(s, false);
    return result;
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GSMCallServer* s = Self(o);
    // What this class owns is given up before the base server's own deactivation runs.
    call_repeat_list_delete(&s->repeat);
    ExtensionFree(s);
    gsm_call_dtmf_deactivate();
    return Super(o, id, a1, a2, a3);
}

// The class's event table, ended by the empty entry. An event not listed here is left to the
// classes above.
const OocEvent kEvents[] = {
    {GSM_CALL_EV_DTMF_REPORT1, gsm_call_dtmf_report_event},
    {GSM_CALL_EV_DTMF_REPORT2, gsm_call_dtmf_report_status},
    {CS_DTMF_STARTED_EVENT, gsm_call_dtmf_network_event},
    {CS_DTMF_REJECTED_EVENT, gsm_call_dtmf_network_event},
    {CS_DTMF_STOPPED_EVENT, gsm_call_dtmf_network_event},
    {CL_MESSAGE_IN, MessageIn},
    {CALL_SRV_EV_NETWORK, NetworkEvent},
    {GSM_CALL_EV_SETUP, SetupEvent},
    {GSM_CALL_EV_REPEAT_CONNECTED, RepeatConnected},
    {GSM_CALL_EV_REPEAT_CLEAR, RepeatClear},
    {GSM_CALL_EV_REPEAT_FAILURE, RepeatFailure},
    {CALL_SRV_EV_INTERNAL_HOLD_REFUSED, HoldRefusedEvent},
    {CM_TIMER_EXPIRY, TimerExpiry},
    {CL_DEACTIVATE, Deactivate},
    {0, nullptr},
};

const std::uint16_t kUiEvents[] = {CS_CALL_EVENT, 0x032C, CS_DTMF_STARTED_EVENT, CS_DTMF_STOPPED_EVENT,
                                   CS_DTMF_REJECTED_EVENT, CS_CALL_IDLE_EVENT, 0};
// The state changes of resource 7 (0x1D) and of the security server (0x12)
// are subscribed too: the handlers above act on them, and only indications
// reach the server after its start.
const std::uint16_t kIndications[] = {0xFFFF, GSM_CALL_SIM_RESOURCE << 8 | 0xEF, GSM_CALL_SECURITY_RESOURCE << 8 | 0x10,
                                      GSM_CALL_SECURITY_RESOURCE << 8 | 0x12, GSM_CALL_NETWORK_RESOURCE << 8 | 0x02,
                                      GSM_CALL_TERMINAL_RESOURCE << 8 | 0x1C, GSM_CALL_TERMINAL_RESOURCE << 8 | 0x1D, 0};
// A null-ended list of zero-ended lists. An event or indication missing from them does not reach
// the handlers, even if the event table has one for it.
const std::uint16_t* const kSubscriptions[] = {kUiEvents, kIndications, nullptr};

}  // namespace

// Holds the same ids as kUiEvents, which is what the server subscribes with, so a change to one
// has to be made in the other.
const std::uint16_t gsm_call_srv_ui_events[] = {CS_CALL_EVENT, 0x032C, CS_DTMF_STARTED_EVENT, CS_DTMF_STOPPED_EVENT,
                                               CS_DTMF_REJECTED_EVENT, CS_CALL_IDLE_EVENT, 0};
// Likewise a second copy of kIndications that has to be kept equal to it.
const std::uint16_t gsm_call_srv_indications[] = {0xFFFF, GSM_CALL_SIM_RESOURCE << 8 | 0xEF,
                                                  GSM_CALL_SECURITY_RESOURCE << 8 | 0x10,
                                                  GSM_CALL_SECURITY_RESOURCE << 8 | 0x12,
                                                  GSM_CALL_NETWORK_RESOURCE << 8 | 0x02,
                                                  GSM_CALL_TERMINAL_RESOURCE << 8 | 0x1C,
                                                  GSM_CALL_TERMINAL_RESOURCE << 8 | 0x1D, 0};

const OocClass GSMCallServer_Class = {&GSMCallServer_Class, &CallServer_Class, kEvents, 9, sizeof(GSMCallServer),
                                      "GSMCallServer"};

// 0 means that the mode has no call type, as for 0 or 7; NormalSetup then refuses the request.
// Modes 5 and 6 share type 1, so the line has to be passed to the network separately.
std::uint8_t gsm_call_type_of_mode(std::uint8_t call_mode) {
    switch (call_mode) {
    case 1: return 3;
    case 2: return 6;
    case 3: return 5;
    case 4: return 9;
    case 5: case 6: return 1;
    case 8: return 4;
    case 9: return 8;
    case 10: return 7;
    case 11: return 2;
    case 12: return 10;
    default: return 0;
    }
}

// Values 1 and 3 give 2, values 2 and 4 give 1; 0 and anything above 4 leave the choice open with
// 0.
std::uint8_t gsm_call_presentation(std::uint8_t identity_presentation) {
    switch (identity_presentation) {
    case 1: case 3: return 2;
    case 2: case 4: return 1;
    default: return 0;
    }
}

// Finds where the extension begins, at a pause, a wait or a plus that is not the first character.
// For +4912p3 the result is 5, for 12+34 it is 2. Without such a character the whole length is
// returned.
std::uint32_t gsm_call_number_split(const ucs2_char* dialled, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        if (PauseOrWait(dialled[i]) || (dialled[i] == '+' && i > 0)) return i;
    }
    return length;
}

std::uint8_t gsm_call_restriction_cause(std::uint16_t restriction) {
    static const struct {
        std::uint16_t bit;
        std::uint8_t cause;
    } kOrder[] = {{0x0100, 0x6F}, {0x0080, 0xA8}, {0x0040, 0x8A}, {0x0020, 0x8D}, {0x0010, 0x8F}, {0x0008, 0xA9},
                  {0x0004, 0x80}, {0x0002, 0x72}, {0x0400, 0x71}, {0x0001, 0x6B}, {0x0200, 0x99}, {0x0800, 0x6F}};
    // The first match in the table's order wins, and that order is not the numeric one: 0x0403
    // gives 0x72, as 0x0002 stands before both 0x0400 and 0x0001.
    for (const auto& o : kOrder)
        if (restriction & o.bit) return o.cause;
    return 0;
}

namespace {

// The fields of the GSM call server after the base's, as creation leaves them.
void FieldsInit(GSMCallServer* server) {
    // Clears just the part behind the base, which has been initialised by now and must keep its
    // contents.
    std::memset(reinterpret_cast<std::uint8_t*>(server) + sizeof(CallServer), 0,
                sizeof(GSMCallServer) - sizeof(CallServer));
    // Until the SIM has told whether fixed dialling is on, ordinary set-ups are refused; emergency
    // ones do not look at this word.
    server->base.restriction = GSM_CALL_RESTRICT_FDN_UNKNOWN;
    call_repeat_list_init(&server->repeat, server, g_repeat_timers);
    server->repeat.state = CALL_REPEAT_STATE_EMPTY;
    server->extension = nullptr;
    server->fixed_dialling = 0;
    server->terminal_state = GSM_CALL_TERMINAL_OK;
    server->display[0] = server->display[1] = 1;
    server->network_service = 1;
}

}  // namespace

bool gsm_call_server_init(GSMCallServer* server, const OocClass* cls, std::uint16_t object) {
    // Cleared before the base is created, since from then on this class's handlers can run on the
    // object. FieldsInit clears the part again and puts in the start values.
    std::memset(reinterpret_cast<std::uint8_t*>(server) + sizeof(CallServer), 0,
                sizeof(GSMCallServer) - sizeof(CallServer));
    if (!call_server_create(&server->base, cls, object)) return false;
    FieldsInit(server);
    CM_ComMgr_SetSubscriptions(server, kSubscriptions);
    // Sent after FieldsInit, because the handler works on the repeat list initialised there.
    ooc_send0(server, GSM_CALL_EV_REPEAT_CLEAR);
    gsm_call_dtmf_create(server);
    return true;
}

// Initialises a server without subscriptions and without a DTMF sender; gsm_call_server_teardown
// is its counterpart.
void gsm_call_server_setup(GSMCallServer* server, const OocClass* cls) {
    call_server_init(&server->base, cls ? cls : &GSMCallServer_Class);
    FieldsInit(server);
    ooc_send0(server, GSM_CALL_EV_REPEAT_CLEAR);
}

void gsm_call_server_teardown(GSMCallServer* server) {
    // The repeat list and the extension go first, while the object is still whole, and the base
    // comes last.
    call_repeat_list_delete(&server->repeat);
    ExtensionFree(server);
    call_server_destroy(&server->base);
}

void gsm_call_server_send_set(int (*send)(std::uint8_t resource, void* sender, std::uint8_t* msg)) {
    // Null puts the real sending function back. The one installed has to take over the message it
    // is given.
    g_send = send ? send : CM_ComMgr_SendToResource;
}

GSMCallServer* gsm_call_server_create(std::uint16_t object) {
    // On failure the flag is left alone and null is returned. A second call initialises the same
    // object again, so it must not come while the server is in use.
    if (!gsm_call_server_init(&g_server, &GSMCallServer_Class, object)) return nullptr;
    g_created = true;
    return &g_server;
}

GSMCallServer* gsm_call_server() { return g_created ? &g_server : nullptr; }

// Takes effect at the next initialisation, when the table is given to the repeat list. It has to
// stay valid for as long as that list uses it.
void gsm_call_server_repeat_timers_set(const CallRepeatTimerOps* timers) { g_repeat_timers = timers; }
