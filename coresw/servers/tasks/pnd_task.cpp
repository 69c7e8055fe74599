// The phonebook task: PND_MEM_RELEASE_TIMER asks the phonebook server to
// release memory.
#include "PhonebookServer.h"
#include "kmf_params.h"
#include "task_support.h"
#include "tasks.h"

// The task's member of group 4, "SIM" (object 69), is the phonebook server
// on resource 0x03: a stand-in until it is built (it answers the name
// lookups of the WTA telephony controller).
namespace {
const CM_StartEntry kPndStart[] = {
    {PHONEBOOK_SERVER_OBJECT, 0, [](std::uint16_t o) { phonebook_server_standin_create(o); }},
    {0, 0, nullptr}};
}
TASK_COMMGR_INSTANCE_START(g_pnd_commgr, "CM_PND", 18, 1, kPndStart, 0)

namespace {

constexpr os_timer_id kMemReleaseTimer = 111;  // PND_MEM_RELEASE_TIMER
constexpr std::uint8_t kMemReleaseMessage = 55;

void MemoryRelease() {
    kmf_msg_node* node = kmf_msg_node_new(kMemReleaseMessage);
    if (!node) return;
    std::uint8_t* msg = nullptr;
    const int built = kmf_msg_build(node, &msg);
    kmf_msg_node_free(node);
    if (!built || !msg) return;
    ooc_send(phonebook_server_standin_object_get(), PND_SERVER_MEMORY_RELEASE, 3, ooc_ptr(msg), static_cast<OocWord>(-1));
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
