// The MMS folders on the PC, named by the properties "outbox" and "inbox":
// every MMS message the phone sends is written into the outbox and reported
// to the host; every ".mms" file put into the inbox is delivered to the
// phone as pushed content and then deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t SIM_MMS_PATH_BYTES = 1024;
constexpr unsigned SIM_MMS_INBOX_BATCH = 100;
constexpr std::uint32_t SIM_MMS_SCAN_PAUSE_MS = 1000;
constexpr std::uint32_t SIM_MMS_DELETE_PAUSE_MS = 3000;

// Stores one encoded MMS message in the outbox: 0, or -1 when it could not.
int SimMmsOutboxWrite(const std::uint8_t* data, std::size_t length);
// "_year_month_day_hour_minute_second_millisecond" of the local time, in a
// new 1024-byte text the caller frees with std::free; null when memory runs
// out.
char* SimMmsTimestamp();

// The inbox poller's thread routine: ends at once when the inbox property is
// empty, else scans for ever.
void SimMmsInboxPoller();
// One scan of the inbox folder (ending in "/"): every ".mms" file (in any
// case) that is unchanged since the last scan is delivered, at most 100 per
// scan. Returns the files delivered.
unsigned SimMmsInboxScan(const std::string& folder);
// Delivers one file of the folder: 1 when its push was queued and the file
// then deleted, -1 when it could not be deleted, 0 when it is busy or was
// refused (kept).
int SimMmsInboxDeliver(const char* name, const char* folder);

// A folder property's text as a folder path: enclosing double quotes taken
// off, "/" added; empty when the text is empty or does not fit.
std::string SimMmsFolderFromProperty(const char* text);

// ---- Test view ----
// Replaces the poller's waits (1000 ms between scans, 3000 ms before a
// delete); null goes back to sleeping.
using SimMmsWait = void (*)(std::uint32_t ms);
void SimMmsWaitHookSet(SimMmsWait wait);
// Forgets the outbox's set-up and the inbox's scan records.
void SimMmsResetForTest();
