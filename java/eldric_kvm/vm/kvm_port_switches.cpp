#include "kvm_port_switches.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SimConfig.h"

bool kvm_port_switch(const char* env, const char* property) {
    if (env) {
        const char* value = std::getenv(env);
        if (value && std::strcmp(value, "1") == 0) return true;
    }
    std::uint8_t on = 0;
    if (property) {
        if (PhoneConfig* config = SimConfigGet()) config->GetBool(property, &on);
    }
    return on != 0;
}

int socket_trace_flag_get() { return kvm_port_switch("KVM-tracenetworking", "tracenetworking") ? 1 : 0; }
