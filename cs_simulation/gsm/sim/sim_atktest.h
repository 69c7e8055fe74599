// SIM toolkit test scripts: a text file of hexadecimal byte tokens (an
// optional 0x or 0X prefix, each token one byte) separated by white space,
// with comments in square brackets. A script that starts with D0 is one
// proactive command; any other starts with a call-control result whose
// length is its second byte plus 2, and the bytes after it, when there are
// any, are a proactive command. Running a script sends them to the card.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr unsigned SIM_ATKTEST_MAX_BYTES = 512;
constexpr unsigned SIM_ATKTEST_TEXT_MAX = 511;
constexpr int SIM_ATKTEST_END = -7;

enum SimAtkTestState : std::uint8_t { SIM_ATKTEST_BETWEEN, SIM_ATKTEST_TOKEN, SIM_ATKTEST_COMMENT };

struct SimAtkTest {
    std::uint8_t bytes[SIM_ATKTEST_MAX_BYTES];
    char* path;
    std::FILE* file;
    std::uint8_t loaded;
    std::uint16_t length;
    SimAtkTestState state;
};

// Creates the script of `path` and loads it; null (nothing kept) when it
// cannot be loaded.
SimAtkTest* sim_atktest_create(const char* path);
// Opens and reads the file: counts its byte tokens, rewinds and stores them.
// False, not loaded, when it cannot be opened or holds more than 512 bytes.
bool sim_atktest_load(SimAtkTest* self);
// The next token of the state `wanted` into `text` (511 characters at
// most); false at the end of the file. The end of the file ends a token.
bool sim_atktest_next_token(SimAtkTest* self, SimAtkTestState wanted, char* text);
// The next byte, or SIM_ATKTEST_END.
int sim_atktest_next_byte(SimAtkTest* self);
// Each comment, with the prefix, to the runtime's debug print.
void sim_atktest_print_comments(SimAtkTest* self, const char* prefix);
// Sends the bytes to the card: the call-control reply, then the command.
void sim_atktest_run(const SimAtkTest* self);
void sim_atktest_free(SimAtkTest* self);
