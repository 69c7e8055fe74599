// Call control by SIM of a call, SS string or USSD string that the phone
// sets up (SIMATK_CALL_CONTROL_REQ of the toolkit call and SS modules):
// network service, emergency number, fixed dialling, location (and the
// speech bearer of a call without one), the SIM's verdict, the bearer check
// of a bearer the SIM changed and the SIM's alpha identifier on the UI.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "SimTrace.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "simatk_req_classes.h"

namespace {

// Null until a decoder is set; until then a USSD string goes to the FDN check undecoded.
SimatkUssdDecoder g_ussd_decoder = nullptr;

class_req_cc* Self(void* o) { return static_cast<class_req_cc*>(o); }

template <class T>
T* NewState(const OocClass* cls, std::uint8_t tid) {
    return static_cast<T*>(ooc_new(cls, nullptr, tid, 0));
}

void Delete(void* st) {
    if (st) ooc_send0(st, OOC_DELETE);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base comes first because it stores own_tid, which the states are created with.
    ooc_send_super(&class_req_cc_Class, o, id, a1, a2, a3);
    class_req_cc* r = Self(o);
    const std::uint8_t t = r->base.own_tid;
    r->st_fdn = NewState<class_st_fdn>(&class_st_fdn_Class, t);
    r->st_alpha = NewState<class_st_alpha>(&class_st_alpha_Class, t);
    r->st_csinfo = NewState<class_st_csinfo>(&class_st_csinfo_Class, t);
    r->st_cc = NewState<class_st_cc>(&class_st_cc_Class, t);
    r->st_local_info = NewState<class_st_local_info>(&class_st_local_info_Class, t);
    r->st_cschk = NewState<class_st_cschk>(&class_st_cschk_Class, t);
    r->st_chkemerg = NewState<class_st_chkemerg>(&class_st_chkemerg_Class, t);
    r->st_service = NewState<class_st_service>(&class_st_service_Class, t);
    r->error = 0;
    r->cause = 0;
    r->alpha_set = 0;
    r->fdn_checked = 0;
    std::memset(&r->req, 0, sizeof r->req);
    std::memset(&r->resp, 0, sizeof r->resp);
    tlv_dest_clear(&r->fdn_number);
    if (!r->st_fdn || !r->st_alpha || !r->st_csinfo || !r->st_cc || !r->st_local_info || !r->st_cschk ||
        !r->st_chkemerg || !r->st_service) {
        // A state that could not be created marks the request as failed. Next then returns no
        // state, so the missing ones are not used, and Response reports a failed check.
        r->error = 1;
        r->cause = SIMATK_REQ_CC_CAUSE_READ;
    }
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    class_req_cc* r = Self(o);
    // Some pointers may be null after a failed construction; Delete skips those. The states go
    // before the base is finalized.
    for (void** st : {reinterpret_cast<void**>(&r->st_fdn), reinterpret_cast<void**>(&r->st_alpha),
                      reinterpret_cast<void**>(&r->st_csinfo), reinterpret_cast<void**>(&r->st_cc),
                      reinterpret_cast<void**>(&r->st_local_info), reinterpret_cast<void**>(&r->st_cschk),
                      reinterpret_cast<void**>(&r->st_chkemerg), reinterpret_cast<void**>(&r->st_service)}) {
        Delete(*st);
        *st = nullptr;
    }
    return ooc_send_super(&class_req_cc_Class, o, id, a1, a2, a3);
}

void Fail(class_req_cc* r, std::uint8_t cause) {
    r->error = 1;
    r->cause = cause;
}

OocWord Take(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    class_req_cc* r = Self(o);
    const auto* msg = ooc_as<const std::uint8_t>(a1);
    // A failure here is only recorded: the requester still gets an answer, because Next stops at
    // once and Response turns the error into SIMATK_CC_CHECK_FAILED.
    if (!msg || !HOST_CHECK(SIMATK_CALL_CONTROL_REQ == msg[1] && "SIMATK_CALL_CONTROL_REQ: wrong message")) {
        Fail(r, SIMATK_REQ_CC_CAUSE_READ);
        return 0;
    }
    if (!simatk_call_control_req_unpack(msg, simatk_req_length(msg), &r->req)) Fail(r, SIMATK_REQ_CC_CAUSE_READ);
    return 0;
}

bool Is112(const SimatkDest& d) { return d.length == 3 && std::memcmp(d.chars, "112", 3) == 0; }

// The number the FDN state checks: the destination; a USSD string decoded
// by its coding scheme first.
const SimatkDest* FdnNumber(class_req_cc* r) {
    if (r->req.kind != SIMATK_CC_KIND_USSD || !g_ussd_decoder) return &r->req.info.dest;
    const SimatkDest& d = r->req.info.dest;
    // Four leading bytes and room for up to 255 characters, the most that the one-byte length in
    // record[3] can tell.
    std::uint8_t record[4 + 255];
    const std::uint32_t n = d.length;
    record[0] = 1;
    record[1] = d.ton_npi;  // a USSD string's data coding scheme
    record[2] = 1;
    record[3] = static_cast<std::uint8_t>(n);
    std::memcpy(record + 4, d.chars, n);
    ucs2_char text[SIMATK_MAX_LEN_DEST + 1] = {};
    tlv_dest_clear(&r->fdn_number);
    r->fdn_number.ton_npi = SIMATK_TON_NPI_NONE;
    // If decoding fails, the cleared number is returned, so the FDN state checks an empty
    // destination and not the raw coded bytes.
    if (!g_ussd_decoder(record, text, SIMATK_MAX_LEN_DEST + 1)) return &r->fdn_number;
    std::uint32_t k = 0;
    while (k < SIMATK_MAX_LEN_DEST && text[k] != 0) {
        // The number holds one byte per character: 0x0041 becomes 0x41, while 0x20AC does not fit
        // and becomes '?'. The text ends at its zero or at SIMATK_MAX_LEN_DEST characters.
        r->fdn_number.chars[k] = text[k] < 0x100 ? static_cast<std::uint8_t>(text[k]) : '?';
        ++k;
    }
    r->fdn_number.length = static_cast<std::uint8_t>(k);
    return &r->fdn_number;
}

bool CallWithoutCapability(const class_req_cc* r) {
    return r->req.kind == SIMATK_CC_KIND_CALL && r->req.info.bcc.ccp1_length == 0;
}

void* ToLocalInfoOrCsInfo(class_req_cc* r) {
    // SS, USSD and calls with a bearer need just the location. A call without one takes the other
    // route, whose result brings both a bearer and the location for the SIM's check.
    if (!CallWithoutCapability(r)) {
        class_st_local_info_setup(r->st_local_info);
        return r->st_local_info;
    }
    // The cs information state knows the call modes 0 to 8 and 16; for any
    // other it has no result, so the request fails here without running it.
    const std::uint8_t mode = r->req.info.call_mode;
    if (mode > 8 && mode != CALLMODE_BEARER_CHECK_FAILED) {
        Fail(r, SIMATK_REQ_CC_CAUSE_CSINFO);
        return nullptr;
    }
    class_st_csinfo_setup(r->st_csinfo, mode);
    return r->st_csinfo;
}

void* AfterCc(class_req_cc* r) {
    const SimatkCcResult* res = class_st_cc_result(r->st_cc);
    if (!res) {
        Fail(r, SIMATK_REQ_CC_CAUSE_CC);
        return nullptr;
    }
    if (res->alpha && res->alpha->present && res->alpha->length > 0 && global_uiprovider) {
        // sim_byte4 takes precedence: when it is set the usage is 0 even for a refused call;
        // without it a refusal gives 4 and the other results give 1.
        const std::uint8_t usage = res->sim_byte4 ? 0 : (res->result == SIMATK_ST_CC_NOT_ALLOWED ? 4 : 1);
        class_st_alpha_setup(r->st_alpha, res->alpha, usage);
        r->alpha_set = 1;
    }
    // The bearer check goes before the alpha identifier. alpha_set remembers that the text is
    // still to be shown, and Next picks it up once the check has a result.
    if (res->new_bcc) {
        class_st_cschk_setup(r->st_cschk, res->new_bcc);
        return r->st_cschk;
    }
    return r->alpha_set ? r->st_alpha : nullptr;
}

// Called by class_req_run with the state that just finished as the current one; returns the state
// to run next, or 0 to complete. The order is service, emergency number, FDN if enabled, location
// or cs information, the SIM's verdict, bearer check, alpha. A missing result is an error with its
// own cause, whereas a result of zero is an ordinary outcome that Response interprets.
OocWord Next(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    class_req_cc* r = Self(o);
    if (r->error) return 0;
    void* cur = r->base.ptr_current_state;
    const std::uint8_t fdn_on = r->base.status ? r->base.status[1] : 0;
    if (!cur) {
        class_st_service_setup(r->st_service);
        return ooc_ptr(r->st_service);
    }
    if (cur == r->st_service) {
        const std::uint8_t* res = class_st_service_result(r->st_service);
        if (!res) {
            Fail(r, SIMATK_REQ_CC_CAUSE_SERVICE);
            return 0;
        }
        // Without network service the request ends before the SIM is asked, and OwnVerdict then
        // answers that the call is allowed.
        if (!*res) return 0;
        class_st_chkemerg_setup(r->st_chkemerg, r->req.info.dest.chars, r->req.info.dest.length);
        return ooc_ptr(r->st_chkemerg);
    }
    if (cur == r->st_chkemerg) {
        const std::uint8_t* res = class_st_chkemerg_result(r->st_chkemerg);
        if (!res) {
            Fail(r, SIMATK_REQ_CC_CAUSE_EMERGENCY);
            return 0;
        }
        // An emergency number skips both the FDN check and the SIM; OwnVerdict allows it.
        if (*res) return 0;
        // USSD strings are checked too: the SS module clears its own FDN
        // flag while call control runs, so this is their only check.
        if (fdn_on) {
            class_st_fdn_setup(r->st_fdn, FdnNumber(r));
            // Tells OwnVerdict that the FDN result belongs to this request; with FDN off that
            // state is not run.
            r->fdn_checked = 1;
            return ooc_ptr(r->st_fdn);
        }
        return ooc_ptr(ToLocalInfoOrCsInfo(r));
    }
    if (cur == r->st_fdn) {
        const std::uint8_t* res = class_st_fdn_result(r->st_fdn);
        if (!res) {
            Fail(r, SIMATK_REQ_CC_CAUSE_FDN);
            return 0;
        }
        // A number that is not in the FDN list ends here, and the answer is SIMATK_CC_BARRED_FDN.
        if (!*res) return 0;
        return ooc_ptr(ToLocalInfoOrCsInfo(r));
    }
    if (cur == r->st_local_info) {
        const SimatkLocation* loc = class_st_local_info_result(r->st_local_info);
        if (!loc) {
            Fail(r, SIMATK_REQ_CC_CAUSE_LOCAL_INFO);
            return 0;
        }
        // The bearer is passed for calls alone; SS and USSD strings have none.
        class_st_cc_setup(r->st_cc, r->req.kind, &r->req.info.dest,
                          r->req.kind == SIMATK_CC_KIND_CALL ? &r->req.info.bcc : nullptr, loc, 0);
        return ooc_ptr(r->st_cc);
    }
    if (cur == r->st_csinfo) {
        const SimatkCsInfo* cs = class_st_csinfo_result(r->st_csinfo);
        if (!cs) {
            Fail(r, SIMATK_REQ_CC_CAUSE_CSINFO);
            return 0;
        }
        class_st_cc_setup(r->st_cc, r->req.kind, &r->req.info.dest, &cs->bearer, &cs->location, 0);
        return ooc_ptr(r->st_cc);
    }
    if (cur == r->st_cc) return ooc_ptr(AfterCc(r));
    if (cur == r->st_cschk) {
        if (!class_st_cschk_result(r->st_cschk)) {
            Fail(r, SIMATK_REQ_CC_CAUSE_CSCHK);
            return 0;
        }
        // The check's result is kept in its state, where OwnVerdict and Response read it later, so
        // showing the alpha in between loses nothing.
        return r->alpha_set ? ooc_ptr(r->st_alpha) : 0;
    }
    return 0;  // the alpha state: its result is not used
}

// An answer that carries a verdict but no destination or bearer, which the kind NONE tells the
// requester.
std::uint8_t* ShortResponse(std::uint8_t result) {
    SimatkCallControl cc{};
    cc.message_id = SIMATK_CALL_CONTROL_RESP;
    cc.result = result;
    cc.kind = SIMATK_CC_KIND_NONE;
    return simatk_call_control_resp_pack(&cc);
}

// The request's own verdict, 0 when the SIM's result decides.
std::uint8_t OwnVerdict(class_req_cc* r) {
    // The tests follow the order in which Next can end the request, so an early end is recognized
    // before the results of later states are looked at. An error outranks them all.
    if (r->error) {
        char text[80];
        std::snprintf(text, sizeof text, "Error during call control request handling cause %.3d\n", r->cause);
        SimDebugPrintf("SRVSIMATK : %s", text);
        return SIMATK_CC_CHECK_FAILED;
    }
    const std::uint8_t* service = class_st_service_result(r->st_service);
    if (service && !*service) return SIMATK_CC_ALLOWED;
    const std::uint8_t* emergency = class_st_chkemerg_result(r->st_chkemerg);
    if (emergency && *emergency) return SIMATK_CC_ALLOWED;
    if (r->fdn_checked) {
        const std::uint8_t* pass = class_st_fdn_result(r->st_fdn);
        if (pass && !*pass) return SIMATK_CC_BARRED_FDN;
    }
    const SimatkCcResult* res = class_st_cc_result(r->st_cc);
    if (res && res->new_bcc) {
        const std::uint8_t* mode = class_st_cschk_result(r->st_cschk);
        // A failed bearer check overrides the SIM's consent. Which of the two codes is sent
        // depends on whether the SIM also changed the kind of the operation.
        if (mode && *mode == CALLMODE_BEARER_CHECK_FAILED)
            return res->new_type ? SIMATK_CC_BEARER_FAILED_CHANGED : SIMATK_CC_BEARER_FAILED;
    }
    return 0;
}

void CopyDest(SimatkDest* to, const SimatkDest* from, std::uint8_t kind) {
    // The limit depends on the kind being written, and a longer destination is cut to it. The
    // caller must therefore settle the kind first.
    const std::uint32_t room = kind == SIMATK_CC_KIND_USSD ? SIMATK_MAX_LEN_USSD : SIMATK_MAX_LEN_DEST;
    tlv_dest_clear(to);
    to->ton_npi = from->ton_npi;
    to->length = static_cast<std::uint8_t>(from->length < room ? from->length : room);
    std::memcpy(to->chars, from->chars, to->length);
}

OocWord Response(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    class_req_cc* r = Self(o);
    if (const std::uint8_t verdict = OwnVerdict(r)) return ooc_ptr(ShortResponse(verdict));
    const SimatkCcResult* res = class_st_cc_result(r->st_cc);
    if (!res) return ooc_ptr(ShortResponse(SIMATK_CC_CHECK_FAILED));
    SimatkCallControl& out = r->resp;
    // The request is the starting point, so what the SIM did not change goes back to the requester
    // as it came. class_req_finish later puts the requester's id in byte 0.
    out = r->req;
    out.transaction = 0;
    out.message_id = SIMATK_CALL_CONTROL_RESP;
    switch (res->result) {
    case SIMATK_ST_CC_MODIFIED:
        HOST_CHECK(!res->new_type);
        if (res->new_dest) CopyDest(&out.info.dest, res->new_dest, out.kind);
        break;
    case SIMATK_ST_CC_CHANGED:
        if (!HOST_CHECK(res->new_type && res->new_dest)) return ooc_ptr(ShortResponse(SIMATK_CC_CHECK_FAILED));
        // Set before the copy, because CopyDest takes its length limit from the new kind.
        out.kind = *res->new_type;
        CopyDest(&out.info.dest, res->new_dest, out.kind);
        break;
    case SIMATK_ST_CC_ALLOWED:
    case SIMATK_ST_CC_NOT_ALLOWED:
        break;
    default:
        HOST_CHECK(0 && "unknown call-control result");
        return ooc_ptr(ShortResponse(SIMATK_CC_CHECK_FAILED));
    }
    if (out.kind == SIMATK_CC_KIND_CALL) {
        const bool changed = res->result == SIMATK_ST_CC_MODIFIED || res->result == SIMATK_ST_CC_CHANGED;
        // A new bearer comes with the call mode its check found. An operation changed into a call
        // without a bearer gets mode 0 and an empty bearer, while a merely modified call keeps the
        // request's own.
        if (changed && res->new_bcc) {
            const std::uint8_t* mode = class_st_cschk_result(r->st_cschk);
            out.info.call_mode = mode ? *mode : 0;
            out.info.bcc = *res->new_bcc;
        } else if (res->result == SIMATK_ST_CC_CHANGED) {
            out.info.call_mode = 0;
            tlv_bcc_clear(&out.info.bcc);
        }
        // Comes last so that it replaces the mode chosen above: a call the SIM redirected to 112
        // goes out with mode 9, whatever its bearer was.
        if (res->new_dest && Is112(out.info.dest)) out.info.call_mode = 9;
    }
    out.result = res->result;
    // The flag is added to the result code. An allowed operation goes back without it, even if the
    // SIM gave an alpha.
    if (res->result != SIMATK_ST_CC_ALLOWED && res->alpha && res->alpha->present) out.result |= SIMATK_CC_ALPHA_GIVEN;
    return ooc_ptr(simatk_call_control_resp_pack(&out));
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},         {SIMATK_REQ_EV_TAKE, Take},
    {SIMATK_REQ_EV_NEXT, Next}, {SIMATK_REQ_EV_RESPONSE, Response}, {0, nullptr},
};

}  // namespace

const OocClass class_req_cc_Class = {&class_req_cc_Class, &class_req_Class, kEvents, 5, sizeof(class_req_cc),
                                     "class_req_cc"};

void simatk_req_ussd_decoder_set(SimatkUssdDecoder decoder) { g_ussd_decoder = decoder; }
