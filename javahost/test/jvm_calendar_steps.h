// The organiser's booted-phone steps beyond the calendar itself, one file
// each: the clock and the network time (jvm_calendar_clock.cpp), the to-do
// list and the calendar alarm (jvm_calendar_todo.cpp), the reception of
// calendar objects (jvm_calendar_vcal.cpp), the alarm clock
// (jvm_calendar_ack.cpp), the stopwatch (jvm_calendar_stw.cpp) and the
// countdown timer (jvm_calendar_cdt.cpp). Each runs on the held clock, sets the date and
// time it needs itself, and leaves the phone on the idle screen with no
// note of its own left that could ring in a later step.
#pragma once

#include <sstream>

namespace jvm_calendar {

void CheckIdleClock(std::ostringstream& problems);
void CheckClockTwelveHour(std::ostringstream& problems);
void CheckTodoList(std::ostringstream& problems);
void CheckMeetingAlarm(std::ostringstream& problems);
void CheckVcalendarReceived(std::ostringstream& problems);
void CheckVcalendarQueue(std::ostringstream& problems);
void CheckAlarmClock(std::ostringstream& problems);
void CheckNetworkTime(std::ostringstream& problems);
void CheckStopwatch(std::ostringstream& problems);
void CheckCountdown(std::ostringstream& problems);
void CheckIntervalSet(std::ostringstream& problems);
void CheckIdleDigits(std::ostringstream& problems);

}  // namespace jvm_calendar
