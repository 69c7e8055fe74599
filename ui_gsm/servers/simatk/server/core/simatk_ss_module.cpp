/*
 * Holds SS and USSD requests back until the toolkit server has checked them, then lets the SS
 * server, its base class, handle the outcome. While the call-control flag is 1, MessageIn hands
 * such a request to Check, which parks it in a slot and sends a packed description to the toolkit
 * server. The slot number travels as the transaction id, and Answer uses it to find the request
 * and forward, rebuild, replace or refuse it. Other messages go on to the base, apart from the
 * call-control ones, which end here. The slots belong to the file and not to a module object, so
 * all module objects would share them.
 */
#include "simatk_ss_module.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "gsm_dial_string.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_call_module.h"
#include "simatk_module_slots.h"

namespace {

simatk_ss_module g_module;
SimatkSsSlot* g_slots[SIMATK_SS_SLOTS] = {};

const OocClass* ClassOf() { return &simatk_ss_module_Class; }
simatk_ss_module* Self(void* o) { return static_cast<simatk_ss_module*>(o); }

OocWord Super(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(ClassOf(), o, id, a1, a2, a3);
}

void Trace(const char* text) { std::fprintf(stderr, "SRVSIMATK : SS module: %s\n", text); }

int SlotTake(void* requester, std::uint8_t* request, std::uint16_t key) {
    return simatk_slot_take(g_slots, requester, request, key);
}

void SlotFree(int i) { simatk_slot_free(g_slots, i); }

void SlotsFree() {
    for (int i = 0; i < SIMATK_SS_SLOTS; ++i) SlotFree(i);
}

// The eight-byte refusal indication: {id, 0x04, 1, reason, 13, 0, 0, 0}.
void RefuseInd(simatk_ss_module* m, std::uint8_t id, std::uint8_t reason) {
    std::uint8_t* out = CM_KMFMes_Alloc(SS_ERROR_RESP_LEN);
    if (!out) return;
    std::memset(out, 0, SS_ERROR_RESP_LEN);
    out[0] = id;
    out[1] = SS_ERROR_RESP;
    out[2] = 1;
    out[3] = reason;
    out[4] = SIMATK_SS_TAKEN_OVER;
    ss_server_port().indicate(m, out);
}

// The slot's request, proxy and key to the SS server's message-in (which
// takes the request).
void Forward(simatk_ss_module* m, int i) {
    SimatkSsSlot* slot = g_slots[i];
    std::uint8_t* request = slot->request;
    slot->request = nullptr;
    Super(m, CL_MESSAGE_IN, ooc_ptr(slot->requester), ooc_ptr(request), slot->key);
}

void DropRequest(SimatkSsSlot* slot) {
    if (slot->request) CM_KMFMes_Free(slot->request);
    slot->request = nullptr;
}

// Takes over the message in every case. A full table refuses the request, but one that cannot be
// converted or packed is forwarded unchecked.
void Check(simatk_ss_module* m, void* sender, std::uint8_t* p, std::uint32_t n, std::uint16_t key, bool ussd) {
    const int i = SlotTake(sender, p, key);
    if (i < 0) {
        Trace("every call-control slot taken, request refused");
        RefuseInd(m, p[0], SIMATK_SS_REFUSED);
        CM_KMFMes_Free(p);
        return;
    }
    SimatkSsSlot* slot = g_slots[i];
    SimatkCallControl& cc = slot->cc_request;
    // The slot number serves as transaction id, so the answer for slot 3 comes back with 3 in its
    // first byte.
    cc.transaction = static_cast<std::uint8_t>(i);
    cc.message_id = SIMATK_CALL_CONTROL_REQ;
    cc.kind = ussd ? SIMATK_CC_KIND_USSD : SIMATK_CC_KIND_SS;
    const bool made = ussd ? simatk_ussd_to_record(p, n, &cc.info.dest) : simatk_ss_to_ss_string(p, n, &cc.info.dest);
    std::uint8_t* out = made ? simatk_call_control_req_pack(&cc) : nullptr;
    if (!out) {
        Forward(m, i);
        SlotFree(i);
        return;
    }
    out[0] = static_cast<std::uint8_t>(i);
    simatk_modules_send(ZN_SIM_ATK, m, out);
}

// Settles one pending check and frees its slot at the end, whichever way the result goes. The
// caller has made sure that the first byte can be read.
void Answer(simatk_ss_module* m, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t i = p[0];
    if (i >= SIMATK_SS_SLOTS || !g_slots[i]) {
        Trace("call-control answer without a pending check, dropped");
        CM_KMFMes_Free(p);
        return;
    }
    SimatkSsSlot* slot = g_slots[i];
    // The answer is read into the slot, so the message can be freed before the result is looked
    // at; the reference below is valid until SlotFree.
    simatk_cc_answer_read(p, n, &slot->cc_answer);
    CM_KMFMes_Free(p);
    const SimatkCallControl& a = slot->cc_answer;
    switch (a.result) {
    case SIMATK_CC_MODIFIED:
    case SIMATK_CC_MODIFIED | SIMATK_CC_ALPHA_GIVEN: {
        std::uint8_t* rebuilt = nullptr;
        if (a.kind == SIMATK_CC_KIND_SS) rebuilt = simatk_ss_string_to_req(&a.info.dest, i, false);
        else if (a.kind == SIMATK_CC_KIND_USSD) rebuilt = simatk_ussd_record_to_req(&a.info.dest, i, false);
        // No request can be rebuilt when the kind is neither SS nor USSD or the conversion fails.
        // The original is still in the slot then, and SlotFree frees it.
        if (!rebuilt) {
            RefuseInd(m, i, SIMATK_SS_REFUSED);
            break;
        }
        // The rebuilt request stands for the client's: its answers carry
        // the client's transaction id.
        rebuilt[0] = slot->request ? slot->request[0] : rebuilt[0];
        // Forward passes the slot's key to the base, so it has to follow the rebuilt request: an
        // SS request may have come back as USSD.
        slot->key = static_cast<std::uint16_t>(SS_RESOURCE << 8 | rebuilt[1]);
        DropRequest(slot);
        slot->request = rebuilt;
        Forward(m, i);
        break;
    }
    case SIMATK_CC_CHANGED_KIND:
    case SIMATK_CC_CHANGED_KIND | SIMATK_CC_ALPHA_GIVEN: {
        // The client's request ends here, as another one takes its place. The replacement is made
        // with bypass set, which gives it an id that Check is not called for, so it is not sent to
        // call control again.
        DropRequest(slot);
        std::uint8_t* other = nullptr;
        std::uint8_t resource = SS_RESOURCE;
        if (a.kind == SIMATK_CC_KIND_CALL) {
            other = simatk_call_info_to_req(&a.info, i, true);
            resource = 0x01;
        } else if (a.kind == SIMATK_CC_KIND_SS) {
            other = simatk_ss_string_to_req(&a.info.dest, i, true);
        } else if (a.kind == SIMATK_CC_KIND_USSD) {
            other = simatk_ussd_record_to_req(&a.info.dest, i, true);
        }
        if (!other) {
            RefuseInd(m, i, SIMATK_SS_REFUSED);
        } else {
            // The client's request is reported as taken over before the replacement goes out.
            RefuseInd(m, i, SIMATK_SS_TAKEN_OVER);
            simatk_modules_send(resource, m, other);
        }
        break;
    }
    case SIMATK_CC_NOT_ALLOWED:
    case SIMATK_CC_BARRED_FDN:
    case SIMATK_CC_BEARER_FAILED:
    case SIMATK_CC_BEARER_FAILED_CHANGED:
        DropRequest(slot);
        RefuseInd(m, i, SIMATK_SS_REFUSED);
        break;
    case SIMATK_CC_NOT_ALLOWED | SIMATK_CC_ALPHA_GIVEN:
        DropRequest(slot);
        RefuseInd(m, i, SIMATK_SS_TAKEN_OVER);
        break;
    default: Forward(m, i); break;  // 1, 8 and unknown results: through
    }
    SlotFree(i);
}

bool FromThisDevice(const std::uint8_t* p) {
    // The two low bits of the source device are ignored: 0 to 3 pass, 4 and above do not.
    return (zn_sdev(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(const_cast<std::uint8_t*>(p)))) & 0xFC) == 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    simatk_ss_module* m = Self(o);
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    // The message id is the second byte, so a shorter message cannot be sorted and goes to the
    // base untouched.
    if (n < 2) return Super(o, id, a1, a2, a3);
    // The caller's key is used when there is one; with 0 it is made from the header's resource and
    // the message id.
    std::uint16_t key =
        a3 ? static_cast<std::uint16_t>(a3)
           : static_cast<std::uint16_t>(zn_resource(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p))) << 8 |
                                        p[1]);
    std::uint8_t& flag = simatk_ss_call_control(m);
    if (key == SIMATK_KEY_CC_STATUS) {
        // Any value but 1 turns call control off, and a message too short to hold the value leaves
        // the flag alone.
        if (n >= 3) flag = p[2] == 1 ? 1 : 0;
        CM_KMFMes_Free(p);
        return 0;
    }
    if (key == SIMATK_KEY_CC_RESP) {
        // Answers of pending checks are taken also after call control
        // went out of service, so that no request is left waiting.
        Answer(m, p, n);
        return 0;
    }
    if (flag == 1) {
        if (key == (SS_RESOURCE << 8 | SS_SERVICE_REQ)) {
            Check(m, sender, p, n, key, false);
            return 0;
        }
        // Only USSD requests with 2 in the fourth byte are checked; others go straight to the
        // base.
        if (key == (SS_RESOURCE << 8 | SS_USSD_REQ) && n >= 4 && p[3] == 2) {
            Check(m, sender, p, n, key, true);
            return 0;
        }
        // These are the SIM server's fixed-dialling messages, also followed by the toolkit server.
        // The base handles them first and its flag is cleared afterwards, since it could set the
        // flag while handling them. So with call control in service the base's fixed dialling ends
        // up off, whatever the message said.
        const bool fdn_state = (key == 0x09EF && n >= 4 && (p[3] == 0x1E || p[3] == 0x1F)) ||
                               (key == 0x0959 && n >= 3 && p[2] == 9);
        if (fdn_state) {
            const OocWord r = Super(o, id, a1, a2, key);
            m->base.fdn_active = 0;
            return r;
        }
    }
    // This comes after the call-control block on purpose: the request takes on its ordinary id
    // here, and if that happened earlier it would be checked again. Id and key are changed
    // together so that the base sees one consistent request.
    if (key == (SS_RESOURCE << 8 | SS_SAT_SERVICE_REQ) || key == (SS_RESOURCE << 8 | SS_SAT_USSD_REQ)) {
        if (FromThisDevice(p)) {
            const bool ss = p[1] == SS_SAT_SERVICE_REQ;
            p[1] = ss ? SS_SERVICE_REQ : SS_USSD_REQ;
            key = static_cast<std::uint16_t>(SS_RESOURCE << 8 | p[1]);
        } else {
            Trace("request past call control from another device: not taken");
        }
    }
    return Super(o, id, a1, a2, key);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = Super(o, id, a1, a2, a3);
    simatk_ss_call_control(Self(o)) = 0;
    // Checks left over from an earlier object are dropped, since the table outlives the objects.
    SlotsFree();
    return r;
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Pending requests are freed without being forwarded; an answer that then finds its slot empty
    // is dropped in Answer.
    SlotsFree();
    return Super(o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {CL_DEACTIVATE, Deactivate},
    {0, nullptr},
};

}  // namespace

const OocClass simatk_ss_module_Class = {&simatk_ss_module_Class, &SS_Server_Class, kEvents, 3,
                                         sizeof(simatk_ss_module), "simatk_ss_module"};

simatk_ss_module* simatk_ss_module_create(std::uint16_t object) {
    // The call-control status is subscribed to on top of the base's own keys; zero ends the list.
    static const std::uint16_t extra[] = {SIMATK_KEY_CC_STATUS, 0};
    if (!SS_Server_create(&g_module.base, &simatk_ss_module_Class, object, extra)) return nullptr;
    return &g_module;
}

void simatk_ss_module_setup(simatk_ss_module* module) { SS_Server_init(&module->base, &simatk_ss_module_Class); }

void simatk_ss_module_teardown(simatk_ss_module*) { SlotsFree(); }

bool simatk_ss_to_ss_string(const std::uint8_t* payload, std::uint32_t length, SimatkDest* dest) {
    SsRequest r{};
    if (!dest || !ss_msg_service_req_unpack(payload, length, nullptr, &r)) return false;
    // Activation for a basic service without further information is a special case: the service
    // code is the second field of the string, so the empty first field must keep its separator.
    // The string is built without the service, which is then put in before the closing "#": "*21#"
    // with service 11 becomes "*21**11#".
    const bool empty_info = r.operation == SS_REQ_OP_ACTIVATE && r.basic_service && r.info_kind == SS_INFO_NONE;
    SsRequest plain = r;
    if (empty_info) plain.basic_service = 0;
    char* text = ss_string_build(&plain);
    if (!text) return false;
    std::string s(text);
    // The text is a memory block of its own, freed as soon as it has been copied.
    os_block_dealloc(text);
    if (empty_info && !s.empty()) {
        char bs[3];
        std::snprintf(bs, sizeof bs, "%02u", static_cast<unsigned>(r.basic_service % 100));
        s.insert(s.size() - 1, std::string("**") + bs);
    }
    // A string that is too long fails as a whole, because a cut one would describe another
    // request. Check then forwards the original.
    if (s.size() > SIMATK_MAX_LEN_DEST) return false;
    tlv_dest_clear(dest);
    dest->length = static_cast<std::uint8_t>(s.size());
    dest->ton_npi = SIMATK_TON_NPI_NONE;
    std::memcpy(dest->chars, s.data(), s.size());
    return true;
}

bool simatk_ussd_to_record(const std::uint8_t* payload, std::uint32_t length, SimatkDest* dest) {
    UssdStringBlock b{};
    if (!dest || !ss_msg_ussd_req_unpack(payload, length, nullptr, &b)) return false;
    tlv_dest_clear(dest);
    dest->length = b.length;
    // The record has no field for the coding scheme, so its TON/NPI byte carries it;
    // simatk_ussd_record_to_req reads it back from there.
    dest->ton_npi = b.dcs;
    std::memcpy(dest->chars, b.data, b.length);
    return true;
}

std::uint8_t* simatk_ss_string_to_req(const SimatkDest* dest, std::uint8_t transaction, bool bypass) {
    if (!dest) return nullptr;
    // The buffer is zeroed and one byte longer than the longest copy, so the text is always
    // terminated for the parser.
    char text[SIMATK_MAX_LEN_DEST + 1] = {};
    const std::uint32_t k = dest->length > SIMATK_MAX_LEN_DEST ? SIMATK_MAX_LEN_DEST : dest->length;
    std::memcpy(text, dest->chars, k);
    SsRequest* parsed = nullptr;
    const std::uint8_t kind = gsm_dial_string_parse(text, &parsed);
    if (kind != DIAL_STRING_SS || !parsed) {
        // The parser can hand out a block even when the string is not an SS one, so it is freed on
        // this path too.
        if (parsed) os_block_dealloc(parsed);
        return nullptr;
    }
    std::uint8_t* m = ss_msg_service_req_new(parsed);
    os_block_dealloc(parsed);
    if (!m) return nullptr;
    m[0] = transaction;
    // With bypass the request gets the id that MessageIn turns back into the ordinary one without
    // a check.
    if (bypass) m[1] = SS_SAT_SERVICE_REQ;
    return m;
}

std::uint8_t* simatk_ussd_record_to_req(const SimatkDest* dest, std::uint8_t transaction, bool bypass) {
    if (!dest) return nullptr;
    const std::uint8_t dcs = dest->ton_npi;
    // Coding schemes 0x80 to 0xDF are refused here, and 0x12 to 0x1F by the next test; 0x10, 0x11
    // and 0xE0 upwards pass.
    if ((dcs & 0x80) && dcs < 0xE0) return nullptr;
    if ((dcs >> 4) == 1 && (dcs & 0x0F) > 1) return nullptr;
    // Data that is too long is refused, not cut, and the test also keeps the copy below within the
    // block.
    if (dest->length > SS_USSD_DATA_MAX) return nullptr;
    UssdStringBlock b{};
    b.dcs = dcs;
    b.operation = 2;
    b.length = dest->length;
    std::memcpy(b.data, dest->chars, dest->length);
    std::uint8_t* m = ss_msg_ussd_req_new(&b);
    if (!m) return nullptr;
    m[0] = transaction;
    if (bypass) m[1] = SS_SAT_USSD_REQ;
    return m;
}

const SimatkSsSlot* simatk_ss_slot(std::uint8_t slot) { return slot < SIMATK_SS_SLOTS ? g_slots[slot] : nullptr; }
