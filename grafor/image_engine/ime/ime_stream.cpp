/*
 * Implements the byte buffers that carry data between pipeline stages, plus the linked nodes,
 * message queue and parser state stack used around them. A stream keeps read_pos <= write_pos <=
 * capacity: producers append at write_pos, consumers take pointers into the storage at read_pos,
 * and space is won back by resetting both positions or by compacting. Locking a stream holds off
 * both, so bytes already consumed stay readable. The message queue is built on the list nodes and
 * owns its messages until one is taken out.
 */
#include "ime_stream.h"

#include <cstring>

#include "ime_heap.h"

// ---- Streams ----

int ime_stream_new(IME_STREAM** slot, std::uint32_t capacity, std::uint32_t full_mark, std::uint32_t format) {
    if (!slot || full_mark > capacity) return 0;
    auto* s = static_cast<IME_STREAM*>(ime_calloc(sizeof(IME_STREAM)));
    // Capacity 0 is valid and gives a stream without storage, so a null data pointer is an error
    // only when a capacity was asked for.
    if (s && capacity) {
        s->data = static_cast<std::uint8_t*>(ime_malloc(capacity));
        if (!s->data) {
            ime_free(s);
            s = nullptr;
        }
    }
    *slot = s;
    if (!s) return 0;
    s->format = format;
    s->capacity = capacity;
    s->full_mark = full_mark;
    return 1;
}

// The borrowed flag starts at 0 here, so ime_stream_free also frees the given data unless
// ime_stream_set_borrowed is called with a nonzero flag first.
int ime_stream_new_over(IME_STREAM** slot, std::uint32_t capacity, std::uint32_t full_mark, std::uint32_t format,
                        std::uint8_t* data) {
    if (!slot || full_mark > capacity || (capacity == 0) != (data == nullptr)) return 0;
    auto* s = static_cast<IME_STREAM*>(ime_calloc(sizeof(IME_STREAM)));
    *slot = s;
    if (!s) return 0;
    s->format = format;
    s->capacity = capacity;
    s->full_mark = full_mark;
    s->data = data;
    return 1;
}

int ime_stream_free(IME_STREAM* stream) {
    if (!stream) return 0;
    if (!stream->borrowed) ime_free(stream->data);
    ime_free(stream);
    return 1;
}

std::uint8_t* ime_stream_read(IME_STREAM* stream, std::uint32_t n) {
    if (!stream) return nullptr;
    if (n == 0) return stream->data ? stream->data + stream->read_pos : nullptr;
    // The unsigned difference cannot wrap, because no setter lets read_pos pass write_pos.
    if (stream->write_pos - stream->read_pos < n) return nullptr;
    std::uint8_t* p = stream->data + stream->read_pos;
    stream->read_pos += n;
    // A locked stream keeps its positions: a stage may still look at the
    // bytes it has consumed (the storage must not be written over).
    if (stream->read_pos == stream->write_pos && !stream->locked) stream->read_pos = stream->write_pos = 0;
    // The pointer leads into the stream's own storage and is not a copy. With 10 bytes written and
    // 7 read, a read of 3 returns data + 7 and resets both positions, so the next write starts
    // over at data. Use the bytes before writing to or compacting the stream.
    return p;
}

// Only the room behind write_pos counts; consumed bytes at the front are not reclaimed here, as
// they are in ime_stream_append.
int ime_stream_write(IME_STREAM* stream, const void* bytes, std::uint32_t n) {
    if (!stream || stream->capacity - stream->write_pos < n) return 0;
    if (n) std::memcpy(stream->data + stream->write_pos, bytes, n);
    stream->write_pos += n;
    return 1;
}

std::uint32_t ime_stream_available(const IME_STREAM* stream) {
    return stream ? stream->write_pos - stream->read_pos : 0;
}

std::uint32_t ime_stream_space(const IME_STREAM* stream) {
    return stream ? stream->capacity - stream->write_pos : 0;
}

std::uint8_t* ime_stream_write_ptr(IME_STREAM* stream) {
    return stream && stream->data ? stream->data + stream->write_pos : nullptr;
}

std::uint32_t ime_stream_write_pos(const IME_STREAM* stream) { return stream ? stream->write_pos : 0; }

std::uint32_t ime_stream_read_pos(const IME_STREAM* stream) { return stream ? stream->read_pos : 0; }

// Commits bytes stored directly through ime_stream_write_ptr. Moving back is allowed down to
// read_pos, which drops the unread tail.
int ime_stream_set_write_pos(IME_STREAM* stream, std::uint32_t pos) {
    if (!stream || pos > stream->capacity || pos < stream->read_pos) return 0;
    stream->write_pos = pos;
    return 1;
}

int ime_stream_set_read_pos(IME_STREAM* stream, std::uint32_t pos) {
    if (!stream) return 0;
    if (pos < stream->capacity && pos <= stream->write_pos) {
        stream->read_pos = pos;
        return 1;
    }
    // Consuming a completely filled buffer to its end starts it over. With capacity and write_pos
    // at 100, pos 100 puts both positions at 0; with write_pos at 60, pos 60 takes the branch
    // above and both stay at 60.
    if (pos == stream->capacity && stream->write_pos == stream->capacity) {
        stream->read_pos = stream->write_pos = 0;
        return 1;
    }
    return 0;
}

int ime_stream_compact(IME_STREAM* stream) {
    if (!stream || stream->locked) return 0;
    const std::uint32_t unread = stream->write_pos - stream->read_pos;
    // The two ranges may overlap, hence memmove. With read_pos 30 and write_pos 50, 20 bytes move
    // to the front and the positions become 0 and 20; pointers handed out earlier no longer match
    // their bytes.
    if (unread && stream->read_pos) std::memmove(stream->data, stream->data + stream->read_pos, unread);
    stream->read_pos = 0;
    stream->write_pos = unread;
    return 1;
}

void ime_stream_set_format(IME_STREAM* stream, std::uint32_t format) {
    if (stream) stream->format = format;
}

std::uint32_t ime_stream_format(const IME_STREAM* stream) { return stream ? stream->format : 0; }

int ime_stream_is_full(const IME_STREAM* stream) {
    // The comparison is strict, so a stream whose mark equals its capacity never reports full.
    return stream && !stream->locked && stream->write_pos > stream->full_mark ? 1 : 0;
}

void ime_stream_allow_compact(IME_STREAM* stream, int allow) {
    if (!stream) return;
    stream->locked = allow ? 0 : 1;
    // Makes up for the reset that ime_stream_read left out while the stream was locked.
    if (allow && stream->read_pos == stream->write_pos) stream->read_pos = stream->write_pos = 0;
}

int ime_stream_can_compact(const IME_STREAM* stream) { return stream && !stream->locked ? 1 : 0; }

int ime_stream_set_borrowed(IME_STREAM* stream, int flag) {
    if (!stream) return 0;
    stream->borrowed = flag ? 1 : 0;
    return 1;
}

std::uint32_t ime_stream_append(IME_STREAM* stream, const std::uint8_t* bytes, std::uint32_t n) {
    if (!stream || n == 0) return 0;
    // With capacity 100, read_pos 30, write_pos 90 and n 50, only 10 bytes are free; compacting
    // leaves 60 unread and 40 free, so 40 are taken. A locked stream refuses to compact and takes
    // just what fits behind write_pos.
    if (ime_stream_space(stream) < n) ime_stream_compact(stream);
    const std::uint32_t take = n < ime_stream_space(stream) ? n : ime_stream_space(stream);
    ime_stream_write(stream, bytes, take);
    return take;
}

// ---- Nodes ----

namespace {
IME_NODE* node_new(void* data) {
    auto* n = static_cast<IME_NODE*>(ime_calloc(sizeof(IME_NODE)));
    if (n) n->data = data;
    return n;
}
}  // namespace

// An anchor that already holds a node is not moved, so a caller tracking the tail must advance it
// itself.
IME_NODE* ime_list_insert_after(IME_NODE** anchor, void* data) {
    if (!anchor) return nullptr;
    IME_NODE* n = node_new(data);
    if (!n) return nullptr;
    if (IME_NODE* a = *anchor) {
        n->prev = a;
        n->next = a->next;
        if (a->next) a->next->prev = n;
        a->next = n;
    } else {
        *anchor = n;
    }
    return n;
}

IME_NODE* ime_list_insert_before(IME_NODE** anchor, void* data) {
    if (!anchor) return nullptr;
    IME_NODE* n = node_new(data);
    if (!n) return nullptr;
    if (IME_NODE* a = *anchor) {
        n->next = a;
        n->prev = a->prev;
        if (a->prev) a->prev->next = n;
        a->prev = n;
    } else {
        *anchor = n;
    }
    return n;
}

// Knows nothing of any head or tail pointer, so the caller must move those off the node first,
// since it is freed here.
void ime_list_unlink(IME_NODE* node) {
    if (!node) return;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    ime_free(node);
}

void* ime_node_data(const IME_NODE* node) { return node ? node->data : nullptr; }

IME_NODE* ime_node_next(const IME_NODE* node) { return node ? node->next : nullptr; }

IME_NODE* ime_node_prev(const IME_NODE* node) { return node ? node->prev : nullptr; }

// ---- Messages ----

namespace {
bool matches(const IME_MSG* m, std::uint16_t id) {
    // A request for 0x4000 matches 0x4001 and 0x4002 alike, while a request for 0x4001 matches
    // that id alone.
    return m->id == id || id == IME_MSG_ANY || (id == IME_MSG_CLASS_4000 && (m->id & 0x4000));
}
}  // namespace

void ime_msg_free(IME_MSG* message) {
    if (!message) return;
    if (message->kind & IME_MSG_KIND_OWNED) ime_free(reinterpret_cast<void*>(message->value));
    ime_free(message);
}

// The slot must hold null or a live queue, because a queue found there is freed with its messages
// before the new one is made.
int ime_msgq_new(IME_MSGQ** slot) {
    if (!slot) return 0;
    if (*slot) ime_msgq_free(slot);
    *slot = static_cast<IME_MSGQ*>(ime_calloc(sizeof(IME_MSGQ)));
    return *slot ? 1 : 0;
}

// Drains through ime_msgq_take so that values owned by messages are freed along with them.
int ime_msgq_free(IME_MSGQ** slot) {
    if (!slot) return 0;
    while (IME_MSG* m = ime_msgq_take(slot, IME_MSG_ANY)) ime_msg_free(m);
    ime_free(*slot);
    *slot = nullptr;
    return 1;
}

int ime_msgq_post(IME_MSGQ** slot, std::uint16_t id, std::uint32_t kind, std::uintptr_t value) {
    if (!slot || !*slot) return 0;
    IME_MSGQ* q = *slot;
    auto* m = static_cast<IME_MSG*>(ime_calloc(sizeof(IME_MSG)));
    if (!m) return 0;
    m->id = id;
    m->kind = kind;
    m->value = value;
    // On an empty queue the insert itself fills q->last through the anchor; on later posts it
    // leaves q->last alone, and the assignment below moves it to the new tail.
    IME_NODE* n = ime_list_insert_after(&q->last, m);
    if (!n) {
        // Only the record is freed, so after a failed post an owned value still belongs to the
        // caller.
        ime_free(m);
        return 0;
    }
    q->last = n;
    if (!q->first) q->first = n;
    return 1;
}

int ime_msgq_has(IME_MSGQ** slot, std::uint16_t id) {
    if (!slot || !*slot) return 0;
    for (IME_NODE* n = (*slot)->first; n; n = n->next)
        if (matches(static_cast<IME_MSG*>(n->data), id)) return 1;
    return 0;
}

// Searches from the oldest message, so messages with the same id come out in posting order.
IME_MSG* ime_msgq_take(IME_MSGQ** slot, std::uint16_t id) {
    if (!slot || !*slot) return nullptr;
    IME_MSGQ* q = *slot;
    for (IME_NODE* n = q->first; n; n = n->next) {
        auto* m = static_cast<IME_MSG*>(n->data);
        if (!matches(m, id)) continue;
        // Both ends are adjusted before the unlink frees the node. For a lone node both become
        // null, leaving a valid empty queue.
        if (q->first == n) q->first = n->next;
        if (q->last == n) q->last = n->prev;
        ime_list_unlink(n);
        return m;
    }
    return nullptr;
}

// ---- Parser state ----

void ime_state_set(IME_STATE* state, std::uint32_t value) {
    if (state) state->state = value;
}

std::uint32_t ime_state_get(const IME_STATE* state) { return state ? state->state : 0; }

// Saves a value without touching the current state word; a caller returning to a popped state must
// set it with ime_state_set.
int ime_state_push(IME_STATE* state, std::uint32_t value) {
    if (!state) return 0;
    auto* n = static_cast<IME_STATE_NODE*>(ime_calloc(sizeof(IME_STATE_NODE)));
    if (!n) return 0;
    n->value = value;
    n->next = state->stack;
    state->stack = n;
    return 1;
}

int ime_state_pop(IME_STATE* state, std::uint32_t* value) {
    // Cleared first, so the caller reads 0 on each failing path, a null state included.
    if (value) *value = 0;
    if (!state || !state->stack) return 0;
    IME_STATE_NODE* n = state->stack;
    state->stack = n->next;
    if (value) *value = n->value;
    ime_free(n);
    return 1;
}

// Empties the stack only; the current state word keeps its value.
void ime_state_clear(IME_STATE* state) {
    std::uint32_t v;
    while (ime_state_pop(state, &v)) {
    }
}
