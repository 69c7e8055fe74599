// The browser's event log: a table of twelve entries, one per event, that
// the host application installs; an empty entry logs nothing.
#pragma once

#include "rz_types.h"

// Entry event-1 of the table is called with the event's arguments, each a
// word: events 1, 5, 10 and 11 take one, 2 three, 9 two, the others none.
struct RZ_EvLog_Table_t {
    void* entries[12];
};
using RZ_EvLog_Entry0_f = void (*)();
using RZ_EvLog_Entry1_f = void (*)(RZ_Word);
using RZ_EvLog_Entry2_f = void (*)(RZ_Word, RZ_Word);
using RZ_EvLog_Entry3_f = void (*)(RZ_Word, RZ_Word, RZ_Word);

// The events logged: 3 history cleared and 4 variables cleared by a new
// context, 5 a history entry pushed (its raw URL), 7 and 8 history forward
// and back, 9 a WML variable set (name, value).
constexpr RZ_Uint32 RZ_EVLOG_HISTORY_CLEARED = 3;
constexpr RZ_Uint32 RZ_EVLOG_VARIABLES_CLEARED = 4;
constexpr RZ_Uint32 RZ_EVLOG_HISTORY_PUSH = 5;
constexpr RZ_Uint32 RZ_EVLOG_HISTORY_FORWARD = 7;
constexpr RZ_Uint32 RZ_EVLOG_HISTORY_BACK = 8;
constexpr RZ_Uint32 RZ_EVLOG_VARIABLE_SET = 9;

// With no table, the WAE user-agent context's (browser context component
// 8); with none there either nothing is logged. Events outside 1 to 12 are
// ignored.
void RZ_EvLog_Log(const void* table, RZ_Uint32 event, ...);
