// The proactive commands SET UP CALL, SEND SS and SEND USSD: network
// service, call control by SIM while it is in service (with its alpha
// identifier), the bearer check, and the operation handed to the UI, whose
// result goes back to the card; or the terminal-response result of a
// command refused on the way.
#include <cstring>
#include <initializer_list>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "simatk_req_classes.h"

namespace {

class_req_pcmd_cc* Self(void* o) { return static_cast<class_req_pcmd_cc*>(o); }

template <class T>
T* NewState(const OocClass* cls, std::uint8_t tid) {
    return static_cast<T*>(ooc_new(cls, nullptr, tid, 0));
}

void Delete(void* st) {
    if (st) ooc_send0(st, OOC_DELETE);
}

void Fail(class_req_pcmd_cc* r, std::uint8_t cause) {
    if (r->error) return;  // the first failure decides
    r->error = 1;
    r->cause = cause;
}

std::uint8_t RespIdOf(std::uint8_t type) {
    switch (type) {
    case SIMATK_TYPE_CALL: return SIMATK_SETUP_CALL_RESP;
    case SIMATK_TYPE_SS: return SIMATK_SEND_SS_RESP;
    // Anything but a call or SS is treated as USSD, as in the default branch of Response.
    default: return SIMATK_SEND_USSD_RESP;
    }
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base comes first: it stores own_tid and status, which the lines below read.
    ooc_send_super(&class_req_pcmd_cc_Class, o, id, a1, a2, a3);
    class_req_pcmd_cc* r = Self(o);
    const std::uint8_t t = r->base.own_tid;
    r->st_service = NewState<class_st_service>(&class_st_service_Class, t);
    r->st_cc = NewState<class_st_cc>(&class_st_cc_Class, t);
    r->st_cschk = NewState<class_st_cschk>(&class_st_cschk_Class, t);
    r->st_alpha = NewState<class_st_alpha>(&class_st_alpha_Class, t);
    r->st_pcmdcall = NewState<class_st_pcmdcall>(&class_st_pcmdcall_Class, t);
    r->st_pcmdss = NewState<class_st_pcmdss>(&class_st_pcmdss_Class, t);
    r->st_pcmdussd = NewState<class_st_pcmdussd>(&class_st_pcmdussd_Class, t);
    r->st_local_info = NewState<class_st_local_info>(&class_st_local_info_Class, t);
    // The SET UP CALL subclass alone creates this state. For the others it stays null, which Next
    // tests before using it.
    r->st_csinfo = nullptr;
    // A private copy of the call-control flag, so that CallTake can switch control off for one
    // call to 112 without changing the status bytes the request merely points to.
    r->cc_copy = r->base.status ? r->base.status[0] : 0;
    std::memset(&r->m_par, 0, sizeof r->m_par);
    r->m_par.status = r->base.status;
    r->error = 0;
    r->cause = 0;
    r->cschk_ran = 0;
    r->cc_ran = 0;
    // The duration handed to the final state when call control turns the command into another
    // kind; the card's own duration is not used then.
    r->changed_duration[0] = 0;
    r->changed_duration[1] = 10;
    std::memset(&r->call_result, 0, sizeof r->call_result);
    std::memset(&r->ss_result, 0, sizeof r->ss_result);
    std::memset(&r->ussd_result, 0, sizeof r->ussd_result);
    if (!r->st_service || !r->st_cc || !r->st_cschk || !r->st_alpha || !r->st_pcmdcall || !r->st_pcmdss ||
        !r->st_pcmdussd || !r->st_local_info)
        Fail(r, SIMATK_REQ_PCMD_CAUSE_READ);
    return ooc_ptr(o);
}

// The parameter block of a subclass: its kind and the pointers into its
// request record.
void ParSet(class_req_pcmd_cc* r, std::uint8_t type, SimatkDest* dest, SimatkBcc* bcc, const SimatkText* alpha) {
    r->m_par.type = type;
    r->m_par.resp_id = RespIdOf(type);
    // These point into the subclass's record, so the record must be cleared and its alpha
    // initialized before this call, and it must stay where it is. What call control writes through
    // pDest or pBcc changes the record itself. bcc is null for SS and USSD.
    r->m_par.pDest = dest;
    r->m_par.pBcc = bcc;
    r->m_par.pAlpha = alpha;
    HOST_CHECK(r->m_par.status && "p3");
    HOST_CHECK(r->m_par.pDest && "this->m_par.pDest");
    HOST_CHECK((r->m_par.type != SIMATK_TYPE_CALL) || r->m_par.pBcc);
    HOST_CHECK((r->m_par.type == SIMATK_TYPE_CALL) || (r->m_par.type == SIMATK_TYPE_SS) ||
               (r->m_par.type == SIMATK_TYPE_USSD));
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    class_req_pcmd_cc* r = Self(o);
    // Deletes the states on behalf of the three subclasses, whose own finalizers free the alpha
    // text first and then come here through the super call. Delete skips null entries such as
    // st_csinfo of an SS command.
    for (void** st : {reinterpret_cast<void**>(&r->st_service), reinterpret_cast<void**>(&r->st_cc),
                      reinterpret_cast<void**>(&r->st_cschk), reinterpret_cast<void**>(&r->st_alpha),
                      reinterpret_cast<void**>(&r->st_pcmdcall), reinterpret_cast<void**>(&r->st_pcmdss),
                      reinterpret_cast<void**>(&r->st_pcmdussd), reinterpret_cast<void**>(&r->st_local_info),
                      reinterpret_cast<void**>(&r->st_csinfo)}) {
        Delete(*st);
        *st = nullptr;
    }
    return ooc_send_super(&class_req_pcmd_cc_Class, o, id, a1, a2, a3);
}

// The final state of the current kind, set up with the destination, the
// alpha and (calls) the bearer, call mode, command byte and duration.
void* FinalSetup(class_req_pcmd_cc* r, std::uint8_t call_mode, std::uint8_t command, const std::uint8_t* duration) {
    // Goes by the current m_par.type, which call control may have changed, and not by the subclass
    // of the request. Call mode, command and duration are used for calls alone, so SS and USSD can
    // pass 0, 0 and null.
    switch (r->m_par.type) {
    case SIMATK_TYPE_CALL:
        class_st_pcmdcall_setup(r->st_pcmdcall, r->m_par.pDest, r->m_par.pAlpha, r->m_par.pBcc, call_mode, command,
                                duration);
        return r->st_pcmdcall;
    case SIMATK_TYPE_SS:
        class_st_pcmdss_setup(r->st_pcmdss, r->m_par.pDest, r->m_par.pAlpha);
        return r->st_pcmdss;
    case SIMATK_TYPE_USSD:
        class_st_pcmdussd_setup(r->st_pcmdussd, r->m_par.pDest, r->m_par.pAlpha);
        return r->st_pcmdussd;
    default:
        return nullptr;
    }
}

void* FinalState(class_req_pcmd_cc* r) {
    // Gives the state without setting it up. That must have happened before, either while the
    // message was taken or when the kind was changed.
    switch (r->m_par.type) {
    case SIMATK_TYPE_CALL: return r->st_pcmdcall;
    case SIMATK_TYPE_SS: return r->st_pcmdss;
    case SIMATK_TYPE_USSD: return r->st_pcmdussd;
    default: return nullptr;
    }
}

// The final state runs on the UI; without one the request completes and
// its response says so.
OocWord ToUi(void* st) { return global_uiprovider ? ooc_ptr(st) : 0; }

bool Is112(const SimatkDest* d) { return d && d->length == 3 && std::memcmp(d->chars, "112", 3) == 0; }
bool HasCcp1(const SimatkBcc* b) { return b && b->ccp1_length != 0; }

OocWord AfterCc(class_req_pcmd_cc* r) {
    const SimatkCcResult* res = class_st_cc_result(r->st_cc);
    if (!res) {
        Fail(r, SIMATK_REQ_PCMD_CAUSE_CC);
        return 0;
    }
    // Lets ResultTemplate use the verdict; it stays 0 for a command that ended before the SIM gave
    // one.
    r->cc_ran = 1;
    // The alpha belongs to the result of st_cc, which lives until Finalize, so the pointer holds
    // for the rest of the request.
    if (res->alpha) r->m_par.pAlpha = res->alpha;
    if (res->result == SIMATK_ST_CC_MODIFIED && res->new_dest && r->m_par.pDest) {
        // A USSD string may fill the whole record. For calls and SS the copy stops after the two
        // leading bytes and SIMATK_MAX_LEN_DEST characters.
        const std::size_t room = r->m_par.type == SIMATK_TYPE_USSD ? sizeof(SimatkDest) : 2 + SIMATK_MAX_LEN_DEST;
        std::memcpy(r->m_par.pDest, res->new_dest, room);
    }
    if (res->new_bcc) {
        // A call's bearer is overwritten inside the record. SS and USSD have none to overwrite, so
        // the parameter block points at the SIM's bearer instead.
        if (r->m_par.pBcc) *r->m_par.pBcc = *res->new_bcc;
        else r->m_par.pBcc = const_cast<SimatkBcc*>(res->new_bcc);
    }
    if (res->new_type) {
        // The kind, the response id and the final state have to change together, because taking
        // the message prepared the old kind alone. An SS command changed into a call gets type
        // CALL and SIMATK_SETUP_CALL_RESP here, runs st_pcmdcall, and Response then packs a call
        // result.
        r->m_par.type = *res->new_type;
        r->m_par.resp_id = RespIdOf(r->m_par.type);
        if (res->new_dest) r->m_par.pDest = const_cast<SimatkDest*>(res->new_dest);
        FinalSetup(r, 0, 0, r->changed_duration);
    }
    if (res->result == SIMATK_ST_CC_NOT_ALLOWED) {
        // A refused command does not reach its final state. If the SIM gave a text and there is a
        // UI, the text is shown first; otherwise the request ends at once.
        if (res->alpha && res->alpha->present && res->alpha->length > 0 && global_uiprovider) {
            class_st_alpha_setup(r->st_alpha, res->alpha, 2);
            return ooc_ptr(r->st_alpha);
        }
        return 0;
    }
    // Tested after the SIM's changes are applied, so it is the new bearer, or that of a command
    // just turned into a call, that gets checked.
    if (r->m_par.type == SIMATK_TYPE_CALL && HasCcp1(r->m_par.pBcc)) {
        class_st_cschk_setup(r->st_cschk, r->m_par.pBcc);
        r->cschk_ran = 1;
        return ooc_ptr(r->st_cschk);
    }
    void* final_state = FinalState(r);
    if (!HOST_CHECK(final_state && "Should not end here")) return 0;
    return ToUi(final_state);
}

OocWord Next(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    class_req_pcmd_cc* r = Self(o);
    // A failed construction or an unreadable message ends here before any state has run.
    if (r->error) return 0;
    void* cur = r->base.ptr_current_state;
    if (!cur) {
        class_st_service_setup(r->st_service);
        return ooc_ptr(r->st_service);
    }
    if (cur == r->st_service) {
        const std::uint8_t* res = class_st_service_result(r->st_service);
        if (!res) {
            Fail(r, SIMATK_REQ_PCMD_CAUSE_SERVICE);
            return 0;
        }
        // Without service the command ends here, and ResultTemplate answers 0x20 with 0x04.
        if (!*res) return 0;
        if (r->m_par.type != SIMATK_TYPE_CALL) {
            const std::uint8_t cc_on = r->base.status ? r->base.status[0] : 0;
            // With call control off, an SS or USSD command goes from the service check straight to
            // the UI.
            if (!cc_on) return ToUi(FinalSetup(r, 0, 0, nullptr));
            class_st_local_info_setup(r->st_local_info);
            return ooc_ptr(r->st_local_info);
        }
        const bool ccp1 = HasCcp1(r->m_par.pBcc);
        // There are four ways on for a call. Under call control a call with a bearer needs just
        // the location, and one without gets bearer and location from the cs information state.
        // Without control a given bearer goes to the check directly, and a call with none goes to
        // the UI.
        if (r->cc_copy) {
            if (ccp1 || !r->st_csinfo) {
                class_st_local_info_setup(r->st_local_info);
                return ooc_ptr(r->st_local_info);
            }
            // The cast holds because this point is reached just for requests with st_csinfo, which
            // CallConstruct alone creates.
            auto* call = reinterpret_cast<class_req_pcmd_cc_call*>(r);
            // The card's call mode: the cs information state knows 0 to 8
            // and 16 and has no result for any other.
            const std::uint8_t mode = call->record.call_mode;
            if (mode > 8 && mode != CALLMODE_BEARER_CHECK_FAILED) {
                Fail(r, SIMATK_REQ_PCMD_CAUSE_CSINFO);
                return 0;
            }
            class_st_csinfo_setup(r->st_csinfo, mode);
            return ooc_ptr(r->st_csinfo);
        }
        if (ccp1) {
            class_st_cschk_setup(r->st_cschk, r->m_par.pBcc);
            r->cschk_ran = 1;
            return ooc_ptr(r->st_cschk);
        }
        return ToUi(r->st_pcmdcall);
    }
    if (cur == r->st_local_info) {
        const SimatkLocation* loc = class_st_local_info_result(r->st_local_info);
        if (!loc) {
            Fail(r, SIMATK_REQ_PCMD_CAUSE_LOCAL_INFO);
            return 0;
        }
        const bool call = r->m_par.type == SIMATK_TYPE_CALL;
        class_st_cc_setup(r->st_cc, r->m_par.type, r->m_par.pDest, call ? r->m_par.pBcc : nullptr, loc, 1);
        return ooc_ptr(r->st_cc);
    }
    if (r->st_csinfo && cur == r->st_csinfo) {
        const SimatkCsInfo* cs = class_st_csinfo_result(r->st_csinfo);
        if (!cs) {
            Fail(r, SIMATK_REQ_PCMD_CAUSE_CSINFO);
            return 0;
        }
        // The SIM is asked about the bearer that the cs information state found. The request's own
        // bearer stays empty, so AfterCc starts no check unless the SIM supplies a bearer.
        class_st_cc_setup(r->st_cc, SIMATK_TYPE_CALL, r->m_par.pDest, &cs->bearer, &cs->location, 1);
        return ooc_ptr(r->st_cc);
    }
    if (cur == r->st_cc) return AfterCc(r);
    if (cur == r->st_cschk) {
        const std::uint8_t* mode = class_st_cschk_result(r->st_cschk);
        if (!mode) {
            Fail(r, SIMATK_REQ_PCMD_CAUSE_CSCHK);
            return 0;
        }
        // A bearer that fails the check is an outcome and not an error: the request ends, and
        // ResultTemplate turns the mode into 0x30.
        if (*mode == CALLMODE_BEARER_CHECK_FAILED) return 0;
        // Replaces just the call mode; the number, alpha and bearer of the final state were set up
        // earlier.
        class_st_pcmdcall_set_mode(r->st_pcmdcall, *mode);
        return ToUi(r->st_pcmdcall);
    }
    if (cur == r->st_alpha) {
        // Matters for the answer to a refused command: with result 1 the card gets 0x39 with 0x01,
        // the refusal itself, while a failed alpha becomes an error and gives 0x39 with 0x00.
        if (class_st_alpha_result(r->st_alpha) != 1) Fail(r, SIMATK_REQ_PCMD_CAUSE_ALPHA);
        return 0;
    }
    if (cur == r->st_pcmdcall) {
        // The UI state ran but left no result; ResultTemplate reports this as 0x20 with 0x00.
        if (!class_st_pcmdcall_result(r->st_pcmdcall)) Fail(r, SIMATK_REQ_PCMD_CAUSE_CALL);
        return 0;
    }
    if (cur == r->st_pcmdss) {
        if (!class_st_pcmdss_result(r->st_pcmdss)) Fail(r, SIMATK_REQ_PCMD_CAUSE_SS);
        return 0;
    }
    if (cur == r->st_pcmdussd) {
        if (!class_st_pcmdussd_result(r->st_pcmdussd)) Fail(r, SIMATK_REQ_PCMD_CAUSE_USSD);
        return 0;
    }
    return 0;
}

struct Template {
    // False when nothing stopped the command on its way, so the result is the one the UI gave.
    bool given;
    std::uint8_t general;
    std::uint8_t add_info;
};

Template ResultTemplate(class_req_pcmd_cc* r) {
    // Errors come first, because after one the states behind it have no result to look at. A
    // message that could not be read, for example, has the cause READ and gives 0x39 with 0x00.
    if (r->error) {
        if (r->cause == SIMATK_REQ_PCMD_CAUSE_CC) {
            // The low byte alone selects the result: a busy SIM gives 0x25 and a parameter it
            // rejects 0x32, while an unlisted status falls back to 0x39.
            switch (class_st_status(&r->st_cc->base) & 0xFF) {
            case SIM_SERV_CC_INVALID_PARAMETER: return {true, 0x32, 0x00};
            case SIM_SERV_CC_BUSY: return {true, 0x25, 0x00};
            case SIM_SERV_CC_SUBADDRESS: return {true, 0x30, 0x00};
            default: return {true, 0x39, 0x00};
            }
        }
        if (r->cause == SIMATK_REQ_PCMD_CAUSE_CALL || r->cause == SIMATK_REQ_PCMD_CAUSE_SS ||
            r->cause == SIMATK_REQ_PCMD_CAUSE_USSD)
            return {true, 0x20, 0x00};
        return {true, 0x39, 0x00};
    }
    const std::uint8_t* service = class_st_service_result(r->st_service);
    HOST_CHECK(service);
    if (!service || !*service) return {true, 0x20, 0x04};
    if (!global_uiprovider) return {true, 0x20, 0x00};
    // Tests the type and bearer as well as the flag, the same conditions under which the check is
    // started.
    if (r->cschk_ran && r->m_par.type == SIMATK_TYPE_CALL && HasCcp1(r->m_par.pBcc)) {
        const std::uint8_t* mode = class_st_cschk_result(r->st_cschk);
        HOST_CHECK(mode && "cschk_result");
        if (!mode || *mode == CALLMODE_BEARER_CHECK_FAILED) return {true, 0x30, 0x00};
    }
    // cc_copy is 0 for a call to 112, so a verdict is not looked for there.
    if (r->cc_copy && r->cc_ran) {
        const SimatkCcResult* res = class_st_cc_result(r->st_cc);
        HOST_CHECK(res && "res");
        if (res && res->result == SIMATK_ST_CC_NOT_ALLOWED) return {true, 0x39, 0x01};
    }
    return {false, 0, 0};
}

OocWord Response(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    class_req_pcmd_cc* r = Self(o);
    // Decided once, before the kind is looked at, so the three kinds report an early end in the
    // same way.
    const Template t = ResultTemplate(r);
    SimatkResult result{};
    if (t.given) {
        result.general = t.general;
        result.add_info_length = 1;
        result.add_info[0] = t.add_info;
    }
    // The kind after call control decides which response is packed and which state's result is
    // read.
    switch (r->m_par.type) {
    case SIMATK_TYPE_CALL: {
        const SimatkResult* ui = t.given ? nullptr : class_st_pcmdcall_result(r->st_pcmdcall);
        // Neither a refusal on the way nor a result from the UI: the card is told
        // SIMATK_RESULT_UNABLE with one additional byte of 0.
        if (!t.given && !ui) result = {SIMATK_RESULT_UNABLE, 1, {0}};
        r->call_result = ui ? *ui : result;
        return ooc_ptr(simatk_setup_call_resp_pack(&r->call_result));
    }
    case SIMATK_TYPE_SS: {
        const SimatkResult* ui = t.given ? nullptr : class_st_pcmdss_result(r->st_pcmdss);
        if (!t.given && !ui) result = {SIMATK_RESULT_UNABLE, 1, {0}};
        r->ss_result = ui ? *ui : result;
        return ooc_ptr(simatk_send_ss_resp_pack(&r->ss_result));
    }
    default: {
        const SimatkUssdResult* ui = t.given ? nullptr : class_st_pcmdussd_result(r->st_pcmdussd);
        if (ui) {
            r->ussd_result = *ui;
        } else {
            // The USSD result is a type of its own, so the general result and the additional byte
            // are carried over one by one into a cleared record.
            std::memset(&r->ussd_result, 0, sizeof r->ussd_result);
            r->ussd_result.general = t.given ? result.general : SIMATK_RESULT_UNABLE;
            r->ussd_result.add_info_length = 1;
            r->ussd_result.add_info[0] = t.given ? result.add_info[0] : 0;
        }
        return ooc_ptr(simatk_send_ussd_resp_pack(&r->ussd_result));
    }
    }
}

const OocEvent kBaseEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},         {SIMATK_REQ_EV_NEXT, Next},
    {SIMATK_REQ_EV_RESPONSE, Response}, {0, nullptr},
};

// ---- SET UP CALL ----

OocWord CallConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&class_req_pcmd_cc_call_Class, o, id, a1, a2, a3);
    auto* r = static_cast<class_req_pcmd_cc_call*>(o);
    std::memset(&r->record, 0, sizeof r->record);
    // Has to follow the memset, which would wipe the initialized text. CallFinalize frees it
    // again, also when the message could not be read.
    tlv_text_init(&r->record.alpha);
    // Created after the super call, which sets own_tid and resets st_csinfo to null.
    r->pcmd.st_csinfo = NewState<class_st_csinfo>(&class_st_csinfo_Class, r->pcmd.base.own_tid);
    if (!r->pcmd.st_csinfo) Fail(&r->pcmd, SIMATK_REQ_PCMD_CAUSE_READ);
    ParSet(&r->pcmd, SIMATK_TYPE_CALL, &r->record.number, &r->record.bcc, &r->record.alpha);
    return ooc_ptr(o);
}
OocWord CallFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = static_cast<class_req_pcmd_cc_call*>(o);
    tlv_text_free(&r->record.alpha);
    return ooc_send_super(&class_req_pcmd_cc_call_Class, o, id, a1, a2, a3);
}
OocWord CallTake(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<class_req_pcmd_cc_call*>(o);
    const auto* msg = ooc_as<const std::uint8_t>(a1);
    if (!msg || !simatk_setup_call_req_unpack(msg, simatk_req_length(msg), &r->record)) {
        // The final state is not set up in this case. That does no harm, because the recorded
        // error keeps Next from returning it.
        Fail(&r->pcmd, SIMATK_REQ_PCMD_CAUSE_READ);
        return 0;
    }
    if (Is112(&r->record.number)) r->pcmd.cc_copy = 0;  // no call control for the emergency number
    // Prepares the UI step already now, since Next later returns st_pcmdcall without setting it up
    // when no call control is needed.
    FinalSetup(&r->pcmd, r->record.call_mode, r->record.command, &r->record.duration_unit);
    return 0;
}

// ---- SEND SS ----

OocWord SsConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&class_req_pcmd_cc_ss_Class, o, id, a1, a2, a3);
    auto* r = static_cast<class_req_pcmd_cc_ss*>(o);
    std::memset(&r->record, 0, sizeof r->record);
    tlv_text_init(&r->record.alpha);
    // No bearer is given, and st_csinfo stays null, so Next sends an SS command under call control
    // to the location state.
    ParSet(&r->pcmd, SIMATK_TYPE_SS, &r->record.ss, nullptr, &r->record.alpha);
    return ooc_ptr(o);
}
OocWord SsFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = static_cast<class_req_pcmd_cc_ss*>(o);
    // Freed before the super call, which goes on to finalize the base part of the object.
    tlv_text_free(&r->record.alpha);
    return ooc_send_super(&class_req_pcmd_cc_ss_Class, o, id, a1, a2, a3);
}
OocWord SsTake(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<class_req_pcmd_cc_ss*>(o);
    const auto* msg = ooc_as<const std::uint8_t>(a1);
    if (!msg || !simatk_send_ss_req_unpack(msg, simatk_req_length(msg), &r->record)) {
        Fail(&r->pcmd, SIMATK_REQ_PCMD_CAUSE_READ);
        return 0;
    }
    // AfterCc relies on this setup when the SIM leaves the kind as it is. With call control off,
    // Next does it once more.
    FinalSetup(&r->pcmd, 0, 0, nullptr);
    return 0;
}

// ---- SEND USSD ----

OocWord UssdConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&class_req_pcmd_cc_ussd_Class, o, id, a1, a2, a3);
    auto* r = static_cast<class_req_pcmd_cc_ussd*>(o);
    std::memset(&r->record, 0, sizeof r->record);
    tlv_text_init(&r->record.alpha);
    // The record's string serves as the destination, so AfterCc can write a modified string back
    // into it over its full size.
    ParSet(&r->pcmd, SIMATK_TYPE_USSD, &r->record.ussd, nullptr, &r->record.alpha);
    return ooc_ptr(o);
}
OocWord UssdFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* r = static_cast<class_req_pcmd_cc_ussd*>(o);
    tlv_text_free(&r->record.alpha);
    return ooc_send_super(&class_req_pcmd_cc_ussd_Class, o, id, a1, a2, a3);
}
OocWord UssdTake(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<class_req_pcmd_cc_ussd*>(o);
    const auto* msg = ooc_as<const std::uint8_t>(a1);
    // A null message and one that does not unpack are treated alike: the command is answered with
    // 0x39 and 0x00, and the UI is not involved.
    if (!msg || !simatk_send_ussd_req_unpack(msg, simatk_req_length(msg), &r->record)) {
        Fail(&r->pcmd, SIMATK_REQ_PCMD_CAUSE_READ);
        return 0;
    }
    FinalSetup(&r->pcmd, 0, 0, nullptr);
    return 0;
}

// NEXT and RESPONSE are left to class_req_pcmd_cc; a subclass adds its record, its alpha text and
// the reading of its message.
const OocEvent kCallEvents[] = {
    {OOC_CONSTRUCT, CallConstruct}, {OOC_FINALIZE, CallFinalize}, {SIMATK_REQ_EV_TAKE, CallTake}, {0, nullptr}};
const OocEvent kSsEvents[] = {
    {OOC_CONSTRUCT, SsConstruct}, {OOC_FINALIZE, SsFinalize}, {SIMATK_REQ_EV_TAKE, SsTake}, {0, nullptr}};
const OocEvent kUssdEvents[] = {
    {OOC_CONSTRUCT, UssdConstruct}, {OOC_FINALIZE, UssdFinalize}, {SIMATK_REQ_EV_TAKE, UssdTake}, {0, nullptr}};

}  // namespace

// Has no TAKE of its own, so an object of this class itself would keep the parameter block without
// a kind or destination; the three classes below supply both.
const OocClass class_req_pcmd_cc_Class = {&class_req_pcmd_cc_Class, &class_req_Class, kBaseEvents, 4,
                                          sizeof(class_req_pcmd_cc), "class_req_pcmd_cc"};
const OocClass class_req_pcmd_cc_call_Class = {&class_req_pcmd_cc_call_Class, &class_req_pcmd_cc_Class, kCallEvents,
                                               3, sizeof(class_req_pcmd_cc_call), "class_req_pcmd_cc_call"};
const OocClass class_req_pcmd_cc_ss_Class = {&class_req_pcmd_cc_ss_Class, &class_req_pcmd_cc_Class, kSsEvents, 3,
                                             sizeof(class_req_pcmd_cc_ss), "class_req_pcmd_cc_ss"};
const OocClass class_req_pcmd_cc_ussd_Class = {&class_req_pcmd_cc_ussd_Class, &class_req_pcmd_cc_Class, kUssdEvents,
                                               3, sizeof(class_req_pcmd_cc_ussd), "class_req_pcmd_cc_ussd"};
