#include "java_server_fuzz.h"

#include <cstring>

#include "cm_connlayer.h"
#include "fs.h"
#include "java_server.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ooc.h"
#include "pmm.h"

namespace {

int g_answers = 0;

// The requester: takes every answer and frees it.
OocWord Take(void*, std::uint16_t id, OocWord, OocWord a2, OocWord a3) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(id == CL_SEND_WITH_RESOURCE ? a3 : a2));
    ++g_answers;
    return 0;
}
const OocEvent kEvents[] = {{CL_SEND_WITH_RESOURCE, Take}, {CL_SEND_RESPONSE, Take}, {0, nullptr}};
const OocClass Requester_Class = {&Requester_Class, &ConnLayer_Class, kEvents, 2, sizeof(ConnLayer), "Requester"};

}  // namespace

int java_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static ConnLayer requester{&Requester_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    void* server = java_server_detached_create();
    std::uint8_t* payload = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size ? size : 1));
    if (!payload) return 0;
    if (size) std::memcpy(payload, data, size);
    else payload[0] = 0;
    const std::uint16_t key = static_cast<std::uint16_t>(JAVA_SERVER_RESOURCE << 8 | (size >= 2 ? data[1] : 0));
    const int before = g_answers;
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(payload), key);
    // A stop ends whatever a start began.
    std::uint8_t* stop = CM_KMFMes_Alloc(4);
    const std::uint8_t req[4] = {0, JAVA_SERVER_STOP_REQ, 0, 1};
    std::memcpy(stop, req, sizeof req);
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&requester), ooc_ptr(stop), JAVA_SERVER_RESOURCE << 8 | JAVA_SERVER_STOP_REQ);
    // Each input on a server of its own: the detached server holds the
    // server's one place, which the Java task's start would find taken.
    ooc_send0(server, OOC_DELETE);
    return g_answers > before;
}
