// Stand-in for the calendar server (resource 0x13): it answers only the
// date-format query 0x89 with 0x8A {tid, 0x8A, format byte, failed}, with
// the values a test sets (format 3, not failed, by default).
#pragma once

#include <cstdint>

void calendar_server_standin_create(std::uint16_t object);
// The answer's format byte and its failure byte.
void calendar_standin_answer_set(std::uint8_t format, std::uint8_t failed);
// Queries seen since the start.
unsigned calendar_standin_queries();
// Holds the answers back until calendar_standin_release (run in the
// server's task).
void calendar_standin_hold(bool hold);
void calendar_standin_release();
