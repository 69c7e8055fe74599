// Object groups and the start-up protocol: the state-control task creates,
// activates, deactivates and deletes groups; every communication manager
// carries the requests out in its own task.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "ooc.h"

constexpr std::uint8_t MAX_NUMBER_OF_CM_STATES = 8;
constexpr std::uint8_t CM_MTC_TASK = 15;  // answers go to this task's mailbox
constexpr std::uint16_t CM_GROUP_ON_DEMAND = 0x8000;

struct CM_GroupCm {
    std::uint16_t cm_object;  // ComMgr_Obj of the communication manager
    const std::uint16_t* members;
    std::uint8_t count;
};

struct CM_GroupInfo {
    std::uint32_t m_identifier;
    const CM_GroupCm* cms;
    std::uint8_t m_nCm;
    const char* name;
};

struct CM_Group {
    SimWord held;  // a message that arrived during a wait, 0 for none
    std::uint8_t active;
    std::uint16_t failed_object;
    std::uint32_t reason;
    const CM_GroupInfo* m_groupInfo;
    std::uint8_t wait[MAX_NUMBER_OF_CM_STATES];
};

struct CM_GroupFailure {
    std::uint16_t object;
    std::uint32_t reason;
};

constexpr unsigned CM_GROUP_COUNT = 39;
extern const CM_GroupInfo* const cm_group_arr[CM_GROUP_COUNT];

// Test seam: a group table of the caller's in place of cm_group_arr (null restores it).
void CM_Group_TableUse(const CM_GroupInfo* const* table, unsigned count);

CM_Group* CM_Group_Create(CM_Group* memory, std::uint32_t group_id);
int CM_Group_Activate(CM_Group* group);
int CM_Group_Deactivate(CM_Group* group);
int CM_Group_Delete(CM_Group* group);
const CM_GroupFailure* CM_Group_FailureInfo(CM_Group* group);
using CM_GroupForeignHandler = int (*)(SimWord message);
void CM_Group_SetForeignHandler(CM_GroupForeignHandler handler);
const char* CM_Group_Name(std::uint32_t group_id);

// Asks the communication manager `target` (its object number) to create an
// object of `cls`; the requester gets event 0xC015 with the result.
void CM_ComMgr_RemoteCreate(void* requester, const OocClass* cls, std::uint32_t argument, std::uint16_t target);
