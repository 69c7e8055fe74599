/*
 * Turns a script file into at most 512 bytes and sends them to the card. One tokenizer,
 * sim_atktest_next_token, serves both the bytes and the comments; its place is the file position
 * together with the state kept in the script, so the two are reset together before a new pass.
 * Loading takes two passes, one to count and one to store. The file stays open until
 * sim_atktest_free because printing the comments reads it again.
 */
#include "sim_atktest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "SimTrace.h"
#include "host/fatal.h"
#include "sim_simulator_if.h"

namespace {

// The letter x counts as a digit so that a prefix stays within its token; sscanf's %X then accepts
// it, and 0xD0 gives D0.
bool Hex(int ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || ch == 'x' || ch == 'X';
}
bool Space(int ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// Rewinds for another pass, between tokens: a pass never starts inside the
// token or the comment the last one ended in.
void Rewind(SimAtkTest* self) {
    std::rewind(self->file);
    self->state = SIM_ATKTEST_BETWEEN;
}

}  // namespace

SimAtkTest* sim_atktest_create(const char* path) {
    if (!path) return nullptr;
    auto* self = new (std::nothrow) SimAtkTest{};
    if (!self) return nullptr;
    const std::size_t n = std::strlen(path);
    self->path = new (std::nothrow) char[n + 1];
    if (!self->path) {
        delete self;
        return nullptr;
    }
    std::memcpy(self->path, path, n + 1);
    self->state = SIM_ATKTEST_BETWEEN;
    // A failed load may already have opened the file, as with a script that is too long;
    // sim_atktest_free closes it along with the rest.
    if (!sim_atktest_load(self)) {
        sim_atktest_free(self);
        return nullptr;
    }
    return self;
}

// The limit is enforced in the counting pass, before anything is stored, so a script that is too
// long leaves the byte array untouched. A script without tokens loads with length 0, and running
// it sends nothing.
bool sim_atktest_load(SimAtkTest* self) {
    if (self->loaded) return true;
    if (!self->file) self->file = std::fopen(self->path, "r");
    if (!self->file) return false;
    Rewind(self);
    unsigned count = 0;
    while (sim_atktest_next_byte(self) != SIM_ATKTEST_END) {
        if (++count > SIM_ATKTEST_MAX_BYTES) {
            SimTraceWriteFolded("sim toolkit script", "SIM toolkit script of more than 512 bytes not loaded");
            return false;
        }
    }
    Rewind(self);
    unsigned stored = 0;
    while (stored < count) {
        const int b = sim_atktest_next_byte(self);
        // Ends the loop if the second pass finds fewer tokens than the first; the length is what
        // was really stored.
        if (b == SIM_ATKTEST_END) break;
        self->bytes[stored++] = static_cast<std::uint8_t>(b);
    }
    self->length = static_cast<std::uint16_t>(stored);
    self->loaded = 1;
    return true;
}

// A token is returned when a character changes the state away from the wanted one. For "D0 [x] 1E"
// and tokens wanted, the first call returns D0 at the space; the second passes over the comment
// and returns 1E at the end of the file.
bool sim_atktest_next_token(SimAtkTest* self, SimAtkTestState wanted, char* text) {
    std::size_t n = 0;
    text[0] = '\0';
    int ch;
    while ((ch = std::fgetc(self->file)) != EOF) {
        const SimAtkTestState from = self->state;
        SimAtkTestState to = from;
        bool keep = false;
        bool matched = true;
        // Inside a comment a further '[' is plain text, so comments do not nest and the first ']'
        // ends them.
        if (ch == '[' && from != SIM_ATKTEST_COMMENT) {
            to = SIM_ATKTEST_COMMENT;
        } else if (ch == ']' && from == SIM_ATKTEST_COMMENT) {
            to = SIM_ATKTEST_BETWEEN;
        } else if (Hex(ch) && from != SIM_ATKTEST_COMMENT) {
            to = SIM_ATKTEST_TOKEN;
            keep = true;
        } else if (Space(ch) && from != SIM_ATKTEST_COMMENT) {
            to = SIM_ATKTEST_BETWEEN;
            keep = true;
        } else if (from == SIM_ATKTEST_COMMENT) {
            keep = true;
        } else {
            matched = false;  // ignored outside comments
        }
        // An ignored character does not end a token: "D0,1E" is read on as D01E, of which
        // sim_atktest_next_byte keeps 1E.
        if (!matched) continue;
        if (to != from) {
            self->state = to;
            if (from == wanted) {
                text[n] = '\0';
                return true;
            }
            // Text gathered in a state that was not wanted is dropped here.
            n = 0;
        }
        // Characters past the limit are dropped but still read, which leaves room for the
        // terminator.
        if (keep && n < SIM_ATKTEST_TEXT_MAX) text[n++] = static_cast<char>(ch);
        text[n] = '\0';
    }
    // The end of the file ends the token it is in.
    if (self->state == SIM_ATKTEST_TOKEN && wanted == SIM_ATKTEST_TOKEN && n > 0) {
        self->state = SIM_ATKTEST_BETWEEN;
        text[n] = '\0';
        return true;
    }
    return false;
}

// Only the low 8 bits count, so 1234 gives 34. A token without a number, such as a lone x, still
// yields a byte, 0, and the end value -7 lies outside 0 to 255, so it cannot be confused with one.
int sim_atktest_next_byte(SimAtkTest* self) {
    char text[SIM_ATKTEST_TEXT_MAX + 1];
    if (!sim_atktest_next_token(self, SIM_ATKTEST_TOKEN, text)) return SIM_ATKTEST_END;
    unsigned value = 0;
    if (std::sscanf(text, "%X", &value) != 1) value = 0;
    return static_cast<int>(value & 0xFF);
}

void sim_atktest_print_comments(SimAtkTest* self, const char* prefix) {
    if (!self || !self->file) return;
    Rewind(self);
    char text[SIM_ATKTEST_TEXT_MAX + 1];
    while (sim_atktest_next_token(self, SIM_ATKTEST_COMMENT, text)) SimDebugPrintf("%s%s\n", prefix, text);
}

void sim_atktest_run(const SimAtkTest* self) {
    if (!self || !self->loaded || self->length == 0) return;
    if (self->bytes[0] == 0xD0) {
        sim_simulator_if_atk_command(self->length, self->bytes);
        return;
    }
    if (self->length < 2) return;
    // With 03 as second byte the reply is 5 bytes long and the command starts at the sixth. A
    // length that reaches past the script is cut to the script's end, and no command follows.
    const unsigned n = std::min<unsigned>(self->bytes[1] + 2u, self->length);
    sim_simulator_if_call_control_reply(n, self->bytes);
    if (self->length > n) sim_simulator_if_atk_command(self->length - n, self->bytes + n);
}

void sim_atktest_free(SimAtkTest* self) {
    if (!self) {
        host::assert_report("this", __FILE__, __LINE__);
        return;
    }
    if (self->file) std::fclose(self->file);
    delete[] self->path;
    delete self;
}
