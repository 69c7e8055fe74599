#include "EnvironmentSettings.h"

#include <cstring>

#include "os_mem.h"
#include "pmm.h"

namespace {

constexpr std::uint32_t kFlag = 8, kText = 9;

// The whole record in a phone block, or none.
std::uint8_t* ReadRecord() {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(ENV_SETT_RECORD_SIZE));
    if (block && pmm_record_read(ENV_SETT_GROUP, 0, 0, ENV_SETT_RECORD_SIZE, block) != PMM_OK) {
        os_block_dealloc(block);
        return nullptr;
    }
    return block;
}

// The profile text's length, never past the record.
std::size_t TextLength(const std::uint8_t* record) {
    const void* end = std::memchr(record + kText, 0, ENV_SETT_RECORD_SIZE - kText);
    return end ? static_cast<const std::uint8_t*>(end) - (record + kText) : ENV_SETT_RECORD_SIZE - kText;
}

}  // namespace

std::uint16_t EnvSett_GetValue(std::uint16_t id) {
    std::uint32_t offset;
    switch (id) {
        case 1: offset = 2; break;
        case 3: offset = 3; break;
        case 7: offset = 4; break;
        case 13: offset = 7; break;
        default: return 0xFFFF;
    }
    std::uint8_t value = 0;
    if (pmm_record_read(ENV_SETT_GROUP, 0, offset, 1, &value) != PMM_OK) return 0xFFFF;
    return value;
}

int EnvSett_GetOptionFlag(std::uint8_t* flag) {
    std::uint8_t* record = ReadRecord();
    if (!record) return 1;
    *flag = TextLength(record) ? record[kFlag] : 0;
    os_block_dealloc(record);
    return 0;
}

int EnvSett_GetOptionString(char** text) {
    std::uint8_t* record = ReadRecord();
    if (!record) return 1;
    const std::size_t n = TextLength(record);
    auto* copy = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (copy) {
        std::memcpy(copy, record + kText, n);
        copy[n] = '\0';
    }
    *text = copy;
    os_block_dealloc(record);
    return 0;
}
