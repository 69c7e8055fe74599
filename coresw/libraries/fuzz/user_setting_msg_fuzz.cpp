// Any user-settings request payload (resource 0x1B), as a tool on another
// device may send it: the messages read nothing past the payload and answer
// with the request's transaction id. The store is not loaded (no permanent
// memory), so every path up to the store's own checks runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os_mem.h"
#include "user_setting_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)init;
    if (size < 2) return 0;
    const std::uint8_t* p = data + 1;
    const auto n = static_cast<std::uint32_t>(size - 1);
    std::vector<std::uint8_t> reply;
    switch (data[0] % 3) {
        case 0: reply = user_settings_read_msg(p, n); break;
        case 1: reply = user_settings_write_msg(p, n); break;
        default: reply = user_settings_select_msg(p, n); break;
    }
    if (!reply.empty() && reply[0] != p[0]) std::abort();
    return 0;
}
