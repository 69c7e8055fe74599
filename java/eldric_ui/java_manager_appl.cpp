#include "java_manager_appl.h"

#include <cstring>

#include "cm_commgr.h"
#include "jam_attr_text.h"

namespace {

java_manager_applApplication g_app;

const OocEvent kEvents[] = {{0, nullptr}};

}  // namespace

const OocClass java_manager_applApplication_Class = {&java_manager_applApplication_Class, &PanelApp_Class, kEvents, 0,
                                                     sizeof(java_manager_applApplication),
                                                     "java_manager_applApplication"};

void java_manager_applApplication_Create(std::uint16_t) {}

java_manager_applApplication* java_manager_applApplication_get() { return &g_app; }

std::uint32_t java_manager_appl_free_kb(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    const auto kb = [](std::uint32_t n) { return static_cast<std::int32_t>(jam_bytes_to_kb(n) & 0xFFFF); };
    const std::int32_t free = kb(a + b + c + d) - (kb(c) + kb(d));
    return free < 0 ? 0 : static_cast<std::uint32_t>(free);
}
