// The one-input functions of the cell broadcast library's fuzz targets,
// shared by the libFuzzer programs and the seed replay of the tests. Each
// answers 0, and aborts when a property of the result does not hold.
#pragma once

#include <cstddef>
#include <cstdint>

// A page message of the SMS server (the bytes as a KMF message's payload)
// to a page, its text and page numbers; the sub-block search over it.
int cb_page_kmf_fuzz_one(const std::uint8_t* data, std::size_t size);

// The index reader over page texts: byte 0 chooses the mode (bit 4: the
// texts are raw UCS-2, high byte first; else each page is a coding byte and
// content decoded as a page's text) and the branch whose children are
// collected (bits 5-7); then pages of a length byte and that many bytes.
int cb_index_fuzz_one(const std::uint8_t* data, std::size_t size);
