/*
 * Registers a plain connection-layer object, without a resource, for an object number found in a
 * fixed table; any other number does nothing.
 */
#include "Group16Members.h"

#include "cm_commgr.h"
#include "cm_connlayer.h"

namespace {
const OocEvent kEvents[] = {{0, nullptr}};
const OocClass Group16Member_Class = {&Group16Member_Class, &ConnLayer_Class, kEvents, 0, sizeof(ConnLayer),
                                      "Group16Member"};
// The position here is also the index into g_members, so each number has its own instance: 116
// uses g_members[2].
constexpr std::uint16_t kMembers[] = {58, 115, 116, 118, 120};
ConnLayer g_members[sizeof kMembers / sizeof kMembers[0]];
}  // namespace

void group16_member_standin_create(std::uint16_t object) {
    for (unsigned i = 0; i < sizeof kMembers / sizeof kMembers[0]; ++i) {
        if (kMembers[i] != object) continue;
        g_members[i] = ConnLayer{&Group16Member_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        CM_ComMgr_Register(&g_members[i], object, 0);
    }
}
