// One address of the address header fields ("To", "Cc", "Bcc" and "From"),
// and the owning list the fields keep their entries in.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "pointer_list.h"

class MmsAddress : public EngineObject {
public:
    // Kind 0 is an address entry; only such entries are written or named
    // after.
    explicit MmsAddress(std::uint8_t kind = 0) : kind_(kind) {}
    ~MmsAddress() override;

    std::uint8_t Kind() const { return kind_; }
    MmsAddress* AsAddress() { return kind_ == 0 ? this : nullptr; }
    MmsAddress* AsOtherKind() { return kind_ != 0 ? this : nullptr; }

    const char* GetName() const { return name_; }
    const char* GetAddress() const { return address_; }
    // The character set of the encoded text as the charset table names it,
    // or "UNKNOWN"; null for plain text.
    const char* GetCharset() const { return charset_; }

    // Each frees the old text and keeps a copy of the new one (none for a
    // null text); false when the copy cannot be had, the text then empty.
    bool SetName(const char* text) { return Replace(name_, text); }
    bool SetAddress(const char* text) { return Replace(address_, text); }
    bool SetCharset(const char* text) { return Replace(charset_, text); }

private:
    static bool Replace(char*& field, const char* text);

    std::uint8_t kind_;
    char* name_ = nullptr;
    char* address_ = nullptr;
    char* charset_ = nullptr;
};

// The entry deleters of the two address field classes: each deletes an
// entry through its virtual destructor.
extern VirtualItemDeleter mms_address_entry_deleter;
extern VirtualItemDeleter mms_from_entry_deleter;

// The entries of one address field, in order; the list owns them.
class MmsAddressList {
public:
    explicit MmsAddressList(ItemDeleter& deleter) : entries_(true, &deleter) {}

    std::uint32_t Count() const { return entries_.count(); }
    // Null when i >= Count().
    MmsAddress* Entry(std::uint32_t i);
    // Takes the entry at the end: true. False when the list cannot grow;
    // the entry then stays the caller's.
    bool Append(MmsAddress* entry);
    // Deletes the i-th entry when there is one; true in every case.
    bool Remove(std::uint32_t i);

private:
    PointerList entries_;
};
