// The DRM message application's unpacking: a whole DRM message's plain
// content part as a parked content source.
#pragma once

#include <cstdint>

#include "cm_source.h"

// The message's plain content part (base64 decoded when sent so) as a
// parked content source: its bytes in one fragment, record 5 the part's
// content type, record 15 the 4-byte dispatch mask. False, nothing made,
// when the message does not unpack.
bool DrmMsgParser_Unpack(const std::uint8_t* bytes, std::uint32_t length, CM_SourceId* plainContent);
