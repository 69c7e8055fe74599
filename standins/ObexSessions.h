// Stand-in for the OBEX server's session list, its clean-up flag and its four
// session buffers, as the OBEX task reaches them.
#pragma once

#include <cstdint>

// The owner record of a session: the server's connection object and the
// session kind ('Q', 'R' or 'S'); the record is itself an object (first word
// its class) and receives the owner events.
struct obex_owner {
    const void* cls;
    void* connection;
    std::uint8_t kind;
};

struct obex_session {
    obex_owner* owner;
    obex_session* next;
    std::uint8_t channel;
};

// The first session, or null.
obex_session* obex_session_first();
// The session of a channel, or null.
obex_session* obex_session_find(std::uint8_t channel);
// Unlinks the session (and frees it when it was allocated here).
void obex_session_remove(obex_session* session);
// Frees the buffer and clears the pointer.
void obex_buf_free(void** buffer);
// An OBEX monitor trace point.
void obex_trace(std::uint32_t trace_id);

// Set when sessions of channel 10 wait to be removed by the OBEX task.
extern std::uint8_t obex_cleanup_pending;
// The four buffers shared by the sessions.
extern void* obex_session_buffers[4];

// ---- Test view ----
// Links a caller-owned session at the end of the list.
void obex_session_add(obex_session* session);
unsigned long obex_buf_free_count();
std::uint32_t obex_last_trace();
void obex_standin_reset();
