#include "srv_apdu.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_drv.h"
#include "sim_server.h"
#include "ucs2.h"
#include "upl_service.h"

namespace {

using S = SimSrvSlot;

constexpr std::uint8_t kApduAnswer = 0xBF, kZoneAnswer = 0x63;
constexpr std::uint8_t kDone = 0x3D, kOtherCard = 0x42, kNotCommand = 0x44, kOk = 0x01, kNotHeld = 0x24;
constexpr std::uint32_t kHeader = 3;

const SrvApduUpl kDefaultUpl{sim_upl_send};
SrvApduUpl g_upl = kDefaultUpl;

void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}

void ReplyStatus(const SimSrvRequest& r, std::uint8_t id, std::uint16_t size, std::uint8_t status) {
    std::uint8_t* a = sim_srv_answer_new(r.bytes, size, id);
    if (a) a[3] = status;
    sim_srv_request_reply(r, a, size);
}

// ---- APDU ----

// 0xC010: a raw command for the card, parked under 0x127D.
OocWord Apdu_Command(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 5, &r)) return 0;
    if (r.bytes[3] != 0 || r.bytes[4] != 1) {
        ReplyStatus(r, kApduAnswer, 6, r.bytes[3] != 0 ? kOtherCard : kNotCommand);
        return 0;
    }
    // The length the request gives, of the bytes it holds.
    const std::uint32_t given = r.size >= 8 ? static_cast<std::uint32_t>(r.bytes[6] << 8 | r.bytes[7]) : 0;
    const std::uint32_t length = std::min<std::uint32_t>(given, r.size >= 8 ? r.size - 8 : 0);
    auto* q = static_cast<sim_upl_apdu_cmd*>(sim_upl_alloc(SIM_UPL_APDU, sizeof(sim_upl_apdu_cmd)));
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(length ? length : 1));
    if (!q || !bytes || !r.service->queue ||
        !ooc_send(r.service->queue, REQMSGQUEUE_PARK, ooc_ptr(r.proxy), SIM_EV_APDU, ooc_ptr(r.bytes))) {
        if (q) os_block_dealloc(q);
        if (bytes) os_block_dealloc(bytes);
        ReplyStatus(r, kApduAnswer, 6, srv_apdu_status(0));
        return 0;
    }
    if (length) std::memcpy(bytes, r.bytes + 8, length);
    q->command.length = static_cast<std::uint16_t>(length);
    q->command.data = bytes;
    g_upl.command(q);
    return 0;
}

// 0xC011 (internal event 0x127D): the card's answer, or the failure; the
// record and its data freed.
OocWord Apdu_Result(void* obj, std::uint16_t, OocWord, OocWord status, OocWord record) {
    auto* rec = ooc_as<sim_upl_data_record>(record);
    auto* s = static_cast<Service*>(obj);
    std::uint8_t* m = nullptr;
    void* proxy = s->queue ? ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&m), SIM_EV_APDU)) : nullptr;
    if (m) {
        const bool answered = static_cast<std::uint32_t>(status) == UPL_APDU_ANSWERED;
        const std::uint16_t size = answered ? SRV_APDU_ANSWER_SIZE : 6;
        std::uint8_t* a = sim_srv_answer_new(m, size, kApduAnswer);
        if (a) {
            a[3] = srv_apdu_status(static_cast<std::uint32_t>(status));
            if (answered && rec && rec->data) {
                const std::uint16_t n = std::min<std::uint16_t>(rec->length, SRV_APDU_ANSWER_DATA);
                PutBe16(a + 4, n);
                std::memcpy(a + 6, rec->data, n);
            }
        }
        sim_srv_request_free(m);
        sim_srv_answer_send(s, proxy, a, size);
    } else if (proxy) {
        ooc_send0(proxy, CL_RELEASE);
    }
    sim_srv_data_record_free(rec);
    return 0;
}

// 0xC012: the answer to reset the link layer keeps.
OocWord Apdu_Atr(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 4, &r)) return 0;
    if (r.bytes[3] != 0) {
        ReplyStatus(r, kApduAnswer, 8, kOtherCard);
        return 0;
    }
    constexpr std::uint16_t size = 41;
    std::uint8_t* a = sim_srv_answer_new(r.bytes, size, kApduAnswer);
    if (a) {
        std::uint8_t atr[SIM_DRV_ATR_MAX] = {};
        const std::uint8_t n = std::min<std::uint8_t>(sim_cache_atr_get(atr), size - 8);
        a[3] = kDone;
        a[7] = n;
        std::memcpy(a + 8, atr, n);
    }
    sim_srv_request_reply(r, a, size);
    return 0;
}

OocWord Apdu_Card(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 4, &r)) return 0;
    std::uint8_t* a = sim_srv_answer_new(r.bytes, 5, kApduAnswer);
    if (a) {
        a[3] = r.bytes[3] != 0 ? kOtherCard : kDone;
        if (r.bytes[3] == 0) a[4] = 0xD0;
    }
    sim_srv_request_reply(r, a, 5);
    return 0;
}

const OocEvent kApduEvents[] = {
    {0xC010, Apdu_Command}, {0xC011, Apdu_Result}, {0xC012, Apdu_Atr}, {0xC013, Apdu_Card}, {0, nullptr}};

// ---- VIAGHomeZone ----

OocWord Zone_CellRead(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 5, &r)) return 0;
    std::uint8_t cell[4] = {};
    const bool held = sim_cache_cell_get(r.bytes[3], r.bytes[4], cell) != 0;
    std::uint8_t* a = sim_srv_answer_new(r.bytes, 8, kZoneAnswer);
    if (a) {
        a[3] = held ? kOk : kNotHeld;
        if (held) std::memcpy(a + 4, cell, 4);
    }
    sim_srv_request_reply(r, a, 8);
    return 0;
}

OocWord Zone_CellWrite(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 9, &r)) return 0;
    // The cell table holds the values as the card does, big-endian.
    sim_cache_cell_set(r.bytes[3], r.bytes[8], r.bytes + 4);
    ReplyStatus(r, kZoneAnswer, 4, kOk);
    return 0;
}

OocWord Zone_Params(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    UplHomeZone hz{};
    const bool held = sim_cache_home_zone_get(reinterpret_cast<std::uint8_t*>(&hz)) != 0;
    std::uint8_t* a = sim_srv_answer_new(r.bytes, SRV_HOME_ZONE_SIZE, kZoneAnswer);
    if (a) {
        std::uint8_t body[SRV_HOME_ZONE_SIZE];
        srv_home_zone_answer(held ? &hz : nullptr, body);
        std::memcpy(a + 3, body + 3, SRV_HOME_ZONE_SIZE - 3);
    }
    sim_srv_request_reply(r, a, SRV_HOME_ZONE_SIZE);
    return 0;
}

const OocEvent kZoneEvents[] = {{0x3A20, Zone_CellRead}, {0x3A21, Zone_CellWrite}, {0x3A22, Zone_Params}, {0, nullptr}};

// A number text as UCS-2, big-endian, in `units` units at `at` (cut there).
void NumberPut(std::uint8_t* at, const char* text, std::size_t units) {
    ucs2_char u[32] = {};
    ucs2_from_ascii(u, text, 31);
    sim_srv_ucs2_put_be(at, u, std::min<std::size_t>(ucs2_strlen(u), units));
}

}  // namespace

std::uint8_t srv_apdu_status(std::uint32_t status) {
    switch (status) {
    case UPL_APDU_FAILED_1: return 0x3E;
    case UPL_APDU_FAILED_2: return 0x3F;
    case UPL_APDU_FAILED_3: return 0x40;
    case UPL_APDU_FAILED_4: return 0x41;
    case UPL_APDU_ANSWERED: return kDone;
    case UPL_APDU_BAD_LENGTH: return 0x43;
    default: return 0x41;
    }
}

void srv_home_zone_answer(const UplHomeZone* hz, std::uint8_t* out) {
    std::memset(out, 0, SRV_HOME_ZONE_SIZE);
    if (!hz) {
        out[3] = kNotHeld;
        return;
    }
    out[3] = kOk;
    // The converters read up to 12 bytes of a number: a copy with room.
    std::uint8_t number[12] = {};
    char text[24] = {};
    std::memcpy(number, hz->first_number, sizeof hz->first_number);
    gsm_bcd_octets_to_ascii(text, number);
    NumberPut(out + 4, text, 15);
    std::memset(number, 0, sizeof number);
    std::memcpy(number, hz->second_number, sizeof hz->second_number);
    gsm_bcd_digits_to_ascii(text, number);
    NumberPut(out + 34, text, 15);
    out[64] = hz->zones;
    for (unsigned z = 0; z < 4; ++z) {
        const UplHomeZoneEntry& e = hz->zone[z];
        std::uint8_t* p = out + 68 + 40 * z;
        PutBe32(p, e.x);
        PutBe32(p + 4, e.y);
        PutBe32(p + 8, e.radius);
        p[12] = e.byte_a;
        p[13] = e.byte_b;
        std::uint8_t name[13] = {};
        std::memcpy(name, e.name, sizeof e.name);
        gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, name, sizeof e.name);
        NumberPut(p + 14, reinterpret_cast<const char*>(name), 12);
    }
}

const OocClass APDU_Class = {&APDU_Class, &Service_Class, kApduEvents, 0, sizeof(Service), "APDU"};
const OocClass VIAGHomeZone_Class = {&VIAGHomeZone_Class, &Service_Class, kZoneEvents, 0, sizeof(Service),
                                     "VIAGHomeZone"};

void srv_apdu_install() {
    sim_srv_service_install(S::APDU, &APDU_Class);
    sim_srv_service_install(S::VIAGHomeZone, &VIAGHomeZone_Class);
}

void srv_apdu_upl_set(const SrvApduUpl* senders) {
    g_upl.command = senders && senders->command ? senders->command : kDefaultUpl.command;
}
