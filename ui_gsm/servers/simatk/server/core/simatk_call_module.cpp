/*
 * Puts a call-control check in front of the GSM call server. A create request reaching MessageIn
 * is parked in a slot while a question goes to ZN_SIM_ATK; the answer, matched by slot index, lets
 * it through, changes it, refuses it or replaces it with an SS or USSD request. While a request is
 * passed on, g_forwarding names its slot, so that Alloc and Setup can tie the new call id to it
 * and Setup can apply the answer to the set-up record. Slots and forwarding mark are globals
 * shared by all module objects; the call-control state and SET UP CALL data belong to the object.
 */
#include "simatk_call_module.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "call_msg.h"
#include "cm_commgr.h"
#include "cs_radio_stubs.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_ss_module.h"

namespace {

simatk_call_module g_module;
bool g_created = false;
// The index of a slot travels as the first byte of its call-control request and comes back in the
// answer. An entry owns its block, its duplicate of the requester and, until it is passed on or
// refused, the request.
SimatkCallSlot* g_slots[SIMATK_CALL_SLOTS] = {};
int g_last_taken = -1;
// The slot whose request is being passed on to the GSM call server: the
// call id allocated meanwhile belongs to it.
int g_forwarding = -1;
SimatkModuleSend g_send = CM_ComMgr_SendToResource;

// The static zeroed values the set-up record's toolkit fields point to.
const std::uint8_t kToolkitZero[2][4] = {};

const OocClass* ClassOf() { return &simatk_call_module_Class; }
simatk_call_module* Self(void* o) { return static_cast<simatk_call_module*>(o); }
CallServer* Base(simatk_call_module* m) { return &m->base.base; }

OocWord Super(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(ClassOf(), o, id, a1, a2, a3);
}

void Trace(const char* text) { std::fprintf(stderr, "SRVSIMATK : call module: %s\n", text); }

void Release(void* requester) {
    if (requester) ooc_send0(requester, CL_RELEASE);
}

// ---- Slots ----

int SlotTake(void* requester, std::uint8_t* request, std::uint16_t key) {
    // Takes the first free slot and returns its index, or -1 when the table is full or no block is
    // available. On -1 the request still belongs to the caller.
    for (int i = 0; i < SIMATK_CALL_SLOTS; ++i) {
        if (g_slots[i]) continue;
        auto* slot = static_cast<SimatkCallSlot*>(os_block_alloc(sizeof(SimatkCallSlot)));
        if (!slot) return -1;
        std::memset(static_cast<void*>(slot), 0, sizeof *slot);
        // The answer arrives in a later message, so the slot holds its own reference to the
        // requester, which SlotFree releases.
        slot->requester = requester ? ooc_as<void>(ooc_send0(requester, CL_DUPLICATE)) : nullptr;
        slot->request = request;
        slot->key = key;
        g_slots[i] = slot;
        g_last_taken = i;
        return i;
    }
    return -1;
}

// Does nothing for an empty slot, so SlotsFree can run over the whole table at any time.
void SlotFree(int i) {
    SimatkCallSlot* slot = g_slots[i];
    if (!slot) return;
    Release(slot->requester);
    if (slot->request) CM_KMFMes_Free(slot->request);
    os_block_dealloc(slot);
    g_slots[i] = nullptr;
    if (g_last_taken == i) g_last_taken = -1;
}

void SlotsFree() {
    for (int i = 0; i < SIMATK_CALL_SLOTS; ++i) SlotFree(i);
    g_last_taken = -1;
    g_forwarding = -1;
}

// The call-control answer of the slot whose call id is `call_id`.
const SimatkCallControl* AnswerFind(std::uint8_t call_id) {
    // Slots start zeroed, so call id 0 means that no call has been tied to the slot yet and must
    // not match.
    if (call_id == 0) return nullptr;
    for (SimatkCallSlot* slot : g_slots)
        if (slot && slot->call_id == call_id) return &slot->cc_answer;
    return nullptr;
}

// ---- Passing on and refusing ----

// The slot's request, proxy and key to the GSM call server's message-in
// (which takes the request).
void Forward(simatk_call_module* m, int i) {
    SimatkCallSlot* slot = g_slots[i];
    std::uint8_t* request = slot->request;
    // Ownership goes to the base class with the call below. Clearing the pointer first keeps
    // SlotFree from freeing the request a second time.
    slot->request = nullptr;
    // The previous mark is put back afterwards, so a nested forward does not lose the outer one.
    // The slot must stay in the table during the call: Setup finds the answer through it, and the
    // callers free it right after.
    const int before = g_forwarding;
    g_forwarding = i;
    Super(m, CL_MESSAGE_IN, ooc_ptr(slot->requester), ooc_ptr(request), slot->key);
    g_forwarding = before;
}

void Refuse(simatk_call_module* m, int i, std::uint8_t cause) {
    SimatkCallSlot* slot = g_slots[i];
    // The first byte of the request is its transaction, so the refusal has to go out before the
    // request is freed. The requester stays in the slot, since Answer may still send on its
    // behalf.
    call_server_refuse(Base(m), slot->requester, slot->request ? slot->request[0] : 0, 0, cause);
    if (slot->request) CM_KMFMes_Free(slot->request);
    slot->request = nullptr;
}

// ---- Messages ----

void SetupData(simatk_call_module* m, const std::uint8_t* p, std::uint32_t n) {
    // The length test comes first so that p[2] and p[3] are readable. With p[2] = 3 and p[3] = 2
    // the message needs at least 10 bytes: ccp1 is at 5 to 7 and ccp2 at 8 and 9.
    if (n < 5 || p[2] > SIMATK_SETUP_CCP_MAX || p[3] > SIMATK_SETUP_CCP_MAX || 5u + p[2] + p[3] > n) {
        Trace("SET UP CALL data unreadable, dropped");
        return;
    }
    auto* d = static_cast<SimatkSetupData*>(os_block_alloc(sizeof(SimatkSetupData)));
    if (!d) return;
    std::memset(d, 0, sizeof *d);
    d->ccp1_length = p[2];
    d->ccp2_length = p[3];
    d->repeat_indicator = p[4];
    std::memcpy(d->ccp1, p + 5, p[2]);
    std::memcpy(d->ccp2, p + 5 + p[2], p[3]);
    // The old data goes only once its replacement is complete, so a failed allocation leaves the
    // earlier SET UP CALL data in force.
    if (m->setup_data) os_block_dealloc(m->setup_data);
    m->setup_data = d;
}

// A request of the dial application that it marks as checked already.
bool DialledUnchecked(void* sender, const std::uint8_t* p, std::uint32_t n) {
    // Only a direct object whose class has exactly this name can skip the check; a proxy or a null
    // sender cannot.
    if (!sender || CL_IsProxy(sender)) return false;
    const OocClass* cls = ooc_class_of(sender);
    if (!cls || !cls->name || std::strcmp(cls->name, "Dial GSM Common") != 0) return false;
    if (n < 3) return false;
    // The number takes two bytes per character from offset 3 and is followed by one more byte and
    // the sub-block count. With p[2] = 5 the count is at 14 and the first sub-block starts at 15.
    const std::uint32_t count_at = 3u + 2u * p[2] + 1u;
    const std::uint32_t sb = count_at + 1;
    return count_at < n && p[count_at] >= 1 && sb + CALL_SB_CREATE_INFO_LEN <= n && p[sb] == CALL_SB_CREATE_INFO &&
           p[sb + CALL_SB_CREATE_INFO_LEN - 1] == 1;
}

// Takes over the message p: it ends up with the base class, in a slot, or freed after a refusal. A
// request that cannot be turned into call-control data, because it is unreadable or its call mode
// has no counterpart, goes to the base class unchecked.
void Check(simatk_call_module* m, void* sender, std::uint8_t* p, std::uint32_t n, std::uint16_t key) {
    SimatkCallControl cc{};
    cc.kind = SIMATK_CC_KIND_CALL;
    if (!simatk_call_to_cc_info(p, n, &cc.info)) {
        Super(m, CL_MESSAGE_IN, ooc_ptr(sender), ooc_ptr(p), key);
        return;
    }
    const int i = SlotTake(sender, p, key);
    if (i < 0) {
        Trace("every call-control slot taken, set-up refused");
        call_server_refuse(Base(m), sender, p[0], 0, SIMATK_CALL_CAUSE_NO_SLOT);
        CM_KMFMes_Free(p);
        return;
    }
    SimatkCallSlot* slot = g_slots[i];
    cc.transaction = static_cast<std::uint8_t>(i);
    cc.message_id = SIMATK_CALL_CONTROL_REQ;
    slot->cc_request = cc;
    std::uint8_t* out = simatk_call_control_req_pack(&slot->cc_request);
    if (!out) {  // nothing to ask: the request goes through
        Forward(m, i);
        SlotFree(i);
        return;
    }
    // Answer reads this byte back as the slot index. From here the slot waits, holding the
    // request, until the answer or a deactivation.
    out[0] = static_cast<std::uint8_t>(i);
    simatk_modules_send(ZN_SIM_ATK, m, out);
}

void Answer(simatk_call_module* m, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t i = p[0];
    // The index comes from the message, so it is checked against the table and for a pending slot
    // before use. MessageIn has already made sure of at least two bytes.
    if (i >= SIMATK_CALL_SLOTS || !g_slots[i]) {
        Trace("call-control answer without a pending check, dropped");
        CM_KMFMes_Free(p);
        return;
    }
    SimatkCallSlot* slot = g_slots[i];
    // An answer that cannot be unpacked is replaced by a plain "allowed", which sends the original
    // request on unchanged.
    if (!simatk_call_control_resp_unpack(p, n, &slot->cc_answer)) {
        std::memset(static_cast<void*>(&slot->cc_answer), 0, sizeof slot->cc_answer);
        slot->cc_answer.result = SIMATK_CC_ALLOWED;
        slot->cc_answer.kind = SIMATK_CC_KIND_NONE;
    }
    CM_KMFMes_Free(p);
    const SimatkCallControl& a = slot->cc_answer;
    switch (a.result) {
    case SIMATK_CC_MODIFIED:
    case SIMATK_CC_MODIFIED | SIMATK_CC_ALPHA_GIVEN:
        // Only call mode 9 is handled by rebuilding the request. For other modes the original
        // request goes on, and Setup puts the answer's number and bearer into the record. The
        // rebuilt request keeps the ordinary create id, since Forward goes straight to the base
        // class and does not pass the check again.
        if (a.kind == SIMATK_CC_KIND_CALL && a.info.call_mode == 9 && slot->request) {
            if (std::uint8_t* rebuilt = simatk_call_info_to_req(&a.info, slot->request[0], false)) {
                CM_KMFMes_Free(slot->request);
                slot->request = rebuilt;
            }
        }
        Forward(m, i);
        break;
    case SIMATK_CC_CHANGED_KIND:
    case SIMATK_CC_CHANGED_KIND | SIMATK_CC_ALPHA_GIVEN: {
        // The SS or USSD request is built before the call is refused, because the refusal cause
        // depends on whether there is one to send instead.
        std::uint8_t* other = nullptr;
        if (a.kind == SIMATK_CC_KIND_SS) other = simatk_ss_string_to_req(&a.info.dest, i, true);
        else if (a.kind == SIMATK_CC_KIND_USSD) other = simatk_ussd_record_to_req(&a.info.dest, i, true);
        if (!other) {
            Refuse(m, i, SIMATK_CALL_CAUSE_NOT_ALLOWED);
        } else {
            Refuse(m, i, SIMATK_CALL_CAUSE_CHANGED);
            // Sent in the requester's name, or the module's if there is none, so this must come
            // before SlotFree releases the requester.
            simatk_modules_send(SS_RESOURCE, slot->requester ? slot->requester : m, other);
        }
        break;
    }
    case SIMATK_CC_NOT_ALLOWED:
    case SIMATK_CC_BARRED_FDN:
    case SIMATK_CC_BEARER_FAILED:
    case SIMATK_CC_BEARER_FAILED_CHANGED: Refuse(m, i, SIMATK_CALL_CAUSE_NOT_ALLOWED); break;
    case SIMATK_CC_NOT_ALLOWED | SIMATK_CC_ALPHA_GIVEN: Refuse(m, i, SIMATK_CALL_CAUSE_CHANGED); break;
    default: Forward(m, i); break;  // 1, 8 and unknown results: through
    }
    SlotFree(i);
}

std::uint32_t Length(const std::uint8_t* p) { return call_server_payload_length(p); }

// Takes over the message: each path either frees it, parks it in a slot or hands it to the base
// class. Messages under two bytes have no id and go straight to the base class.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    simatk_call_module* m = Self(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = Length(p);
    if (n < 2) return Super(o, id, a1, a2, a3);
    // Without a key from the sender it is built from the resource and the message id: resource
    // 0x12 and id 0x34 give 0x1234.
    std::uint16_t key =
        a3 ? static_cast<std::uint16_t>(a3)
           : static_cast<std::uint16_t>(zn_resource(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p))) << 8 |
                                        p[1]);
    switch (key) {
    case SIMATK_KEY_SETUP_DATA:
        SetupData(m, p, n);
        CM_KMFMes_Free(p);
        return 0;
    case SIMATK_KEY_CC_STATUS:
        if (n >= 3) m->call_control = p[2] == 1 ? 1 : 0;
        CM_KMFMes_Free(p);
        return 0;
    case SIMATK_KEY_CC_RESP:
        // Answers of pending checks are taken also after call control
        // went out of service, so that no request is left waiting.
        Answer(m, p, n);
        return 0;
    default: break;
    }
    if (m->call_control == 1) {
        const bool fdn_state = (key == (GSM_CALL_SIM_RESOURCE << 8 | 0xEF) && n >= 4 && (p[3] == 0x1E || p[3] == 0x1F)) ||
                               (key == (GSM_CALL_SIM_RESOURCE << 8 | 0x59) && n >= 3 && p[2] == 9);
        if (fdn_state) {
            const OocWord r = Super(o, id, a1, a2, key);
            // Cleared after the base class has handled the message, so that whatever this handling
            // sets does not persist while call control is active.
            m->base.fixed_dialling = 0;
            return r;
        }
        if (key == (CALL_RESOURCE << 8 | CALL_CREATE_REQ) && !DialledUnchecked(sender, p, n)) {
            Check(m, sender, p, n, key);
            return 0;
        }
    }
    // The bypass id becomes an ordinary create request for the base class. This comes after the
    // check above, which would otherwise catch the rewritten request. Payload and key are changed
    // together so that they agree.
    if (key == SIMATK_KEY_CREATE_NO_CC) {
        p[1] = CALL_CREATE_REQ;
        key = CALL_RESOURCE << 8 | CALL_CREATE_REQ;
    }
    return Super(o, id, a1, a2, key);
}

OocWord Alloc(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = Super(o, id, a1, a2, a3);
    // The base class returns the new call id. If it was allocated during a forward, it is noted in
    // that slot, where AnswerFind looks it up.
    if (g_forwarding >= 0 && g_slots[g_forwarding]) g_slots[g_forwarding]->call_id = static_cast<std::uint8_t>(r);
    return r;
}

// A block {length, bytes} of `room` bytes.
std::uint8_t* CapBlock(std::uint8_t length, const std::uint8_t* bytes, std::uint32_t room) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(room));
    if (!b) return nullptr;
    std::memset(b, 0, room);
    b[0] = length;
    std::memcpy(b + 1, bytes, length);
    return b;
}

// Frees only the blocks listed in owned. Bearer pointers obtained from stk_bearer_query are not
// listed there and are merely taken out of the record.
void CapsClear(GsmCallSetupRecord* rec, std::uint8_t* owned[2]) {
    for (int k = 0; k < 2; ++k) {
        if (owned[k]) os_block_dealloc(owned[k]);
        owned[k] = nullptr;
        rec->bearer[k] = nullptr;
        rec->bearer_length[k] = 0;
    }
    rec->repeat_indicator = 0;
}

void ToNetwork(void* o, GsmCallSetupRecord* rec) { Super(o, GSM_CALL_EV_SETUP, ooc_ptr(rec), 0, 0); }

// Completes the set-up record before the base class sends it: bearer from the SET UP CALL data,
// from stk_bearer_query or from the call-control answer, and the number converted from text to
// BCD. Blocks made here live only for the base class call, after which number, bearers and repeat
// indicator are reset in the record.
OocWord Setup(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    simatk_call_module* m = Self(o);
    auto* rec = ooc_as<GsmCallSetupRecord>(a1);
    if (!rec) return 0;
    std::uint8_t* owned[2] = {};
    CapsClear(rec, owned);
    rec->toolkit[0] = kToolkitZero[0];
    rec->toolkit[1] = kToolkitZero[1];
    if (rec->call_type == 2) {  // emergency
        ToNetwork(o, rec);
        return 0;
    }
    // The stored data serves a single call: the first set-up of type 10 uses it up. A type 10 call
    // that finds none is treated as type 1.
    if (m->setup_data && rec->call_type == 10) {
        const SimatkSetupData* d = m->setup_data;
        owned[0] = CapBlock(d->ccp1_length, d->ccp1, 10);
        rec->bearer[0] = owned[0];
        rec->bearer_length[0] = owned[0] ? d->ccp1_length : 0;
        if (d->ccp2_length) {
            owned[1] = CapBlock(d->ccp2_length, d->ccp2, 10);
            rec->bearer[1] = owned[1];
            rec->bearer_length[1] = owned[1] ? d->ccp2_length : 0;
        }
        rec->repeat_indicator = d->repeat_indicator;
        os_block_dealloc(m->setup_data);
        m->setup_data = nullptr;
    } else {
        if (rec->call_type == 10) rec->call_type = 1;
        std::uint8_t present = 0;
        void* first = nullptr;
        void* second = nullptr;
        if (!stk_bearer_query(&present, &first, &second)) {
            rec->call_type = 10;
            ToNetwork(o, rec);
            return 0;
        }
        rec->bearer[0] = static_cast<const std::uint8_t*>(first);
        rec->bearer[1] = static_cast<const std::uint8_t*>(second);
        if (rec->call_type == 1 && rec->line == 4 && first) {
            auto* cap = static_cast<std::uint8_t*>(first);
            // Replaces the low three bits with 6 and keeps the others, so 0xA0 becomes 0xA6.
            cap[1] = static_cast<std::uint8_t>((cap[1] & ~0x07) | 6);
        }
    }

    // The call of a request being passed on after its check is that slot's.
    if (g_forwarding >= 0 && g_slots[g_forwarding]) g_slots[g_forwarding]->call_id = rec->call_id;
    // Kept because rec->number is pointed at temporary blocks below and must get its own text back
    // before they are freed.
    char* const text = rec->number;
    char* answered = nullptr;
    const SimatkCallControl* a = AnswerFind(rec->call_id);
    if (a && (a->result == SIMATK_CC_MODIFIED || a->result == (SIMATK_CC_MODIFIED | SIMATK_CC_ALPHA_GIVEN)) &&
        a->kind == SIMATK_CC_KIND_CALL && a->info.dest.length && a->info.call_mode != 9) {
        // (With call mode 9 the request was rebuilt from the answer, its
        // presentation prefix taken off: the record holds its number.)
        const std::uint32_t k = a->info.dest.length > SIMATK_MAX_LEN_DEST ? SIMATK_MAX_LEN_DEST : a->info.dest.length;
        // The answer's characters carry a length and no terminator, while the conversion below
        // works on a C string; hence the extra byte.
        answered = static_cast<char*>(os_block_alloc(k + 1));
        if (answered) {
            std::memcpy(answered, a->info.dest.chars, k);
            answered[k] = 0;
            rec->number = answered;
        }
        // A bearer in the answer replaces the one chosen above. The call type follows the answer's
        // mode only in this case; an answer with just a number leaves bearer and type alone.
        if (a->info.bcc.ccp1_length) {
            CapsClear(rec, owned);
            owned[0] = CapBlock(a->info.bcc.ccp1_length, a->info.bcc.ccp1, 1 + SIMATK_MAX_LEN_BCC);
            rec->bearer[0] = owned[0];
            rec->bearer_length[0] = owned[0] ? a->info.bcc.ccp1_length : 0;
            if (a->info.bcc.ccp2_length) {
                owned[1] = CapBlock(a->info.bcc.ccp2_length, a->info.bcc.ccp2, 1 + SIMATK_MAX_LEN_BCC);
                rec->bearer[1] = owned[1];
                rec->bearer_length[1] = owned[1] ? a->info.bcc.ccp2_length : 0;
            }
            rec->repeat_indicator = a->info.bcc.bc_repeat;
            rec->call_type = simatk_call_type_of_cc_mode(a->info.call_mode);
        }
    }

    // The number in BCD: {octets that follow, TON/NPI, digits}.
    const char* number = rec->number ? rec->number : "";
    const std::size_t length = std::strlen(number);
    // One octet for the length, one for TON/NPI and one per two digits, rounded up: 4 digits need
    // 4 octets, 5 digits need 5.
    const std::size_t size = length / 2 + 2 + (length % 2);
    std::uint8_t* bcd = size <= 0xFF ? static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size))) : nullptr;
    // Preset so that a number too long for a one-byte size and a failed allocation take the same
    // path as a conversion without room.
    std::uint8_t result = GSM_ADDR_NO_ROOM;
    if (bcd) {
        std::memset(bcd, 0, size);
        result = gsm_ascii_to_bcd_address(number, bcd, 0x01, static_cast<std::uint8_t>(size), GSM_LEN_OCTETS);
    }
    if (result == GSM_ADDR_NO_ROOM || result == GSM_ADDR_BAD_CHAR) {
        CapsClear(rec, owned);
        rec->call_type = 10;
        ToNetwork(o, rec);
    } else {
        // The field now carries BCD octets behind a char pointer, so it must not be read as text
        // until it is restored below.
        rec->number = reinterpret_cast<char*>(bcd);
        ToNetwork(o, rec);
    }
    rec->number = text;
    if (bcd) os_block_dealloc(bcd);
    if (answered) os_block_dealloc(answered);
    CapsClear(rec, owned);
    return 0;
}

// Pending checks are dropped along with their requests, without a refusal to the requesters.
OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    simatk_call_module* m = Self(o);
    SlotsFree();
    if (m->setup_data) os_block_dealloc(m->setup_data);
    m->setup_data = nullptr;
    return Super(o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {CALL_SRV_EV_ALLOC, Alloc},
    {GSM_CALL_EV_SETUP, Setup},
    {CL_DEACTIVATE, Deactivate},
    {0, nullptr},
};

const std::uint16_t* Indications() {
    static std::uint16_t list[32];
    std::size_t k = 0;
    // Stops at 30 entries of the base list, which leaves the last two places for the status key
    // and the closing zero.
    for (const std::uint16_t* p = gsm_call_srv_indications; *p && k + 2 < std::size(list); ++p) list[k++] = *p;
    list[k++] = SIMATK_KEY_CC_STATUS;
    list[k] = 0;
    return list;
}

void FieldsInit(simatk_call_module* m) {
    m->call_control = 0;
    m->setup_data = nullptr;
    // The slots are not part of the object, so preparing one module also empties them for any
    // other.
    SlotsFree();
}

}  // namespace

const OocClass simatk_call_module_Class = {&simatk_call_module_Class, &GSMCallServer_Class, kEvents, 4,
                                           sizeof(simatk_call_module), "simatk_call_module"};

// Sets up the one module that simatk_call_module_get returns. The mark is set last, so after a
// failed first creation the getter still gives null.
simatk_call_module* simatk_call_module_create(std::uint16_t object) {
    if (!gsm_call_server_init(&g_module.base, &simatk_call_module_Class, object)) return nullptr;
    FieldsInit(&g_module);
    static const std::uint16_t* lists[] = {gsm_call_srv_ui_events, Indications(), nullptr};
    CM_ComMgr_SetSubscriptions(&g_module, lists);
    g_created = true;
    return &g_module;
}

simatk_call_module* simatk_call_module_get() { return g_created ? &g_module : nullptr; }

// Prepares a module supplied by the caller, without subscriptions and without making it the one
// simatk_call_module_get returns.
void simatk_call_module_setup(simatk_call_module* module) {
    gsm_call_server_setup(&module->base, &simatk_call_module_Class);
    FieldsInit(module);
}

void simatk_call_module_teardown(simatk_call_module* module) {
    SlotsFree();
    if (module->setup_data) os_block_dealloc(module->setup_data);
    module->setup_data = nullptr;
    gsm_call_server_teardown(&module->base);
}

// Null restores the default route through CM_ComMgr_SendToResource.
void simatk_modules_send_set(SimatkModuleSend send) { g_send = send ? send : CM_ComMgr_SendToResource; }
int simatk_modules_send(std::uint8_t resource, void* sender, std::uint8_t* msg) {
    if (!msg) return -1;
    return g_send(resource, sender, msg);
}

// ---- Tables ----

int simatk_call_mode_to_cc(std::uint8_t call_mode) {
    switch (call_mode) {
    case 1: return 1;
    case 2: return 5;
    case 3: return 3;
    case 4: return 4;
    case 5: return 0;
    case 6: return 6;
    case 8: return 2;
    case 9: return 7;
    case 10: return 8;
    default: return -1;
    }
}

// The reverse of simatk_call_mode_to_cc: 8 maps to 2 there and 2 back to 8 here. Values outside
// the table, 9 among them, become 5.
std::uint8_t simatk_call_mode_from_cc(std::uint8_t cc_mode) {
    switch (cc_mode) {
    case 1: return 1;
    case 5: return 2;
    case 3: return 3;
    case 4: return 4;
    case 0: return 5;
    case 6: return 6;
    case 2: return 8;
    case 7: return 9;
    case 8: return 10;
    default: return 5;
    }
}

// Call types are numbered apart from call modes: mode 1 is type 3 here but call mode 1 above. Mode
// 9 gives the emergency type 2, which Setup does not request because it skips answers with that
// mode.
std::uint8_t simatk_call_type_of_cc_mode(std::uint8_t cc_mode) {
    switch (cc_mode) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    case 4: return 9;
    case 5: return 6;
    case 7: return 8;
    case 8: return 7;
    case 9: return 2;
    default: return 1;  // 0, 6 and any other
    }
}

bool simatk_call_to_cc_info(const std::uint8_t* payload, std::uint32_t length, SimatkCcInfo* info) {
    if (!payload || !info) return false;
    CallMsgCreate msg{};
    if (!call_msg_unpack_create(payload, length, &msg, nullptr, nullptr)) return false;
    const int mode = simatk_call_mode_to_cc(msg.call_mode);
    bool ok = mode >= 0;
    if (ok) {
        std::memset(static_cast<void*>(info), 0, sizeof *info);
        info->dest.ton_npi = SIMATK_TON_NPI_NONE;
        // Longer numbers are cut to the destination's capacity, and characters from 0x100 up
        // become '?' because a destination character is a single byte.
        const std::uint32_t k = msg.number_length > SIMATK_MAX_LEN_DEST ? SIMATK_MAX_LEN_DEST : msg.number_length;
        for (std::uint32_t i = 0; i < k; ++i)
            info->dest.chars[i] = msg.number[i] < 0x100 ? static_cast<std::uint8_t>(msg.number[i]) : '?';
        info->dest.length = static_cast<std::uint8_t>(k);
        info->call_mode = static_cast<std::uint8_t>(mode);
        tlv_bcc_clear(&info->bcc);
    }
    // Also needed when the mode had no counterpart, since unpacking had succeeded by then. In that
    // case info is left untouched.
    call_msg_create_texts_free(&msg);
    return ok;
}

std::uint8_t* simatk_call_info_to_req(const SimatkCcInfo* info, std::uint8_t transaction, bool bypass) {
    if (!info) return nullptr;
    const std::uint8_t* chars = info->dest.chars;
    std::uint32_t n = info->dest.length > SIMATK_MAX_LEN_DEST ? SIMATK_MAX_LEN_DEST : info->dest.length;
    std::uint8_t presentation = CALL_PRESENTATION_DEFAULT;
    // The prefix becomes a presentation setting and is cut off: "*31#123" yields the number "123",
    // shown. A bare "*31#" has no digits after it and stays as the number.
    if (n > 4 && std::memcmp(chars, "*31#", 4) == 0) presentation = CALL_PRESENTATION_SHOWN_CALL;
    else if (n > 4 && std::memcmp(chars, "#31#", 4) == 0) presentation = CALL_PRESENTATION_WITHHELD_CALL;
    if (presentation != CALL_PRESENTATION_DEFAULT) chars += 4, n -= 4;
    ucs2_char number[SIMATK_MAX_LEN_DEST + 1] = {};
    for (std::uint32_t i = 0; i < n; ++i) number[i] = chars[i];
    CallMsgCreate m{};
    m.transaction = transaction;
    // With bypass the request carries the id that MessageIn turns back into an ordinary create
    // without a check.
    m.id = bypass ? CALL_CREATE_NO_CC_REQ : CALL_CREATE_REQ;
    m.number_length = static_cast<std::uint8_t>(n);
    m.number = number;
    m.call_mode = simatk_call_mode_from_cc(info->call_mode);
    m.sb_count = 1;
    CallSbCreateInfo sb{};
    sb.id = CALL_SB_CREATE_INFO;
    sb.length = CALL_SB_CREATE_INFO_LEN;
    sb.reserved = 0;
    sb.presentation = presentation;
    sb.network_value = 0;
    sb.network_byte = 1;
    sb.reserved2 = 0;
    std::uint8_t* out = call_msg_pack_one(0, &m, &sb);
    if (out) out[0] = transaction;
    return out;
}

// Gives null for an index out of range or a free slot. The pointer is good only until the slot is
// freed.
const SimatkCallSlot* simatk_call_slot(std::uint8_t slot) { return slot < SIMATK_CALL_SLOTS ? g_slots[slot] : nullptr; }
