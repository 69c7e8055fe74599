// Bookmarks between phones on a running UI task with the panel server (the
// common dialogs' harness): the bookmarks application's stand-in (0x5B),
// the WDP server with the SMS server stand-in behind it, the tone server
// stand-in and the light server, all in the UI task, and the stand-ins'
// records. The test body runs in the driving task; InUi runs in the UI task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookmark_store.h"
#include "BookmarksApp.h"
#include "dialog_harness.h"

namespace bookmark_test {

// The stand-ins reset, the servers made and registered (at the phone's
// first start), a fresh permanent memory with user setting 20 at 1 (with
// `settingIsOne`) or unset.
void Start(bool settingIsOne = true);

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

}  // namespace bookmark_test
