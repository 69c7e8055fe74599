// Stand-in for the calendar server (resource 0x13): it answers the
// date-format query 0x89 with 0x8A {tid, 0x8A, format byte, failed}, with
// the values a test sets (format 3, not failed, by default), and the
// date-format request 0x25 with the 4-byte 0x26 {tid, 0x26, status, date
// format}: bytes 2 and 3 of the request copied when it has them, else the
// status and format a test sets (0 and 0 by default: day-month-year with
// ".").
#pragma once

#include <cstdint>

void calendar_server_standin_create(std::uint16_t object);
// The answer's format byte and its failure byte.
void calendar_standin_answer_set(std::uint8_t format, std::uint8_t failed);
// The answer 0x26 to a request 0x25 of two bytes.
void calendar_standin_date_format_set(std::uint8_t status, std::uint8_t format);
// Date-format requests 0x25 seen since the start.
unsigned calendar_standin_date_format_requests();
// Queries seen since the start.
unsigned calendar_standin_queries();
// Holds the answers back until calendar_standin_release (run in the
// server's task).
void calendar_standin_hold(bool hold);
void calendar_standin_release();
