// Frame FIFO buffers: first-in-first-out queues of byte records between the
// infrared services and TinyTP. A buffer copies what it is given or keeps
// the caller's pointer, can reserve a zeroed header in front of every entry
// and can cut long data into entries of a maximum frame size. No locks: the
// users hold their own semaphores around the calls.
#pragma once

#include <cstdint>

struct fifo_entry {
    std::uint8_t* data;     // owned block, or the caller's when stored without copy
    std::uint16_t length;   // header space + data
    std::uint8_t handed_out;  // read without copy: the block was given to a reader
    fifo_entry* next;
};

struct fifo_buffer {
    std::uint16_t count;
    fifo_entry* head;
    fifo_entry* tail;
    std::uint16_t header_space;
    std::uint16_t max_frame;  // header space included; 0: unlimited
    std::uint8_t unlimited;
    std::uint8_t read_no_copy;
    std::uint8_t store_no_copy;
};

// Options of fifo_buffer_configure.
constexpr std::uint8_t FIFO_OPT_HEADER_SPACE = 0;
constexpr std::uint8_t FIFO_OPT_READ_NO_COPY = 1;
constexpr std::uint8_t FIFO_OPT_REMOVED = 2;
constexpr std::uint8_t FIFO_OPT_STORE_NO_COPY = 3;

// Modes of fifo_buffer_count.
constexpr std::uint8_t FIFO_COUNT_ENTRIES = 0;
constexpr std::uint8_t FIFO_COUNT_BYTES = 1;

fifo_buffer* fifo_buffer_create(std::uint16_t max_frame);
void fifo_buffer_configure(fifo_buffer* buffer, std::uint8_t option, std::uint16_t value);
void fifo_buffer_append(fifo_buffer* buffer, std::uint8_t* data, std::uint16_t length);
// The head entry's data (a copy the caller frees with os_block_dealloc, or
// the entry's own block with read-without-copy) and its total length.
std::uint8_t* fifo_buffer_peek(fifo_buffer* buffer, std::uint16_t* length);
void fifo_buffer_remove(fifo_buffer* buffer);
void fifo_buffer_flush(fifo_buffer* buffer);
void fifo_buffer_destroy(fifo_buffer** cell);
std::uint32_t fifo_buffer_count(const fifo_buffer* buffer, std::uint8_t mode);
