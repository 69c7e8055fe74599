// The loader's user-interaction handler of a test: an object of the client
// task, known under the handler's name, that keeps every question the HTTP
// server asks (credentials, a redirect to confirm, a certificate name) and
// answers it with the next scripted reply (none left: refused).
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "http_msg.h"
#include "http_messages.h"
#include "kmf_msg.h"
#include "zn.h"

namespace netphone {

struct InteractionReply {
    bool refuse;
    std::string user, password;  // of a credentials answer
};

// A question: its kind (5 credentials, 6 redirect, 7 certificate name) and
// its texts (host and realm; the first URL; host and certificate name).
struct InteractionQuestion {
    std::uint8_t kind;
    std::string first, second;
};

struct InteractionHandler {
    ConnLayer cl;
    std::vector<InteractionQuestion>* questions;
    std::deque<InteractionReply>* replies;
};

// The answer to question `q`: kind 8, 9 or 10 for questions 5, 6 and 7.
inline void InteractionAnswer(InteractionHandler* self, const std::uint8_t* q) {
    const InteractionReply a =
        self->replies->empty() ? InteractionReply{true, "", ""} : self->replies->front();
    if (!self->replies->empty()) self->replies->pop_front();
    const bool credentials = q[17] == 5;
    const std::uint32_t n =
        credentials ? 23 + static_cast<std::uint32_t>(a.user.size() + a.password.size()) : 24;
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    std::memset(m, 0, n);
    m[1] = HTTP_USER_INTERACTION_RESULT_REQ;
    std::memcpy(m + 4, q + 4, 8);  // context and load
    m[17] = static_cast<std::uint8_t>(q[17] + 3);
    m[20] = a.refuse ? 1 : 0;
    if (credentials) {
        m[21] = static_cast<std::uint8_t>(a.user.size());
        m[22] = static_cast<std::uint8_t>(a.password.size());
        std::memcpy(m + 23, a.user.data(), a.user.size());
        std::memcpy(m + 23 + a.user.size(), a.password.data(), a.password.size());
    }
    ConnLayer_SendWithResource(CM_ComMgr_FindServer(ZN_HTTP), self, ZN_HTTP, m);
}

inline OocWord InteractionIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<InteractionHandler*>(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    if (static_cast<std::uint16_t>(a3) == (ZN_HTTP << 8 | HTTP_USER_INTERACTION_NEEDED_NTF)) {
        InteractionQuestion q{p[17], "", ""};
        if (q.kind == 6) {
            q.first.assign(reinterpret_cast<const char*>(p + 21), p[20]);
        } else {
            q.first.assign(reinterpret_cast<const char*>(p + 22), p[20]);
            q.second.assign(reinterpret_cast<const char*>(p + 22 + p[20]), p[21]);
        }
        self->questions->push_back(q);
        InteractionAnswer(self, p);
    }
    CM_KMFMes_Free(p);
    return 0;
}

inline const OocEvent kInteractionEvents[] = {{CL_MESSAGE_IN, InteractionIn}, {0, nullptr}};
inline const OocClass kInteractionClass = {&kInteractionClass, &ConnLayer_Class, kInteractionEvents, 1,
                                           sizeof(InteractionHandler), "TestInteraction"};

// Makes `handler` in the client task and names it the loader's interaction
// handler; it records into `questions` and answers from `replies`.
inline void StartInteraction(InteractionHandler* handler, std::vector<InteractionQuestion>* questions,
                             std::deque<InteractionReply>* replies) {
    ooc_new(&kInteractionClass, handler, 0, 0);
    handler->questions = questions;
    handler->replies = replies;
    CM_ComMgr_Register(handler, 0, 0);
    CM_ComMgr_SetReady(handler);
    const auto address = static_cast<std::uint16_t>(ooc_send0(handler, CL_ADDRESS));
    EXPECT_EQ(zn_name_add(HTTP_INTERACTION_NAME, ZN_DEV_OWN, address, 0), 0);
}

}  // namespace netphone
