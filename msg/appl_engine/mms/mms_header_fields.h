// The header fields of MMS messages and their parts: one object per field,
// which knows its name, holds its value in a form the engine can use and
// writes and reads that value in its wire form (mms_wsp.h).
//
// Strings set with `copy` are copied and owned; strings set without it are
// taken as they are and not owned. Decoders set their strings without
// copying, so that a freshly decoded field points into the PDU octets;
// Detach makes every borrowed string an owned copy before those octets go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_heap.h"
#include "mms_address.h"
#include "mms_wsp.h"
#include "pointer_list.h"

// The field names, by name id (0: unnamed). The ids are internal; the wire
// codes are those of the header tables.
enum MmsFieldNameId : std::uint8_t {
    MMS_FIELD_NONE = 0,
    MMS_FIELD_BCC = 1,
    MMS_FIELD_CC,
    MMS_FIELD_CONTENT_DISPOSITION,
    MMS_FIELD_CONTENT_DURATION,
    MMS_FIELD_CONTENT_ID,
    MMS_FIELD_CONTENT_LOCATION,
    MMS_FIELD_CONTENT_TYPE,
    MMS_FIELD_DATE,
    MMS_FIELD_FROM,
    MMS_FIELD_MESSAGE_ID,
    MMS_FIELD_SUBJECT,
    MMS_FIELD_TO,
    MMS_FIELD_X_MMS_CONTENT_LOCATION,
    MMS_FIELD_X_MMS_DELIVERY_REPORT,
    MMS_FIELD_X_MMS_DELIVERY_TIME,
    MMS_FIELD_X_MMS_EXPIRY,
    MMS_FIELD_X_MMS_MESSAGE_CLASS,
    MMS_FIELD_X_MMS_MESSAGE_SIZE,
    MMS_FIELD_X_MMS_MESSAGE_TYPE,
    MMS_FIELD_X_MMS_MMS_VERSION,
    MMS_FIELD_X_MMS_PRIORITY,
    MMS_FIELD_X_MMS_READ_REPLY,
    MMS_FIELD_X_MMS_REPORT_ALLOWED,
    MMS_FIELD_X_MMS_RESPONSE_STATUS,
    MMS_FIELD_X_MMS_RESPONSE_TEXT,
    MMS_FIELD_X_MMS_SENDER_VISIBILITY,
    MMS_FIELD_X_MMS_STATUS,
    MMS_FIELD_X_MMS_TRANSACTION_ID,
    MMS_FIELD_LAST = MMS_FIELD_X_MMS_TRANSACTION_ID,
};

// Index: the name id; entry 0 stands for no name.
inline constexpr const char* mms_field_names[MMS_FIELD_LAST + 1] = {
    nullptr,
    "Bcc",
    "Cc",
    "Content-Disposition",
    "Content-Duration",
    "Content-Id",
    "Content-Location",
    "Content-Type",
    "Date",
    "From",
    "Message-Id",
    "Subject",
    "To",
    "X-Mms-Content-Location",
    "X-Mms-Delivery-Report",
    "X-Mms-Delivery-Time",
    "X-Mms-Expiry",
    "X-Mms-Message-Class",
    "X-Mms-Message-Size",
    "X-Mms-Message-Type",
    "X-Mms-Mms-Version",
    "X-Mms-Priority",
    "X-Mms-Read-Reply",
    "X-Mms-Report-Allowed",
    "X-Mms-Response-Status",
    "X-Mms-Response-Text",
    "X-Mms-Sender-Visibility",
    "X-Mms-Status",
    "X-Mms-Transaction-Id",
};

// The name id of a name (without regard to case), or MMS_FIELD_NONE.
std::uint8_t mms_field_name_id(const char* name);

// The class of a field object, for the typed accessors of parts and
// messages (the engine has no run-time type information).
enum class MmsFieldKind : std::uint8_t {
    Other = 0,
    Address,
    From,
    ContentType,
    Date,
    Token,
    ContentDisposition,
    Numeric,
    Text,
    Version,
    Time,
};

class MmsHeaderField : public EngineObject {
public:
    virtual MmsFieldKind Kind() const { return MmsFieldKind::Other; }
    // 1 when every string the field holds is its own copy, 0 when a copy
    // could not be had (the strings copied so far stay owned).
    virtual int Detach() { return 1; }
    virtual int Reserved2() { return 0; }
    virtual int Reserved3() { return 0; }
    // Writes the value (the address fields: their field codes too) into
    // buffer, or measures it. part: the field is a part header.
    virtual MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                             bool part) = 0;
    // Reads the value from the `length` octets of buffer.
    virtual MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed,
                             bool part) = 0;

    // False when the name is none of the field names; the name is then
    // unchanged.
    bool SetName(const char* name);
    // Null when unnamed.
    const char* GetName() const { return mms_field_names[name_id_]; }
    std::uint8_t NameId() const { return name_id_; }

protected:
    // The field's wire code in the header table (the part header table
    // with `part`): false when the name is not there.
    bool WireCode(bool part, std::uint8_t& code) const;

private:
    std::uint8_t name_id_ = MMS_FIELD_NONE;
};

// A string that a field holds, with whether it is the field's own copy.
class MmsFieldString {
public:
    MmsFieldString() = default;
    MmsFieldString(const MmsFieldString&) = delete;
    MmsFieldString& operator=(const MmsFieldString&) = delete;
    ~MmsFieldString() { Clear(); }

    const char* Get() const { return text_; }
    bool Owned() const { return owned_; }
    // With copy, a copy of text is kept (false when it cannot be had; the
    // string is then none); without, text itself, borrowed.
    bool Set(const char* text, bool copy);
    // Takes text as an owned string.
    void Adopt(char* text);
    // A borrowed string becomes an owned copy: false when it cannot be had
    // (the string stays borrowed).
    bool Detach();
    void Clear();

private:
    const char* text_ = nullptr;
    bool owned_ = false;
};

// One parameter of a content type. A new pair owns both strings (none yet).
class MmsParamPair : public EngineObject {
public:
    MmsFieldString name;
    MmsFieldString value;
};

// The parameters of a content type, in order; the list deletes its pairs.
class MmsParamList {
public:
    MmsParamList() : pairs_(true, &virtual_item_deleter) {}

    // Replaces the value of the pair of that name (names without regard to
    // case), or appends a new pair: false when memory runs out, and then
    // nothing is added or changed.
    bool Set(const char* name, const char* value, bool copy_name, bool copy_value);
    // Set, taking `value` (an engine-heap string) as the pair's own.
    bool SetAdopting(const char* name, bool copy_name, char* value);
    // Null when no pair has that name.
    const char* Get(const char* name);
    // Both null beyond the end.
    const char* NameAt(std::uint32_t i);
    const char* ValueAt(std::uint32_t i);
    bool Remove(std::uint32_t i);
    std::uint32_t Count() const { return pairs_.count(); }
    // Stops at the first pair that fails: false.
    bool Detach();

private:
    MmsParamPair* At(std::uint32_t i);
    MmsParamPair* Find(const char* name);

    PointerList pairs_;
};

// A field of address entries, owned through the field's entry deleter.
class MmsAddressEntriesField : public MmsHeaderField {
public:
    std::uint32_t Count() const { return entries_.Count(); }
    MmsAddress* Entry(std::uint32_t i) { return entries_.Entry(i); }
    bool Append(MmsAddress* entry) { return entries_.Append(entry); }
    bool Remove(std::uint32_t i) { return entries_.Remove(i); }

protected:
    explicit MmsAddressEntriesField(ItemDeleter& deleter) : entries_(deleter) {}

    MmsAddressList entries_;
};

// "To", "Cc", "Bcc": every address entry of kind 0 written as a field of
// its own, code and value.
class MmsAddressField : public MmsAddressEntriesField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::Address; }
    MmsAddressField() : MmsAddressEntriesField(mms_address_entry_deleter) {}

    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    // One address value: a new entry at the end.
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;
};

// "From": field code, Value-length, 0x80 and the address, for each entry.
class MmsFromField : public MmsAddressEntriesField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::From; }
    MmsFromField() : MmsAddressEntriesField(mms_from_entry_deleter) {}

    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;
};

// "Content-Type" of a message or a part.
class MmsContentTypeField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::ContentType; }
    int Detach() override;
    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    const char* GetType() const { return type_.Get(); }
    // The seven media types "text", "image", "audio", "video",
    // "application", "multipart" and "message" are kept as written here
    // when the type matches one without regard to case; any other type is
    // copied, unless it is longer than 19 characters: then "TRUNCATED".
    // False when the copy cannot be had.
    bool SetType(const char* type);
    const char* GetSubtype() const { return subtype_.Get(); }
    bool SetSubtype(const char* subtype, bool copy) { return subtype_.Set(subtype, copy); }
    MmsParamList& Params() { return params_; }

private:
    bool SetTypeSpan(const char* type, std::size_t length);

    MmsFieldString type_;
    MmsFieldString subtype_;
    MmsParamList params_;
};

// "Date": a phone time, on the wire seconds since 1970.
class MmsDateField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::Date; }
    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    std::uint32_t GetTime() const { return time_; }
    void SetTime(std::uint32_t phone_time) { time_ = phone_time; }

private:
    std::uint32_t time_ = 0;
};

// The one-octet fields. Each name has its range of octets; a name without
// one accepts none.
class MmsTokenField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::Token; }
    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    std::uint8_t Get() const { return value_; }
    // False, and nothing changes, when the octet is outside the range of
    // the field's name.
    bool Set(std::uint8_t value);

    // The range of the octets of a field name: false for a name without one.
    static bool Range(std::uint8_t name_id, std::uint8_t& low, std::uint8_t& high);

private:
    std::uint8_t value_ = 0;
};

// "Content-Disposition" of a part.
class MmsContentDispositionField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::ContentDisposition; }
    int Detach() override;
    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    const char* GetDisposition() const { return disposition_.Get(); }
    bool SetDisposition(const char* name, bool copy) { return disposition_.Set(name, copy); }
    const char* GetFilename() const { return filename_.Get(); }
    bool SetFilename(const char* name, bool copy) { return filename_.Set(name, copy); }

private:
    MmsFieldString disposition_;
    MmsFieldString filename_;
};

// "X-Mms-Message-Size", and "Content-Duration" of a part (written as
// decimal digits).
class MmsNumericField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::Numeric; }
    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    std::uint32_t Get() const { return value_; }
    void Set(std::uint32_t value) { value_ = value; }

private:
    std::uint32_t value_ = 0;
};

// The text fields, with the charset name of an Encoded-string-value.
class MmsTextField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::Text; }
    int Detach() override;
    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    const char* GetValue() const { return value_.Get(); }
    bool SetValue(const char* text, bool copy) { return value_.Set(text, copy); }
    const char* GetCharset() const { return charset_.Get(); }
    bool SetCharset(const char* name, bool copy) { return charset_.Set(name, copy); }

private:
    MmsFieldString value_;
    MmsFieldString charset_;
};

// "X-Mms-Mms-Version": the major version in bits 6 to 4, the minor in bits
// 3 to 0 (15: none).
class MmsVersionField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::Version; }
    static constexpr std::uint8_t kNoMinor = 15;

    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    std::uint8_t Octet() const { return value_; }
    std::uint8_t GetMajor() const { return static_cast<std::uint8_t>((value_ >> 4) & 0x07); }
    // 1 to 7; false otherwise.
    bool SetMajor(std::uint8_t major);
    std::uint8_t GetMinor() const { return static_cast<std::uint8_t>(value_ & 0x0F); }
    // 0 to 14; false otherwise.
    bool SetMinor(std::uint8_t minor);
    bool MinorAbsent() const { return GetMinor() == kNoMinor; }

private:
    std::uint8_t value_ = 0x1F;  // version 1, no minor
};

// "X-Mms-Expiry", "X-Mms-Delivery-Time": a phone time when absolute, a
// number of seconds when relative.
class MmsTimeField : public MmsHeaderField {
public:
    MmsFieldKind Kind() const override { return MmsFieldKind::Time; }
    MmsResult Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                     bool part) override;
    MmsResult Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool part) override;

    bool IsAbsolute() const { return absolute_ != 0; }
    std::uint32_t GetTime() const { return time_; }
    void Set(bool absolute, std::uint32_t time) {
        absolute_ = absolute ? 1 : 0;
        time_ = time;
    }

private:
    std::uint8_t absolute_ = 0;
    std::uint32_t time_ = 0;
};

// Splitting an address text into display name and address. The spans point
// into the text; a part the text does not give has length 0.
struct MmsAddressParts {
    const char* name;
    std::uint32_t name_length;
    const char* address;
    std::uint32_t address_length;
};
// False when the split fails (a display name in double quotes without its
// closing quote).
bool mms_address_split(const char* text, MmsAddressParts& parts);

// The longest address part a decoded entry keeps.
inline constexpr std::uint32_t MMS_ADDRESS_MAX = 320;
