#include "mms_header_fields.h"

#include <cstdio>
#include <cstring>

#include "engine_trace.h"
#include "mms_strings.h"
#include "mms_time.h"

namespace {

// Message header codes whose text field form differs.
constexpr std::uint8_t kCodeXMmsContentLocation = 3;
constexpr std::uint8_t kCodeMessageClass = 10;
constexpr std::uint8_t kCodeMessageId = 11;
constexpr std::uint8_t kCodeResponseText = 19;
constexpr std::uint8_t kCodeSubject = 22;
constexpr std::uint8_t kCodeTransactionId = 24;
// Part header codes.
constexpr std::uint8_t kPartContentLocation = 0x0E;
constexpr std::uint8_t kPartContentId = 0x40;

// The From value's address-present and insert-address tokens.
constexpr std::uint8_t kFromAddressPresent = 0x80;

// The time value's tokens.
constexpr std::uint8_t kTimeAbsolute = 0x80;
constexpr std::uint8_t kTimeRelative = 0x81;

// The disposition written for a name the table does not hold.
constexpr std::uint8_t kDispositionAttachment = 0x81;

constexpr const char* kMediaTypes[] = {"text", "image", "audio", "video", "application", "multipart", "message"};
constexpr const char* kTypeTruncated = "TRUNCATED";
constexpr std::size_t kTypeMax = 19;
constexpr const char* kUnknownMediaType = "application/octet-stream";
constexpr const char* kFilename = "Filename";

MmsResult Fail(MmsResult result, std::uint32_t& length) {
    length = 0;
    return result;
}

// The running length of an encoder that writes several forms one after the
// other: each form goes at the current offset with the room that is left.
class Writer {
public:
    Writer(std::uint8_t* buffer, bool measure, std::uint32_t capacity)
        : buffer_(buffer), measure_(measure), capacity_(capacity) {}

    std::uint8_t* At() const { return measure_ ? nullptr : buffer_ + used_; }
    std::uint32_t Room() const { return measure_ ? 0 : capacity_ - used_; }
    bool Measuring() const { return measure_; }
    // Adds the length of a form just written; false when the total would
    // pass 32 bits.
    bool Add(std::uint32_t n) {
        if (n > 0xFFFFFFFFu - used_) return false;
        used_ += n;
        return true;
    }
    std::uint32_t Used() const { return used_; }

    MmsResult Done(MmsResult r, std::uint32_t n) {
        if (r != MMS_OK) return r;
        return Add(n) ? MMS_OK : MMS_ERR_SPACE;
    }

private:
    std::uint8_t* buffer_;
    bool measure_;
    std::uint32_t capacity_;
    std::uint32_t used_ = 0;
};

// The text an address is written as: "name <address>" with a display name,
// else the address alone; a new engine-heap string.
char* AddressText(const MmsAddress& entry) {
    const char* name = entry.GetName();
    const char* address = entry.GetAddress();
    if (!name || !name[0]) return mms_strdup(address);
    const std::size_t n = std::strlen(name), a = std::strlen(address);
    auto* text = static_cast<char*>(engine_alloc(n + 2 + a + 2));
    if (!text) return nullptr;
    std::memcpy(text, name, n);
    std::memcpy(text + n, " <", 2);
    std::memcpy(text + n + 2, address, a);
    text[n + 2 + a] = '>';
    text[n + 2 + a + 1] = '\0';
    return text;
}

// The Encoded-string-value of an entry's address text.
MmsResult PutAddress(std::uint8_t* buffer, std::uint32_t capacity, const MmsAddress& entry, std::uint32_t& length,
                     bool measure) {
    if (!entry.GetAddress()) return Fail(MMS_ERR_UNKNOWN, length);
    char* text = AddressText(entry);
    if (!text) return Fail(MMS_ERR_NOMEM, length);
    const MmsResult r = mms_put_encoded_string(buffer, capacity, entry.GetCharset(), text, length, measure);
    engine_free(text);
    return r;
}

// One address value: the Encoded-string-value split into display name and
// address; a new entry with the address and the charset name at the end of
// the list (the display name is not kept).
MmsResult DecodeAddress(MmsAddressList& entries, const std::uint8_t* buffer, std::uint32_t length,
                        std::uint32_t& consumed) {
    const char* charset = nullptr;
    const char* text = nullptr;
    std::uint32_t n = 0;
    MmsResult r = mms_get_encoded_string(buffer, length, charset, text, n);
    if (r != MMS_OK) return Fail(r, consumed);
    auto* entry = new MmsAddress();
    if (!entry) return Fail(MMS_ERR_NOMEM, consumed);
    MmsAddressParts parts{};
    if (!mms_address_split(text, parts)) {
        delete entry;
        return Fail(MMS_ERR_FORM, consumed);
    }
    if (parts.name_length == 0 && parts.address_length == 0) {
        delete entry;
        return Fail(MMS_ERR_FORM, consumed);
    }
    bool kept = entry->SetCharset(charset);
    if (parts.address_length > MMS_ADDRESS_MAX) {
        engine_debug_printf("MMS: address of %u characters dropped\n", parts.address_length);
    } else if (parts.address_length > 0 && kept) {
        char* address = mms_strndup(parts.address, parts.address_length);
        kept = address && entry->SetAddress(address);
        engine_free(address);
    }
    if (!kept || !entries.Append(entry)) {
        delete entry;
        return Fail(MMS_ERR_NOMEM, consumed);
    }
    consumed = n;
    return MMS_OK;
}

// The end of a span of the address after '<': up to '>', a space, a line
// feed or the end.
const char* AddressEnd(const char* s) {
    while (*s && *s != '>' && *s != ' ' && *s != '\n') ++s;
    return s;
}

void SetSpan(const char*& at, std::uint32_t& length, const char* from, const char* to) {
    at = from;
    length = static_cast<std::uint32_t>(to - from);
}

}  // namespace

// ---- Names ----

std::uint8_t mms_field_name_id(const char* name) {
    if (!name) return MMS_FIELD_NONE;
    for (std::uint8_t id = 1; id <= MMS_FIELD_LAST; ++id) {
        if (mms_strcasecmp(mms_field_names[id], name) == 0) return id;
    }
    return MMS_FIELD_NONE;
}

bool MmsHeaderField::SetName(const char* name) {
    const std::uint8_t id = mms_field_name_id(name);
    if (id == MMS_FIELD_NONE) return false;
    name_id_ = id;
    return true;
}

bool MmsHeaderField::WireCode(bool part, std::uint8_t& code) const {
    return mms_table_code_by_name(part ? mms_part_header_table : mms_header_table, GetName(), code);
}

// ---- Strings and parameters ----

bool MmsFieldString::Set(const char* text, bool copy) {
    Clear();
    if (!text) return true;
    if (!copy) {
        text_ = text;
        return true;
    }
    char* own = mms_strdup(text);
    if (!own) return false;
    Adopt(own);
    return true;
}

void MmsFieldString::Adopt(char* text) {
    Clear();
    text_ = text;
    owned_ = text != nullptr;
}

bool MmsFieldString::Detach() {
    if (!text_ || owned_) return true;
    char* own = mms_strdup(text_);
    if (!own) return false;
    text_ = own;
    owned_ = true;
    return true;
}

void MmsFieldString::Clear() {
    if (owned_) engine_free(const_cast<char*>(text_));
    text_ = nullptr;
    owned_ = false;
}

MmsParamPair* MmsParamList::At(std::uint32_t i) {
    if (!pairs_.seek(i)) return nullptr;
    return static_cast<MmsParamPair*>(static_cast<EngineObject*>(pairs_.current()));
}

MmsParamPair* MmsParamList::Find(const char* name) {
    for (std::uint32_t i = 0;; ++i) {
        MmsParamPair* pair = At(i);
        if (!pair || mms_strcasecmp(pair->name.Get(), name) == 0) return pair;
    }
}

bool MmsParamList::Set(const char* name, const char* value, bool copy_name, bool copy_value) {
    char* copy = nullptr;
    if (copy_value && value) {
        copy = mms_strdup(value);
        if (!copy) return false;
    }
    if (copy) {
        if (SetAdopting(name, copy_name, copy)) return true;
        engine_free(copy);
        return false;
    }
    if (!name) return false;
    if (MmsParamPair* pair = Find(name)) return pair->value.Set(value, false);
    auto* pair = new MmsParamPair();
    if (!pair) return false;
    if (!pair->name.Set(name, copy_name) || !pair->value.Set(value, false)) {
        delete pair;
        return false;
    }
    const std::uint32_t before = pairs_.count();
    if (pairs_.push_back(static_cast<EngineObject*>(pair)) == before) {
        delete pair;
        return false;
    }
    return true;
}

bool MmsParamList::SetAdopting(const char* name, bool copy_name, char* value) {
    if (!name) return false;
    if (MmsParamPair* pair = Find(name)) {
        pair->value.Adopt(value);
        return true;
    }
    auto* pair = new MmsParamPair();
    if (!pair) return false;
    if (!pair->name.Set(name, copy_name)) {
        delete pair;
        return false;
    }
    const std::uint32_t before = pairs_.count();
    if (pairs_.push_back(static_cast<EngineObject*>(pair)) == before) {
        delete pair;
        return false;
    }
    pair->value.Adopt(value);
    return true;
}

const char* MmsParamList::Get(const char* name) {
    MmsParamPair* pair = name ? Find(name) : nullptr;
    return pair ? pair->value.Get() : nullptr;
}

const char* MmsParamList::NameAt(std::uint32_t i) {
    MmsParamPair* pair = At(i);
    return pair ? pair->name.Get() : nullptr;
}

const char* MmsParamList::ValueAt(std::uint32_t i) {
    MmsParamPair* pair = At(i);
    return pair ? pair->value.Get() : nullptr;
}

bool MmsParamList::Remove(std::uint32_t i) {
    if (!pairs_.seek(i)) return false;
    pairs_.remove_current(true);
    return true;
}

bool MmsParamList::Detach() {
    for (std::uint32_t i = 0;; ++i) {
        MmsParamPair* pair = At(i);
        if (!pair) return true;
        if (!pair->name.Detach() || !pair->value.Detach()) return false;
    }
}

// ---- Address split ----

bool mms_address_split(const char* text, MmsAddressParts& parts) {
    parts = MmsAddressParts{nullptr, 0, nullptr, 0};
    if (!text) return true;
    const char* s = text;
    while (*s == ' ' || *s == '\t') ++s;
    const char* open = std::strchr(s, '<');
    if (!open) {
        const char* end = s;
        while (*end && *end != ' ' && *end != '\n') ++end;
        SetSpan(parts.address, parts.address_length, s, end);
        return true;
    }
    if (*s == '"') {
        const char* close = std::strchr(s + 1, '"');
        if (!close) return false;
        SetSpan(parts.name, parts.name_length, s + 1, close);
        // The '<' may have been inside the quotes: then there is no address.
        open = std::strchr(close + 1, '<');
        if (!open) return true;
    } else if (s != open) {
        const char* end = open;
        while (end > s && (end[-1] == ' ' || end[-1] == '\t')) --end;
        SetSpan(parts.name, parts.name_length, s, end);
    }
    SetSpan(parts.address, parts.address_length, open + 1, AddressEnd(open + 1));
    return true;
}

// ---- "To", "Cc", "Bcc" ----

MmsResult MmsAddressField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity,
                                  std::uint32_t& length, bool part) {
    std::uint8_t code = 0;
    if (!WireCode(part, code) || Count() == 0) return Fail(MMS_ERR_UNKNOWN, length);
    Writer out(buffer, measure, capacity);
    for (std::uint32_t i = 0; i < Count(); ++i) {
        MmsAddress* entry = Entry(i);
        if (!entry->AsAddress()) continue;
        std::uint32_t n = 0;
        MmsResult r = out.Done(mms_put_short_integer(out.At(), out.Room(), code, n, measure), n);
        if (r == MMS_OK) r = out.Done(PutAddress(out.At(), out.Room(), *entry, n, measure), n);
        if (r != MMS_OK) return Fail(r, length);
    }
    length = out.Used();
    return MMS_OK;
}

MmsResult MmsAddressField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed,
                                  bool) {
    return DecodeAddress(entries_, buffer, length, consumed);
}

// ---- "From" ----

MmsResult MmsFromField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                               bool part) {
    std::uint8_t code = 0;
    if (!WireCode(part, code)) return Fail(MMS_ERR_UNKNOWN, length);
    Writer out(buffer, measure, capacity);
    for (std::uint32_t i = 0; i < Count(); ++i) {
        const MmsAddress& entry = *Entry(i);
        std::uint32_t address = 0, n = 0;
        MmsResult r = PutAddress(nullptr, 0, entry, address, true);
        if (r == MMS_OK && address == 0xFFFFFFFFu) r = MMS_ERR_SPACE;
        if (r == MMS_OK) r = out.Done(mms_put_short_integer(out.At(), out.Room(), code, n, measure), n);
        if (r == MMS_OK) r = out.Done(mms_put_value_length(out.At(), out.Room(), address + 1, n, measure), n);
        if (r == MMS_OK) r = out.Done(mms_put_octet(out.At(), out.Room(), kFromAddressPresent, n, measure), n);
        if (r == MMS_OK) r = out.Done(PutAddress(out.At(), out.Room(), entry, n, measure), n);
        if (r != MMS_OK) return Fail(r, length);
    }
    length = out.Used();
    return MMS_OK;
}

MmsResult MmsFromField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool) {
    std::uint32_t value = 0, head = 0, n = 0;
    MmsResult r = mms_get_value_length(buffer, length, value, head);
    if (r != MMS_OK) return Fail(r, consumed);
    if (value == 0) return Fail(MMS_ERR_FORM, consumed);
    if (value > length - head) return Fail(MMS_ERR_SPACE, consumed);
    std::uint8_t token = 0;
    r = mms_get_octet_in_range(buffer + head, value, kFromAddressPresent, kFromAddressPresent, token, n);
    if (r != MMS_OK) return Fail(r, consumed);
    r = DecodeAddress(entries_, buffer + head + 1, value - 1, n);
    if (r != MMS_OK) return Fail(r, consumed);
    consumed = head + 1 + n;
    return MMS_OK;
}

// ---- "Content-Type" ----

bool MmsContentTypeField::SetType(const char* type) {
    if (!type) {
        type_.Clear();
        return true;
    }
    return SetTypeSpan(type, std::strlen(type));
}

bool MmsContentTypeField::SetTypeSpan(const char* type, std::size_t length) {
    for (const char* media : kMediaTypes) {
        if (mms_span_equals(type, length, media)) return type_.Set(media, false);
    }
    if (length > kTypeMax) return type_.Set(kTypeTruncated, false);
    char* own = mms_strndup(type, length);
    if (!own) return false;
    type_.Adopt(own);
    return true;
}

int MmsContentTypeField::Detach() {
    return (type_.Detach() && subtype_.Detach() && params_.Detach()) ? 1 : 0;
}

MmsResult MmsContentTypeField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity,
                                      std::uint32_t& length, bool) {
    const char* type = type_.Get();
    const char* subtype = subtype_.Get();
    if (!type || !type[0] || !subtype || !subtype[0]) return Fail(MMS_ERR_UNKNOWN, length);
    const std::size_t t = std::strlen(type), s = std::strlen(subtype);
    auto* media = static_cast<char*>(engine_alloc(t + 1 + s + 1));
    if (!media) return Fail(MMS_ERR_NOMEM, length);
    std::memcpy(media, type, t);
    media[t] = '/';
    std::memcpy(media + t + 1, subtype, s + 1);
    std::uint8_t code = 0;
    const bool known = mms_table_code_by_name(mms_content_type_table, media, code);

    Writer out(buffer, measure, capacity);
    std::uint32_t n = 0;
    MmsResult r = MMS_OK;
    if (params_.Count() > 0) {
        // The Value-length covers the media type and every parameter.
        Writer inner(nullptr, true, 0);
        r = known ? mms_put_short_integer(nullptr, 0, code, n, true) : mms_put_text_string(nullptr, 0, media, n, true);
        r = inner.Done(r, n);
        for (std::uint32_t i = 0; r == MMS_OK && i < params_.Count(); ++i) {
            r = inner.Done(mms_put_parameter(nullptr, 0, params_.NameAt(i), params_.ValueAt(i), n, true), n);
        }
        if (r == MMS_OK) r = out.Done(mms_put_value_length(out.At(), out.Room(), inner.Used(), n, measure), n);
    }
    if (r == MMS_OK) {
        r = known ? mms_put_short_integer(out.At(), out.Room(), code, n, measure)
                  : mms_put_text_string(out.At(), out.Room(), media, n, measure);
        r = out.Done(r, n);
    }
    for (std::uint32_t i = 0; r == MMS_OK && i < params_.Count(); ++i) {
        r = out.Done(mms_put_parameter(out.At(), out.Room(), params_.NameAt(i), params_.ValueAt(i), n, measure), n);
    }
    engine_free(media);
    if (r != MMS_OK) return Fail(r, length);
    length = out.Used();
    return MMS_OK;
}

MmsResult MmsContentTypeField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed,
                                      bool) {
    std::uint32_t value = 0, head = 0;
    MmsResult r = mms_get_value_length(buffer, length, value, head);
    const bool general = (r == MMS_OK);
    if (r == MMS_ERR_SPACE) return Fail(r, consumed);
    if (general && value > length - head) return Fail(MMS_ERR_SPACE, consumed);
    const std::uint8_t* at = general ? buffer + head : buffer;
    const std::uint32_t window = general ? value : length;

    const char* media = nullptr;
    std::uint32_t code = 0, used = 0;
    r = mms_get_integer_value(at, window, code, used);
    if (r == MMS_OK) {
        if (code > 0xFF || !mms_table_name_by_code(mms_content_type_table, static_cast<std::uint8_t>(code), media)) {
            media = kUnknownMediaType;
        }
    } else if (r == MMS_ERR_SPACE) {
        return Fail(r, consumed);
    } else {
        r = mms_get_text_string(at, window, media, used);
        if (r != MMS_OK) return Fail(r, consumed);
    }
    const char* slash = std::strchr(media, '/');
    if (!slash) return Fail(MMS_ERR_FORM, consumed);
    if (!SetTypeSpan(media, static_cast<std::size_t>(slash - media))) return Fail(MMS_ERR_NOMEM, consumed);
    subtype_.Set(slash + 1, false);

    if (!general) {
        consumed = used;
        return MMS_OK;
    }
    while (used < window) {
        const char* name = nullptr;
        const char* text = nullptr;
        bool allocated = false;
        std::uint32_t n = 0;
        r = mms_get_parameter(at + used, window - used, name, text, allocated, n);
        if (r != MMS_OK) return Fail(r, consumed);
        used += n;
        if (!name) continue;
        const bool set = allocated ? params_.SetAdopting(name, false, const_cast<char*>(text))
                                   : params_.Set(name, text, false, false);
        if (!set) {
            if (allocated) engine_free(const_cast<char*>(text));
            return Fail(MMS_ERR_NOMEM, consumed);
        }
    }
    consumed = head + value;
    return MMS_OK;
}

// ---- "Date" ----

MmsResult MmsDateField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                               bool) {
    return mms_put_long_integer(buffer, capacity, mms_time_to_unix(time_), length, measure);
}

MmsResult MmsDateField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool) {
    std::uint32_t unix_time = 0;
    const MmsResult r = mms_get_long_integer(buffer, length, unix_time, consumed);
    if (r == MMS_OK) time_ = mms_time_from_unix(unix_time);
    return r;
}

// ---- Tokens ----

bool MmsTokenField::Range(std::uint8_t name_id, std::uint8_t& low, std::uint8_t& high) {
    low = 0x80;
    switch (name_id) {
        case MMS_FIELD_X_MMS_DELIVERY_REPORT:
        case MMS_FIELD_X_MMS_READ_REPLY:
        case MMS_FIELD_X_MMS_REPORT_ALLOWED:
        case MMS_FIELD_X_MMS_SENDER_VISIBILITY:
            high = 0x81;
            return true;
        case MMS_FIELD_X_MMS_MESSAGE_TYPE:
            high = 0x86;
            return true;
        case MMS_FIELD_X_MMS_PRIORITY:
            high = 0x82;
            return true;
        case MMS_FIELD_X_MMS_RESPONSE_STATUS:
            high = 0x88;
            return true;
        case MMS_FIELD_X_MMS_STATUS:
            high = 0x84;
            return true;
        default:
            return false;
    }
}

bool MmsTokenField::Set(std::uint8_t value) {
    std::uint8_t low = 0, high = 0;
    if (!Range(NameId(), low, high) || value < low || value > high) return false;
    value_ = value;
    return true;
}

MmsResult MmsTokenField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                                bool) {
    return mms_put_octet(buffer, capacity, value_, length, measure);
}

MmsResult MmsTokenField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool) {
    if (length < 1) return Fail(MMS_ERR_SPACE, consumed);
    if (buffer[0] < 0x80) return Fail(MMS_ERR_FORM, consumed);
    std::uint8_t low = 0, high = 0;
    if (!Range(NameId(), low, high)) return Fail(MMS_ERR_RANGE, consumed);
    return mms_get_octet_in_range(buffer, length, low, high, value_, consumed);
}

// ---- "Content-Disposition" ----

int MmsContentDispositionField::Detach() { return (disposition_.Detach() && filename_.Detach()) ? 1 : 0; }

MmsResult MmsContentDispositionField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity,
                                             std::uint32_t& length, bool) {
    if (!disposition_.Get()) return Fail(MMS_ERR_UNKNOWN, length);
    std::uint8_t code = 0;
    if (!mms_table_code_by_name(mms_disposition_table, disposition_.Get(), code)) code = kDispositionAttachment;
    const char* filename = filename_.Get();
    std::uint32_t parameter = 0, n = 0;
    MmsResult r = MMS_OK;
    if (filename) {
        r = mms_put_parameter(nullptr, 0, kFilename, filename, parameter, true);
        if (r == MMS_OK && parameter == 0xFFFFFFFFu) r = MMS_ERR_SPACE;
        if (r != MMS_OK) return Fail(r, length);
    }
    Writer out(buffer, measure, capacity);
    r = out.Done(mms_put_value_length(out.At(), out.Room(), 1 + parameter, n, measure), n);
    if (r == MMS_OK) r = out.Done(mms_put_octet(out.At(), out.Room(), code, n, measure), n);
    if (r == MMS_OK && filename) {
        r = out.Done(mms_put_parameter(out.At(), out.Room(), kFilename, filename, n, measure), n);
    }
    if (r != MMS_OK) return Fail(r, length);
    length = out.Used();
    return MMS_OK;
}

MmsResult MmsContentDispositionField::Decode(const std::uint8_t* buffer, std::uint32_t length,
                                             std::uint32_t& consumed, bool) {
    std::uint32_t value = 0, head = 0, used = 0;
    MmsResult r = mms_get_value_length(buffer, length, value, head);
    if (r != MMS_OK) return Fail(r, consumed);
    if (value > length - head) return Fail(MMS_ERR_SPACE, consumed);
    const std::uint8_t* at = buffer + head;
    std::uint8_t code = 0;
    r = mms_get_octet_in_range(at, value, 0x80, 0x81, code, used);
    if (r != MMS_OK) return Fail(r, consumed);
    const char* name = nullptr;
    mms_table_name_by_code(mms_disposition_table, code, name);
    disposition_.Set(name, false);
    while (used < value) {
        const char* parameter = nullptr;
        const char* text = nullptr;
        bool allocated = false;
        std::uint32_t n = 0;
        r = mms_get_parameter(at + used, value - used, parameter, text, allocated, n);
        if (r != MMS_OK) return Fail(r, consumed);
        used += n;
        if (parameter && mms_strcasecmp(parameter, kFilename) == 0) {
            if (allocated) {
                filename_.Adopt(const_cast<char*>(text));
            } else {
                filename_.Set(text, false);
            }
        } else if (allocated) {
            engine_free(const_cast<char*>(text));
        }
    }
    consumed = head + value;
    return MMS_OK;
}

// ---- Numbers ----

MmsResult MmsNumericField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity,
                                  std::uint32_t& length, bool) {
    if (NameId() == MMS_FIELD_CONTENT_DURATION) {
        char digits[12];
        std::snprintf(digits, sizeof digits, "%u", value_);
        return mms_put_text_string(buffer, capacity, digits, length, measure);
    }
    return mms_put_long_integer(buffer, capacity, value_, length, measure);
}

MmsResult MmsNumericField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed,
                                  bool) {
    std::uint32_t number = 0;
    MmsResult r = mms_get_long_integer(buffer, length, number, consumed);
    if (r == MMS_ERR_FORM) {
        const char* text = nullptr;
        r = mms_get_text_string(buffer, length, text, consumed);
        if (r == MMS_OK) number = mms_decimal_unsigned(text);
    }
    if (r == MMS_OK) value_ = number;
    return r;
}

// ---- Texts ----

int MmsTextField::Detach() { return (value_.Detach() && charset_.Detach()) ? 1 : 0; }

MmsResult MmsTextField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                               bool part) {
    std::uint8_t code = 0;
    if (!WireCode(part, code)) return Fail(MMS_ERR_UNKNOWN, length);
    const char* text = value_.Get();
    if (part) {
        if (code == kPartContentLocation) return mms_put_text_string(buffer, capacity, text, length, measure);
        if (code == kPartContentId) return mms_put_quoted_string(buffer, capacity, text, length, measure);
        return Fail(MMS_ERR_SPACE, length);
    }
    switch (code) {
        case kCodeXMmsContentLocation:
        case kCodeMessageId:
        case kCodeTransactionId:
            return mms_put_text_string(buffer, capacity, text, length, measure);
        case kCodeMessageClass: {
            std::uint8_t octet = 0;
            if (mms_table_code_by_name(mms_message_class_table, text, octet)) {
                return mms_put_octet(buffer, capacity, octet, length, measure);
            }
            return mms_put_text_string(buffer, capacity, text, length, measure);
        }
        case kCodeResponseText:
        case kCodeSubject:
            return mms_put_encoded_string(buffer, capacity, charset_.Get(), text, length, measure);
        default:
            return Fail(MMS_ERR_SPACE, length);
    }
}

MmsResult MmsTextField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed,
                               bool part) {
    std::uint8_t code = 0;
    if (!WireCode(part, code)) return Fail(MMS_ERR_UNKNOWN, consumed);
    const char* text = nullptr;
    MmsResult r = MMS_ERR_SPACE;
    if (part) {
        if (code == kPartContentLocation) {
            r = mms_get_text_string(buffer, length, text, consumed);
        } else if (code == kPartContentId) {
            r = mms_get_quoted_string(buffer, length, text, consumed);
        } else {
            return Fail(MMS_ERR_SPACE, consumed);
        }
        if (r == MMS_OK) value_.Set(text, false);
        return r;
    }
    switch (code) {
        case kCodeXMmsContentLocation:
        case kCodeMessageId:
        case kCodeTransactionId:
            r = mms_get_text_string(buffer, length, text, consumed);
            break;
        case kCodeMessageClass:
            r = mms_get_text_string(buffer, length, text, consumed);
            if (r == MMS_ERR_FORM) {
                std::uint8_t octet = 0;
                r = mms_get_octet_in_range(buffer, length, 0x80, 0x83, octet, consumed);
                if (r == MMS_OK) mms_table_name_by_code(mms_message_class_table, octet, text);
            }
            break;
        case kCodeResponseText:
        case kCodeSubject: {
            const char* charset = nullptr;
            r = mms_get_encoded_string(buffer, length, charset, text, consumed);
            if (r == MMS_OK) charset_.Set(charset, false);
            break;
        }
        default:
            return Fail(MMS_ERR_SPACE, consumed);
    }
    if (r == MMS_OK) value_.Set(text, false);
    return r;
}

// ---- "X-Mms-Mms-Version" ----

bool MmsVersionField::SetMajor(std::uint8_t major) {
    if (major < 1 || major > 7) return false;
    value_ = static_cast<std::uint8_t>((value_ & 0x0F) | (major << 4));
    return true;
}

bool MmsVersionField::SetMinor(std::uint8_t minor) {
    if (minor > 14) return false;
    value_ = static_cast<std::uint8_t>((value_ & 0x70) | minor);
    return true;
}

MmsResult MmsVersionField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity,
                                  std::uint32_t& length, bool) {
    return mms_put_short_integer(buffer, capacity, value_, length, measure);
}

MmsResult MmsVersionField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed,
                                  bool) {
    std::uint8_t value = 0;
    const MmsResult r = mms_get_short_integer(buffer, length, value, consumed);
    if (r != MMS_OK) return r;
    if ((value & 0x70) == 0) return Fail(MMS_ERR_RANGE, consumed);
    value_ = value;
    return MMS_OK;
}

// ---- "X-Mms-Expiry", "X-Mms-Delivery-Time" ----

MmsResult MmsTimeField::Encode(std::uint8_t* buffer, bool measure, std::uint32_t capacity, std::uint32_t& length,
                               bool) {
    const std::uint32_t value = absolute_ ? mms_time_to_unix(time_) : time_;
    std::uint32_t number = 0, n = 0;
    mms_put_long_integer(nullptr, 0, value, number, true);
    Writer out(buffer, measure, capacity);
    MmsResult r = out.Done(mms_put_value_length(out.At(), out.Room(), 1 + number, n, measure), n);
    if (r == MMS_OK) {
        r = out.Done(mms_put_octet(out.At(), out.Room(), absolute_ ? kTimeAbsolute : kTimeRelative, n, measure), n);
    }
    if (r == MMS_OK) r = out.Done(mms_put_long_integer(out.At(), out.Room(), value, n, measure), n);
    if (r != MMS_OK) return Fail(r, length);
    length = out.Used();
    return MMS_OK;
}

MmsResult MmsTimeField::Decode(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t& consumed, bool) {
    std::uint32_t value = 0, head = 0, n = 0, number = 0;
    MmsResult r = mms_get_value_length(buffer, length, value, head);
    if (r != MMS_OK) return Fail(r, consumed);
    if (value > length - head) return Fail(MMS_ERR_SPACE, consumed);
    std::uint8_t token = 0;
    r = mms_get_octet_in_range(buffer + head, value, kTimeAbsolute, kTimeRelative, token, n);
    if (r == MMS_OK) r = mms_get_long_integer(buffer + head + 1, value - 1, number, n);
    if (r != MMS_OK) return Fail(r, consumed);
    absolute_ = token == kTimeAbsolute ? 1 : 0;
    time_ = absolute_ ? mms_time_from_unix(number) : number;
    consumed = head + 1 + n;
    return MMS_OK;
}
