// Stand-in for the file management applications' dialogs (the real ones
// come with those applications): the file save dialog (started with 0x8090
// and a file save block; reports 0x8091 with a code, and finally 0x8091
// with code 5) and the file selection (started with 0x80A0; reports 0x80A1
// with a code and the chosen file id, and finally 0x80A1 with code 6).
//
// The file details dialog of the media objects' details verb (the media
// object base's details dialog, installed by this file): started with
// 0x8040 and a one-word block holding the media object, which it frees; it
// asks the object for its details (MO_GET_DETAILS), keeps what they said
// and frees the list and its texts; it reports 0x8041 with a code, and
// finally 0x8041 with 0. 0x8460 ends it at any time: it then reports 0.
//
// Here a test sets the answers: one queued answer is given at once when a
// dialog starts, else the dialog waits for the test's answer (given in the
// UI task). A dialog frees itself after its final report; any number may
// live. What each start brought is recorded for the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cm_source.h"
#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t FILE_SAVE_DELEG_START = 0x8090;
constexpr std::uint16_t FILE_SAVE_DELEG_REPORT = 0x8091;
constexpr std::uint16_t FILE_SELECT_DELEG_START = 0x80A0;
constexpr std::uint16_t FILE_SELECT_DELEG_REPORT = 0x80A1;
constexpr std::uint16_t FILE_DETAILS_DELEG_REQUEST = 0x8040;
constexpr std::uint16_t FILE_DETAILS_DELEG_REPORT = 0x8041;
constexpr std::uint16_t FILE_DETAILS_DELEG_CLOSE = 0x8460;

// The file save dialog's last report; the file selection's.
constexpr std::uint32_t FILE_SAVE_ENDED = 5;
constexpr std::uint32_t FILE_SELECT_ENDED = 6;
// The file details dialog's last report, and its codes: confirmed, back,
// exit.
constexpr std::uint32_t FILE_DETAILS_ENDED = 0;
constexpr std::uint32_t FILE_DETAILS_CONFIRMED = 1;
constexpr std::uint32_t FILE_DETAILS_BACK = 2;
constexpr std::uint32_t FILE_DETAILS_EXIT = 3;
// The file selection's codes: a file chosen, exit; any other code is back.
constexpr std::uint32_t FILE_SELECT_CHOSEN = 1;
constexpr std::uint32_t FILE_SELECT_EXIT = 3;

// ---- The file selection's start block (0x80A0) ----

// One criterion of the selection's filter: the entries whose value named
// by the first words matches *value.
struct FileSelectCriterion {
    std::uint32_t kind;   // 1
    std::uint32_t test;   // 1
    std::uint32_t flags;  // 0
    const std::uint32_t* value;
};

struct FileSelectFilter {
    FileSelectCriterion criteria[2];  // the media class, the criteria count
};

constexpr std::uint32_t FILE_SELECT_KIND = 0x10002;

// The block, which the selection keeps and frees (a phone memory block)
// when it ends; the filter stays the starter's.
struct FileSelectStart {
    std::uint32_t kind;               // FILE_SELECT_KIND
    const FileSelectFilter* filter;
    const ucs2_char* title;           // a text reference
    std::uint32_t value;              // 11
    std::uint8_t bytes[4];            // 0, 1, 2, 1
};

void* FileSaveDelegApplication_create(OocWord unused, void* owner);
void* FileSelectDelegApplication_create(OocWord unused, void* owner);
// The owner is the media object, which gets the reports.
void* FileDetailsDelegApplication_create(void* owner);

// ---- Test script ----

// What a file save start brought: the fields of the file save block of
// the MMS presentation (mms_present.h) and the content of its parked
// source, which the stand-in takes back and deletes.
struct FileSaveSeen {
    CM_SourceId content{};
    std::uint32_t kind = 0;
    bool has_name = false;
    std::u16string name;
    std::uint32_t media_type = 0;
    std::uint8_t flags[4] = {};
    bool source_taken = false;
    std::vector<std::uint8_t> data;
};

// What a file selection start brought (the filter's values read).
struct FileSelectSeen {
    std::uint32_t kind = 0;
    std::uint32_t values[2] = {};   // *value of the two criteria (0 without one)
    std::uint32_t criterion_words[2][3] = {};
    const ucs2_char* title = nullptr;
    std::uint32_t value = 0;
    std::uint8_t bytes[4] = {};
};

// What a file details request brought: the media object named by the
// block, the count MO_GET_DETAILS answered and the details it listed
// ({label text id, value}; no list: none).
struct FileDetailSeen {
    std::uintptr_t label = 0;
    bool has_value = false;
    std::u16string value;
};
struct FileDetailsSeen {
    void* object = nullptr;
    std::uint32_t count = 0;
    bool has_list = false;
    std::vector<FileDetailSeen> details;
};

void file_dialogs_standin_reset();
// create gives none while set.
void file_dialogs_standin_busy(bool busy);

// The save dialog's code for its next start (then code 5).
void file_save_standin_queue(std::uint32_t code);
// The running save dialog reports `code`, then 5, and ends; UI task.
bool file_save_standin_answer(std::uint32_t code);
std::vector<FileSaveSeen> file_save_standin_starts();
bool file_save_standin_running();

// The selection's code and file id for its next start (then code 6).
void file_select_standin_queue(std::uint32_t code, std::uint32_t file_id);
// The running selection reports them, then 6, and ends; UI task.
bool file_select_standin_answer(std::uint32_t code, std::uint32_t file_id);
std::vector<FileSelectSeen> file_select_standin_starts();
bool file_select_standin_running();
// The details dialog's code for its next request (then code 0); a queued
// 0 reports the end alone.
void file_details_standin_queue(std::uint32_t code);
// The running details dialog reports `code`, then 0, and ends; UI task.
bool file_details_standin_answer(std::uint32_t code);
std::vector<FileDetailsSeen> file_details_standin_requests();
bool file_details_standin_running();
// Dialogs alive (created and not yet ended).
unsigned file_dialogs_standin_live();
