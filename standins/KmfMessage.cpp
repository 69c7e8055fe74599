// Stand-in for the framework's KMF message allocation (kmf_msg.h): blocks of
// phone memory, without the communication manager's indication rules.
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {
std::uint8_t* Init(void* block, std::uint32_t n) {
    if (!block) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(block);
    std::memset(bytes, 0, KMF_HEADER_SIZE);
    std::uint8_t* payload = bytes + KMF_HEADER_SIZE;
    CM_KMFMes_SetLength(payload, static_cast<std::uint16_t>(n));
    payload[KMF_TRANSACTION_ID] = 0;
    return payload;
}
}  // namespace

std::uint8_t* CM_KMFMes_Alloc(std::uint32_t n) { return Init(os_block_alloc(n + KMF_HEADER_SIZE), n); }

std::uint8_t* CM_KMFMes_AllocNoWait(std::uint32_t n) {
    return Init(os_block_alloc_no_wait(n + KMF_HEADER_SIZE), n);
}

void CM_KMFMes_Free(std::uint8_t* payload) {
    if (payload) os_block_dealloc(payload - KMF_HEADER_SIZE);
}

std::uint16_t CM_KMFMes_SetLength(std::uint8_t* payload, std::uint16_t n) {
    const auto length = static_cast<std::uint16_t>(n + 2);
    std::memcpy(payload - KMF_HEADER_SIZE + 4, &length, sizeof length);
    return length;
}

std::uint16_t CM_KMFMes_GetLength(const std::uint8_t* payload) {
    std::uint16_t length;
    std::memcpy(&length, payload - KMF_HEADER_SIZE + 4, sizeof length);
    return static_cast<std::uint16_t>(length - 2);
}
