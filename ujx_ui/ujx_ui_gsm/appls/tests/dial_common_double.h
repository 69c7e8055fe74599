// A test object in Dial GSM Common's place (object 0xB7) for the tests of
// the applications that dial: it records every dial request (0x6080, 0x608F)
// and answers DialCommonDone with the value a test set (1, set up, by
// default; 0 answers nothing) to the request's requester during the send.
// Registered in the running task; the requesters find it by its number.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dial_gsm.h"

namespace dial_double {

// A dial request as the double took it: the record Dial GSM Common's own
// test view keeps.
using Seen = DialRequestSeen;

namespace detail {
inline std::mutex lock;
inline std::vector<Seen> seen;
inline OocWord answer = DIAL_DONE_SET_UP;
inline ConnLayer object{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

inline std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 256; ++s) out += static_cast<char16_t>(*s);
    return out;
}

inline OocWord Dial(void*, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    const auto* r = ooc_as<const dial_request>(a1);
    OocWord value;
    {
        std::lock_guard<std::mutex> hold(lock);
        seen.push_back(r ? Seen{id, Text(r->number), Text(r->name), r->name != nullptr, r->call_kind, r->name_type,
                                r->requester, a2}
                         : Seen{id, {}, {}, false, 0, 0, nullptr, a2});
        value = answer;
    }
    if (r && r->requester && value) ooc_send1(r->requester, DialCommonDone, value);
    return 1;
}
inline OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
inline const OocEvent events[] = {
    {DIAL_COMMON_DIAL, Dial}, {DIAL_COMMON_DIAL_INCALL, Dial}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
inline const OocClass cls = {&cls, &ConnLayer_Class, events, 3, sizeof(ConnLayer), "TestDialGsmCommon"};
}  // namespace detail

// In the task that runs the requesters; true when registered.
inline bool Create() {
    detail::object = ConnLayer{&detail::cls, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&detail::object, DIAL_GSM_COMMON_OBJECT, 0) == 0) return false;
    CM_ComMgr_SetReady(&detail::object);
    return true;
}
inline void Delete() {
    if (detail::object.app_index != COMMMGR_NOT_REGISTERED_INDEX && CM_ComMgr_Record(&detail::object))
        CM_ComMgr_Unregister(&detail::object);
    detail::object.app_index = COMMMGR_NOT_REGISTERED_INDEX;
}
inline void* Object() { return &detail::object; }
inline std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> hold(detail::lock);
    return detail::seen;
}
inline void AnswerWith(OocWord value) {
    std::lock_guard<std::mutex> hold(detail::lock);
    detail::answer = value;
}
// Requests forgotten, the answer 1 again.
inline void Reset() {
    std::lock_guard<std::mutex> hold(detail::lock);
    detail::seen.clear();
    detail::answer = DIAL_DONE_SET_UP;
}

}  // namespace dial_double
