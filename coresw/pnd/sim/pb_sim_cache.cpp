/*
 * A small direct-mapped table in static storage: the key alone picks the slot, and the memory id
 * is compared only afterwards. Put checks an answer's layout before touching a slot, so get can
 * work out the stored size from the message itself.
 */
#include "pb_sim_cache.h"

#include <cstring>

namespace {

PbSimCacheSlot g_slots[PB_SIM_CACHE_SLOTS];

constexpr std::size_t kTextsMax = (SIMPB_RECORD_SIZE - SIMPB_HEAD_SIZE) / 2;

PbSimCacheSlot& SlotOf(std::uint16_t key) { return g_slots[key % PB_SIM_CACHE_SLOTS]; }

}  // namespace

const std::uint8_t* pb_sim_cache_get(std::uint8_t memory_id, std::uint16_t key, std::size_t* length) {
    const PbSimCacheSlot& slot = SlotOf(key);
    if (!slot.valid || slot.memory_id != memory_id || slot.key != key) return nullptr;
    if (length) *length = SIMPB_HEAD_SIZE + 2u * (slot.message[8] + slot.message[9]);
    return slot.message;
}

bool pb_sim_cache_put(std::uint8_t memory_id, const std::uint8_t* message, std::size_t length) {
    if (simpb_read_resp_check(message, length) != SIMPB_OK) return false;
    const std::size_t texts = std::size_t{message[8]} + message[9];
    if (texts > kTextsMax) return false;
    const auto key = static_cast<std::uint16_t>(message[4] << 8 | message[5]);
    PbSimCacheSlot& slot = SlotOf(key);
    // A repeated put keeps the old bytes even if the new ones differ, so a changed record needs an
    // invalidate first.
    if (slot.valid && slot.memory_id == memory_id && slot.key == key) return true;
    const std::size_t bytes = SIMPB_HEAD_SIZE + 2 * texts;
    std::memcpy(slot.message, message, bytes);
    // Clears what a longer earlier answer may have left behind.
    std::memset(slot.message + bytes, 0, sizeof slot.message - bytes);
    slot.memory_id = memory_id;
    slot.key = key;
    slot.valid = 1;
    return true;
}

void pb_sim_cache_invalidate(std::uint16_t key) { SlotOf(key).valid = 0; }

void pb_sim_cache_clear() {
    for (PbSimCacheSlot& slot : g_slots) slot.valid = 0;
}

const PbSimCacheSlot* pb_sim_cache_slots() { return g_slots; }
