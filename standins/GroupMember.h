// Stand-in for the members of the start-up groups of the phone's first
// power states (normal, charging, alarm) whose objects are not built yet:
// the start tables name it for each such object number. It registers an
// object under the number, with no resource, that completes its start at
// once, so that every group of those states can be created and activated;
// each message it is sent gets the undeliverable notice of an object that
// is not there. A start table entry goes when its object lands.
#pragma once

#include <cstdint>

#include "cm_commgr.h"

// Registers the member `object` in the running task; while it is
// registered a second call does nothing.
void group_member_standin_create(std::uint16_t object);
// Whether the stand-in created `object` and it is still registered (tests).
bool group_member_standin_registered(std::uint16_t object);
// How many messages the member `object` has been sent.
unsigned group_member_standin_messages(std::uint16_t object);

// The start-table entry of such a member.
constexpr CM_StartEntry group_member_standin_entry(std::uint16_t object) {
    return {object, 0, group_member_standin_create};
}
