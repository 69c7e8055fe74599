// Stand-in for the members of group 16 ("UI_BEFORE_SELKA") besides the
// panel server and the UI services: objects 115, 116, 118 and 120 of the UI
// task and 58 of the core low task, which register and complete their start
// at once. Each is deleted by the issue that builds its object.
#pragma once

#include <cstdint>

void group16_member_standin_create(std::uint16_t object);
