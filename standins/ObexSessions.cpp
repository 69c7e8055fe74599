/*
 * Keeps the sessions in a singly linked list threaded through their own next fields, so linking
 * and unlinking allocate nothing. The free counter and the last trace id are atomics, while the
 * list, the clean-up flag and the buffer array rely on callers not to use them at the same time.
 */
#include "ObexSessions.h"

#include <atomic>
#include <cstdlib>

std::uint8_t obex_cleanup_pending = 0;
void* obex_session_buffers[4] = {};

namespace {
obex_session* g_first = nullptr;
std::atomic<unsigned long> g_buf_frees{0};
std::atomic<std::uint32_t> g_last_trace{0};
}  // namespace

obex_session* obex_session_first() { return g_first; }

obex_session* obex_session_find(std::uint8_t channel) {
    for (obex_session* s = g_first; s; s = s->next) {
        if (s->channel == channel) return s;
    }
    return nullptr;
}

void obex_session_remove(obex_session* session) {
    // p holds the address of the link that leads to the session, so the first one needs no case of
    // its own; a session that is not in the list changes nothing.
    for (obex_session** p = &g_first; *p; p = &(*p)->next) {
        if (*p == session) {
            *p = session->next;
            session->next = nullptr;
            return;
        }
    }
}

void obex_buf_free(void** buffer) {
    if (!buffer || !*buffer) return;
    std::free(*buffer);
    *buffer = nullptr;
    g_buf_frees.fetch_add(1);
}

void obex_trace(std::uint32_t trace_id) { g_last_trace.store(trace_id); }

void obex_session_add(obex_session* session) {
    session->next = nullptr;
    obex_session** p = &g_first;
    while (*p) p = &(*p)->next;
    *p = session;
}

unsigned long obex_buf_free_count() { return g_buf_frees.load(); }
std::uint32_t obex_last_trace() { return g_last_trace.load(); }

void obex_standin_reset() {
    g_first = nullptr;
    obex_cleanup_pending = 0;
    // Runs before the counter is zeroed, since each buffer freed here raises it.
    for (void*& b : obex_session_buffers) obex_buf_free(&b);
    g_buf_frees.store(0);
    g_last_trace.store(0);
}
