// A test view of the script handler: what the handler sends (the finish
// message, error notifications, continue requests, library requests) and
// the units it fetches are taken by a test hook and recorded instead of
// going to the dispatcher and the loader. The hooks are installed when the
// program starts and by script_handler_clear; script_handler_view_off
// lets the handler's messages go to the real dispatch table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rzx_script_handler.h"

struct ScriptHandlerEvent {
    RZ_Uint16 type;        // 120, 130, 305, 301, 303, a request type, or 0 for a unit fetch
    RZ_Int32 code;         // 120: the finish code; 130 and 301: the message status
    std::vector<std::u16string> texts;  // the record's strings in order; the fetched URL
};
std::vector<ScriptHandlerEvent>& script_handler_events();
// Empties the record, ends the failures below and installs the hooks.
void script_handler_clear();
// The next sends fail (requests, continue, fetches) while set.
void script_handler_fail_sends(bool fail);
// Unit fetches fail without recording an error (as a loader that gives no
// reason would), while set.
void script_handler_fail_fetches_quietly(bool fail);
// The handler's messages go to the dispatcher, its fetches to the loader.
void script_handler_view_off();
