// Stand-in for the start-up groups that are not all built yet: every state
// starts the basic group with the members that exist (the energy server,
// the terminal-control server and the power-on application) and the UI
// platform's group 16. Installed by the phone's start before the state
// control runs.
#pragma once

void mtc_boot_groups_install();
