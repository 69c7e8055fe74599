// A test object in the call server's place (resource 0x01, object 0x46) for
// the tests of the applications that ask it: it keeps every request and
// answers the status request, during the send, with the number of calls and
// the status records a test set (none by default); every other request goes
// to the test's handler, if one is set. Registered in the running task.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "call_msg.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace call_double {

using Bytes = std::vector<std::uint8_t>;
using Handler = void (*)(const Bytes& request);

constexpr std::uint16_t kObject = 0x46;

namespace detail {
inline std::mutex lock;
inline std::vector<Bytes> requests;
inline std::uint8_t count = 0;
inline std::vector<Bytes> records;
inline Handler handler = nullptr;
inline ConnLayer object{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

inline std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    std::memcpy(m, b.data(), b.size());
    return m;
}

inline OocWord In(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const Bytes request(p, p + kmf_payload_available(p));
    CM_KMFMes_Free(p);
    Bytes answer;
    Handler then;
    {
        std::lock_guard<std::mutex> hold(lock);
        requests.push_back(request);
        if (request.size() >= 2 && request[1] == CALL_STATUS_REQ) {
            answer = {request[0], CALL_STATUS_RESP, count, 0xFF};
            for (const Bytes& r : records) answer.insert(answer.end(), r.begin(), r.end());
        }
        then = handler;
    }
    if (request.size() < 2) return 0;
    if (!answer.empty()) {
        void* to = ooc_as<void>(ooc_send0(ooc_as<void>(a1), CL_DUPLICATE));
        ConnLayer_SendResponse(to, &object, Message(answer));
        ooc_send0(to, CL_RELEASE);
    } else if (then) {
        then(request);
    }
    return 0;
}
inline const OocEvent events[] = {{CL_MESSAGE_IN, In}, {0, nullptr}};
inline const OocClass cls = {&cls, &ConnLayer_Class, events, 1, sizeof(ConnLayer), "TestCallServer"};
}  // namespace detail

// In the task that runs the applications; true when registered.
inline bool Create() {
    detail::object = ConnLayer{&detail::cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&detail::object, kObject, CALL_RESOURCE) == 0) return false;
    CM_ComMgr_SetReady(&detail::object);
    return true;
}
inline ConnLayer* Object() { return &detail::object; }

// The requests so far, forgotten.
inline std::vector<Bytes> Take() {
    std::lock_guard<std::mutex> hold(detail::lock);
    return std::exchange(detail::requests, {});
}
// The status answer: `count` calls and no records.
inline void SetCount(std::uint8_t count) {
    std::lock_guard<std::mutex> hold(detail::lock);
    detail::count = count;
    detail::records.clear();
}
// The status answer: the status records given, as many calls.
inline void SetRecords(std::vector<Bytes> records) {
    std::lock_guard<std::mutex> hold(detail::lock);
    detail::count = static_cast<std::uint8_t>(records.size());
    detail::records = std::move(records);
}
inline void SetHandler(Handler handler) {
    std::lock_guard<std::mutex> hold(detail::lock);
    detail::handler = handler;
}
// Requests forgotten, no calls, no handler.
inline void Reset() {
    std::lock_guard<std::mutex> hold(detail::lock);
    detail::requests.clear();
    detail::count = 0;
    detail::records.clear();
    detail::handler = nullptr;
}

}  // namespace call_double
