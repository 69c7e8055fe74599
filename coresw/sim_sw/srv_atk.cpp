#include "srv_atk.h"

#include <algorithm>
#include <initializer_list>
#include <cstring>

#include "cm_commgr.h"
#include "gsm_lib.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "os_mem.h"
#include "sim_msg.h"
#include "upl_atk_decode.h"

namespace {

using S = SimSrvSlot;

// The most characters (terminator counted) a one-byte length can give.
constexpr std::size_t kMaxChars = 255;
constexpr std::uint8_t kDcsMask = 0x0C;
constexpr std::uint8_t kDcsPacked = 0x00, kDcs8Bit = 0x04, kDcsUcs2 = 0x08;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kInkeyBuffer = 4;
constexpr std::uint8_t kUntaggedCapability = 0x90;

// ---- Where the internal messages go ----

void UplSendDefault(void* block) { sim_upl_send(block); }
void UplConstDefault(std::uint16_t id) {
    if (const sim_upl_msg* m = sim_upl_const_msg(id)) sim_upl_send(const_cast<sim_upl_msg*>(m));
}
const SrvAtkUpl kDefaultUpl = {UplSendDefault, UplConstDefault};
SrvAtkUpl g_upl = kDefaultUpl;

void TraceId(std::uint32_t id, std::uint16_t value) { mon_trace(sizeof value, id, &value); }

template <class T>
T* UplAlloc(std::uint16_t id) {
    auto* m = static_cast<T*>(sim_upl_alloc(id, sizeof(T)));
    if (!m) TraceId(SRV_ATK_TRACE_NO_MEMORY, id);
    return m;
}

void UplSend(void* block) {
    if (block) g_upl.send(block);
}

void SendBytes(std::uint16_t id, std::uint8_t b0, std::uint8_t b1) {
    if (auto* m = UplAlloc<sim_upl_byte_req>(id)) {
        m->bytes[0] = b0;
        m->bytes[1] = b1;
        UplSend(m);
    }
}

// ---- Reading messages from other tasks ----

std::uint8_t Byte(const std::uint8_t* p, std::uint32_t n, std::uint32_t i) { return i < n ? p[i] : 0; }

// A copy of `n` bytes into a new memory block; null for none.
std::uint8_t* Copy(const std::uint8_t* from, std::size_t n) {
    if (n == 0) return nullptr;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    if (b) std::memcpy(b, from, n);
    return b;
}

// The raw bytes of a record's buffer that it really holds.
std::size_t Held(const std::uint8_t* p, std::size_t n) {
    if (!p) return 0;
    return std::min<std::size_t>(n, os_block_requested_size(p));
}

// ---- Decoding command texts ----

// `chars` host-order characters (terminator included) big-endian at `out`.
std::size_t PutChars(const ucs2_char* text, std::size_t chars, std::uint8_t* out) {
    chars = std::min(chars, kMaxChars);
    sim_srv_ucs2_put_be(out, text, chars);
    return chars;
}

// GSM default alphabet codes (`n`, in a work copy) to terminated UCS-2.
std::size_t WidenGsm(std::uint8_t* codes, std::size_t n, ucs2_char* text) {
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, codes, static_cast<std::uint16_t>(n));
    codes[n] = 0;
    ucs2_from_ascii(text, reinterpret_cast<const char*>(codes), static_cast<std::int16_t>(n));
    return ucs2_strlen(text) + 1;
}

// Applies a handler to every sub-block of an answer (count at byte 3, the
// first at byte 4), reading only inside the payload.
template <class F>
void SubBlocks(const std::uint8_t* p, std::uint32_t n, F f) {
    std::uint32_t at = 4;
    const std::uint8_t count = Byte(p, n, 3);
    for (std::uint8_t i = 0; i < count && at + 2 <= n; ++i) {
        const std::uint8_t length = p[at + 1];
        if (length < 2 || at + length > n) return;
        f(p + at, length);
        at += length;
    }
}

std::uint8_t SwappedBcd(unsigned v) {
    v %= 100;
    return static_cast<std::uint8_t>((v % 10) << 4 | (v / 10));
}

// The time server's zone byte (quarter hours, bit 7 for a zone west of
// Greenwich, 0xFF unknown) as the card's time zone: the quarter hours in
// swapped BCD, bit 3 for west; 0xFF stays "unknown". Below ten quarter hours
// this is the byte with its nibbles exchanged.
std::uint8_t ZoneOctet(std::uint8_t zone) {
    if (zone == 0xFF) return 0xFF;
    return static_cast<std::uint8_t>(SwappedBcd(zone & 0x7Fu) | ((zone & 0x80) ? 0x08 : 0x00));
}

}  // namespace

std::uint8_t srv_atk_pending_coding(std::uint16_t event, std::uint8_t qualifier) {
    if (qualifier & 0x02) return kDcsUcs2;
    if (event == UPL_ATK_EV_GET_INPUT && (qualifier & 0x08)) return kDcsPacked;
    return kDcs8Bit;
}

std::size_t srv_atk_text_size(std::uint8_t coding, std::size_t n) {
    switch (coding & kDcsMask) {
    case kDcsPacked: return 2 * (n + n / 7) + 2;
    case kDcsUcs2: return n + 2;
    default: return 2 * n + 2;
    }
}

std::size_t srv_atk_alpha_size(const std::uint8_t* alpha, std::size_t n) {
    if (!alpha || n == 0) return 0;
    if (alpha[0] == GSM_ALPHA_UCS2) return n + 4;
    if (alpha[0] == GSM_ALPHA_BASE8 || alpha[0] == GSM_ALPHA_BASE16) return 2u * (n > 1 ? alpha[1] : 0) + 4;
    return 2 * n + 4;
}

std::size_t srv_atk_items_size(const std::uint8_t* items, std::size_t room) {
    if (!items || room == 0 || items[0] == 0) return 0;
    std::size_t size = 1, at = 1;
    for (std::uint8_t i = 0; i < items[0] && at + 2 <= room; ++i) {
        const std::size_t length = std::min<std::size_t>(items[at + 1], room - at - 2);
        size += srv_atk_alpha_size(items + at + 2, length) + 3;
        at += 2 + length;
    }
    return size;
}

std::size_t srv_atk_text_decode(std::uint8_t coding, const std::uint8_t* raw, std::size_t n, std::uint8_t* out) {
    ucs2_char text[2 * 256 + 2];
    std::uint8_t codes[2 * 256 + 2];
    std::size_t chars = 0;
    if (!raw) n = 0;
    n = std::min<std::size_t>(n, 255);
    switch (coding & kDcsMask) {
    case kDcs8Bit:
        if (n) std::memcpy(codes, raw, n);
        chars = WidenGsm(codes, n, text);
        break;
    case kDcsUcs2:
        if (n == 0) return 0;
        for (std::size_t i = 0; i + 1 < n; i += 2) text[chars++] = static_cast<ucs2_char>(raw[i] << 8 | raw[i + 1]);
        text[chars++] = 0;
        break;
    case kDcsPacked: {
        std::size_t septets = n + n / 7;
        gsm_unpack_7bit(codes, raw, static_cast<std::uint16_t>(septets));
        if (n % 7 == 0 && septets > 0 && codes[septets - 1] == kCarriageReturn) --septets;
        chars = WidenGsm(codes, septets, text);
        break;
    }
    default: return 0;
    }
    if (chars > kMaxChars) {
        chars = kMaxChars;
        text[chars - 1] = 0;
    }
    return chars > 1 ? PutChars(text, chars, out) : chars;
}

std::size_t srv_atk_alpha_decode(const std::uint8_t* alpha, std::size_t n, std::uint8_t* out) {
    if (!alpha || n == 0) return 0;
    ucs2_char text[256 + 2];
    std::size_t chars;
    n = std::min<std::size_t>(n, 255);
    if (alpha[0] == GSM_ALPHA_UCS2 || alpha[0] == GSM_ALPHA_BASE8 || alpha[0] == GSM_ALPHA_BASE16) {
        gsm_alpha_id_to_ucs2(alpha, static_cast<std::uint16_t>(n), text);
        chars = ucs2_strlen(text) + 1;
    } else {
        std::uint8_t codes[256 + 1];
        std::memcpy(codes, alpha, n);
        chars = WidenGsm(codes, n, text);
    }
    return PutChars(text, chars, out);
}

std::size_t srv_atk_text_code(const ucs2_char* chars, std::size_t n, std::uint8_t coding, std::uint8_t* out) {
    n = std::min<std::size_t>(n, kMaxChars);
    ucs2_char text[kMaxChars + 1];
    std::memcpy(text, chars, n * sizeof(ucs2_char));
    text[n] = 0;
    char narrow[kMaxChars + kMaxChars / 7 + 2] = {};
    switch (coding & kDcsMask) {
    case kDcs8Bit:
        ucs2_to_ascii(narrow, text, static_cast<std::int16_t>(n));
        std::memcpy(out, narrow, n);
        gsm_alphabet_convert(GSM_CONVERT_TO_GSM, out, static_cast<std::uint16_t>(n));
        return n;
    case kDcsUcs2:
        sim_srv_ucs2_put_be(out, text, n);
        return 2 * n;
    case kDcsPacked: {
        if (n == 0) {
            out[0] = 0;
            return 0;
        }
        auto* work = reinterpret_cast<std::uint8_t*>(narrow);
        ucs2_to_ascii(narrow, text, static_cast<std::int16_t>(n));
        gsm_alphabet_convert(GSM_CONVERT_TO_GSM, work, static_cast<std::uint16_t>(n));
        const std::size_t length = gsm_pack_7bit(out, work, static_cast<std::uint16_t>(n));
        // Seven spare bits in the last byte: a carriage return fills them.
        if (n % 8 == 7 && length > 0) out[length - 1] = static_cast<std::uint8_t>((out[length - 1] & 1) | 0x1A);
        return length;
    }
    default: return 0;
    }
}

std::size_t srv_atk_bcd_to_ascii(const std::uint8_t* bcd, std::size_t n, std::uint8_t ton_npi, bool plus,
                                 std::uint8_t* out) {
    std::size_t k = 0;
    if (plus && ((ton_npi >> 4) & 0x07) == 1) out[k++] = '+';
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const std::uint8_t nibble = (i % 2 == 0) ? (bcd[i / 2] & 0x0F) : (bcd[i / 2] >> 4);
        if (nibble == 0x0F) break;
        switch (nibble) {
        case 0x0A: out[k++] = '*'; break;
        case 0x0B: out[k++] = '#'; break;
        case 0x0C: out[k++] = 0x0C; break;
        case 0x0D: out[k++] = 0x0D; break;
        case 0x0E: out[k++] = 0x00; break;
        default: out[k++] = static_cast<std::uint8_t>('0' + nibble); break;
        }
    }
    out[k++] = 0;
    return k;
}

namespace {

// ---- ATKCons ----

// A new message to the toolkit server of `length` bytes, zeroed, with
// bytes 1 and 2.
std::uint8_t* NewToolkitMessage(std::size_t length, std::uint8_t id) {
    if (length > 0xFFFF) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
    if (!m) return nullptr;
    std::memset(m, 0, length);
    m[1] = id;
    m[2] = SIMATK_NO_SERVICE_TYPE;
    return m;
}

void SendToolkit(Service* service, std::uint8_t* m) {
    if (m) sim_srv_send_or_queue(service->server, 1, ZN_SIM_ATK, m);
}

std::uint8_t Chars(std::size_t chars) { return static_cast<std::uint8_t>(chars); }

std::uint8_t* TextMessage(std::uint8_t id, const ProactiveDisplayText* r) {
    const std::size_t n = Held(r->text, r->text_length);
    std::uint8_t* m = NewToolkitMessage(srv_atk_text_size(r->text_coding, n) + 8, id);
    if (!m) return nullptr;
    m[3] = r->qualifier;
    m[4] = Chars(srv_atk_text_decode(r->text_coding, r->text, n, m + 6));
    return m;
}

std::uint8_t* GetInputMessage(const ProactiveGetInput* r) {
    const std::size_t n = Held(r->text, r->text_length), d = Held(r->default_text, r->default_text_length);
    const std::size_t text_size = srv_atk_text_size(r->text_coding, n);
    std::uint8_t* m =
        NewToolkitMessage(text_size + srv_atk_text_size(r->default_text_coding, d) + 10, SIMATK_GET_INPUT_CONS);
    if (!m) return nullptr;
    m[3] = r->qualifier;
    m[4] = r->response_min;
    m[5] = r->response_max;
    m[6] = Chars(srv_atk_text_decode(r->text_coding, r->text, n, m + 8));
    m[7] = Chars(srv_atk_text_decode(r->default_text_coding, r->default_text, d, m + 8 + 2 * m[6]));
    return m;
}

std::uint8_t* PlayToneMessage(const ProactivePlayTone* r) {
    const std::size_t a = Held(r->alpha, r->alpha_length);
    std::uint8_t* m = NewToolkitMessage(srv_atk_alpha_size(r->alpha, a) + 10, SIMATK_PLAY_TONE_CONS);
    if (!m) return nullptr;
    m[3] = r->tone;
    m[4] = r->duration_unit;
    m[5] = r->duration_interval;
    m[6] = Chars(srv_atk_alpha_decode(r->alpha, a, m + 8));
    return m;
}

// The items after the alpha; the item count.
std::uint8_t PutItems(const std::uint8_t* items, std::size_t room, std::uint8_t* out) {
    if (!items || room == 0) return 0;
    std::size_t at = 1, k = 0;
    std::uint8_t count = 0;
    for (; count < items[0] && at + 2 <= room; ++count) {
        const std::size_t length = std::min<std::size_t>(items[at + 1], room - at - 2);
        out[k] = items[at];
        out[k + 1] = Chars(srv_atk_alpha_decode(items + at + 2, length, out + k + 2));
        k += 2 + 2u * out[k + 1];
        at += 2 + length;
    }
    return count;
}

std::uint8_t* MenuMessage(std::uint8_t id, std::uint8_t qualifier, std::uint8_t default_item,
                          const std::uint8_t* alpha, std::uint8_t alpha_length, const std::uint8_t* items) {
    const std::size_t a = Held(alpha, alpha_length);
    const std::size_t room = items ? os_block_requested_size(items) : 0;
    std::uint8_t* m =
        NewToolkitMessage(srv_atk_items_size(items, room) + srv_atk_alpha_size(alpha, a) + 9, id);
    if (!m) return nullptr;
    m[3] = qualifier;
    m[5] = Chars(srv_atk_alpha_decode(alpha, a, m + 8));
    m[6] = PutItems(items, room, m + 8 + 2 * m[5]);
    m[7] = default_item;
    return m;
}

std::uint8_t* SendSmsMessage(const ProactiveSendSms* r) {
    const std::size_t a = Held(r->alpha, r->alpha_length), address = Held(r->address, r->address_length),
                      tpdu = Held(r->tpdu, r->tpdu_length);
    std::uint8_t* m =
        NewToolkitMessage(srv_atk_alpha_size(r->alpha, a) + address + tpdu + 11, SIMATK_SEND_SMS_CONS);
    if (!m) return nullptr;
    m[3] = r->alpha_present;
    m[4] = r->qualifier;
    m[5] = r->ton_npi;
    m[6] = Chars(srv_atk_alpha_decode(r->alpha, a, m + 10));
    m[7] = static_cast<std::uint8_t>(address);
    m[8] = static_cast<std::uint8_t>(tpdu);
    std::uint8_t* at = m + 10 + 2 * m[6];
    if (address) std::memcpy(at, r->address, address);
    if (tpdu) std::memcpy(at + address, r->tpdu, tpdu);
    return m;
}

std::uint8_t* SendSsMessage(const ProactiveSendSs* r) {
    const std::size_t a = Held(r->alpha, r->alpha_length), ss = Held(r->ss, r->ss_length);
    std::uint8_t* m = NewToolkitMessage(srv_atk_alpha_size(r->alpha, a) + 2 * ss + 10, SIMATK_SEND_SS_REQ);
    if (!m) return nullptr;
    m[3] = r->ton_npi;
    m[4] = Chars(srv_atk_alpha_decode(r->alpha, a, m + 8));
    m[5] = Chars(srv_atk_bcd_to_ascii(r->ss, ss, r->ton_npi, false, m + 8 + 2 * m[4]));
    m[6] = r->alpha_present;
    return m;
}

std::uint8_t* SendUssdMessage(const ProactiveSendUssd* r) {
    const std::size_t a = Held(r->alpha, r->alpha_length), ussd = Held(r->ussd, r->ussd_length);
    std::uint8_t* m = NewToolkitMessage(srv_atk_alpha_size(r->alpha, a) + ussd + 9, SIMATK_SEND_USSD_REQ);
    if (!m) return nullptr;
    m[3] = r->alpha_present;
    m[4] = Chars(srv_atk_alpha_decode(r->alpha, a, m + 8));
    m[5] = r->ussd_coding;
    m[6] = static_cast<std::uint8_t>(ussd);
    if (ussd) std::memcpy(m + 8 + 2 * m[4], r->ussd, ussd);
    return m;
}

std::uint8_t* SetUpCallMessage(const ProactiveSetUpCall* r) {
    const std::size_t a = Held(r->alpha, r->alpha_length), number = Held(r->address, r->address_length),
                      capability = Held(r->capability, r->capability_length);
    std::uint8_t* m = NewToolkitMessage(srv_atk_alpha_size(r->alpha, a) + 2 * number + capability + 16,
                                        SIMATK_SETUP_CALL_REQ);
    if (!m) return nullptr;
    m[3] = r->qualifier;
    m[4] = r->ton_npi;
    m[5] = r->duration_unit;
    m[6] = r->duration_interval;
    m[7] = kUntaggedCapability;
    m[8] = Chars(srv_atk_alpha_decode(r->alpha, a, m + 12));
    std::uint8_t* at = m + 12 + 2 * m[8];
    m[9] = Chars(srv_atk_bcd_to_ascii(r->address, number, r->ton_npi, true, at));
    if (capability) {
        m[11] = static_cast<std::uint8_t>(capability + 1);
        at[m[9]] = static_cast<std::uint8_t>(capability);
        std::memcpy(at + m[9] + 1, r->capability, capability);
    }
    return m;
}

// Parks the coding the answer of GET INKEY or GET INPUT goes to the card
// in. A coding still parked for an earlier command of the same kind, whose
// answer never came, is let go first. The proxy field stays empty: the
// server lets go of the queue's proxies when it is built again.
void ParkCoding(Service* service, std::uint16_t event, std::uint8_t qualifier) {
    if (!service->queue) return;
    std::uint8_t* stale = nullptr;
    ooc_send2(service->queue, REQMSGQUEUE_TAKE, ooc_ptr(&stale), event);
    sim_srv_request_free(stale);
    std::uint8_t* coding = CM_KMFMes_Alloc(1);
    if (!coding) return;
    coding[0] = srv_atk_pending_coding(event, qualifier);
    if (!ooc_send(service->queue, REQMSGQUEUE_PARK, 0, event, ooc_ptr(coding))) CM_KMFMes_Free(coding);
}

// The decoded command events: (internal event id, record).
OocWord Cons_Command(void* obj, std::uint16_t event, OocWord a1, OocWord a2, OocWord) {
    auto* service = static_cast<Service*>(obj);
    const auto id = static_cast<std::uint16_t>(a1);
    void* record = ooc_as<void>(a2);
    if (!record) return 0;
    std::uint8_t* m = nullptr;
    switch (event) {
    case ATKCONS_DISPLAY_TEXT:
        m = TextMessage(SIMATK_DISPLAY_TEXT_CONS, static_cast<ProactiveDisplayText*>(record));
        break;
    case ATKCONS_GET_INKEY: {
        auto* r = static_cast<ProactiveGetInkey*>(record);
        ParkCoding(service, UPL_ATK_EV_GET_INKEY, r->qualifier);
        m = TextMessage(SIMATK_GET_INKEY_CONS, r);
        break;
    }
    case ATKCONS_GET_INPUT: {
        auto* r = static_cast<ProactiveGetInput*>(record);
        ParkCoding(service, UPL_ATK_EV_GET_INPUT, r->qualifier);
        m = GetInputMessage(r);
        break;
    }
    case ATKCONS_PLAY_TONE: m = PlayToneMessage(static_cast<ProactivePlayTone*>(record)); break;
    case ATKCONS_SELECT_ITEM: {
        auto* r = static_cast<ProactiveSelectItem*>(record);
        m = MenuMessage(SIMATK_SELECT_ITEM_CONS, r->qualifier, r->default_item, r->alpha, r->alpha_length,
                        r->item_list);
        break;
    }
    case ATKCONS_SET_UP_MENU: {
        auto* r = static_cast<ProactiveSetUpMenu*>(record);
        m = MenuMessage(SIMATK_SETUP_MENU_CONS, r->qualifier, 0, r->alpha, r->alpha_length, r->item_list);
        break;
    }
    case ATKCONS_SEND_SMS: m = SendSmsMessage(static_cast<ProactiveSendSms*>(record)); break;
    case ATKCONS_SEND_SS: m = SendSsMessage(static_cast<ProactiveSendSs*>(record)); break;
    case ATKCONS_SEND_USSD: m = SendUssdMessage(static_cast<ProactiveSendUssd*>(record)); break;
    case ATKCONS_SET_UP_CALL: m = SetUpCallMessage(static_cast<ProactiveSetUpCall*>(record)); break;
    default: break;
    }
    upl_proactive_record_free(id, record);
    SendToolkit(service, m);
    return 0;
}

OocWord Cons_Refresh(void* obj, std::uint16_t, OocWord, OocWord kind, OocWord) {
    std::uint8_t* m = NewToolkitMessage(8, SIMATK_REFRESH_CONS);
    if (!m) return 0;
    m[3] = static_cast<std::uint8_t>(kind) == 1 ? 1 : 0;
    SendToolkit(static_cast<Service*>(obj), m);
    return 0;
}

OocWord Cons_SessionEnd(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    SendToolkit(static_cast<Service*>(obj), NewToolkitMessage(3, SIMATK_CC_STATUS_IND));
    return 0;
}

std::uint8_t* NewQuery(std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (m) std::copy(bytes.begin(), bytes.end(), m);
    return m;
}

OocWord Cons_LocalInfo(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* service = static_cast<Service*>(obj);
    auto* block = ooc_as<ProactiveLocalInfo>(a2);
    if (!block) return 0;
    const std::uint8_t qualifier = block->qualifier;
    upl_proactive_record_free(UPL_ATK_EV_LOCAL_INFO, block);
    std::uint8_t resource = 0;
    std::uint8_t* m = nullptr;
    switch (qualifier) {
    case 0: resource = SRV_ATK_NETWORK_RESOURCE, m = NewQuery({0, 0x00}); break;
    case 1: resource = SRV_ATK_INFO_RESOURCE, m = NewQuery({0, 0x00, 0x42}); break;
    case 2: resource = SRV_ATK_NETWORK_RESOURCE, m = NewQuery({0, 0x1A, 0x01}); break;
    case 3: resource = SRV_ATK_TIME_RESOURCE, m = NewQuery({0, 0x1F, 0x02}); break;
    default: return 0;
    }
    if (m) sim_srv_send_or_queue(service->server, 1, resource, m);
    return 0;
}

OocWord Cons_RefreshMode(void* obj, std::uint16_t, OocWord, OocWord mode, OocWord) {
    const auto m = static_cast<std::uint8_t>(mode);
    const std::uint8_t step = m == 1 ? 0 : m == 2 ? 2 : 1;
    if (std::uint8_t* q = NewQuery({0, 0x32, step})) {
        sim_srv_send_to_resource_now(static_cast<Service*>(obj)->server, SRV_ATK_NETWORK_RESOURCE, q);
    }
    return 0;
}

OocWord Cons_Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kConsEvents[] = {
    {ATKCONS_DISPLAY_TEXT, Cons_Command}, {ATKCONS_GET_INKEY, Cons_Command},   {ATKCONS_GET_INPUT, Cons_Command},
    {ATKCONS_PLAY_TONE, Cons_Command},    {ATKCONS_SELECT_ITEM, Cons_Command}, {ATKCONS_SEND_SMS, Cons_Command},
    {ATKCONS_SEND_SS, Cons_Command},      {ATKCONS_SEND_USSD, Cons_Command},   {ATKCONS_SET_UP_CALL, Cons_Command},
    {ATKCONS_SET_UP_MENU, Cons_Command},  {ATKCONS_REFRESH, Cons_Refresh},     {ATKCONS_SESSION_END, Cons_SessionEnd},
    {ATKCONS_LOCAL_INFO, Cons_LocalInfo}, {ATKCONS_REFRESH_MODE, Cons_RefreshMode},
    {ATKCONS_NOTHING, Cons_Nothing},      {0, nullptr},
};

// ---- ATKinf ----

// A toolkit message as a handler reads it; freed by the handler.
struct Incoming {
    std::uint8_t* p;
    std::uint32_t n;
    std::uint8_t at(std::uint32_t i) const { return Byte(p, n, i); }
};
Incoming In(OocWord message) {
    auto* p = ooc_as<std::uint8_t>(message);
    return {p, p ? kmf_payload_available(p) : 0};
}

// Every request handler lets the sender's proxy go. A message on resource 9
// comes with the server's duplicate of it; on resource 0x5A the server takes
// none, and the sender is then the framework's automatic proxy of another
// task or an object of this one, whose release does nothing. Keeping it
// instead would lose the duplicate of every response sent on resource 9.
void LetGo(OocWord proxy) {
    if (void* p = ooc_as<void>(proxy)) ooc_send0(p, CL_RELEASE);
}

OocWord Inf_Simple(void*, std::uint16_t event, OocWord proxy, OocWord message, OocWord) {
    LetGo(proxy);
    const Incoming in = In(message);
    if (!in.p) return 0;
    std::uint16_t id = 0;
    switch (event) {
    case 0x39F0: id = SIM_UPL_TR_60; break;
    case 0x39F3: id = SIM_UPL_TR_5F; break;
    case 0x39F5: id = SIM_UPL_TR_5E; break;
    case 0x39F8: id = SIM_UPL_TR_5C; break;
    case 0x39F9: id = SIM_UPL_TR_64; break;
    case 0x39FA: id = SIM_UPL_TOOLKIT_1B; break;
    default: break;
    }
    if (id) SendBytes(id, in.at(3), in.at(4));
    CM_KMFMes_Free(in.p);
    return 0;
}

OocWord Inf_SelectItem(void*, std::uint16_t, OocWord proxy, OocWord message, OocWord) {
    LetGo(proxy);
    const Incoming in = In(message);
    if (!in.p) return 0;
    if (auto* m = UplAlloc<sim_upl_byte3_req>(SIM_UPL_TR_63)) {
        m->bytes[0] = in.at(3);
        m->bytes[1] = in.at(4);
        m->bytes[2] = in.at(4);
        UplSend(m);
    }
    CM_KMFMes_Free(in.p);
    return 0;
}

// The coding parked for a GET INKEY or GET INPUT; false when none is.
bool TakeCoding(Service* service, std::uint16_t key, std::uint8_t* coding) {
    std::uint8_t* parked = nullptr;
    if (service->queue) ooc_send2(service->queue, REQMSGQUEUE_TAKE, ooc_ptr(&parked), key);
    if (!parked) return false;
    *coding = kmf_payload_available(parked) > 0 ? parked[0] : kDcs8Bit;
    CM_KMFMes_Free(parked);
    return true;
}

// `count` big-endian characters from byte `at` of the message, as many as
// it holds.
std::size_t ReadChars(const Incoming& in, std::uint32_t at, std::size_t count, ucs2_char* out) {
    const std::size_t held = in.n > at ? (in.n - at) / 2 : 0;
    count = std::min({count, held, kMaxChars});
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<ucs2_char>(in.p[at + 2 * i] << 8 | in.p[at + 2 * i + 1]);
    return count;
}

// The characters a coded text of one length byte can hold.
std::size_t FitChars(std::size_t count, std::uint8_t coding) {
    return (coding & kDcsMask) == kDcsUcs2 ? std::min<std::size_t>(count, kMaxChars / 2) : count;
}

OocWord Inf_Entered(void* obj, std::uint16_t event, OocWord proxy, OocWord message, OocWord) {
    LetGo(proxy);
    auto* service = static_cast<Service*>(obj);
    const Incoming in = In(message);
    if (!in.p) return 0;
    const bool inkey = event == 0x39F1;
    std::uint8_t coding = 0;
    if (!TakeCoding(service, inkey ? UPL_ATK_EV_GET_INKEY : UPL_ATK_EV_GET_INPUT, &coding)) {
        TraceId(SRV_ATK_TRACE_NO_CODING, in.at(1));
        CM_KMFMes_Free(in.p);
        return 0;
    }
    ucs2_char chars[kMaxChars];
    std::size_t count = inkey ? ReadChars(in, 6, 1, chars) : ReadChars(in, 6, in.at(5), chars);
    count = FitChars(count, coding);
    const std::size_t room = inkey ? kInkeyBuffer : 2 * count + 2;
    auto* m = UplAlloc<sim_upl_tr_pointer_req>(inkey ? SIM_UPL_TR_61 : SIM_UPL_TR_62);
    auto* text = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(room)));
    if (m && text) {
        std::memset(text, 0, room);
        m->bytes[0] = in.at(3);
        m->bytes[1] = in.at(4);
        m->bytes[2] = coding;
        m->bytes[3] = static_cast<std::uint8_t>(srv_atk_text_code(chars, count, coding, text));
        m->pointer = text;
        UplSend(m);
    } else {
        if (m) os_block_dealloc(m);
        if (text) os_block_dealloc(text);
    }
    CM_KMFMes_Free(in.p);
    return 0;
}

OocWord Inf_SendSs(void*, std::uint16_t, OocWord proxy, OocWord message, OocWord) {
    LetGo(proxy);
    const Incoming in = In(message);
    if (!in.p) return 0;
    const std::size_t n = std::min<std::size_t>(in.at(4), in.n > 5 ? in.n - 5 : 0);
    if (auto* m = UplAlloc<sim_upl_tr_pointer_req>(SIM_UPL_TR_5D)) {
        m->bytes[0] = in.at(3);
        m->pointer = Copy(in.p + 5, n);
        m->bytes[1] = m->pointer ? static_cast<std::uint8_t>(n) : 0;
        UplSend(m);
    }
    CM_KMFMes_Free(in.p);
    return 0;
}

OocWord Inf_SendUssd(void*, std::uint16_t, OocWord proxy, OocWord message, OocWord) {
    LetGo(proxy);
    const Incoming in = In(message);
    if (!in.p) return 0;
    const std::uint8_t coding = in.at(6);
    ucs2_char chars[kMaxChars];
    const std::size_t declared = in.at(5);
    const std::size_t count = FitChars(ReadChars(in, 8, declared, chars), coding);
    const std::uint32_t info_at = 8 + 2 * static_cast<std::uint32_t>(declared);
    const std::size_t info = std::min<std::size_t>(in.at(4), in.n > info_at ? in.n - info_at : 0);
    if (auto* m = UplAlloc<sim_upl_tr_two_pointer_req>(SIM_UPL_TR_67)) {
        m->bytes[0] = in.at(3);
        m->first = Copy(in.p + info_at, info);
        m->bytes[1] = m->first ? static_cast<std::uint8_t>(info) : 0;
        m->more[0] = coding;
        if (count > 0) {
            auto* text = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(2 * count + 2)));
            if (text) {
                std::memset(text, 0, 2 * count + 2);
                m->more[1] = static_cast<std::uint8_t>(srv_atk_text_code(chars, count, coding, text));
                m->second = text;
            }
        }
        UplSend(m);
    }
    CM_KMFMes_Free(in.p);
    return 0;
}

OocWord Inf_MenuSelection(void*, std::uint16_t, OocWord proxy, OocWord message, OocWord) {
    LetGo(proxy);
    const Incoming in = In(message);
    if (!in.p) return 0;
    SendBytes(SIM_UPL_TR_65, in.at(3), in.at(4));
    CM_KMFMes_Free(in.p);
    return 0;
}

OocWord Inf_Ignored(void*, std::uint16_t, OocWord proxy, OocWord message, OocWord) {
    LetGo(proxy);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(message));
    return 0;
}

// ---- Answers of other servers (on the class; the server frees them) ----

struct LocalInfo {
    std::uint8_t result = SIMATK_RESULT_UNABLE;
    std::uint8_t info = 0;
    std::uint8_t* data = nullptr;
    std::uint8_t length = 0;
    std::uint8_t* second = nullptr;
    std::uint8_t second_length = 0;
};

void SendLocalInfo(const LocalInfo& r) {
    auto* m = UplAlloc<sim_upl_tr_two_pointer_req>(SIM_UPL_TR_6C);
    if (!m) {
        if (r.data) os_block_dealloc(r.data);
        if (r.second) os_block_dealloc(r.second);
        return;
    }
    m->bytes[0] = r.result;
    m->bytes[1] = r.data ? r.length : 0;
    m->bytes[2] = r.info;
    m->first = r.data;
    m->more[0] = r.second ? r.second_length : 0;
    m->second = r.second;
    UplSend(m);
}

constexpr std::uint8_t kNoService = 0x04;

OocWord Inf_Location(void*, std::uint16_t, OocWord, OocWord message, OocWord) {
    const Incoming in = In(message);
    LocalInfo r;
    r.info = kNoService;
    std::uint8_t data[7];
    bool found = false;
    if (in.p && in.at(2) == 0) {
        SubBlocks(in.p, in.n, [&](const std::uint8_t* sb, std::uint8_t length) {
            if (sb[0] != 9 || length < 11) return;
            const std::uint8_t d[7] = {sb[8], sb[9], sb[10], sb[2], sb[3], sb[6], sb[7]};
            std::memcpy(data, d, sizeof data);
            found = true;
        });
    }
    if (found && (r.data = Copy(data, sizeof data))) {
        r.result = 0;
        r.info = 0;
        r.length = sizeof data;
    }
    SendLocalInfo(r);
    return 0;
}

constexpr std::uint32_t kImeiAnswer = 16;

OocWord Inf_Imei(void*, std::uint16_t, OocWord, OocWord message, OocWord) {
    const Incoming in = In(message);
    LocalInfo r;
    if (in.p && in.n >= kImeiAnswer && (r.data = Copy(in.p + 8, 8))) {
        r.result = 0;
        r.length = 8;
    }
    SendLocalInfo(r);
    return 0;
}

constexpr std::size_t kMeasurement = 16;
constexpr std::size_t kMaxChannels = 204;  // their packed list fits a length byte

OocWord Inf_Measurement(void*, std::uint16_t, OocWord, OocWord message, OocWord) {
    const Incoming in = In(message);
    LocalInfo r;
    r.info = kNoService;
    const std::uint8_t* found = nullptr;
    std::size_t channels = 0;
    if (in.p && in.at(2) == 0) {
        SubBlocks(in.p, in.n, [&](const std::uint8_t* sb, std::uint8_t length) {
            if (sb[0] != 14 || length < 20) return;
            found = sb;
            channels = std::min<std::size_t>({sb[19], (length - 20u) / 2, kMaxChannels});
        });
    }
    if (found && (r.data = Copy(found + 2, kMeasurement))) {
        r.result = 0;
        r.info = 0;
        r.length = kMeasurement;
        const std::size_t bytes = (10 * channels + 7) / 8;
        if (bytes > 0 && (r.second = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes))))) {
            std::memset(r.second, 0, bytes);
            std::size_t bit = 0;
            for (std::size_t i = 0; i < channels; ++i) {
                const unsigned value = (found[20 + 2 * i] << 8 | found[21 + 2 * i]) & 0x3FF;
                for (int b = 9; b >= 0; --b, ++bit) {
                    if (value >> b & 1) r.second[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
                }
            }
            r.second_length = static_cast<std::uint8_t>(bytes);
        }
    }
    SendLocalInfo(r);
    return 0;
}

OocWord Inf_DateTime(void*, std::uint16_t, OocWord, OocWord message, OocWord) {
    const Incoming in = In(message);
    LocalInfo r;
    std::uint8_t data[7];
    std::memset(data, 0xFF, sizeof data);
    if (in.p && in.at(2) == 1) {
        const std::uint8_t* date = nullptr;
        const std::uint8_t* zone = nullptr;
        SubBlocks(in.p, in.n, [&](const std::uint8_t* sb, std::uint8_t length) {
            if (sb[0] == 1 && !date && length >= 11 && sb[2] == 1) date = sb;
            if (sb[0] == 7 && !zone && length >= 4) zone = sb;
        });
        if (date && zone && date[3] == 3) {
            const unsigned year = static_cast<unsigned>(date[4] << 8 | date[5]);
            data[0] = SwappedBcd(year >= 2000 ? year - 2000 : 0);
            for (int i = 0; i < 5; ++i) data[1 + i] = SwappedBcd(date[6 + i]);
            data[6] = ZoneOctet(zone[3]);
            r.result = 0;
        }
    }
    r.data = Copy(data, sizeof data);
    r.length = sizeof data;
    SendLocalInfo(r);
    return 0;
}

OocWord Inf_RefreshStep(void*, std::uint16_t, OocWord, OocWord message, OocWord) {
    const Incoming in = In(message);
    if (!in.p) return 0;
    if (in.at(2) != 0) {
        SendBytes(SIM_UPL_TOOLKIT_BYTE, 0, 0);
        return 0;
    }
    SendBytes(SIM_UPL_TOOLKIT_BYTE, 1, 0);
    switch (in.at(3)) {
    case 1:
    case 2: g_upl.send_const(SIM_UPL_TOOLKIT); break;
    case 0:
        g_upl.send_const(SIM_UPL_STOP);
        g_upl.send_const(SIM_UPL_START);
        break;
    default: break;
    }
    return 0;
}

OocWord Inf_PhonebookReady(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    if (auto* m = UplAlloc<sim_upl_byte_req>(SIM_UPL_TR_6F)) {
        m->value = 2;
        UplSend(m);
    }
    return 0;
}

OocWord Inf_Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kInfEvents[] = {
    {0x39F0, Inf_Simple},        {0x39F1, Inf_Entered},     {0x39F2, Inf_Entered},  {0x39F3, Inf_Simple},
    {0x39F4, Inf_SelectItem},    {0x39F5, Inf_Simple},      {0x39F6, Inf_SendSs},   {0x39F7, Inf_SendUssd},
    {0x39F8, Inf_Simple},        {0x39F9, Inf_Simple},      {0x39FA, Inf_Simple},   {0x39FB, Inf_MenuSelection},
    {0x39FC, Inf_Ignored},       {0x39FD, Inf_Location},    {0x39FE, Inf_Imei},     {0x39FF, Inf_Measurement},
    {0xC060, Inf_DateTime},      {0xC063, Inf_RefreshStep}, {0xC066, Inf_PhonebookReady},
    {0xC064, Inf_Nothing},       {0xC065, Inf_Nothing},     {0xC067, Inf_Nothing},  {0xC068, Inf_Nothing},
    {0xC069, Inf_Nothing},       {0, nullptr},
};

}  // namespace

const OocClass ATKCons_Class = {&ATKCons_Class, &Service_Class, kConsEvents, 0, sizeof(Service), "ATKCons"};
const OocClass ATKinf_Class = {&ATKinf_Class, &Service_Class, kInfEvents, 0, sizeof(Service), "ATKinf"};

void srv_atk_install() {
    sim_srv_service_install(S::ATKCons, &ATKCons_Class);
    sim_srv_service_install(S::ATKinf, &ATKinf_Class);
}

void srv_atk_upl_set(const SrvAtkUpl* upl) {
    g_upl = kDefaultUpl;
    if (upl && upl->send) g_upl.send = upl->send;
    if (upl && upl->send_const) g_upl.send_const = upl->send_const;
}
