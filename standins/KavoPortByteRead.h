// Stand-in for the network simulation's one-byte port read.
#pragma once

#include <cstdint>

#include "SimTypes.h"

std::uint8_t kavo_port_byte_read(SimHandle port);
