// The message settings: ten items of the messaging applications, kept as
// two default-backed record sets.
#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "sms_ui_params.h"

namespace {

constexpr std::uint8_t kZeros[1340] = {};
constexpr std::uint8_t kItem7 = 3, kItem8 = 0, kItem9 = 1;

constexpr std::uint16_t kSizes[MSG_SETT_ITEM_COUNT] = {12, 42, 1340, 2, 2, 68, 68, 1, 1, 1};

constexpr pmm_defrec_default kItemDefaults[7] = {
    {kZeros, 12}, {kZeros, 42}, {kZeros, 1340}, {kZeros, 2}, {kZeros, 2}, {kZeros, 68}, {kZeros, 68},
};
constexpr pmm_defrec_default kByteDefaults[3] = {{&kItem7, 1}, {&kItem8, 1}, {&kItem9, 1}};

const pmm_defrec_set kItemSet = {0, nullptr, kItemDefaults, 7, PMM_DEFREC_NO_MARKER, MSG_SETT_GROUP_ITEMS,
                                 0,  0,       0,             0, {0, 0}};
const pmm_defrec_set kByteSet = {0, nullptr, kByteDefaults, 3, PMM_DEFREC_NO_MARKER, MSG_SETT_GROUP_BYTES,
                                 0,  0,       0,             0, {0, 0}};

// The set and record of an item; false above 9.
bool Where(std::uint8_t item, const pmm_defrec_set** set, std::uint16_t* record) {
    if (item >= MSG_SETT_ITEM_COUNT) return false;
    if (item < 7) {
        *set = &kItemSet;
        *record = item;
    } else {
        *set = &kByteSet;
        *record = static_cast<std::uint16_t>(item - 7);
    }
    return true;
}

}  // namespace

const MsgReadingLayout msg_sett_reading_layouts[2] = {{1}, {2}};

std::uint16_t msg_sett_size(std::uint8_t item) { return item < MSG_SETT_ITEM_COUNT ? kSizes[item] : 0; }

bool msg_sett_read(std::uint8_t item, void* buffer, std::uint32_t length) {
    const pmm_defrec_set* set = nullptr;
    std::uint16_t record = 0;
    if (!buffer || !Where(item, &set, &record)) return false;
    const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(length, kSizes[item]));
    const std::uint8_t st = pmm_defrec_read(set, record, 0, n, buffer);
    if (st != PMM_OK) SimTraceWritef("msg_sett: item %u not read (%u)\n", item, st);
    return st == PMM_OK;
}

bool msg_sett_write(std::uint8_t item, const void* data, std::uint32_t length) {
    const pmm_defrec_set* set = nullptr;
    std::uint16_t record = 0;
    if (!data || !Where(item, &set, &record)) return false;
    const std::uint32_t n = std::min<std::uint32_t>(length, kSizes[item]);
    // The permanent memory takes the block it is given.
    void* block = os_block_alloc(n ? n : 1);
    if (!block) return false;
    std::memcpy(block, data, n);
    const std::uint8_t st = pmm_defrec_write(set, record, 0, static_cast<std::int32_t>(n), block);
    if (st != PMM_OK) SimTraceWritef("msg_sett: item %u not written (%u)\n", item, st);
    return st == PMM_OK;
}

bool msg_sett_default_get(std::uint8_t item, void* buffer, std::uint32_t length) {
    if (!buffer) return false;
    if (item <= 2) {
        std::memset(buffer, 0, std::min<std::uint32_t>(length, 4));
        return true;
    }
    if (item < 7 || item >= MSG_SETT_ITEM_COUNT) return false;
    if (length > 0) *static_cast<std::uint8_t*>(buffer) = *static_cast<const std::uint8_t*>(kByteDefaults[item - 7].data);
    return true;
}

const MsgReadingLayout* msg_sett_reading_layout(std::uint8_t value) {
    if (value == 0) msg_sett_read(MSG_SETT_READING, &value, 1);
    return value == 1 || value == 3 ? &msg_sett_reading_layouts[0] : &msg_sett_reading_layouts[1];
}

bool msg_sett_item7_not_2() {
    std::uint8_t value = 0;
    msg_sett_read(MSG_SETT_READING, &value, 1);
    return value != 2;
}
