// One named field of a header block of a DRM message part: the header
// lines as the part carried them, read only inside {data, length}.
#pragma once

#include <cstdint>

// {first byte, length}; a block whose data is none holds nothing.
struct DrmHeaderSpan {
    const std::uint8_t* data;
    std::uint32_t length;
};

// Looks the field up by its name (compared without regard to case, in its
// whole length) in the block's lines (each ended by LF or CR LF, the last
// one also by the end of the block; a line beginning with a space or tab
// continues the field before it). 1 and the field's value, a span inside
// the block (blanks around it left out, continuation lines included), for
// the first field of that name; 0, and the value {none, 0}, when there is
// none, the block or the name is empty, or the value is missing.
int drm_header_field_get(DrmHeaderSpan block, DrmHeaderSpan name, DrmHeaderSpan* value);
