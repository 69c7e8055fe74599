// MmsMessageBuilder: the address fields of a message being composed: "To",
// "Cc" and "Bcc" fields and the "From" field, each with its address
// entries. The store names a message after the first entry of its "From"
// field or of its first address field.
#pragma once

#include <cstdint>

class MmsAddress;
class MmsAddressField;
class MmsFromField;
class MmsMessage;

class MmsMessageBuilder {
public:
    // A new address entry (kind 0): the address, and the display name and
    // its character set when given. Null without an address or when no
    // memory can be had.
    static MmsAddress* NewAddress(const char* address, const char* name = nullptr, const char* charset = nullptr);
    // A new field with one entry of the address; null on failure.
    static MmsAddressField* NewAddressField(const char* address, const char* name = nullptr);
    static MmsFromField* NewFromField(const char* address, const char* name = nullptr);
    // Appends an entry to the message's field of that name ("To", "Cc",
    // "Bcc"), making the field first when the message has none. False for
    // another name or on failure (the message then stays as it was).
    static bool AddRecipient(MmsMessage& message, const char* field, const char* address,
                             const char* name = nullptr);
    // Sets the message's "From" field to one entry of the address.
    static bool SetSender(MmsMessage& message, const char* address, const char* name = nullptr);
};
