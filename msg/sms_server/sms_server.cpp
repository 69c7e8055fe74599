#include "sms_srv_internal.h"

std::uint8_t sms_srv_fill_length(std::size_t n) { return static_cast<std::uint8_t>((4 - n % 4) % 4); }
