/*
 * Lays each message out as prefix, KMF header and payload in one heap block and hands out the
 * payload's address, so the functions given a payload step back over both parts to reach the
 * length or the block.
 */
#include "plain_heap.h"

#include <cstdlib>
#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {
// Before the header: the payload length the block was made for.
constexpr std::size_t kPrefix = 16;
}  // namespace

// Size 0 asks for one byte, since malloc(0) may return null.
void* os_block_alloc(std::uint32_t size) { return std::malloc(size ? size : 1); }
void os_block_dealloc(void* block) { std::free(block); }

std::uint8_t* CM_KMFMes_Alloc(std::uint32_t n) {
    auto* b = static_cast<std::uint8_t*>(std::calloc(1, kPrefix + KMF_HEADER_SIZE + n));
    std::memcpy(b, &n, sizeof n);
    return b + kPrefix + KMF_HEADER_SIZE;
}
std::uint8_t* CM_KMFMes_AllocNoWait(std::uint32_t n) { return CM_KMFMes_Alloc(n); }
void CM_KMFMes_Free(std::uint8_t* payload) { fuzz_message_free(payload); }
std::uint16_t CM_KMFMes_SetLength(std::uint8_t* payload, std::uint16_t n) {
    // Rewrites the recorded length only; the block keeps its size, so n must not exceed what was
    // allocated.
    std::uint32_t size = n;
    std::memcpy(payload - KMF_HEADER_SIZE - kPrefix, &size, sizeof size);
    return static_cast<std::uint16_t>(n + 2);
}
std::uint32_t kmf_payload_available(const std::uint8_t* payload) {
    std::uint32_t n;
    std::memcpy(&n, payload - KMF_HEADER_SIZE - kPrefix, sizeof n);
    return n;
}

void fuzz_message_free(std::uint8_t* payload) {
    if (payload) std::free(payload - KMF_HEADER_SIZE - kPrefix);
}

int SimTraceWrite(const char*) { return 0; }
int SimDebugPrintf(const char*, ...) { return 0; }
