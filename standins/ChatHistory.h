// Stand-in for the SMS history view (smshistApplication): the running
// history of a chat's sent and received messages. Its owner creates it
// (null while another runs), sets it up with 0x8863 and a setup block (read
// at once), hands it entries with 0x8861 (taken over: the view frees them),
// shows it with 0x8862 and a show block (read at once) and ends it with
// 0x8860. The view answers its owner with 0x8864
// and the answer kind in the first word: below 2 the view was closed (or
// the entry taken), 2 or more the End key.
// Here the view records each event with what its block holds and frees
// each entry; a test sets the answers: a queued answer goes out at the
// next entry or show, else the view waits for smshist_standin_answer (run
// in the UI task).
// Deleted by the issue that builds the SMS history view.
// Its entry points and records carry names of their own, so the callers not
// switched yet and those already on the real dialog (msg/apps/sms) share
// one program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t SMSHIST_END = 0x8860;
constexpr std::uint16_t SMSHIST_ENTRY = 0x8861;    // SmsHistoryViewEntry*, taken over
constexpr std::uint16_t SMSHIST_SHOW = 0x8862;     // const SmshistShow*
constexpr std::uint16_t SMSHIST_SETUP = 0x8863;    // const SmshistSetup*
constexpr std::uint16_t SMSHIST_ANSWER = 0x8864;   // (kind)
constexpr OocWord SMSHIST_ANSWER_CLOSED = 0, SMSHIST_ANSWER_ENDED = 2;

struct SmshistSetup {
    std::uint16_t capacity;  // characters of the rendered history
    std::uint8_t mode;
    std::uint8_t option;
};
struct SmshistShow {
    const ucs2_char* title;     // text ids or strings, or null
    const ucs2_char* middle;
    const ucs2_char* soft_key;
};

void* smshist_standin_create(OocWord object, void* owner);

// ---- Test script ----
struct SmshistSeen {
    std::uint16_t event;
    SmshistSetup setup;           // 0x8863
    SmshistShow show;             // 0x8862 (its pointers for comparison)
    // 0x8861: the entry's fields and text.
    std::uint16_t reference;
    std::uint8_t shown_now, parts, position, direction;
    const ucs2_char *title, *middle, *soft_key;
    std::u16string text;
};
void smshist_standin_reset();
void smshist_standin_busy(bool busy);         // create returns null while set
void smshist_standin_queue(OocWord kind);     // answered at the next entry or show
bool smshist_standin_answer(OocWord kind);    // to the running view's owner; UI task
std::vector<SmshistSeen> smshist_standin_seen();
bool smshist_standin_running();
