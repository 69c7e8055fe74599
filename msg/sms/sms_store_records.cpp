// The SMS store's records: status selection.
#include "sms_store_records.h"

bool sms_store_status_selected(std::uint8_t mask, std::uint8_t status) {
    // SMS_STATUS_UNREADABLE (254) also has bit 0 clear, so only mask 0 selects it.
    if (!(status & SMS_STATUS_IN_USE)) return mask == SMS_MASK_FREE;
    // Higher bits are ignored: status 0x1D gives 5, sent.
    switch (status & 0x07) {
    case 3: return mask & SMS_MASK_UNREAD;
    case 1: return mask & SMS_MASK_READ;
    case 7: return mask & SMS_MASK_NOT_SENT;
    case 5: return mask & SMS_MASK_SENT;
    // Not reached: with bit 0 set, the low three bits are 1, 3, 5 or 7.
    default: return false;
    }
}
