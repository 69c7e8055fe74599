// Stand-in for the display port and the keyboard light indicator.
#pragma once

#include <cstdint>

#include "SimTypes.h"

// Display handling of a write to the port "MatrixDisplay": traces the
// message code until the display pipeline exists.
void SimDisplayPortWrite(SimHandle port, std::uint32_t length, const void* data);
// Light indicator, written by the port "KBD_LIGHT_INDICATOR".
void SimLightIndicatorSet(std::uint8_t value);
std::uint8_t SimLightIndicatorGet();
