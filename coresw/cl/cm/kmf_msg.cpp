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
    zn_tid_set(block, 0);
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
    const auto* h = static_cast<const std::uint8_t*>(header);
    if (zn_length(h) < 2) return false;
    const std::uint32_t size = kmf_block_size(header);
    return size == 0 || zn_size(h) <= size;
}

std::uint32_t kmf_payload_available(const std::uint8_t* payload) {
    const std::uint8_t* header = payload - KMF_HEADER_SIZE;
    const std::uint16_t length = zn_length(header);
    std::uint32_t n = length >= 2 ? length - 2u : 0u;
    const std::uint32_t size = kmf_block_size(header);
    if (size != 0) n = size <= KMF_HEADER_SIZE ? 0 : std::min(n, size - std::uint32_t{KMF_HEADER_SIZE});
    return n;
}

std::uint8_t* kmf_message_new(std::uint32_t bytes, bool wait, std::uint8_t resource, std::uint8_t media) {
    std::uint8_t* m = kmf_block_alloc(bytes, wait);
    if (!m) return nullptr;
    std::memset(m, 0, bytes);
    zn_media_set(m, media);
    zn_resource_set(m, resource);
    zn_size_set(m, bytes);
    return m;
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
    const std::uint32_t total = zn_size(payload - KMF_HEADER_SIZE);
    const std::uint32_t size = kmf_block_size(payload - KMF_HEADER_SIZE);
    std::uint8_t* copy = kmf_block_alloc(total, true);
    if (!copy) return nullptr;
    std::memset(copy, 0, total);
    std::memcpy(copy, payload - KMF_HEADER_SIZE, size != 0 ? std::min(size, total) : total);
    return copy + KMF_HEADER_SIZE;
}

std::uint16_t CM_KMFMes_SetLength(std::uint8_t* payload, std::uint16_t n) {
    const auto length = static_cast<std::uint16_t>(n + 2);
    zn_length_set(payload - KMF_HEADER_SIZE, length);
    return length;
}

std::uint16_t CM_KMFMes_GetLength(const std::uint8_t* payload) {
    return static_cast<std::uint16_t>(zn_length(payload - KMF_HEADER_SIZE) - 2);
}

std::uint16_t kmf_message_key(const std::uint8_t* h) {
    const std::uint8_t id = kmf_payload_available(h + KMF_HEADER_SIZE) >= 2 ? zn_msg_id(h) : 0;
    return static_cast<std::uint16_t>(zn_resource(h) << 8 | id);
}

bool kmf_undeliverable_is(const std::uint8_t* h, std::size_t need) {
    return kmf_payload_available(h + KMF_HEADER_SIZE) >= 3 + need && zn_msg_id(h) == KMF_COMMON_MESSAGE &&
           zn_body(h)[0] == KMF_UNDELIVERABLE;
}

std::uint8_t* kmf_undeliverable_make(const std::uint8_t* h, std::uint8_t reason) {
    const std::uint32_t avail = kmf_payload_available(h + KMF_HEADER_SIZE);
    std::uint8_t* payload = CM_KMFMes_Alloc(8);
    if (!payload) return nullptr;
    std::uint8_t* n = payload - KMF_HEADER_SIZE;
    zn_media_set(n, 0);
    zn_receiver_set(n, zn_sender(h));
    zn_sender_set(n, zn_receiver(h));
    zn_resource_set(n, zn_resource(h));
    zn_tid_set(n, avail >= 1 ? zn_tid(h) : 0);
    zn_msg_id_set(n, KMF_COMMON_MESSAGE);
    const std::uint8_t body[] = {KMF_UNDELIVERABLE, avail >= 2 ? zn_msg_id(h) : std::uint8_t{0}, reason, 0, 0, 0};
    std::memcpy(zn_body(n), body, sizeof body);
    return n;
}
