#include "java_options_deleg.h"

#include "panel_app.h"

namespace {
const OocEvent kEvents[] = {{0, nullptr}};
}  // namespace

const OocClass java_options_list_delegApplication_Class = {&java_options_list_delegApplication_Class,
                                                            &PanelApp_Class, kEvents, 0, sizeof(PanelApp),
                                                            "java_options_list_delegApplication"};

void* java_options_list_delegApplication_Create(OocWord, void*) { return nullptr; }

std::uint8_t java_options_list_deleg_wait_state() { return JAVA_OPT_WAIT_NONE; }
