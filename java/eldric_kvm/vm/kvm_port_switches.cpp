/*
 * Reads each switch afresh at every call: the environment is asked first, and the configuration or
 * settings file only when it has not already turned the switch on.
 */
#include "kvm_port_switches.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SimConfig.h"
#include "host/settings.h"

bool kvm_port_switch(const char* env, const char* property) {
    if (env) {
        const char* value = std::getenv(env);
        if (value && std::strcmp(value, "1") == 0) return true;
    }
    // The environment can only turn a switch on: "0" or any other text falls through to the
    // property.
    std::uint8_t on = 0;
    if (property) {
        if (PhoneConfig* config = SimConfigGet()) config->GetBool(property, &on);
    }
    return on != 0;
}

int socket_trace_flag_get() { return kvm_port_switch("KVM-tracenetworking", "tracenetworking") ? 1 : 0; }

bool kvm_port_cldc_protocols_setting() {
    if (const char* value = std::getenv("TRELL_ENABLE_CLDC_PROTOCOLS"); value && std::strcmp(value, "yes") == 0)
        return true;
    const std::string path = SimIniFilePath();
    if (path.empty()) return false;
    host::IniFile ini(path);
    if (!ini.load()) return false;
    return SimIniIsOn(ini.get("Java", "EnableCldcProtocols", "OFF").c_str()) != 0;
}
