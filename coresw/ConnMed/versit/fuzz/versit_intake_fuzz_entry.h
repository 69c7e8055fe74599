// One input of the versit server's intake fuzzing
// (versit_intake_fuzz_entry.cpp), run on the harness's test task
// (tests/versit_harness.h) in a phone booted once for every input.
//
// The input is a script of messages to the versit server, read op by op
// until it runs out (an op cut short ends the script):
//   op % 8 = 0, 1  an OBEX message of resource 0x36 from the OBEX test
//                  object, indication or direct as the OBEX server sends
//                  it: id 0x02..0x27, session 1..4, the layout (the id's
//                  own, standard, short or connect), head bytes and up to
//                  four items (Names and Types from a list of the folder
//                  tree's names or from the input, Bodies and End-of-Bodies
//                  from the input or cut out of a sample vCard or
//                  vCalendar, Lengths);
//            2     a WDP unitdata indication on one of the seven handles
//                  (or on none), any coding, data from the input or of
//                  2556 to 2563 bytes;
//            3, 4, 5  an answer or indication of the phonebook, calendar or
//                  time server: any message id and bytes;
//            6     a request of resource 0x5D from the application;
//            7     a WDP answer (sent, failed, error) or bind answer.
// Then what the stores still ask of the phonebook, calendar and time
// servers is answered as a failure (the request's transaction id, its id +
// 1, no sub-block), and every OBEX session the script named is closed
// (indication 0x27).
// Afterwards a store that serves a folder-tree operation must be idle
// again (else the run aborts). A transfer of a single card or note is then
// cancelled as the applications cancel it, its client session closed, and
// a store that still does not rest is put back to its start. Once both
// stores are idle no phone memory block may be left beyond what was in use
// before the first input (else the run aborts).
#pragma once

#include <cstddef>
#include <cstdint>

// On the test task, once: the server created and its stores started with
// every port bound (as far as the server asks for binds).
void versit_intake_fuzz_setup();
// On the test task: one input.
void versit_intake_fuzz_one(const std::uint8_t* data, std::size_t size);
