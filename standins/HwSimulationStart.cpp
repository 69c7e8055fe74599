#include "HwSimulationStart.h"

void kavo_ui_functionkey_init() {}
