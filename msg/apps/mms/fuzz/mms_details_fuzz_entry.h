// The fuzz entry of the MMS details dialog's reading of the servers'
// replies: the input's first byte chooses the reply (0 the time server's
// clock format, 1 the calendar server's date format, others the
// phonebook's read reply), the rest is the reply as a KMF message. Aborts
// when a result leaves its bounds; 0 otherwise. Needs the phone's memory
// blocks made ready.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_details_fuzz_one(const std::uint8_t* data, std::size_t size);
