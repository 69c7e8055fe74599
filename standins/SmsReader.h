// Stand-in for the SMS applications' message reader (smsreadApplication):
// a caller creates it (null while another runs) and starts it with 0x8842
// and the reader parameters naming a stored message, with 0x8844 and a
// block that carries a message, or with 0x8841 and a record that holds a
// message sub-block; the start blocks stay the caller's. The reader answers
// once with 0x8846, 0x8847 or 0x8849 and a result record that becomes the
// caller's (freed with smsread_standin_result_free), and is gone by then. 0x8460
// ends a running reader without an answer.
// Here the reader records each start with a copy of what its block names,
// and a test sets the answers: one queued answer is sent at once when the
// reader starts, else the reader waits for smsread_standin_answer (run in
// the UI task).
// Deleted by the issue that builds the SMS reading applications.
// Its entry points and records carry names of their own, so the callers not
// switched yet and those already on the real dialog (msg/apps/sms) share
// one program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

struct SmsMessage;

constexpr std::uint16_t SMSREAD_START_SUBBLOCK = 0x8841;
constexpr std::uint16_t SMSREAD_START_STORED = 0x8842;
constexpr std::uint16_t SMSREAD_START_MESSAGE = 0x8844;
constexpr std::uint16_t SMSREAD_ANSWER_SUBBLOCK = 0x8846;
constexpr std::uint16_t SMSREAD_ANSWER_STORED = 0x8847;
constexpr std::uint16_t SMSREAD_ANSWER_MESSAGE = 0x8849;
constexpr std::uint16_t SMSREAD_END = 0x8460;

// 0x8842: a stored message, by memory code (`folder`) and location.
struct SmsreadStandinStoredParams {
    std::uint16_t location;
    std::uint8_t folder;
    std::uint8_t mode;
    std::uint16_t zero;
    std::uint8_t flag1;
    std::uint8_t flag2;
    const ucs2_char* heading;   // text id or string, or null
    const ucs2_char* label;     // soft key
    const ucs2_char* title;
};

// 0x8844: a message of the caller's.
struct SmsreadStandinMessageParams {
    std::uint8_t mode;
    std::uint8_t flag;
    std::uint16_t zero;
    const SmsMessage* message;
    const ucs2_char* title;
};

// 0x8841: a message sub-block of the caller's (`length` bytes).
struct SmsreadStandinSubblockParams {
    const std::uint8_t* subblock;
    std::uint16_t length;
    std::uint16_t zero;
};

// The answer: the outcome (operation or type), an optional name and, with
// 0x8847, the message read; all the caller's.
struct SmsreadStandinResult {
    std::uint8_t outcome;
    ucs2_char* name;
    SmsMessage* message;
};

void* smsread_standin_create(OocWord object, void* owner);
// Frees the result with its name and message; nothing for null.
void smsread_standin_result_free(SmsreadStandinResult* result);

// ---- Test script ----
struct SmsreadScripted {
    std::uint16_t event;          // 0x8846, 0x8847 or 0x8849
    std::uint8_t outcome;
    std::u16string name;          // empty: none
    // With 0x8847: the message read (its text), when `with_message`.
    bool with_message;
    std::u16string text;
    // ... and, when `address` is not empty, a received message from it (a
    // DELIVER, read).
    std::u16string address = {};
};
// One start as the reader saw it.
struct SmsreadSeen {
    std::uint16_t event;
    SmsreadStandinStoredParams stored;    // 0x8842
    SmsreadStandinMessageParams message;  // 0x8844 (its message pointer only for comparison)
    std::u16string message_text;   // 0x8844: the message's text
    std::vector<std::uint8_t> subblock;  // 0x8841: the sub-block's bytes
};
void smsread_standin_reset();
void smsread_standin_busy(bool busy);              // create returns null while set
void smsread_standin_queue(const SmsreadScripted& s);  // answered at the next start
bool smsread_standin_answer(const SmsreadScripted& s);  // to the running reader's caller; UI task
std::vector<SmsreadSeen> smsread_standin_starts();
unsigned smsread_standin_refused();
bool smsread_standin_running();
