// Image's natives over one fuzz input: the size detection of arbitrary
// bytes (a size, or no image), and the decoding of arbitrary bytes into a
// pixmap of any size of both 16-bit types (an image, or none), never
// touching a byte outside the pixmap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eldric_ui {

// The input is the image file.
void pix_detect_fuzz_one(const std::uint8_t* data, std::size_t size);
// Byte 0 the pixmap's width - 1 (low 6 bits) and its type (bit 7: alpha),
// byte 1 its height - 1 (low 6 bits), the rest the image file; the
// detected size when bit 6 of byte 0 is set.
void pix_decode_fuzz_one(const std::uint8_t* data, std::size_t size);

}  // namespace eldric_ui
