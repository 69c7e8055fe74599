// The browser's debug output: RZ_Logger_Log traces by level (1 errors and
// memory, 3 tree dumps, 4 rzx messages, 5 OS utilities and queues) to the
// runtime's log, behind its debugger-output switch; and a small persistent
// log kept in four WAP settings strings (off: nothing turns it on).
#pragma once

#include <string>

#include "rz_types.h"

// `format` is 8-bit text with the conversions of the browser printf ("%s"
// takes a UCS-2 string); returns the current log level.
RZ_Int32 RZ_Logger_Log(RZ_Int32 level, const char* format, ...);
// An 8-bit text (at most 31 characters of it) widened for a "%s" of a log
// line; null stays null.
class RZ_Logger_Wide {
public:
    explicit RZ_Logger_Wide(const char* text);
    const RZ_Ucs2* get() const { return null_ ? nullptr : text_; }

private:
    RZ_Ucs2 text_[32];
    bool null_;
};

// Sets the level; lines of a higher level are not written. 0 at start.
void RZ_Logger_SetLevel(RZ_Int32 level);
RZ_Int32 RZ_Logger_GetLevel();

// Appends a message (shorter than 96 characters) to the persistent log.
void RZ_Logger_LogPersistent(const char* message);

// Test hooks: the persistent log's switch and its current slot (1 to 4).
void RZ_Logger_SetPersistentForTest(bool on, int slot);
int RZ_Logger_PersistentSlotForTest();

// Appends a terminated UCS-2 text to `out` as UTF-8 (the trace's encoding).
void RZ_Logger_AppendUtf8(std::string& out, const RZ_Ucs2* text);
