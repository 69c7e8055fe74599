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

// ---- The entry view's form ----
// The entry view is started with 0x40F1 and an AdmStart, which it takes
// over and frees; it answers 0x40F2 with the result record as second
// argument, which the receiver frees with adm_result_free.
struct kmf_sb_node;
struct AdmStart {
    kmf_sb_node* fields;      // entry field list (modes that show a given list)
    std::uintptr_t text_1;    // text id or UCS-2 text
    std::uint32_t zero;
    std::uintptr_t text_2;
    std::uint16_t mode;       // mode and flags (0x10: `field` in focus)
    std::uint16_t location;
    std::uint8_t memory;
    std::uint8_t field;
    std::uint8_t entry_kind;
    std::uint8_t zero2;
};
// Outcomes of the entry view.
enum : std::uint8_t { ADM_OUT_BACK = 1, ADM_OUT_OPTIONS = 2, ADM_OUT_EXIT = 3, ADM_OUT_CALL = 4, ADM_OUT_UNCHANGED = 6 };
struct AdmResult {
    ucs2_char* name;          // owned
    ucs2_char* number;        // owned
    std::uint32_t further[2];
    std::uint16_t location;   // the entry's, after the action
    std::uint8_t memory;
    std::uint8_t view_kind;
    std::uint8_t field_type;
    std::uint8_t field;
    std::uint8_t outcome;
};
void adm_result_free(AdmResult* result);
struct AdmEntryScripted {
    std::uint8_t outcome;
    std::uint16_t location;
    std::uint8_t memory;
    // The chosen number (the speed dials' mode 99): its field type and
    // number index; 0 none.
    std::uint8_t field_type = 0;
    std::uint8_t field = 0;
};
// Answers of the entry view's form (the start record is then taken over).
void adm_standin_queue_entry(const AdmEntryScripted& a);
bool adm_standin_answer_entry(const AdmEntryScripted& a);  // UI task
// The entry view's starts, copied as they came.
std::vector<AdmStart> adm_standin_entry_starts();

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
