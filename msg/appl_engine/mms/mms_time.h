// Phone time (seconds since 2002-01-01 00:00:00, local) and Unix time
// (seconds since 1970-01-01 00:00:00 UTC) of the same local date and time,
// for the dates of MMS PDUs and of the message store. The platform decides
// whether daylight saving time applies to a date.
#pragma once

#include <cstdint>

std::uint32_t mms_time_from_unix(std::uint32_t unix_time);
std::uint32_t mms_time_to_unix(std::uint32_t phone_time);
