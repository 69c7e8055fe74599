// The phonebook task: its member of group 4, "SIM" (object 69), is the
// phonebook server on resource 0x03 over the configured memories;
// PND_MEM_RELEASE_TIMER has the server end reservations that ran out.
#include "kmf_params.h"
#include "pb_entry.h"
#include "pb_lmem.h"
#include "pb_server.h"
#include "pb_wiring.h"
#include "task_support.h"
#include "tasks.h"

namespace {
// The server looks its memories up in the configured tables, registered
// before it is made; the memories start from their initial state once, at
// the first start of the task's group.
void* PhonebookStart(std::uint16_t object) {
    static bool memories_reset = false;
    if (!memories_reset) {
        pb_lmem_config_reset();
        memories_reset = true;
    }
    pb_wiring_tables_set(&PbMemoryTablesConfig);
    return Phonebook_create(object);
}

const CM_StartEntry kPndStart[] = {
    {PHONEBOOK_SERVER_OBJECT, 0, [](std::uint16_t o) { PhonebookStart(o); }},
    {0, 0, nullptr}};
}  // namespace
TASK_COMMGR_INSTANCE_START(g_pnd_commgr, "CM_PND", 18, 1, kPndStart, 0)

namespace {

constexpr os_timer_id kMemReleaseTimer = 111;  // PND_MEM_RELEASE_TIMER

// PB_RESERVE_TIMER_REQ through the server's request event, with no
// waiting context (-1).
void MemoryRelease() {
    void* server = pnd_server_object_get();
    if (!server) return;
    kmf_msg_node* node = kmf_msg_node_new(PB_RESERVE_TIMER_REQ);
    if (!node) return;
    std::uint8_t* msg = nullptr;
    const int built = kmf_msg_build(node, &msg);
    kmf_msg_node_free(node);
    if (!built || !msg) return;
    ooc_send(server, PND_SERVER_MEMORY_RELEASE, 3, ooc_ptr(msg), static_cast<OocWord>(-1));
}

int PndTimer(std::uint16_t os_timer) {
    if (os_timer == kMemReleaseTimer) MemoryRelease();
    return 1;
}

}  // namespace

void PND_TASK_entry() {
    static const CM_TaskLoopConfig config = {&g_pnd_commgr, nullptr, 0, PndTimer, nullptr, tasks::commgr_trace};
    CM_TaskLoop_Run(config);
}
