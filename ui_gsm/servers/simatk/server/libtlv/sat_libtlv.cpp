// The SIM toolkit's text, address and bearer records (sat_libtlv.h).
#include "sat_libtlv.h"

#include <cstring>

#include "host/fatal.h"
#include "os_mem.h"

namespace {

// The shift works on a promoted int, and the cast drops what went above 16 bits: 0x0041 becomes
// 0x4100.
ucs2_char Swap(ucs2_char c) { return static_cast<ucs2_char>(c >> 8 | c << 8); }

// A new buffer of n + 1 characters, the last one zero; null without memory.
ucs2_char* NewText(std::uint32_t n) {
    // The callers keep n within 16 bits, so n + 1 cannot wrap.
    auto* text = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (text) text[n] = 0;
    return text;
}

}  // namespace

void tlv_text_init(SimatkText* t) {
    t->present = 0;
    t->length = 0;
    t->text = nullptr;
}

// The record must have been initialised or zeroed before, since its pointer goes to the
// deallocator. Clearing it afterwards makes a second call find a null text.
void tlv_text_free(SimatkText* t) {
    os_block_dealloc(t->text);
    tlv_text_init(t);
}

bool tlv_text_set(SimatkText* t, bool present, const ucs2_char* text, std::uint32_t n) {
    // The old buffer goes before the new text is read, so `text` must not point into this record's
    // own buffer.
    tlv_text_free(t);
    if (!present) return true;
    if (!text && n != 0) return false;
    // The count has to fit the record's 16-bit length.
    if (n > 0xFFFF) n = 0xFFFF;
    std::uint32_t length = 0;
    while (length < n && text[length] != 0) ++length;
    ucs2_char* copy = NewText(length);
    if (!copy) return false;
    if (length) std::memcpy(copy, text, length * sizeof(ucs2_char));
    t->present = 1;
    t->length = static_cast<std::uint16_t>(length);
    t->text = copy;
    return true;
}

// A character ends the text when both of its bytes are zero, so 00 41 counts as one. Bytes are
// tested singly and moved with memcpy, as the pointer may be odd.
bool tlv_text_set_bytes(SimatkText* t, bool present, const std::uint8_t* bytes, std::uint32_t n) {
    tlv_text_free(t);
    if (!present) return true;
    if (!bytes && n != 0) return false;
    if (n > 0xFFFF) n = 0xFFFF;
    std::uint32_t length = 0;
    while (length < n && (bytes[2 * length] != 0 || bytes[2 * length + 1] != 0)) ++length;
    ucs2_char* copy = NewText(length);
    if (!copy) return false;
    if (length) std::memcpy(copy, bytes, length * sizeof(ucs2_char));
    t->present = 1;
    t->length = static_cast<std::uint16_t>(length);
    t->text = copy;
    return true;
}

bool tlv_text_assign(SimatkText* t, const SimatkText* from) {
    // Without this, assigning a record to itself would free the text it is about to copy.
    if (t == from) return true;
    tlv_text_free(t);
    if (!from->present) return true;
    if (!from->text && from->length != 0) return false;
    ucs2_char* copy = NewText(from->length);
    if (!copy) return false;
    if (from->length) std::memcpy(copy, from->text, from->length * sizeof(ucs2_char));
    t->present = 1;
    t->length = from->length;
    t->text = copy;
    return true;
}

// No terminator is written; a caller that needs one puts it at the returned place.
ucs2_char* tlv_text_copy_out(const SimatkText* t, ucs2_char* out) {
    if (!t->present) return out;
    if (!HOST_CHECK(t->text != nullptr && "this->pText")) return out;
    if (t->length) std::memcpy(out, t->text, t->length * sizeof(ucs2_char));
    return out + t->length;
}

void tlv_bcc_clear(SimatkBcc* bcc) { std::memset(bcc, 0, sizeof *bcc); }

void tlv_dest_clear(SimatkDest* dest) { std::memset(dest, 0, sizeof *dest); }

void tlv_dest_free(SimatkDest*) {}

std::uint32_t tlv_addr_to_ucs2_be(const SimatkDest* dest, ucs2_char* out) {
    // The characters are copied first: the conversion stops at a zero, and
    // the record's characters need not be terminated.
    char chars[sizeof dest->chars + 1];
    std::memcpy(chars, dest->chars, dest->length);
    chars[dest->length] = 0;
    ucs2_from_ascii(out, chars, static_cast<std::int16_t>(dest->length));
    std::uint32_t n = 0;
    // Counts and swaps in one pass up to the terminator. A zero character inside the record ends
    // the text early, so the result may be less than dest->length.
    for (; out[n] != 0; ++n) out[n] = Swap(out[n]);
    return n;
}

std::uint32_t tlv_addr_from_ucs2_be(SimatkDest* dest, ucs2_char* text, std::uint32_t n) {
    if (n > SIMATK_MAX_LEN_DEST) n = SIMATK_MAX_LEN_DEST;
    std::uint32_t count = 0;
    if (text)
        while (count < n && text[count] != 0) ++count;
    ucs2_char host[SIMATK_MAX_LEN_DEST + 1];
    // The caller's text is changed too: its first `count` characters are in host order afterwards,
    // so reading the same text again would swap them back.
    for (std::uint32_t i = 0; i < count; ++i) host[i] = text[i] = Swap(text[i]);
    host[count] = 0;
    char chars[SIMATK_MAX_LEN_DEST + 1];
    ucs2_to_ascii(chars, host, static_cast<std::int16_t>(count));
    dest->length = static_cast<std::uint8_t>(count);
    // The count is at most 100, so the characters and their zero fit the record. Bytes behind that
    // zero keep their earlier content.
    std::memcpy(dest->chars, chars, count);
    dest->chars[count] = 0;
    return count;
}
