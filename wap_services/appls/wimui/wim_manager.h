// WimManager: the UI task's application for the wireless identity module
// (object 0x6B): the WIM settings (the WIM's details, the PIN request
// setting), the certificate settings of the two kinds with their lists,
// details and deletion, the choice of the WIM that keeps each kind, and the
// storing of certificates the browser downloads (handed over by the content
// dispatcher), with the verification code of hashed certificates.
//
// Its callers use wim_manager_if.h (events 0x43C0, 0x43C1, report 0x43CB).
// It talks to the WIM server by the 0x71 messages (wim_msg.h) and shows
// everything through the common dialogs. UI task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "wim_manager_if.h"

extern const OocClass WimManager_Class;

// The start-table entry: the one instance, registered under `object`.
void WimManager_create(std::uint16_t object);

// The content types the manager subscribes at the content dispatcher, in
// order, with their download types.
struct WimManagerContentType {
    const char* mime;
    std::uint8_t binary;
    std::uint8_t downloadType;
};
const WimManagerContentType* WimManager_ContentTypes();  // 4 rows
constexpr unsigned WIM_MANAGER_CONTENT_TYPES = 4;

// The kind records in permanent memory (group 207): two of 88 bytes, the
// first for kind 0 and the second for kind 1.
constexpr std::uint8_t WIM_MANAGER_KIND_GROUP = 207;
constexpr std::uint32_t WIM_MANAGER_KIND_RECORD_BYTES = 88;

// States (tests read them).
enum WimManagerState : std::uint32_t {
    WIMMGR_IDLE = 0,
    WIMMGR_MAIN_MENU,
    WIMMGR_WIM_QUERY,
    WIMMGR_WIM_DETAILS,
    WIMMGR_PIN_REQUEST,
    WIMMGR_CERT_SETTINGS_0,
    WIMMGR_CERT_SETTINGS_1,
    WIMMGR_WIM_CHOICE_0,
    WIMMGR_WIM_CHOICE_1,
    WIMMGR_LIST_0,
    WIMMGR_LIST_1,
    WIMMGR_OPTIONS_0,
    WIMMGR_OPTIONS_1,
    WIMMGR_DETAILS_0,
    WIMMGR_DETAILS_1,
    WIMMGR_DELETE_0,
    WIMMGR_DELETE_1,
    WIMMGR_PIN_FOR_DELETE,
    WIMMGR_DOWNLOAD_CHECK,
    WIMMGR_DOWNLOAD_EXPIRED,
    WIMMGR_SAVE_QUESTION,
    WIMMGR_DOWNLOAD_MENU,
    WIMMGR_DOWNLOAD_DETAILS,
    WIMMGR_DISCARD_QUESTION,
    WIMMGR_VERIFY_CODE,
    WIMMGR_SAVING,
    WIMMGR_PIN_FOR_SAVE,
    WIMMGR_STORE_FULL,
    WIMMGR_STORE_OTHER,
    WIMMGR_STORE_WIM,
    WIMMGR_STORE_LIST,
    WIMMGR_STORE_OPTIONS,
    WIMMGR_STORE_DETAILS,
    WIMMGR_STORE_DELETE,
    WIMMGR_PIN_CHANGE,
    WIMMGR_OTHER_PIN_CHANGE,
    WIMMGR_PIN_BLOCKED,
    WIMMGR_OTHER_PIN_BLOCKED,
    WIMMGR_OTHER_PINS,
};

// Tests: the manager's state and mode (0 certificate settings, 1 WIM
// settings, 2 download).
std::uint32_t WimManager_StateForTest();
std::uint32_t WimManager_ModeForTest();
// Tests: the text ids of the notes shown (0 for a note of a literal text).
std::vector<std::uint16_t>& WimManager_NotesForTest();
// Tests: the notes ended so far.
unsigned WimManager_NoteEndsForTest();
// Tests: the text the open text viewer shows (empty when none is open).
std::u16string WimManager_ViewerTextForTest();
// Tests: the items of the open options list and their item flags (empty
// when none is open), and the question of the open confirmation query
// (empty when none is open).
std::vector<std::u16string> WimManager_OptionsForTest();
std::vector<std::uint8_t> WimManager_OptionFlagsForTest();
std::u16string WimManager_QuestionForTest();
