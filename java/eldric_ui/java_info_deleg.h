// java_info_delegApplication: shows a short series of texts about a MIDlet
// suite (or the Java memory) on a panel of its own: a title at the top and
// one text at a time, paged forwards and backwards with wrapping at both
// ends. At most one exists.
//
// The owner creates it, sends JAVA_INFO_START (0x700C, mode 0) or
// JAVA_INFO_START_2 (0x700D, mode 1: an exception's details) with a pointer
// to a JavaInfoStartParam (the owner's, with its strings: the delegate
// copies the record and shows the strings without freeing them), and hears
// one JAVA_INFO_REPORT (0x700E) with a pointer to a JavaInfoResult. A record
// with nothing to show reports {0, 1} after one tick and opens no panel.
#pragma once

#include <cstdint>

#include "java_deleg.h"
#include "ooc.h"
#include "ucs2.h"

constexpr unsigned JAVA_INFO_TEXTS = 5;

// The info record: a title and five text slots, each a UI text id, a UCS-2
// string or null (none); the texts shown are the leading non-empty slots
// among the first min(count, 5).
struct JavaInfoStartParam {
    const ucs2_char* title;
    const ucs2_char* texts[JAVA_INFO_TEXTS];
    std::uint8_t count;
};

// The report: how the user left it.
struct JavaInfoResult {
    std::uint8_t reason;  // 0 back or nothing shown, 1 ended (159 in mode 0, 160)
    std::uint8_t status;  // 1: nothing to show
};

// Panel commands of the info panel.
enum : std::uint16_t {
    JINFO_CMD_SINGLE = 145,     // only one text
    JINFO_CMD_NEXT = 146,       // before the next text
    JINFO_CMD_PREV = 147,       // before the previous text
    JINFO_CMD_SETUP_1 = 149,
    JINFO_CMD_SETUP_2 = 150,
    JINFO_CMD_MODE = 151,
    JINFO_CMD_TEXT = 152,
    JINFO_CMD_TITLE = 153,
};
// Panel notifications of the info panel.
enum : std::uint16_t {
    JINFO_NTF_READY = 144,
    JINFO_NTF_PAGES = 157,
    JINFO_NTF_RESET = 158,
    JINFO_NTF_NEXT = 154,
    JINFO_NTF_PREV = 156,
    JINFO_NTF_BACK = 155,
    JINFO_NTF_END = 159,
    JINFO_NTF_QUIT = 160,
};

// Wait states.
enum : std::uint8_t {
    JINFO_WAIT_ENDED = 0,
    JINFO_WAIT_SHOWING = 1,
    JINFO_WAIT_PANEL = 2,
    JINFO_WAIT_PAGES = 3,
    JINFO_WAIT_START = 4,
    JINFO_WAIT_TIMER = 5,
};

extern const OocClass java_info_delegApplication_Class;

// A new info delegate for `owner`, registered with the object number; null
// while another exists or without memory.
void* java_info_delegApplication_Create(OocWord object, void* owner);

// Child widget ids and the panel (layout 329).
enum : std::uint16_t {
    JINFO_CHILD_LAYOUT = 1,
    JINFO_CHILD_PREV = 2,
    JINFO_CHILD_NEXT = 3,
    JINFO_CHILD_TEXT = 4,
    JINFO_CHILD_ABSORB_1 = 5,
    JINFO_CHILD_ABSORB_2 = 6,
};
constexpr std::uint16_t JINFO_LAYOUT = 329;
struct PANEL_DEFINITION;
struct PANEL_CHILD_ENTRY;
extern const PANEL_DEFINITION java_info_panel;
// The title's item in the indicator bar, which widget 1 adds.
extern const PANEL_CHILD_ENTRY java_info_title_indicator;

// ---- Views for tests (the UI task's) ----
std::uint8_t java_info_wait_state(const void* info);
std::uint16_t java_info_index(const void* info);
bool java_info_exists();
