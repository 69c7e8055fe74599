#include "java_explorer.h"

#include <cstring>

namespace {
bool g_exists = false;
const OocEvent kEvents[] = {{0, nullptr}};
}  // namespace

const OocClass java_explorer_delegApplication_Class = {&java_explorer_delegApplication_Class, &PanelApp_Class, kEvents,
                                                        0, sizeof(java_explorer_delegApplication),
                                                        "java_explorer_delegApplication"};
const PANEL_DEFINITION java_explorer_wait_panel = {nullptr, nullptr, 0};

void* java_explorer_delegApplication_Create(OocWord, void*) { return nullptr; }
bool java_explorer_exists() { return g_exists; }
