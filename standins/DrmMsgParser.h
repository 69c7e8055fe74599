// Stand-in for the DRM message container parser (the downloads and DRM
// issue builds it): it reads an "application/vnd.oma.drm.message" whole
// and gives its first part as plain content. The boundary is the first line
// that begins with "--"; the part's header lines end at an empty line;
// Content-Type (without parameters, not empty, not "multipart/mixed") and
// Content-Transfer-Encoding ("binary", "7bit", "8bit" or "base64", names
// and values caseless) are read; the body runs to the CR LF before the next
// delimiter. It records the messages it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cm_source.h"

// Decodes base64 text (RFC 2045 alphabet; CR, LF and HT skipped, the first
// '=' ends it) into `destination` (may be `source`): 0 and the bytes
// written, or 1 on an error (more than 3 '=' at the end, a character
// outside the alphabet, fewer than 4 characters).
int DrmBase64_Decode(const std::uint8_t* source, std::uint32_t length, std::uint8_t* destination,
                     std::uint32_t* destination_length);

// The first part of a message: its content type, whether its body is
// base64 text, and its body as sent; false when the message has none that
// can be accepted.
struct DrmMsgPart {
    std::string type;
    bool base64 = false;
    std::string body;
};
bool DrmMsgParser_FirstPart(const std::uint8_t* bytes, std::uint32_t length, DrmMsgPart* part);

// The message's plain content part as a parked content source (its bytes
// in one fragment, record 5 the part's content type, record 15 the 4-byte
// dispatch mask) in `plainContent`; false, nothing made, when the message
// does not unpack.
bool DrmMsgParser_Unpack(const std::uint8_t* bytes, std::uint32_t length, CM_SourceId* plainContent);

// ---- Test view ----
// The messages given to DrmMsgParser_Unpack, in order; the test clears them.
std::vector<std::string>& DrmMsgParser_Calls();
