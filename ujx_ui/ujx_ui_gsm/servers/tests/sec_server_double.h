// A test object in the security server's place (resource 8), for the tests
// of its clients whose subject is not the server: it answers SEC_STATE_REQ
// {transaction, 0x11, query kind, 0} with the 8-byte SEC_STATE_INFO_RESP
// {transaction, 0x12, the state bytes a test set} (by default start-up
// complete, 5, with the card accepted, 18), sends its subscribers a
// SEC_EVENT_IND of the kind a test gives, and keeps every request; the
// others get no answer. Made in the task it serves (the UI task).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "sec_msg.h"

namespace sec_double {

using Bytes = std::vector<std::uint8_t>;
// Bytes 2 to 6 of SEC_STATE_INFO_RESP.
using State = std::array<std::uint8_t, 5>;
constexpr State kStartupComplete = {SEC_STATE_STARTUP_COMPLETE, SEC_CARD_SIM_ACCEPTED, 0, 0, 0};

struct Double {
    std::mutex lock;
    State state = kStartupComplete;
    std::vector<Bytes> requests;
    ConnLayer object{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
};
inline Double& Get() {
    static Double d;
    return d;
}

inline OocWord In(void* self, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    State state;
    {
        std::lock_guard<std::mutex> l(Get().lock);
        Get().requests.emplace_back(p, p + n);
        state = Get().state;
    }
    if (n >= 2 && p[1] == SEC_STATE_REQ) {
        std::uint8_t* m = CM_KMFMes_Alloc(8);
        std::memset(m, 0, 8);
        m[0] = p[0];
        m[1] = SEC_STATE_INFO_RESP;
        std::memcpy(m + 2, state.data(), state.size());
        ConnLayer_SendWithResource(ooc_as<void>(a1), self, ZN_SECURITY, m);
    }
    CM_KMFMes_Free(p);
    return 0;
}
inline const OocClass* Class() {
    static const OocEvent events[] = {{CL_MESSAGE_IN, In}, {0, nullptr}};
    static const OocClass cls = {&cls, &ConnLayer_Class, events, 1, sizeof(ConnLayer), "TestSecurityServer"};
    return &cls;
}

// Registers the double under `object` with resource 8 in the running task;
// false when that was refused.
inline bool Create(std::uint16_t object) {
    Get().object = ConnLayer{Class(), 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&Get().object, object, ZN_SECURITY) == 0) return false;
    CM_ComMgr_SetReady(&Get().object);
    return true;
}
inline void SetState(const State& state) {
    std::lock_guard<std::mutex> l(Get().lock);
    Get().state = state;
}
// SEC_EVENT_IND {0, 0x10, kind, code type, state, 0, 0, 0} to the
// subscribers of 0x0810; in the double's task.
inline void Event(std::uint8_t kind, std::uint8_t code_type = SEC_NO_VALUE, std::uint8_t state = SEC_NO_VALUE) {
    const sec_event_ind e{0, SEC_EVENT_IND, kind, code_type, state, 0, 0, 0};
    if (std::uint8_t* m = sec_event_ind_pack(SEC_EVENT_IND, &e)) CM_ComMgr_SendInd(&Get().object, m);
}
inline std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> l(Get().lock);
    return Get().requests;
}
inline void Reset() {
    std::lock_guard<std::mutex> l(Get().lock);
    Get().requests.clear();
    Get().state = kStartupComplete;
}

}  // namespace sec_double
