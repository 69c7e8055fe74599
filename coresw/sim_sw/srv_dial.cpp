#include "srv_dial.h"

#include <cstring>

#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_server.h"
#include "ucs2.h"
#include "upl_number.h"

namespace {

using S = SimSrvSlot;

constexpr std::uint32_t kHeaderBytes = 3;  // transaction id, message id, service type
constexpr std::uint32_t kSwitchRequest = 5;  // the on/off byte at 4
constexpr std::uint16_t kShortAnswer = 4;
constexpr std::uint32_t kLocationAt = offsetof(sim_dn_record, location);
constexpr std::uint32_t kNameLengthAt = offsetof(sim_dn_record, name_length);
constexpr std::uint32_t kNumberLengthAt = offsetof(sim_dn_record, number_length);
// The status table's context of the fixed-dialling state: 1 on, 0 off.
constexpr std::uint8_t kFdnStateContext = 6;

// The internal answers the parked requests wait for.
constexpr std::uint16_t kFdnOnAnswer = SIM_EV_FDN_ENABLE;          // 0x071B
constexpr std::uint16_t kFdnOffAnswer = SIM_EV_FDN_DISABLE;        // 0x071C
constexpr std::uint16_t kMailboxWriteAnswer = SIM_EV_MAILBOX_WRITE;  // 0x0715
constexpr std::uint16_t kMailboxReadAnswer = SIM_EV_MAILBOX_READ;    // 0x0716
constexpr std::uint16_t kSdnAnswer = SIM_EV_SDN_READ_OK;           // 0x14E6

// Room for any name of a record encoded as an alpha identifier, and for the
// alpha identifier of any record the card can hold read back.
constexpr std::size_t kAlphaWork = 2 * 255 + 4;
constexpr std::size_t kTextUnits = 256;

// The mailbox texts in the phone's character set: the write's copy keeps
// the name at 10 (up to 50 bytes) and the number at 60; the read's buffers
// lie behind the answer's record room, so that a card whose alpha length
// exceeds the record's room cannot write past the block.
constexpr std::uint16_t kMailboxNameAt = SIM_DN_HEAD;
constexpr std::uint16_t kMailboxNameRoom = 50;
constexpr std::uint16_t kMailboxNumberAt = kMailboxNameAt + kMailboxNameRoom;
constexpr std::uint16_t kMailboxNumberRoom = SIM_DN_ROOM - kMailboxNumberAt;
constexpr std::uint16_t kMailboxReadNumberAt = SIM_DN_ROOM;
constexpr std::uint16_t kMailboxReadNumberRoom = 24;  // 22 characters, '+', the terminator
constexpr std::uint16_t kMailboxReadNameAt = kMailboxReadNumberAt + kMailboxReadNumberRoom;
constexpr std::uint16_t kMailboxReadNameRoom = 256;   // the alpha length (at most 241) and one
constexpr std::uint16_t kMailboxReadBlock = kMailboxReadNameAt + kMailboxReadNameRoom;

// ---- The upper layer ----

// The FDN write's record and copies are the upper layer's once it took the
// request; while the card is not active the request is not sent, and they
// are freed here.
void RecordFree(sim_number_record* record) {
    if (!record) return;
    if (record->number) os_block_dealloc(record->number);
    if (record->alpha) os_block_dealloc(record->alpha);
    os_block_dealloc(record);
}
std::uint8_t DefaultFdnWrite(sim_number_record* record) {
    if (!sim_flags.card_active) {
        RecordFree(record);
        return UI_SIM_UPDATE_IMPOSSIBLE;
    }
    return sim_sync_fdn_write(record);
}
int DefaultSwitch(std::uint16_t id) {
    const sim_upl_msg* m = sim_upl_const_msg(id);
    if (!m) return 0;
    sim_upl_send(const_cast<sim_upl_msg*>(m));
    return 1;
}

const SrvDialUpl kDefaultUpl{sim_sync_adn_write, sim_sync_adn_read, DefaultFdnWrite, sim_sync_fdn_read,
                             sim_sync_sdn_read,  sim_upl_number_send, DefaultSwitch};
SrvDialUpl g_upl = kDefaultUpl;

// ---- Helpers ----

// The server's request helpers.
using Request = SimSrvRequest;
constexpr auto Accept = sim_srv_request_accept;

// A write request: its head and both texts as their lengths give them.
bool AcceptRecord(void* obj, OocWord a1, OocWord a2, Request* r) {
    if (!Accept(obj, a1, a2, SIM_DN_HEAD, r)) return false;
    const std::uint32_t units = r->bytes[kNameLengthAt] + r->bytes[kNumberLengthAt];
    if (r->size < SIM_DN_HEAD + 2u * units) {
        ooc_send2(obj, SERVICE_UNKNOWN_REQUEST, a1, a2);
        return false;
    }
    return true;
}

std::uint16_t Location(const std::uint8_t* m) {
    return static_cast<std::uint16_t>(m[kLocationAt] << 8 | m[kLocationAt + 1]);
}

constexpr auto NewAnswer = sim_srv_answer_new;
constexpr auto Reply = sim_srv_request_reply;

std::uint8_t Translate(std::uint8_t context, std::uint8_t cause) {
    std::uint8_t status = 0;
    sim_srv_status_lookup(context, cause, &status, nullptr);
    return status;
}
std::uint8_t MemoryProblem() { return Translate(SIM_STATUS_CTX_CAUSE, UI_SIM_MEMORY_PROBLEM); }

constexpr auto PutBigEndian = sim_srv_ucs2_put_be;
constexpr auto GetBigEndian = sim_srv_ucs2_get_be;

// The name and number of a write request in host order.
void RecordTexts(const std::uint8_t* m, ucs2_char* name, ucs2_char* number) {
    const std::uint8_t name_units = m[kNameLengthAt], number_units = m[kNumberLengthAt];
    GetBigEndian(m + SIM_DN_HEAD, name_units, name);
    GetBigEndian(m + SIM_DN_HEAD + 2u * name_units, number_units, number);
}

// The record's texts into an answer: the name and the number with their
// terminators at 10, their lengths at 8 and 9; the answer's length.
std::uint16_t PutTexts(std::uint8_t* a, const ucs2_char* name, std::uint8_t name_units, const ucs2_char* number,
                       std::uint8_t number_units) {
    a[kNameLengthAt] = name_units;
    a[kNumberLengthAt] = number_units;
    PutBigEndian(a + SIM_DN_HEAD, name, name_units);
    PutBigEndian(a + SIM_DN_HEAD + 2u * name_units, number, number_units);
    return static_cast<std::uint16_t>(SIM_DN_HEAD + 2u * (name_units + number_units));
}

// An 8-bit text of a buffer of `room` bytes as UCS-2 of at most `max`
// characters; its length with the terminator.
std::uint8_t TextToUcs2(const std::uint8_t* text, std::size_t room, ucs2_char* out, std::size_t max) {
    std::size_t n = 0;
    while (n < room && n < max && text[n] != 0) ++n;
    char copy[kTextUnits];
    std::memcpy(copy, text, n);
    copy[n] = 0;
    ucs2_from_ascii(out, copy, static_cast<std::int16_t>(n));
    out[n] = 0;
    return static_cast<std::uint8_t>(n + 1);
}

SimWord IsMessage(void* element, SimWord message) {
    return static_cast<SimParkedRequest*>(element)->request == reinterpret_cast<std::uint8_t*>(message);
}

// Takes this very message out of the queue again; its proxy.
void* Unpark(ReqMsgQueue* queue, std::uint8_t* message) {
    if (!queue || !queue->list || !containerlist_find(queue->list, IsMessage, reinterpret_cast<SimWord>(message))) {
        return nullptr;
    }
    auto* e = static_cast<SimParkedRequest*>(containerlist_remove(queue->list));
    void* proxy = e ? e->proxy : nullptr;
    os_block_dealloc(e);
    return proxy;
}

bool Park(Service* s, void* proxy, std::uint16_t key, std::uint8_t* message) {
    return s->queue && ooc_send(s->queue, REQMSGQUEUE_PARK, ooc_ptr(proxy), key, ooc_ptr(message));
}

// The message parked under `key` and its requester's proxy.
std::uint8_t* Take(Service* s, std::uint16_t key, void** proxy) {
    std::uint8_t* m = nullptr;
    *proxy = s->queue ? ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&m), key)) : nullptr;
    return m;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// ---- ADN and FDN records ----

std::uint8_t* BlockCopy(const void* data, std::size_t size) {
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size)));
    if (b) std::memcpy(b, data, size);
    return b;
}

// The synchronous write: the FDN record and its copies go to the upper
// layer, the ADN record is the sender's.
std::uint8_t WriteRecord(bool fdn, std::uint16_t location, const char* number, const std::uint8_t* alpha,
                         std::uint16_t alpha_size) {
    if (!fdn) {
        sim_number_record record{location, reinterpret_cast<std::uint8_t*>(const_cast<char*>(number)),
                                 const_cast<std::uint8_t*>(alpha)};
        return g_upl.adn_write(&record);
    }
    auto* record = static_cast<sim_number_record*>(os_block_alloc(sizeof(sim_number_record)));
    std::uint8_t* number_copy = BlockCopy(number, std::strlen(number) + 1);
    std::uint8_t* alpha_copy = BlockCopy(alpha, alpha_size ? alpha_size : 1);
    if (!record || !number_copy || !alpha_copy) {
        if (record) os_block_dealloc(record);
        if (number_copy) os_block_dealloc(number_copy);
        if (alpha_copy) os_block_dealloc(alpha_copy);
        return UI_SIM_MEMORY_PROBLEM;
    }
    record->index = location;
    record->number = number_copy;
    record->alpha = alpha_copy;
    return g_upl.fdn_write(record);
}

OocWord DialWrite(void* o, OocWord a1, OocWord a2, bool fdn) {
    Request r;
    if (!AcceptRecord(o, a1, a2, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kShortAnswer, SIM_DN_WRITE_RESP);
    if (!a) {
        Reply(r, nullptr, kShortAnswer);
        return 0;
    }
    const std::uint16_t location = Location(r.bytes);
    ucs2_char name[kTextUnits], number[kTextUnits];
    RecordTexts(r.bytes, name, number);
    std::uint8_t alpha[kAlphaWork];
    std::uint16_t alpha_size = 0;
    gsm_ucs2_to_alpha_id(name, alpha, &alpha_size);
    char text[kTextUnits];
    ucs2_to_ascii(text, number, kTextUnits - 1);

    SimDialSize size{};
    const bool known = fdn ? sim_cache_fdn_size_get(&size) != 0 : sim_cache_adn_size_get(&size) != 0;
    std::uint16_t difference = 0;
    if (!known) {
        a[3] = SIM_DN_NO_SIZE;
    } else if (!gsm_alpha_id_fits(size.alpha_len, alpha, &difference)) {
        a[3] = SIM_DN_NAME_TOO_LONG;
    } else {
        const std::uint8_t result = WriteRecord(fdn, location, text, alpha, alpha_size);
        a[3] = result == UI_SIM_MEMORY_PROBLEM ? MemoryProblem() : Translate(SIM_STATUS_CTX_NUMBERS, result);
    }
    Reply(r, a, kShortAnswer);
    return 0;
}

// A read request taken and its answer of `size` bytes begun, with the
// request's location in it; null when the request was dealt with here (none
// given, too short, or no memory for the answer).
std::uint8_t* ReadBegin(void* o, OocWord a1, OocWord a2, std::uint16_t size, Request* r) {
    if (!Accept(o, a1, a2, SIM_DN_READ_REQ_SIZE, r)) return nullptr;
    std::uint8_t* a = NewAnswer(r->bytes, size, SIM_DN_READ_RESP);
    if (!a) {
        Reply(*r, nullptr, SIM_DN_HEAD);
        return nullptr;
    }
    a[kLocationAt] = r->bytes[kLocationAt];
    a[kLocationAt + 1] = r->bytes[kLocationAt + 1];
    return a;
}

OocWord DialRead(void* o, OocWord a1, OocWord a2, bool fdn) {
    Request r;
    std::uint8_t* a = ReadBegin(o, a1, a2, SIM_DN_ROOM, &r);
    if (!a) return 0;
    const std::uint16_t location = Location(r.bytes);
    SimDialSize size{};
    if (fdn && !sim_cache_fdn_size_get(&size)) {
        a[3] = SIM_DN_NOT_KNOWN;
        Reply(r, a, SIM_DN_HEAD);
        return 0;
    }
    if (location > SIM_DN_LOCATION_MAX) {
        a[3] = SIM_DN_BAD_LOCATION;
        Reply(r, a, SIM_DN_HEAD);
        return 0;
    }
    std::uint8_t number[SIM_DN_NUMBER_CHARS];
    std::uint8_t alpha[kAlphaWork];
    std::memset(number, 0, sizeof number);
    std::memset(alpha, 0xFF, sizeof alpha);
    const std::uint8_t result = fdn ? g_upl.fdn_read(location, number, alpha, SIM_DN_NUMBER_CHARS)
                                    : g_upl.adn_read(location, number, alpha, SIM_DN_NUMBER_CHARS);
    a[3] = Translate(SIM_STATUS_CTX_NUMBERS, result);
    std::uint16_t length = SIM_DN_HEAD;
    if (a[3] == SIM_DN_OK) {
        gsm_ucs2 name[SIM_DN_ALPHA_DECODED + 1];
        gsm_alpha_id_to_ucs2(alpha, SIM_DN_ALPHA_DECODED, name);
        ucs2_char digits[SIM_DN_NUMBER_CHARS];
        const std::uint8_t number_units = TextToUcs2(number, sizeof number, digits, SIM_DN_NUMBER_CHARS - 1);
        const auto name_units = static_cast<std::uint8_t>(gsm_ucs2_length(name) + 1);
        length = PutTexts(a, name, name_units, digits, number_units);
    }
    Reply(r, a, length);
    return 0;
}

OocWord Adn_Write(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) { return DialWrite(o, a1, a2, false); }
OocWord Adn_Read(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) { return DialRead(o, a1, a2, false); }
OocWord Fdn_Write(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) { return DialWrite(o, a1, a2, true); }
OocWord Fdn_Read(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) { return DialRead(o, a1, a2, true); }

// ---- Fixed dialling on and off, its state ----

OocWord Fdn_Switch(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kSwitchRequest, &r)) return 0;
    const bool on = r.bytes[4] != 0;
    const std::uint16_t key = on ? kFdnOnAnswer : kFdnOffAnswer;
    // Parked before the upper layer is asked, so that its answer always
    // finds the request.
    if (!Park(r.service, r.proxy, key, r.bytes)) {
        std::uint8_t* a = NewAnswer(r.bytes, kShortAnswer, SIM_FDN_SWITCH_RESP);
        if (a) a[3] = MemoryProblem();
        Reply(r, a, kShortAnswer);
        return 0;
    }
    if (!g_upl.fdn_switch(on ? SIM_UPL_FDN_ENABLE : SIM_UPL_FDN_DISABLE)) {
        r.proxy = Unpark(r.service->queue, r.bytes);
        std::uint8_t* a = NewAnswer(r.bytes, kShortAnswer, SIM_FDN_SWITCH_RESP);
        if (a) a[3] = MemoryProblem();
        Reply(r, a, kShortAnswer);
    }
    return 0;
}

OocWord Fdn_State(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kShortAnswer, SIM_FDN_STATE_RESP);
    if (a) {
        std::uint8_t state = 0;
        a[3] = sim_cache_fdn_state_get(&state) ? Translate(kFdnStateContext, state) : SIM_DN_NOT_KNOWN;
    }
    Reply(r, a, kShortAnswer);
    return 0;
}

// The switch's answer, by the id of the internal answer that came.
OocWord FdnResp_Switch(void* o, std::uint16_t, OocWord id, OocWord cause, OocWord) {
    auto* s = static_cast<Service*>(o);
    void* proxy = nullptr;
    std::uint8_t* request = Take(s, static_cast<std::uint16_t>(id), &proxy);
    if (!request) return 0;
    std::uint8_t* a = NewAnswer(request, kShortAnswer, SIM_FDN_SWITCH_RESP);
    const std::uint8_t type = request[2];
    const std::uint8_t status = Translate(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause));
    if (a) a[3] = status;
    sim_srv_request_free(request);
    sim_srv_answer_send(s, proxy, a, kShortAnswer);
    if (status == 0x1E || status == 0x1F) sim_srv_status_ind(s, type, status);
    return 0;
}

// ---- Voice mailbox numbers ----

OocWord Vmbx_Write(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!AcceptRecord(o, a1, a2, &r)) return 0;
    std::uint8_t* copy = NewAnswer(r.bytes, SIM_DN_ROOM, SIM_DN_WRITE_RESP);
    if (!copy) {
        Reply(r, nullptr, kShortAnswer);
        return 0;
    }
    std::memcpy(copy, r.bytes, SIM_DN_HEAD);
    const std::uint16_t location = Location(r.bytes);
    ucs2_char name[kTextUnits], number[kTextUnits];
    RecordTexts(r.bytes, name, number);
    char* name_text = reinterpret_cast<char*>(copy + kMailboxNameAt);
    char* number_text = reinterpret_cast<char*>(copy + kMailboxNumberAt);
    ucs2_to_ascii(name_text, name, kMailboxNameRoom - 1);
    ucs2_to_ascii(number_text, number, kMailboxNumberRoom - 1);
    Service* s = r.service;
    void* proxy = r.proxy;
    sim_srv_request_free(r.bytes);
    if (!Park(s, proxy, kMailboxWriteAnswer, copy)) {
        copy[1] = SIM_DN_WRITE_RESP;
        copy[3] = MemoryProblem();
        sim_srv_answer_send(s, proxy, copy, kShortAnswer);
        return 0;
    }
    // The texts the upper layer takes are copies of its own to free.
    std::uint8_t* number_copy = BlockCopy(number_text, std::strlen(number_text) + 1);
    std::uint8_t* name_copy = BlockCopy(name_text, std::strlen(name_text) + 1);
    if (!number_copy || !name_copy || !g_upl.number(SIM_UPL_MAILBOX_WRITE, location, number_copy, name_copy)) {
        if (number_copy) os_block_dealloc(number_copy);
        if (name_copy) os_block_dealloc(name_copy);
        proxy = Unpark(s->queue, copy);
        copy[1] = SIM_DN_WRITE_RESP;
        copy[3] = MemoryProblem();
        sim_srv_answer_send(s, proxy, copy, kShortAnswer);
    }
    return 0;
}

OocWord VmbxResp_Write(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    auto* s = static_cast<Service*>(o);
    void* proxy = nullptr;
    std::uint8_t* copy = Take(s, kMailboxWriteAnswer, &proxy);
    if (!copy) return 0;
    std::uint8_t* a = NewAnswer(copy, kShortAnswer, SIM_DN_WRITE_RESP);
    if (a) a[3] = Translate(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause));
    sim_srv_request_free(copy);
    sim_srv_answer_send(s, proxy, a, kShortAnswer);
    return 0;
}

OocWord Vmbx_Read(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    std::uint8_t* a = ReadBegin(o, a1, a2, kMailboxReadBlock, &r);
    if (!a) return 0;
    a[3] = SIM_SRV_STATUS_UNKNOWN;
    const std::uint16_t location = Location(r.bytes);
    if (location > SIM_DN_LOCATION_MAX) {
        a[3] = SIM_DN_BAD_LOCATION;
        Reply(r, a, SIM_DN_HEAD);
        return 0;
    }
    Service* s = r.service;
    void* proxy = r.proxy;
    sim_srv_request_free(r.bytes);
    if (!Park(s, proxy, kMailboxReadAnswer, a)) {
        a[3] = MemoryProblem();
        sim_srv_answer_send(s, proxy, a, SIM_DN_HEAD);
        return 0;
    }
    if (!g_upl.number(SIM_UPL_MAILBOX_READ, location, a + kMailboxReadNumberAt, a + kMailboxReadNameAt)) {
        proxy = Unpark(s->queue, a);
        a[3] = MemoryProblem();
        sim_srv_answer_send(s, proxy, a, SIM_DN_HEAD);
    }
    return 0;
}

OocWord VmbxResp_Read(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    auto* s = static_cast<Service*>(o);
    void* proxy = nullptr;
    std::uint8_t* a = Take(s, kMailboxReadAnswer, &proxy);
    if (!a) return 0;
    a[3] = Translate(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause));
    std::uint16_t length = SIM_DN_HEAD;
    if (a[3] == SIM_DN_OK) {
        ucs2_char name[kMailboxNameRoom], number[kMailboxReadNumberRoom];
        const std::uint8_t name_units =
            TextToUcs2(a + kMailboxReadNameAt, kMailboxReadNameRoom, name, kMailboxNameRoom - 1);
        const std::uint8_t number_units =
            TextToUcs2(a + kMailboxReadNumberAt, kMailboxReadNumberRoom, number, kMailboxReadNumberRoom - 1);
        length = PutTexts(a, name, name_units, number, number_units);
    }
    sim_srv_answer_send(s, proxy, a, length);
    return 0;
}

// ---- Service dialling numbers ----

OocWord Sdn_Read(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    std::uint8_t* a = ReadBegin(o, a1, a2, SIM_DN_ROOM, &r);
    if (!a) return 0;
    a[3] = SIM_DN_OK;
    const std::uint16_t location = Location(r.bytes);
    SimSdnSize size{};
    if (!sim_cache_sdn_size_get(&size)) {
        a[3] = SIM_DN_NOT_KNOWN;
        Reply(r, a, SIM_DN_HEAD);
        return 0;
    }
    if (location > SIM_DN_LOCATION_MAX) {
        a[3] = SIM_DN_BAD_LOCATION;
        Reply(r, a, SIM_DN_HEAD);
        return 0;
    }
    // The alpha length the answer's name is decoded with.
    a[kNameLengthAt] = size.alpha_len;
    Service* s = r.service;
    void* proxy = r.proxy;
    sim_srv_request_free(r.bytes);
    if (!Park(s, proxy, kSdnAnswer, a)) {
        a[kNameLengthAt] = 0;
        a[3] = MemoryProblem();
        sim_srv_answer_send(s, proxy, a, SIM_DN_HEAD);
        return 0;
    }
    g_upl.sdn_read(static_cast<std::uint8_t>(location));
    return 0;
}

// The digits of the extension parts behind the main number part, appended
// to `text` (holding `length` characters, room for `size` with the
// terminator).
void ExtensionDigits(const std::uint8_t* digits, std::size_t bytes, char* text, std::size_t size,
                     std::size_t length) {
    static const char kDigit[] = "0123456789*#p?e";
    for (std::size_t i = 0; i < 2 * bytes && length + 1 < size; ++i) {
        const std::uint8_t nibble = i % 2 ? digits[i / 2] >> 4 : digits[i / 2] & 0x0F;
        if (nibble == 0x0F) break;
        text[length++] = kDigit[nibble];
    }
    text[length] = 0;
}

OocWord Sdn_Record(void* o, std::uint16_t, OocWord, OocWord record_word, OocWord) {
    auto* s = static_cast<Service*>(o);
    auto* record = ooc_as<UplSdnRecord>(record_word);
    void* proxy = nullptr;
    std::uint8_t* a = Take(s, kSdnAnswer, &proxy);
    if (!a) {
        upl_sdn_record_free(record);
        return 0;
    }
    const std::uint8_t alpha_len = a[kNameLengthAt];
    std::uint8_t name_units = 0, number_units = 0;
    gsm_ucs2 name[SIM_DN_ALPHA_DECODED + 1] = {};
    ucs2_char number[SIM_DN_NUMBER_CHARS] = {};
    if (record) {
        if (record->alpha) {
            const std::uint16_t field = alpha_len < SIM_DN_ALPHA_DECODED ? alpha_len : SIM_DN_ALPHA_DECODED;
            gsm_alpha_id_to_ucs2(record->alpha, field, name);
        }
        char text[SIM_DN_NUMBER_CHARS] = {};
        if (record->number && record->number_length >= 12) {
            const std::size_t n = upl_bcd_to_number(record->number, text);
            ExtensionDigits(record->number + 12, record->number_length - 12u, text, sizeof text, n);
        }
        const std::size_t name_chars = gsm_ucs2_length(name);
        const std::uint8_t units = TextToUcs2(reinterpret_cast<const std::uint8_t*>(text), sizeof text, number,
                                              SIM_DN_NUMBER_CHARS - 1);
        name_units = static_cast<std::uint8_t>(name_chars ? name_chars + 1 : 0);
        number_units = units > 1 ? units : 0;
        a[kLocationAt] = 0;
        a[kLocationAt + 1] = record->index;
    }
    std::uint16_t length = SIM_DN_HEAD;
    if (name_units == 0 && number_units == 0) {
        a[3] = SIM_DN_NOT_KNOWN;
        a[kNameLengthAt] = a[kNumberLengthAt] = 0;
    } else {
        a[3] = SIM_DN_OK;
        static const ucs2_char kNone[1] = {0};
        length = PutTexts(a, name_units ? name : kNone, name_units, number_units ? number : kNone, number_units);
    }
    upl_sdn_record_free(record);
    sim_srv_answer_send(s, proxy, a, length);
    return 0;
}

OocWord Sdn_Failed(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    auto* s = static_cast<Service*>(o);
    void* proxy = nullptr;
    std::uint8_t* a = Take(s, kSdnAnswer, &proxy);
    if (!a) return 0;
    a[3] = Translate(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause));
    a[kNameLengthAt] = a[kNumberLengthAt] = 0;
    sim_srv_answer_send(s, proxy, a, SIM_DN_HEAD);
    return 0;
}

const OocEvent kAdnEvents[] = {
    {0x3120, Adn_Write}, {0x3121, Adn_Read}, {SERVICE_HOOK_2, Nothing}, {0, nullptr}};
const OocEvent kFdnEvents[] = {{0x3140, Fdn_Write}, {0x3141, Fdn_Read}, {0x3142, Fdn_Switch},
                               {0x3143, Fdn_State}, {SERVICE_HOOK_2, Nothing}, {0, nullptr}};
const OocEvent kFdnRespEvents[] = {{0x3150, FdnResp_Switch}, {0, nullptr}};
const OocEvent kVmbxEvents[] = {{0x3160, Vmbx_Write}, {0x3161, Vmbx_Read}, {0, nullptr}};
const OocEvent kVmbxRespEvents[] = {{0x3170, VmbxResp_Write}, {0x3171, VmbxResp_Read}, {0, nullptr}};
const OocEvent kSdnEvents[] = {{0x3A00, Sdn_Read}, {0x3A01, Sdn_Record}, {0x3A02, Sdn_Failed}, {0, nullptr}};

}  // namespace

const OocClass ADN_NumberReq_Class = {&ADN_NumberReq_Class, &Service_Class, kAdnEvents, 0, sizeof(Service),
                                      "ADN_NumberReq"};
const OocClass FDN_NumberReq_Class = {&FDN_NumberReq_Class, &Service_Class, kFdnEvents, 0, sizeof(Service),
                                      "FDN_NumberReq"};
const OocClass FDN_NumberResp_Class = {&FDN_NumberResp_Class, &Service_Class, kFdnRespEvents, 0, sizeof(Service),
                                       "FDN_NumberResp"};
const OocClass VMBX_NumberReq_Class = {&VMBX_NumberReq_Class, &Service_Class, kVmbxEvents, 0, sizeof(Service),
                                       "VMBX_NumberReq"};
const OocClass VMBX_NumberResp_Class = {&VMBX_NumberResp_Class, &Service_Class, kVmbxRespEvents, 0,
                                        sizeof(Service), "VMBX_NumberResp"};
const OocClass SDN_Class = {&SDN_Class, &Service_Class, kSdnEvents, 0, sizeof(Service), "SDN"};

void srv_dial_install() {
    sim_srv_service_install(S::ADN_NumberReq, &ADN_NumberReq_Class);
    sim_srv_service_install(S::FDN_NumberReq, &FDN_NumberReq_Class);
    sim_srv_service_install(S::FDN_NumberResp, &FDN_NumberResp_Class);
    sim_srv_service_install(S::VMBX_NumberReq, &VMBX_NumberReq_Class);
    sim_srv_service_install(S::VMBX_NumberResp, &VMBX_NumberResp_Class);
    sim_srv_service_install(S::SDN, &SDN_Class);
}

void srv_dial_upl_set(const SrvDialUpl* senders) {
    const SrvDialUpl& d = kDefaultUpl;
    const bool given = senders != nullptr;
    g_upl.adn_write = given && senders->adn_write ? senders->adn_write : d.adn_write;
    g_upl.adn_read = given && senders->adn_read ? senders->adn_read : d.adn_read;
    g_upl.fdn_write = given && senders->fdn_write ? senders->fdn_write : d.fdn_write;
    g_upl.fdn_read = given && senders->fdn_read ? senders->fdn_read : d.fdn_read;
    g_upl.sdn_read = given && senders->sdn_read ? senders->sdn_read : d.sdn_read;
    g_upl.number = given && senders->number ? senders->number : d.number;
    g_upl.fdn_switch = given && senders->fdn_switch ? senders->fdn_switch : d.fdn_switch;
}
