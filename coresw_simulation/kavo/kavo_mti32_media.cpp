// The link layer's medium towards the test tools (media 0x1D): always ready;
// what the phone sends to it is dropped. Tools get messages only through the
// tool link's forward call.
#include "os_mem.h"
#include "zn.h"

namespace {
bool kavo_mti32_media_ready() { return true; }
std::uint8_t kavo_mti32_media_send(std::uint8_t* message) {
    os_block_dealloc(message);
    return 0;
}
}  // namespace

extern const zn_media_module zn_media_socket = {ZN_MEDIA_SOCKET, 3, nullptr, kavo_mti32_media_send,
                                                kavo_mti32_media_ready, nullptr, nullptr, nullptr};
