/*
 * Drives the script engine directly: starts one call of a compiled unit, resumes it after each
 * yield until it stops yielding, and reads success from the handler's recorded events.
 */
#include "wml_script_bench.h"

#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "script_handler_view.h"

namespace {

RZ_Ucs2* Dup(const std::string& ascii) {
    std::u16string wide(ascii.begin(), ascii.end());
    return RZ_Str_Strdup(reinterpret_cast<const RZ_Ucs2*>(wide.c_str()));
}

}  // namespace

bool WmlScriptBenchEngineRun(const std::vector<std::uint8_t>& unit, const std::string& call, std::int64_t* slices) {
    script_handler_clear();
    RZ_Script_Ctx_SetState(SCRIPT_STATE_RUNNING);
    RZ_Script_Run(Dup("http://127.0.0.1/bench.wmlsc#" + call), nullptr, Dup("http://127.0.0.1/bench.wml"),
                  unit.data(), static_cast<RZ_Uint32>(unit.size()), 106);
    *slices = 1;
    while (RZ_Script_Ctx_GetState() == SCRIPT_STATE_YIELDED) {
        // Events of earlier slices are dropped here, so the success check after the loop sees
        // those of the last slice only.
        script_handler_events().clear();
        RZ_Script_Resume();
        ++*slices;
    }
    bool ok = false;
    for (const ScriptHandlerEvent& e : script_handler_events()) ok = ok || (e.type == 120 && e.code == 1);
    // The context is reset after the events were read, and before the next run sets it to running.
    RZ_Script_Ctx_Reset(RZ_Script_Ctx_Get());
    script_handler_view_off();
    return ok;
}

void WmlScriptBenchMessagesOn() { script_handler_view_off(); }
