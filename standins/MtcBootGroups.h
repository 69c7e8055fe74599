// Stand-in for the start-up groups that are not all built yet: every state
// starts the basic group with the members that exist (the energy server,
// the time, terminal-control and light servers and the power-on
// application), the accessory group 2 and the UI platform's group 16. Installed by the phone's start before the state
// control runs.
#pragma once

void mtc_boot_groups_install();
