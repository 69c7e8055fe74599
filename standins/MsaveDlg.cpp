#include "MsaveDlg.h"

#include <mutex>

namespace {

struct MsaveDlgStandin {
    const OocClass* cls;
    void* owner;
};

std::mutex g_lock;
MsaveDlgStandin* g_open = nullptr;
std::vector<MsaveSeen> g_started;
int g_alive = 0;

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* b = ooc_as<const MSAVE_BLOCK>(a1);
    MsaveSeen seen{};
    if (b) {
        seen.kind = b->kind;
        seen.mark = b->mark;
        seen.one = b->one;
        seen.zero = b->zero;
        if (const MSAVE_SEQUENCE* s = b->sequence) {
            seen.first = s->first;
            seen.last = s->last;
            for (unsigned i = 0; i < s->count && i < 3; ++i) {
                seen.ids.push_back(s->items[i].id);
                seen.marks.push_back(s->items[i].mark);
                std::u16string t;
                for (const ucs2_char* c = s->items[i].text; c && *c && t.size() < 200; ++c)
                    t += static_cast<char16_t>(*c);
                seen.texts.push_back(t);
            }
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_started.push_back(seen);
    g_open = static_cast<MsaveDlgStandin*>(o);
    return 1;
}

const OocEvent kEvents[] = {{MSAVE_DLG_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(MsaveDlgStandin), "msave_dlgApplication"};

}  // namespace

void* msave_dlgApplication_create(OocWord, void* owner) {
    auto* d = static_cast<MsaveDlgStandin*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->owner = owner;
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_alive;
    return d;
}

std::vector<MsaveSeen> msave_dlg_standin_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

bool msave_dlg_standin_end(OocWord result) {
    MsaveDlgStandin* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_open;
        g_open = nullptr;
        if (d) --g_alive;
    }
    if (!d) return false;
    void* owner = d->owner;
    ooc_send0(d, OOC_DELETE);
    if (owner) ooc_send1(owner, MSAVE_DLG_RESULT, result);
    return true;
}

int msave_dlg_standin_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

void msave_dlg_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_open = nullptr;
    g_started.clear();
    g_alive = 0;
}
