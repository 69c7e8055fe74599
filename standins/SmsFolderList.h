// Stand-in for the SMS applications' folder and message list
// (sms_fcdApplication): a caller creates it (null while another runs),
// starts it with 0x89D0 and its list parameters (the caller's), and gets
// the selection 0x89D1 with a 100-byte record (the list's; the caller
// copies it during the call), then 0x89D2 when the list has closed; the
// list is gone by then. 0x8460 ends a running list without an answer.
// Here a test sets the selections: one queued selection is reported at once
// when the list starts, else the list waits for sms_fcd_standin_select
// (run in the UI task). The list's start parameters are kept for the test.
// Deleted by the issue that builds the SMS reading applications.
// Its entry points and records carry names of their own, so the callers not
// switched yet and those already on the real dialog (msg/apps/sms) share
// one program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t SMS_FCD_START = 0x89D0;
constexpr std::uint16_t SMS_FCD_SELECTION = 0x89D1;
constexpr std::uint16_t SMS_FCD_CLOSED = 0x89D2;
constexpr std::uint16_t SMS_FCD_END = 0x8460;

// Views: a folder id (that folder's messages), the user's folders, or a
// folder choice.
constexpr std::uint16_t SMS_FCD_VIEW_USER_FOLDERS = 256;
constexpr std::uint16_t SMS_FCD_VIEW_CHOICE = 263;
constexpr std::uint16_t SMS_FCD_VIEW_CHOICE_SAVE = 264;
constexpr std::uint16_t SMS_FCD_VIEW_CHOICE_WIDE = 265;

constexpr std::size_t SMS_FCD_TITLE_CHARS = 40;

// The list parameters of 0x89D0 (the caller's, kept until 0x89D2).
struct SmsFcdParams {
    std::uint16_t view;
    std::uint8_t kind;
    const ucs2_char* text;       // the list text (text id or string)
    const ucs2_char* soft_key;   // second text; null for the default
    OocWord zero;
    const ucs2_char* third;      // third text, or null
    ucs2_char title[SMS_FCD_TITLE_CHARS + 1];
    std::uint16_t position;
    std::uint16_t first_line;
};

// Actions of the selection (in a folder choice 0, 1 and 4 count as picked).
constexpr std::uint8_t SMS_FCD_OPENED = 0;
constexpr std::uint8_t SMS_FCD_LEAVE = 1;
constexpr std::uint8_t SMS_FCD_BACK = 2;
constexpr std::uint8_t SMS_FCD_LEAVE_ALL = 3;
constexpr std::uint8_t SMS_FCD_OPTIONS = 4;

constexpr std::size_t SMS_FCD_NAME_UNITS = 44;

// The 100-byte selection record of 0x89D1, host order.
struct SmsFcdSelection {
    std::uint16_t count;       // entries in the list
    std::uint16_t position;
    std::uint16_t first_line;
    std::uint16_t entry_id;    // the message index, or the folder id in a folder view
    ucs2_char name[SMS_FCD_NAME_UNITS];  // zero-terminated
    std::uint8_t action;       // SMS_FCD_*
    std::uint8_t reserved[3];
};
static_assert(sizeof(SmsFcdSelection) == 100);
static_assert(offsetof(SmsFcdSelection, action) == 96);

void* sms_fcd_standin_create(OocWord object, void* owner);

// ---- Test script ----
struct SmsFcdScripted {
    std::uint16_t entry_id;
    std::u16string name;
    std::uint8_t action;
    std::uint16_t count = 1, position = 0, first_line = 0;
};
void sms_fcd_standin_reset();
void sms_fcd_standin_busy(bool busy);               // create returns null while set
void sms_fcd_standin_queue(const SmsFcdScripted& s);  // reported at the next start
// Reports `s` from the running list to its caller, then 0x89D2; false when
// none runs. The UI task's.
bool sms_fcd_standin_select(const SmsFcdScripted& s);
// The lists started (their parameters as given), the creations refused.
std::vector<SmsFcdParams> sms_fcd_standin_starts();
unsigned sms_fcd_standin_refused();
bool sms_fcd_standin_running();
