#include "wimui_unblk.h"

#include "panel_app.h"

// Placeholder until the application itself lands: every start reports
// result 3 (not unblocked) with an empty PIN at once.
namespace {

OocWord Start(void* self, std::uint16_t, OocWord owner, OocWord, OocWord) {
    static const std::uint16_t kNoPin[9] = {};
    if (void* o = ooc_as<void>(owner)) ooc_send(o, WIMUNBLK_DONE, 3, ooc_ptr(kNoPin), ooc_ptr(self));
    return 1;
}

const OocEvent kEvents[] = {{WIMUNBLK_START, Start}, {0, nullptr}};

}  // namespace

const OocClass WimUnblk_Class = {&WimUnblk_Class, &PanelApp_Class, kEvents, 1, sizeof(PanelApp), "WimUnblk"};
