// Frame FIFO buffers on the phone OS's block allocator.
#include "fifo_buffer.h"

#include <cstring>

#include "host/fatal.h"
#include "os_mem.h"

namespace {

void report(const char* text) { host::assert_report(text, "fifo_buffer", __LINE__); }

void validate(const fifo_buffer* b) {
    if (b->store_no_copy && b->header_space != 0) report("Cannot prepend space if not copying data !!");
    if (!b->unlimited && b->max_frame < b->header_space)
        report("Required header size is larger than buffer max frame size");
    if (!b->unlimited && b->store_no_copy)
        report("Cannot use fixed length records and not copy data (what if original data is too big)");
}

void link(fifo_buffer* b, fifo_entry* e) {
    e->next = nullptr;
    e->handed_out = 0;
    if (b->tail == nullptr) {
        b->head = e;
    } else {
        b->tail->next = e;
    }
    b->tail = e;
    ++b->count;
}

// A copied entry: the zeroed header space, then the data. False when no
// memory was left.
bool append_copy(fifo_buffer* b, const std::uint8_t* data, std::uint16_t length) {
    const std::uint32_t total = static_cast<std::uint32_t>(b->header_space) + length;
    if (total > 0xFFFF) return false;
    auto* e = static_cast<fifo_entry*>(os_block_alloc(sizeof(fifo_entry)));
    if (e == nullptr) return false;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(total == 0 ? 1 : total));
    if (block == nullptr) {
        os_block_dealloc(e);
        return false;
    }
    std::memset(block, 0, b->header_space);
    if (length > 0 && data != nullptr) std::memcpy(block + b->header_space, data, length);
    e->data = block;
    e->length = static_cast<std::uint16_t>(total);
    link(b, e);
    return true;
}

}  // namespace

fifo_buffer* fifo_buffer_create(std::uint16_t max_frame) {
    auto* b = static_cast<fifo_buffer*>(os_block_alloc(sizeof(fifo_buffer)));
    if (b == nullptr) return nullptr;
    std::memset(b, 0, sizeof *b);
    b->max_frame = max_frame;
    b->unlimited = max_frame == 0 ? 1 : 0;
    return b;
}

void fifo_buffer_configure(fifo_buffer* buffer, std::uint8_t option, std::uint16_t value) {
    if (buffer == nullptr) return;
    switch (option) {
        case FIFO_OPT_HEADER_SPACE: buffer->header_space = value; break;
        case FIFO_OPT_READ_NO_COPY: buffer->read_no_copy = value != 0 ? 1 : 0; break;
        case FIFO_OPT_REMOVED:
            if (value == 1) report("This feature has been removed as it was pointless");
            break;
        case FIFO_OPT_STORE_NO_COPY: buffer->store_no_copy = value != 0 ? 1 : 0; break;
        default: break;
    }
    validate(buffer);
}

void fifo_buffer_append(fifo_buffer* buffer, std::uint8_t* data, std::uint16_t length) {
    if (buffer == nullptr) return;
    if (buffer->unlimited) {
        if (buffer->store_no_copy) {
            auto* e = static_cast<fifo_entry*>(os_block_alloc(sizeof(fifo_entry)));
            if (e == nullptr) return;
            e->data = data;
            e->length = length;
            link(buffer, e);
        } else {
            append_copy(buffer, data, length);
        }
        return;
    }
    // A frame size that leaves no room for data cannot cut anything.
    if (buffer->max_frame <= buffer->header_space) return;
    const std::uint16_t piece = static_cast<std::uint16_t>(buffer->max_frame - buffer->header_space);
    std::uint16_t done = 0;
    do {
        const std::uint16_t left = static_cast<std::uint16_t>(length - done);
        const std::uint16_t n = left < piece ? left : piece;
        if (!append_copy(buffer, data == nullptr ? nullptr : data + done, n)) return;
        done = static_cast<std::uint16_t>(done + n);
    } while (done < length);
}

std::uint8_t* fifo_buffer_peek(fifo_buffer* buffer, std::uint16_t* length) {
    if (length != nullptr) *length = 0;
    if (buffer == nullptr || buffer->head == nullptr) return nullptr;
    const fifo_entry* e = buffer->head;
    if (length != nullptr) *length = e->length;
    if (buffer->read_no_copy) {
        buffer->head->handed_out = 1;
        return e->data;
    }
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(e->length == 0 ? 1 : e->length));
    if (copy == nullptr) {
        if (length != nullptr) *length = 0;
        return nullptr;
    }
    if (e->length > 0) std::memcpy(copy, e->data, e->length);
    return copy;
}

void fifo_buffer_remove(fifo_buffer* buffer) {
    if (buffer == nullptr) return;
    fifo_entry* e = buffer->head;
    if (e == nullptr) {
        if (buffer->count > 0) --buffer->count;
        return;
    }
    // Read without copy, the block belongs to whoever peeked it; a block
    // stored without copy was handed over with the append. A block that no
    // reader was given is the buffer's still: removed or flushed unread, it
    // is released here, or nobody would.
    if (!buffer->read_no_copy || !e->handed_out) os_block_dealloc(e->data);
    buffer->head = e->next;
    if (buffer->head == nullptr) buffer->tail = nullptr;
    os_block_dealloc(e);
    --buffer->count;
}

void fifo_buffer_flush(fifo_buffer* buffer) {
    if (buffer == nullptr) return;
    while (buffer->head != nullptr) fifo_buffer_remove(buffer);
    buffer->count = 0;
}

void fifo_buffer_destroy(fifo_buffer** cell) {
    if (cell == nullptr || *cell == nullptr) return;
    fifo_buffer_flush(*cell);
    os_block_dealloc(*cell);
    *cell = nullptr;
}

std::uint32_t fifo_buffer_count(const fifo_buffer* buffer, std::uint8_t mode) {
    if (buffer == nullptr) return 0;
    if (mode == FIFO_COUNT_ENTRIES) return buffer->count;
    if (mode != FIFO_COUNT_BYTES) return 0;
    std::uint32_t sum = 0;
    for (const fifo_entry* e = buffer->head; e != nullptr; e = e->next) sum += e->length;
    return sum;
}
