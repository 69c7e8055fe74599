// What the reading flows' two files share.
#pragma once

#include <cstdint>

#include "cb_app_internal.h"
#include "cb_read.h"
#include "cb_read_state.h"

// The browse state, allocated when none is (null without memory).
CbBrowseState* cb_read_state_new(cbApplication* a);
// The options list's item texts freed.
void cb_read_list_texts_free(CbBrowseState* b);
// The reader over the message list from `position` (CB_ST_READER).
void cb_read_reader_start(cbApplication* a, std::uint8_t position);
// The read list of the list kind (rebuilt: the current topic found again).
void cb_read_list_again(cbApplication* a);
// The reading's end: the state freed, the notifications refreshed.
void cb_read_end(cbApplication* a);
// The reader's create function (a test's in its place).
void* cb_read_reader_create(cbApplication* a);
