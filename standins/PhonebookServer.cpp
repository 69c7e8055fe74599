/*
 * Offers one static server object that takes the memory-release event, notes what came with it for
 * tests and frees the message. Only the latest release is kept, next to a running count.
 */
#include "PhonebookServer.h"

#include <mutex>

#include "kmf_msg.h"
#include "ooc.h"

namespace {

std::mutex g_lock;
PndReleaseSeen g_seen{};

OocWord MemoryRelease(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* msg = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_seen.count;
        g_seen.last_a1 = static_cast<std::intptr_t>(a1);
        g_seen.last_a3 = static_cast<std::intptr_t>(a3);
        // Id and header length are read before the message is freed below; a null message counts
        // too and logs 0 for both.
        g_seen.last_message_id = msg ? msg[KMF_MESSAGE_ID] : 0;
        g_seen.last_header_length = msg ? CM_KMFMes_Header(msg)->length : 0;
    }
    CM_KMFMes_Free(msg);
    return 0;
}

const OocEvent kEvents[] = {{PND_SERVER_MEMORY_RELEASE, MemoryRelease}, {0, nullptr}};
const OocClass kPndServerClass = {&kPndServerClass, &Object_Class, kEvents, 1, sizeof(OocObject), "PndServer"};
OocObject g_server{&kPndServerClass};

}  // namespace

void* pnd_server_object_get() { return &g_server; }

PndReleaseSeen pnd_release_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}
