// A recorder in the place of the WTA manager server (resource 0x88) for the
// browser's cases on the running UI task: it keeps the WTAI requests the
// browser sends (URL request 4, script request 5) and answers each with
// the next answer a case scripted (URL answer 6 {result, variable name} or
// script answer 7 {result}); without one it answers nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "StandinServer.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "wta_server.h"

namespace wta_recorder {

struct Request {
    std::uint8_t id;
    std::vector<std::uint8_t> body;  // the payload after the message id
};
struct Answer {
    std::uint8_t id;  // WTA_MSG_WTAI_URL_RESP or WTA_MSG_WTAI_SCRIPT_RESP
    std::int16_t result;
    std::u16string name;  // the URL answer's
};

struct State {
    StandinServer server;
    std::vector<Request> requests;
    std::vector<Answer> answers;
};
inline State& state() {
    static State s;
    return s;
}

// The payload of an answer, transaction byte 0 and message id included.
inline std::vector<std::uint8_t> payload(const Answer& answer) {
    std::vector<std::uint8_t> v(4, 0);
    v[1] = answer.id;
    std::memcpy(v.data() + WTAI_RESP_RESULT_OFFSET, &answer.result, 2);
    if (answer.id == WTA_MSG_WTAI_URL_RESP) {
        for (char16_t c : answer.name) {
            const auto u = static_cast<std::uint16_t>(c);
            v.resize(v.size() + 2);
            std::memcpy(v.data() + v.size() - 2, &u, 2);
        }
        v.resize(v.size() + 2, 0);
    }
    return v;
}

inline std::uint16_t handle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(p);
    if (key >> 8 != WTA_SERVER_RESOURCE || n < 2) return 0;
    const std::uint8_t id = p[1];
    if (id != WTA_MSG_WTAI_URL_REQ && id != WTA_MSG_WTAI_SCRIPT_REQ) return 0;
    State& s = state();
    s.requests.push_back({id, std::vector<std::uint8_t>(p + 2, p + n)});
    if (s.answers.empty() || !sender) return 0;
    const std::vector<std::uint8_t> bytes = payload(s.answers.front());
    s.answers.erase(s.answers.begin());
    std::uint8_t* a = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!a) return 0;
    std::memcpy(a, bytes.data(), bytes.size());
    a[0] = p[0];
    ConnLayer_SendResponse(sender, self, a);
    return 0;
}

// Registers the recorder under `object` and resource 0x88, ready; the
// requests and answers of an earlier case are forgotten. The UI task's.
inline void create(std::uint16_t object) {
    State& s = state();
    s.requests.clear();
    s.answers.clear();
    standin_server_create(&s.server, object, WTA_SERVER_RESOURCE, handle);
    CM_ComMgr_SetReady(&s.server);
}

inline std::vector<Request>& requests() { return state().requests; }
inline void script(const std::vector<Answer>& answers) { state().answers = answers; }

}  // namespace wta_recorder
