/*
 * Reads the phone's call state on its UI task and drives the red key for tests. Both readers hand
 * a lambda to the UI task runner and return what it left in a shared result, so a test thread can
 * poll them. The key routine polls them to see the screen open, the calls gone and the screen
 * closed, then looks for a new key release.
 */
#include "jvm_calls.h"

#include <cstdint>
#include <memory>

#include "call_server.h"
#include "incall_app.h"
#include "jvm_driver.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "kbd_server.h"
#include "simatk_call_module.h"
#include "ui_task_runner.h"

namespace jvm_calls {

namespace {

constexpr int kWaitMs = 60000;

}  // namespace

Calls CallsHeld() {
    // Shared with the lambda, so a task that runs after the wait has ended still writes to live
    // memory.
    auto calls = std::make_shared<Calls>();
    jvm_ui_runner::OnUiTask(
        [calls] {
            simatk_call_module* module = simatk_call_module_get();
            if (!module) return;
            CallServer* server = &module->base.base;
            calls->count = call_server_call_count(server);
            // Ids start at 1, and the first call with a number ends the search.
            for (std::uint8_t id = 1; id <= CALL_SRV_CALLS && calls->number.empty(); ++id)
                if (const CallServerCall* call = call_server_call(server, id))
                    for (std::uint8_t i = 0; call->number && i < call->number_length; ++i)
                        calls->number += static_cast<char16_t>(call->number[i]);
        },
        kWaitMs);
    return *calls;
}

std::uint8_t InCallState() {
    auto state = std::make_shared<std::uint8_t>(0xFF);
    jvm_ui_runner::OnUiTask(
        [state] {
            if (!incall_app_object()) return;
            // A panel state of 0 gives closed, 0xFFFFFFFF opening, and any other value, say 5,
            // open.
            const std::uint32_t panel = incall_app_view().panel_state;
            *state = panel == 0 ? kInCallClosed : panel == 0xFFFFFFFFu ? kInCallOpening : kInCallOpen;
        },
        kWaitMs);
    return *state;
}

void EndCallByRedKey(std::ostringstream& problems) {
    if (!JvmWaitFor([] { return InCallState() == kInCallOpen; }, kWaitMs))
        problems << "the in-call screen is not open (state " << int(InCallState()) << ")\n";
    // Taken before the press, so that only a later release can raise the counter above it.
    const unsigned released = kbd_power_key_releases();
    kavo_input_port_set(KavoPowerKeyHandle, 1);
    kavo_input_port_set(KavoPowerKeyHandle, 0);
    if (!JvmWaitFor([] { return CallsHeld().count == 0; }, kWaitMs))
        problems << "the red key left " << CallsHeld().count << " calls\n";
    if (!JvmWaitFor([] { return InCallState() == kInCallClosed; }, kWaitMs))
        problems << "the in-call screen did not close (state " << int(InCallState()) << ")\n";
    if (!JvmWaitFor([released] { return kbd_power_key_releases() > released; }, kWaitMs))
        problems << "the red key's release was not seen\n";
}

}  // namespace jvm_calls
