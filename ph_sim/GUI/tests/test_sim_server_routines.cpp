#include "test_sim_server_routines.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "sim_server.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kObject = 0x134;  // KAVORPC_TASK's object number
constexpr std::uint8_t kSimResource = 9;

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
std::atomic<std::uint8_t> g_status{0x01};
ConnLayer g_server{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

std::uint8_t* Message(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (m) std::memcpy(m, bytes.data(), bytes.size());
    return m;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::vector<std::uint8_t> request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(request);
    }
    if (request.size() < 3 || request[1] != 0x01) return 0;
    if (std::uint8_t* answer = Message({request[0], 0x02, request[2], g_status.load()})) {
        void* to = ooc_as<void>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
        ConnLayer_SendResponse(to, &g_server, answer);
        ooc_send0(to, CL_RELEASE);
    }
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "TestSimServer"};

}  // namespace

std::uint16_t TestSimServerTakeOver(KavoNOS_RPCMsg*) {
    zn_name_remove(kSimResource);
    g_server = ConnLayer{&kClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, kObject, kSimResource) == 0) return 0;
    CM_ComMgr_SetReady(&g_server);
    return zn_name_query(kSimResource) == zn_address_make(ZN_DEV_OWN, kObject) ? 1 : 0;
}

std::uint16_t TestSimServerIndicatePinRequired(KavoNOS_RPCMsg*) {
    std::uint8_t* m = Message({0, 0xEF, 5, 0x27, 3, 1});
    if (!m) return 0;
    CM_ComMgr_SendInd(&g_server, m);
    return 1;
}

void TestSimServerVerifyStatusSet(std::uint8_t status) { g_status.store(status); }

std::vector<std::vector<std::uint8_t>> TestSimServerRequests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

std::uint16_t PhoneSimServerState(KavoNOS_RPCMsg*) { return sim_srv_status_byte_get(); }
