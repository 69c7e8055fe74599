#include "group_starter.h"

#include <vector>

#include "cm_group.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"

namespace {

GroupStarterConfig g_config{nullptr, 0, nullptr, nullptr};

// The task's start message is no group answer; the rest goes to the
// configured handler.
int Foreign(SimWord w) {
    if (w == OS_START_MSG) return 1;
    return g_config.other ? g_config.other(w) : 0;
}

}  // namespace

void group_starter_configure(const GroupStarterConfig& config) { g_config = config; }

void GROUP_STARTER_TASK_entry() {
    CM_Group_SetForeignHandler(Foreign);
    std::vector<int> results;
    for (unsigned i = 0; i < g_config.count; ++i) {
        CM_Group* g = CM_Group_Create(nullptr, g_config.groups[i]);
        results.push_back(g ? CM_Group_Activate(g) : -1);
    }
    if (g_config.done) g_config.done(results.data(), static_cast<unsigned>(results.size()));
    for (;;) {
        const SimWord w = os_msg_receive();
        if (Foreign(w)) continue;
        if (w > 355 && os_block_known(reinterpret_cast<void*>(w))) kmf_block_free(reinterpret_cast<void*>(w));
    }
}
