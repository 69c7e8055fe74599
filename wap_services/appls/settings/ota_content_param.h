// The security parameters of a received provisioning document's content
// type.
#pragma once

#include <cstdint>

// Reads the content-type parameter `name` ("SEC" or "MAC", any case) of a
// received document's headers, which begin with the WSP-encoded content
// type, into `out` as text (an integer value in decimal), cut to size - 1
// characters and terminated: 1 when found, else 0 with `out` empty.
// Malformed headers are logged and read as holding no parameter.
int BrowserSett_GetContentParam(const std::uint8_t* headers, std::uint32_t length, const char* name, char* out,
                                std::uint32_t size);
