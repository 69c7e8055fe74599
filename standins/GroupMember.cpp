#include "GroupMember.h"

#include <atomic>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

extern const OocClass GroupMember_Class;

namespace {

// One instance per object number; the number identifies the object on the
// device, so no two tasks share an instance.
constexpr unsigned kNumbers = 0x400;
ConnLayer g_members[kNumbers];
std::atomic<unsigned> g_messages[kNumbers];

// A message for a member that is not there yet: counted and answered as
// the framework answers a message for an object that does not exist (the
// undeliverable notice), so the sender goes on as it would without it.
OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    ++g_messages[static_cast<ConnLayer*>(o) - g_members];
    auto* payload = ooc_as<std::uint8_t>(a2);
    cm_undeliverable(payload - KMF_HEADER_SIZE);
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass GroupMember_Class = {&GroupMember_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                    "GroupMember"};

void group_member_standin_create(std::uint16_t object) {
    const unsigned number = object & 0x3FFu;
    ConnLayer& member = g_members[number];
    if (member.cls == &GroupMember_Class && member.app_index != COMMMGR_NOT_REGISTERED_INDEX) return;
    member = ConnLayer{&GroupMember_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&member, static_cast<std::uint16_t>(number), 0) == 0) member = ConnLayer{};
}

bool group_member_standin_registered(std::uint16_t object) {
    const ConnLayer& member = g_members[object & 0x3FFu];
    return member.cls == &GroupMember_Class && member.app_index != COMMMGR_NOT_REGISTERED_INDEX;
}

unsigned group_member_standin_messages(std::uint16_t object) { return g_messages[object & 0x3FFu].load(); }
