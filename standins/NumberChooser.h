// Stand-in for the number chooser (admApplication): a caller creates it
// (null while a test holds it busy), starts it with 0x40F1 and its request
// record and gets the answer 0x40F2 with an answer record it owns; 0x40F0
// ends the chooser at once without an answer. The answer takes one of two
// forms: the fetch's (the record as first argument), or the chosen number's
// (first argument null, the record of the chosen text, its kind and the
// result as second argument, or null). Here a test scripts the answer: a
// queued answer is sent at once when the chooser starts, else the chooser
// waits for adm_standin_answer or adm_standin_answer_number (run in the UI
// task).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint16_t ADM_CANCEL_REQ = 0x40F0;
constexpr std::uint16_t ADM_START_REQ = 0x40F1;
constexpr std::uint16_t ADM_ANSWER = 0x40F2;

// The request, kept by the caller until the answer.
struct AdmStartReq {
    std::uint32_t zero1;
    const ucs2_char* title;
    std::uint32_t zero2;
    const ucs2_char* soft_key;
    std::uint16_t flags;      // 3, 0x20, 0x40, 0x80
    std::uint16_t value;      // from the contact data sequence's header
    std::uint8_t byte;
    std::uint8_t byte2;       // 254 for the chosen number's form
};

// Chooser outcomes.
enum : std::uint8_t { ADM_BACK = 1, ADM_CHOSEN = 2, ADM_CHOSEN_2 = 4 };

// The answer (a memory block owned by the receiver with its two blocks).
struct AdmAnswer {
    void* block1;
    void* block2;
    std::uint32_t unused[2];
    std::uint8_t index;
    std::uint8_t outcome;
};

// The chosen number's answer (second argument of 0x40F2): the chosen text
// (a phone memory block, or null), its kind and the result: 1 back, 3
// exit, others chosen. The receiver frees it with adm_number_result_free.
struct AdmNumberResult {
    ucs2_char* text;
    std::uint8_t kind;
    std::uint8_t result;
};
constexpr std::uint8_t ADM_RESULT_BACK = 1;
constexpr std::uint8_t ADM_RESULT_EXIT = 3;
void adm_number_result_free(AdmNumberResult* result);

void* admApplication_create(OocWord object, void* caller);

// ---- Test script ----
void adm_standin_reset();
void adm_standin_busy(bool busy);  // create returns null while set
void adm_standin_queue(std::uint8_t outcome, std::uint8_t index);
bool adm_standin_answer(std::uint8_t outcome, std::uint8_t index);  // UI task
// The chosen number's form: no record at all (`with_record` false), or the
// text (none when empty), kind and result.
struct AdmNumberScripted {
    bool with_record;
    std::u16string text;
    std::uint8_t kind;
    std::uint8_t result;
};
void adm_standin_queue_number(const AdmNumberScripted& a);
bool adm_standin_answer_number(const AdmNumberScripted& a);  // UI task
std::vector<AdmStartReq> adm_standin_starts();
unsigned adm_standin_cancels();
bool adm_standin_running();
unsigned adm_standin_refused();  // creations refused while busy
