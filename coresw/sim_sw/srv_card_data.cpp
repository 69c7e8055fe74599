#include "srv_card_data.h"

#include <cstring>

#include "gsm_lib.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_cache.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "ucs2.h"
#include "upl_number.h"

namespace {

using S = SimSrvSlot;

constexpr std::uint32_t kHeaderBytes = 3;  // transaction id, message id, service type
constexpr std::uint8_t kStatusOk = 0x01;
constexpr std::uint8_t kStatusNotActivated = 0x50;
constexpr std::uint8_t kStatusNameTooLong = 0x32;
constexpr std::uint8_t kStatusBadLocation = 0x2C;
constexpr std::uint8_t kStatusMemory = 0x1C;

// File size table bytes read here.
constexpr unsigned kFsOwnAlpha = 4;

// ---- The upper layer ----

const SrvCardDataUpl kDefaultUpl{sim_upl_number_send, sim_sync_msisdn_read, sim_upl_network_value_send};
SrvCardDataUpl g_upl = kDefaultUpl;

// ---- Helpers ----

// The server's request helpers.
using Request = SimSrvRequest;
constexpr auto Accept = sim_srv_request_accept;
constexpr auto NewAnswer = sim_srv_answer_new;
constexpr auto Reply = sim_srv_request_reply;
constexpr auto Known = sim_srv_known_status;

constexpr auto PutBigEndian = sim_srv_ucs2_put_be;
constexpr auto GetBigEndian = sim_srv_ucs2_get_be;

// ---- SimImsi ----

constexpr std::uint16_t kImsiAnswer = 13;

OocWord Imsi_Get(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kImsiAnswer, SIM_IMSI_RESP);
    if (a) a[3] = Known(sim_cache_imsi_get(a + 4) != 0);
    Reply(r, a, kImsiAnswer);
    return 0;
}

OocWord Imsi_CardIdentity(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, 4, SIM_IMSI_EQUAL_RESP);
    if (a) a[3] = sim_srv_card_identity_get();
    Reply(r, a, 4);
    return 0;
}

OocWord Imsi_IccidComparison(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, 4, SIM_IMSI_EQUAL_RESP);
    if (a) {
        const std::uint8_t v = sim_cache_iccid_compare_get();
        a[3] = v != 0 ? v : SIM_SRV_ICCID_NONE;
    }
    Reply(r, a, 4);
    return 0;
}

const OocEvent kImsiEvents[] = {
    {0x3310, Imsi_Get}, {0x3311, Imsi_CardIdentity}, {0x3312, Imsi_IccidComparison}, {0, nullptr}};

// ---- SimServiceTable ----

constexpr std::uint8_t kSstAnswerId = 0x14;
constexpr std::uint16_t kSstAnswer = 16;

OocWord Sst_Table(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kSstAnswer, kSstAnswerId);
    if (a) a[3] = Known(sim_cache_sst_get(a + 4) != 0);
    Reply(r, a, kSstAnswer);
    return 0;
}

// The service that a service type tests (GSM 11.11 numbering); 0 none.
unsigned TestedService(std::uint8_t type) {
    switch (type) {
        case 0x01: return 1;   // CHV1 disable function
        case 0x08: return 9;   // MSISDN
        case 0x13: return 17;  // service provider name
        case 0x28: return 41;
        case 0x71: return 5;   // advice of charge
        case 0x72: return 3;   // fixed dialling numbers
        case 0x73: return 25;  // data download via SMS-CB
        case 0x74: return 28;  // call control
        default: return 0;
    }
}

OocWord Sst_Service(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, 4, kSstAnswerId);
    if (a) {
        // Service n is activated when bit 2n - 1 of the table is set.
        const unsigned n = TestedService(r.bytes[2]);
        std::uint8_t sst[12];
        bool active = false;
        if (n != 0 && sim_cache_sst_get(sst)) {
            const unsigned bit = 2 * n - 1;
            active = (sst[bit / 8] >> (bit % 8)) & 1;
        }
        a[3] = active ? kStatusOk : kStatusNotActivated;
    }
    Reply(r, a, 4);
    return 0;
}

const OocEvent kSstEvents[] = {{0x3350, Sst_Table}, {0x3351, Sst_Service}, {0, nullptr}};

// ---- SimServiceProviderName ----

constexpr std::uint8_t kSpnAnswerId = 0x22;
constexpr std::uint16_t kSpnAnswer = 40;
constexpr std::uint16_t kSpnNameBytes = 16;
constexpr std::uint16_t kSpnConditionAt = 38;

OocWord Spn_Get(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kSpnAnswer, kSpnAnswerId);
    if (a) {
        // The file: the display condition, then the name's alpha identifier.
        std::uint8_t spn[18];
        const bool held = sim_cache_spn_get(spn) != 0;
        a[3] = Known(held);
        if (held) {
            gsm_ucs2 name[kSpnNameBytes + 1];
            gsm_alpha_id_to_ucs2(spn + 1, kSpnNameBytes, name);
            PutBigEndian(a + 4, name, gsm_ucs2_length(name) + 1u);
            a[kSpnConditionAt] = spn[0];
        }
    }
    Reply(r, a, kSpnAnswer);
    return 0;
}

const OocEvent kSpnEvents[] = {{0x3330, Spn_Get}, {0, nullptr}};

// ---- SimPreferredLanguage ----

constexpr std::uint8_t kLpAnswerId = 0x20;
constexpr std::uint8_t kLpServiceType = 0x2E;
constexpr std::uint16_t kLpAnswer = 9;

// With a result pointer as the third argument (the server's own question,
// without proxy and request) the answer goes back through it.
OocWord Lp_Get(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto** result = ooc_as<std::uint8_t*>(a3);
    Request r{static_cast<Service*>(o), ooc_as<void>(a1), ooc_as<std::uint8_t>(a2), 0};
    if (!result && !Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = CM_KMFMes_Alloc(kLpAnswer);
    if (a) {
        std::memset(a, 0, kLpAnswer);
        if (r.bytes) {
            sim_srv_answer_header(r.bytes, a, kLpAnswerId);
        } else {
            a[1] = kLpAnswerId;
            a[2] = kLpServiceType;
        }
        std::uint8_t sizes[20];
        sim_cache_file_sizes_get(sizes);
        a[4] = sizes[SIM_FS_LP];
        std::memset(a + 5, 0xFF, SIM_LP_MAX);
        std::uint8_t count = 0;
        a[3] = Known(sim_cache_lp_get(a + 5, &count) != 0);
    }
    if (result) {
        *result = a;
        return 0;
    }
    Reply(r, a, kLpAnswer);
    return 0;
}

const OocEvent kLpEvents[] = {{SIM_PREFERRED_LANGUAGE_GET, Lp_Get}, {0, nullptr}};

// ---- SimDataSizes ----

constexpr std::uint8_t kSizesAnswerId = 0x24;
constexpr std::uint16_t kSizesAnswer = 5;
constexpr std::uint16_t kMaxNumberLength = 48;
constexpr std::uint8_t kFileSizeTableBytes = 20;

OocWord Sizes_Get(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kSizesAnswer, kSizesAnswerId);
    if (a) {
        const std::uint8_t type = r.bytes[2];
        std::uint8_t sizes[20];
        sim_cache_file_sizes_get(sizes);
        SimDialSize d{};
        bool held = true;
        std::uint8_t value = 0;
        auto number_length = [](const SimDialSize& s) {
            return static_cast<std::uint8_t>(s.max_number_len < kMaxNumberLength ? s.max_number_len
                                                                                 : kMaxNumberLength);
        };
        switch (type) {
            case 0x18: held = sim_cache_adn_size_get(&d) != 0, value = d.count; break;
            case 0x19: held = sim_cache_adn_size_get(&d) != 0, value = d.alpha_len; break;
            case 0x1A: value = sizes[2]; break;
            case 0x1B: held = sim_cache_fdn_size_get(&d) != 0, value = d.count; break;
            case 0x1C: held = sim_cache_fdn_size_get(&d) != 0, value = d.alpha_len; break;
            case 0x6E: held = sim_cache_adn_size_get(&d) != 0, value = number_length(d); break;
            case 0x6F: held = sim_cache_fdn_size_get(&d) != 0, value = number_length(d); break;
            case 0x70: value = kFileSizeTableBytes; break;
            default:
                if (type >= 0x1D && type <= 0x2B) {
                    value = sizes[type - 0x1D + 3];
                } else {
                    held = false;
                }
                break;
        }
        a[3] = Known(held);
        a[4] = held ? value : 0;
    }
    Reply(r, a, kSizesAnswer);
    return 0;
}

const OocEvent kSizesEvents[] = {{0x3340, Sizes_Get}, {0, nullptr}};

// ---- Network ----

constexpr std::uint8_t kNetworkAnswerId = 0x1A;
constexpr std::uint16_t kHomeAnswer = 8;
constexpr std::uint16_t kPlmnListAnswer = 4 + 4 * SIM_PLMNSEL_MAX;  // 340
constexpr std::uint32_t kPlmnRequest = 7;                            // the 3-byte code at 4
constexpr std::uint8_t kOwnWriteAnswerId = 0x12;
constexpr std::uint8_t kOwnReadAnswerId = 0x10;
constexpr std::uint16_t kOwnWriteKey = SIM_EV_MSISDN_WRITE;  // 0x0721
constexpr std::uint16_t kOwnReadKey = SIM_EV_MSISDN_READ;    // 0x0720
// The dialling-number record: location at 4, name and number lengths (UCS-2
// units with the terminator) at 8 and 9, the texts from 10.
constexpr std::uint32_t kRecordLocationAt = 4;
constexpr std::uint32_t kRecordHead = 10;
constexpr std::uint16_t kRecordRoom = 210;
// The read's buffers behind the answer's record room.
constexpr std::uint16_t kOwnNumberAt = kRecordRoom;
constexpr std::uint16_t kOwnAlphaAt = kOwnNumberAt + SIM_SRV_OWN_NUMBER_ROOM;
constexpr std::uint16_t kOwnReadBlock = kOwnAlphaAt + SIM_SRV_OWN_ALPHA_ROOM;
constexpr std::uint16_t kOwnAlphaDecoded = 50;
// Room for any name of a record encoded as an alpha identifier.
constexpr std::size_t kAlphaWork = 2 * 255 + 4;

OocWord Net_Home(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kHomeAnswer, kNetworkAnswerId);
    if (a) a[3] = Known(sim_cache_hplmn(a + 4) != 0);
    Reply(r, a, kHomeAnswer);
    return 0;
}

OocWord Net_PlmnList(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kPlmnListAnswer, kNetworkAnswerId);
    if (a) {
        std::uint8_t list[SIM_PLMNSEL_MAX * 3];
        sim_cache_plmnsel_list(list);
        for (unsigned i = 0; i < SIM_PLMNSEL_MAX; ++i) {
            std::memcpy(a + 4 + 4 * i, list + 3 * i, 3);
            a[4 + 4 * i + 3] = 0xFF;
        }
        a[3] = Known((sim_cache_control()->valid_a & SIM_VA_PLMNSEL) != 0);
    }
    Reply(r, a, kPlmnListAnswer);
    return 0;
}

// The 3-byte code goes to the upper layer as the 16-bit value (its first
// two bytes, the first one high) and the byte.
OocWord Net_PlmnTop(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kPlmnRequest, &r)) return 0;
    const auto value = static_cast<std::uint16_t>(r.bytes[4] << 8 | r.bytes[5]);
    g_upl.network_value(value, r.bytes[6]);
    std::uint8_t* a = NewAnswer(r.bytes, 4, kNetworkAnswerId);
    if (a) a[3] = 0xFF;
    Reply(r, a, 4);
    return 0;
}

SimWord IsMessage(void* element, SimWord message) {
    return static_cast<SimParkedRequest*>(element)->request == reinterpret_cast<std::uint8_t*>(message);
}

// Takes this very message out of the queue again; its proxy.
void* Unpark(ReqMsgQueue* queue, std::uint8_t* message) {
    if (!queue->list || !containerlist_find(queue->list, IsMessage, reinterpret_cast<SimWord>(message))) {
        return nullptr;
    }
    auto* e = static_cast<SimParkedRequest*>(containerlist_remove(queue->list));
    void* proxy = e ? e->proxy : nullptr;
    os_block_dealloc(e);
    return proxy;
}

std::uint8_t MemoryProblem() {
    std::uint8_t status = 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, UI_SIM_MEMORY_PROBLEM, &status, nullptr);
    return status;
}

// Own-number write: the record's name as an alpha identifier, its number as
// 8-bit text; answered 0x32 at once when the name does not fit the card's
// alpha length, else parked (the answer, not the request) until 0x0721.
OocWord Net_OwnWrite(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kRecordHead, &r)) return 0;
    const std::uint8_t name_units = r.bytes[8], number_units = r.bytes[9];
    if (r.size < kRecordHead + 2u * (name_units + number_units)) {
        ooc_send2(o, SERVICE_UNKNOWN_REQUEST, a1, a2);
        return 0;
    }
    std::uint8_t* a = NewAnswer(r.bytes, 4, kOwnWriteAnswerId);
    if (!a) {
        Reply(r, nullptr, 4);
        return 0;
    }
    const auto location = static_cast<std::uint16_t>(r.bytes[kRecordLocationAt] << 8 | r.bytes[kRecordLocationAt + 1]);
    ucs2_char name[256], number[256];
    GetBigEndian(r.bytes + kRecordHead, name_units, name);
    GetBigEndian(r.bytes + kRecordHead + 2u * name_units, number_units, number);
    std::uint8_t alpha[kAlphaWork];
    std::uint16_t alpha_size = 0;
    gsm_ucs2_to_alpha_id(name, alpha, &alpha_size);
    char text[256];
    ucs2_to_ascii(text, number, 255);

    std::uint8_t sizes[20];
    sim_cache_file_sizes_get(sizes);
    std::uint16_t difference = 0;
    if (!gsm_alpha_id_fits(sizes[kFsOwnAlpha], alpha, &difference)) {
        a[3] = kStatusNameTooLong;
        Reply(r, a, 4);
        return 0;
    }
    Service* s = r.service;
    sim_srv_request_free(r.bytes);
    if (!s->queue || !ooc_send(s->queue, REQMSGQUEUE_PARK, ooc_ptr(r.proxy), kOwnWriteKey, ooc_ptr(a))) {
        a[3] = MemoryProblem();
        sim_srv_answer_send(s, r.proxy, a, 4);
        return 0;
    }
    const std::size_t text_size = std::strlen(text) + 1;
    auto* number_copy = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(text_size)));
    auto* alpha_copy = static_cast<std::uint8_t*>(os_block_alloc(alpha_size));
    const bool copied = number_copy && alpha_copy;
    if (copied) {
        std::memcpy(number_copy, text, text_size);
        std::memcpy(alpha_copy, alpha, alpha_size);
    }
    if (!copied || !g_upl.number(SIM_UPL_MSISDN_WRITE, location, number_copy, alpha_copy)) {
        if (number_copy) os_block_dealloc(number_copy);
        if (alpha_copy) os_block_dealloc(alpha_copy);
        void* proxy = Unpark(s->queue, a);
        a[3] = MemoryProblem();
        sim_srv_answer_send(s, proxy, a, 4);
    }
    return 0;
}

OocWord Net_OwnWriteAnswer(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    auto* s = static_cast<Service*>(o);
    if (!s->queue) return 0;
    std::uint8_t* a = nullptr;
    void* proxy = ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&a), kOwnWriteKey));
    if (!a) return 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause), &a[3], nullptr);
    sim_srv_answer_send(s, proxy, a, 4);
    return 0;
}

// Own-number read: the answer, with the read's buffers behind its record
// room, parked until 0x0720; the upper layer has filled the buffers when
// the synchronous request returns.
OocWord Net_OwnRead(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kRecordLocationAt + 2, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kOwnReadBlock, kOwnReadAnswerId);
    if (!a) {
        Reply(r, nullptr, kRecordHead);
        return 0;
    }
    a[4] = r.bytes[kRecordLocationAt];
    a[5] = r.bytes[kRecordLocationAt + 1];
    const auto location = static_cast<std::uint16_t>(a[4] << 8 | a[5]);
    if (location > 255) {
        a[3] = kStatusBadLocation;
        Reply(r, a, kRecordHead);
        return 0;
    }
    Service* s = r.service;
    sim_srv_request_free(r.bytes);
    std::memset(a + kOwnAlphaAt, 0xFF, SIM_SRV_OWN_ALPHA_ROOM);
    if (!s->queue || !ooc_send(s->queue, REQMSGQUEUE_PARK, ooc_ptr(r.proxy), kOwnReadKey, ooc_ptr(a))) {
        a[3] = MemoryProblem();
        sim_srv_answer_send(s, r.proxy, a, kRecordHead);
        return 0;
    }
    g_upl.msisdn_read(location, a + kOwnNumberAt, a + kOwnAlphaAt);
    return 0;
}

OocWord Net_OwnReadAnswer(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    auto* s = static_cast<Service*>(o);
    if (!s->queue) return 0;
    std::uint8_t* a = nullptr;
    void* proxy = ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&a), kOwnReadKey));
    if (!a) return 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause), &a[3], nullptr);
    std::uint8_t name_units = 0, number_units = 0;
    if (a[3] == kStatusOk) {
        gsm_ucs2 name[kOwnAlphaDecoded + 1];
        gsm_alpha_id_to_ucs2(a + kOwnAlphaAt, kOwnAlphaDecoded, name);
        char text[SIM_SRV_OWN_NUMBER_ROOM];
        std::memcpy(text, a + kOwnNumberAt, sizeof text);
        text[sizeof text - 1] = 0;
        ucs2_char number[SIM_SRV_OWN_NUMBER_ROOM];
        ucs2_from_ascii(number, text, SIM_SRV_OWN_NUMBER_ROOM - 1);
        name_units = static_cast<std::uint8_t>(gsm_ucs2_length(name) + 1);
        number_units = static_cast<std::uint8_t>(ucs2_strlen(number) + 1);
        PutBigEndian(a + kRecordHead, name, name_units);
        PutBigEndian(a + kRecordHead + 2u * name_units, number, number_units);
    }
    a[8] = name_units;
    a[9] = number_units;
    sim_srv_answer_send(s, proxy, a, static_cast<std::uint16_t>(kRecordHead + 2u * (name_units + number_units)));
    return 0;
}

const OocEvent kNetworkEvents[] = {
    {0x3360, Net_Home},           {0x3361, Net_PlmnList}, {0x3362, Net_PlmnTop},
    {0x3363, Net_OwnWrite},       {0x3364, Net_OwnWriteAnswer},
    {0x3365, Net_OwnRead},        {0x3366, Net_OwnReadAnswer},
    {0, nullptr},
};

// ---- NVTMem ----

constexpr std::uint8_t kNvtReadAnswerId = 0x5D;
constexpr std::uint8_t kNvtWriteAnswerId = 0x5B;
constexpr std::uint8_t kNvtClearRequest = 0x5E;
constexpr std::uint16_t kNvtAnswer = 5;
// What a read of a byte never written gives: the toolkit's confirmation on.
constexpr std::uint8_t kNvtUnreadByte = 1;

std::uint8_t NvtStore(std::uint8_t value) {
    const bool ok = pmm_record_write(SIM_SRV_PMM_GROUP, SIM_SRV_NVT_RECORD, &value, 1) == PMM_OK;
    return ok ? kStatusOk : kStatusMemory;
}

OocWord Nvt_Read(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, kHeaderBytes, &r)) return 0;
    std::uint8_t* a = NewAnswer(r.bytes, kNvtAnswer, kNvtReadAnswerId);
    if (a) {
        std::uint8_t value = 0;
        const bool ok = pmm_record_read(SIM_SRV_PMM_GROUP, SIM_SRV_NVT_RECORD, 0, 1, &value) == PMM_OK;
        a[3] = ok ? kStatusOk : kStatusMemory;
        a[4] = ok ? value : kNvtUnreadByte;
    }
    Reply(r, a, kNvtAnswer);
    return 0;
}

OocWord Nvt_Write(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Request r;
    if (!Accept(o, a1, a2, 5, &r)) return 0;
    const std::uint8_t status = NvtStore(r.bytes[4]);
    sim_srv_status_ind(r.service, SIM_SRV_NVT_IND_TYPE, status);
    std::uint8_t* a = NewAnswer(r.bytes, kNvtAnswer, kNvtWriteAnswerId);
    if (a) a[3] = status;
    Reply(r, a, kNvtAnswer);
    return 0;
}

// The clear comes as request 0x5E of resource 9, which this service owns,
// or as a message of resource 0x30 that the server frees after the call.
OocWord Nvt_Clear(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* s = static_cast<Service*>(o);
    const std::uint8_t status = NvtStore(0);
    sim_srv_status_ind(s, SIM_SRV_NVT_IND_TYPE, status);
    std::uint8_t* message = ooc_as<std::uint8_t>(a2);
    const bool own = message && kmf_payload_available(message) > 1 && message[1] == kNvtClearRequest;
    if (own) {
        void* proxy = ooc_as<void>(a1);
        sim_srv_request_free(message);
        if (proxy) ooc_send0(proxy, CL_RELEASE);
    }
    return 0;
}

const OocEvent kNvtEvents[] = {{0x3A10, Nvt_Read}, {0x3A11, Nvt_Write}, {0x3A12, Nvt_Clear}, {0, nullptr}};

}  // namespace

const OocClass SimImsi_Class = {&SimImsi_Class, &Service_Class, kImsiEvents, 0, sizeof(Service), "SimImsi"};
const OocClass SimServiceTable_Class = {&SimServiceTable_Class, &Service_Class, kSstEvents, 0, sizeof(Service),
                                        "SimServiceTable"};
const OocClass SimServiceProviderName_Class = {&SimServiceProviderName_Class, &Service_Class, kSpnEvents, 0,
                                               sizeof(Service), "SimServiceProviderName"};
const OocClass SimPreferredLanguage_Class = {&SimPreferredLanguage_Class, &Service_Class, kLpEvents, 0,
                                             sizeof(Service), "SimPreferredLanguage"};
const OocClass SimDataSizes_Class = {&SimDataSizes_Class, &Service_Class, kSizesEvents, 0, sizeof(Service),
                                     "SimDataSizes"};
const OocClass Network_Class = {&Network_Class, &Service_Class, kNetworkEvents, 0, sizeof(Service), "Network"};
const OocClass NVTMem_Class = {&NVTMem_Class, &Service_Class, kNvtEvents, 0, sizeof(Service), "NVTMem"};

void srv_card_data_install() {
    sim_srv_service_install(S::SimImsi, &SimImsi_Class);
    sim_srv_service_install(S::SimServiceTable, &SimServiceTable_Class);
    sim_srv_service_install(S::SimServiceProviderName, &SimServiceProviderName_Class);
    sim_srv_service_install(S::SimPreferredLanguage, &SimPreferredLanguage_Class);
    sim_srv_service_install(S::SimDataSizes, &SimDataSizes_Class);
    sim_srv_service_install(S::Network, &Network_Class);
    sim_srv_service_install(S::NVTMem, &NVTMem_Class);
}

void srv_card_data_upl_set(const SrvCardDataUpl* senders) {
    g_upl.number = senders && senders->number ? senders->number : kDefaultUpl.number;
    g_upl.msisdn_read = senders && senders->msisdn_read ? senders->msisdn_read : kDefaultUpl.msisdn_read;
    g_upl.network_value = senders && senders->network_value ? senders->network_value : kDefaultUpl.network_value;
}

// ---- The own number list's information ----

int sim_list109_info_get(std::uint8_t* out) {
    std::memset(out, 0, SIM_LIST109_INFO_SIZE);
    // Set by the upper layer's task while it reads the card.
    os_irq_disable();
    const UplGeometry geometry = upl_msisdn_geometry();
    os_irq_enable();
    out[3] = geometry.count;
    out[4] = geometry.record_length >= 14 ? static_cast<std::uint8_t>(geometry.record_length - 14) : 0;
    return 1;
}
