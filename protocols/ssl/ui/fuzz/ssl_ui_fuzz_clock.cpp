// The fuzz target's phone clock: the date library that the texts use reads
// the time server's clock only for the current time, which no text of the
// certificate UI asks for. A clock that has not been set.
#include <cstdint>

#include "kavo_rtc.h"
#include "time_srv.h"

std::uint8_t time_srv_time_flags = 0;
TimeClockRecord time_srv_clock_record{};
std::uint32_t time_srv_work_seconds = 0;
bool time_srv_rtc_present() { return false; }
void time_srv_clock_record_write() {}
void time_srv_rtc_day_restart() {}
std::int32_t kavo_rtc_seconds_get() { return 0; }
