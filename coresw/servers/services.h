// The product's service table and its two service checks.
#pragma once

#include <cstdint>

// Creates and starts each service of the product's service table (the file
// services, which load the flash drive); 1 when all started.
std::uint8_t service_table_start();
// The two registered service checks (index 0 or 1); the product
// configuration acts when one answers 1.
std::uint8_t service_check(std::uint8_t index);
