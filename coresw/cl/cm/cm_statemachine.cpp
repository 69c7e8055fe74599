/*
 * Runs table-driven state machines as ooc objects: construction binds an owner and a table, and
 * Dispatch, registered for OOC_DEFAULT, looks an event up first in the current state's list and
 * then in list 0. Actions get the owner, not the machine, as their object. The machine itself
 * holds only the state index; the tables stay constant.
 */
#include "cm_statemachine.h"

#include <cstdio>

#include "mon_trace.h"

namespace {

// One text buffer shared by all machines (one task runs at a time).
char g_line[160];

unsigned StateCount(const OocStateTable* t) {
    unsigned n = 0;
    while (t->states[n]) ++n;
    return n;
}

const char* Name(const OocStateMachine* sm, unsigned index) {
    return index < StateCount(sm->table) ? sm->table->names[index] : "?";
}

// Sent as a data trace, and only formatted when that trace is enabled.
void Trace(const OocStateMachine* sm, const char* kind, unsigned from, unsigned to) {
    if (!mon_trace_data_enabled(OOC_SM_TRACE_ID)) return;
    const int n = std::snprintf(g_line, sizeof g_line, "OOC_%s: %s:%s %s-->%s\n", kind, ooc_class_of(sm->owner)->name,
                                sm->table->names[0], Name(sm, from), Name(sm, to));
    // snprintf returns the untruncated length, so a longer line is sent as the 159 characters that
    // fit.
    if (n > 0)
        mon_trace_data_send(static_cast<std::uint32_t>(n < int(sizeof g_line) ? n : sizeof g_line - 1), OOC_SM_TRACE_ID,
                            g_line);
}

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* sm = static_cast<OocStateMachine*>(o);
    sm->owner = ooc_as<void>(a2);
    sm->table = ooc_as<const OocStateTable>(a3);
    sm->current = 1;
    return ooc_ptr(o);
}

OocWord Dispatch(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* sm = static_cast<OocStateMachine*>(o);
    const OocTransition* list = sm->current < StateCount(sm->table) ? sm->table->states[sm->current] : nullptr;
    const OocTransition* s = nullptr;
    const OocTransition* x = nullptr;
    // A list ends at an entry whose three fields are all zero; the first match wins for both the
    // transition and the exit action.
    for (const OocTransition* e = list; e && (e->event || e->target || e->action); ++e) {
        if (!s && e->event == id) s = e;
        if (!x && e->event == 0 && e->target == 2) x = e;
    }
    if (s) {
        const unsigned from = sm->current;
        if (x) {
            if (x->action) x->action(sm->owner, 0, 0, 0, 0);
            Trace(sm, "EXI", from, s->target);
        }
        OocWord result = static_cast<OocWord>(-1);
        if (s->action) result = s->action(sm->owner, 0, a1, a2, a3);
        Trace(sm, "STA", from, s->target);
        // The state changes only after the transition action, so an event sent to the machine from
        // inside that action is still looked up in the old state.
        sm->current = s->target;
        const OocTransition* next = sm->current < StateCount(sm->table) ? sm->table->states[sm->current] : nullptr;
        // A transition to the same state also runs its exit and entry actions.
        if (next && next->event == 0 && next->target == 1 && next->action) {
            next->action(sm->owner, 0, a1, a2, a3);
            Trace(sm, "ENT", sm->current, sm->current);
        }
        return result;
    }
    // Entries of list 0 run their action but never change the state; their target is only traced.
    for (const OocTransition* e = sm->table->states[0]; e && (e->event || e->target || e->action); ++e) {
        if (e->event == id && e->action) {
            const OocWord result = e->action(sm->owner, 0, a1, a2, a3);
            Trace(sm, "SSA", sm->current, e->target);
            return result;
        }
    }
    // The result is -1 both for an unhandled event and for a transition without an action.
    return static_cast<OocWord>(-1);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {OOC_DEFAULT, Dispatch}, {0, nullptr}};

}  // namespace

const OocClass OocStateMachine_Class = {&OocStateMachine_Class, &Object_Class, kEvents, 0, sizeof(OocStateMachine),
                                        "OocStateMachine"};
