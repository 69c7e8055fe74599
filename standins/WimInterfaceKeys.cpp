/*
 * Answers each key hash lookup from one stored test hash, whatever the reference holds.
 */
#include "WimInterfaceKeys.h"

#include <array>

#include "wim_pemba.h"

namespace {
bool g_has_hash = false;
std::array<std::uint8_t, 20> g_hash{};
}  // namespace

std::uint8_t* wimi_key_hash_get(const std::uint8_t* keyReference, std::uint16_t* length) {
    if (length) *length = 0;
    if (!keyReference || !g_has_hash) return nullptr;
    auto* block = static_cast<std::uint8_t*>(wim_pemba_memdup(g_hash.data(), g_hash.size()));
    // The length is set only with a block, so a failed copy leaves null and 0.
    if (block && length) *length = static_cast<std::uint16_t>(g_hash.size());
    return block;
}

void wimi_key_hash_answer_set(const std::uint8_t* hash) {
    g_has_hash = hash != nullptr;
    if (hash) std::copy(hash, hash + g_hash.size(), g_hash.begin());
}
