/*
 * Attributes own their subject and address as engine heap blocks, which are either adopted as they
 * are or copied through the duplicating functions below.
 */
#include "message_attributes.h"

#include <cstring>

MessageAttributes::~MessageAttributes() {
    engine_free(address_);
    engine_free(subject_);
}

// Both texts are tried even when the first copy fails. On false the plain fields have already been
// overwritten.
bool MessageAttributes::CopyFrom(const MessageAttributes& from) {
    if (&from == this) return true;
    key = from.key;
    size = from.size;
    type = from.type;
    time = from.time;
    state = from.state;
    const bool subject_copied = SetSubject(from.subject_);
    const bool address_copied = SetAddress(from.address_);
    return subject_copied && address_copied;
}

void MessageAttributes::AdoptSubject(ucs2_char* text) {
    // Without this test, adopting the text already held would free it and keep the dangling
    // pointer.
    if (text == subject_) return;
    engine_free(subject_);
    subject_ = text;
}

void MessageAttributes::AdoptAddress(ucs2_char* text) {
    if (text == address_) return;
    engine_free(address_);
    address_ = text;
}

bool MessageAttributes::Replace(ucs2_char*& field, const ucs2_char* text) {
    if (text == field) return true;
    // Copied before the old text is freed, so the source may lie inside it. If memory runs out the
    // field becomes null and the result is false; a null source clears the field and counts as
    // success.
    ucs2_char* copy = message_text_dup(text);
    engine_free(field);
    field = copy;
    return copy || !text;
}

ucs2_char* message_text_dup(const ucs2_char* text) {
    if (!text) return nullptr;
    return message_text_dup_n(text, ucs2_strlen(text));
}

// A null text gives an empty string here, not null. The bound is tested before each read, so the
// text needs no terminator within n units: "abc" with n of 2 gives "ab" in a block of 3 units.
ucs2_char* message_text_dup_n(const ucs2_char* text, std::uint32_t n) {
    std::uint32_t length = 0;
    if (text)
        while (length < n && text[length] != 0) ++length;
    auto* copy = static_cast<ucs2_char*>(engine_alloc((static_cast<std::size_t>(length) + 1) * sizeof(ucs2_char)));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, text, length * sizeof(ucs2_char));
    copy[length] = 0;
    return copy;
}
