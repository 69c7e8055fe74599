#include "SimMessageMemory.h"

#include <algorithm>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "ooc.h"
#include "os_mem.h"
#include "sim_msg.h"
#include "upl_sms.h"

extern const OocClass SimMessageMemoryStandin_Class;

namespace {

const std::uint16_t kEvents[] = {SIM_EV_SMS_6C, SIM_EV_SMS_STORAGE, SIM_EV_SMS_WRITE, SIM_EV_SMS_STATUS,
                                 SIM_EV_SMS_75, SIM_EV_SMS_7A,      SIM_EV_SMS_7B,    0};
const std::uint16_t* const kSubscriptions[] = {kEvents, nullptr};

ConnLayer g_memory;
std::mutex g_lock;
std::vector<SimMessageMemorySeen> g_seen;

// The image a block holds (no more than the block), which is freed.
std::vector<std::uint8_t> Take(SimWord word) {
    auto* block = reinterpret_cast<std::uint8_t*>(word);
    std::vector<std::uint8_t> bytes;
    if (!block) return bytes;
    const std::size_t n = std::min<std::size_t>(UPL_SMS_IMAGE, os_block_requested_size(block));
    bytes.assign(block, block + n);
    os_block_dealloc(block);
    return bytes;
}

OocWord Event(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    SimMessageMemorySeen seen{id, a1, a2, {}};
    if (id == SIM_EV_SMS_STORAGE) seen.image = Take(a2);
    if (id == SIM_EV_SMS_7B) seen.image = Take(a1);
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back(std::move(seen));
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&SimMessageMemoryStandin_Class, o, id, a1, a2, a3);
    if (CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0) == 0) return ooc_ptr(o);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

const OocEvent kTable[] = {
    {OOC_CONSTRUCT, Construct}, {SIM_EV_SMS_6C, Event}, {SIM_EV_SMS_STORAGE, Event}, {SIM_EV_SMS_WRITE, Event},
    {SIM_EV_SMS_STATUS, Event}, {SIM_EV_SMS_75, Event}, {SIM_EV_SMS_7A, Event},      {SIM_EV_SMS_7B, Event},
    {0, nullptr},
};

}  // namespace

const OocClass SimMessageMemoryStandin_Class = {&SimMessageMemoryStandin_Class, &ConnLayer_Class, kTable, 8,
                                                sizeof(ConnLayer), "SIMMessageMemoryStandin"};

void sim_message_memory_standin_create(std::uint16_t object) {
    sim_message_memory_clear();
    g_memory = ConnLayer{};
    g_memory.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&SimMessageMemoryStandin_Class, &g_memory, object, 0);
}

std::vector<SimMessageMemorySeen> sim_message_memory_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

std::vector<SimMessageMemorySeen> sim_message_memory_seen(std::uint16_t id) {
    std::vector<SimMessageMemorySeen> of;
    for (SimMessageMemorySeen& s : sim_message_memory_seen())
        if (s.id == id) of.push_back(std::move(s));
    return of;
}

void sim_message_memory_clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}
