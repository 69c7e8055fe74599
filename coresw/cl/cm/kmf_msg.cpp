#include "kmf_msg.h"

#include <algorithm>

#include "cm_commgr.h"
#include "os_mem.h"

namespace {

std::uint8_t* InitMessage(std::uint8_t* block, std::uint32_t n) {
    if (!block) return nullptr;
    std::memset(block, 0, KMF_HEADER_SIZE);
    std::uint8_t* payload = block + KMF_HEADER_SIZE;
    CM_KMFMes_SetLength(payload, static_cast<std::uint16_t>(n));
    payload[KMF_TRANSACTION_ID] = 0;
    return payload;
}

}  // namespace

// The kernel's registry of live blocks keeps each block's requested size.
std::uint8_t* kmf_block_alloc(std::uint32_t total_bytes, bool wait) {
    void* block = wait ? os_block_alloc(total_bytes) : os_block_alloc_no_wait(total_bytes);
    return static_cast<std::uint8_t*>(block);
}

void kmf_block_free(void* header) {
    if (header) os_block_dealloc(header);
}

std::uint32_t kmf_block_size(const void* header) { return os_block_requested_size(header); }

bool kmf_length_valid(const void* header) {
    const auto* h = static_cast<const KMF_HEADER*>(header);
    std::uint16_t length;
    std::memcpy(&length, &h->length, sizeof length);
    if (length < 2) return false;
    const std::uint32_t size = kmf_block_size(header);
    return size == 0 || std::uint32_t{length} + 6 <= size;
}

std::uint32_t kmf_payload_available(const std::uint8_t* payload) {
    const std::uint8_t* header = payload - KMF_HEADER_SIZE;
    std::uint16_t length;
    std::memcpy(&length, header + 4, sizeof length);
    std::uint32_t n = length >= 2 ? length - 2u : 0u;
    const std::uint32_t size = kmf_block_size(header);
    if (size != 0) n = size <= KMF_HEADER_SIZE ? 0 : std::min(n, size - std::uint32_t{KMF_HEADER_SIZE});
    return n;
}

std::uint8_t* CM_KMFMes_Alloc(std::uint32_t n) { return InitMessage(kmf_block_alloc(n + KMF_HEADER_SIZE, true), n); }

std::uint8_t* CM_KMFMes_AllocNoWait(std::uint32_t n) {
    return InitMessage(kmf_block_alloc(n + KMF_HEADER_SIZE, false), n);
}

void CM_KMFMes_Free(std::uint8_t* payload) {
    if (!payload || payload == CM_ComMgr_CurrentIndication()) return;
    kmf_block_free(payload - KMF_HEADER_SIZE);
}

std::uint8_t* CM_KMFMes_Keep(std::uint8_t* payload) {
    if (!payload || payload != CM_ComMgr_CurrentIndication()) return payload;
    const std::uint32_t total = CM_KMFMes_Header(payload)->length + 6u;
    const std::uint32_t size = kmf_block_size(payload - KMF_HEADER_SIZE);
    std::uint8_t* copy = kmf_block_alloc(total, true);
    if (!copy) return nullptr;
    std::memset(copy, 0, total);
    std::memcpy(copy, payload - KMF_HEADER_SIZE, size != 0 ? std::min(size, total) : total);
    return copy + KMF_HEADER_SIZE;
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
