// The MIDlet suite list: the steps with which the MIDlet explorer finds the
// installed suites (child folders of "applications" or "games", each with
// one JAD and one JAR), checks them, keeps the outcome in each suite's Java
// header, and turns them into the options list's item block with each
// suite's name and icon. The same steps find the e-mail MIDlet. Every step
// runs in the explorer's state machine in the UI task and answers with a
// result code the machine branches on.
#pragma once

#include <cstdint>

#include "ooc.h"

struct java_explorer_delegApplication;

// One found suite folder.
struct JavaSuiteEntry {
    std::uint32_t folder;      // the suite folder
    std::uint32_t jad;         // JAVA_SUITE_NO_FILE when none
    std::uint32_t jar;         // JAVA_SUITE_NO_FILE when none
    std::uint8_t code;         // validation code: 0 not yet known, 1 valid, else a failure
    std::uint8_t iconStatus;   // 0 not yet known, else the icon loader's status
};
constexpr std::uint32_t JAVA_SUITE_NO_FILE = 0x0FFFFFFF;

// The list header (cleared as a whole before each query).
struct JavaSuiteListHeader {
    std::uint32_t count;       // entries listed, at most JAVA_SUITE_LIST_MAX
    std::uint8_t selected;     // index of the chosen entry
    std::uint8_t source;       // always 0
    std::uint8_t kind;         // 0 applications, 1 games
};
constexpr std::uint32_t JAVA_SUITE_LIST_MAX = 30;

// Validation codes of a suite (beside the check codes of the JAD and JAR
// utilities, 11, 12, 21 to 26, 31 to 36).
constexpr std::uint8_t JAVA_LIST_CODE_UNKNOWN = 0;
constexpr std::uint8_t JAVA_LIST_CODE_VALID = 1;
constexpr std::uint8_t JAVA_LIST_CODE_NO_JAR = 2;
constexpr std::uint8_t JAVA_LIST_CODE_NO_FILES = 3;
constexpr std::uint8_t JAVA_LIST_CODE_EMPTY = 4;  // provisioning from the PC not finished

// Built-in images of the list: a valid suite without icon, an invalid suite.
constexpr std::uint32_t JAVA_SUITE_IMAGE_NO_ICON = 0x80000088;
constexpr std::uint32_t JAVA_SUITE_IMAGE_INVALID = 0x8000008E;

// Texts of the list.
constexpr std::uint16_t JAVA_SUITE_TEXT_APPLICATIONS = 747;
constexpr std::uint16_t JAVA_SUITE_TEXT_GAMES = 2057;
constexpr std::uint16_t JAVA_SUITE_TEXT_EMPTY = 1959;
constexpr std::uint16_t JAVA_SUITE_TEXT_LABEL_1 = 2767;
constexpr std::uint16_t JAVA_SUITE_TEXT_LABEL_2 = 2731;
// Flags of the options list block.
constexpr std::uint32_t JAVA_SUITE_LIST_FLAGS = 0x600C;
constexpr std::uint32_t JAVA_SUITE_EMPTY_FLAGS = 0x181;

// Result codes of the steps.
constexpr std::uint32_t JAVA_SUITE_OK = 1;
constexpr std::uint32_t JAVA_SUITE_FAILED = 2;
constexpr std::uint32_t JAVA_SUITE_FOUND = 15;
constexpr std::uint32_t JAVA_SUITE_NONE = 16;
constexpr std::uint32_t JAVA_SUITE_OPTIONS_KEY = 27;
constexpr std::uint32_t JAVA_SUITE_SEND_KEY = 28;

// The steps. Each takes the explorer and returns a result code.
// 15 suites found, 16 none.
std::uint32_t java_explorer_deleg_ACT_QueryMidletFolders(java_explorer_delegApplication* e);
// 1 ok, 2 failed.
std::uint32_t java_explorer_deleg_ACT_FetchJadAndJar(java_explorer_delegApplication* e);
// 1 ok, 2 failed (clears the item block first).
std::uint32_t java_explorer_deleg_ACT_ValidateMidlet(java_explorer_delegApplication* e);
// 1 ok, 2 failed.
std::uint32_t java_explorer_deleg_ACT_FormatApplicationsList(java_explorer_delegApplication* e);
// 1.
std::uint32_t java_explorer_deleg_ACT_FormatEmptyList(java_explorer_delegApplication* e);
// 1: frees the item texts and loaded icons.
std::uint32_t java_explorer_deleg_ACT_DeallocateApplicationsListItems(java_explorer_delegApplication* e);
// Frees the suite entry array.
void ACT_DeallocateFmanIdList(java_explorer_delegApplication* e);
// The folder's subfolders, newest first, as the suite entries (no JAD or
// JAR found yet); false when it has none or the file services fail (the
// entries kept), or when the array cannot be had (the entries freed).
bool java_suite_entries_list(java_explorer_delegApplication* e, std::uint32_t folder);
// 27 options key, 28 send key, 2 other; (chosen index, key code, first shown item).
std::uint32_t java_explorer_deleg_ACT_CheckApplicationSelected(java_explorer_delegApplication* e, std::uint8_t index,
                                                               std::uint8_t key, std::uint8_t first);
// Restores the first shown item before the list is shown again.
void ACT_CheckFirstItemInList(java_explorer_delegApplication* e);
// The selected suite was deleted: 15 list not empty, 16 list empty.
std::uint32_t java_explorer_deleg_ACT_ReformatList(java_explorer_delegApplication* e);

// The check of one entry (the loop body of ValidateMidlet): 1 ok, 2 a
// Java header that cannot be read. Used by the e-mail mode as well.
std::uint32_t java_suite_entry_validate(JavaSuiteEntry* entry, std::uint8_t kind);
// The JAD and JAR search of one folder: FS_OK, FS_NOT_FOLDER (not a
// folder) or another failure of the file services.
std::uint8_t java_suite_entry_fetch(JavaSuiteEntry* entry);
