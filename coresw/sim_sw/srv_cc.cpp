#include "srv_cc.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mon_trace.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "ucs2.h"

namespace {

using S = SimSrvSlot;

// ---- Events ----

constexpr std::uint16_t kCcRequest = 0xC0D0;
constexpr std::uint16_t kCcAnswer = 0xC0D1;
constexpr std::uint16_t kFdnStart = 0xC110;
constexpr std::uint16_t kFdnStep = 0xC111;
// The request waits for the upper layer's result under its event id.
constexpr std::uint16_t kCcKey = UPL_ATK_EV_CALL_CONTROL;

// The phonebook: its read request and the number sub-block.
constexpr std::uint8_t kPhonebookResource = 3;
constexpr std::uint8_t kPbQuery = 7;
constexpr std::uint8_t kPbNumberBlock = 11;

// ---- Byte helpers ----

std::uint8_t Byte(const std::uint8_t* p, std::uint32_t n, std::uint32_t i) { return i < n ? p[i] : 0; }
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void PutBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void FreeIf(void* p) {
    if (p) os_block_dealloc(p);
}

std::uint8_t* Copy(const std::uint8_t* from, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (p && n) std::memcpy(p, from, n);
    return p;
}

// ---- The upper layer ----

int DefaultCallControl(const UplCallControlRequest& request) {
    return sim_upl_data_send(SIM_UPL_CALL_CONTROL, reinterpret_cast<const std::uint8_t*>(&request), sizeof request);
}
SrvCcUpl g_upl{DefaultCallControl};

// ---- The queue ----

bool Park(Service* s, void* proxy, std::uint16_t key, std::uint8_t* message) {
    return s->queue && ooc_send(s->queue, REQMSGQUEUE_PARK, ooc_ptr(proxy), key, ooc_ptr(message));
}

std::uint8_t* Take(Service* s, std::uint16_t key, void** proxy) {
    std::uint8_t* m = nullptr;
    *proxy = s->queue ? ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&m), key)) : nullptr;
    return m;
}

// ---- Reading SIM_SAT_REQ ----

// A destination's number text: `k` characters from `at`, host order, into
// `text` (room for 256 with the terminator); false when the characters are
// not terminated.
bool NumberText(const std::uint8_t* at, std::uint8_t k, std::uint16_t* text) {
    if (k > 0 && Be16(at + 2u * (k - 1u)) != 0) return false;
    for (unsigned i = 0; i < k; ++i) text[i] = Be16(at + 2 * i);
    text[k] = 0;
    return true;
}

struct Reading {
    UplCallControlRequest* r;
    bool destination = false, location = false, ccp1 = false, ccp2 = false;
};

// One sub-block of `length` bytes (its id and length included, all inside
// the request); false for one the record cannot carry.
bool ReadSubBlock(Reading& in, std::uint16_t id, const std::uint8_t* b, std::uint16_t length) {
    UplCallControlRequest& r = *in.r;
    switch (id) {
    case SIM_SB_ADDRESS:
    case SIM_SB_SS_STRING: {
        if (in.destination || length < 8) return false;
        in.destination = true;
        const std::uint8_t k = b[6];
        if (8u + 2u * k > length) return false;
        std::uint16_t text[256];
        if (!NumberText(b + 8, k, text)) return false;
        std::uint8_t bcd[1 + 128];
        std::uint8_t error = GSM_DIAL_OK;
        const std::uint8_t written = gsm_dial_string_to_bcd(bcd, sizeof bcd, text, &error);
        if (error != GSM_DIAL_OK) return false;
        // The TON/NPI byte first: the request's when it gives one, else the
        // coder's choice.
        if (b[4] != 0 && written > 0) bcd[0] = b[5];
        r.type = id == SIM_SB_ADDRESS ? UPL_CC_ADDRESS : UPL_CC_SS_STRING;
        if (written > 0) {
            r.value = Copy(bcd, written);
            if (!r.value) return false;
        }
        r.value_length = written;
        return true;
    }
    case SIM_SB_USSD_STRING: {
        if (in.destination || length < 5) return false;
        in.destination = true;
        const std::uint8_t n = b[4];
        if (5u + n > length) return false;
        r.type = UPL_CC_USSD_STRING;
        r.value = Copy(b + 5, n);
        if (!r.value) return false;
        r.value_length = n;
        return true;
    }
    case SIM_SB_CCP1:
    case SIM_SB_CCP2: {
        bool& seen = id == SIM_SB_CCP1 ? in.ccp1 : in.ccp2;
        if (seen || length < 5) return false;
        seen = true;
        const std::uint8_t n = b[4];
        if (5u + n > length) return false;
        std::uint8_t* copy = Copy(b + 5, n);
        if (!copy) return false;
        if (id == SIM_SB_CCP1) {
            r.ccp1 = copy;
            r.ccp1_present = 1;
            r.ccp1_length = n;
        } else {
            r.ccp2 = copy;
            r.ccp2_present = 1;
            r.ccp2_length = n;
        }
        return true;
    }
    case SIM_SB_LOCATION:
        if (in.location || length < 4 + sizeof r.location) return false;
        in.location = true;
        std::memcpy(r.location, b + 4, sizeof r.location);
        return true;
    default: return false;  // answer-only sub-blocks and unknown ids
    }
}

// ---- Writing SIM_SAT_RESP ----

std::uint16_t Rounded(std::uint32_t n) { return static_cast<std::uint16_t>(n & ~3u); }

// The answer's form of the result: the value and the alpha identifier as
// texts where they are one.
struct AnswerParts {
    bool text_value = false;  // address or SS string, as text
    std::uint16_t value_text[256] = {};
    std::uint8_t value_chars = 0;  // with the terminator
    bool alpha = false;
    std::uint16_t alpha_text[256] = {};
    std::uint8_t alpha_chars = 0;
};

// The decoded text's length with its terminator, cut so that it fits its
// one-byte count.
std::uint8_t TextChars(const std::uint16_t* text) {
    std::size_t n = 0;
    while (n < 254 && text[n] != 0) ++n;
    return static_cast<std::uint8_t>(n + 1);
}

void Convert(const UplCallControlResult& r, AnswerParts* a) {
    if (r.value_present && r.value_kind != UPL_CC_KIND_USSD) {
        a->text_value = true;
        if (r.value && r.value_length > 0) {
            // The number record's form: its length first.
            std::uint8_t record[1 + 255];
            const std::uint8_t n = static_cast<std::uint8_t>(std::min<std::uint16_t>(r.value_length, 255));
            record[0] = n;
            std::memcpy(record + 1, r.value, n);
            gsm_bcd_to_dial_string(record, a->value_text, 255);
        }
        a->value_chars = TextChars(a->value_text);
        a->value_text[a->value_chars - 1] = 0;
    }
    if (r.alpha_present) {
        a->alpha = true;
        if (r.alpha && r.alpha_length > 0) {
            std::uint16_t text[256 + 1] = {};
            gsm_alpha_id_to_ucs2(r.alpha, r.alpha_length, text);
            std::memcpy(a->alpha_text, text, sizeof a->alpha_text);
        }
        a->alpha_chars = TextChars(a->alpha_text);
        a->alpha_text[a->alpha_chars - 1] = 0;
    }
}

std::uint16_t TextBlockLength(std::uint8_t chars) { return Rounded(2u * chars + 11u); }
std::uint16_t BytesBlockLength(std::uint32_t n) { return Rounded(n + 8u); }

std::uint8_t UssdLength(const UplCallControlResult& r) {
    return r.value ? static_cast<std::uint8_t>(std::min<std::uint16_t>(r.value_length, 255)) : 0;
}
std::uint8_t BytesOf(const std::uint8_t* p, std::uint8_t n) { return p ? n : 0; }

// Writes a sub-block's head at `at`, returns the position after the block.
std::uint8_t* Head(std::uint8_t* at, std::uint16_t id, std::uint16_t length) {
    PutBe16(at, id);
    PutBe16(at + 2, length);
    return at + length;
}

std::uint8_t* PutText(std::uint8_t* at, std::uint16_t id, std::uint8_t present, std::uint8_t ton,
                      const std::uint16_t* text, std::uint8_t chars, std::size_t count_at) {
    std::uint8_t* next = Head(at, id, TextBlockLength(chars));
    if (count_at == 6) {
        at[4] = present;
        at[5] = ton;
    }
    at[count_at] = chars;
    sim_srv_ucs2_put_be(at + 8, text, chars);
    return next;
}

std::uint8_t* PutBytes(std::uint8_t* at, std::uint16_t id, const std::uint8_t* bytes, std::uint8_t n) {
    std::uint8_t* next = Head(at, id, BytesBlockLength(n));
    at[4] = n;
    if (bytes && n) std::memcpy(at + 5, bytes, n);
    return next;
}

// ---- SimCC ----

OocWord CC_Request(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 3, &r)) return 0;
    UplCallControlRequest record{};
    srv_cc_request_read(r.bytes, r.size, &record);
    if (!Park(r.service, r.proxy, kCcKey, r.bytes)) {
        srv_cc_request_clear(&record);
        UplCallControlResult failed{};
        failed.outcome = UPL_CC_FAILED;
        std::uint16_t length = 0;
        std::uint8_t* a = srv_cc_answer_build(r.bytes, failed, &length);
        sim_srv_request_reply(r, a, length);
        return 0;
    }
    if (!g_upl.call_control(record)) {
        // Not sent: the buffers are still ours, and no result will come.
        srv_cc_request_clear(&record);
        void* proxy = nullptr;
        std::uint8_t* request = Take(r.service, kCcKey, &proxy);
        UplCallControlResult failed{};
        failed.outcome = UPL_CC_FAILED;
        std::uint16_t length = 0;
        std::uint8_t* a = request ? srv_cc_answer_build(request, failed, &length) : nullptr;
        sim_srv_request_free(request);
        sim_srv_answer_send(r.service, proxy, a, length);
    }
    return 0;
}

OocWord CC_Answer(void* o, std::uint16_t, OocWord, OocWord a1, OocWord) {
    auto* s = static_cast<Service*>(o);
    auto* result = ooc_as<UplCallControlResult>(a1);
    void* proxy = nullptr;
    std::uint8_t* request = Take(s, kCcKey, &proxy);
    if (!request) {
        mon_trace_id(SRV_CC_TRACE_NOTHING_PARKED);
        upl_call_control_result_free(result);
        if (proxy) ooc_send0(proxy, CL_RELEASE);
        return 0;
    }
    UplCallControlResult failed{};
    failed.outcome = UPL_CC_FAILED;
    std::uint16_t length = 0;
    std::uint8_t* a = srv_cc_answer_build(request, result ? *result : failed, &length);
    upl_call_control_result_free(result);
    sim_srv_request_free(request);
    sim_srv_answer_send(s, proxy, a, length);
    return 0;
}

const OocEvent kCcEvents[] = {{kCcRequest, CC_Request}, {kCcAnswer, CC_Answer}, {0, nullptr}};

// ---- SimFDNCheck ----

struct FdnService {
    Service base;
    std::uint8_t counter;
};
FdnService* g_fdn = nullptr;

OocWord Fdn_Construct(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SimFDNCheck_Class, obj, id, a1, a2, a3);
    auto* s = static_cast<FdnService*>(obj);
    s->counter = 1;
    g_fdn = s;
    return ooc_ptr(obj);
}

// The number sub-blocks of a parked check: the request itself, its byte 3
// the count of the sub-blocks that were read, each one's byte 4 its state
// (0 once it is known not to pass).
struct FdnSubBlock {
    std::uint8_t* at;
    std::uint16_t length;
    std::uint8_t chars;
};

FdnSubBlock SubBlock(std::uint8_t* request, unsigned index) {
    std::uint8_t* at = request + 4;
    for (unsigned i = 0; i < index; ++i) at += Be16(at + 2);
    return {at, Be16(at + 2), at[5]};
}

// Reads the request's number sub-blocks, marks them unchecked and sets
// byte 3 to their count. A sub-block that runs past the request, is
// shorter than its characters, or would make the answer too long ends the
// reading: it and those after it do not pass.
void FdnRead(std::uint8_t* request, std::uint32_t n) {
    const std::uint8_t count = Byte(request, n, 3);
    std::uint32_t at = 4, answer = SIM_SAT_HEAD;
    unsigned read = 0;
    for (; read < count; ++read) {
        if (at + SIM_FDN_SB_HEAD > n) break;
        const std::uint16_t length = Be16(request + at + 2);
        const std::uint8_t chars = request[at + 5];
        if (length < SIM_FDN_SB_HEAD || at + length > n || SIM_FDN_SB_HEAD + 2u * chars > length ||
            answer + length > 0xFFF0u)
            break;
        request[at + 4] = SIM_FDN_UNCHECKED;
        answer += length;
        at += length;
    }
    if (read < count) mon_trace(sizeof read, SRV_FDN_TRACE_BAD_NUMBER, &read);
    if (n > 3) request[3] = static_cast<std::uint8_t>(read);
}

unsigned FdnCount(const std::uint8_t* request) {
    return kmf_payload_available(request) > 3 ? request[3] : 0;
}

// The first unchecked number from the request's last to its first; -1 when
// none is left.
int FdnNextUnchecked(std::uint8_t* request) {
    for (int i = static_cast<int>(FdnCount(request)) - 1; i >= 0; --i)
        if (SubBlock(request, static_cast<unsigned>(i)).at[4] == SIM_FDN_UNCHECKED) return i;
    return -1;
}

// The number's characters in host order up to its first zero.
std::size_t FdnNumber(const FdnSubBlock& b, std::uint16_t* text) {
    std::size_t k = 0;
    for (; k < b.chars; ++k) {
        text[k] = Be16(b.at + SIM_FDN_SB_HEAD + 2 * k);
        if (text[k] == 0) break;
    }
    text[k] = 0;
    return k;
}

void FdnAnswer(Service* s, void* proxy, std::uint8_t* request) {
    const unsigned count = FdnCount(request);
    std::uint32_t size = SIM_SAT_HEAD;
    unsigned passed = 0;
    for (unsigned i = 0; i < count; ++i) {
        const FdnSubBlock b = SubBlock(request, i);
        if (b.at[4] != SIM_FDN_NUMBER_PASSED) continue;
        ++passed;
        size += b.length;
    }
    const auto length = static_cast<std::uint16_t>(size);
    std::uint8_t* a = sim_srv_answer_new(request, length, SIM_FDN_CHECK_RESP);
    if (a) {
        a[3] = passed ? SIM_FDN_CHECK_PASSED : SIM_FDN_CHECK_NONE_PASSED;
        a[4] = static_cast<std::uint8_t>(passed);
        std::uint8_t* at = a + SIM_SAT_HEAD;
        for (unsigned i = 0; i < count; ++i) {
            const FdnSubBlock b = SubBlock(request, i);
            if (b.at[4] != SIM_FDN_NUMBER_PASSED) continue;
            std::memcpy(at, b.at, SIM_FDN_SB_HEAD + 2u * b.chars);
            at += b.length;
        }
    }
    sim_srv_request_free(request);
    sim_srv_answer_send(s, proxy, a, length);
}

// Asks the phonebook for the next unchecked number and parks the check;
// answers when none is left.
void FdnContinue(FdnService* s, void* proxy, std::uint8_t* request) {
    for (;;) {
        const int next = FdnNextUnchecked(request);
        if (next < 0) return FdnAnswer(&s->base, proxy, request);
        FdnSubBlock b = SubBlock(request, static_cast<unsigned>(next));
        std::uint16_t text[256];
        const std::size_t k = FdnNumber(b, text);
        std::uint8_t* query = k <= SIM_FDN_NUMBER_MAX ? srv_fdn_query_build(s->counter, text, k) : nullptr;
        if (!query) {
            // Too long to be a fixed dialling number, or not asked for
            // want of memory: it does not pass.
            b.at[4] = 0;
            continue;
        }
        const std::uint16_t key = static_cast<std::uint16_t>(SIM_FDN_CHECK_KEY + s->counter);
        ++s->counter;
        if (!Park(&s->base, proxy, key, request)) {
            CM_KMFMes_Free(query);
            b.at[4] = 0;
            continue;
        }
        sim_srv_send_or_queue(s->base.server, 1, kPhonebookResource, query);
        return;
    }
}

OocWord Fdn_Start(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 3, &r)) return 0;
    std::uint8_t state = 0;
    const bool known = sim_cache_fdn_state_get(&state) != 0;
    if (!known || state == 0) {
        std::uint8_t* a = sim_srv_answer_new(r.bytes, SIM_SAT_HEAD, SIM_FDN_CHECK_RESP);
        if (a) a[3] = known ? SIM_FDN_CHECK_OFF : SIM_FDN_CHECK_NOT_KNOWN;
        sim_srv_request_reply(r, a, SIM_SAT_HEAD);
        return 0;
    }
    FdnRead(r.bytes, r.size);
    FdnContinue(static_cast<FdnService*>(o), r.proxy, r.bytes);
    return 0;
}

// Whether the phonebook's answer says "not a fixed dialling number": it
// holds sub-block 15, or it cannot be read.
bool FdnRefused(const std::uint8_t* answer) {
    kmf_msg_node* msg = nullptr;
    const bool parsed = kmf_msg_parse(answer, &msg) == 1 && msg;
    const bool refused = !parsed || kmf_sb_find(msg, SIM_FDN_PB_NOT_ACCEPTABLE, nullptr) != nullptr;
    if (msg) kmf_msg_node_free(msg);
    return refused;
}

OocWord Fdn_Step(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* s = static_cast<FdnService*>(o);
    const std::uint8_t* answer = ooc_as<std::uint8_t>(a2);
    if (!answer || kmf_payload_available(answer) < 1) return 0;
    const std::uint8_t tid = answer[0];
    void* proxy = nullptr;
    std::uint8_t* request = Take(&s->base, static_cast<std::uint16_t>(SIM_FDN_CHECK_KEY + tid), &proxy);
    if (!request) {
        mon_trace(sizeof tid, SRV_FDN_TRACE_NOTHING_PARKED, &tid);
        if (proxy) ooc_send0(proxy, CL_RELEASE);
        return 0;
    }
    const int asked = FdnNextUnchecked(request);
    if (asked >= 0)
        SubBlock(request, static_cast<unsigned>(asked)).at[4] = FdnRefused(answer) ? 0 : SIM_FDN_NUMBER_PASSED;
    FdnContinue(s, proxy, request);
    return 0;
}

const OocEvent kFdnEvents[] = {
    {OOC_CONSTRUCT, Fdn_Construct}, {kFdnStart, Fdn_Start}, {kFdnStep, Fdn_Step}, {0, nullptr}};

}  // namespace

const OocClass SimCC_Class = {&SimCC_Class, &Service_Class, kCcEvents, 0, sizeof(Service), "SimCC"};
const OocClass SimFDNCheck_Class = {&SimFDNCheck_Class, &Service_Class, kFdnEvents, 0, sizeof(FdnService),
                                    "SimFDNCheck"};

void srv_cc_install() {
    sim_srv_service_install(S::SimCC, &SimCC_Class);
    sim_srv_service_install(S::SimFDNCheck, &SimFDNCheck_Class);
}

void srv_cc_upl_set(const SrvCcUpl* senders) {
    g_upl.call_control = senders && senders->call_control ? senders->call_control : DefaultCallControl;
}

std::uint8_t srv_cc_status(std::uint8_t outcome) {
    switch (outcome) {
    case UPL_CC_ALLOWED: return SIM_SAT_ALLOWED;
    case UPL_CC_NOT_ALLOWED: return SIM_SAT_NOT_ALLOWED;
    case UPL_CC_MODIFIED: return SIM_SAT_MODIFIED;
    case UPL_CC_USSD_REFUSED: return SIM_SAT_USSD_NOT_SUPPORTED;
    case UPL_CC_TOO_LONG: return SIM_SAT_INVALID_PARAMETER;
    case UPL_CC_BUSY: return SIM_SAT_BUSY;
    default: return SIM_SAT_UNKNOWN_ERROR;
    }
}

void srv_cc_request_clear(UplCallControlRequest* r) {
    FreeIf(r->value);
    FreeIf(r->second);
    FreeIf(r->ccp1);
    FreeIf(r->ccp2);
    std::memset(r, 0, sizeof *r);
}

bool srv_cc_request_read(const std::uint8_t* request, std::uint32_t n, UplCallControlRequest* out) {
    std::memset(out, 0, sizeof *out);
    Reading in{out};
    const std::uint8_t count = Byte(request, n, 4);
    std::uint32_t at = SIM_SAT_HEAD;
    bool ok = true;
    for (unsigned i = 0; i < count && ok; ++i) {
        if (at + SIM_SB_HEAD > n) {
            ok = false;
            break;
        }
        const std::uint8_t* b = request + at;
        const std::uint16_t id = Be16(b), length = Be16(b + 2);
        ok = length >= SIM_SB_HEAD && at + length <= n && ReadSubBlock(in, id, b, length);
        at += length;
    }
    if (!ok || !in.destination || !in.location) {
        srv_cc_request_clear(out);
        return false;
    }
    out->keep = Byte(request, n, 3) != 0 ? 1 : 0;
    return true;
}

std::uint8_t* srv_cc_answer_build(const std::uint8_t* request, const UplCallControlResult& r,
                                  std::uint16_t* length) {
    AnswerParts parts;
    Convert(r, &parts);
    const bool ussd = r.value_present && r.value_kind == UPL_CC_KIND_USSD;
    std::uint32_t size = SIM_SAT_HEAD;
    unsigned blocks = 0;
    auto add = [&](bool present, std::uint16_t bytes) {
        if (!present) return;
        size += bytes;
        ++blocks;
    };
    add(parts.text_value, TextBlockLength(parts.value_chars));
    add(ussd, BytesBlockLength(UssdLength(r)));
    add(r.ccp1_present != 0, BytesBlockLength(BytesOf(r.ccp1, r.ccp1_length)));
    add(r.subaddress_present != 0, BytesBlockLength(BytesOf(r.subaddress, r.subaddress_length)));
    add(parts.alpha, TextBlockLength(parts.alpha_chars));
    add(r.bc_repeat_present != 0, 8);
    add(r.ccp2_present != 0, BytesBlockLength(BytesOf(r.ccp2, r.ccp2_length)));
    *length = static_cast<std::uint16_t>(size);
    std::uint8_t* a = sim_srv_answer_new(request, *length, SIM_SAT_RESP);
    if (!a) return nullptr;
    a[3] = srv_cc_status(r.outcome);
    a[4] = r.proactive_pending ? 1 : 0;
    a[5] = static_cast<std::uint8_t>(blocks);
    std::uint8_t* at = a + SIM_SAT_HEAD;
    if (parts.text_value) {
        const std::uint16_t id = r.value_kind == UPL_CC_KIND_SS ? SIM_SB_SS_STRING : SIM_SB_ADDRESS;
        at = PutText(at, id, r.ton_npi_present, r.ton_npi, parts.value_text, parts.value_chars, 6);
    }
    if (ussd) at = PutBytes(at, SIM_SB_USSD_STRING, r.value, UssdLength(r));
    if (r.ccp1_present) at = PutBytes(at, SIM_SB_CCP1, r.ccp1, BytesOf(r.ccp1, r.ccp1_length));
    if (r.subaddress_present)
        at = PutBytes(at, SIM_SB_SUBADDRESS, r.subaddress, BytesOf(r.subaddress, r.subaddress_length));
    if (parts.alpha) at = PutText(at, SIM_SB_ALPHA_ID, 0, 0, parts.alpha_text, parts.alpha_chars, 4);
    if (r.bc_repeat_present) {
        std::uint8_t* b = at;
        at = Head(at, SIM_SB_BC_REPEAT_INDICATOR, 8);
        b[4] = r.bc_repeat;
    }
    if (r.ccp2_present) PutBytes(at, SIM_SB_CCP2, r.ccp2, BytesOf(r.ccp2, r.ccp2_length));
    return a;
}

std::uint8_t* srv_fdn_query_build(std::uint8_t tid, const std::uint16_t* number, std::size_t count) {
    if (count > SIM_FDN_NUMBER_MAX) return nullptr;
    kmf_msg_node* msg = kmf_msg_node_new(kPbQuery);
    if (!msg) return nullptr;
    static const std::uint8_t kHeader[16] = {0, 7, 1, 3, 0, 1, 1, 7, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    std::memcpy(msg->header, kHeader, sizeof kHeader);
    msg->header[0] = tid;
    std::uint8_t* payload = nullptr;
    if (kmf_sb_node* sb = kmf_sb_new(kPbNumberBlock)) {
        // As the name request lays its text out: the size with the
        // terminator at 9, the characters from 10.
        std::memcpy(kmf_sb_bytes(sb) + 10, number, count * sizeof(std::uint16_t));
        kmf_sb_bytes(sb)[9] = static_cast<std::uint8_t>(2 * count + 2);
        kmf_sb_append(msg, sb);
        kmf_msg_build(msg, &payload);
    }
    kmf_msg_node_free(msg);
    return payload;
}

std::uint8_t srv_fdn_counter() { return g_fdn ? g_fdn->counter : 0; }
