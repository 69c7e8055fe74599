// The SIM physical memory: the five SIM lists of the phonebook, read and
// written one record at a time through the SIM server's dialling-number
// services on resource 9. A read served by the record cache completes at
// once; every other operation sends its request through the phonebook
// server's send-request event and completes in the answer function.
//
// A SIM entry keeps its caller group as one character at the end of its
// alpha identifier, the name padded with spaces up to it.
#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "isbc.h"
#include "kmf_msg.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_sim_cache.h"
#include "sim_cache.h"
#include "simpb.h"
#include "srv_card_data.h"

namespace {

PbPhysMem g_sim = {&PbPhysMemIfSim_Class, {nullptr, PB_STATUS_OK}};
void* g_server = nullptr;

constexpr std::uint8_t kResource = 9;
constexpr std::uint8_t kReadRequest = 0x0F, kReadAnswer = 0x10, kWriteRequest = 0x11;
constexpr std::size_t kReadRequestSize = 6;

struct ListRow {
    std::uint8_t memory_id;
    std::uint8_t list;
};
constexpr ListRow kLists[] = {{PB_MEM_SIM, 7},
                              {PB_MEM_FDN, 9},
                              {PB_MEM_SIM_LIST_0C, 73},
                              {PB_MEM_SIM_LIST_13, 11},
                              {PB_MEM_SIM_LIST_17, 109}};

// ---- The SIM server's list information ----

int AdnInfo(std::uint8_t out[4]) {
    SimDialSize s{};
    const int held = sim_cache_adn_size_get(&s);
    std::memcpy(out, &s, sizeof s);
    return held;
}
int FdnInfo(std::uint8_t out[4]) {
    SimDialSize s{};
    const int held = sim_cache_fdn_size_get(&s);
    std::memcpy(out, &s, sizeof s);
    return held;
}
int SdnInfo(std::uint8_t out[4]) {
    SimSdnSize s{};
    const int held = sim_cache_sdn_size_get(&s);
    std::memcpy(out, &s, sizeof s);
    return held;
}
int OwnNumberInfo(std::uint8_t out[20]) { return sim_list109_info_get(out); }

static_assert(SIM_LIST109_INFO_SIZE == 20);
constexpr PbPhysSimInfo kServerInfo = {AdnInfo, FdnInfo, SdnInfo, OwnNumberInfo};
const PbPhysSimInfo* g_info = &kServerInfo;

// ---- Helpers ----

PbPhysMem* Self(void* obj) { return static_cast<PbPhysMem*>(obj); }

OocWord Done(Record* record, std::uint8_t status) {
    g_sim.result = {record, status};
    return PB_PHYS_DONE;
}

std::size_t Length(const ucs2_char* t) {
    std::size_t n = 0;
    while (t && t[n]) ++n;
    return n;
}

int GroupOf(ucs2_char c) {
    for (int i = 0; i < 5; ++i)
        if (PB_FIELD_GROUP_CHARS[i] == c) return i + 1;
    return 0;
}

Field* FirstOf(Record* r, std::uint8_t type) {
    // Found without the record's cursor, which belongs to its walkers.
    return ooc_as<Field>(ooc_send(r, RECORD_FIELD_FIND, type, 0, 0));
}

// Sends a request to the SIM server through the phonebook server; the
// server takes the message over.
bool Send(std::uint8_t* message) {
    if (!g_server) {
        CM_KMFMes_Free(message);
        return false;
    }
    ooc_send(g_server, SBC_REQUEST_SEND, kResource, ooc_ptr(message), reinterpret_cast<OocWord>(&pb_phys_sim_answer));
    return true;
}

// Packs and sends a write of `name` and `number` at `index`; the status of
// the packing (SIMPB_TOO_LONG: nothing sent).
std::uint8_t SendWrite(std::uint8_t list, std::uint16_t index, const ucs2_char* name, const ucs2_char* number) {
    std::uint8_t* m = CM_KMFMes_Alloc(SIMPB_RECORD_SIZE);
    if (!m) return PB_STATUS_BAD_REQUEST;
    std::memset(m, 0, SIMPB_RECORD_SIZE);
    m[1] = kWriteRequest;
    m[2] = list;
    const std::uint8_t packed = simpb_write_req_pack(m, index, name, number);
    if (packed != SIMPB_OK) {
        CM_KMFMes_Free(m);
        return packed;
    }
    pb_sim_cache_invalidate(index);
    return Send(m) ? PB_STATUS_OK : PB_STATUS_NOT_PRESENT;
}

// Places the caller group's character `g` at the last position of the alpha
// identifier of `limit` bytes, padding the text in `text` (room for limit +
// 1 characters) with spaces. `f` and `c` are the room left and the coding of
// the text as it stands. False when the character cannot be placed.
bool PlaceGroup(ucs2_char* text, std::uint16_t limit, std::uint16_t f, std::uint8_t c, ucs2_char g) {
    unsigned s = c == GSM_ALPHA_UCS2 ? 2 : 1;
    // Each pass either fills the identifier or shortens the text, so the
    // loop ends within a pass per character; the bound only guards it.
    for (unsigned pass = 0; pass < 2u * limit + 4; ++pass) {
        const std::size_t n = Length(text);
        if (f >= s) {
            const std::size_t k = f / s;
            if (n + k > limit) return false;
            for (std::size_t i = n; i + 1 < n + k; ++i) text[i] = u' ';
            text[n + k - 1] = g;
            text[n + k] = 0;
        } else {
            if (n == 0) return false;  // no room and no character to give up
            text[n - 1] = g;
        }
        const bool fits = gsm_alpha_id_space(limit, text, &f, &c) != 0;
        if (fits) {
            s = c == GSM_ALPHA_UCS2 ? 2 : 1;
            if (f < s) return true;
            text[Length(text) - 1] = 0;
            f = static_cast<std::uint16_t>(f + s);
        } else {
            const std::size_t now = Length(text);
            if (now == 0) return false;
            text[now - 1] = 0;
            f = 0;
        }
    }
    return false;
}

// Fills the result pair from a SIM answer of `length` payload bytes.
void Parse(const std::uint8_t* p, std::size_t length) {
    if (length < 4) {
        g_sim.result = {nullptr, PB_STATUS_BAD_REQUEST};
        return;
    }
    const std::uint8_t status = pb_phys_sim_status(p[3]);
    if (p[1] != kReadAnswer || status != PB_STATUS_OK) {
        g_sim.result = {nullptr, status};
        return;
    }
    const std::uint8_t memory = pb_phys_sim_memory(p[2]);
    std::uint16_t index = 0;
    ucs2_char name[SIMPB_NAME_UNITS] = {0};
    ucs2_char number[SIMPB_NUMBER_UNITS] = {0};
    if (simpb_read_resp_unpack(p, length, &index, name, number) != SIMPB_OK) {
        // Texts past the answer or the buffers: nothing read, nothing kept.
        g_sim.result = {nullptr, PB_STATUS_BAD_REQUEST};
        return;
    }
    Record* r = pb_record_new(PB_RECORD_SLOTS, memory);
    if (!r) {
        g_sim.result = {nullptr, PB_STATUS_BAD_REQUEST};
        return;
    }
    r->location = static_cast<std::uint16_t>(index + 1);
    pb_sim_cache_put(memory, p, length);

    std::uint16_t limit = 0, number_limit = 0;
    pb_phys_sim_limits(memory, &limit, &number_limit);
    int group = 0;
    if (name[0]) {
        if (Length(name) > limit) name[limit] = 0;
        std::uint16_t f = 0;
        std::uint8_t c = 0;
        const bool fits = gsm_alpha_id_space(limit, name, &f, &c) != 0;
        const bool full = c == GSM_ALPHA_UCS2 ? f < 2 : f < 1;
        std::size_t n = Length(name);
        if (fits && full && n > 0 && (group = GroupOf(name[n - 1])) != 0) {
            name[--n] = 0;
            while (n > 0 && name[n - 1] == u' ') name[--n] = 0;
        }
    }
    if (name[0]) {
        Field* f = pb_field_text_new(PB_FT_NAME, 1, name);
        if (f && !ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
    }
    if (number[0]) {
        Field* f = pb_field_text_new(PB_FT_NUMBER, 2, number);
        if (f) {
            for (OocWord i = 1; i <= 3; ++i) ooc_send(f, FIELD_ATTR_SET, 0, i, 0);
            if (!ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
        }
    }
    if (group) {
        Field* f = pb_field_create(PB_FT_CALLER_GROUP, 3, static_cast<OocWord>(group), 0);
        if (f && !ooc_send(r, RECORD_FIELD_ADD, ooc_ptr(f), 0, 0)) pb_field_delete(f);
    }
    g_sim.result = {r, PB_STATUS_OK};
}

// ---- Events ----

OocWord Sim_Read(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<Record>(a1);
    const std::uint8_t list = r ? pb_phys_sim_list(r->memory) : 0;
    if (!list) return Done(nullptr, PB_STATUS_END);
    const auto index = static_cast<std::uint16_t>(r->location - 1);
    std::size_t length = 0;
    if (const std::uint8_t* cached = pb_sim_cache_get(r->memory, index, &length)) {
        Parse(cached, length);
        return PB_PHYS_DONE;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(kReadRequestSize);
    if (!m) return Done(nullptr, PB_STATUS_BAD_REQUEST);
    m[0] = 0;
    m[1] = kReadRequest;
    m[2] = list;
    m[3] = 0;
    m[4] = static_cast<std::uint8_t>(index >> 8);
    m[5] = static_cast<std::uint8_t>(index);
    if (!Send(m)) return Done(nullptr, PB_STATUS_NOT_PRESENT);
    return PB_PHYS_PENDING;
}

OocWord Sim_Write(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<Record>(a1);
    const std::uint8_t list = r ? pb_phys_sim_list(r->memory) : 0;
    if (!list) return Done(nullptr, PB_STATUS_END);
    std::uint16_t limit = 0, number_limit = 0;
    pb_phys_sim_limits(r->memory, &limit, &number_limit);

    std::uint32_t g = 0;
    if (Field* gf = FirstOf(r, PB_FT_CALLER_GROUP)) {
        g = static_cast<std::uint32_t>(ooc_send(gf, FIELD_VALUE_GET, 0, 0, 0));
        if (g > 5) g = 0;  // not a caller group (or no value)
    }
    const ucs2_char* name = pb_field_text(FirstOf(r, PB_FT_NAME));
    std::uint8_t status = PB_STATUS_OK;
    std::uint16_t f = limit;
    std::uint8_t c = GSM_ALPHA_DEFAULT;
    if (name && !gsm_alpha_id_space(limit, name, &f, &c)) status = SIMPB_TOO_LONG;

    ucs2_char text[SIMPB_NAME_UNITS + 1] = {0};
    if (status == PB_STATUS_OK && name) {
        const std::size_t n = Length(name);
        if (n > limit) {
            status = SIMPB_TOO_LONG;
        } else {
            std::copy(name, name + n, text);
            text[n] = 0;
        }
    }
    if (status == PB_STATUS_OK && g != 0 && !PlaceGroup(text, limit, f, c, PB_FIELD_GROUP_CHARS[g - 1]))
        status = SIMPB_TOO_LONG;

    static const ucs2_char kEmpty[1] = {0};
    const ucs2_char* number = pb_field_text(FirstOf(r, PB_FT_NUMBER));
    if (!number) {
        if (r->memory == PB_MEM_FDN) status = PB_STATUS_NO_FIELD;
        number = kEmpty;
    }
    if (status == PB_STATUS_OK) {
        const auto index = static_cast<std::uint16_t>(r->location - 1);
        const std::uint8_t sent = SendWrite(list, index, text, number);
        if (sent == PB_STATUS_OK) return PB_PHYS_PENDING;
        status = sent;
    }
    return Done(nullptr, status);
}

OocWord Sim_Delete(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = ooc_as<Record>(a1);
    const std::uint8_t list = r ? pb_phys_sim_list(r->memory) : 0;
    if (!list) return Done(nullptr, PB_STATUS_END);
    const std::uint8_t sent = SendWrite(list, static_cast<std::uint16_t>(r->location - 1), nullptr, nullptr);
    if (sent == PB_STATUS_OK) return PB_PHYS_PENDING;
    return Done(nullptr, sent);
}

OocWord Sim_ResultGet(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(&Self(obj)->result); }

OocWord Sim_Untouched(void*, std::uint16_t, OocWord, OocWord, OocWord) { return PB_PHYS_DONE; }

OocWord Sim_DataWrite(void*, std::uint16_t, OocWord, OocWord, OocWord) { return Done(nullptr, PB_STATUS_OK); }

const OocEvent kSimEvents[] = {
    {PB_PHYS_READ, Sim_Read},
    {PB_PHYS_WRITE, Sim_Write},
    {PB_PHYS_DELETE, Sim_Delete},
    {PB_PHYS_RESULT_GET, Sim_ResultGet},
    {PB_PHYS_DATA_READ, Sim_Untouched},
    {PB_PHYS_DATA_WRITE, Sim_DataWrite},
    {PB_PHYS_FREE_GET, Sim_Untouched},
    {PB_PHYS_RESERVED_GET, Sim_Untouched},
    {PB_PHYS_CLEAR, Sim_Untouched},
    {0, nullptr},
};

}  // namespace

const OocClass PbPhysMemIfSim_Class = {&PbPhysMemIfSim_Class, &Object_Class, kSimEvents, 9, sizeof(PbPhysMem),
                                       "PbPhysMemIfSim"};

PbPhysMem* pb_physmem_sim() { return &g_sim; }

std::uint8_t pb_phys_sim_list(std::uint8_t memory_id) {
    for (const ListRow& l : kLists)
        if (l.memory_id == memory_id) return l.list;
    return 0;
}

std::uint8_t pb_phys_sim_memory(std::uint8_t list_code) {
    for (const ListRow& l : kLists)
        if (l.list == list_code) return l.memory_id;
    return 0;
}

std::uint8_t pb_phys_sim_status(std::uint8_t sim_status) {
    switch (sim_status) {
    case 1: return PB_STATUS_OK;
    case 0: return 0x24;
    case 3: return 0x2A;
    case 16: return 0x22;
    case 24: return 0x39;
    case 26: return 0x38;
    case 36: return 0x3B;
    case 44: return 0x34;
    case 45: return 0x33;
    case 251: return 0x26;
    default: return 0x23;
    }
}

void pb_phys_sim_info_set(const PbPhysSimInfo* info) { g_info = info ? info : &kServerInfo; }
const PbPhysSimInfo* pb_phys_sim_info() { return g_info; }

void pb_phys_sim_limits(std::uint8_t memory_id, std::uint16_t* name, std::uint16_t* number) {
    std::uint16_t n = 0, d = 0;
    std::uint8_t info[20] = {0};
    switch (memory_id) {
    case PB_MEM_SIM:
    case PB_MEM_FDN:
        if ((memory_id == PB_MEM_SIM ? g_info->adn : g_info->fdn)(info) == 1) {
            n = info[1];
            std::memcpy(&d, info + 2, sizeof d);
        }
        break;
    case PB_MEM_SIM_LIST_0C:
        if (g_info->sdn(info) == 1) {
            n = info[2];
            d = info[3];
        }
        break;
    case PB_MEM_SIM_LIST_13:
        n = SIMPB_NAME_MAX;
        d = SIMPB_NUMBER_MAX;
        break;
    case PB_MEM_SIM_LIST_17:
        if (g_info->own_number(info) == 1) {
            n = info[4];
            d = SIMPB_NUMBER_MAX;
        }
        break;
    default: break;
    }
    if (name) *name = std::min<std::uint16_t>(n, SIMPB_NAME_MAX);
    if (number) *number = std::min<std::uint16_t>(d, SIMPB_NUMBER_MAX);
}

void pb_phys_sim_server_set(void* server) { g_server = server; }

OocWord pb_phys_sim_answer(void*, std::uint8_t* message, std::uint16_t) {
    if (!message) {
        g_sim.result = {nullptr, PB_STATUS_BAD_REQUEST};
        return 1;
    }
    Parse(message, kmf_payload_available(message));
    return 1;
}
