// A permanent memory held in memory for the calendar store: a ports table
// over a map of records (group, index) with the piecewise reservation, for
// fuzz targets and benchmarks that run the server without a data folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cldr_store.h"

// The table; every call works on the one map below.
const CldrStorePorts* cldr_mem_store_ports();
// Forgets every record (and an open reservation).
void cldr_mem_store_clear();
// The records the map holds in the group (committed ones).
std::size_t cldr_mem_store_count(std::uint8_t group);
