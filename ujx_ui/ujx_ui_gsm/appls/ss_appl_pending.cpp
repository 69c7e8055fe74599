// The services' flows in their least form, until they are built: requests
// and results, call divert, call barring and its password, call waiting,
// own number presentation and the closed user group. A selection that
// would start a flow takes its return point off the stack and returns to
// idle; the flows' events are left alone; the application opens none of
// its panels yet. The file goes when the flows come.
#include "ss_appl.h"

bool ss_appl_barring_item(std::uint16_t item) {
    switch (item) {
    case 155: case 156: case 157: case 159: case 160: case 161: case 163: case 164: case 165:
    case 167: case 168: case 169: case 171: case 172: case 173: case 174: return true;
    default: return false;
    }
}

void ss_appl_barring_select(SsAppl* a) {
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

void ss_appl_password_change(SsAppl* a) {
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

void ss_appl_password_event(SsAppl*, std::uint8_t) {}

void ss_appl_settings_select(SsAppl* a) {
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

void ss_appl_cug_select(SsAppl* a) {
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

void ss_appl_cug_event(SsAppl*, std::uint8_t) {}

void ss_appl_store_written(SsAppl* a, std::uint8_t, std::uint16_t) { ss_appl_return_to_idle(a); }

void ss_appl_entry_reopen(SsAppl* a, std::uint8_t) { ss_appl_return_to_idle(a); }

const void* ss_appl_entry_panel(std::uint8_t) { return nullptr; }
