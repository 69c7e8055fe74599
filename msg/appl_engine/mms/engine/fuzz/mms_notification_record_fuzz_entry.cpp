#include "mms_notification_record_fuzz_entry.h"

int mms_notification_record_fuzz_one(const std::uint8_t*, std::size_t) { return 0; }
