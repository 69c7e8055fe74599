// The Java VM's trace and debugger switches: an environment variable
// "KVM-trace..." set to "1", or the runtime's boolean property of the
// switch. Any task; needs only the runtime's properties.
#pragma once

// On when the variable `env` is "1" or the property `property` (may be
// null) is set.
bool kvm_port_switch(const char* env, const char* property);
// The networking trace of the socket layer ("KVM-tracenetworking",
// "tracenetworking"): 1 or 0.
int socket_trace_flag_get();
// The switch of the raw CLDC protocols (socket: and the HTTP client over
// it): on when the setting EnableCldcProtocols of section [Java] in the
// runtime's settings file reads "ON" or "YES" (any case), or the
// environment variable TRELL_ENABLE_CLDC_PROTOCOLS is "yes". Reads the file
// at each call.
bool kvm_port_cldc_protocols_setting();
