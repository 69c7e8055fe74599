/*
 * Logs what the planted recorders are sent into one shared list, in order of arrival.
 * InstallRecorders must run first: it gives each recorder its class and number and hooks Find into
 * the browser's lookup. Tests then read the list whole or by object, until RemoveRecorders unhooks
 * Find and empties it.
 */
#include "phone_recorder.h"

#include <cstdio>

#include "panel_app.h"
#include "rz_mvc_ujxshell.h"

namespace bat {

namespace {

// The closing 0 is the options menu's slot and must stay last, as Find and MenuRecorder rely on
// it.
constexpr std::uint16_t kNumbers[] = {0x55, 0x56, 0x57, 0x59, 0x5A, 0x64, 0x66, 0};
constexpr std::size_t kCount = sizeof(kNumbers) / sizeof(kNumbers[0]);

OocWord Record(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* recorder = static_cast<Recorder*>(obj);
    Sent sent{recorder->number, id, static_cast<std::uintptr_t>(a1), static_cast<std::uintptr_t>(a2),
              static_cast<std::uintptr_t>(a3), 0};
    // Read during the send, since the field a2 points at may have changed by the time a test
    // looks.
    if (recorder->number == RZ_BROWSER_OBJECT_PANEL && id == PANELAPP_COMMAND &&
        a1 == RZ_BROWSER_PANEL_SET_ROOT_BOX && a2)
        sent.rootBox = *reinterpret_cast<const std::uintptr_t*>(a2);
    SentEvents().push_back(sent);
    return 1;
}

const OocEvent kEvents[] = {{OOC_DEFAULT, Record}, {0, nullptr}};
const OocClass kClass = {&kClass, nullptr, kEvents, 1, sizeof(Recorder), "TestRecorder"};

Recorder g_recorders[kCount];

void* Find(std::uint16_t number) {
    // Stops before the last slot, so looking up 0 gives null, not the menu's recorder.
    for (std::size_t i = 0; i + 1 < kCount; ++i)
        if (kNumbers[i] == number) return &g_recorders[i];
    return nullptr;
}

}  // namespace

void InstallRecorders() {
    for (std::size_t i = 0; i < kCount; ++i) g_recorders[i] = {{&kClass}, kNumbers[i]};
    SentEvents().clear();
    RZ_Browser_SetPhoneObjectFinderForTest(Find);
}

void RemoveRecorders() {
    RZ_Browser_SetPhoneObjectFinderForTest(nullptr);
    SentEvents().clear();
}

std::vector<Sent>& SentEvents() {
    static std::vector<Sent> events;
    return events;
}

std::vector<Sent> SentTo(std::uint16_t object) {
    std::vector<Sent> out;
    for (const Sent& s : SentEvents())
        if (s.object == object) out.push_back(s);
    return out;
}

void* MenuRecorder() { return &g_recorders[kCount - 1]; }
void* RecorderOf(std::uint16_t object) { return object ? Find(object) : MenuRecorder(); }

std::string Describe(const std::vector<Sent>& events) {
    std::string out;
    char line[96];
    for (const Sent& s : events) {
        // For example, 0x55 sent 0x7225 with 1 and 0 gives "55:7225(1,0) "; a3 and rootBox are
        // left out.
        std::snprintf(line, sizeof line, "%x:%x(%llx,%llx) ", s.object, s.id, static_cast<unsigned long long>(s.a1),
                      static_cast<unsigned long long>(s.a2));
        out += line;
    }
    return out;
}

}  // namespace bat
