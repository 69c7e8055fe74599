#include "java_options_list_app.h"

namespace {
const OocEvent kEvents[] = {{0, nullptr}};
}  // namespace

const OocClass java_options_list_appApplication_Class = {&java_options_list_appApplication_Class, &PanelApp_Class,
                                                         kEvents, 0, sizeof(java_options_list_appApplication),
                                                         "java_options_list_appApplication"};

void java_options_list_appApplication_Create(std::uint16_t) {}

java_options_list_appApplication* java_options_list_appApplication_Instance() { return nullptr; }
