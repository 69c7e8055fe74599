// The list under the server's request and outgoing queues: element pointers
// in arrival order.
#pragma once

#include <cstdint>

#include "SimTypes.h"

void* sim_srv_list_new();
// Frees the list's nodes, not its elements.
void sim_srv_list_free(void* list);
// False when no node could be had (the element stays the caller's).
bool sim_srv_list_append(void* list, void* element);
// Removes and returns the first element for which `match` is true, or null.
void* sim_srv_list_take(void* list, bool (*match)(void* element, SimWord user), SimWord user);
std::uint16_t sim_srv_list_count(const void* list);
