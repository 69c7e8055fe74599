/*
 * Serves SMS memory requests from a few scripted flags and counters instead of a store. MessageIn
 * copies each payload into g_requests, builds a reply from the flags and sends it back to the
 * requester. Tests set the flags and read the record through the functions at the end, under the
 * same g_lock, while the indications go out through the single object g_memory without that lock.
 * sms_memory_peer_create comes first, since it resets this state and registers the object.
 */
#include "sms_memory_peer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "os_hw.h"
#include "sms_mem_msg.h"

// Declared ahead because Construct passes the class to ooc_send_super before its definition.
extern const OocClass SmsMemoryPeer_Class;

namespace {

ConnLayer g_memory;
std::mutex g_lock;
std::vector<SmsMemoryPeerRequest> g_requests;
bool g_sim_full = false, g_phone_full = false;
std::uint8_t g_status_result = SMS_MEM_DONE;
std::uint16_t g_next_location[3] = {1, 1, 1};  // per memory named: any, SIM, phone

// The zero fill matters: the reply builders set only some of the fields. `n` must be at least 2.
std::uint8_t* NewMessage(std::size_t n, std::uint8_t tid, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return nullptr;
    std::memset(m, 0, n);
    m[0] = tid;
    m[1] = id;
    return m;
}

// The two memory-status sub-blocks (SIM, then phone) at `out`.
void StatusBlocks(std::uint8_t* out, bool sim_full, bool phone_full) {
    // Needs a zeroed buffer with room for two sub-blocks. A full memory reports 10 used of 10, one
    // with room 0 of 10.
    const std::uint8_t memories[2] = {SMS_MEMORY_SIM, SMS_MEMORY_PHONE};
    const bool full[2] = {sim_full, phone_full};
    for (int i = 0; i < 2; ++i) {
        auto* sb = reinterpret_cast<SmsMemStatusSb*>(out + i * SMS_MEM_STATUS_SB_LENGTH);
        sb->id = SMS_MEM_SB_MEMORY_STATUS;
        sb->length = SMS_MEM_STATUS_SB_LENGTH;
        sb->memory = memories[i];
        sb->capacity[1] = 10;
        sb->used[1] = full[i] ? 10 : 0;
        sb->full = full[i] ? 1 : 0;
    }
}

// The write reply: a location from 1 in the memory named, or result 3 with
// both memory-status sub-blocks when that memory is full.
std::uint8_t* WriteReply(const std::uint8_t* p, std::size_t n) {
    // Bytes a short request lacks are taken as 0, so a missing memory byte means any memory.
    const std::uint8_t memory = n > 2 ? p[2] : 0;
    bool sim = false, phone = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        sim = g_sim_full;
        phone = g_phone_full;
    }
    // With only the SIM full, a write naming memory 0 still succeeds; one naming the SIM gets the
    // full reply.
    const bool full = memory == SMS_MEMORY_SIM ? sim : memory == SMS_MEMORY_PHONE ? phone : sim && phone;
    const std::size_t size = SMS_MEM_REPLY_FIXED_LENGTH + (full ? 2 * SMS_MEM_STATUS_SB_LENGTH : 0);
    std::uint8_t* m = NewMessage(size, n > 0 ? p[0] : 0, SMS_MEM_WRITE_RESP);
    if (!m) return nullptr;
    auto* r = reinterpret_cast<SmsMemWriteResp*>(m);
    r->memory = memory;
    r->folder = n > 3 ? p[3] : 0;
    r->status = n > 6 ? p[6] : 0;
    if (full) {
        r->result = SMS_MEM_FULL;
        r->count = 2;
        StatusBlocks(m + SMS_MEM_REPLY_FIXED_LENGTH, sim, phone);
    } else {
        // Memory values above 2 share counter 0. A full memory leaves its counter alone, and the
        // number goes out high byte first: location 300 becomes 0x01, 0x2C.
        const std::uint16_t location = g_next_location[memory < 3 ? memory : 0]++;
        r->result = SMS_MEM_DONE;
        r->location[0] = static_cast<std::uint8_t>(location >> 8);
        r->location[1] = static_cast<std::uint8_t>(location);
    }
    return m;
}

std::uint8_t* StatusReply(const std::uint8_t* p, std::size_t n) {
    bool sim = false, phone = false;
    std::uint8_t result = SMS_MEM_DONE;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        sim = g_sim_full;
        phone = g_phone_full;
        result = g_status_result;
    }
    std::uint8_t* m = NewMessage(SMS_MEM_SHORT_LENGTH + 2 * SMS_MEM_STATUS_SB_LENGTH, n > 0 ? p[0] : 0,
                                 SMS_MEM_STATUS_RESP);
    if (!m) return nullptr;
    // Both sub-blocks follow even when the scripted result is an error.
    m[2] = result;
    m[3] = 2;
    StatusBlocks(m + SMS_MEM_SHORT_LENGTH, sim, phone);
    return m;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    void* sender = ooc_as<void>(a1);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::size_t n = kmf_payload_available(p);
    {
        // Recorded before the answer is sent, so a test that has seen the reply also finds the
        // request. The bytes are copied because `p` is freed below.
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back({key, std::vector<std::uint8_t>(p, p + n), os_hw_time_ms_get()});
    }
    std::uint8_t* answer = nullptr;
    if (key >> 8 == SMS_MEMORY_PEER_RESOURCE && n >= 2) {
        if (p[1] == SMS_MEM_WRITE_REQ) {
            answer = WriteReply(p, n);
        } else if (p[1] == SMS_MEM_STATUS_REQ) {
            answer = StatusReply(p, n);
        } else if (p[1] % 2 == 0 && p[1] <= SMS_MEM_LAST_REQ) {
            // Reached by the other even ids up to SMS_MEM_LAST_REQ; odd or higher ids are recorded
            // but get no answer.
            answer = NewMessage(sizeof(SmsNotSupported), p[0], SMS_COMMON);
            if (answer) sms_server_not_supported_fill(reinterpret_cast<SmsNotSupported*>(answer), p[0], p[1], 0);
        }
    }
    if (answer) {
        if (sender)
            ConnLayer_SendWithResource(sender, o, SMS_MEMORY_PEER_RESOURCE, answer);
        else
            CM_KMFMes_Free(answer);
    }
    // Freed last, as the replies still read the transaction id and fields from it.
    CM_KMFMes_Free(p);
    return 0;
}

// Takes over `m`: it is freed here when the peer is unregistered, otherwise handed to the manager.
void Indicate(std::uint8_t* m) {
    if (!m) return;
    if (g_memory.app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        CM_KMFMes_Free(m);
        return;
    }
    CM_ComMgr_SendIndWithResource(&g_memory, SMS_MEMORY_PEER_RESOURCE, m);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SmsMemoryPeer_Class, o, id, a1, a2, a3);
    // `a2` is the object number given to ooc_new. If registration returns 0, the object is
    // returned without being set ready.
    if (CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), SMS_MEMORY_PEER_RESOURCE) == 0) return ooc_ptr(o);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

const OocEvent kTable[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass SmsMemoryPeer_Class = {&SmsMemoryPeer_Class, &ConnLayer_Class, kTable, 2, sizeof(ConnLayer),
                                      "SmsMemoryPeer"};

void sms_memory_peer_create(std::uint16_t object) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.clear();
        g_sim_full = g_phone_full = false;
        g_status_result = SMS_MEM_DONE;
        for (std::uint16_t& l : g_next_location) l = 1;
    }
    // The same storage serves every creation, so it is blanked and marked unregistered before
    // construction.
    g_memory = ConnLayer{};
    g_memory.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&SmsMemoryPeer_Class, &g_memory, object, 0);
}

std::vector<SmsMemoryPeerRequest> sms_memory_peer_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void sms_memory_peer_full_set(bool sim, bool phone) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sim_full = sim;
    g_phone_full = phone;
}

void sms_memory_peer_status_result_set(std::uint8_t result) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Stays in force for later status replies until set again or the peer is recreated.
    g_status_result = result;
}

void sms_memory_peer_erased_indicate(const std::vector<std::uint8_t>& bytes) {
    // The first two bytes are read as transaction and message id, so anything shorter is replaced
    // by the default.
    const std::vector<std::uint8_t> b = bytes.size() >= 2 ? bytes : std::vector<std::uint8_t>{0, SMS_MEM_ERASED_IND, 0, 0};
    std::uint8_t* m = NewMessage(b.size(), b[0], b[1]);
    if (m) std::memcpy(m, b.data(), b.size());
    Indicate(m);
}

void sms_memory_peer_ready_indicate() { Indicate(NewMessage(SMS_MEM_SHORT_LENGTH, 0, SMS_MEM_READY_IND)); }
