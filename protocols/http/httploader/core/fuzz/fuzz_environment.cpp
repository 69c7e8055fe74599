// What the fuzz targets' loader code finds around it instead of the kernel
// and the HTTP core: the phone's block allocator as plain host blocks of
// exactly the size asked for, so that the address sanitizer sees every read
// past a block (the kernel's own allocator rounds blocks up to their set's
// size), and a core without callbacks for the transactions' stand-in.
#include <cstdint>
#include <cstdlib>

#include "http_core.h"

void* os_block_alloc_no_wait(std::uint32_t length) { return std::malloc(length ? length : 1); }

void os_block_dealloc(void* p) { std::free(p); }

const HttpCoreCallbacks* HTTP_Core_GetCallbacks() { return nullptr; }

// No server to ask a user.
std::uint32_t http_msg_user_interaction_needed(std::uint32_t, HttpCoreTrans*, std::uint8_t, void* record) {
    std::free(record);
    return 0;
}
