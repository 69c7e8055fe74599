#include "host/instance.h"

#include <atomic>

namespace host {

namespace {
std::atomic<std::int64_t> g_instance_id{0};
}

void instance_id_set(std::int64_t id) { g_instance_id.store(id); }
std::int64_t instance_id_get() { return g_instance_id.load(); }

}  // namespace host
