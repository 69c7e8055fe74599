/*
 * Each query is a delegate object holding its caller and parameter block, and the last one started
 * is remembered in g_open under a mutex. Answer and cancel take it out of g_open, delete it and
 * then send the caller the result; Close does the same for the object it is sent to.
 */
#include "QueryDialog.h"

#include <mutex>

namespace {

struct QueryDeleg {
    const OocClass* cls;
    void* caller;
    QueryParams* params;
};
std::mutex g_lock;
QueryDeleg* g_open = nullptr;
std::u16string g_start_text;
int g_started = 0;

// Taking the delegate clears g_open in the same locked step, so two answers can't both get it. The
// lock is released before any event is sent, because a caller that starts a new query in its
// handler enters Start, which locks it again.
QueryDeleg* TakeOpen() {
    std::lock_guard<std::mutex> lock(g_lock);
    QueryDeleg* d = g_open;
    g_open = nullptr;
    return d;
}

OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* d = static_cast<QueryDeleg*>(o);
    d->params = ooc_as<QueryParams>(a1);
    std::lock_guard<std::mutex> lock(g_lock);
    g_start_text.clear();
    // Keeps at most 64 characters for the test, as a copy that survives the answer overwriting the
    // buffer.
    if (d->params && d->params->buffer)
        for (const char16_t* p = d->params->buffer; *p && g_start_text.size() < 64; ++p) g_start_text += *p;
    g_open = d;
    ++g_started;
    return 1;
}

OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Closing an older delegate leaves a newer open query in place.
        if (g_open == o) g_open = nullptr;
    }
    // Read before OOC_DELETE, since the delegate must not be touched afterwards.
    void* caller = static_cast<QueryDeleg*>(o)->caller;
    ooc_send0(o, OOC_DELETE);
    if (caller) ooc_send1(caller, QUERY_DELEG_NO_WORD, 3);
    return 1;
}

const OocEvent kEvents[] = {{QUERY_DELEG_START, Start}, {QUERY_DELEG_CLOSE, Close}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(QueryDeleg), "query_delegApplication"};

}  // namespace

// Weak: the real delegate (msg_sms_query) takes its place in a program that
// links it.
__attribute__((weak)) void* query_delegApplication_create(OocWord, void* caller) {
    auto* d = static_cast<QueryDeleg*>(ooc_new(&kClass, nullptr, 0, 0));
    if (d) {
        d->caller = caller;
        d->params = nullptr;
    }
    return d;
}

const QueryParams* query_deleg_open() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open ? g_open->params : nullptr;
}

std::u16string query_deleg_start_text() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_start_text;
}

bool query_deleg_answer(const std::u16string& text) {
    QueryDeleg* d = TakeOpen();
    if (!d) return false;
    if (d->params && d->params->buffer) {
        std::size_t n = 0;
        for (; n < text.size() && n < d->params->max_length; ++n) d->params->buffer[n] = text[n];
        // With max_length 5, "message" is stored as "messa" and the zero goes to index 5, so the
        // buffer needs room for max_length + 1 characters.
        d->params->buffer[n] = 0;
    }
    void* caller = d->caller;
    ooc_send0(d, OOC_DELETE);
    ooc_send1(caller, QUERY_DELEG_WORD, 4);
    return true;
}

bool query_deleg_cancel(OocWord reason) {
    QueryDeleg* d = TakeOpen();
    if (!d) return false;
    void* caller = d->caller;
    ooc_send0(d, OOC_DELETE);
    ooc_send1(caller, QUERY_DELEG_NO_WORD, reason);
    return true;
}

int query_deleg_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

void query_deleg_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_started = 0;
    g_open = nullptr;
}
