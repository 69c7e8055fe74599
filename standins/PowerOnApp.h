// Stand-in for the phone's power-on application: once the state-control task
// has started the phone's first group, it tells the host that the phone runs.
#pragma once

void power_on_app_run();
