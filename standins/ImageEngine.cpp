#include "ImageEngine.h"

#include <cstdlib>
#include <cstring>

using std::uint8_t;
using std::uint16_t;
using std::uint32_t;
using std::uintptr_t;

int ime_stream_new(IME_STREAM** slot, uint32_t capacity, uint32_t full_mark, uint32_t format) {
    if (!slot || full_mark > capacity) return 0;
    auto* s = static_cast<IME_STREAM*>(std::calloc(1, sizeof(IME_STREAM)));
    if (!s) {
        *slot = nullptr;
        return 0;
    }
    if (capacity) {
        s->data = static_cast<uint8_t*>(std::malloc(capacity));
        if (!s->data) {
            std::free(s);
            *slot = nullptr;
            return 0;
        }
    }
    s->capacity = capacity;
    s->full_mark = full_mark;
    s->format = format;
    *slot = s;
    return 1;
}

int ime_stream_free(IME_STREAM* stream) {
    if (!stream) return 0;
    if (!stream->borrowed) std::free(stream->data);
    std::free(stream);
    return 1;
}

uint8_t* ime_stream_read(IME_STREAM* stream, uint32_t n) {
    if (!stream) return nullptr;
    if (stream->write_pos - stream->read_pos < n) return nullptr;
    uint8_t* p = stream->data + stream->read_pos;
    stream->read_pos += n;
    if (stream->read_pos == stream->write_pos) stream->read_pos = stream->write_pos = 0;
    return p;
}

int ime_stream_write(IME_STREAM* stream, const void* bytes, uint32_t n) {
    if (!stream || stream->capacity - stream->write_pos < n) return 0;
    if (n) std::memcpy(stream->data + stream->write_pos, bytes, n);
    stream->write_pos += n;
    return 1;
}

uint32_t ime_stream_available(const IME_STREAM* stream) { return stream ? stream->write_pos - stream->read_pos : 0; }
uint32_t ime_stream_space(const IME_STREAM* stream) { return stream ? stream->capacity - stream->write_pos : 0; }
uint8_t* ime_stream_write_ptr(IME_STREAM* stream) { return stream ? stream->data + stream->write_pos : nullptr; }
uint32_t ime_stream_write_pos(const IME_STREAM* stream) { return stream ? stream->write_pos : 0; }
uint32_t ime_stream_read_pos(const IME_STREAM* stream) { return stream ? stream->read_pos : 0; }

int ime_stream_set_write_pos(IME_STREAM* stream, uint32_t p) {
    if (!stream || p > stream->capacity || p < stream->read_pos) return 0;
    stream->write_pos = p;
    return 1;
}

int ime_stream_set_read_pos(IME_STREAM* stream, uint32_t p) {
    if (!stream) return 0;
    if (p < stream->capacity && p <= stream->write_pos) {
        stream->read_pos = p;
        return 1;
    }
    if (p == stream->capacity && stream->write_pos == stream->capacity) {
        stream->read_pos = stream->write_pos = 0;
        return 1;
    }
    return 0;
}

int ime_stream_compact(IME_STREAM* stream) {
    if (!stream || stream->locked) return 0;
    const uint32_t n = stream->write_pos - stream->read_pos;
    if (n && stream->read_pos) std::memmove(stream->data, stream->data + stream->read_pos, n);
    stream->read_pos = 0;
    stream->write_pos = n;
    return 1;
}

void ime_stream_set_format(IME_STREAM* stream, uint32_t format) {
    if (stream) stream->format = format;
}
uint32_t ime_stream_format(const IME_STREAM* stream) { return stream ? stream->format : 0; }
namespace {
bool matches(const IME_MSG* m, uint16_t id);
IME_MSG* take(IME_MSGQ** slot, uint16_t id) {
    if (!slot || !*slot) return nullptr;
    IME_MSGQ* q = *slot;
    for (IME_NODE* n = q->first; n; n = n->next) {
        auto* m = static_cast<IME_MSG*>(n->data);
        if (!matches(m, id)) continue;
        if (n->prev) n->prev->next = n->next;
        if (n->next) n->next->prev = n->prev;
        if (q->first == n) q->first = n->next;
        if (q->last == n) q->last = n->prev;
        std::free(n);
        return m;
    }
    return nullptr;
}

}  // namespace

int ime_msgq_new(IME_MSGQ** slot) {
    if (!slot) return 0;
    if (*slot) ime_msgq_free(slot);
    *slot = static_cast<IME_MSGQ*>(std::calloc(1, sizeof(IME_MSGQ)));
    return *slot != nullptr;
}

int ime_msgq_free(IME_MSGQ** slot) {
    if (!slot) return 0;
    while (IME_MSG* m = take(slot, 0xFFFF)) {
        if (m->kind & 0x8000) std::free(reinterpret_cast<void*>(m->value));
        std::free(m);
    }
    std::free(*slot);
    *slot = nullptr;
    return 1;
}

int ime_msgq_post(IME_MSGQ** slot, uint16_t id, uint32_t kind, uintptr_t value) {
    if (!slot || !*slot) return 0;
    auto* m = static_cast<IME_MSG*>(std::malloc(sizeof(IME_MSG)));
    auto* n = static_cast<IME_NODE*>(std::calloc(1, sizeof(IME_NODE)));
    if (!m || !n) {
        std::free(m);
        std::free(n);
        return 0;
    }
    *m = IME_MSG{id, kind, value};
    n->data = m;
    IME_MSGQ* q = *slot;
    n->prev = q->last;
    if (q->last) q->last->next = n;
    q->last = n;
    if (!q->first) q->first = n;
    return 1;
}

namespace {
bool matches(const IME_MSG* m, uint16_t id) {
    return m->id == id || id == 0xFFFF || (id == 0x4000 && (m->id & 0x4000));
}
}  // namespace

int ime_msgq_has(IME_MSGQ** slot, uint16_t id) {
    if (!slot || !*slot) return 0;
    for (IME_NODE* n = (*slot)->first; n; n = n->next)
        if (matches(static_cast<IME_MSG*>(n->data), id)) return 1;
    return 0;
}

void* ime_malloc(std::size_t bytes) { return std::malloc(bytes); }
void* ime_calloc(std::size_t bytes) { return std::calloc(1, bytes); }
void ime_free(void* block) { std::free(block); }

IME_RESULT ime_header_feed(const IME_CHUNK* piece, void* state, IME_HEADER_STEP step, IME_STREAM* window) {
    const uint8_t* next = piece->data;
    uint32_t left = piece->length;
    IME_RESULT last{0, 8};
    for (;;) {
        const uint32_t take = left < ime_stream_space(window) ? left : ime_stream_space(window);
        if (take == 0) return last;
        ime_stream_write(window, next, take);
        next += take;
        left -= take;
        last = step(window, state);
        if (last.step == 8) {
            if (ime_stream_available(window)) ime_stream_compact(window);
            else ime_stream_set_read_pos(window, 0), ime_stream_set_write_pos(window, 0);
        } else if (last.step == 3) {
            window->read_pos = window->write_pos = 0;
        }
        if (last.step != 8 || left == 0) return last;
    }
}
