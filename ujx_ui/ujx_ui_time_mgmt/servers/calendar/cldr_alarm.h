// The calendar server's note alarms: the one alarm set at the time server
// (the earliest coming alarm of all notes), the alarm indication 0x97 sent
// when it rings or comes due, the alarms marked on their notes while
// delivery is held and delivered one by one afterwards, the acknowledgement
// 0x9A, and the bulk deletions of old calendar notes and done to-do notes
// that share this bookkeeping.
//
// Every operation runs inside the server's time driver; those taking `now`
// take the current date-time the time server last gave. Requests to the
// time server go through srvcldr_time_send (transaction 1), the indication
// through srvcldr_indication_send.
//
// Every alarm set at the time server is at a whole minute, rounded up: the
// time server refuses a moment whose seconds are not 0.
//
// The alarm reference of a note is computed by srvcldr_alarm_ref_get
// (cldr_store.h).
#pragma once

#include <cstdint>

#include "cldr_datetime.h"
#include "cldr_msg.h"
#include "cldr_server.h"

// The number of seconds before now within which a due alarm is still
// delivered (14 days).
constexpr std::uint32_t CLDR_ALARM_DUE_WINDOW = 1209600;

// ---- Scheduling ----

// Finds the earliest coming alarm and sets it at the time server; the new
// pending time request code, CLDR_TREQ_ALARM_SET or CLDR_TREQ_NONE (the
// caller stores it).
std::uint32_t srvcldr_alarm_schedule_next(CalendarServer* server, const CldrDateTime* now);
// Delivers or marks the alarm due now; the next pending time request code.
std::uint32_t srvcldr_alarm_due_check(CalendarServer* server, const CldrDateTime* now);
// The time-server alarm `alarm_time` (seconds since the epoch) rang while
// delivery is not held / is held.
void srvcldr_alarm_expired(CalendarServer* server, std::uint32_t alarm_time);
void srvcldr_alarm_expired_in_hold(CalendarServer* server, std::uint32_t alarm_time);
// Sets the hold alarm a minute after now (at a whole minute).
void srvcldr_alarm_hold_start(CalendarServer* server, const CldrDateTime* now);
// The hold alarm rang: ends the hold and delivers the earliest marked alarm.
void srvcldr_alarm_hold_end(CalendarServer* server);
// Moves alarm references back after the clock was set back.
void srvcldr_alarm_refs_update(CalendarServer* server, const CldrDateTime* now);
// Clears the current alarm record's alarm at the time server (when set)
// and forgets the record.
void srvcldr_alarm_drop(CalendarServer* server);
// True when a current alarm record exists and belongs to the note.
bool srvcldr_alarm_is_for_note(const CalendarServer* server, std::uint32_t note_id);

// ---- Bulk deletions (calendar statuses) ----

// Deletes ended one-time calendar notes of the mask's types whose end is
// `days` days before today's 00:00:00 or earlier.
std::uint8_t srvcldr_old_notes_purge(CalendarServer* server, const CldrDateTime* now, std::uint8_t days,
                                     std::uint16_t type_mask);
// Deletes the done to-do notes of the mask's types.
std::uint8_t srvcldr_finished_notes_delete(CalendarServer* server, std::uint16_t type_mask);

// ---- The acknowledgement 0x9A ----

// Completes the queued alarm acknowledgement `entry` (answers it through
// srvcldr_reply_send); the next pending time request code.
std::uint32_t srvcldr_alarm_done(CalendarServer* server, const CldrDateTime* now, CldrRequestEntry* entry);
// Answers it with status 11 when no current time is available; gives
// CLDR_TREQ_NONE.
std::uint32_t srvcldr_alarm_done_fail(CalendarServer* server, CldrRequestEntry* entry);

// ---- Supporting operations ----

// The date-and-time read 0x0A.
void srvcldr_time_read_send(CalendarServer* server);
// Stores the pending time request code and sends the date-and-time read.
void srvcldr_time_request_set(CalendarServer* server, std::uint32_t code);
// The alarm set 0x11 of the date-time (rounded up to a whole minute); its
// seconds are remembered as the hold alarm time (hold) or as the current
// alarm record's time-server alarm time.
void srvcldr_alarm_set_send(CalendarServer* server, const CldrDateTime* moment, bool hold);
// The alarm clear 0x1B of that moment.
void srvcldr_alarm_clear_send(CalendarServer* server, std::uint32_t secs);
// Sets the position's mark and writes the date-time into the note's pending
// alarm; the store status of the header's write.
std::uint8_t srvcldr_alarm_mark(CalendarServer* server, std::uint16_t position, const CldrDateTime* pending);
void srvcldr_alarm_unmark(CalendarServer* server, std::uint16_t position);
// The marked position whose note's pending alarm is set and strictly
// earliest, with that pending alarm; CLDR_INDEX_NONE when none.
std::uint16_t srvcldr_alarm_marked_earliest(CalendarServer* server, CldrDateTime* pending);
// Delivers the marked alarm of the position with its pending alarm.
void srvcldr_alarm_deliver_marked(CalendarServer* server, std::uint16_t position, const CldrDateTime* pending);

// ---- The alarm indication ----

// Sends the alarm indication 0x97 of the note at `position` with the
// occurrence: the note's read reply with transaction 0 and id 0x97; false
// when it could not be built (nothing sent).
bool srvcldr_alarm_indication_send(CalendarServer* server, std::uint16_t position, const CldrDateTime* occurrence);
// The low-range copy of an alarm indication, sent after the high-range
// one when set (the low-range translation installs it); it is called after
// the indication has been sent, with a copy of its bytes that it reads and
// does not own. Null: none.
using CldrAlarmLowrangeHook = void (*)(CalendarServer* server, const std::uint8_t* indication);
void srvcldr_alarm_lowrange_hook_set(CldrAlarmLowrangeHook hook);
