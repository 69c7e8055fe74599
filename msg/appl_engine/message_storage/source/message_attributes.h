// What the message store knows of a stored MMS message without reading it:
// its key (file and message number), size, type, time, state, subject and
// address. The store writes all but the size and the file id into the
// message file's name (message_name_codec.h).
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "ucs2.h"

// Identifies a stored message; copied by value.
struct MessageKey {
    // The message file's file-system id (drive << 16 | index); 0 when not
    // stored.
    std::uint32_t file_id = 0;
    // Given when the message was first stored; 0 when none.
    std::uint32_t message_number = 0;
};

// The type a folder gives the messages it stores.
inline constexpr std::uint32_t MESSAGE_TYPE_OUTBOX = 1;
inline constexpr std::uint32_t MESSAGE_TYPE_SENT = 2;
inline constexpr std::uint32_t MESSAGE_TYPE_INBOX = 4;
inline constexpr std::uint32_t MESSAGE_TYPE_DRAFTS = 6;

class MessageAttributes : public EngineObject {
public:
    // No texts, key {0, 0}, size 0, type 6, time 0, state 0.
    MessageAttributes() = default;
    ~MessageAttributes() override;

    // The numbers and the key of `from`, and copies of its texts (none stays
    // none). False when a copy cannot be had; that text is then none.
    bool CopyFrom(const MessageAttributes& from);
    // True when other is given and was written earlier than this one.
    bool IsNewerThan(const MessageAttributes* other) const { return other && other->time < time; }
    bool HasType(std::uint32_t t) const { return type == t; }

    const ucs2_char* Subject() const { return subject_; }
    const ucs2_char* Address() const { return address_; }
    // Each frees the old text and keeps a copy of the new one (none for a
    // null text): false when the copy cannot be had, the text then none.
    bool SetSubject(const ucs2_char* text) { return Replace(subject_, text); }
    bool SetAddress(const ucs2_char* text) { return Replace(address_, text); }
    // Each frees the old text and takes `text` (an engine-heap block, or
    // null) as its own.
    void AdoptSubject(ucs2_char* text);
    void AdoptAddress(ucs2_char* text);

    MessageKey key;
    // Bytes of the message file's data.
    std::uint32_t size = 0;
    // Only the low 4 bits are kept in the name.
    std::uint32_t type = MESSAGE_TYPE_DRAFTS;
    // Seconds since 2002-01-01 (the phone's clock) at which the file was
    // written.
    std::uint32_t time = 0;
    // The message's state code; only the low 4 bits are kept in the name.
    std::uint32_t state = 0;

private:
    static bool Replace(ucs2_char*& field, const ucs2_char* text);

    // The first sender (types 4 and 5) or first recipient (other types).
    ucs2_char* address_ = nullptr;
    ucs2_char* subject_ = nullptr;
};

// A copy of the UCS-2 text on the engine heap; null for null or when no
// memory can be had.
ucs2_char* message_text_dup(const ucs2_char* text);
// The first n units of text (fewer when it ends before) with a 0 after
// them; null when no memory can be had.
ucs2_char* message_text_dup_n(const ucs2_char* text, std::uint32_t n);
