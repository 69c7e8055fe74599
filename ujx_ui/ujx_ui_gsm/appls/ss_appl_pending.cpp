// The services' flows in their least form, until they are built: requests
// and results, call divert, call barring and its password, call waiting,
// own number presentation and the closed user group. A selection that
// would start a flow takes its return point off the stack and returns to
// idle; the flows' events are left alone; the application opens none of
// its panels yet. The file goes when the flows come.
#include "ss_appl.h"

void ss_appl_divert_select(SsAppl* a) {
    ss_appl_pop(a);
    ss_appl_return_to_idle(a);
}

void ss_appl_divert_entry(SsAppl*) {}

void ss_appl_divert_event(SsAppl*, std::uint8_t) {}

