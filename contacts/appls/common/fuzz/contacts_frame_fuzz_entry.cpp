// The fuzz entry of the contacts frame's routing (contacts_frame_fuzz_entry.h).
#include "contacts_frame_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "contacts_frame.h"
#include "kmf_msg.h"

namespace {

// Reset at the top of each run, before the size check, so a rejected input reports 0 and not the
// previous input's count.
unsigned g_events = 0;

// Each event's arguments are read as the applications read them: a payload
// argument within its length.
void Dispatch(GenApp*, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    ++g_events;
    // Only own events carry a payload pointer and its length in x1 and x2. The menu events below
    // CFRAME_OWN_EVENTS pass a 16-bit word in x1, which must not be read as an address.
    if (event >= CFRAME_OWN_EVENTS && x1 && x2) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(x1);
        // Reading the last byte proves that the whole length is readable; volatile keeps the
        // compiler from dropping the unused read.
        volatile std::uint8_t last = p[x2 - 1];
        (void)last;
    }
}
void Hook(GenApp*, std::uint16_t, const std::uint8_t* p, std::uint32_t n) {
    ++g_events;
    if (n) {
        volatile std::uint8_t last = p[n - 1];
        (void)last;
    }
}

const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x08), 2, 10},
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x1B), CFRAME_ANY_STATE, CFRAME_OWN_EVENTS},
    {CFRAME_KEY_MENU_ACTIVATION, 3, 11},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), 2, 12},
    {0, 0, 0},
};

struct FuzzApp {
    GenApp g;
};
extern const OocClass kFuzzClass;
const ContactsFrameKind kKind = {
    {&kFuzzClass, nullptr, 0, 0, false, nullptr, 0, SM_PANEL_OPEN_REPLACEABLE, Dispatch, nullptr, nullptr, nullptr,
     nullptr},
    kRoutes, 0, Hook};
const OocEvent kEvents[] = {
    {CFRAME_MENU_VALUE, CFrame_Event},
    {CFRAME_MENU_OBSERVED, CFrame_Event},
    {CFRAME_OWN_EVENTS, CFrame_Event},
    {0, nullptr},
};
// The count 3 leaves out the zero row that ends kEvents.
const OocClass kFuzzClass = {&kFuzzClass, &PanelApp_Class, kEvents, 3, sizeof(FuzzApp), "cframe_fuzz_app"};

}  // namespace

int contacts_frame_fuzz_one(const std::uint8_t* data, std::size_t size) {
    g_events = 0;
    if (size < 3 || size > 0xFFFF) return 0;
    static FuzzApp app;
    // One static instance serves every run, so it is cleared to keep one input from affecting the
    // next. No constructor runs; the fields set below stand in for it.
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    app.g.app.base.cls = &kFuzzClass;
    app.g.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    app.g.kind = &kKind.gen;
    app.g.state = data[2];
    const auto key = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    // Three bytes of input are valid and give an empty payload.
    const std::size_t n = size - 3;
    // A message of exactly the input's bytes, so that a read past them is seen.
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!p) return 0;
    if (n) std::memcpy(p, data + 3, n);
    CFrame_Route(&app.g, p, key);
    CM_KMFMes_Free(p);
    return 0;
}

unsigned contacts_frame_fuzz_events() { return g_events; }
