#include "HwSimulationStart.h"

void kavo_vexo_link_init() {}
void kavo_ui_functionkey_init() {}
