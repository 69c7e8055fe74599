// The message text store and the character classifiers.
#include "text_store_sms.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "os_mem.h"

namespace {

// These characters take an escape code before them in the GSM 7-bit alphabet, so each uses two
// places of a message.
constexpr txl_char kExtension[] = {0x20AC, '^', '{', '}', '\\', '[', '~', ']', '|'};

// The cast relies on base being the first member of SmsTextStore and on the source having been
// made by Create below.
SmsTextStore* S(txl_source* s) { return reinterpret_cast<SmsTextStore*>(s); }
const SmsTextStore* S(const txl_source* s) { return reinterpret_cast<const SmsTextStore*>(s); }

// Billed capacity and length.
void Billed(const txl_source* s, std::int32_t* capacity, std::int32_t* length) {
    std::int32_t c = s->capacity;
    std::int32_t n = s->length;
    // The extra place for extension characters counts only while no wide character is present,
    // since 16-bit text needs no escapes. With capacity 160, "a€" is billed as 3 of 160; adding
    // one Chinese character makes it 3 of 70.
    if (S(s)->extension > 0 && S(s)->wide == 0) n += S(s)->extension;
    if (S(s)->wide > 0) c = sms_wide_capacity(static_cast<std::uint16_t>(c));
    *capacity = c;
    *length = n;
}

// May be negative: 100 plain characters in a store of 160 leave 60, but one wide character more
// makes it 70 - 101 = -31.
std::int32_t Free(const txl_source* s) {
    std::int32_t c, n;
    Billed(s, &c, &n);
    return c - n;
}

void Count(txl_source* s, txl_char ch, int step) {
    if (sms_is_extension_char(ch))
        S(s)->extension = static_cast<std::int16_t>(S(s)->extension + step);
    else if (sms_is_wide_char(ch))
        S(s)->wide = static_cast<std::int16_t>(S(s)->wide + step);
}

std::uint8_t InsertWith(txl_source* s, txl_char ch, std::uint8_t (*base)(txl_source*, txl_char)) {
    const std::int32_t free = Free(s);
    // An extension character needs two places, so a single free one is not enough.
    if (free < 1 || (free == 1 && sms_is_extension_char(ch))) return TXL_REFUSED;
    const std::uint8_t r = base(s, ch);
    if (r == TXL_REFUSED) return r;
    Count(s, ch, +1);
    // Recomputed after counting, because the new character may have lowered the capacity as well
    // as used a place.
    return Free(s) <= 0 ? static_cast<std::uint8_t>(TXL_DONE_FULL) : r;
}

std::uint8_t Insert(txl_source* s, txl_char ch) { return InsertWith(s, ch, txl_source_class.insert); }
std::uint8_t InsertAdvance(txl_source* s, txl_char ch) { return InsertWith(s, ch, txl_source_class.insert_advance); }

std::uint8_t Remove(txl_source* s) {
    // Read before the base class acts, since afterwards the character is gone and could no longer
    // be taken off its counter.
    const txl_char old = s->ops->current(s);
    const std::uint8_t r = txl_source_class.remove(s);
    if (r != TXL_EMPTY && r != TXL_NOTHING) Count(s, old, -1);
    return r;
}

std::uint8_t Replace(txl_source* s, txl_char ch) {
    const txl_char old = s->ops->current(s);
    const std::uint8_t r = txl_source_class.replace(s, ch);
    if (r != TXL_EMPTY && r != TXL_NOTHING) {
        Count(s, old, -1);
        Count(s, ch, +1);
    }
    return r;
}

std::uint32_t Size(const txl_source* s) {
    std::int32_t c, n;
    Billed(s, &c, &n);
    // Capacity goes in the upper half and length in the lower: 160 and 3 give 0x00A00003.
    return static_cast<std::uint32_t>(c & 0xFFFF) << 16 | static_cast<std::uint32_t>(n & 0xFFFF);
}

std::uint8_t Control(txl_source* s, std::uint8_t op, std::uint32_t arg) {
    s->ahead = 0;
    // Clearing an empty store answers TXL_EMPTY, so the caller can tell it from a store that was
    // emptied just now.
    if (op == TXL_SRC_CONTROL_CLEAR) return s->length ? SmsTextStore_Reset(s) : static_cast<std::uint8_t>(TXL_EMPTY);
    return txl_source_class.control(s, op, arg);
}

txl_source* Create(std::int32_t capacity) {
    // A negative capacity asks for the same size without waiting for memory: -160 means 160
    // characters, and nullptr if no block is free.
    const bool no_wait = capacity < 0;
    const std::int32_t n = std::clamp<std::int32_t>(no_wait ? -capacity : capacity, 3, 0xFFFE - 2);
    const auto bytes = static_cast<std::uint32_t>(sizeof(SmsTextStore) + (n + 2) * sizeof(txl_char));
    void* block = no_wait ? os_block_alloc_no_wait(bytes) : os_block_alloc(bytes);
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    auto* s = static_cast<SmsTextStore*>(block);
    s->base.ops = &SmsTextStore_class;
    s->base.capacity = static_cast<std::uint16_t>(n);
    s->base.room = static_cast<std::uint16_t>(n);
    // The characters follow the header in the same block, so Destroy releases everything with one
    // call.
    s->base.chars = reinterpret_cast<txl_char*>(s + 1);
    s->base.mark = TXL_NO_POSITION;
    s->base.changed = TXL_NO_POSITION;
    s->base.direction = 1;
    return &s->base;
}

void Destroy(txl_source* s) { os_block_dealloc(s); }

// ---- Classifiers ----

std::uint32_t WhenAll(std::uint32_t f, std::uint32_t bits) { return (f & bits) == bits ? (f & 0xFFFF) : 1; }

template <int I>
std::uint32_t Classify(txl_source*, txl_char ch) {
    return ch ? text_class_of_flags(I, txl_script_property(ch)) : 1;
}

}  // namespace

// The entries go by position. Those taken from txl_source_class are copied when this table is
// initialised, so that table must hold its values by then.
const txl_source_ops SmsTextStore_class = {
    Create,
    Destroy,
    txl_source_class.next,
    txl_source_class.previous,
    Remove,
    Insert,
    InsertAdvance,
    Replace,
    txl_source_class.drop,
    txl_source_class.commit,
    txl_source_class.current,
    Size,
    txl_source_class.position,
    txl_source_class.mark,
    txl_source_class.query,
    Control,
    txl_source_class.refused,
};

txl_source* SmsTextStore_Create(std::int32_t capacity) { return Create(capacity); }

std::uint8_t SmsTextStore_Reset(txl_source* s) {
    s->length = 0;
    s->position = 0;
    s->ahead = 0;
    s->changed = 0;
    s->mark = TXL_NO_POSITION;
    s->scroll = 0;
    S(s)->extension = 0;
    S(s)->wide = 0;
    // Covers the two characters beyond the capacity that Create allocates too.
    std::memset(s->chars, 0, (static_cast<std::size_t>(s->capacity) + 2) * sizeof(txl_char));
    return TXL_EMPTIED;
}

bool sms_is_extension_char(txl_char ch) {
    return std::find(std::begin(kExtension), std::end(kExtension), ch) != std::end(kExtension);
}

bool sms_is_wide_char(txl_char ch) {
    const std::uint8_t k = txl_char_class(ch);
    return k == 2 || k == 3 || (ch >= 0x0590 && ch <= 0x05FF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
           (ch >= 0x0400 && ch <= 0x04FF);
}

std::uint16_t sms_wide_capacity(std::uint16_t c) {
    // 160 seven-bit places are 140 bytes, or 70 wide characters. Longer texts count 67 for each
    // full part of 153: 200 gives 67 + 47 * 7 / 16 = 87.
    if (c <= 160) return static_cast<std::uint16_t>(c * 7 / 16);
    return static_cast<std::uint16_t>((c / 153) * 67 + ((c % 153) * 7) / 16);
}

std::uint32_t text_class_of_flags(int index, std::uint32_t f) {
    switch (index) {
    case 0: return f & 0xFFFF;
    case 1: return WhenAll(f, 0x1020);
    case 2: return (f & 0x50) ? (f & 0x50) : 1;
    case 3: return WhenAll(f, 0x8020);
    // With flags 0x10020 the result is 0x10020; with 0x10000 alone it is 0x10001, the flag joined
    // with the 1 that means no match.
    case 4: return (f & 0x10000) | WhenAll(f, 0x10020);
    case 5: return (f & 0x20000) | WhenAll(f, 0x20020);
    case 6: return WhenAll(f, 0x4020);
    default: return 1;
    }
}

const text_classifier text_classifiers[kTextClassifierCount] = {
    Classify<0>, Classify<1>, Classify<2>, Classify<3>, Classify<4>, Classify<5>, Classify<6>};
