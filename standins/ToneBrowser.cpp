// Stand-in for the tone browser: answers each start with the answer a test
// set.
#include "ToneBrowser.h"

#include <cstring>
#include <mutex>

#include "os_mem.h"

namespace {

struct Browser {
    const OocClass* cls;
    void* caller;
};

std::mutex g_lock;
std::u16string g_name;
std::uint32_t g_id = 0xFFFF, g_kind = 0xFFFF;
std::uint8_t g_result = 2;
TonebrParams g_last{};
unsigned g_starts = 0;

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* b = static_cast<Browser*>(o);
    auto* r = static_cast<TonebrResult*>(os_block_alloc(sizeof(TonebrResult)));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_starts;
        if (const auto* p = ooc_as<const TonebrParams>(a1)) g_last = *p;
        if (r) {
            *r = TonebrResult{nullptr, g_id, g_kind, g_result};
            if (!g_name.empty()) {
                r->name = static_cast<ucs2_char*>(os_block_alloc((g_name.size() + 1) * sizeof(ucs2_char)));
                if (r->name) {
                    std::memcpy(r->name, g_name.data(), g_name.size() * sizeof(ucs2_char));
                    r->name[g_name.size()] = 0;
                }
            }
        }
    }
    void* caller = b->caller;
    os_block_dealloc(b);
    ooc_send(caller, TONEBR_RESULT, ooc_ptr(r), 0, 0);
    return 0;
}

const OocEvent kEvents[] = {{TONEBR_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(Browser), "tonebrApplication (stand-in)"};

}  // namespace

void tonebr_result_free(TonebrResult* r) {
    if (!r) return;
    if (r->name) os_block_dealloc(r->name);
    os_block_dealloc(r);
}

void* tonebrApplication_Create(OocWord, void* caller) {
    auto* b = static_cast<Browser*>(os_block_alloc(sizeof(Browser)));
    if (!b) return nullptr;
    b->cls = &kClass;
    b->caller = caller;
    return b;
}

void tonebr_standin_set(const std::u16string& name, std::uint32_t id, std::uint32_t kind, std::uint8_t result) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_name = name;
    g_id = id;
    g_kind = kind;
    g_result = result;
}
TonebrParams tonebr_standin_last_params() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_last;
}
unsigned tonebr_standin_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_starts;
}
void tonebr_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_name.clear();
    g_id = g_kind = 0xFFFF;
    g_result = 2;
    g_last = TonebrParams{};
    g_starts = 0;
}
