// The reader of DRM messages ("application/vnd.oma.drm.message"), a MIME
// multipart container that may arrive in several fragments: each fragment
// fed adds part records to the caller's list (one per part, and one more
// for each fragment that continues a part), with the part's content type,
// content id, raw header lines, transfer encoding and body bytes. A body
// line that begins with "--" but does not carry the boundary is body
// content, and so is a delimiter line with more than 1000 bytes after the
// boundary. Fed in any fragments, a message gives the parts it gives fed
// whole. A part sent as base64 is decoded by the caller with
// DrmBase64_Decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drm_tools.h"

// Transfer encodings of a part.
constexpr std::uint8_t DRM_ENCODING_NONE = 0;    // none given: plain
constexpr std::uint8_t DRM_ENCODING_PLAIN = 1;   // "binary", "7bit", "8bit"
constexpr std::uint8_t DRM_ENCODING_BASE64 = 2;  // "base64"

// Parser states, modes and statuses.
constexpr std::uint8_t DRM_MSG_BEFORE_FIRST = 1, DRM_MSG_IN_HEADERS = 2, DRM_MSG_IN_BODY = 3;
constexpr std::uint8_t DRM_MSG_MODE_HEADERS = 1, DRM_MSG_MODE_BOUNDARY = 2;
constexpr std::uint8_t DRM_MSG_RUNNING = 1;
// Before the first part: a "--" line without the boundary, or one whose
// boundary is followed by more than 1000 bytes before its CR LF.
constexpr std::uint8_t DRM_MSG_BAD_DELIMITER = 2;
constexpr std::uint8_t DRM_MSG_NO_PARTS = 3;       // a closing delimiter before any part
constexpr std::uint8_t DRM_MSG_BAD_HEADER = 4;     // a part header that cannot be accepted
constexpr std::uint8_t DRM_MSG_EMPTY_TYPE = 6;     // an empty Content-Type value

// What one fragment contributed to one part; owned by the caller through
// the output list (DrmMsgParser_FreeParts).
struct DrmMsgPart {
    DrmList bodyChunks;            // DrmBuffer records, in order
    DrmBuffer* contentType;        // without parameters, or none
    DrmBuffer* contentId;          // or none
    DrmBuffer* headerBlock;        // the header lines as received, or none
    std::uint8_t transferEncoding; // DRM_ENCODING_*
    std::uint32_t complete;        // 1 when the closing delimiter was seen
    std::uint8_t continued;        // 1 when the record goes on with the part of the record before it
};

struct DrmMsgParser {
    std::uint8_t* heldBack;
    std::uint32_t heldBackLength;
    std::uint8_t* boundary;  // without the leading "--"
    std::uint32_t boundaryLength;
    DrmCursor data;          // the rest of the current data
    std::uint8_t* headerBlock;
    std::uint32_t headerLength;
    std::uint32_t headerSteps;  // 400-byte steps taken
    DrmBuffer* line;
    const std::uint8_t* contentStart;
    std::uint32_t contentLength;
    DrmList* interfaceData;
    DrmMsgPart* part;
    std::uint8_t state;
    std::uint8_t mode;
    std::uint8_t status;
    std::uint8_t joined;  // the current data is a joined buffer, freed at the feed's end
};

// 0 and a new parser (state 1, mode 2, status 1) with a copy of the
// boundary when given; 1 without memory.
int DrmMsgParser_Create(DrmMsgParser** parser, const std::uint8_t* boundary, std::uint32_t boundaryLength);
// Parses the fragment, appending part records to `interfaceData`: 1 when
// the parse has ended (status other than 1) or the fragment is empty, else 0.
int DrmMsgParser_Feed(DrmMsgParser* parser, const std::uint8_t* pInFragment, std::uint32_t length,
                      DrmList* interfaceData);
void DrmMsgParser_Free(DrmMsgParser* parser);
// Frees the part records of an output list with their buffers.
void DrmMsgParser_FreeParts(DrmList* interfaceData);

// Base64 text (CR, LF and HT skipped, the first '=' ends it) into
// `destination` (may be `source`): 0 and the bytes written, or 1 on an
// error (more than 3 '=' at the end, a byte outside the alphabet, fewer
// than 4 bytes); on an error the destination holds what was decoded.
int DrmBase64_Decode(const std::uint8_t* source, std::uint32_t length, std::uint8_t* destination,
                     std::uint32_t* destination_length);

// A part whole: what the records that carry it hold, joined (a record that
// continues the part before it adds its header lines and body chunks).
struct DrmMsgWholePart {
    std::string contentType;
    std::string contentId;
    std::string headerBlock;
    std::string body;
    std::uint8_t transferEncoding = DRM_ENCODING_NONE;
    bool complete = false;
};
std::vector<DrmMsgWholePart> DrmMsgParser_JoinParts(const DrmList* interfaceData);

// The plain content part of a whole message (boundary taken from its first
// "--" line): the first part that is not a rights object, with a content
// type, in a message that ends with its closing delimiter. False when the
// message has none.
bool DrmMsgParser_PlainPart(const std::uint8_t* bytes, std::uint32_t length, DrmMsgWholePart* part);
