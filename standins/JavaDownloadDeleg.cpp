/*
 * Plays one download delegate through create, start, report and kill. Start logs the record, then
 * either answers at once or, while g_hold is set, parks the delegate in g_waiting until a test
 * asks for the answer. Answer reports to the owner and sends the delegate its kill event, whose
 * handler clears the globals and deletes the object. g_lock guards the globals and is released
 * before an event is sent, because the handlers take it themselves.
 */
#include "JavaDownloadDeleg.h"

#include <mutex>

namespace {

struct JavaDownload {
    const OocClass* cls;
    void* owner;
    JavaDownloadExit exit;
};

std::mutex g_lock;
JavaDownload* g_alive = nullptr;   // the one delegate
JavaDownload* g_waiting = nullptr; // started, its answer held
JavaDownloadExit g_exit{};
bool g_hold = false;
std::vector<JavaDownloadStarted> g_starts;

// The record goes to the owner; then the delegate ends itself.
void Answer(JavaDownload* d) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Copied at answer time, so a script changed while the delegate waits still decides what
        // it reports.
        d->exit = g_exit;
    }
    // The pointer leads into d itself, so the report has to go out before the kill event frees it.
    if (d->owner) ooc_send1(d->owner, JAVA_DOWNLOAD_REPORT, ooc_ptr(&d->exit));
    ooc_send0(d, JAVA_DOWNLOAD_KILL);
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<JavaDownload*>(o);
    const auto* start = ooc_as<const JavaDownloadStart>(a1);
    bool hold;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (start) g_starts.push_back({start->installed_folder, start->kind});
        hold = g_hold;
        if (hold) g_waiting = d;
    }
    if (!hold) Answer(d);
    return 1;
}

OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Both pointers are cleared before the deletion, so a test answer cannot reach a freed
        // delegate and a new one may be created.
        if (g_waiting == o) g_waiting = nullptr;
        if (g_alive == o) g_alive = nullptr;
    }
    ooc_send0(o, OOC_DELETE);
    return 1;
}

const OocEvent kEvents[] = {{JAVA_DOWNLOAD_START, Start}, {JAVA_DOWNLOAD_KILL, Kill}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(JavaDownload), "java_download_delegApplication"};

}  // namespace

void* java_download_delegApplication_Create(OocWord, void* owner) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_alive) return nullptr;
    }
    auto* d = static_cast<JavaDownload*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->owner = owner;
    d->exit = {};
    std::lock_guard<std::mutex> lock(g_lock);
    g_alive = d;
    return d;
}

void JavaDownloadScriptForTest(const JavaDownloadExit& exit, bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_exit = exit;
    g_hold = hold;
}

bool JavaDownloadAnswerForTest() {
    JavaDownload* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_waiting;
        // Taking the delegate out under the lock lets it be answered once; a second call finds
        // null and returns false.
        g_waiting = nullptr;
    }
    if (!d) return false;
    Answer(d);
    return true;
}

std::vector<JavaDownloadStarted> JavaDownloadStartsForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}

int JavaDownloadAliveForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive ? 1 : 0;
}

void JavaDownloadResetForTest() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_starts.clear();
    g_exit = {};
    g_hold = false;
    // g_alive is left alone: a living delegate is still counted and still blocks a new one.
    g_waiting = nullptr;
}
