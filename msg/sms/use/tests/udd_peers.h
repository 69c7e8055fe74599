// The use-details tests' peers: an editor in the place of smsmoApplication
// that records its start and answers as the test says, and the browser's
// start and the bookmarks application as recorded objects at their numbers
// that answer at once as a test set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"

namespace udd_peers {

struct EditorStart {
    std::uint16_t event;
    std::uint8_t kind;
    std::vector<std::uint8_t> bytes;  // the compose request's bytes (0x8880)
    std::u16string address;           // DestAddress (0x8880) or the address (0x8881)
};
void editor_reset();
void editor_busy(bool busy);
std::vector<EditorStart> editor_starts();
// The running editor answers its owner `event` (no argument) and is gone;
// false when none runs. UI task.
bool editor_answer(std::uint16_t event);

struct UrlSeen {
    void* requester;
    std::u16string url;
    OocWord flag;
};
struct BookmarkSeen {
    void* a2;
    OocWord a3;
    std::u16string url;
    OocWord window;
};
// Registers the browser's start (0x58) and the bookmarks application
// (0x5B) in the running task; true when both are.
bool apps_create();
void apps_reset();
// The answer to 0x4310 (the success byte) and the event answering 0x4321.
void url_answer(OocWord success);
void bookmark_answer(std::uint16_t event);
std::vector<UrlSeen> url_requests();
std::vector<BookmarkSeen> bookmark_requests();

}  // namespace udd_peers
