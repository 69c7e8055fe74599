// The Java installer delegate (first form: the interface only).
#include "java_installer_deleg.h"

#include <cstring>

#include "os_mem.h"
#include "panel_app.h"

namespace {

struct Installer {
    PanelApp base;
};

bool g_exists = false;

OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    g_exists = false;
    os_block_dealloc(o);
    return 0;
}

const OocEvent kEvents[] = {{JAVA_DELEG_KILL, Kill}, {0, nullptr}};

}  // namespace

const OocClass java_installer_delegApplication_Class = {&java_installer_delegApplication_Class, &PanelApp_Class,
                                                        kEvents, 1, sizeof(Installer),
                                                        "java_installer_delegApplication"};

void* java_installer_delegApplication_Create(OocWord, void*) { return nullptr; }

std::uint8_t java_installer_deleg_awaited() { return JAVA_INSTALL_AWAIT_NONE; }

std::uint16_t* java_marker_text(std::uint32_t, std::uint32_t, const std::uint32_t*, std::uint16_t, std::uint32_t* units_out) {
    if (units_out) *units_out = 0;
    return nullptr;
}

bool java_marker_parse(const std::uint16_t*, std::uint32_t, JavaMarker* out) {
    if (out) *out = JavaMarker{JAVA_INSTALL_NO_FOLDER, JAVA_INSTALL_NO_FOLDER, 0, nullptr};
    return false;
}
