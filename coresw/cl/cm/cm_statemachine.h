// A state machine object driven by constant tables: events are looked up in
// the current state's transitions; exit, transition and entry actions run in
// that order and every step is traced as a text line.
#pragma once

#include <cstdint>

#include "ooc.h"

struct OocTransition {
    std::uint16_t event;   // 0 with target 1: entry action (first entry only); with 2: exit action
    std::uint16_t target;
    OocHandler action;     // may be null
};

struct OocStateTable {
    const OocTransition* const* states;  // per state index, ended by null; index 0 applies in every state
    const char* const* names;            // one name per state; names[0] is the machine's name
};

struct OocStateMachine {
    const OocClass* cls;
    void* owner;
    const OocStateTable* table;
    std::uint16_t current;
};

extern const OocClass OocStateMachine_Class;
constexpr std::uint32_t OOC_SM_TRACE_ID = 0xF70000;

// Constructs a machine in `memory` (or a new block) in state 1.
inline OocStateMachine* OocStateMachine_New(void* memory, void* owner, const OocStateTable* table) {
    return static_cast<OocStateMachine*>(ooc_new(&OocStateMachine_Class, memory, ooc_ptr(owner), ooc_ptr(table)));
}
