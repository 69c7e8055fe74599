// Page bodies from bytes: the bytes arrive as the body of an XHTML response
// in two character sets, go through the content handler's initialize under
// the document root stand-in (the sheets they link and the images they load
// are answered with the same bytes, a few at most), and the box tree made
// from them is formatted and rendered on the layout's test device context.
#pragma once

#include <cstddef>
#include <cstdint>

void xhtml_fuzz_one(const std::uint8_t* data, std::size_t size);
