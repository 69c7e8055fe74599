// The security applications' tests on a running UI task (the common
// dialogs' harness): recorders in the places of the security server (object
// 0x47, resource 8; it answers each request as the test's script gives), the
// menu server and the tone server, made once per phone; the applications
// routed to the UI task and made by their start-table functions; the notes
// that reached the notes service.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "os.h"
#include "panel_app.h"
#include "panel_server.h"
#include "sec_msg.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"

namespace sec_apps_fixture {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

enum Slot { kSecurity, kMenu, kTone, kSim };
constexpr std::uint16_t kSecurityObject = 0x47, kSimObject = 0x32;
constexpr std::uint8_t kSimResource = 9;

// The security server's answers to a request (its payload), sent back to
// the request's sender in order; none by default.
using Script = std::function<std::vector<Bytes>(const Bytes& request)>;
inline Script& CurrentScript() {
    static Script s;
    return s;
}
inline void Answer(Script s) { CurrentScript() = std::move(s); }

// The object the answers go to (the application under test).
inline std::uint16_t& ReplyTo() {
    static std::uint16_t object = 0;
    return object;
}

// The SIM server's answers to the security server's requests, one list
// per request in order; T in byte 0 stands for the request's own
// transaction.
constexpr std::uint8_t T = 0xA5;
inline std::vector<std::vector<Bytes>>& SimScript() {
    static std::vector<std::vector<Bytes>> s;
    return s;
}

inline void SecurityHook(int slot, void* self, OocWord, const std::uint8_t* payload, std::uint32_t size) {
    const Bytes request(payload, payload + size);
    if (slot == kSim && !SimScript().empty()) {
        std::vector<Bytes> answers = SimScript().front();
        SimScript().erase(SimScript().begin());
        for (Bytes a : answers) {
            if (!a.empty() && a[0] == T) a[0] = size ? payload[0] : 0;
            rec::SendFrom(self, kSimResource, kSecurityObject, a);
        }
        return;
    }
    if (slot != kSecurity || !CurrentScript()) return;
    for (const Bytes& b : CurrentScript()(request)) rec::SendFrom(self, ZN_SECURITY, ReplyTo(), b);
}

// In the UI task, once per phone: the recorders, the applications' objects
// routed here; with `sim` a test SIM server on resource 9 in place of the
// security server's recorder (the test makes the real server).
inline void Recorders(std::initializer_list<std::uint16_t> apps, bool sim = false) {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    std::uint8_t* routes = rec::Routes();
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    for (std::uint16_t o : apps) routes[o] = here;
    routes[MENU_SERVER_OBJECT] = routes[kSimObject] = here;
    rec::UseRoutes();
    rec::SetHooks(SecurityHook, nullptr);
    if (sim) ASSERT_NE(rec::Register(kSim, kSimObject, kSimResource), 0);
    else ASSERT_NE(rec::Register(kSecurity, kSecurityObject, ZN_SECURITY), 0);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
    ASSERT_NE(rec::Register(kTone, SRVTONE_OBJECT, SRVTONE_RESOURCE), 0);
}
// What the test SIM server got.
inline std::vector<Bytes> SimRequests() {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kSim)) out.push_back(m.payload);
    return out;
}

// The requests the security server's place got with message id `id`.
inline std::vector<Bytes> Requests(std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kSecurity))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
inline std::size_t RequestCount() { return rec::Messages(kSecurity).size(); }
// Tone requests.
inline std::size_t Tones() { return rec::Messages(kTone).size(); }

// A message of the security server to `object`.
inline void FromSecurity(std::uint16_t object, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(kSecurity), ZN_SECURITY, object, b); });
    Settle();
}

// The 4-byte answers.
inline Bytes Resp(std::uint8_t id, std::uint8_t value = 0) { return {0, id, value, 0}; }

// The code of a code field (from byte `at`, at most 10 characters).
inline std::string Code(const Bytes& b, std::size_t at) {
    std::string s;
    for (std::size_t k = at; k < b.size() && k < at + SEC_CODE_FIELD && b[k]; ++k) s.push_back(static_cast<char>(b[k]));
    return s;
}

// The notes asked for so far: descriptor and text.
struct NoteSeen {
    OocWord descriptor;
    const ucs2_char* text;
};
inline std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_NOTES)) {
        const auto* p = ooc_as<const AttrWord>(m.a2);
        out.push_back({m.a1, p ? reinterpret_cast<const ucs2_char*>(static_cast<std::uintptr_t>(p[2])) : nullptr});
    }
    return out;
}
inline const ucs2_char* Id(std::uint16_t text) { return TEXT_ID(text); }

// Forgets what the recorders and the notes service saw.
inline void Forget() {
    rec::Clear();
    service_recorder::reset();
}

}  // namespace sec_apps_fixture
