#include "MsListDeleg.h"

#include <mutex>
#include <string>

#include "dialog_frame.h"
#include "os_mem.h"
#include "text.h"

namespace {

struct MsListDeleg {
    const OocClass* cls;
    void* owner;
    const MsListBlock* block;
};

std::mutex g_lock;
MsListDeleg* g_open = nullptr;
bool g_hold = false;
MsListAnswer g_answer{0, 0, MSLIST_KIND_CLOSED};
MsListShown g_last;
int g_started = 0;
int g_alive = 0;

std::u16string Text(const ucs2_char* t) {
    std::u16string s;
    if (!t) return s;
    if (text_is_id(t)) {
        s = u"#";
        for (char c : std::to_string(*t)) s += static_cast<char16_t>(c);
        return s;
    }
    for (; *t && s.size() < 200; ++t) s += static_cast<char16_t>(*t);
    return s;
}

MsListShown Snapshot(const MsListBlock* b) {
    MsListShown s;
    if (!b) return s;
    s.current = b->current;
    s.count = b->count;
    s.mask = b->mask;
    s.one = b->one;
    for (unsigned i = 0; i < b->count && i < MSLIST_ITEMS; ++i) s.items.push_back(Text(b->items[i]));
    s.title = Text(b->title);
    s.text = Text(b->text);
    s.zero = b->zero;
    s.item_flags.assign(b->item_flags, b->item_flags + MSLIST_ITEMS);
    s.last = b->last;
    return s;
}

void Free(MsListDeleg* d) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_open == d) g_open = nullptr;
        --g_alive;
    }
    ooc_send0(d, OOC_DELETE);
}

// The answer goes to the owner in a new block; then the list is gone.
void Answer(MsListDeleg* d, const MsListAnswer& answer) {
    void* owner = d->owner;
    Free(d);
    if (!owner) return;
    auto* a = static_cast<MsListAnswer*>(os_block_alloc(sizeof(MsListAnswer)));
    if (!a) return;
    *a = answer;
    ooc_send1(owner, MSLIST_DELEG_ANSWER, ooc_ptr(a));
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<MsListDeleg*>(o);
    d->block = ooc_as<const MsListBlock>(a1);
    bool hold;
    MsListAnswer answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_last = Snapshot(d->block);
        ++g_started;
        g_open = d;
        hold = g_hold;
        answer = g_answer;
    }
    if (!hold) Answer(d, answer);
    return 1;
}

OocWord Terminate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Free(static_cast<MsListDeleg*>(o));
    return 1;
}

const OocEvent kEvents[] = {{MSLIST_DELEG_START, Start}, {DLG_TERMINATE, Terminate}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(MsListDeleg), "mslist_delegApplication"};

}  // namespace

void* mslist_delegApplication_create(OocWord, void* owner) {
    auto* d = static_cast<MsListDeleg*>(ooc_new(&kClass, nullptr, 0, 0));
    if (d) {
        d->owner = owner;
        d->block = nullptr;
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_alive;
    }
    return d;
}

void mslist_deleg_script(bool hold, const MsListAnswer& answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = hold;
    g_answer = answer;
}

bool mslist_deleg_answer(const MsListAnswer& answer) {
    MsListDeleg* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_open;
    }
    if (!d) return false;
    Answer(d, answer);
    return true;
}

MsListShown mslist_deleg_last() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_last;
}

bool mslist_deleg_open_block(MsListShown* out) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_open || !g_open->block) return false;
    *out = Snapshot(g_open->block);
    return true;
}

int mslist_deleg_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

int mslist_deleg_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

bool mslist_deleg_open() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open != nullptr;
}

void mslist_deleg_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_open = nullptr;
    g_hold = false;
    g_answer = MsListAnswer{0, 0, MSLIST_KIND_CLOSED};
    g_last = {};
    g_started = 0;
}
