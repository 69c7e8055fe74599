// Stand-in for the state-control task (the core device servers come later).
#include "MtcCtrlTask.h"

#include "PowerOnApp.h"

#include <atomic>
#include <vector>

#include "cm_group.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"

namespace {

// The phone's own start: the basic group (1), then the UI platform's servers
// (group 16, "UI_BEFORE_SELKA"), then the power-on application. Of the basic
// group only the energy management server ("CM_ENERGY": 0x23) and the time
// server ("CM_CORE_HI": 0x1D) are built: the group is created and activated
// with those members alone, since the others' activation would be waited for
// for ever.
const std::uint32_t kBootGroups[] = {1, 16};
constexpr std::uint16_t kEnergyCm = 11;
const std::uint16_t kBasicBuilt[] = {0x23};
constexpr std::uint16_t kCoreHiCm = 14;
const std::uint16_t kCoreHiBuilt[] = {0x1D};
const CM_GroupCm kBasicCms[] = {{kEnergyCm, kBasicBuilt, 1}, {kCoreHiCm, kCoreHiBuilt, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 2, "BASIC"};
void BootDone(const int*, unsigned) { power_on_app_run(); }
MtcStandinConfig g_config{kBootGroups, 2, BootDone, nullptr};

// Only the boot's own list gets the basic group of the built members; a
// configuration of a test's uses the group table as it is.
CM_Group* GroupCreate(std::uint32_t id) {
    if (id != 1 || g_config.groups != kBootGroups) return CM_Group_Create(nullptr, id);
    const CM_GroupInfo* table[CM_GROUP_COUNT];
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) table[i] = cm_group_arr[i];
    table[1] = &kBasic;
    CM_Group_TableUse(table, CM_GROUP_COUNT);
    CM_Group* g = CM_Group_Create(nullptr, id);
    CM_Group_TableUse(nullptr, 0);
    return g;
}
std::atomic<std::uint8_t> g_target_state{1};
std::atomic<std::uint8_t> g_state{1};

// The task's start message is no group answer; the rest goes to the
// configured handler.
int Foreign(SimWord w) {
    if (w == OS_START_MSG) return 1;
    return g_config.other ? g_config.other(w) : 0;
}

}  // namespace

void mtc_standin_configure(const MtcStandinConfig& config) { g_config = config; }

std::uint8_t mtc_state_get() { return g_state; }
void mtc_state_set(std::uint8_t state) { g_state = state; }
std::uint8_t mtc_target_state_get() { return g_target_state; }
void mtc_target_state_set(std::uint8_t state) { g_target_state = state; }

void MTC_CTRL_TASK_entry() {
    CM_Group_SetForeignHandler(Foreign);
    std::vector<int> results;
    for (unsigned i = 0; i < g_config.count; ++i) {
        CM_Group* g = GroupCreate(g_config.groups[i]);
        results.push_back(g ? CM_Group_Activate(g) : -1);
    }
    if (g_config.done) g_config.done(results.data(), static_cast<unsigned>(results.size()));
    for (;;) {
        const SimWord w = os_msg_receive();
        if (Foreign(w)) continue;
        if (w > 355 && os_block_known(reinterpret_cast<void*>(w))) kmf_block_free(reinterpret_cast<void*>(w));
    }
}
