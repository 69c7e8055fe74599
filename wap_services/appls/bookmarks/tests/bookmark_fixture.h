// Bookmarks on a running UI task with the panel server (the common dialogs'
// harness): the bookmarks application (0x5B) or a recorder in its place,
// the WDP server, the tone server and the light server, all in the
// UI task, and the stand-ins' records. A phone run with Run has the
// short-message road behind the WDP server (sms_road_support.h: the real
// SMS server in CS_MAIN_TASK, the network simulation's SMS_TASK, the SIM
// card's tasks), up once Start returns. The test body runs in the driving
// task; InUi runs in the UI task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookmark_store.h"
#include "bookmarks_app.h"
#include "dialog_harness.h"
#include "sms_road_support.h"

namespace bookmark_test {

// dialog_test::Run on a phone with the short-message road.
void Run(void (*scenario)());

// The stand-ins reset, the servers made and registered (at the phone's
// first start, with the road started and waited for on a phone of Run), a
// fresh permanent memory with user setting 20 at 1 (with `settingIsOne`) or
// unset. Object 0x5B is the bookmarks application with `realApp`, else a
// recorder of what the sender and the receiver report.
void Start(bool settingIsOne = true, bool realApp = false);

// What sits at 0x5B.
void* AppObject();
// The events the recorder at 0x5B was sent (0x4320, 0x4372, 0x4381).
struct BookmarksAppResult {
    std::uint16_t event;
    OocWord a1, a2, a3;
};
std::vector<BookmarksAppResult> RecordedResults();

// The options list an owner opened through the application's helpers (or
// the application's own): its title and items, a text id shown as "#" and
// its number. Waits until the list is open.
struct ShownList {
    bool open = false;
    std::u16string title;
    std::vector<std::u16string> items;
    unsigned selected = 0;
};
ShownList ListOf(const void* owner);
// Chooses item `index` of the owner's open list with the keys (moves, then
// soft key A) or leaves it with back; false when no list is open. The
// driving task's.
bool ListChoose(const void* owner, unsigned index);
bool ListBack(const void* owner);
// The text ids of the notes shown through the panel server, in order.
std::vector<std::uint16_t> Notes();
// The text id of the confirmation query shown last (0 when none).
std::uint16_t LastQuestion();
std::u16string Id(std::uint16_t text);

std::u16string Repeat(char16_t c, std::size_t n);
// A new entry (phone memory) of the strings.
Bookmark* Entry(const std::u16string& url, const std::u16string& title);
std::u16string Str(const ucs2_char* s);

// The bookmark store seen by the tests: `count` entries of a kind appended
// ("http://site/N", "Site N", N the entry's index), the entries in list
// order, and whether its busy flag is taken.
struct StoredEntry {
    std::uint16_t index;
    std::uint16_t kind;
    std::u16string url, title;
};
void StoreFill(unsigned count, std::uint16_t kind = BOOKMARK_KIND_BROWSER);
std::vector<StoredEntry> StoreEntries();
bool StoreLocked();

// The results the bookmarks application was sent, waited for: the first
// `count` of them (fewer when they never came).
std::vector<BookmarksAppResult> Results(std::size_t count);
// The light server's control requests.
std::vector<std::vector<std::uint8_t>> LightRequests();

// On a phone of Run: the short messages the network got since the last
// Start, and the SMS server's send results since then.
std::vector<sms_road::Submit> Submitted();
std::vector<sms_road::Traffic> SendResults();

}  // namespace bookmark_test
