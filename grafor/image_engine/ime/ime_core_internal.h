// What the session's two halves share: opening (planning, negotiation, link
// sizing, the header loop) and running (scheduler, frames, closing).
#pragma once

#include "ime_stage.h"

inline IME_STAGE* ime_stage_of(const IME_NODE* node) { return static_cast<IME_STAGE*>(node->data); }

// Reports a fault of a stage or of the pipeline through the assertion sink;
// the call then fails with reason 0.
IME_RESULT ime_fault(const char* file, int line);

// Runs the creates of the stages not created yet, in order, negotiating
// formats and sizing links: 1 when all are created, 3 when a create needs
// more input, 6 or a failure as a create reports it.
IME_RESULT ime_header_loop(IME_SESSION* session);
// Sizes the link into the stage of `consumer` again from its neighbours'
// units, keeping the link's format word and its unread bytes.
IME_RESULT ime_link_resize(IME_NODE* consumer);
// Destroys a stage and frees its records (not its streams).
void ime_stage_release(IME_STAGE* stage);
// Frees everything of a session (frames, messages, stages, streams).
void ime_session_free(IME_SESSION* session);
// Appends the bytes held back from the caller's chunk to the first stage's
// input, compacting first; true when all of them fit.
bool ime_held_append(IME_SESSION* session);
