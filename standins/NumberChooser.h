// Stand-in for the number chooser (admApplication): a caller creates it,
// starts it with 0x40F1 and its request record and gets the answer 0x40F2
// with an answer record it owns; 0x40F0 ends the chooser at once without
// an answer. Here a test scripts the answer: a queued answer is sent at
// once when the chooser starts, else the chooser waits for
// adm_standin_answer (run in the UI task).
#pragma once

#include <cstdint>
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

void* admApplication_create(OocWord object, void* caller);

// ---- Test script ----
void adm_standin_reset();
void adm_standin_queue(std::uint8_t outcome, std::uint8_t index);
bool adm_standin_answer(std::uint8_t outcome, std::uint8_t index);  // UI task
std::vector<AdmStartReq> adm_standin_starts();
unsigned adm_standin_cancels();
bool adm_standin_running();
