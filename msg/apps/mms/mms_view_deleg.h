// The MMS viewer: shows one message page by page (header screen, text
// pages in its own panel, media through the media player) and offers what
// can be done with it.
#pragma once

#include <cstdint>

#include "ooc.h"

class MessageReference;
class MmsMessage;

// Start block of 0x8902 (copied).
struct MmsViewStart {
    MessageReference* reference;  // or none
    MmsMessage* message;          // or none: loaded by reference
    std::uint32_t folder_kind;    // 1 to 10
};

// Owner to viewer.
constexpr std::uint16_t MMS_VIEW_CONTINUE = 0x8900;
constexpr std::uint16_t MMS_VIEW_CLOSE = 0x8901;
constexpr std::uint16_t MMS_VIEW_START = 0x8902;
// Viewer to owner: final result (code, pointer to the MessageReference*
// slot of the message), then MMS_VIEW_ENDED.
constexpr std::uint16_t MMS_VIEW_RESULT = 0x8903;
// Viewer to owner: a question (1 retrieve, 2 drop the notification); the
// owner answers MMS_VIEW_CONTINUE or MMS_VIEW_CLOSE.
constexpr std::uint16_t MMS_VIEW_REQUEST = 0x8904;
constexpr std::uint16_t MMS_VIEW_ENDED = 0x8906;

// Any number of instances.
void* mms_view_delegApplication_create(OocWord unused, void* owner);
