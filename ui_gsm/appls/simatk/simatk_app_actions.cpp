// The action commands of the SIM toolkit application: SEND SHORT MESSAGE,
// SEND SS, SEND USSD and SET UP CALL.
//
// Each flow keeps its state in the application's instance: the outcome
// selector, the additional information, the response slot (the result and
// its additional information until the answer goes out) and the messages
// kept for the other servers. The messages of the other servers and of
// the card are outside input: each is read within its received length.
#include "simatk_app_actions.h"

#include <cstring>

#include "sms_alphabet.h"
#include "scnum_app.h"
#include "gsm_dial_string.h"
#include "ss_msg.h"
#include "call_msg.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "simatk_app.h"
#include "simatk_app_commands.h"
#include "simatk_app_dialogs.h"
#include "srv_atk.h"
#include "text.h"
#include "ui_types.h"
#include "ussd_apps.h"

namespace {

using App = ujx2_simatkApplication;

// The resource numbers the flows hand to ToResource: SmsSend and SsSend pass their own, the call
// requests go to kCallResource, and CallIdentity puts its question to kRes7A.
constexpr std::uint8_t kCallResource = 0x01, kSmsResource = 0x02, kSsResource = 0x06, kRes7A = 0x7A;
// SEND SMS's answer id on resource 0x5A.
constexpr std::uint8_t kSmsResponse = SIMATK_SEND_SMS_CONS_RESP;

// States of the action flows.
constexpr std::uint8_t kStSmsWait = 20, kStSsWait = 21, kStNumberEditor = 27, kStRedial = 29, kStCall = 30,
                       kStCallStatus = 31, kStCallerId = 32, kStHold = 33, kStRelease = 34, kStCallCheck = 35,
                       kStCallPause = 36, kStSsSent = 37, kStSmsSent = 53, kStScnum = 54, kStUssd = 55;
// The first of the two text dialog states; ShowDialog switches to the other when the panel already
// stands in this one.
constexpr std::uint8_t kStTextDialog = SIMATK_ST_TEXT_DIALOG_A;

// The general results.
constexpr std::uint8_t kGrSmsProblem = 0x35, kGrNetworkUnable = 0x21, kGrUserCleared = 0x23,
                       kGrUserRefused = 0x22, kGrSsError = 0x34, kGrUssdError = 0x37, kGrUssdTransaction = 0x14;

// The response slot: the result, the count of additional information
// bytes and those bytes (an SS answer's raw result has up to 256).
constexpr std::uint32_t kResponseRoom = 2 + 256;

constexpr auto NewMsg = simatk_app_msg_new;
constexpr auto ToResource = simatk_app_to_resource;

// Allocates the slot on first use, so it returns null only when that allocation fails. End frees
// it, which is why an answer built from it has to go out before End runs.
std::uint8_t* Response(App* a) {
    if (!a->response) a->response = static_cast<std::uint8_t*>(SM_ZeroedAlloc(kResponseRoom));
    return a->response;
}

// Layout of the slot: result at 0, count at 1, the bytes from 2 on. The count is one byte, so at
// most 255 bytes are copied and they fit the 256 kept for them. A count given without bytes is
// stored, and the bytes in the slot stay as they are.
void SetResult(App* a, std::uint8_t result, std::uint8_t info_count, const std::uint8_t* info = nullptr) {
    std::uint8_t* r = Response(a);
    if (!r) return;
    r[0] = result;
    r[1] = info_count;
    if (info && info_count) std::memcpy(r + 2, info, info_count);
}

void SetResult1(App* a, std::uint8_t result, std::uint8_t info) { SetResult(a, result, 1, &info); }

// Characters of a toolkit text up to its first zero.
std::uint32_t Chars(const ucs2_char* text, std::uint32_t count) {
    // A null text counts as 0 characters. A zero character is the same in either byte order, so
    // the count also holds for swapped texts.
    std::uint32_t n = 0;
    if (text)
        while (n < count && text[n]) ++n;
    return n;
}

// The text buffer with `text` (count characters; `swapped` for a text of
// the toolkit's message library, whose characters keep the message's byte
// order) or, without one, the text `id` of the current language.
bool FillBuffer(App* a, const ucs2_char* text, std::uint32_t count, std::uint16_t id, bool swapped = false) {
    // The buffer is allocated once and kept in the instance; the extra character is room for the
    // closing zero of a text that fills it.
    if (!a->text_buffer)
        a->text_buffer = static_cast<ucs2_char*>(SM_ZeroedAlloc((SIMATK_TEXT_BUFFER_CHARS + 1) * sizeof(ucs2_char)));
    if (!a->text_buffer) return false;
    // A text that is null, has count 0 or starts with a zero counts as no text, so the text of the
    // current language takes its place.
    if (Chars(text, count) > 0) {
        const std::uint32_t n = count < SIMATK_TEXT_BUFFER_CHARS ? count : SIMATK_TEXT_BUFFER_CHARS;
        if (swapped) {
            ucs2_from_be(a->text_buffer, text, n);
            a->text_buffer[n] = 0;
        } else {
            simatk_app_text_to_buffer(a->text_buffer, text, count);
        }
    } else {
        const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
        std::uint32_t n = 0;
        while (t && t[n] && n < SIMATK_TEXT_BUFFER_CHARS) ++n;
        simatk_app_text_to_buffer(a->text_buffer, t, n);
    }
    return true;
}

// Showing a dialog on the text display panel: the text, its kind, display
// time and whether it waits for the user; the junction pushed, state 45.
// The machine calls simatk_act_dialog_done under the junction.
void ShowDialog(App* a, std::uint16_t junction, const ucs2_char* text, std::uint32_t count, std::uint16_t id,
                std::uint16_t kind, std::uint16_t time, bool waits, bool swapped = false) {
    // The texts, times and flags are put in the instance before the panel is requested, because
    // the dialog takes no arguments of its own. display_time, waits_for_user and dialog_kind are
    // read again in simatk_act_dialog_done to decide whether the flow goes on.
    FillBuffer(a, text, count, id, swapped);
    a->dialog_kind = kind;
    a->display_time = time;
    a->waits_for_user = waits ? 1 : 0;
    // The junction tells simatk_act_dialog_done which flow and step to resume; that function pops
    // it again, so each push here is matched by one pop there.
    SM_StatePush(a->stack.stack(), junction);
    // A dialog following another on the text display panel opens it anew
    // under the other of its two states: a request for the state the
    // panel is already open for is no new opening, and its code 165 would
    // never come.
    const std::uint8_t state = a->panel_state == kStTextDialog ? SIMATK_ST_TEXT_DIALOG_B : kStTextDialog;
    a->state = state;
    simatk_app_panel_request(a, SM_REQUEST_OPEN_ANEW, state);
}

// Whether a dialog outcome lets an action go on: accepted, help, or (for
// an alpha shown for a time) the time ran out.
bool GoesOn(const App* a, bool timed) {
    // Outcome 6 is taken as consent only with `timed`, which simatk_act_dialog_done sets for
    // dialog kind 160. A confirmation (kinds 157 and 159) that ends with 6 is therefore a refusal.
    return a->user_outcome == 0 || a->user_outcome == 4 || (timed && a->user_outcome == 6);
}

// The alpha is left out when the card gives one of fewer than 2 characters.
bool AlphaLeftOut(bool present, const ucs2_char* text, std::uint32_t count) {
    // An alpha the card did not send is not "left out": the result is false, and ShowDialog then
    // falls back to the flow's own text. Example: present with "A" gives 1 < 2, so nothing is
    // shown; absent gives false, so the default text appears.
    return present && Chars(text, count) < 2;
}

// A waiting panel of `state` when there is one (the send goes out at its
// code 165), else false: the caller sends at once.
bool WaitingPanel(App* a, std::uint8_t state) {
    // When this returns true the caller must leave the built request in its slot: codes 227 and
    // 260 of simatk_act_transition send it once the panel is up.
    if (!simatk_cmd_panel(state)) return false;
    a->state = state;
    simatk_app_panel_request(a, SM_REQUEST_OPEN_ANEW, state);
    return true;
}

// The end of an action command: the response freed, the command's junction
// popped, the end of a command.
void End(App* a) {
    // Runs last in a flow, after the answer has been sent and the command's record freed. The
    // depth test keeps an empty stack from being popped.
    SM_Free(a->response);
    if (a->stack.depth) SM_StatePop(a->stack.stack());
    simatk_app_command_end(a);
}

// ============================ SEND SHORT MESSAGE ============================

enum : std::uint8_t { kSmsSent = 0, kSmsRefused = 7, kSmsBadTpdu = 21, kSmsNoCentre = 26, kSmsPair = 29 };

// simatk_app_free_send_sms releases what the record holds, so it has to come before the record
// itself is freed. A request still in its slot was not sent and is freed here; one that was sent
// has left the slot empty in SendHeld.
void SmsFree(App* a) {
    if (a->send_sms) simatk_app_free_send_sms(a->send_sms);
    SM_Free(a->send_sms);
    if (a->sms_request) CM_KMFMes_Free(a->sms_request);
    a->sms_request = nullptr;
    if (a->scnum_params) SM_Free(a->scnum_params);
    a->scnum_app = nullptr;
}

// Turns the outcome selector into the card's result and closes the command. The additional
// information is add_info, except for kSmsPair, where result and information are the pair that
// SmsAnswer left in the response slot.
void SmsRespond(App* a) {
    std::uint8_t result = 0x20, info = a->add_info;
    switch (a->outcome_selector) {
    case kSmsSent: result = SIMATK_GR_PERFORMED; break;
    case kSmsRefused: case kSmsNoCentre: result = SIMATK_GR_UNABLE; break;
    case kSmsBadTpdu: result = SIMATK_GR_NOT_UNDERSTOOD; break;
    case kSmsPair:
        if (a->response) {
            // The slot holds [result, count, info], so the information byte is at 2 and the count
            // at 1 is passed over.
            result = a->response[0];
            info = a->response[2];
        }
        break;
    default: break;
    }
    simatk_app_respond(a, kSmsResponse, result, info);
    SmsFree(a);
    End(a);
}

// The way out for both success and failure of the SMS flow. The send_sms record is freed by the
// time this returns, so a caller holding a pointer to it must return at once without using it.
void SmsEnd(App* a, std::uint8_t selector) {
    a->outcome_selector = selector;
    SmsRespond(a);
}

// A request built and held until it may go: sent (the slot given up) and
// the answer waited for in `state`.
void SendHeld(App* a, std::uint8_t*& held, std::uint8_t resource, std::uint8_t state) {
    // The slot is taken by reference and emptied before the send, so that SmsFree or SsFree, which
    // free whatever the slot still holds, do not free a message that has already gone out.
    std::uint8_t* m = held;
    held = nullptr;
    ToResource(a, resource, m);
    a->state = state;
}

// Reached directly from SmsBuildAndSend, or through code 227 when a waiting panel was opened
// first.
void SmsSend(App* a) { SendHeld(a, a->sms_request, kSmsResource, kStSmsSent); }

// Steps 6 and 7: the request built with the service-centre address kept in
// the record, sent (after the waiting panel when no alpha is shown).
void SmsBuildAndSend(App* a) {
    SimatkAppSendSms* r = a->send_sms;
    // A request left from an earlier build would be lost when the slot is overwritten, so it is
    // freed first.
    if (a->sms_request) CM_KMFMes_Free(a->sms_request);
    a->sms_request = simatk_act_sms_request(r->tpdu, r->tpdu_length, r->address, r->address_length, r->packing);
    // Null stands for a TPDU the builder refuses as well as for a failed allocation; both are
    // answered as not understood.
    if (!a->sms_request) {
        SmsEnd(a, kSmsBadTpdu);
        return;
    }
    if (AlphaLeftOut(r->alpha_present, r->alpha, r->alpha_count) && WaitingPanel(a, kStSmsWait)) return;
    SmsSend(a);
}

// Replaces the record's address with `bytes` (`n`, its length byte first).
bool SmsAddressSet(App* a, const std::uint8_t* bytes, std::uint32_t n) {
    // The new buffer is allocated and filled before the old address is freed, so a failed
    // allocation leaves the record as it was. The bytes are copied, so callers may pass a local
    // array.
    SimatkAppSendSms* r = a->send_sms;
    auto* buffer = static_cast<std::uint8_t*>(SM_ZeroedAlloc(n ? n : 1));
    if (!buffer) return false;
    std::memcpy(buffer, bytes, n);
    os_block_dealloc(r->address);
    r->address = buffer;
    r->address_length = static_cast<std::uint8_t>(n);
    return true;
}

// Steps 4 and 5.
void SmsTpduAndAddress(App* a) {
    SimatkAppSendSms* r = a->send_sms;
    // The low two bits of the first byte give the message type: 1 is a submit, 2 a command. An
    // empty TPDU gets 0xFF, which matches neither. Example: first byte 0x11 gives 1, so at least 7
    // bytes are needed; 0x02 gives 2 and needs 8.
    const std::uint8_t kind = r->tpdu_length ? (r->tpdu[0] & 3) : 0xFF;
    if (!((kind == 1 && r->tpdu_length > 6) || (kind == 2 && r->tpdu_length > 7))) {
        SmsEnd(a, kSmsBadTpdu);
        return;
    }
    // Without an address from the card the stored centre number is asked for, and the flow stops
    // here. It resumes in simatk_act_transition: code 666 brings the number to SmsCentre, code 670
    // ends the command with kSmsNoCentre.
    if (r->address_length == 0) {
        a->scnum_app = scnumApplication_create(0, a);
        auto* params = static_cast<ScnumRequest*>(SM_ZeroedAlloc(sizeof(ScnumRequest)));
        if (!a->scnum_app || !params) {
            SM_Free(params);
            SmsEnd(a, kSmsNoCentre);
            return;
        }
        params->mode = SCNUM_MODE_STORED;
        params->set = 1;
        // Kept in the instance because the parameters must outlive this call; SmsCentre or SmsFree
        // releases them.
        a->scnum_params = params;
        a->state = kStScnum;
        ooc_send1(a->scnum_app, SCNUM_START, ooc_ptr(params));
        return;
    }
    // [length of the rest, the TON/NPI byte when it is not 0, the address].
    std::uint8_t bytes[2 + 255];
    // Index 0 is left open until the length is known. Example: a TON/NPI of 0x91 and 6 address
    // bytes give n = 1 + 1 + 6 = 8, and bytes[0] becomes 7, the length without itself.
    std::uint32_t n = 1;
    if (r->ton_npi) bytes[n++] = r->ton_npi;
    std::memcpy(bytes + n, r->address, r->address_length);
    n += r->address_length;
    if (n - 1 > 0xFF) {
        SmsEnd(a, kSmsBadTpdu);
        return;
    }
    bytes[0] = static_cast<std::uint8_t>(n - 1);
    if (!SmsAddressSet(a, bytes, n)) {
        SmsEnd(a, kSmsBadTpdu);
        return;
    }
    SmsBuildAndSend(a);
}

// Step 3.
void SmsAlpha(App* a) {
    // With nothing to show, the flow goes straight on to the TPDU. Otherwise the text is shown
    // with time 0 and no waiting, which simatk_act_dialog_done treats as consent whatever the
    // outcome says.
    SimatkAppSendSms* r = a->send_sms;
    if (AlphaLeftOut(r->alpha_present, r->alpha, r->alpha_count)) {
        SmsTpduAndAddress(a);
        return;
    }
    ShowDialog(a, SIMATK_JN_SMS_ALPHA, r->alpha, r->alpha_count, SIMATK_TXT_SMS_SENDING, 160, 0, false);
}

void SendSms(App* a, bool accepted, bool soft_notification) {
    // Both fields are cleared first because SmsRespond reads them, and values of an earlier
    // command would otherwise reach the card.
    a->outcome_selector = 0;
    a->add_info = 0;
    if (!Response(a) || !a->send_sms) {
        SmsEnd(a, kSmsRefused);
        return;
    }
    if (!accepted) {
        SmsEnd(a, kSmsRefused);
        return;
    }
    // The user is asked here only when the soft notification has not asked already and `setting`
    // is on; in the other cases the flow starts at the alpha.
    if (!soft_notification && a->setting) {
        ShowDialog(a, SIMATK_JN_SMS_CONFIRM, nullptr, 0, SIMATK_TXT_SMS_CONFIRM, 157, 0, true);
        return;
    }
    SmsAlpha(a);
}

const PANEL_DEFINITION& kNoteSent = simatk_note_panel_short;  // image 0x800000BE, 1.5 s
// Kept at namespace scope because its address travels with PANELAPP_NOTE_1; the words remain valid
// after SmsAnswer returns.
AttrWord g_sent_note[3];

void SmsAnswer(App* a, const std::uint8_t* m) {
    // Without a message nothing is decided and the flow stays in its waiting state.
    if (!m) return;
    std::uint8_t pair[2];
    simatk_act_sms_result(m, kmf_payload_available(m), pair);
    if (pair[0] == SIMATK_GR_PERFORMED) {
        if (a->setting) {
            g_sent_note[0] = 3;  // the record's words: the count, the text attribute
            g_sent_note[1] = 0x30040002;
            g_sent_note[2] = ooc_ptr(TEXT_ID(SIMATK_TXT_SMS_SENT));
            ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kNoteSent), ooc_ptr(g_sent_note), 0);
        }
        SmsEnd(a, kSmsSent);
        return;
    }
    // The pair goes through the response slot: SetResult1 stores it, and kSmsPair makes SmsRespond
    // read it back.
    SetResult1(a, pair[0], pair[1]);
    SmsEnd(a, kSmsPair);
}

// The message centre number: a text packed as a service-centre address.
// The centre number of the message centre number application, which the
// application hands over to be freed here.
void SmsCentre(App* a, const ucs2_char* number) {
    // The number application has delivered its answer, so the pointer is dropped before any of the
    // paths below can end the command.
    a->scnum_app = nullptr;
    SM_Free(a->scnum_params);
    std::uint8_t address[SMS_ADDRESS_MAX];
    // A null or empty number packs to 0 bytes, which ends the command below with kSmsNoCentre.
    const std::uint32_t n = number && number[0] ? sms_address_pack(address, number, SMS_ADDRESS_SERVICE_CENTRE) : 0;
    // Freed as soon as the packed copy exists, so that each return below leaves nothing of the
    // number behind.
    if (number) os_block_dealloc(const_cast<ucs2_char*>(number));
    if (n == 0 || !SmsAddressSet(a, address, n)) {
        SmsEnd(a, kSmsNoCentre);
        return;
    }
    SmsBuildAndSend(a);
}

// ================================= SEND SS =================================

enum : std::uint8_t { kSsAnswered = 0, kSsRefused = 7, kSsNotSs = 21 };

// Counterpart of SmsFree: the alpha's text goes before the record that holds it, and an unsent
// request is freed with them.
void SsFree(App* a) {
    if (a->send_ss) tlv_text_free(&a->send_ss->alpha);
    SM_Free(a->send_ss);
    if (a->ss_request) CM_KMFMes_Free(a->ss_request);
    a->ss_request = nullptr;
}

void SsRespond(App* a) {
    // A refusal answers with one explicit zero byte of information and an unreadable SS string
    // with none. In the default case the response slot filled by SsAnswer is passed on as it
    // stands, count and bytes, so it must still exist: End frees it afterwards.
    switch (a->outcome_selector) {
    case kSsRefused: {
        const std::uint8_t zero = 0;
        simatk_app_respond(a, SIMATK_SEND_SS_RESP, SIMATK_GR_UNABLE, 1, &zero, 1);
        break;
    }
    case kSsNotSs: simatk_app_respond(a, SIMATK_SEND_SS_RESP, SIMATK_GR_NOT_UNDERSTOOD, 0); break;
    default:
        if (a->response) simatk_app_respond(a, SIMATK_SEND_SS_RESP, a->response[0], a->response[1], a->response + 2,
                                            a->response[1]);
        break;
    }
    SsFree(a);
    End(a);
}

// As with SmsEnd, the send_ss record is gone when this returns, so callers return right after it.
void SsEnd(App* a, std::uint8_t selector) {
    a->outcome_selector = selector;
    SsRespond(a);
}

void SsSend(App* a) { SendHeld(a, a->ss_request, kSsResource, kStSsSent); }

// Steps 4 and 5: the SS string parsed, the request built and sent.
void SsParseAndSend(App* a) {
    SimatkSendSs* r = a->send_ss;
    // The record gives the string with a length; the parser gets a zero-terminated copy, cut to
    // SIMATK_MAX_LEN_DEST characters with one place kept for the zero.
    char text[SIMATK_MAX_LEN_DEST + 1];
    const std::uint32_t n = r->ss.length < SIMATK_MAX_LEN_DEST ? r->ss.length : SIMATK_MAX_LEN_DEST;
    std::memcpy(text, r->ss.chars, n);
    text[n] = 0;
    SsRequest* parsed = nullptr;
    const std::uint8_t kind = gsm_dial_string_parse(text, &parsed);
    // A string that parses as something other than an SS request is refused too, not just one that
    // fails to parse.
    if (kind != DIAL_STRING_SS || !parsed) {
        os_block_dealloc(parsed);
        SsEnd(a, kSsNotSs);
        return;
    }
    SsRequest copy;
    // Working on a local copy lets the parser's block be freed at once, and the number's first
    // byte be changed below without touching it.
    std::memcpy(&copy, parsed, sizeof copy);
    os_block_dealloc(parsed);
    // The registration of a forwarded-to number takes the card's TON/NPI
    // (the number's first byte).
    if (copy.operation == SS_REQ_OP_REGISTER && copy.info_kind == SS_INFO_FORWARDING) copy.info[0] = r->ss.ton_npi;
    if (a->ss_request) CM_KMFMes_Free(a->ss_request);
    a->ss_request = simatk_ss_req_from_parsed(&copy, a->setting ? 0 : 99);
    if (!a->ss_request) {
        SsEnd(a, kSsRefused);
        return;
    }
    // The request waits in ss_request while the panel opens; code 260 then calls SsSend.
    if (AlphaLeftOut(r->alpha.present, r->alpha.text, r->alpha.length) && WaitingPanel(a, kStSsWait)) {
        a->dialog_mark = 1;
        return;
    }
    SsSend(a);
}

void SsAlpha(App* a) {
    SimatkSendSs* r = a->send_ss;
    if (AlphaLeftOut(r->alpha.present, r->alpha.text, r->alpha.length)) {
        SsParseAndSend(a);
        return;
    }
    // The alpha is shown for 1000 and the flow waits for its end. Kind 160 makes the running out
    // of that time count as consent, so the request is sent without a key press. The text still
    // has the message's byte order, hence the last argument.
    ShowDialog(a, SIMATK_JN_SS_ALPHA, r->alpha.text, r->alpha.length, SIMATK_TXT_SS_SENDING, 160, 1000, false, true);
}

void SendSs(App* a, bool accepted, bool soft_notification) {
    a->outcome_selector = 0;
    a->add_info = 0;
    // The slot is allocated up front because SsAnswer stores the network's answer there and
    // SsRespond sends it from there.
    if (!Response(a) || !a->send_ss || !accepted) {
        SsEnd(a, kSsRefused);
        return;
    }
    if (!soft_notification && a->setting) {
        ShowDialog(a, SIMATK_JN_SS_CONFIRM, nullptr, 0, SIMATK_TXT_SS_CONFIRM, 157, 0, true);
        return;
    }
    SsAlpha(a);
}

// The SS server's answers in state 37.
void SsAnswer(App* a, std::uint16_t id, const std::uint8_t* m) {
    if (!m) return;
    // The received length bounds each unpacker below. If one rejects the message the function
    // returns without an answer to the card, and the flow keeps waiting in state 37.
    const std::uint32_t n = kmf_payload_available(m);
    if (id == 490) {
        SsResult r{};
        if (!ss_msg_service_resp_unpack(m, n, nullptr, &r)) return;
        SetResult1(a, SIMATK_GR_PERFORMED, r.operation);
    } else if (id == 492) {
        SsRawResult r{};
        if (!ss_msg_raw_result_ind_unpack(m, n, nullptr, &r)) return;
        std::uint8_t info[256];
        // The information is the operation code followed by the raw data. Example: 10 data bytes
        // give a count of 11; 255 would give 256, which is cut to 255, so the last data byte is
        // not sent.
        info[0] = r.operation;
        std::memcpy(info + 1, r.data, r.length);
        // One byte more than L: at most 255 bytes, the length byte's room.
        const std::uint32_t count = r.length + 1u > 0xFF ? 0xFF : r.length + 1u;
        SetResult(a, SIMATK_GR_PERFORMED, static_cast<std::uint8_t>(count), info);
    } else {
        SsError r{};
        if (!ss_msg_error_resp_unpack(m, n, nullptr, &r)) return;
        // Which detail byte matters depends on the kind: detail1 for 1, 2 and 9, detail2 for 4,
        // neither for 3 and 7. UssdRespond sorts the same kinds from ussd_bytes, so a change to
        // one mapping usually concerns the other.
        switch (r.kind) {
        case 1: case 2: SetResult1(a, kGrSsError, r.detail1); break;
        case 3: case 7: SetResult1(a, kGrNetworkUnable, 0); break;
        case 4: SetResult1(a, kGrSsError, r.detail2); break;
        case 9:
            if (r.detail1 == 9) SetResult1(a, SIMATK_GR_UNABLE, 3);
            else if (r.detail1 == 0x48) SetResult1(a, SIMATK_GR_UNABLE, 8);
            else SetResult1(a, kGrUssdError, r.detail1);
            break;
        default: SetResult1(a, kGrSsError, 0); break;
        }
    }
    SsEnd(a, kSsAnswered);
}

// ================================ SEND USSD ================================

enum : std::uint8_t {
    kUssdResult = 1, kUssdRefused = 7, kUssdEnded8 = 8, kUssdEnded10 = 10, kUssdText = 11, kUssdNoDialog = 13,
    kUssdBeyond = 19, kUssdBadDcs = 21
};

// Frees the record with its alpha, the start parameters and the kept answer text. The dialog
// pointer is merely dropped here.
void UssdFree(App* a) {
    if (a->send_ussd) tlv_text_free(&a->send_ussd->alpha);
    SM_Free(a->send_ussd);
    SM_Free(a->ussd_params);
    SM_Free(a->ussd_text);
    a->ussd_dialog = nullptr;
}

// The card's coding scheme of the answer's text.
std::uint8_t CardDcs(std::uint8_t dcs) {
    // Language and compressed variants are reduced to the plain scheme of their alphabet, since
    // the card is told just one of three values: 0x00 for 7-bit, 0x08 for UCS-2 and 0x04 for the
    // rest.
    switch (cb_dcs_alphabet(dcs)) {
    case CB_ALPHABET_GSM7: case CB_ALPHABET_GSM7_LANGUAGE: case CB_ALPHABET_COMPRESSED_GSM7: return 0x00;
    case CB_ALPHABET_UCS2: case CB_ALPHABET_UCS2_LANGUAGE: case CB_ALPHABET_COMPRESSED_UCS2: return 0x08;
    default: return 0x04;
    }
}

void UssdRespond(App* a) {
    const std::uint8_t id = SIMATK_SEND_USSD_RESP;
    // Layout of `extra`: character count, coding scheme, a byte left 0, two bytes for each
    // character, then the additional information byte if there is one. The size covers 255
    // characters: 3 + 510 + 1 = 514.
    std::uint8_t extra[3 + 2 * 255 + 1] = {};
    // These defaults, unable with one zero byte of information, are the whole answer for
    // kUssdRefused and for a selector without a case.
    std::uint8_t result = SIMATK_GR_UNABLE, info = 0, count = 1;
    std::uint32_t extra_length = 3;
    switch (a->outcome_selector) {
    case kUssdResult: {
        // ussd_bytes holds the four bytes UssdAnswer copied: kind at 1 and its two details at 2
        // and 3. Example: kind 9 with value 0x48 answers unable with information 8, while kind 9
        // with value 5 gives kGrUssdError with information 5.
        const std::uint8_t kind = a->ussd_bytes[1], value = a->ussd_bytes[2], y = a->ussd_bytes[3];
        result = kGrUssdError;
        switch (kind) {
        case 1: case 2: info = value; break;
        case 3: case 7: result = kGrNetworkUnable; break;
        case 4: info = y; break;
        case 9:
            if (value == 9) result = SIMATK_GR_UNABLE, info = 3;
            else if (value == 0x48) result = SIMATK_GR_UNABLE, info = 8;
            else info = value;
            break;
        default: break;
        }
        break;
    }
    case kUssdRefused: break;
    case kUssdEnded8: case kUssdEnded10: result = kGrUssdTransaction; count = 0; break;
    case kUssdText: {
        result = SIMATK_GR_PERFORMED;
        count = 0;
        std::uint32_t n = 0;
        if (a->ussd_text)
            while (n < 255 && a->ussd_text[n]) {
                // Each character is written high byte first, whatever the processor's order.
                // Example: U+0041 becomes 00 41, and a text of 5 characters makes extra_length 3 +
                // 10 = 13.
                extra[3 + 2 * n] = static_cast<std::uint8_t>(a->ussd_text[n] >> 8);
                extra[4 + 2 * n] = static_cast<std::uint8_t>(a->ussd_text[n]);
                ++n;
            }
        extra[0] = static_cast<std::uint8_t>(n);
        extra[1] = CardDcs(a->ussd_dcs);
        extra_length = 3 + 2 * n;
        break;
    }
    case kUssdNoDialog: info = 8; break;
    case kUssdBeyond: result = SIMATK_GR_BEYOND; break;
    case kUssdBadDcs: result = SIMATK_GR_NOT_UNDERSTOOD; break;
    default: break;
    }
    // The case with text sets count to 0, so when this byte is written extra_length is still 3 and
    // the information lands at extra[3].
    if (count) extra[extra_length++] = info;
    simatk_app_respond(a, id, result, count, extra, extra_length);
    UssdFree(a);
    End(a);
}

void UssdEnd(App* a, std::uint8_t selector) {
    a->outcome_selector = selector;
    UssdRespond(a);
}

// Steps 4 and 5: the string decoded, the dialog created and started.
void UssdDialogStart(App* a) {
    SimatkSendUssd* r = a->send_ussd;
    auto* params = static_cast<UssdStart*>(SM_ZeroedAlloc(sizeof(UssdStart)));
    if (!params) {
        UssdEnd(a, kUssdNoDialog);
        return;
    }
    // Stored in the instance at once, so that each failure below releases it through UssdEnd and
    // UssdFree.
    a->ussd_params = params;
    UssdData record{};
    constexpr std::uint32_t kRoom = sizeof record - 5;
    // Checked before the copy into record.data; a longer string is answered as beyond the phone's
    // capabilities instead of being cut.
    if (r->ussd.length > kRoom) {
        UssdEnd(a, kUssdBeyond);
        return;
    }
    record.status = 1;
    record.dcs = r->ussd.ton_npi;
    record.kind = 1;
    record.length = static_cast<std::uint8_t>(r->ussd.length);
    std::memcpy(record.data, r->ussd.chars, r->ussd.length);
    constexpr std::uint32_t kTextRoom = sizeof params->text.ascii;
    ucs2_char decoded[kTextRoom] = {};
    if (!gsm_ussd_string_decode(&record, decoded, kTextRoom)) {
        UssdEnd(a, kUssdBeyond);
        return;
    }
    // The last place is forced to zero in both arrays, so the strlen below ends inside the array
    // even when the decoded text fills it.
    decoded[kTextRoom - 1] = 0;
    ucs2_to_ascii(params->text.ascii, decoded, static_cast<std::int16_t>(kTextRoom - 1));
    params->text.ascii[kTextRoom - 1] = 0;
    params->coding = r->ussd.ton_npi;
    params->mode = USSD_MODE_SEND;
    params->length = static_cast<std::uint8_t>(std::strlen(params->text.ascii));
    params->kind = 0;
    // With `setting` off the dialog runs silently, in line with the flow, which then shows no
    // confirmation either.
    params->silent = a->setting ? 0 : 1;
    a->ussd_dialog = ussd_delegApplication_create(0, a);
    if (!a->ussd_dialog) {
        UssdEnd(a, kUssdNoDialog);
        return;
    }
    a->state = kStUssd;
    ooc_send1(a->ussd_dialog, USSD_DELEG_START, ooc_ptr(params));
}

void UssdAlpha(App* a) {
    // Follows SsAlpha, but with `setting` off the time is 0, so simatk_act_dialog_done goes on
    // without waiting for the text to run out.
    SimatkSendUssd* r = a->send_ussd;
    if (AlphaLeftOut(r->alpha.present, r->alpha.text, r->alpha.length)) {
        UssdDialogStart(a);
        return;
    }
    ShowDialog(a, SIMATK_JN_USSD_ALPHA, r->alpha.text, r->alpha.length, SIMATK_TXT_SS_SENDING, 160,
               a->setting ? 1000 : 0, false, true);
}

void SendUssd(App* a, bool accepted, bool soft_notification) {
    a->outcome_selector = 0;
    a->add_info = 0;
    if (!a->send_ussd || !accepted) {
        UssdEnd(a, kUssdRefused);
        return;
    }
    // In this record the field named ton_npi carries the coding scheme byte of the string;
    // UssdDialogStart uses it as such too.
    const std::uint8_t dcs = a->send_ussd->ussd.ton_npi;
    // Tested ahead of the general check because simatk_act_ussd_dcs_acceptable would let 0x48
    // through (0x48 & 0x0C is 0x08, not 0x0C), and this value gets a result of its own.
    if (dcs == 0x48) {
        UssdEnd(a, kUssdBeyond);
        return;
    }
    if (!simatk_act_ussd_dcs_acceptable(dcs)) {
        UssdEnd(a, kUssdBadDcs);
        return;
    }
    if (!soft_notification && a->setting) {
        ShowDialog(a, SIMATK_JN_USSD_CONFIRM, nullptr, 0, SIMATK_TXT_SS_CONFIRM, 157, 0, true);
        return;
    }
    UssdAlpha(a);
}

void UssdAnswer(App* a, OocWord x1, OocWord x2) {
    // The dialog has ended, so the pointer is dropped before the answer goes out. The selector is
    // read here and not set: SendUssd cleared it to 0, and if it is still 0 the default case of
    // UssdRespond answers.
    a->ussd_dialog = nullptr;
    if (a->outcome_selector == kUssdResult) {
        // x1 changes its meaning with the selector: four result bytes here, a zero-terminated text
        // below. Null bytes become zeros, kind 0, which UssdRespond answers as kGrUssdError with
        // information 0.
        if (const auto* b = ooc_as<const std::uint8_t>(x1)) std::memcpy(a->ussd_bytes, b, 4);
        else std::memset(a->ussd_bytes, 0, 4);
    } else if (a->outcome_selector == kUssdText) {
        SM_Free(a->ussd_text);
        const auto* t = ooc_as<const ucs2_char>(x1);
        std::uint32_t n = 0;
        while (t && n < 255 && t[n]) ++n;
        // The text is copied because x1 is not the flow's own, cut at the 255 characters
        // UssdRespond can send. The zeroed extra character ends it. If the allocation fails,
        // UssdRespond reports a text of 0 characters.
        a->ussd_text = static_cast<ucs2_char*>(SM_ZeroedAlloc((n + 1) * sizeof(ucs2_char)));
        if (a->ussd_text && n) std::memcpy(a->ussd_text, t, n * sizeof(ucs2_char));
        a->ussd_dcs = static_cast<std::uint8_t>(x2);
    }
    UssdRespond(a);
}

// =============================== SET UP CALL ===============================

constexpr std::uint32_t kTimerMaxMs = 300000;
// Timer ticks are passed as 16 bits, so the longest part has to stay within 65535: 300000 / 5 =
// 60000 ticks fits. Raising kTimerMaxMs past 327675 would overflow the cast in CallTimerRun.
constexpr std::uint8_t kTimerTicksMs = 5;

// A timer id of 0 stands for no timer, here and in CallTimerRun and CallTerminated.
void CallTimerDelete(App* a) {
    if (a->call_timer) CM_Timer_Delete(a->call_timer);
    a->call_timer = 0;
    a->call_duration_left = 0;
}

// Starts the duration timer for `ms` (at most 300000 ms at a time, the
// rest kept).
void CallTimerRun(App* a, std::uint32_t ms) {
    // Example: 600000 ms starts a part of 300000 ms (60000 ticks) and keeps 300000 in
    // call_duration_left, which simatk_act_call_timer starts when the first part has run out. With
    // 120000 ms one part of 24000 ticks is enough and 0 is kept.
    if (!a->call_timer) return;
    const std::uint32_t now = ms > kTimerMaxMs ? kTimerMaxMs : ms;
    a->call_duration_left = ms - now;
    // Stopped first, because CallTerminated calls this while the timer may still be running. With
    // less than one tick to go the timer is not started again.
    CM_Timer_Stop(a->call_timer);
    if (now / kTimerTicksMs) CM_Timer_Start(a->call_timer, static_cast<std::uint16_t>(now / kTimerTicksMs));
}

void CallFree(App* a) {
    if (a->setup_call) tlv_text_free(&a->setup_call->alpha);
    SM_Free(a->setup_call);
    SM_Free(a->call_number);
    SM_Free(a->edited_number);
}

// The single exit of the call flow. The duration timer goes first, so that it cannot fire for a
// command that is already over; the record and both numbers are freed after the answer.
void CallRespond(App* a, std::uint8_t result) {
    CallTimerDelete(a);
    std::uint8_t info = a->add_info;
    // A network cause is reported with its top bit set: 17 (0x11) becomes 0x91. A cause of 0 means
    // none is known and stays 0.
    if (result == kGrNetworkUnable && info) info |= 0x80;
    // user_outcome 2 turns a plain refusal into the end of the whole session. Code 374 sets it for
    // the number editor, and a dialog can leave it too.
    if (result == kGrUserRefused && a->user_outcome == 2) result = SIMATK_GR_TERMINATED;
    simatk_app_respond(a, SIMATK_SETUP_CALL_RESP, result, info);
    CallFree(a);
    End(a);
}

// The same question is asked at two points, and the state tells them apart: 31 leads to
// CallFirstStatus, 35 to CallCheck.
void CallStatusRequest(App* a, std::uint8_t state) {
    if (std::uint8_t* m = NewMsg(2)) {
        m[1] = CALL_STATUS_REQ;
        ToResource(a, kCallResource, m);
    }
    a->state = state;
}

}  // namespace

// Walks the status blocks, m[2] of them, starting at offset 4. Gives the id of the first busy
// call, or 0 when none is busy; `any` tells whether there was a call status block at all, busy or
// not. A message shorter than its fixed part counts as no calls.
std::uint8_t simatk_act_call_busy(const std::uint8_t* m, std::uint32_t n, bool* any) {
    *any = false;
    if (!m || n < 4) return 0;
    const std::uint8_t count = m[2];
    // Both limits are needed: the count comes from the message, so each block must also lie wholly
    // within the n bytes received.
    for (std::uint32_t i = 0, at = 4; i < count && at + CALL_SB_STATUS_LEN <= n; ++i, at += CALL_SB_STATUS_LEN) {
        if (m[at] != CALL_SB_STATUS) continue;
        *any = true;
        const std::uint8_t state = m[at + 4];
        // States 0, 6, 7 and 9 do not count as busy; a call in another state ends the search, and
        // its id is what CallCheck needs for the hold request.
        if (state != 0 && state != 6 && state != 7 && state != 9) return m[at + 2];
    }
    return 0;
}

namespace {

std::uint8_t BusyCall(const std::uint8_t* m, bool* any) {
    return simatk_act_call_busy(m, m ? kmf_payload_available(m) : 0, any);
}

// Step 6 on: the duration timer, the status check.
void CallDuration(App* a) {
    SimatkSetupCall* r = a->setup_call;
    // The call duration of a command that allows redial.
    CallTimerDelete(a);
    // Commands 1, 3 and 5 are those with redial. They start with redial_count 0 and a timer; the
    // others get no timer and count 1, which CallTerminated takes as "no redial" because the time
    // left is then 0.
    if (r->command == 1 || r->command == 3 || r->command == 5) {
        a->redial_count = 0;
        a->call_timer = CM_Timer_Create(CM_TIMER_ONESHOT, SIMATK_CALL_TIMER_USER, a);
        // An interval of 0 is replaced by 2. Unit 0 is minutes, 1 seconds and the rest tenths of a
        // second, so 3 with unit 1 gives 3000 ms, and a missing interval with unit 0 gives 120000
        // ms.
        const std::uint32_t interval = r->duration_interval ? r->duration_interval : 2;
        const std::uint32_t unit = r->duration_unit == 0 ? 60000 : r->duration_unit == 1 ? 1000 : 100;
        CallTimerRun(a, interval * unit);
    } else {
        a->redial_count = 1;
    }
    a->proceed_at_once = 0;
    CallStatusRequest(a, kStCallCheck);
}

// The number editor (always opened anew) with the number as edited so far.
void CallNumberEditor(App* a) {
    a->state = kStNumberEditor;
    simatk_app_panel_request(a, SM_REQUEST_OPEN, kStNumberEditor);
}

// Step 5: the number in UCS-2; its wild digits (the message library reads
// them as '?') shown as '*' for the user to fill in on the number editor.
void CallPrepare(App* a) {
    SimatkSetupCall* r = a->setup_call;
    const std::uint32_t n = r->number.length < SIMATK_MAX_LEN_DEST ? r->number.length : SIMATK_MAX_LEN_DEST;
    // An edited number left from before has to go as well, since CallCreate and CallConnected
    // prefer it to call_number.
    SM_Free(a->call_number);
    SM_Free(a->edited_number);
    a->call_number = static_cast<ucs2_char*>(SM_ZeroedAlloc((n + 1) * sizeof(ucs2_char)));
    if (!a->call_number) {
        CallRespond(a, SIMATK_GR_UNABLE);
        return;
    }
    bool wild = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Example: "12?4" is kept as "12*4" and opens the editor; a number without '?' goes
        // straight to CallDuration.
        const bool w = r->number.chars[i] == '?';
        wild = wild || w;
        a->call_number[i] = w ? static_cast<ucs2_char>('*') : r->number.chars[i];
    }
    if (wild) {
        CallNumberEditor(a);
        return;
    }
    CallDuration(a);
}

// Code 145 of the number editor: the edited text kept; with a '*' left in
// it the note of text 2462 and the editor again at the note's end.
void CallNumberEdited(App* a, const ucs2_char* text) {
    // The editor's text is read up to its zero or SIMATK_MAX_LEN_DEST characters; a null text
    // gives an empty number.
    std::uint32_t n = 0;
    while (text && n < SIMATK_MAX_LEN_DEST && text[n]) ++n;
    SM_Free(a->edited_number);
    a->edited_number = static_cast<ucs2_char*>(SM_ZeroedAlloc((n + 1) * sizeof(ucs2_char)));
    if (!a->edited_number) {
        CallRespond(a, SIMATK_GR_UNABLE);
        return;
    }
    bool star = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        a->edited_number[i] = text[i];
        star = star || text[i] == '*';
    }
    if (star) {
        simatk_dlg_note(a, SIMATK_TXT_INVALID_NUMBER);
        // The state is set to the editor's although the note is showing: SIMATK_TR_NUMBER_NOTE_END
        // reopens the editor only in this state.
        a->state = kStNumberEditor;
        return;
    }
    CallDuration(a);
}

void CallAlpha(App* a) {
    // There is no AlphaLeftOut test in this flow: a text is shown in each case, and an empty alpha
    // is replaced by SIMATK_TXT_CALL_CALLING.
    SimatkSetupCall* r = a->setup_call;
    ShowDialog(a, SIMATK_JN_CALL_ALPHA, r->alpha.text, r->alpha.length, SIMATK_TXT_CALL_CALLING, 160, 1000, false,
               true);
}

// Steps 10 and 11: the caller identity default asked for, then the call.
void CallIdentity(App* a) {
    // The answer arrives as code 424 and leads to CallCreate, which checks that it repeats the
    // 0x09 asked for here.
    if (std::uint8_t* m = NewMsg(3)) {
        m[1] = 0x02;
        m[2] = 0x09;
        ToResource(a, kRes7A, m);
    }
    a->state = kStCallerId;
}

void CallCreate(App* a, std::uint8_t identity_default) {
    SimatkSetupCall* r = a->setup_call;
    // Chooses the number, the presentation and the bearer capability, and sends the call. Example:
    // "#31#12345p99" withholds the identity for this call, dials "12345" and leaves "p99" for
    // CallConnected to send as tones.
    const ucs2_char* number = a->edited_number ? a->edited_number : a->call_number;
    std::uint32_t n = 0;
    while (number && number[n]) ++n;
    std::uint8_t presentation = identity_default;
    auto Prefix = [&](const char* p) {
        if (n < 4) return false;
        for (int i = 0; i < 4; ++i)
            if (number[i] != static_cast<ucs2_char>(p[i])) return false;
        return true;
    };
    std::uint32_t from = 0;
    // A prefix typed in the number overrides the default from the caller identity setting. Its 4
    // characters are an instruction to the phone, so they are not dialled.
    if (Prefix("*31#")) presentation = CALL_PRESENTATION_SHOWN_CALL, from = 4;
    else if (Prefix("#31#")) presentation = CALL_PRESENTATION_WITHHELD_CALL, from = 4;
    ucs2_char dialled[SIMATK_MAX_LEN_DEST + 1] = {};
    std::uint32_t d = 0;
    for (std::uint32_t i = from; i < n && number[i] != 'p' && d < SIMATK_MAX_LEN_DEST; ++i) dialled[d++] = number[i];
    // The capability block as the toolkit call module's set-up data.
    if (r->bcc.ccp1_length) {
        // Sent ahead of the create message, so that the call module has the data when the call is
        // set up. The fixed part is 5 bytes: capabilities of 4 and 0 bytes make a message of 9.
        // The repeat byte is meaningful only with two capabilities and is 0 otherwise.
        const SimatkBcc& b = r->bcc;
        const bool both = b.ccp2_length != 0;
        const std::uint32_t size = 5u + b.ccp1_length + (both ? b.ccp2_length : 0u);
        if (std::uint8_t* m = NewMsg(size)) {
            m[1] = CALL_SAT_SETUP_DATA;
            m[2] = b.ccp1_length;
            m[3] = both ? b.ccp2_length : 0;
            m[4] = both ? b.bc_repeat : 0;
            std::memcpy(m + 5, b.ccp1, b.ccp1_length);
            if (both) std::memcpy(m + 5 + b.ccp1_length, b.ccp2, b.ccp2_length);
            ToResource(a, kCallResource, m);
        }
    }
    CallMsgCreate create{0, CALL_CREATE_NO_CC_REQ, static_cast<std::uint8_t>(d), dialled, 12, 1};
    CallSbCreateInfo info{CALL_SB_CREATE_INFO, CALL_SB_CREATE_INFO_LEN, r->number.ton_npi, presentation, 0, 1, 0};
    // `create` points to the local array `dialled`, so the message has to be packed before this
    // function returns.
    std::uint8_t* m = call_msg_pack2(0, &create, &info, nullptr);
    if (!m) {
        CallRespond(a, SIMATK_GR_UNABLE);
        return;
    }
    ToResource(a, kCallResource, m);
    a->state = kStCall;
    if (simatk_cmd_panel(kStCall)) simatk_app_panel_request(a, SM_REQUEST_OPEN_ANEW, kStCall);
}

void CallGoOn(App* a) {
    // The flag is set by code 480, once the other calls are released; CallDuration and the end of
    // a redial wait clear it. Without it the flow goes through state 36 first and reaches
    // CallIdentity with code 465.
    if (a->proceed_at_once) {
        CallIdentity(a);
        return;
    }
    simatk_app_enter(a, kStCallPause);
}

void CallConnected(App* a) {
    // Has to choose the same number as CallCreate, which stopped dialling at the first 'p'. The
    // tones start with that 'p' itself: for "12345p99" the three characters "p99" are sent.
    const ucs2_char* number = a->edited_number ? a->edited_number : a->call_number;
    const ucs2_char* pause = nullptr;
    for (const ucs2_char* p = number; p && *p; ++p)
        if (*p == 'p') {
            pause = p;
            break;
        }
    if (pause) {
        char digits[SIMATK_MAX_LEN_DEST + 1] = {};
        std::uint32_t k = 0;
        for (const ucs2_char* p = pause; *p && k < CALL_DTMF_MAX_DIGITS; ++p) digits[k++] = static_cast<char>(*p);
        CallMsgDtmfSend dtmf{0, CALL_DTMF_SEND_REQ, static_cast<std::uint8_t>(k), digits, 0};
        // Packed and sent before CallRespond, which frees the number that `pause` points into.
        ToResource(a, kCallResource, call_msg_pack1(0, &dtmf));
    }
    simatk_app_menu_give_back(a);
    a->add_info = 0;
    CallRespond(a, SIMATK_GR_PERFORMED);
}

}  // namespace

void simatk_act_call_terminated(const std::uint8_t* m, std::uint32_t n, std::uint8_t* type, std::uint8_t* cause,
                                std::uint8_t* diagnostic) {
    *type = *cause = *diagnostic = 0;
    // A message too short for the fixed part leaves type, cause and diagnostic at 0, so
    // CallTerminated takes the branch for unknown types or causes according to the type value 0.
    if (!m || n < 6) return;
    *type = m[3];
    *cause = m[4];
    // m[5] is the number of diagnostic bytes after the fixed 6. Example: with m[5] = 2 the block
    // count is at offset 8 and the blocks begin at 9. An offset beyond the message leaves the
    // diagnostic at 0.
    const std::uint32_t at = 6u + m[5];  // after the diagnostic bytes of the fixed part
    if (at >= n) return;
    const std::uint8_t* sb = simatk_sb_find(m + at + 1, n - at - 1, m[at], CALL_SB_DIAGNOSTIC);
    if (sb && sb + 3 <= m + n && sb[1] >= 3) *diagnostic = sb[2];
}

namespace {

void Terminated(const std::uint8_t* m, std::uint8_t* type, std::uint8_t* cause, std::uint8_t* diagnostic) {
    simatk_act_call_terminated(m, m ? kmf_payload_available(m) : 0, type, cause, diagnostic);
}

// The causes after which a new attempt is made; CallTerminated asks this only about ends reported
// by the network.
bool RedialCause(std::uint8_t cause) {
    switch (cause) {
    case 1: case 3: case 17: case 18: case 19: case 22: case 27: case 28: case 34: case 38: case 41: case 42:
    case 44: case 47: return true;
    default: return false;
    }
}

void RedialStep(App* a) {
    a->state = kStRedial;
    // One step is a hundredth of the wait, so that the panel can be updated as it goes. Example:
    // 5500 ms gives 55 ms, or 11 ticks; 60500 gives 121 and 180500 gives 361. A step is at least 1
    // tick.
    const std::uint32_t ticks = a->redial_wait / 100 / kTimerTicksMs;
    CM_Timer_Start(a->timer, static_cast<std::uint16_t>(ticks ? ticks : 1));
    a->timer_tag = kStRedial;
}

void CallTerminated(App* a, const std::uint8_t* m) {
    std::uint8_t type, cause, diagnostic;
    Terminated(m, &type, &cause, &diagnostic);
    // The time left of the call's duration, the timer run again with it.
    std::uint32_t left = 0;
    if (a->call_timer) {
        // Remaining ticks are turned back into milliseconds and the kept rest is added. Example:
        // 10000 ticks and 300000 ms kept make 350000 ms, which CallTimerRun splits again into
        // 300000 and 50000.
        left = CM_Timer_Remaining(a->call_timer) * kTimerTicksMs + a->call_duration_left;
        CallTimerRun(a, left);
    }
    // Time left is not required for the first redial of a command that allows redial, since its
    // count is still 0. Later ones need time left. A command without redial has count 1 and no
    // timer, so it always fails this test.
    const bool redial = type == CALL_CAUSE_TYPE_NETWORK && RedialCause(cause) && !(left == 0 && a->redial_count != 0);
    if (!redial) {
        if (type == CALL_CAUSE_TYPE_NETWORK) {
            // The diagnostic becomes the additional information; CallRespond sets its top bit when
            // it is not 0.
            a->add_info = diagnostic;
            CallRespond(a, kGrNetworkUnable);
        } else {
            a->add_info = 0;
            CallRespond(a, SIMATK_GR_UNABLE);
        }
        return;
    }
    // The count stops at 5, which gives the waits 5500 ms for the first redial, 60500 ms for the
    // second to fourth and 180500 ms from the fifth on. The record, the numbers and the timer are
    // kept for the next attempt.
    if (a->redial_count < 5) ++a->redial_count;
    a->redial_wait = a->redial_count == 1 ? 5500 : a->redial_count == 5 ? 180500 : 60500;
    a->redial_steps = 0;
    a->dialog_mark = 1;
    if (simatk_cmd_panel(kStRedial)) simatk_app_panel_request(a, SM_REQUEST_OPEN_ANEW, kStRedial);
    RedialStep(a);
}

void SetupCall(App* a, bool accepted, bool soft_notification) {
    a->add_info = 0;
    // Cleared because CallRespond reads it: a 2 left from an earlier dialog would turn this
    // refusal into the end of the session.
    a->user_outcome = 0;
    if (!a->setup_call || !accepted) {
        CallRespond(a, kGrUserRefused);
        return;
    }
    // Asked through the soft notification: the confirmation is not shown again.
    a->call_confirmed = soft_notification ? 1 : 0;
    FillBuffer(a, nullptr, 0, SIMATK_TXT_CALL_CONFIRM);
    CallStatusRequest(a, kStCallStatus);
}

// CALL_STATUS_RESP in state 31.
void CallFirstStatus(App* a, const std::uint8_t* m) {
    bool any;
    const std::uint8_t busy = BusyCall(m, &any);
    const std::uint8_t command = a->setup_call->command;
    // Commands 0 and 1 may be set up only when no other call is busy, so the user is not even
    // asked. The remaining commands deal with other calls later, in CallCheck.
    if ((command == 0 || command == 1) && busy) {
        a->add_info = 2;
        CallRespond(a, SIMATK_GR_UNABLE);
        return;
    }
    if (a->call_confirmed) {
        // The mark serves once: it stands for the consent given at the soft notification and is
        // cleared as soon as it has replaced the confirmation.
        a->call_confirmed = 0;
        CallAlpha(a);
        return;
    }
    ShowDialog(a, SIMATK_JN_CALL_CONFIRM, nullptr, 0, SIMATK_TXT_CALL_CONFIRM, 159, 0, true);
}

// CALL_STATUS_RESP in state 35.
void CallCheck(App* a, const std::uint8_t* m) {
    // The last check before dialling, entered after the user has agreed, after a hold or release,
    // and after a redial wait. It sends one request at a time and is asked again after the reply,
    // until the other calls no longer stand in the way.
    bool any;
    const std::uint8_t busy = BusyCall(m, &any);
    const std::uint8_t command = a->setup_call->command;
    if (command == 4 || command == 5) {
        // `any` is used here and not `busy`: commands 4 and 5 release the calls as soon as one
        // status block is present, whatever its state. Code 480 then asks for the status again.
        if (any) {
            if (std::uint8_t* r = NewMsg(4)) {
                r[1] = CALL_RELEASE_REQ;
                r[2] = CALL_ID_ALL;
                r[3] = 0x85;
                ToResource(a, kCallResource, r);
            }
            a->state = kStRelease;
            return;
        }
    } else if (busy) {
        if (command == 2 || command == 3) {
            if (std::uint8_t* r = NewMsg(4)) {
                r[1] = CALL_HOLD_REQ;
                r[2] = busy;
                ToResource(a, kCallResource, r);
            }
            a->state = kStHold;
            return;
        }
        // Reached by commands 0 and 1 when a call has become busy since CallFirstStatus let them
        // through.
        CallRespond(a, SIMATK_GR_UNABLE);
        return;
    }
    CallGoOn(a);
}

bool IsAction(std::uint8_t command) {
    return command == SIMATK_CMD_SEND_SMS || command == SIMATK_CMD_SEND_SS || command == SIMATK_CMD_SEND_USSD ||
           command == SIMATK_CMD_SETUP_CALL;
}

}  // namespace

// ---- The SMS server's request and answer ----

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
std::uint32_t Round4(std::uint32_t n) { return (n + 3u) & ~3u; }

// Collects the variable blocks of an SMS request. A block that does not fit clears `ok`, and later
// blocks are then refused as well, so simatk_act_sms_request needs to test it just once, at the
// end.
struct Builder {
    std::uint8_t bytes[256];
    std::uint32_t length = 0;
    std::uint8_t count = 0;
    bool ok = true;

    std::uint8_t* Block(std::uint32_t total) {
        // The total is written into a single byte, hence the limit of 255 beside the room of the
        // array.
        if (!ok || total > 0xFF || length + total > sizeof bytes) {
            ok = false;
            return nullptr;
        }
        std::uint8_t* p = bytes + length;
        // The array starts uninitialised; clearing the block makes its padding bytes zero.
        std::memset(p, 0, total);
        length += total;
        ++count;
        return p;
    }
    // 0x82: [0x82, total, type, data length, data].
    void Address(std::uint8_t type, const std::uint8_t* data, std::uint32_t n) {
        // The block is padded to a multiple of 4 while the data length byte keeps the true length:
        // 7 bytes of data make 7 + 4 = 11, rounded to 12.
        std::uint8_t* p = Block(Round4(n + 4));
        if (!p) return;
        p[0] = 0x82, p[1] = static_cast<std::uint8_t>(Round4(n + 4)), p[2] = type, p[3] = static_cast<std::uint8_t>(n);
        std::memcpy(p + 4, data, n);
    }
    // 0x80: [0x80, total, data length, the TPDU's length byte, data].
    void Data(std::uint8_t length_byte, const std::uint8_t* data, std::uint32_t n) {
        std::uint8_t* p = Block(Round4(n + 4));
        if (!p) return;
        p[0] = 0x80, p[1] = static_cast<std::uint8_t>(Round4(n + 4)), p[2] = static_cast<std::uint8_t>(n);
        p[3] = length_byte;
        std::memcpy(p + 4, data, n);
    }
    // 0x08: [0x08, data length + 3 (+ 2 for 7 bytes), data length, data].
    void Validity(const std::uint8_t* data, std::uint32_t n) {
        // The two lengths that occur come out as multiples of 4 as well: 1 byte gives 4, and 7
        // bytes give 7 + 3 + 2 = 12.
        const std::uint32_t total = n + 3 + (n == 7 ? 2 : 0);
        std::uint8_t* p = Block(total);
        if (!p) return;
        p[0] = 0x08, p[1] = static_cast<std::uint8_t>(total), p[2] = static_cast<std::uint8_t>(n);
        std::memcpy(p + 3, data, n);
    }
};

}  // namespace

// Takes the TPDU apart, checking each offset against its length, and rebuilds it as the SMS
// server's message of a fixed 16 bytes and blocks. Uses nothing of the application's state. The
// caller owns the result; null means the TPDU is malformed, too large, or memory ran out.
std::uint8_t* simatk_act_sms_request(const std::uint8_t* tpdu, std::uint32_t tpdu_length, const std::uint8_t* address,
                                     std::uint32_t address_length, bool packing) {
    if (!tpdu || tpdu_length == 0) return nullptr;
    const std::uint8_t kind = tpdu[0] & 3;
    const bool submit = kind == 1 && tpdu_length > 6;
    const bool command = kind == 2 && tpdu_length > 7;
    if (!submit && !command) return nullptr;
    // A command carries binary data and no text, so there is nothing to pack into 7 bits.
    if (command && packing) return nullptr;
    Builder b;
    std::uint8_t head[5];
    if (submit) {
        // FO, MR, DA (digits, type, BCD), PID, DCS, VP, UDL, UD.
        const std::uint32_t da = (tpdu[2] + 1u) / 2u + 2u;
        std::uint32_t at = 2 + da;
        if (at + 2 > tpdu_length) return nullptr;
        const std::uint8_t pid = tpdu[at], dcs = tpdu[at + 1];
        at += 2;
        const std::uint8_t vpf = (tpdu[0] >> 3) & 3;
        // The validity format is in bits 3 and 4 of the first byte: 0 has no field, 2 a relative
        // period of one byte, the other two a field of 7 bytes.
        const std::uint32_t vp = vpf == 0 ? 0 : vpf == 2 ? 1 : 7;
        // The extra 1 is the length byte of the user data, read right after the validity period.
        if (at + vp + 1 > tpdu_length) return nullptr;
        const std::uint8_t* validity = tpdu + at;
        at += vp;
        const std::uint8_t udl = tpdu[at++];
        const std::uint8_t* ud = tpdu + at;
        std::uint32_t ud_length = tpdu_length - at;
        head[0] = tpdu[0], head[1] = tpdu[1], head[2] = pid;
        // Clearing bits 2 and 3 selects the default 7-bit alphabet, which the data will be in once
        // packed. Example: 0x04 becomes 0x00.
        head[3] = packing ? static_cast<std::uint8_t>(dcs & ~0x0C) : dcs;
        head[4] = 0;
        b.Address(1, tpdu + 2, da);
        b.Address(2, address, address_length);
        if (packing) {
            std::uint8_t packed[256] = {};
            // Before packing each septet takes a byte, so the count is the smaller of the
            // announced length and the bytes present. The length byte sent stays `udl`, because
            // for 7-bit text it counts septets: 160 of them are packed into 140 bytes.
            const std::uint32_t septets = udl < ud_length ? udl : ud_length;
            const std::uint32_t n = gsm_pack_7bit(packed, ud, static_cast<std::uint16_t>(septets));
            b.Data(udl, packed, n);
        } else {
            b.Data(udl, ud, ud_length);
        }
        if (vp) b.Validity(validity, vp);
    } else {
        // FO, MR, PID, CT, MN, DA, CDL, CD.
        const std::uint32_t da = (tpdu[5] + 1u) / 2u + 2u;
        // Offset of the command data length byte, behind the five fixed bytes and the destination
        // address; the test below makes sure it was received.
        const std::uint32_t at = 5 + da;
        if (at + 1 > tpdu_length) return nullptr;
        std::memcpy(head, tpdu, 5);
        b.Address(1, tpdu + 5, da);
        b.Address(2, address, address_length);
        b.Data(tpdu[at], tpdu + at + 1, tpdu_length - at - 1);
    }
    // m[9] holds the blocks' length plus 8 in a single byte, so the blocks may take at most 247
    // bytes.
    if (!b.ok || b.length + 8 > 0xFF) return nullptr;
    std::uint8_t* m = NewMsg(16 + b.length);
    if (!m) return nullptr;
    m[1] = 0x02;
    m[3] = 4;
    m[7] = 1;
    m[8] = submit ? 2 : 3;
    // The 8 are the bytes from m[8] up to the blocks: the type, this length, the five of `head`
    // and the block count.
    m[9] = static_cast<std::uint8_t>(b.length + 8);
    std::memcpy(m + 10, head, 5);
    m[15] = b.count;
    std::memcpy(m + 16, b.bytes, b.length);
    return m;
}

// Turns the server's answer into a general result and its information byte. Without a complete
// block of type 12 both kind and cause stay 0, the pair that is read as performed.
void simatk_act_sms_result(const std::uint8_t* m, std::uint32_t n, std::uint8_t pair[2]) {
    std::uint8_t kind = 0, cause = 0;
    if (m && n >= 4) {
        const std::uint8_t* sb = simatk_sb_find(m + 4, n - 4, m[3], 12);
        if (sb && sb + 4 <= m + n && sb[1] >= 4) kind = sb[2], cause = sb[3];
    }
    if (kind == 0 && cause == 0) {
        pair[0] = SIMATK_GR_PERFORMED, pair[1] = 0;
    } else if (kind == 1) {
        // The listed causes are passed on as they are, as an SMS problem. Others are reported as a
        // network problem with the top bit set: cause 34 gives 0x21 with 0xA2.
        switch (cause) {
        case 1: case 8: case 10: case 11: case 21: case 27: case 28: case 29: case 30: case 38: case 41: case 42:
        case 47: case 50: case 69: case 81: case 95: case 96: case 97: case 98: case 99: case 111: case 127:
            pair[0] = kGrSmsProblem, pair[1] = cause;
            break;
        default: pair[0] = kGrNetworkUnable, pair[1] = static_cast<std::uint8_t>(cause | 0x80); break;
        }
    } else {
        // Also reached by kind 0 with a cause other than 0.
        pair[0] = cause == 11 ? kGrNetworkUnable : SIMATK_GR_UNABLE, pair[1] = 0;
    }
}

// What passes is 0x00 to 0x11, 0x20, 0x40 to 0x7F unless both alphabet bits are set, and 0xE0 to
// 0xF7. Example: 0x44 is accepted, 0x4C refused.
bool simatk_act_ussd_dcs_acceptable(std::uint8_t dcs) {
    if (dcs >= 0x12 && dcs <= 0x1F) return false;
    if (dcs >= 0x21 && dcs <= 0x3F) return false;
    if (dcs >= 0x40 && dcs <= 0x7F && (dcs & 0x0C) == 0x0C) return false;
    if (dcs >= 0x80 && dcs <= 0xDF) return false;
    if (dcs >= 0xF8) return false;
    return true;
}

// ---- The flows ----

bool simatk_act_run(App* a, std::uint8_t command, bool accepted) {
    // False hands the command back to the caller untouched; true means one of the four flows has
    // taken it, which includes a flow that has already answered with a refusal.
    if (!IsAction(command)) return false;
    // Asked at the soft notification: the machine is still in its state.
    const bool soft = a->state == SIMATK_ST_SOFT_NOTIFICATION;
    a->command = command;
    switch (command) {
    case SIMATK_CMD_SEND_SMS: SendSms(a, accepted, soft); break;
    case SIMATK_CMD_SEND_SS: SendSs(a, accepted, soft); break;
    case SIMATK_CMD_SEND_USSD: SendUssd(a, accepted, soft); break;
    default: SetupCall(a, accepted, soft); break;
    }
    return true;
}

// A junction of another flow is left on the stack and false is returned. For its own it picks up
// the step after the dialog, or ends the command when the user did not agree.
bool simatk_act_dialog_done(App* a, std::uint16_t junction) {
    switch (junction) {
    case SIMATK_JN_SMS_CONFIRM: case SIMATK_JN_SMS_ALPHA: case SIMATK_JN_SS_CONFIRM: case SIMATK_JN_SS_ALPHA:
    case SIMATK_JN_CALL_CONFIRM: case SIMATK_JN_CALL_ALPHA: case SIMATK_JN_USSD_CONFIRM: case SIMATK_JN_USSD_ALPHA:
        break;
    default: return false;
    }
    // Popped before the next step, because that step may push a junction of its own, or reach End,
    // which pops the command's.
    SM_StatePop(a->stack.stack());
    // A text shown without a time and without waiting: the flow goes on
    // while it stays shown.
    const bool shown_only = a->display_time == 0 && !a->waits_for_user;
    // Such a text has not been answered yet, so user_outcome says nothing about it and is not
    // asked.
    const bool on = shown_only || GoesOn(a, a->dialog_kind == 160);
    switch (junction) {
    case SIMATK_JN_SMS_CONFIRM: if (on) SmsAlpha(a); else SmsEnd(a, kSmsRefused); break;
    case SIMATK_JN_SMS_ALPHA: if (on) SmsTpduAndAddress(a); else SmsEnd(a, kSmsRefused); break;
    case SIMATK_JN_SS_CONFIRM: if (on) SsAlpha(a); else SsEnd(a, kSsRefused); break;
    case SIMATK_JN_SS_ALPHA: if (on) SsParseAndSend(a); else SsEnd(a, kSsRefused); break;
    case SIMATK_JN_USSD_CONFIRM: if (on) UssdAlpha(a); else UssdEnd(a, kUssdRefused); break;
    case SIMATK_JN_USSD_ALPHA: if (on) UssdDialogStart(a); else UssdEnd(a, kUssdRefused); break;
    case SIMATK_JN_CALL_CONFIRM: if (on) CallAlpha(a); else CallRespond(a, kGrUserRefused); break;
    default: if (on) CallPrepare(a); else CallRespond(a, kGrUserRefused); break;
    }
    return true;
}

// Routes the answers of servers and panels to the flow that waits for them. Most cases return true
// even when the command's record is gone, so a late answer is used up without effect. Codes 227
// and 260 return false then, leaving the code to the caller.
bool simatk_act_transition(App* a, std::uint16_t id, OocWord x1, OocWord x2, OocWord x3) {
    const auto* m = ooc_as<const std::uint8_t>(x1);
    switch (id) {
    // SEND SHORT MESSAGE
    case 227:  // the waiting panel is up
        if (!a->send_sms) return false;
        a->dialog_mark = 1;
        SmsSend(a);
        return true;
    case 657: if (a->send_sms) SmsAnswer(a, m); return true;
    case 666: if (a->send_sms) SmsCentre(a, ooc_as<const ucs2_char>(x1)); return true;
    case 670:
        a->scnum_app = nullptr;
        if (a->send_sms) SmsEnd(a, kSmsNoCentre);
        return true;
    // SEND SS
    case 260:
        if (!a->send_ss) return false;
        a->dialog_mark = 1;
        SsSend(a);
        return true;
    case 490: case 491: case 492: if (a->send_ss) SsAnswer(a, id, m); return true;
    // SEND USSD
    case 688: if (a->send_ussd) UssdAnswer(a, x1, x2); return true;
    // SET UP CALL
    case 373:  // the number editor's text
        // Text from the editor counts only in the editor's own state.
        if (a->setup_call && a->state == kStNumberEditor) CallNumberEdited(a, ooc_as<const ucs2_char>(x3));
        return true;
    case 374: case 367:  // the number editor left: the end key or back
        if (!a->setup_call) return true;
        // The end key marks the outcome as 2, so that CallRespond reports the end of the session;
        // going back stays a refusal.
        if (id == 374) a->user_outcome = 2;
        CallRespond(a, kGrUserRefused);
        return true;
    case SIMATK_TR_NUMBER_NOTE_END:
        if (a->setup_call && a->state == kStNumberEditor) CallNumberEditor(a);
        return true;
    case 437: if (a->setup_call) CallFirstStatus(a, m); return true;
    case 476: if (a->setup_call) CallCheck(a, m); return true;
    case 465: if (a->setup_call) CallIdentity(a); return true;
    case 424: {  // the caller identity setting
        if (!a->setup_call) return true;
        std::uint8_t identity = 0;
        // Used only when the answer is long enough and repeats the 9 that CallIdentity asked for
        // with a status of 0; otherwise the default 0 stands and the call is still made.
        if (m && kmf_payload_available(m) >= 5 && m[2] == 9 && m[3] == 0) identity = m[4];
        CallCreate(a, identity);
        return true;
    }
    case 441: if (a->setup_call) CallConnected(a); return true;
    case 459: if (a->setup_call) CallRespond(a, kGrUserCleared); return true;
    case 411: if (a->setup_call) CallTerminated(a, m); return true;
    case 477:  // CALL_HOLD_RESP
        if (!a->setup_call) return true;
        if (m && kmf_payload_available(m) >= 3 && m[2] == CALL_OP_RESULT_DONE) CallStatusRequest(a, kStCallCheck);
        else CallRespond(a, kGrNetworkUnable);
        return true;
    case 480:  // the other calls released
        if (!a->setup_call) return true;
        // The check that follows then goes to CallIdentity directly, without the pause state, once
        // it finds no calls left.
        a->proceed_at_once = 1;
        CallStatusRequest(a, kStCallCheck);
        return true;
    case 406:  // a step of the redial wait
        if (!a->setup_call) return true;
        PanelApp_SendPanelCommand0(a, 172);
        // CallTerminated started the first step, so 99 more are started here and the hundredth
        // ends the wait: 100 steps of 11 ticks of 5 ms make the 5500 ms. The status is then
        // checked anew, as another call may have come up meanwhile.
        if (++a->redial_steps < 100) {
            RedialStep(a);
            return true;
        }
        a->proceed_at_once = 0;
        CallStatusRequest(a, kStCallCheck);
        return true;
    case 402: case 404: case 405:  // an incoming call, the user's end or backward move during the wait
        if (!a->setup_call) return true;
        a->add_info = 0;
        if (id == 404) a->user_outcome = 2;
        // An incoming call (402) gives unable, the end key (404) ends the session, and going back
        // (405) is reported as cleared by the user.
        CallRespond(a, id == 402 ? SIMATK_GR_UNABLE : id == 404 ? SIMATK_GR_TERMINATED : kGrUserCleared);
        return true;
    default: return false;
    }
}

void simatk_act_call_timer(App* a) {
    // The duration runs on in parts of at most 300000 ms; its end changes
    // nothing else (the redial decision reads the time left).
    if (a->call_duration_left) CallTimerRun(a, a->call_duration_left);
}
