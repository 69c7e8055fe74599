// The common start's two entry points for the phone-side start; nothing to
// do at either.
#include "kavo_common_sim.h"

void kavo_common_sim_start() {}
void kavo_common_sim_phone_ready() {}
