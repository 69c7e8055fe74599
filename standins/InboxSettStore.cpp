#include "InboxSettStore.h"

#include "wapsett_records.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"

namespace {
constexpr std::int32_t kServiceMessages = 5;
}

std::uint8_t InboxSett_Read(std::uint8_t* serviceMessagesOn, std::uint8_t* autoSlOn) {
    std::uint8_t bytes[2] = {0, 0};
    const std::uint8_t result = pmm_defrec_read(&env_settings_record_set, 0, kServiceMessages, 2, bytes);
    if (serviceMessagesOn) *serviceMessagesOn = bytes[0];
    if (autoSlOn) *autoSlOn = bytes[1];
    return result == PMM_OK ? 0 : 1;
}

std::uint8_t InboxSett_Write(std::uint16_t settings) {
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(2));
    if (!bytes) return 1;
    bytes[0] = static_cast<std::uint8_t>(settings);
    bytes[1] = static_cast<std::uint8_t>(settings >> 8);
    return pmm_defrec_write(&env_settings_record_set, 0, kServiceMessages, 2, bytes) == PMM_OK ? 0 : 1;
}
