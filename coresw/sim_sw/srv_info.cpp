#include "srv_info.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_server.h"
#include "upl_files.h"
#include "upl_service.h"

const char SIM_SRV_VERSION_TEXT[] = "Version numbering changed to year_weeknumber, 2003_w06";

namespace {

using S = SimSrvSlot;

constexpr std::uint8_t kGprsAnswer = 0xC9, kPlmnAnswer = 0x34, kReadAnswer = 0xBB, kCommonAnswer = 0xF0;
constexpr std::uint8_t kOk = 0x01, kNotHeld = 0x24, kAccNotHeld = 0x1C;
constexpr std::uint32_t kHeader = 3;

// ---- The upper layer ----

void PathReadSend(void* block) { os_msg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(block)); }
const SrvInfoUpl kDefaultUpl{PathReadSend, sim_upl_send};
SrvInfoUpl g_upl = kDefaultUpl;

// ---- Requests ----

// A reply of `size` bytes with the status at 3 and `value` (`n` bytes) from 4.
void ReplyValue(const SimSrvRequest& r, std::uint8_t id, std::uint16_t size, std::uint8_t status,
                const std::uint8_t* value, std::size_t n) {
    std::uint8_t* a = sim_srv_answer_new(r.bytes, size, id);
    if (a) {
        a[3] = status;
        if (value && n) std::memcpy(a + 4, value, n);
    }
    sim_srv_request_reply(r, a, size);
}

bool Park(const SimSrvRequest& r, std::uint16_t key) {
    return r.service->queue &&
           ooc_send(r.service->queue, REQMSGQUEUE_PARK, ooc_ptr(r.proxy), key, ooc_ptr(r.bytes)) != 0;
}

// What was parked under the key; a null request when nothing was (a proxy
// without request is let go).
SimSrvRequest Unpark(void* obj, std::uint16_t key) {
    auto* s = static_cast<Service*>(obj);
    std::uint8_t* m = nullptr;
    void* proxy = s->queue ? ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&m), key)) : nullptr;
    if (!m && proxy) {
        ooc_send0(proxy, CL_RELEASE);
        proxy = nullptr;
    }
    return {s, proxy, m, m ? kmf_payload_available(m) : 0};
}

// ---- GPRS ----

// A held value: its getter and its size.
template <int (*Get)(std::uint8_t*), std::uint16_t N>
OocWord GprsRead(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    std::uint8_t v[8] = {};
    const bool held = Get(v) != 0;
    // The Kc answer has a spare byte after the key.
    const std::uint16_t size = N == 8 ? 13 : static_cast<std::uint16_t>(4 + N);
    ReplyValue(r, kGprsAnswer, size, sim_srv_known_status(held), v, N);
    return 0;
}

// A write of `N` bytes from request byte 3, stored when it differs from the
// held value.
template <int (*Get)(std::uint8_t*), void (*Set)(const std::uint8_t*), std::uint16_t N>
OocWord GprsWrite(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 3 + N, &r)) return 0;
    std::uint8_t held[8] = {};
    if (!Get(held) || std::memcmp(held, r.bytes + 3, N) != 0) Set(r.bytes + 3);
    ReplyValue(r, kGprsAnswer, 4, kOk, nullptr, 0);
    return 0;
}

int RausGet(std::uint8_t* out) { return sim_cache_raus_get(out); }
void RausSet(const std::uint8_t* v) { sim_cache_raus_set(*v); }

// The key sequence number is always stored.
OocWord GprsCksnWrite(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 4, &r)) return 0;
    sim_cache_gprs_cksn_set(r.bytes[3]);
    ReplyValue(r, kGprsAnswer, 4, kOk, nullptr, 0);
    return 0;
}

const OocEvent kGprsEvents[] = {
    {0xC040, GprsRead<sim_cache_gprs_kc_get, 8>},
    {0xC041, GprsRead<sim_cache_gprs_cksn_get, 1>},
    {0xC042, GprsCksnWrite},
    {0xC043, GprsRead<sim_cache_ptmsi_get, 4>},
    {0xC044, GprsWrite<sim_cache_ptmsi_get, sim_cache_ptmsi_set, 4>},
    {0xC045, GprsRead<sim_cache_ptmsi_sig_get, 3>},
    {0xC046, GprsWrite<sim_cache_ptmsi_sig_get, sim_cache_ptmsi_sig_set, 3>},
    {0xC047, GprsRead<sim_cache_rai_get, 6>},
    {0xC048, GprsWrite<sim_cache_rai_get, sim_cache_rai_set, 6>},
    {0xC049, GprsRead<sim_cache_raus_get, 1>},
    {0xC04A, GprsWrite<RausGet, RausSet, 1>},
    {0, nullptr},
};

// ---- SimPlmn ----

// 0xC120: the operator PLMN list the upper layer keeps.
OocWord PlmnList(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    const UplServiceState* st = upl_service_state();
    const unsigned n = std::min<unsigned>(st->opl_size / UPL_OPL_ENTRY, UPL_OPL_MAX);
    const auto size = static_cast<std::uint16_t>(n ? 8 + 8 * n : 8);
    std::uint8_t* a = sim_srv_answer_new(r.bytes, size, kPlmnAnswer);
    if (a) {
        a[3] = n ? kOk : kNotHeld;
        a[4] = static_cast<std::uint8_t>(n);
        if (n) std::memcpy(a + 8, st->opl, 8 * n);
    }
    sim_srv_request_reply(r, a, size);
    return 0;
}

// 0xC121: the name record of request byte 4, read by the upper layer.
OocWord PlmnName(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 5, &r)) return 0;
    auto* q = static_cast<sim_upl_byte_req*>(sim_upl_alloc(SIM_UPL_PLMN, sizeof(sim_upl_byte_req)));
    if (!q || !Park(r, SIM_EV_PLMN)) {
        if (q) os_block_dealloc(q);
        ReplyValue(r, kPlmnAnswer, 8, kNotHeld, &r.bytes[4], 1);
        return 0;
    }
    q->bytes[0] = r.bytes[4];
    g_upl.name_read(q);
    return 0;
}

// 0xC122 (internal event 0x1292): the parked request answered; the record
// freed.
OocWord PlmnNameResult(void* obj, std::uint16_t, OocWord, OocWord result, OocWord record) {
    auto* name = ooc_as<UplNetworkName>(record);
    const SimSrvRequest r = Unpark(obj, SIM_EV_PLMN);
    if (r.bytes) {
        std::uint16_t length = 0;
        std::uint8_t* a = srv_plmn_name_answer(r.bytes, static_cast<std::uint8_t>(result), name, &length);
        sim_srv_request_reply(r, a, length);
    }
    upl_network_name_free(name);
    return 0;
}

const OocEvent kPlmnEvents[] = {{0xC120, PlmnList}, {0xC121, PlmnName}, {0xC122, PlmnNameResult}, {0, nullptr}};

// ---- SimRead ----

void PathSend(const sim_upl_path_req& q) {
    auto* b = static_cast<sim_upl_path_req*>(sim_upl_alloc(SIM_UPL_READ_BY_PATH, sizeof q));
    if (!b) return;
    *b = q;
    g_upl.path_read(b);
}

// 0xC050: read by path, answered at 0xC051.
OocWord ReadPath(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    const sim_upl_path_req q = srv_read_path_request(r.bytes, r.size);
    if (!Park(r, SIM_EV_CARD_READ)) {
        ReplyValue(r, kReadAnswer, 10, kNotHeld, nullptr, 0);
        return 0;
    }
    PathSend(q);
    return 0;
}

// 0xC051 (internal event 0x127F): the data read, or the failure.
OocWord ReadPathResult(void* obj, std::uint16_t, OocWord, OocWord status, OocWord record) {
    auto* rec = ooc_as<sim_upl_data_record>(record);
    const SimSrvRequest r = Unpark(obj, SIM_EV_CARD_READ);
    if (r.bytes) {
        const auto st = static_cast<std::uint8_t>(status);
        std::uint16_t length = 0;
        if (st == kOk && rec && rec->data) length = std::min<std::uint16_t>(rec->length, 0xFFFF - 10);
        const auto size = static_cast<std::uint16_t>(10 + length);
        std::uint8_t* a = sim_srv_answer_new(r.bytes, size, kReadAnswer);
        if (a) {
            a[3] = st;
            a[6] = static_cast<std::uint8_t>(length >> 8);
            a[7] = static_cast<std::uint8_t>(length);
            if (length) std::memcpy(a + 8, rec->data, length);
        }
        sim_srv_request_reply(r, a, size);
    }
    sim_srv_data_record_free(rec);
    return 0;
}

OocWord ReadAcc(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    std::uint8_t v[2] = {};
    const bool held = sim_cache_acc_get(v) != 0;
    ReplyValue(r, kReadAnswer, 6, held ? kOk : kAccNotHeld, held ? v : nullptr, 2);
    return 0;
}

OocWord ReadIccid(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    std::uint8_t v[10] = {};
    const bool held = sim_cache_iccid_get(v) != 0;
    ReplyValue(r, kReadAnswer, 14, sim_srv_known_status(held), v, sizeof v);
    return 0;
}

// Byte 1 of the 4 bytes the data cache keeps before its range records,
// held while a range record is.
OocWord ReadUplByte(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    const SimCacheControl* c = sim_cache_control();
    const bool held = c->range_held[0] != 0 || c->range_held[1] != 0;
    std::uint8_t v = 0;
    if (held) {
        os_irq_disable();
        v = sim_cache_record()->items.range_head[1];
        os_irq_enable();
    }
    ReplyValue(r, kReadAnswer, 5, sim_srv_known_status(held), &v, 1);
    return 0;
}

const OocEvent kReadEvents[] = {{0xC050, ReadPath}, {0xC051, ReadPathResult}, {0xC052, ReadAcc},
                                {0xC055, ReadIccid}, {0xC056, ReadUplByte}, {0, nullptr}};

// ---- SIM_COMMON_Class ----

OocWord CommonVersion(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, kHeader, &r)) return 0;
    std::uint8_t* a = sim_srv_answer_new(r.bytes, SIM_SRV_VERSION_SIZE, kCommonAnswer);
    if (a) {
        a[2] = static_cast<std::uint8_t>(r.bytes[2] + 1);
        a[6] = 3;
        a[7] = 2;
        a[8] = 5;
        a[9] = static_cast<std::uint8_t>(sizeof SIM_SRV_VERSION_TEXT - 1);
        std::memcpy(a + 10, SIM_SRV_VERSION_TEXT, sizeof SIM_SRV_VERSION_TEXT);
    }
    sim_srv_request_reply(r, a, SIM_SRV_VERSION_SIZE);
    return 0;
}

OocWord CommonItems(void* obj, std::uint16_t, OocWord proxy, OocWord request, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(obj, proxy, request, 4, &r)) return 0;
    std::uint8_t out[SIM_INFO_ANSWER_MAX];
    const std::uint16_t size = srv_info_items_build(r.bytes, r.size, out);
    std::uint8_t* a = CM_KMFMes_Alloc(size);
    if (a) std::memcpy(a, out, size);
    sim_srv_request_reply(r, a, size);
    return 0;
}

const OocEvent kCommonEvents[] = {{0xC030, CommonVersion}, {0xC031, CommonItems}, {0, nullptr}};

// ---- Information items ----

constexpr std::uint8_t kItemSizes[14] = {0, 12, 8, 8, 16, 4, 4, 4, 4, 4, 16, 16, 16, 16};

char Hex(unsigned v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }

// Item `k` (1 to 13) at `p`, its kItemSizes[k] bytes zeroed.
void ItemWrite(unsigned k, std::uint8_t* p) {
    p[0] = 0x32;
    p[1] = static_cast<std::uint8_t>(k);
    p[2] = kItemSizes[k];
    sim_card_status st{};
    sim_cache_card_status_get(&st);
    auto text = [&](const char* s) { std::memcpy(p + 4, s, std::strlen(s) + 1); };
    auto hex_bytes = [&](const std::uint8_t* raw, unsigned n) {
        p[3] = 11;
        std::memset(p + 4, ' ', 10);
        for (unsigned i = 0; i < std::min(n, 5u); ++i) {
            p[4 + 2 * i] = static_cast<std::uint8_t>(Hex(raw[i] >> 4));
            p[5 + 2 * i] = static_cast<std::uint8_t>(Hex(raw[i] & 0x0F));
        }
    };
    switch (k) {
    case 1:
        p[3] = 5;
        text(st.voltage == 1 ? "1V8  " : st.voltage == 2 ? "1V8/3" : "3    ");
        break;
    case 2: {
        const std::uint16_t clocks = st.speed == 1 ? 372 : st.speed == 2 ? 64 : 32;
        p[4] = static_cast<std::uint8_t>(clocks >> 8);
        p[5] = static_cast<std::uint8_t>(clocks);
        break;
    }
    case 3:
        p[3] = 2;
        text("Y");
        break;
    case 4:
        p[3] = 9;
        text("        ");
        break;
    case 5: if (st.valid & 0x01) p[3] = st.attempts[0]; break;
    case 6: if (st.valid & 0x04) p[3] = st.attempts[2]; break;
    case 7: if (st.valid & 0x02) p[3] = st.attempts[1]; break;
    case 8: if (st.valid & 0x08) p[3] = st.attempts[3]; break;
    case 9: p[3] = st.unanswered; break;
    case 10: {
        const UplFilesState* f = upl_files_state();
        p[3] = 11;
        std::memset(p + 4, ' ', 10);
        const unsigned n = std::min<unsigned>(std::min<unsigned>(f->sst_raw_count, sizeof f->sst_raw), 11);
        for (unsigned i = 0; i < n; ++i) {
            unsigned digit = 0;
            for (unsigned s = 0; s < 4; ++s)
                if (((f->sst_raw[i] >> (2 * s)) & 3) == 3) digit |= 1u << s;
            p[4 + i] = static_cast<std::uint8_t>(Hex(digit));
        }
        break;
    }
    case 11:
    case 12: {
        const UplFilesState* f = upl_files_state();
        const unsigned line = k - 11;
        hex_bytes(f->csp_raw[line], std::min<unsigned>(f->csp_raw_count[line], sizeof f->csp_raw[line]));
        break;
    }
    case 13: {
        std::uint8_t atr[SIM_DRV_ATR_MAX] = {};
        const std::uint8_t n = sim_cache_atr_get(atr);
        // From T0 on: the initial character TS left out.
        hex_bytes(atr + 1, n > 1 ? n - 1u : 0u);
        break;
    }
    default: break;
    }
}

}  // namespace

std::uint16_t srv_info_items_build(const std::uint8_t* request, std::uint32_t n, std::uint8_t* out) {
    std::memset(out, 0, SIM_INFO_ANSWER_MAX);
    out[0] = n > 0 ? request[0] : 0;
    out[1] = kCommonAnswer;
    out[2] = 5;
    unsigned at = 4, written = 0;
    const unsigned count = n > 3 ? request[3] : 0;
    for (unsigned i = 0; i < count && 5 + 2 * i < n; ++i) {
        const unsigned id = static_cast<unsigned>(request[4 + 2 * i] << 8 | request[5 + 2 * i]);
        if (id == 0x0001) {
            unsigned all = 0;
            for (unsigned k = 1; k <= 13; ++k) all += kItemSizes[k];
            if (at + all > SIM_INFO_ANSWER_MAX) continue;
            for (unsigned k = 1; k <= 13; ++k) {
                ItemWrite(k, out + at);
                at += kItemSizes[k];
            }
            written += 13;
        } else if (id >= 0x3201 && id <= 0x320D) {
            const unsigned k = id - 0x3200;
            if (at + kItemSizes[k] > SIM_INFO_ANSWER_MAX) continue;
            ItemWrite(k, out + at);
            at += kItemSizes[k];
            ++written;
        }
    }
    out[3] = static_cast<std::uint8_t>(written);
    return static_cast<std::uint16_t>(at);
}

std::uint8_t* srv_plmn_name_answer(const std::uint8_t* request, std::uint8_t result, const UplNetworkName* name,
                                   std::uint16_t* length) {
    auto padded = [](unsigned l) { return (l + 6 + 3) & ~3u; };
    const bool ok = result == 1 && name && name->full;
    const bool with_short = ok && name->short_length != 0 && name->short_name;
    const unsigned la = ok ? padded(name->full_length) : 0;
    const unsigned lb = with_short ? padded(name->short_length) : 0;
    const auto size = static_cast<std::uint16_t>(8 + la + lb);
    *length = size;
    std::uint8_t* a = sim_srv_answer_new(request, size, kPlmnAnswer);
    if (!a) return nullptr;
    a[4] = request[4];
    if (!ok) {
        a[3] = kNotHeld;
        return a;
    }
    a[3] = kOk;
    a[5] = with_short ? 2 : 1;
    auto block = [&](std::uint8_t* b, std::uint16_t id, unsigned l, const std::uint8_t* bytes, std::uint8_t n) {
        b[0] = static_cast<std::uint8_t>(id);
        b[1] = static_cast<std::uint8_t>(id >> 8);
        b[2] = static_cast<std::uint8_t>(l);
        b[3] = static_cast<std::uint8_t>(l >> 8);
        b[4] = 1;
        b[5] = n;
        std::memcpy(b + 6, bytes, n);
    };
    block(a + 8, 0x0085, la, name->full, name->full_length);
    if (with_short) block(a + 8 + la, 0x0086, lb, name->short_name, name->short_length);
    return a;
}

sim_upl_path_req srv_read_path_request(const std::uint8_t* request, std::uint32_t n) {
    auto b = [&](std::uint32_t i) -> std::uint8_t { return i < n ? request[i] : 0; };
    sim_upl_path_req q{};
    q.id = SIM_UPL_READ_BY_PATH;
    for (unsigned i = 0; i < 8; ++i) q.path[i] = b(8 + i);
    q.offset_high = b(16);
    q.offset_low = b(17);
    q.length = static_cast<std::uint16_t>(b(4) << 8 | b(5));
    return q;
}

const OocClass GPRS_Class = {&GPRS_Class, &Service_Class, kGprsEvents, 0, sizeof(Service), "GPRS"};
const OocClass SimPlmn_Class = {&SimPlmn_Class, &Service_Class, kPlmnEvents, 0, sizeof(Service), "SimPlmn"};
const OocClass SimRead_Class = {&SimRead_Class, &Service_Class, kReadEvents, 0, sizeof(Service), "SimRead"};
const OocClass SIM_COMMON_Class_Class = {&SIM_COMMON_Class_Class, &Service_Class, kCommonEvents, 0, sizeof(Service),
                                         "SIM_COMMON_Class"};

void srv_info_install() {
    sim_srv_service_install(S::GPRS, &GPRS_Class);
    sim_srv_service_install(S::SimPlmn, &SimPlmn_Class);
    sim_srv_service_install(S::SimRead, &SimRead_Class);
    sim_srv_service_install(S::SIM_COMMON_Class, &SIM_COMMON_Class_Class);
}

void srv_info_upl_set(const SrvInfoUpl* senders) {
    g_upl.path_read = senders && senders->path_read ? senders->path_read : kDefaultUpl.path_read;
    g_upl.name_read = senders && senders->name_read ? senders->name_read : kDefaultUpl.name_read;
}
