/*
 * Plays the speed-dial application from a script. Start logs the caller's record and either
 * answers at once or parks the object in g_waiting until a test answers; Answer stores the number
 * and tells the owner, who then ends the object. Script, hook, log, count and waiting pointer are
 * shared under g_lock, which is released before the hook or the owner is called.
 */
#include "SpeedDialMemory.h"

#include <mutex>

namespace {

struct SpdmemApp {
    const OocClass* cls;
    void* owner;
    std::uint8_t digit;
    bool waiting;
};

struct Script {
    bool hold = false;
    OocWord value = 0;
    std::u16string number, name;
    std::uint8_t type = 0;
};

std::mutex g_lock;
Script g_script;
std::vector<SpdmemStarted> g_started;
int g_alive = 0;
// Not owned, and room for one object: a second held start takes the place of the first.
SpdmemApp* g_waiting = nullptr;
SpdmemStoreHook g_store = nullptr;

// Hands the scripted number for the key to the store hook and answers the
// owner; nothing of the application is touched after the send (the owner
// ends it there).
void Answer(SpdmemApp* d, OocWord value) {
    Script s;
    SpdmemStoreHook store;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Copied so that the hook and the owner run without the lock; the owner's End takes it
        // again, and std::mutex is not recursive.
        s = g_script;
        store = g_store;
        if (g_waiting == d) g_waiting = nullptr;
    }
    d->waiting = false;
    if (value == SPDMEM_STANDIN_STORED && !s.number.empty() && store) store(d->digit, s.number, s.type, s.name);
    if (void* owner = d->owner) ooc_send1(owner, SPDMEM_STANDIN_ANSWER, value);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<SpdmemApp*>(o);
    const auto* record = ooc_as<const std::uint8_t>(a1);
    // A null record counts as kind 0 and digit 0.
    const SpdmemStarted started{record ? record[0] : std::uint8_t{0}, record ? record[1] : std::uint8_t{0}};
    d->digit = started.digit;
    bool hold;
    OocWord value;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_started.push_back(started);
        hold = g_script.hold;
        value = g_script.value;
        if (hold) g_waiting = d;
    }
    // Set before Answer, which clears it. Once Answer returns the owner may have ended the object,
    // so d is not touched again.
    d->waiting = true;
    if (!hold) Answer(d, value);
    return 1;
}

OocWord End(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Forgets the object before it is deleted, so that a later spdmem_standin_answer finds
        // nothing waiting.
        if (g_waiting == o) g_waiting = nullptr;
        --g_alive;
    }
    ooc_send0(o, OOC_DELETE);
    return 1;
}

const OocEvent kEvents[] = {{SPDMEM_STANDIN_START, Start}, {SPDMEM_STANDIN_END, End}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(SpdmemApp), "spdmemApplication"};

}  // namespace

void* spdmemApplication_create(OocWord, void* owner) {
    auto* d = static_cast<SpdmemApp*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->owner = owner;
    d->digit = 0;
    d->waiting = false;
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_alive;
    return d;
}

void spdmem_standin_script(bool hold, OocWord value, const std::u16string& number, const std::u16string& name,
                           std::uint8_t type) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_script = Script{hold, value, number, name, type};
}

bool spdmem_standin_answer(OocWord value) {
    SpdmemApp* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_waiting;
    }
    if (!d) return false;
    // Answer locks g_lock itself, so the lock above has to be released first.
    Answer(d, value);
    return true;
}

void spdmem_standin_store_hook(SpdmemStoreHook hook) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_store = hook;
}

std::vector<SpdmemStarted> spdmem_standin_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

int spdmem_standin_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

// The alive count stays as it is, since applications created earlier still exist and their End
// will count them down.
void spdmem_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_script = Script{};
    g_started.clear();
    g_waiting = nullptr;
    g_store = nullptr;
}
