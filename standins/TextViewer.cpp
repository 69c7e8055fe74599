#include "TextViewer.h"

#include <mutex>

namespace {

struct Viewer {
    const OocClass* cls;
    void* caller;
};
std::mutex g_lock;
std::vector<text_viewer_help_req> g_seen;
Viewer* g_open = nullptr;

OocWord Help(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = ooc_as<const text_viewer_help_req>(a1);
    if (!r) return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.push_back(*r);
    g_open = static_cast<Viewer*>(o);
    return 1;
}

const OocEvent kEvents[] = {{TEXT_VIEWER_HELP_REQ, Help}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(Viewer), "text_viewer_delegApplication"};

}  // namespace

void* text_viewer_delegApplication_create(OocWord, void* caller) {
    auto* v = static_cast<Viewer*>(ooc_new(&kClass, nullptr, 0, 0));
    if (v) v->caller = caller;
    return v;
}

std::vector<text_viewer_help_req> text_viewer_help_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seen;
}

void text_viewer_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_seen.clear();
}

bool text_viewer_finish(OocWord result) {
    Viewer* v;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        v = g_open;
        g_open = nullptr;
    }
    if (!v) return false;
    void* caller = v->caller;
    ooc_send0(v, OOC_DELETE);
    ooc_send1(caller, TEXT_VIEWER_RESP, result);
    return true;
}
