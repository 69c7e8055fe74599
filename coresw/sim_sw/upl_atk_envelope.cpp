// The toolkit's envelopes: menu selection, cell broadcast download, SMS-PP
// data download and call control by the SIM.
#include "upl_atk_envelope.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "os_mem.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_atk_decode.h"
#include "upl_number.h"
#include "upl_service.h"

namespace {

UplCallControlCalls g_calls{};

// The link layer's command class of an ENVELOPE followed by its GET
// RESPONSE: the response data come back as answer 107 or 116.
constexpr std::uint8_t kClassEnvelopeResponse = 7;

// SIM services: call control, USSD strings in call control.
constexpr unsigned kServiceCallControl = 28, kServiceUssdInCc = 41;

// Comprehension TLV tags (without the comprehension-required bit).
constexpr std::uint8_t kTagAlpha = 0x05, kTagAddress = 0x06, kTagCcp = 0x07, kTagSubaddress = 0x08,
                       kTagSs = 0x09, kTagUssd = 0x0A, kTagLocation = 0x13, kTagBcRepeat = 0x2A;
constexpr std::uint8_t kCr = 0x80;

void FreeIf(void* p) {
    if (p) os_block_dealloc(p);
}

std::uint8_t* Copy(const std::uint8_t* from, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (p && n) std::memcpy(p, from, n);
    return p;
}

// A BER length: one byte below 0x80, else 0x81 and the byte.
std::size_t PutLength(std::uint8_t* out, std::size_t n) {
    if (n < 0x80) {
        out[0] = static_cast<std::uint8_t>(n);
        return 1;
    }
    out[0] = 0x81;
    out[1] = static_cast<std::uint8_t>(n);
    return 2;
}
std::size_t LengthSize(std::size_t n) { return n < 0x80 ? 1 : 2; }

// Reads a BER length at `at` (below `end`): false for a bad coding.
bool GetLength(const std::uint8_t* p, std::size_t at, std::size_t end, std::size_t* length, std::size_t* next) {
    if (at >= end) return false;
    if (p[at] < 0x80) {
        *length = p[at];
        *next = at + 1;
        return true;
    }
    if (p[at] != 0x81 || at + 1 >= end) return false;
    *length = p[at + 1];
    *next = at + 2;
    return true;
}

void Post1(std::uint16_t event, SimWord arg) { sim_event_post(sim_event_word(event, 1), arg); }

// ---- The SS string digits as text ----

// BCD digits (low half first, 0xF filler) as text: 0 to 9, '*', '#', 'a',
// 'b', 'c'. False when the text does not fit `room` characters (and its
// terminator).
bool BcdToText(const std::uint8_t* bcd, std::size_t n, char* text, std::size_t room) {
    static const char kDigits[] = "0123456789*#abc";
    std::size_t k = 0;
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const std::uint8_t d = i % 2 == 0 ? (bcd[i / 2] & 0x0F) : (bcd[i / 2] >> 4);
        if (d == 0x0F) break;
        if (k + 1 >= room) return false;
        text[k++] = kDigits[d];
    }
    text[k] = '\0';
    return true;
}

bool DialDigitsOnly(const std::uint16_t* text, std::size_t n) {
    if (n == 0) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t c = text[i];
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#')) return false;
    }
    return true;
}

// ---- The exchange ----

// The response of the card to a call-control envelope of `n` bytes.
struct CcExchange {
    std::uint8_t response[256];
    std::size_t length;
    std::uint16_t code;  // for the task loop
    bool pending;        // a proactive command waits
};

void CcSend(const std::uint8_t* envelope, std::size_t n, CcExchange* x) {
    x->pending = false;
    sim_flags.command_class = SIM_CMD_CLASS_SMS_PP;
    sim_flags.expected_length = 0;
    const std::uint16_t answer = sim_cmd_envelope(envelope, static_cast<std::uint8_t>(n));
    x->code = answer;
    auto fixed = [x](std::uint8_t result) {
        x->response[0] = result;
        x->response[1] = 0;
        x->length = 2;
    };
    switch (answer) {
    case SIM_ANS_OK: fixed(UPL_CC_ALLOWED); break;
    case SIM_ANS_TOOLKIT_BUSY: fixed(0x16); break;
    case SIM_ANS_CALL_CONTROL_91:
        x->pending = true;
        x->code = SIM_ANS_OK;
        fixed(UPL_CC_ALLOWED);
        break;
    case SIM_ANS_ENVELOPE_WAITING: {
        sim_flags.command_class = kClassEnvelopeResponse;
        sim_flags.expected_length = 0;
        void* block = nullptr;
        const std::uint16_t got = sim_cmd_get_response(&block);
        if ((got == SIM_ANS_ENVELOPE_DATA || got == SIM_ANS_ENVELOPE_DATA_91) && block) {
            const auto* a = static_cast<const sim_l2_answer_envelope*>(block);
            x->length = a->length;
            std::memcpy(x->response, a->bytes, x->length);
            if (got == SIM_ANS_ENVELOPE_DATA_91) x->pending = true;
            x->code = SIM_ANS_OK;
        } else {
            fixed(0x13);
            x->code = UPL_RC_DONE;
        }
        FreeIf(block);
        break;
    }
    default: fixed(0x13); break;
    }
}

bool KindDiffers(std::uint8_t type, std::uint8_t kind) {
    return (type == UPL_CC_ADDRESS && kind != UPL_CC_KIND_ADDRESS) ||
           (type == UPL_CC_SS_STRING && kind != UPL_CC_KIND_SS) ||
           (type == UPL_CC_USSD_STRING && kind != UPL_CC_KIND_USSD);
}

std::uint8_t KindOf(std::uint8_t type) {
    return type == UPL_CC_SS_STRING ? UPL_CC_KIND_SS : type == UPL_CC_USSD_STRING ? UPL_CC_KIND_USSD
                                                                                  : UPL_CC_KIND_ADDRESS;
}

void RequestFree(UplCallControlRequest* r) {
    FreeIf(r->value);
    FreeIf(r->second);
    FreeIf(r->ccp1);
    FreeIf(r->ccp2);
    r->value = nullptr;
    r->second = nullptr;
    r->ccp1 = r->ccp2 = nullptr;
}

// The USSD string of a request made an SS string when it holds only dial
// digits.
void UssdToSs(UplCallControlRequest* r) {
    if (!r->value || r->value_length < 1) return;
    std::uint16_t text[256];
    const std::size_t n = upl_cc_ussd_decode(r->value, r->value_length, text, 255);
    if (!DialDigitsOnly(text, n)) return;
    text[n] = 0;
    std::uint8_t bcd[1 + 128];
    std::uint8_t error = GSM_DIAL_OK;
    const std::uint8_t written = gsm_dial_string_to_bcd(bcd, sizeof bcd, text, &error);
    if (error != GSM_DIAL_OK || written == 0) return;
    std::uint8_t* value = Copy(bcd, written);
    if (!value) return;
    FreeIf(r->value);
    r->value = value;
    r->value_length = written;
    r->type = UPL_CC_SS_STRING;
}

}  // namespace

// ---- MENU SELECTION ----

std::size_t upl_menu_selection_build(std::uint8_t item, bool help, std::uint8_t* out) {
    const std::uint8_t head[] = {0xD3, static_cast<std::uint8_t>(help ? 9 : 7), 0x02, 0x02, 0x01, 0x81,
                                 0x10, 0x01, item};
    std::memcpy(out, head, sizeof head);
    if (!help) return sizeof head;
    out[sizeof head] = 0x15;
    out[sizeof head + 1] = 0x00;
    return sizeof head + 2;
}

std::uint16_t upl_menu_selection_send(std::uint8_t item, bool help) {
    std::uint8_t envelope[11];
    const std::size_t n = upl_menu_selection_build(item, help, envelope);
    return sim_cmd_envelope(envelope, static_cast<std::uint8_t>(n));
}

// ---- CELL BROADCAST DOWNLOAD ----

std::size_t upl_cb_download_build(const std::uint8_t* page, std::uint8_t* out) {
    const std::uint8_t head[] = {0xD2, 0x5E, 0x02, 0x02, 0x83, 0x81, 0x0C, 0x58};
    std::memcpy(out, head, sizeof head);
    std::memcpy(out + sizeof head, page, UPL_CB_PAGE);
    return sizeof head + UPL_CB_PAGE;
}

std::uint16_t upl_cb_download_send(const std::uint8_t* page) {
    std::uint8_t envelope[8 + UPL_CB_PAGE];
    const std::size_t n = upl_cb_download_build(page, envelope);
    const std::uint16_t answer = sim_cmd_envelope(envelope, static_cast<std::uint8_t>(n));
    Post1(UPL_ATK_EV_CB_DOWNLOAD, answer == SIM_ANS_OK ? 1 : 0);
    return answer;
}

// ---- SMS-PP DATA DOWNLOAD ----

std::uint16_t upl_sms_pp_download(const std::uint8_t* record, std::size_t size) {
    sim_sms_pp_record sms{};
    if (record) std::memcpy(&sms, record, std::min(size, sizeof sms));
    auto* result = static_cast<UplSmsPpResult*>(os_block_alloc(sizeof(UplSmsPpResult)));
    if (result) std::memset(result, 0, sizeof *result);
    std::uint16_t code = UPL_RC_DONE;
    std::uint8_t outcome = UPL_SMS_PP_FAILED;
    const std::uint16_t answer = sim_cmd_envelope_sms_pp(sms);
    switch (answer) {
    case SIM_ANS_OK: outcome = UPL_SMS_PP_DONE; break;
    case SIM_ANS_NO_CARD: code = UPL_RC_CARD_LOST; break;
    case SIM_ANS_TOOLKIT_BUSY: outcome = UPL_SMS_PP_BUSY; break;
    case SIM_ANS_ENVELOPE_WAITING:
    case SIM_ANS_DOWNLOAD_ERROR: {
        sim_flags.command_class = SIM_CMD_CLASS_SMS_PP;
        sim_flags.expected_length = 0;
        void* block = nullptr;
        const std::uint16_t got = sim_cmd_get_response(&block);
        if (got == SIM_ANS_ENVELOPE_DATA && block) {
            outcome = answer == SIM_ANS_ENVELOPE_WAITING ? UPL_SMS_PP_DONE : UPL_SMS_PP_ERROR_DATA;
            const auto* a = static_cast<const sim_l2_answer_envelope*>(block);
            if (result) {
                result->length = static_cast<std::uint8_t>(std::min<std::size_t>(a->length, UPL_SMS_PP_DATA_MAX));
                std::memcpy(result->data, a->bytes, result->length);
            }
        } else if (got == SIM_ANS_NO_CARD) {
            code = UPL_RC_CARD_LOST;
        }
        FreeIf(block);
        break;
    }
    default: break;
    }
    if (result) {
        result->outcome = outcome;
        if (!sim_event_post(sim_event_word(UPL_ATK_EV_SMS_PP_RESULT, 1), reinterpret_cast<SimWord>(result)))
            os_block_dealloc(result);
    }
    return code;
}

// ---- CALL CONTROL ----

void upl_call_control_calls_set(const UplCallControlCalls& calls) { g_calls = calls; }

void upl_call_control_result_clear(UplCallControlResult* r) {
    if (!r) return;
    FreeIf(r->value);
    FreeIf(r->ccp1);
    FreeIf(r->ccp2);
    FreeIf(r->subaddress);
    FreeIf(r->alpha);
    std::memset(r, 0, sizeof *r);
}

void upl_call_control_result_free(UplCallControlResult* r) {
    if (!r) return;
    upl_call_control_result_clear(r);
    os_block_dealloc(r);
}

std::size_t upl_cc_ussd_decode(const std::uint8_t* value, std::size_t length, std::uint16_t* text,
                               std::size_t room) {
    if (!value || length < 1 || !g_calls.dcs_alphabet) return 0;
    const std::uint8_t* s = value + 1;
    std::size_t n = length - 1;
    const std::uint8_t alphabet = g_calls.dcs_alphabet(value[0]);
    std::size_t count = 0;
    if (alphabet == 0 || alphabet == 1) {
        std::size_t chars = n * 8 / 7;
        std::uint8_t codes[300];
        chars = std::min(chars, sizeof codes);
        gsm_unpack_7bit(codes, s, static_cast<std::uint16_t>(chars));
        if (chars > 0 && chars % 8 == 0 && codes[chars - 1] == '\r') --chars;
        std::size_t from = 0;
        if (alphabet == 1) {
            if (chars <= 2) return 0;
            from = 3;
        }
        std::uint16_t k = static_cast<std::uint16_t>(chars - from);
        if (k == 0) return 0;
        gsm_ucs2* u = gsm_default_to_ucs2(codes + from, &k);
        if (!u) return 0;
        count = std::min<std::size_t>(k, room);
        std::memcpy(text, u, count * sizeof(std::uint16_t));
        os_block_dealloc(u);
        return count;
    }
    if (alphabet == 3) {
        if (n < 2) return 0;
        s += 2;
        n -= 2;
    } else if (alphabet != 2) {
        return 0;
    }
    for (std::size_t i = 0; 2 * i + 1 < n && count < room; ++i)
        text[count++] = static_cast<std::uint16_t>(s[2 * i] << 8 | s[2 * i + 1]);
    return count;
}

std::size_t upl_call_control_build(const UplCallControlRequest& r, bool ussd_in_cc, std::uint8_t* out,
                                   std::uint8_t* outcome) {
    std::uint8_t tag;
    switch (r.type) {
    case UPL_CC_ADDRESS: tag = kTagAddress; break;
    case UPL_CC_SS_STRING: tag = kTagSs; break;
    case UPL_CC_USSD_STRING:
        if (!ussd_in_cc) {
            *outcome = UPL_CC_USSD_REFUSED;
            return 0;
        }
        tag = kTagUssd;
        break;
    default: *outcome = UPL_CC_TOO_LONG; return 0;
    }
    const std::size_t value = r.value ? r.value_length : 0;
    const std::size_t c1 = r.ccp1_present && r.ccp1 ? r.ccp1_length : 0;
    const std::size_t c2 = r.ccp2_present && r.ccp2 ? r.ccp2_length : 0;
    std::size_t body = 4 + 1 + LengthSize(value) + value + 2 + 7;
    if (r.ccp1_present && r.ccp1) body += 1 + LengthSize(c1) + c1;
    if (r.ccp2_present && r.ccp2) body += 1 + LengthSize(c2) + c2;
    const std::size_t total = 1 + LengthSize(body) + body;
    if (total >= 256) {
        *outcome = UPL_CC_TOO_LONG;
        return 0;
    }
    std::size_t n = 0;
    out[n++] = 0xD4;
    n += PutLength(out + n, body);
    const std::uint8_t devices[] = {0x02, 0x02, 0x82, 0x81};
    std::memcpy(out + n, devices, sizeof devices);
    n += sizeof devices;
    out[n++] = tag;
    n += PutLength(out + n, value);
    if (value) std::memcpy(out + n, r.value, value);
    n += value;
    if (r.ccp1_present && r.ccp1) {
        out[n++] = kTagCcp;
        n += PutLength(out + n, c1);
        std::memcpy(out + n, r.ccp1, c1);
        n += c1;
    }
    out[n++] = kTagLocation;
    out[n++] = 7;
    std::memcpy(out + n, r.location, 7);
    n += 7;
    if (r.ccp2_present && r.ccp2) {
        out[n++] = kTagCcp;
        n += PutLength(out + n, c2);
        std::memcpy(out + n, r.ccp2, c2);
        n += c2;
    }
    return n;
}

void upl_call_control_parse(const std::uint8_t* p, std::size_t n, std::uint8_t requested_kind,
                            UplCallControlResult* r) {
    upl_call_control_result_clear(r);
    if (!p || n == 0) {
        r->outcome = UPL_CC_FAILED;
        return;
    }
    const std::uint8_t first = p[0];
    if (first == 0x16) {
        r->outcome = UPL_CC_BUSY;
        return;
    }
    if (first > UPL_CC_MODIFIED) {
        r->outcome = UPL_CC_FAILED;
        return;
    }
    auto fail = [r]() {
        upl_call_control_result_clear(r);
        r->outcome = UPL_CC_FAILED;
    };
    std::size_t length = 0, at = 0;
    if (!GetLength(p, 1, n, &length, &at) || at + length > n) return fail();
    const std::size_t end = at + length;
    // One object at `at`: its tag and value; false when it runs past the end.
    std::uint8_t tag = 0;
    std::size_t vlen = 0, vat = 0;
    auto object = [&](std::size_t pos) {
        if (pos >= end) return false;
        tag = p[pos];
        std::size_t next = 0;
        if (!GetLength(p, pos + 1, end, &vlen, &next) || next + vlen > end) return false;
        vat = next;
        return true;
    };
    bool bad = false;
    auto next_is = [&](std::uint8_t want) {
        if (at >= end) return false;
        if (!object(at)) {
            bad = true;
            return false;
        }
        return (tag & 0x7F) == want;
    };
    r->value_kind = requested_kind;
    if (next_is(kTagAddress) || (!bad && next_is(kTagSs)) || (!bad && next_is(kTagUssd))) {
        const std::uint8_t t = tag & 0x7F;
        r->value_kind = t == kTagAddress ? UPL_CC_KIND_ADDRESS : t == kTagSs ? UPL_CC_KIND_SS : UPL_CC_KIND_USSD;
        const std::uint8_t* v = p + vat;
        bool done = false;
        if (r->value_kind == UPL_CC_KIND_SS && vlen >= 1) {
            char text[UPL_CC_TEXT_MAX + 1];
            if (BcdToText(v + 1, vlen - 1, text, sizeof text) && text[0] != '\0' &&
                g_calls.dial_string_parsed && !g_calls.dial_string_parsed(text)) {
                // Not a supplementary service string: it goes on as USSD.
                const std::size_t chars = std::strlen(text);
                std::uint8_t packed[1 + UPL_CC_TEXT_MAX];
                packed[0] = 0x0F;
                const std::uint16_t octets = gsm_pack_7bit(packed + 1, reinterpret_cast<const std::uint8_t*>(text),
                                                           static_cast<std::uint16_t>(chars));
                r->value = Copy(packed, 1u + octets);
                r->value_length = static_cast<std::uint16_t>(1u + octets);
                r->value_kind = UPL_CC_KIND_USSD;
                done = true;
            }
        }
        if (!done) {
            r->value = Copy(v, vlen);
            r->value_length = static_cast<std::uint16_t>(vlen);
            if (vlen >= 1) {
                r->ton_npi_present = 1;
                r->ton_npi = v[0];
            }
        }
        r->value_present = r->value ? 1 : 0;
        if (r->value_kind == UPL_CC_KIND_USSD) r->ton_npi_present = r->ton_npi = 0;
        at = vat + vlen;
    }
    auto take = [&](std::uint8_t** where, std::uint8_t* present, std::uint8_t* len, std::size_t room) {
        const std::size_t k = std::min(vlen, room);
        *where = Copy(p + vat, k);
        *present = *where ? 1 : 0;
        *len = static_cast<std::uint8_t>(k);
        at = vat + vlen;
    };
    if (!bad && next_is(kTagCcp)) take(&r->ccp1, &r->ccp1_present, &r->ccp1_length, UPL_CC_CCP_MAX);
    if (!bad && next_is(kTagSubaddress)) take(&r->subaddress, &r->subaddress_present, &r->subaddress_length, 255);
    if (!bad && next_is(kTagAlpha)) take(&r->alpha, &r->alpha_present, &r->alpha_length, 255);
    if (!bad && next_is(kTagBcRepeat)) {
        if (vlen >= 1) {
            r->bc_repeat_present = 1;
            r->bc_repeat = p[vat];
        }
        at = vat + vlen;
    }
    if (!bad && next_is(kTagCcp)) take(&r->ccp2, &r->ccp2_present, &r->ccp2_length, UPL_CC_CCP_MAX);
    // Objects the card may add are skipped unless it insists on them.
    while (!bad && at < end && object(at) && !(tag & kCr)) at = vat + vlen;
    if (bad || at != end) return fail();
    r->outcome = first;
}

std::uint16_t upl_call_control(UplCallControlRequest* request, ProactiveCommandContext* ctx) {
    auto* result = static_cast<UplCallControlResult*>(os_block_alloc(sizeof(UplCallControlResult)));
    if (result) std::memset(result, 0, sizeof *result);
    std::uint16_t code = UPL_RC_DONE;
    if (request && upl_service_active(kServiceCallControl)) {
        const bool ussd_in_cc = upl_service_active(kServiceUssdInCc) != 0;
        if (request->type == UPL_CC_USSD_STRING && !ussd_in_cc) UssdToSs(request);
        std::uint8_t envelope[256];
        std::uint8_t outcome = UPL_CC_FAILED;
        const std::size_t n = upl_call_control_build(*request, ussd_in_cc, envelope, &outcome);
        if (n == 0) {
            if (result) result->outcome = outcome;
        } else {
            CcExchange x{};
            CcSend(envelope, n, &x);
            code = x.code;
            UplCallControlResult scratch{};
            UplCallControlResult* r = result ? result : &scratch;
            upl_call_control_parse(x.response, x.length, KindOf(request->type), r);
            r->proactive_pending = x.pending ? 1 : 0;
            if (ctx && r->outcome == UPL_CC_MODIFIED && request->keep && KindDiffers(request->type, r->value_kind)) {
                FreeIf(ctx->cc_response);
                ctx->cc_response = Copy(x.response, x.length);
                ctx->cc_modified = ctx->cc_response ? 1 : 0;
            }
            if (!result) upl_call_control_result_clear(&scratch);
        }
    }
    if (request) RequestFree(request);
    if (result && !sim_event_post(sim_event_word(UPL_ATK_EV_CALL_CONTROL, 1), reinterpret_cast<SimWord>(result)))
        upl_call_control_result_free(result);
    return code;
}
