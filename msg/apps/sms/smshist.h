// The chat history view: keeps the history of a text-message chat and
// shows it through the message reader, newest message first, each
// introduced by who sent it. The chat creates it, sets it up (0x8863),
// hands it every message part by part (0x8861), asks it to show the
// history (0x8862) and closes it (0x8860). While the reader is open a new
// message restarts it with the new history after one timer expiry; while a
// message shown is incomplete a wait note stays for at most 300 ticks.
// The view answers its owner with 0x8864 and a 1-byte result block (the
// view's, valid until its next result or its end): 0 the reader was left
// with its label A, 1 otherwise, 2 back or the End key on the wait note.
// One at a time; UI task only.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "sms_history.h"

constexpr std::uint16_t SMSHIST_END = 0x8860;
constexpr std::uint16_t SMSHIST_ENTRY = 0x8861;   // SmsHistoryViewEntry*, taken over (freed by the view)
constexpr std::uint16_t SMSHIST_SHOW = 0x8862;    // const SmshistValues*
constexpr std::uint16_t SMSHIST_SETUP = 0x8863;   // const SmshistStart*
constexpr std::uint16_t SMSHIST_ANSWER = 0x8864;  // const std::uint8_t* result

constexpr std::uint8_t SMSHIST_RESULT_A = 0, SMSHIST_RESULT_OTHER = 1, SMSHIST_RESULT_BACK = 2;

struct SmshistStart {
    std::uint16_t capacity;  // characters of the history text
    std::uint8_t mode;       // the history store's option byte
};

// The reader's three values (its labels A and B and its header, text
// references), passed through unchanged.
struct SmshistValues {
    OocWord first;
    OocWord second;
    OocWord third;
};

// States.
enum : std::uint8_t {
    SMH_ST_NONE = 0,
    SMH_ST_RESTART = 1,
    SMH_ST_READER = 2,
    SMH_ST_WAIT_PARTS = 3,
    SMH_ST_WAIT_START = 4,
    SMH_ST_READY = 5,
};
// Timer purposes.
constexpr std::uint8_t SMH_TIMER_RESTART = 1, SMH_TIMER_PARTS = 3;
constexpr std::uint16_t SMH_PARTS_TICKS = 300;

void* smshistApplication_create(unsigned long object, void* owner);
extern const OocClass smshistApplication_Class;

// The live view (null when none) and the instances alive (tests).
struct GenApp;
GenApp* smshist_current();
// The live view's rendered history (null when none).
const ucs2_char* smshist_text();
unsigned smshist_live();
