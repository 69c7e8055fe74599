// Byte streams between the stages of an image pipeline, the doubly linked
// node the engine keeps its lists on, the message queue through which stages
// and the session leave notes for one another, and the state word of the
// resumable parsers. Everything here lives on the C heap.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Pixel-format bits (stream contents and stage capabilities) ----
constexpr std::uint32_t IME_FMT_ENCODED = 0x1;         // an image file, or part of one
constexpr std::uint32_t IME_FMT_RGB = 0x2;             // 3 bytes a pixel: red, green, blue
constexpr std::uint32_t IME_FMT_RAW16 = 0x8;           // 16-bit pixels of a caller's raw pixmap
constexpr std::uint32_t IME_FMT_YUV444 = 0x20;
constexpr std::uint32_t IME_FMT_YUV422 = 0x40;
constexpr std::uint32_t IME_FMT_YUV420 = 0x80;         // two image rows a unit
constexpr std::uint32_t IME_FMT_GREY = 0x100;          // 1 byte a pixel
constexpr std::uint32_t IME_FMT_ALPHA = 0x200;         // an alpha channel comes with the pixels
constexpr std::uint32_t IME_FMT_MONO_VER = 0x2000;     // 1 bit a pixel, 8 rows a byte
constexpr std::uint32_t IME_FMT_YUV422_B = 0x4000;     // 4:2:2, second layout
constexpr std::uint32_t IME_FMT_YUV420_B = 0x8000;     // 4:2:0, second layout
constexpr std::uint32_t IME_FMT_CAP_SPARE = 0x10000;   // capability only; never matched
constexpr std::uint32_t IME_FMT_SAME_AS_INPUT = 0x20000;  // capability only: output follows input
constexpr std::uint32_t IME_FMT_NEEDS_ORDER = 0x40000;    // capability only: row order must match
constexpr std::uint32_t IME_FMT_BOTTOM_UP = 0x80000;      // last image row first
constexpr std::uint32_t IME_FMT_CALLER_PIXMAP = 0x100000; // a caller's pixmap in its own layout

// ---- Streams ----
struct IME_STREAM {
    std::uint32_t format;
    std::uint32_t capacity;   // 0: not sized yet
    std::uint32_t write_pos;
    std::uint32_t read_pos;
    std::uint32_t full_mark;  // full when the write position exceeds it
    std::uint8_t* data;
    std::uint8_t locked;      // the content stays where it is: no compaction, never full
    std::uint8_t borrowed;    // the storage is the caller's
};

// A stream with its own storage of `capacity` bytes, stored in *slot. 0 when
// the full mark exceeds the capacity or the slot is null (slot untouched), or
// when memory is short (slot null).
int ime_stream_new(IME_STREAM** slot, std::uint32_t capacity, std::uint32_t full_mark, std::uint32_t format);
// The same over storage the caller provides (capacity and data both zero or
// both set).
int ime_stream_new_over(IME_STREAM** slot, std::uint32_t capacity, std::uint32_t full_mark, std::uint32_t format,
                        std::uint8_t* data);
int ime_stream_free(IME_STREAM* stream);
// The next n unread bytes, consumed at once; null (nothing consumed) when
// fewer are there. n = 0 gives the read pointer. A read that drains an
// unlocked stream moves both positions back to 0.
std::uint8_t* ime_stream_read(IME_STREAM* stream, std::uint32_t n);
// 1, or 0 (nothing written) when fewer than n bytes are free.
int ime_stream_write(IME_STREAM* stream, const void* bytes, std::uint32_t n);
std::uint32_t ime_stream_available(const IME_STREAM* stream);
std::uint32_t ime_stream_space(const IME_STREAM* stream);
std::uint8_t* ime_stream_write_ptr(IME_STREAM* stream);
std::uint32_t ime_stream_write_pos(const IME_STREAM* stream);
std::uint32_t ime_stream_read_pos(const IME_STREAM* stream);
int ime_stream_set_write_pos(IME_STREAM* stream, std::uint32_t pos);
int ime_stream_set_read_pos(IME_STREAM* stream, std::uint32_t pos);
// Moves the unread bytes to the start of the storage; 0 when locked.
int ime_stream_compact(IME_STREAM* stream);
void ime_stream_set_format(IME_STREAM* stream, std::uint32_t format);
std::uint32_t ime_stream_format(const IME_STREAM* stream);
int ime_stream_is_full(const IME_STREAM* stream);
// allow 0 locks the stream, anything else unlocks it.
void ime_stream_allow_compact(IME_STREAM* stream, int allow);
int ime_stream_can_compact(const IME_STREAM* stream);
int ime_stream_set_borrowed(IME_STREAM* stream, int flag);
// Appends as much of the bytes as fits, compacting first when they do not fit
// behind the write position; returns the number appended.
std::uint32_t ime_stream_append(IME_STREAM* stream, const std::uint8_t* bytes, std::uint32_t n);

// ---- Nodes ----
struct IME_NODE {
    void* data;
    IME_NODE* next;
    IME_NODE* prev;
};

// With a node in *anchor the new node goes between it and its successor;
// with an empty slot it stands alone and the slot is set to it.
IME_NODE* ime_list_insert_after(IME_NODE** anchor, void* data);
// With a node in *anchor the new node goes between its predecessor and it
// (the slot is unchanged); with an empty slot as above.
IME_NODE* ime_list_insert_before(IME_NODE** anchor, void* data);
// Joins the neighbours and frees the node (not its data).
void ime_list_unlink(IME_NODE* node);
void* ime_node_data(const IME_NODE* node);
IME_NODE* ime_node_next(const IME_NODE* node);
IME_NODE* ime_node_prev(const IME_NODE* node);

// ---- Messages ----
constexpr std::uint16_t IME_MSG_ANY = 0xFFFF;
constexpr std::uint16_t IME_MSG_CLASS_4000 = 0x4000;  // matches every id with bit 0x4000
constexpr std::uint16_t IME_MSG_SOURCE_DEPTH = 0x4001;
constexpr std::uint16_t IME_MSG_AUTO_LEVELS = 0x4002;
constexpr std::uint16_t IME_MSG_FRAME_OP = 7;
constexpr std::uint32_t IME_MSG_KIND_OWNED = 0x8000;  // the value is a C-heap block of the message

struct IME_MSG {
    std::uint16_t id;
    std::uint32_t kind;
    std::uintptr_t value;
};

struct IME_MSGQ {
    IME_NODE* first;
    IME_NODE* last;
};

int ime_msgq_new(IME_MSGQ** slot);
int ime_msgq_free(IME_MSGQ** slot);
int ime_msgq_post(IME_MSGQ** slot, std::uint16_t id, std::uint32_t kind, std::uintptr_t value);
int ime_msgq_has(IME_MSGQ** slot, std::uint16_t id);
// The first matching message, unlinked; the caller frees it with ime_msg_free.
IME_MSG* ime_msgq_take(IME_MSGQ** slot, std::uint16_t id);
// Frees a message and, for an owned kind, its value.
void ime_msg_free(IME_MSG* message);

// ---- State word of a resumable parser ----
struct IME_STATE_NODE {
    IME_STATE_NODE* next;
    std::uint32_t value;
};

struct IME_STATE {
    std::uint32_t state;
    IME_STATE_NODE* stack;  // newest first
};

void ime_state_set(IME_STATE* state, std::uint32_t value);
std::uint32_t ime_state_get(const IME_STATE* state);
// 0 when memory is short, else 1.
int ime_state_push(IME_STATE* state, std::uint32_t value);
// 0 and *value 0 when the stack is empty, else 1 and the newest value.
int ime_state_pop(IME_STATE* state, std::uint32_t* value);
void ime_state_clear(IME_STATE* state);
