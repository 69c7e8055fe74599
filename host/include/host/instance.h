// The emulator instance id: set by the host before the phone is powered on,
// read by the services that keep per-instance data (permanent memory).
#pragma once

#include <cstdint>

namespace host {

void instance_id_set(std::int64_t id);
// 0 until the host sets one.
std::int64_t instance_id_get();

}  // namespace host
