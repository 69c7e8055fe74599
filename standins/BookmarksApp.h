// Stand-in for the browser's bookmarks application (object 0x5B of the UI
// task; the real one comes later): it records each 0x4320 it is sent (no
// argument: open the bookmarks; 1: the second bookmark action), the results
// of the bookmark sender (0x4372) and of the bookmark receiver (0x4381),
// and offers the helpers through which the bookmark send and receive
// dialogs open their editors, questions, lists and notes. The list is the
// stand-in's own: a test chooses in it or leaves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QueryDialog.h"
#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t BOOKMARKS_APP_OBJECT = 0x5B;
constexpr std::uint16_t BOOKMARKS_APP_OPEN = 0x4320;
// From the bookmark sender: (result code).
constexpr std::uint16_t BOOKMARKS_APP_SENDER_DONE = 0x4372;
// From the bookmark receiver: (code, entry, report code).
constexpr std::uint16_t BOOKMARKS_APP_RECEIVER_DONE = 0x4381;

void bookmarks_app_create(std::uint16_t object);
// The bookmarks application as an object of the UI task (null before it
// was created).
void* bookmarks_app_object();
// The arguments of the 0x4320 events so far.
std::vector<OocWord> bookmarks_app_opened();
struct BookmarksAppResult {
    std::uint16_t event;
    OocWord a1, a2, a3;
};
// The 0x4372 and 0x4381 events so far, in order.
std::vector<BookmarksAppResult> bookmarks_app_results();
void bookmarks_app_reset();

// ---- Helpers of the bookmark send and receive dialogs ----

// The URL's length, plus 7 (for "http://") when it has no "://".
std::uint32_t BookmarksApp_UrlLength(const ucs2_char* url);
// A text editor (the query dialog) for `owner` over `params`, which stays
// the owner's while it is open; it answers 0x9093 or 0x9092. Null when it
// could not be opened.
void* BookmarksApp_OpenEditor(void* owner, QueryParams* params);
// A yes/no question (the confirmation query) with a text id; it answers
// 0x9085 (1 yes, 2 no or back, others ended); the owner ends it with 0x8460.
void* BookmarksApp_OpenQuestion(void* owner, std::uint16_t question);
// A list of `count` texts under a title (text ids or strings, the owner's
// while it is open; no title: none); it answers 0x9054 (index, key) or
// 0x9052.
void* BookmarksApp_OpenList(void* owner, const ucs2_char* title, const ucs2_char* const* items, unsigned count);
// Closes the owner's open list without an answer.
void BookmarksApp_CloseList(void* owner);
// A note with a text id on the owner's behalf (0x7232); its closing comes
// to the owner as 0x7227 with code 65.
void BookmarksApp_Note(void* owner, std::uint16_t text);

// ---- Test view of the helpers (the UI task's) ----
struct BookmarksAppList {
    bool open = false;
    std::u16string title;               // a text id as "#" and its number
    std::vector<std::u16string> items;  // the same
};
BookmarksAppList bookmarks_app_list();
// Chooses item `index` of the open list (the select key) or leaves it with
// back; false when no list is open.
bool bookmarks_app_list_choose(unsigned index);
bool bookmarks_app_list_back();
// The text ids of the questions and notes opened, in order.
std::vector<std::uint16_t> bookmarks_app_questions();
std::vector<std::uint16_t> bookmarks_app_notes();
