// The phone services the WAP codecs and the receive path need, over the
// plain heap for the fuzz targets: every block has its exact size, messages
// record their payload length, and the trace goes nowhere.
#pragma once

#include <cstdint>

// Frees a message made by CM_KMFMes_Alloc here (null ignored).
void fuzz_message_free(std::uint8_t* payload);
