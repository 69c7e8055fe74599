/*
 * Works out the tracing switch afresh on each call; an environment value other than "1", such as
 * "0", leaves the decision to the property.
 */
#include "SocketTraceFlag.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SimConfig.h"

int socket_trace_flag_get() {
    const char* env = std::getenv("KVM-tracenetworking");
    if (env && std::strcmp(env, "1") == 0) return 1;
    std::uint8_t on = 0;
    if (PhoneConfig* config = SimConfigGet()) config->GetBool("tracenetworking", &on);
    return on ? 1 : 0;
}
