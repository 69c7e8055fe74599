// The service connector driver: the connector's state value that service
// tools read through the field test.
#pragma once

#include <cstdint>

// The connector's 16-bit state value: 0 while no service tool is attached,
// and the emulated board has no service connector.
std::uint16_t hw_st_value_get();
