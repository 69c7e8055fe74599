#include "SimStartup.h"

#include "SimOS.h"

void SimStartupRun() {
    SimTaskStarterStart();
    SimTaskSetMainStarted();
    SimTaskStarterSignal();
}
