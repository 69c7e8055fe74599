// Calls of a boot test on the phone's UI task: a framework object beside the
// browser settings application subscribes to a simple event, which the test
// posts from the host with the call as its argument.
#pragma once

#include <cstdint>
#include <functional>

namespace jvm_ui_runner {

// Puts the runner (of class `className`, subscribed to the simple event
// `event`) into a copy of the UI task's start table, beside the browser
// settings application; before the phone boots.
void Use(const char* className, std::uint16_t event);
// Has `made` run on the UI task right after the runner is made (at the
// task's start, so before the host can post a call); set before the phone
// boots, with Use.
void AlsoAtStart(void (*made)());

// A call posted to the UI task.
struct UiCall;
// Posts `call` to the UI task; null when it could not be posted.
UiCall* Post(std::function<void()> call);
// Whether the posted call has run.
bool Ran(const UiCall* call);
// Frees a call that has run.
void Free(UiCall* call);

// Runs `call` on the UI task; false when it did not run within `waitMs`
// (the call is then left to run whenever it comes: what it writes must
// outlive the caller).
bool OnUiTask(std::function<void()> call, int waitMs);

}  // namespace jvm_ui_runner
