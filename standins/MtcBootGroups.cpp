#include "MtcBootGroups.h"

#include "PowerOnApp.h"
#include "cm_group.h"
#include "mtc.h"

namespace {

constexpr std::uint16_t kEnergyCm = 11, kCoreHiCm = 14, kCoreLoCm = 10, kUiCm = 17;
const std::uint16_t kEnergy[] = {0x23};
const std::uint16_t kCoreHi[] = {0x1D /* time server */, MTC_SERVER_OBJECT};
const std::uint16_t kCoreLo[] = {0x26 /* info server */, 0x2B /* light server */};
const std::uint16_t kUi[] = {POWER_ON_APP_STANDIN_OBJECT};
const CM_GroupCm kBasicCms[] = {
    {kEnergyCm, kEnergy, 1}, {kCoreHiCm, kCoreHi, 2}, {kCoreLoCm, kCoreLo, 2}, {kUiCm, kUi, 1}};
const CM_GroupInfo kBasic = {1, kBasicCms, 4, "BASIC"};
const CM_GroupInfo* g_table[CM_GROUP_COUNT];

// Group 2 is the accessory server's own.
const std::uint16_t kList[] = {1, 2, 16, 0xFFFF};
const std::uint16_t* const kLists[MTC_STATE_COUNT] = {kList, kList, kList, kList, kList, kList, kList,
                                                      kList, kList, kList, kList, kList, kList};

}  // namespace

void mtc_boot_groups_install() {
    for (unsigned i = 0; i < CM_GROUP_COUNT; ++i) g_table[i] = cm_group_arr[i];
    g_table[1] = &kBasic;
    CM_Group_TableUse(g_table, CM_GROUP_COUNT);
    mtc_state_lists_use(kLists);
}
