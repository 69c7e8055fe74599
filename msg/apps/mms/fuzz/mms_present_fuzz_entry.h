// The fuzz entry of the MMS presentation: the input is cut at its 0x00
// bytes into fields. Field 0's first byte chooses the folder kind and how
// many parts are made; then each part takes five fields: main type,
// subtype, charset (empty: none), name (empty: none) and body, the body of
// a part whose subtype is "vnd.oma.drm.message" being a DRM message. The
// presentation is built and every page prepared forward and backward,
// with the player and file save blocks filled for media pages. The whole
// input is also looked through as a DRM header block with its first line
// (up to a LF) as the name. Aborts when a result leaves its bounds; 0
// otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

int mms_present_fuzz_one(const std::uint8_t* data, std::size_t size);
