// Test objects of the browser's phone applications' tests: a recorder in
// the place of another object (the browser application, the start-URL
// application) that keeps every event it is sent, and a recording callback
// of the widget interface. UI task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "rz_types.h"

namespace uib {

struct Event {
    std::uint16_t id;
    OocWord a1, a2, a3;
};

struct Recorder {
    ConnLayer base;
    std::vector<Event>* events;
};

// Registers a recorder as `object` in the running task.
Recorder* MakeRecorder(std::uint16_t object);
std::vector<std::uint16_t> Ids(const Recorder* r);
void Clear(Recorder* r);

// The widget interface's callback: its four words, call by call.
struct Call {
    RZ_Word a1, a2, a3, a4;
    std::u16string text;  // the text a form result or a prompt's buffer carried
    RZ_Uint8 status;      // a form result's status byte
};
extern std::vector<Call> g_calls;
// Records (object, ...) calls.
RZ_Word RecordCall(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);
// The same for prompts: the text is the buffer (a3).
RZ_Word RecordPrompt(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);
// Records (result record, object) calls: text and status from the record.
RZ_Word RecordResult(RZ_Word a1, RZ_Word a2, RZ_Word a3, RZ_Word a4);

// A string on the browser heap (as the requesters build them).
RZ_Ucs2* HeapText(const std::u16string& s);
std::u16string Text(const RZ_Ucs2* s);

}  // namespace uib
