#include "sim_simulator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "SimDevice.h"
#include "SimTrace.h"
#include "sim_data_files.h"
#include "sim_simulator_if.h"

namespace {

SimCard g_card;
std::mutex g_selection_lock;
std::vector<std::uint8_t> g_selection;
unsigned g_selections = 0;
std::atomic<SimCard*> g_located{nullptr};
std::atomic<SimAnswerSink> g_sink{nullptr};

// Status words.
constexpr std::uint8_t SW_OK = 0x90;
constexpr std::uint8_t SW_RESPONSE = 0x9F;
constexpr std::uint8_t SW_PROACTIVE = 0x91;
constexpr std::uint8_t SW_MEMORY = 0x94;
constexpr std::uint8_t SW_SECURITY = 0x98;
constexpr std::uint8_t SW_P3 = 0x67;
constexpr std::uint8_t SW_P1P2 = 0x6B;
constexpr std::uint8_t SW_INS = 0x6D;
constexpr std::uint8_t SW_CLASS = 0x6E;
constexpr std::uint8_t SW_STATE = 0x6F;

constexpr std::uint8_t kClass = 0xA0;
constexpr std::uint16_t kDfGsm = 0x7F20;

// Instructions.
constexpr std::uint8_t INS_SELECT = 0xA4, INS_STATUS = 0xF2, INS_READ_BINARY = 0xB0, INS_UPDATE_BINARY = 0xD6,
                       INS_READ_RECORD = 0xB2, INS_UPDATE_RECORD = 0xDC, INS_SEEK = 0xA2, INS_INCREASE = 0x32,
                       INS_VERIFY = 0x20, INS_CHANGE = 0x24, INS_DISABLE = 0x26, INS_ENABLE = 0x28,
                       INS_UNBLOCK = 0x2C, INS_INVALIDATE = 0x04, INS_REHABILITATE = 0x44, INS_GSM_ALGORITHM = 0x88,
                       INS_SLEEP = 0xFA, INS_GET_RESPONSE = 0xC0, INS_TERMINAL_PROFILE = 0x10, INS_ENVELOPE = 0xC2,
                       INS_FETCH = 0x12, INS_TERMINAL_RESPONSE = 0x14;
constexpr std::uint8_t kInstructionTable[SIM_INSTRUCTIONS] = {
    INS_SELECT,     INS_STATUS,      INS_READ_BINARY,      INS_UPDATE_BINARY, INS_READ_RECORD, INS_UPDATE_RECORD,
    INS_SEEK,       INS_INCREASE,    INS_VERIFY,           INS_CHANGE,        INS_DISABLE,     INS_ENABLE,
    INS_UNBLOCK,    INS_INVALIDATE,  INS_REHABILITATE,     INS_GSM_ALGORITHM, INS_SLEEP,       INS_GET_RESPONSE,
    INS_TERMINAL_PROFILE, INS_ENVELOPE, INS_FETCH,         INS_TERMINAL_RESPONSE,
};

// Outside input that the card refuses: traced, folded when it repeats.
void Refused(const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "SIM card: %s", what);
    SimTraceWriteFolded("sim card refused", line);
}

// ---- Answers ----

struct Answer {
    std::uint8_t bytes[SIM_ANSWER_MAX];
    unsigned length = 0;
    void Put(std::uint8_t b) {
        if (length < SIM_ANSWER_MAX) bytes[length++] = b;
    }
    void Put(const std::uint8_t* p, unsigned n) {
        for (unsigned i = 0; i < n; ++i) Put(p[i]);
    }
};

void Send(const Answer& a) {
    if (a.length == 0) return;
    std::uint8_t frame[SIM_FRAME_HEAD + SIM_ANSWER_MAX];
    const auto length = static_cast<std::uint16_t>(a.length);
    std::memcpy(frame, &length, sizeof length);
    frame[2] = SIM_FRAME_ANSWER;
    std::memcpy(frame + SIM_FRAME_HEAD, a.bytes, a.length);
    const unsigned size = a.length + SIM_FRAME_HEAD;
    if (SimAnswerSink sink = g_sink.load()) {
        sink(frame, size);
    } else {
        sim_simulator_link_send(SIM_LINK_NAME, frame, size);
    }
}

void SendSw(std::uint8_t sw1, std::uint8_t sw2) {
    Answer a;
    a.Put(sw1);
    a.Put(sw2);
    Send(a);
}

void SendProcedure(std::uint8_t procedure) {
    Answer a;
    a.Put(procedure);
    Send(a);
}

// ---- The status word setter ----

// Turns a success into the announcement of a queued toolkit command whose
// trigger is the current instruction and whose countdown has run out.
void StatusWord(std::uint8_t sw1, std::uint8_t sw2, std::uint8_t* out1, std::uint8_t* out2) {
    SimCard& c = g_card;
    *out1 = sw1;
    *out2 = sw2;
    if (!c.queue_active) return;
    unsigned found = 0;
    for (unsigned slot = 1; slot <= c.queue_count && slot <= SIM_QUEUE_SLOTS; ++slot) {
        const AtkCommandEntry& e = c.queue[slot];
        if (e.valid && e.armed && e.trigger == c.current_instruction) {
            found = slot;
            break;
        }
    }
    if (found == 0) return;
    AtkCommandEntry& e = c.queue[found];
    // A countdown of 0 announces at the first trigger.
    if (e.countdown > 0) --e.countdown;
    if ((sw1 == SW_OK || sw1 == SW_RESPONSE) && e.countdown == 0 && e.armed) {
        *out1 = e.sw1 ? e.sw1 : SW_PROACTIVE;
        *out2 = e.length[0] == 0x81 ? e.length[1] : e.length[0];
        e.armed = 0;
        e.announced = 1;
        c.pending_slot = static_cast<std::uint8_t>(found);
        c.selected_slot = static_cast<std::uint8_t>(found);
    }
}

void SendStatus(std::uint8_t sw1, std::uint8_t sw2) {
    std::uint8_t a, b;
    StatusWord(sw1, sw2, &a, &b);
    SendSw(a, b);
}

// Data, then the status word through the setter.
void SendDataStatus(std::uint8_t procedure, const std::uint8_t* data, unsigned n, std::uint8_t sw1, std::uint8_t sw2) {
    std::uint8_t a, b;
    StatusWord(sw1, sw2, &a, &b);
    Answer answer;
    answer.Put(procedure);
    answer.Put(data, n);
    answer.Put(a);
    answer.Put(b);
    Send(answer);
}

void SendDataOk(std::uint8_t procedure, const std::uint8_t* data, unsigned n) {
    Answer answer;
    answer.Put(procedure);
    answer.Put(data, n);
    answer.Put(SW_OK);
    answer.Put(0x00);
    Send(answer);
}

void Response(const std::uint8_t* bytes, unsigned n) {
    SimCard& c = g_card;
    n = std::min<unsigned>(n, SIM_RESPONSE_MAX);
    std::memcpy(c.response, bytes, n);
    c.response_length = static_cast<std::uint8_t>(n);
    c.response_available = 1;
}

// ---- Files ----

SimDatafield* CurrentDatafield() {
    SimCard& c = g_card;
    if (c.current_ef == SIM_NONE || c.current_ef >= c.files.size()) return nullptr;
    const SimFileEntry& f = c.files[c.current_ef];
    if (f.type != SIM_TYPE_EF || f.datafield >= c.datafields.size()) return nullptr;
    return &c.datafields[f.datafield];
}

bool Level(std::uint8_t level) {
    const SimCard& c = g_card;
    const bool chv1 = (c.file_characteristics & SIM_CHV1_DISABLED) || c.codes[SIM_CHV1].verified;
    const bool chv2 = c.codes[SIM_CHV2].verified != 0;
    switch (level) {
    case 0: return true;
    case 1: return chv1;
    case 2: return chv2;
    case 5: return chv1 || chv2;
    default: return false;
    }
}

bool ReadAccess(const SimDatafield& d) { return Level(d.access[0] >> 4); }
bool UpdateAccess(const SimDatafield& d) { return Level(d.access[0] & 0x0F); }
bool IncreaseAccess(const SimDatafield& d) { return Level(d.access[1] >> 4); }
bool RehabilitateAccess(const SimDatafield& d) { return Level(d.access[2] >> 4); }
bool InvalidateAccess(const SimDatafield& d) { return Level(d.access[2] & 0x0F); }

unsigned FileSize(const SimDatafield& d) {
    return d.structure == SIM_EF_TRANSPARENT ? d.size : static_cast<unsigned>(d.size) * d.records;
}

// The 23 bytes of the MF/DF response for the file table entry `index`.
void DirectoryResponse(unsigned index, std::uint8_t* r) {
    const SimCard& c = g_card;
    std::memset(r, 0, 23);
    if (index < c.files.size()) {
        r[4] = static_cast<std::uint8_t>(c.files[index].id >> 8);
        r[5] = static_cast<std::uint8_t>(c.files[index].id);
        r[6] = c.files[index].type;
    }
    r[12] = 10;
    r[13] = c.file_characteristics;
    r[18] = c.codes[SIM_CHV1].status;
    r[19] = c.codes[SIM_UNBLOCK_CHV1].status;
    r[20] = c.codes[SIM_CHV2].status;
    r[21] = c.codes[SIM_UNBLOCK_CHV2].status;
}

void SelectDirectory(unsigned index) {
    SimCard& c = g_card;
    c.current_df = static_cast<std::uint8_t>(index);
    c.current_ef = SIM_NONE;
    std::uint8_t r[23];
    DirectoryResponse(index, r);
    Response(r, sizeof r);
}

// Selects the entry: its status word, or 0 when it cannot be selected (the
// answer is then given in `sw1`/`sw2` as it stands).
void Select(std::uint16_t id, std::uint8_t* sw1, std::uint8_t* sw2, bool* through_setter) {
    SimCard& c = g_card;
    *through_setter = true;
    c.response_available = 0;
    unsigned index = 0;
    if (!search_datafield(id, &index)) {
        *sw1 = SW_MEMORY;
        *sw2 = 0x04;
        return;
    }
    SimFileEntry& f = c.files[index];
    if (f.error_mode != 0) {
        *sw1 = f.error_sw1;
        *sw2 = f.error_sw2;
        *through_setter = false;
        if (f.error_mode == 1) f.error_mode = 0;
        return;
    }
    if (f.type == SIM_TYPE_MF || f.type == SIM_TYPE_DF) {
        *sw1 = SW_RESPONSE;
        *sw2 = 0x17;
        SelectDirectory(index);
        return;
    }
    if (f.type == SIM_TYPE_EF && f.datafield < c.datafields.size()) {
        SimDatafield& d = c.datafields[f.datafield];
        const bool in_current = c.current_df != SIM_NONE && c.current_df < c.files.size() &&
                                c.files[c.current_df].id == d.parent;
        if (!in_current) {
            *sw1 = SW_MEMORY;
            *sw2 = 0x04;
            return;
        }
        c.current_ef = static_cast<std::uint8_t>(index);
        *sw1 = SW_RESPONSE;
        *sw2 = 0x0F;
        const unsigned size = FileSize(d);
        const std::uint8_t r[15] = {0,
                                    0,
                                    static_cast<std::uint8_t>(size >> 8),
                                    static_cast<std::uint8_t>(size),
                                    static_cast<std::uint8_t>(f.id >> 8),
                                    static_cast<std::uint8_t>(f.id),
                                    SIM_TYPE_EF,
                                    d.increase,
                                    d.access[0],
                                    d.access[1],
                                    d.access[2],
                                    d.status,
                                    2,
                                    d.structure,
                                    static_cast<std::uint8_t>(d.structure == SIM_EF_TRANSPARENT ? 0 : d.size)};
        Response(r, sizeof r);
        if (d.structure == SIM_EF_LINEAR_FIXED) d.current = 0;
        if (d.structure == SIM_EF_CYCLIC) d.current = d.newest;
        return;
    }
    *sw1 = SW_MEMORY;
    *sw2 = 0x04;
}

// ---- Records ----

// READ RECORD's choice of the record (P1, P2): 0 when it fails.
unsigned ReadRecordSelect(SimDatafield& d, unsigned p1, unsigned mode) {
    const unsigned n = d.records;
    const unsigned cur = d.current;
    const bool cyclic = d.structure == SIM_EF_CYCLIC;
    unsigned r = 0;
    switch (mode) {
    case 2:
        if (cyclic) r = cur >= n ? 1 : cur + 1;
        else r = cur == 0 ? 1 : (cur < n ? cur + 1 : 0);
        if (r) d.current = static_cast<std::uint8_t>(r);
        return r;
    case 3:
        if (cyclic) r = cur <= 1 ? n : cur - 1;
        else r = cur == 0 ? n : (cur == 1 ? 0 : cur - 1);
        if (r) d.current = static_cast<std::uint8_t>(r);
        return r;
    case 4:
        if (p1 == 0) return cur;
        if (p1 > n) return 0;
        if (!cyclic) return p1;
        r = d.newest + p1 - 1;
        if (r > n) r -= n;
        return r;
    default: return 0;
    }
}

std::uint8_t* RecordBytes(SimDatafield& d, unsigned record) {
    return d.data.data() + static_cast<std::size_t>(record - 1) * d.size;
}

// The newest record of a cyclic EF moves back by one: the oldest becomes
// record 1.
void CyclicStep(SimDatafield& d) {
    d.newest = d.newest <= 1 ? d.records : static_cast<std::uint8_t>(d.newest - 1);
    d.current = d.newest;
}

// ---- Secret codes ----

// The code check of VERIFY, CHANGE, DISABLE and ENABLE: true on a match.
bool CodeCheck(const std::uint8_t* bytes, bool verify) {
    SimCard& c = g_card;
    SimSecretCode& code = c.codes[c.code_index];
    const bool match = std::memcmp(bytes, code.value, 8) == 0;
    if (match) {
        c.attempts = 3;
    } else {
        if (c.attempts > 0) --c.attempts;
        if (verify) code.verified = 0;
    }
    code.status = static_cast<std::uint8_t>((code.status & 0xF0) | (c.attempts & 0x0F));
    return match;
}

void CodeFailure() {
    SendStatus(SW_SECURITY, g_card.attempts == 0 ? 0x40 : 0x04);
}

// ---- Toolkit queue ----

void QueueRemove(unsigned slot) {
    SimCard& c = g_card;
    c.queue[slot] = AtkCommandEntry{};
    std::uint8_t moved_to[SIM_QUEUE_SLOTS + 1] = {};
    unsigned next = 1;
    for (unsigned s = 1; s <= SIM_QUEUE_SLOTS; ++s) {
        if (!c.queue[s].valid) continue;
        if (s != next) {
            c.queue[next] = c.queue[s];
            c.queue[s] = AtkCommandEntry{};
        }
        moved_to[s] = static_cast<std::uint8_t>(next);
        ++next;
    }
    c.queue_count = static_cast<std::uint8_t>(next - 1);
    const auto follow = [&](std::uint8_t& s) {
        if (s == 0) return;
        s = s <= SIM_QUEUE_SLOTS ? moved_to[s] : 0;
    };
    follow(c.pending_slot);
    follow(c.fetched_slot);
    follow(c.selected_slot);
}

bool Fetchable(unsigned slot) {
    const AtkCommandEntry& e = g_card.queue[slot];
    return e.valid && e.announced && !e.armed && !e.fetched;
}

unsigned CommandLength(const AtkCommandEntry& e) {
    if (e.length[0] == 0x81) return e.length[1] == 0 ? 256 : e.length[1];
    return e.length[0];
}

void QueueCommand(const std::uint8_t* b, unsigned n) {
    SimCard& c = g_card;
    if (n < 7) return Refused("a toolkit command frame without its length bytes");
    if (c.queue_count >= SIM_QUEUE_SLOTS) return Refused("a ninth toolkit command");
    AtkCommandEntry e{};
    e.sw1 = b[1];
    e.trigger = b[2];
    e.reserved = b[3];
    e.countdown = b[4];
    e.length[0] = b[5];
    e.length[1] = b[6];
    const unsigned length = CommandLength(e);
    if (length > n - 7 || length > SIM_COMMAND_MAX) return Refused("a toolkit command longer than its frame");
    e.valid = 1;
    e.armed = 1;
    std::memcpy(e.data, b + 7, length);
    const unsigned details = e.length[0] == 0x81 ? 5 : 4;
    if (length > details + 2) {
        e.number = e.data[details];
        e.type = e.data[details + 1];
        e.qualifier = e.data[details + 2];
    }
    c.queue_active = 1;
    c.queue[++c.queue_count] = e;
}

void StoreCallControl(const std::uint8_t* b, unsigned n) {
    SimCard& c = g_card;
    if (n < 4) return Refused("a call-control frame without its reserved bytes");
    const unsigned length = n - 4;
    if (length > SIM_CALL_CONTROL_MAX) return Refused("a call-control reply above 251 bytes");
    std::memcpy(c.call_control, b + 4, length);
    c.call_control_length = static_cast<std::uint8_t>(length);
    c.call_control_available = 1;
}

// ---- Reset ----

void Reset() {
    SimCard& c = g_card;
    unsigned fdn = 0, adn = 0;
    if (search_datafield(0x6F3B, &fdn)) {
        const bool adn_exists = search_datafield(0x6F3A, &adn) && c.files[adn].type == SIM_TYPE_EF &&
                                c.files[adn].datafield < c.datafields.size();
        if (!adn_exists || c.datafields[c.files[adn].datafield].status == 0) {
            for (std::uint16_t id : {std::uint16_t{0x6F07}, std::uint16_t{0x6F7E}}) {
                unsigned i = 0;
                if (search_datafield(id, &i) && c.files[i].type == SIM_TYPE_EF &&
                    c.files[i].datafield < c.datafields.size())
                    c.datafields[c.files[i].datafield].status = 0;
            }
        }
    }
    c.codes[SIM_CHV1].verified = 0;
    c.codes[SIM_CHV2].verified = 0;
    const SimAtrRecord& atr = c.atr[0];
    if (atr.length != 0 && atr.bytes[0] != 0) {
        Answer a;
        a.Put(atr.bytes, std::min<unsigned>(atr.length, SIM_ATR_MAX));
        Send(a);
    }
    c.response_available = 0;
    if (c.mf != SIM_NONE && c.mf < c.files.size()) {
        SimFileEntry& f = c.files[c.mf];
        if (f.error_mode == 0) {
            SelectDirectory(c.mf);
        } else if (f.error_mode == 1) {
            f.error_mode = 0;
        }
    }
    c.command_header_flag = 1;
}

// ---- Commands ----

struct Header {
    std::uint8_t ins, p1, p2, p3;
};

void HeaderPhase(const Header& h);
void DataPhase(const std::uint8_t* b, unsigned n);

bool P1P2Zero(const Header& h) { return h.p1 == 0 && h.p2 == 0; }

void ExpectData() { g_card.command_header_flag = 0; }

void Command(const std::uint8_t* b, unsigned n) {
    SimCard& c = g_card;
    if (c.command_header_flag) {
        if (n < 5) return Refused("a command header of fewer than 5 bytes");
        if (b[0] != kClass) return SendSw(SW_CLASS, 0x00);
        if (!std::memchr(c.instructions, b[1], SIM_INSTRUCTIONS)) return SendSw(SW_INS, 0x00);
        c.current_instruction = b[1];
        HeaderPhase(Header{b[1], b[2], b[3], b[4]});
    } else {
        c.command_header_flag = 1;
        DataPhase(b, n);
    }
}

void HeaderPhase(const Header& h) {
    SimCard& c = g_card;
    switch (h.ins) {
    case INS_GET_RESPONSE:
    case INS_TERMINAL_PROFILE:
    case INS_ENVELOPE:
    case INS_FETCH:
    case INS_TERMINAL_RESPONSE: break;
    default: c.response_available = 0; break;
    }
    SimDatafield* d = CurrentDatafield();
    switch (h.ins) {
    case INS_SELECT:
        if (h.p3 != 2) return SendSw(SW_P3, 0x02);
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        ExpectData();
        return SendProcedure(INS_SELECT);
    case INS_STATUS: {
        if (h.p3 != 23) return SendSw(SW_P3, 0x17);
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        std::uint8_t r[23];
        DirectoryResponse(c.current_df != SIM_NONE ? c.current_df : c.mf, r);
        return SendDataStatus(INS_STATUS, r, sizeof r, SW_OK, 0x00);
    }
    case INS_GET_RESPONSE:
        if (!c.response_available) return SendSw(SW_STATE, 0x00);
        if (h.p3 != c.response_length) return SendSw(SW_P3, c.response_length);
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        return SendDataOk(INS_GET_RESPONSE, c.response, c.response_length);
    case INS_READ_BINARY:
    case INS_UPDATE_BINARY: {
        const bool read = h.ins == INS_READ_BINARY;
        const unsigned offset = static_cast<unsigned>(h.p1) << 8 | h.p2;
        const unsigned length = h.p3 == 0 ? 256 : h.p3;
        if (!d) return SendSw(SW_MEMORY, 0x00);
        if (d->structure != SIM_EF_TRANSPARENT) return SendSw(SW_MEMORY, 0x08);
        if (offset >= d->size) return SendSw(SW_P1P2, 0x00);
        if (d->size - offset < length) return SendSw(SW_P3, static_cast<std::uint8_t>(d->size - offset));
        if (d->status == 0) return SendSw(SW_SECURITY, 0x10);
        if (!(read ? ReadAccess(*d) : UpdateAccess(*d))) return SendSw(SW_SECURITY, 0x04);
        if (read) return SendDataOk(INS_READ_BINARY, d->data.data() + offset, length);
        c.offset = static_cast<std::uint16_t>(offset);
        c.length = static_cast<std::uint16_t>(length);
        ExpectData();
        return SendProcedure(0xD7);
    }
    case INS_READ_RECORD:
    case INS_UPDATE_RECORD: {
        const bool read = h.ins == INS_READ_RECORD;
        if (!d) return SendSw(SW_MEMORY, 0x00);
        if (d->structure != SIM_EF_LINEAR_FIXED && d->structure != SIM_EF_CYCLIC) return SendSw(SW_MEMORY, 0x08);
        if (h.p3 != d->size) return SendSw(SW_P3, static_cast<std::uint8_t>(d->size));
        const bool cyclic = d->structure == SIM_EF_CYCLIC;
        const bool mode_ok = read || !cyclic ? (h.p2 >= 2 && h.p2 <= 4) : h.p2 == 3;
        if (!mode_ok) return SendSw(SW_P1P2, 0x00);
        if (d->status == 0) return SendSw(SW_SECURITY, 0x10);
        if (!(read ? ReadAccess(*d) : UpdateAccess(*d))) return SendSw(SW_SECURITY, 0x04);
        if (!read && cyclic) {
            ExpectData();
            return SendProcedure(0xDD);
        }
        const unsigned record = ReadRecordSelect(*d, h.p1, h.p2);
        if (record == 0) return SendSw(SW_MEMORY, 0x02);
        if (read) return SendDataOk(INS_READ_RECORD, RecordBytes(*d, record), d->size);
        c.record = static_cast<std::uint16_t>(record);
        ExpectData();
        return SendProcedure(0xDD);
    }
    case INS_SEEK: {
        const unsigned type = h.p2 >> 4, mode = h.p2 & 0x0F;
        if (!d) return SendSw(SW_MEMORY, 0x00);
        if (d->structure != SIM_EF_LINEAR_FIXED) return SendSw(SW_MEMORY, 0x08);
        const unsigned bound = std::min<unsigned>(d->size, 16);
        if (h.p3 < 1 || h.p3 > bound) return SendSw(SW_P3, static_cast<std::uint8_t>(bound));
        if (h.p1 != 0 || type > 1 || mode > 3) return SendSw(SW_P1P2, 0x00);
        if (d->status == 0) return SendSw(SW_SECURITY, 0x10);
        if (!ReadAccess(*d)) return SendSw(SW_SECURITY, 0x04);
        c.record = static_cast<std::uint16_t>(h.p2);
        c.pattern_length = h.p3;
        ExpectData();
        return SendProcedure(INS_SEEK);
    }
    case INS_INCREASE:
        if (!d) return SendSw(SW_MEMORY, 0x00);
        if (d->structure != SIM_EF_CYCLIC || d->increase != 0x80) return SendSw(SW_MEMORY, 0x08);
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        if (h.p3 != 3) return SendSw(SW_P3, 0x03);
        if (d->status == 0) return SendSw(SW_SECURITY, 0x10);
        if (!IncreaseAccess(*d)) return SendSw(SW_SECURITY, 0x04);
        ExpectData();
        return SendProcedure(0x33);
    case INS_INVALIDATE:
    case INS_REHABILITATE: {
        const bool invalidate = h.ins == INS_INVALIDATE;
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        if (h.p3 != 0) return SendSw(SW_P3, 0x00);
        if (!d) return SendSw(SW_MEMORY, 0x00);
        if (invalidate ? d->status == 0 : d->status != 0) return SendSw(SW_SECURITY, 0x10);
        if (!(invalidate ? InvalidateAccess(*d) : RehabilitateAccess(*d))) return SendSw(SW_SECURITY, 0x04);
        d->status = invalidate ? 0 : 1;
        return SendStatus(SW_OK, 0x00);
    }
    case INS_VERIFY:
    case INS_CHANGE: {
        const unsigned expected = h.ins == INS_VERIFY ? 8 : 16;
        if ((h.p2 != 1 && h.p2 != 2) || h.p1 != 0) return SendSw(SW_P1P2, 0x00);
        if (h.p3 != expected) return SendSw(SW_P3, static_cast<std::uint8_t>(expected));
        const unsigned index = h.p2 == 1 ? SIM_CHV1 : SIM_CHV2;
        const SimSecretCode& code = c.codes[index];
        if (!(code.status & SIM_CODE_INITIALISED)) return SendSw(SW_SECURITY, 0x02);
        if (index == SIM_CHV1 && (c.file_characteristics & SIM_CHV1_DISABLED)) return SendSw(SW_SECURITY, 0x08);
        if ((code.status & 0x0F) == 0) return SendSw(SW_SECURITY, 0x40);
        c.code_index = static_cast<std::uint8_t>(index);
        c.attempts = code.status & 0x0F;
        ExpectData();
        return SendProcedure(h.ins == INS_VERIFY ? 0x20 : 0x25);
    }
    case INS_DISABLE:
    case INS_ENABLE: {
        const bool disable = h.ins == INS_DISABLE;
        if (h.p2 != 1 || h.p1 != 0) return SendSw(SW_P1P2, 0x00);
        if (h.p3 != 8) return SendSw(SW_P3, 0x08);
        const SimSecretCode& code = c.codes[SIM_CHV1];
        if (!(code.status & SIM_CODE_INITIALISED)) return SendSw(SW_SECURITY, 0x02);
        const bool disabled = (c.file_characteristics & SIM_CHV1_DISABLED) != 0;
        if (disable ? disabled : !disabled) return SendSw(SW_SECURITY, 0x08);
        if ((code.status & 0x0F) == 0) return SendSw(SW_SECURITY, 0x40);
        c.code_index = SIM_CHV1;
        c.attempts = code.status & 0x0F;
        ExpectData();
        return SendProcedure(h.ins);
    }
    case INS_UNBLOCK: {
        if ((h.p2 != 0 && h.p2 != 2) || h.p1 != 0) return SendSw(SW_P1P2, 0x00);
        if (h.p3 != 16) return SendSw(SW_P3, 0x10);
        const unsigned index = h.p2 == 0 ? SIM_UNBLOCK_CHV1 : SIM_UNBLOCK_CHV2;
        const SimSecretCode& code = c.codes[index];
        if (!(code.status & SIM_CODE_INITIALISED)) return SendSw(SW_SECURITY, 0x02);
        if ((code.status & 0x0F) == 0) return SendSw(SW_SECURITY, 0x40);
        c.code_index = static_cast<std::uint8_t>(index);
        c.attempts = code.status & 0x0F;
        ExpectData();
        return SendProcedure(INS_UNBLOCK);
    }
    case INS_GSM_ALGORITHM:
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        if (h.p3 != 16) return SendSw(SW_P3, 0x10);
        if (c.current_df == SIM_NONE || c.current_df >= c.files.size() || c.files[c.current_df].id != kDfGsm)
            return SendSw(SW_MEMORY, 0x08);
        if (!Level(1)) return SendSw(SW_SECURITY, 0x04);
        ExpectData();
        return SendProcedure(INS_GSM_ALGORITHM);
    case INS_SLEEP:
        if (h.p3 != 0) return SendSw(SW_P3, 0x00);
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        return SendStatus(SW_OK, 0x00);
    case INS_TERMINAL_PROFILE:
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        return SendStatus(SW_OK, 0x00);
    case INS_ENVELOPE:
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        ExpectData();
        return SendProcedure(INS_ENVELOPE);
    case INS_FETCH: {
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        unsigned slot = 0;
        if (c.pending_slot && c.pending_slot <= SIM_QUEUE_SLOTS && Fetchable(c.pending_slot)) {
            slot = c.pending_slot;
        } else {
            for (unsigned s = 1; s <= c.queue_count && s <= SIM_QUEUE_SLOTS; ++s)
                if (Fetchable(s)) {
                    slot = s;
                    break;
                }
        }
        // Nothing announced: no command to give.
        if (slot == 0) return SendSw(SW_STATE, 0x00);
        AtkCommandEntry& e = c.queue[slot];
        e.fetched = 1;
        e.announced = 0;
        c.fetched_slot = static_cast<std::uint8_t>(slot);
        c.pending_slot = 0;
        return SendDataOk(INS_FETCH, e.data, CommandLength(e));
    }
    case INS_TERMINAL_RESPONSE:
        if (!P1P2Zero(h)) return SendSw(SW_P1P2, 0x00);
        c.length = h.p3;
        ExpectData();
        return SendProcedure(INS_TERMINAL_RESPONSE);
    default: return SendSw(SW_INS, 0x00);
    }
}

bool TerminalResponseMatches(const std::uint8_t* b, unsigned n) {
    const SimCard& c = g_card;
    if (n != c.length || n < 10) return false;
    if ((b[0] & 0x7F) != 0x01 || b[1] != 0x03) return false;
    if (c.fetched_slot == 0 || c.fetched_slot > SIM_QUEUE_SLOTS) return false;
    const AtkCommandEntry& e = c.queue[c.fetched_slot];
    if (!e.valid || e.armed || e.announced || !e.fetched) return false;
    if (b[2] != e.number || b[3] != e.type || b[4] != e.qualifier) return false;
    if (b[5] != 0x02 || b[6] != 0x02 || b[7] != 0x82 || b[8] != 0x81) return false;
    if (b[9] != 0x03) return false;
    const unsigned at = n > 10 && b[10] == 0x81 ? 12 : 11;
    if (n <= at) return false;
    return (b[at] >> 4) <= 3;
}

void DataPhase(const std::uint8_t* b, unsigned n) {
    SimCard& c = g_card;
    SimDatafield* d = CurrentDatafield();
    switch (c.current_instruction) {
    case INS_SELECT: {
        if (n < 2) return Refused("a SELECT without its file id");
        std::uint8_t sw1 = 0, sw2 = 0;
        bool setter = true;
        Select(static_cast<std::uint16_t>(b[0] << 8 | b[1]), &sw1, &sw2, &setter);
        return setter ? SendStatus(sw1, sw2) : SendSw(sw1, sw2);
    }
    case INS_UPDATE_BINARY:
        if (n != c.length || !d || static_cast<unsigned>(c.offset) + n > d->data.size()) return;
        std::memcpy(d->data.data() + c.offset, b, n);
        return SendStatus(SW_OK, 0x00);
    case INS_UPDATE_RECORD: {
        if (!d || n != d->size || d->records == 0) return;
        unsigned record = c.record;
        if (d->structure == SIM_EF_CYCLIC) {
            CyclicStep(*d);
            record = d->newest;
        }
        if (record == 0 || record > d->records) return;
        std::memcpy(RecordBytes(*d, record), b, n);
        return SendStatus(SW_OK, 0x00);
    }
    case INS_SEEK: {
        if (!d || d->records == 0) return;
        if (n < c.pattern_length) return Refused("a SEEK pattern shorter than P3");
        const unsigned type = c.record >> 4, mode = c.record & 0x0F;
        const unsigned last = d->records, cur = d->current;
        unsigned start = 1, end = last;
        bool up = true;
        switch (mode) {
        case 0: break;
        case 1: start = last, end = 1, up = false; break;
        case 2: start = cur == 0 ? 1 : (cur >= last ? last : cur + 1); break;
        default: start = cur == 0 ? last : (cur <= 1 ? 1 : cur - 1), end = 1, up = false; break;
        }
        const std::uint8_t* pattern = b;
        const unsigned plen = c.pattern_length;
        for (unsigned r = start;; r = up ? r + 1 : r - 1) {
            const std::uint8_t* rec = RecordBytes(*d, r);
            const bool found = d->size >= plen && std::search(rec, rec + d->size, pattern, pattern + plen) != rec + d->size;
            if (found) {
                d->current = static_cast<std::uint8_t>(r);
                if (type == 0) return SendStatus(SW_OK, 0x00);
                const std::uint8_t number = static_cast<std::uint8_t>(r);
                SendStatus(SW_RESPONSE, 0x01);
                return Response(&number, 1);
            }
            if (r == end) break;
        }
        return SendSw(SW_MEMORY, 0x04);
    }
    case INS_INCREASE: {
        if (n != 3 || !d || d->records == 0 || d->size < 3) return;
        const std::uint8_t* newest = RecordBytes(*d, d->newest);
        const std::uint32_t value = static_cast<std::uint32_t>(newest[0]) << 16 | newest[1] << 8 | newest[2];
        const std::uint32_t added = static_cast<std::uint32_t>(b[0]) << 16 | b[1] << 8 | b[2];
        const std::uint32_t sum = value + added;
        if (sum >= (1u << 24)) return SendSw(SW_SECURITY, 0x50);
        CyclicStep(*d);
        std::uint8_t* rec = RecordBytes(*d, d->newest);
        rec[0] = static_cast<std::uint8_t>(sum >> 16);
        rec[1] = static_cast<std::uint8_t>(sum >> 8);
        rec[2] = static_cast<std::uint8_t>(sum);
        // The increased record, then the value added.
        std::uint8_t r[SIM_RESPONSE_MAX];
        const unsigned keep = std::min<unsigned>(d->size, SIM_RESPONSE_MAX);
        std::memcpy(r, rec, keep);
        unsigned length = keep;
        for (unsigned i = 0; i < 3 && length < SIM_RESPONSE_MAX; ++i) r[length++] = b[i];
        Response(r, length);
        return SendStatus(SW_RESPONSE, static_cast<std::uint8_t>(length));
    }
    case INS_VERIFY:
        if (n != 8) return;
        if (CodeCheck(b, true)) {
            c.codes[c.code_index].verified = 1;
            return SendStatus(SW_OK, 0x00);
        }
        return CodeFailure();
    case INS_CHANGE:
        if (n != 16) return;
        if (CodeCheck(b, false)) {
            SimSecretCode& code = c.codes[c.code_index];
            code.verified = 1;
            std::memcpy(code.value, b + 8, 8);
            return SendStatus(SW_OK, 0x00);
        }
        return CodeFailure();
    case INS_DISABLE:
    case INS_ENABLE:
        if (n != 8) return;
        if (CodeCheck(b, false)) {
            if (c.current_instruction == INS_DISABLE) c.file_characteristics |= SIM_CHV1_DISABLED;
            else c.file_characteristics &= static_cast<std::uint8_t>(~SIM_CHV1_DISABLED);
            return SendStatus(SW_OK, 0x00);
        }
        return CodeFailure();
    case INS_UNBLOCK: {
        if (n != 16) return;
        SimSecretCode& unblock = c.codes[c.code_index];
        if (std::memcmp(b, unblock.value, 8) != 0) {
            if (c.attempts > 0) --c.attempts;
            unblock.status = static_cast<std::uint8_t>((unblock.status & 0xF0) | c.attempts);
            return CodeFailure();
        }
        const unsigned target = c.code_index == SIM_UNBLOCK_CHV1 ? SIM_CHV1 : SIM_CHV2;
        SimSecretCode& code = c.codes[target];
        code.verified = 1;
        if (target == SIM_CHV1) c.file_characteristics &= static_cast<std::uint8_t>(~SIM_CHV1_DISABLED);
        std::memcpy(code.value, b + 8, 8);
        code.status = static_cast<std::uint8_t>((code.status & 0xF0) | 3);
        unblock.status = static_cast<std::uint8_t>((unblock.status & 0xF0) | 10);
        return SendStatus(SW_OK, 0x00);
    }
    case INS_GSM_ALGORITHM: {
        if (n != 16) return;
        SendStatus(SW_RESPONSE, 0x0C);
        std::uint8_t r[12];
        for (unsigned i = 0; i < 12; ++i) r[i] = static_cast<std::uint8_t>(b[i] ^ c.key[i]);
        return Response(r, sizeof r);
    }
    case INS_TERMINAL_PROFILE: return SendStatus(SW_OK, 0x00);
    case INS_ENVELOPE:
        if (n >= 1 && b[0] == 0xD4) {
            if (!c.call_control_available) return SendSw(SW_STATE, 0x00);
            Response(c.call_control, c.call_control_length);
            c.call_control_available = 0;
            return SendStatus(SW_RESPONSE, c.call_control_length);
        }
        // Menu selection and cell broadcast download: done, nothing to say.
        if (n >= 1 && b[0] == 0xD3) {
            std::lock_guard<std::mutex> lock(g_selection_lock);
            g_selection.assign(b, b + n);
            ++g_selections;
        }
        if (n >= 1 && (b[0] == 0xD3 || b[0] == 0xD2)) return SendStatus(SW_OK, 0x00);
        if (n >= 1 && b[0] == 0xD1) return SendStatus(SW_RESPONSE, 0x00);
        return SendSw(SW_STATE, 0x00);
    case INS_TERMINAL_RESPONSE:
        if (!TerminalResponseMatches(b, n)) return SendSw(SW_STATE, 0x00);
        QueueRemove(c.fetched_slot);
        c.fetched_slot = 0;
        return SendStatus(SW_OK, 0x00);
    default:
        // Commands without a data phase.
        return SendSw(SW_STATE, 0x00);
    }
}

}  // namespace

std::uint16_t sim_link_frame_length(const std::uint8_t* frame) {
    std::uint16_t length;
    std::memcpy(&length, frame, sizeof length);
    return length;
}

std::vector<std::uint8_t> sim_link_frame_make(std::uint8_t type, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> frame(SIM_FRAME_HEAD + bytes.size());
    const auto length = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(frame.data(), &length, sizeof length);
    frame[2] = type;
    std::copy(bytes.begin(), bytes.end(), frame.begin() + SIM_FRAME_HEAD);
    return frame;
}

SimCard& sim_card() { return g_card; }

void sim_simulator_data_locate() { g_located.store(&g_card); }
SimCard* sim_simulator_data() { return g_located.load(); }

// A card file that opens and reads without an error (an empty one too).
static bool CardFileReadable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fgetc(f);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool search_datafield(std::uint16_t id, unsigned* index) {
    const SimCard& c = g_card;
    for (unsigned i = 0; i < c.files.size(); ++i) {
        if (c.files[i].id != id) continue;
        if (index) *index = i;
        return true;
    }
    return false;
}

void sim_simulator_reset(const char* folder) {
    SimCard& c = g_card;
    c = SimCard{};
    c.command_header_flag = 1;
    c.connected = 1;
    c.mf = c.current_df = c.current_ef = SIM_NONE;
    c.atr_record = 0;
    std::memcpy(c.instructions, kInstructionTable, sizeof kInstructionTable);
    const std::string base = folder ? folder : "";
    const std::string files = base + "sim_file.txt", data = base + "sim_data.txt";
    // Without both of its files there is no card: it is not inserted, and
    // the phone finds no card in the slot (no answer to reset), until the
    // card is inserted by hand.
    for (const std::string* path : {&files, &data}) {
        if (CardFileReadable(*path)) continue;
        SimWarning("The SIM card's file %s could not be read (%s): the card is not inserted", path->c_str(),
                   std::strerror(errno));
        c.connected = 0;
    }
    sim_file_txt_read(files.c_str());
    sim_data_txt_read(data.c_str());
    c.call_control_available = 0;
    c.queue_count = 0;
    c.queue_active = 0;
    c.pending_slot = c.fetched_slot = c.selected_slot = 0;
    c.current_instruction = 0;
}

void sim_simulator_init() {
    char rundir[1024] = "";
    if (SimPropertyGetString("rundir", rundir, sizeof rundir) < 0) rundir[0] = '\0';
    sim_simulator_reset(rundir);
    sim_simulator_link_register(SIM_LINK_NAME, sim_simulator_handle_message);
    sim_simulator_link_loop();
}

void sim_simulator_handle_message(const std::uint8_t* frame) {
    if (!frame) return;
    SimCard& c = g_card;
    const unsigned n = sim_link_frame_length(frame);
    const std::uint8_t* b = sim_link_frame_bytes(frame);
    switch (sim_link_frame_type(frame)) {
    case SIM_FRAME_COMMAND:
        if (c.connected) Command(b, n);
        return;
    case SIM_FRAME_CONTROL:
        if (n >= 1 && b[0] == 1 && c.connected) Reset();
        if (n >= 1 && b[0] == 2) c.connected = c.connected ? 0 : 1;
        return;
    case SIM_FRAME_DATA_CONTROL:
        if (n >= 2 && b[0] == 4 && b[1] == 1) sim_data_save();
        return;
    case SIM_FRAME_TOOLKIT:
        if (n >= 1 && b[0] == 3) QueueCommand(b, n);
        if (n >= 1 && b[0] == 4) StoreCallControl(b, n);
        return;
    default: return;
    }
}

void sim_simulator_answer_sink_set(SimAnswerSink sink) { g_sink.store(sink); }

std::vector<std::uint8_t> sim_simulator_last_menu_selection() {
    std::lock_guard<std::mutex> lock(g_selection_lock);
    return g_selection;
}

unsigned sim_simulator_menu_selections() {
    std::lock_guard<std::mutex> lock(g_selection_lock);
    return g_selections;
}
