// The calendar server's low-range requests: the translation the dispatcher
// asks about the head entry, the reply of a translated entry and the
// low-range copy of the alarm indication.
#pragma once

#include <cstdint>

#include "cldr_server.h"
#include "cldr_server_object.h"

// Installs the translation and the alarm copy (the server's start does).
void srvcldr_lowrange_install();

// A low-range request at the head becomes its high-range request, built
// from the server's note lists and note ids where it needs them.
CldrLowrangeResult srvcldr_lowrange_translate(CalendarServer* server, CldrRequestEntry* entry);

// The low-range reply for an entry translated from the low-range request
// entry->lowrange_id, from the high-range reply (taken); null when there is
// none to send.
std::uint8_t* srvcldr_lowrange_reply(CldrRequestEntry* entry, std::uint8_t* reply);

// Sends the low-range copy 0x33 of the alarm indication 0x97 when the note
// has one (read, not taken).
void srvcldr_lowrange_alarm_copy(CalendarServer* server, const std::uint8_t* indication);
