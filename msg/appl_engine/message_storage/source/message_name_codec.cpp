/*
 * Packs a message's attributes into its file name and reads them back from it. Name() writes
 * number, time and a type and state byte at fixed places, then subject and address, each behind a
 * two-character length; Decode() walks the same layout, and the small readers at the end pick
 * single fields. Escaping replaces one unit by one unit, so lengths and offsets are the same
 * before and after it. Writer and reader share the layout and must change together, or names
 * already stored would be misread.
 */
#include "message_name_codec.h"

#include <cstring>

#include "engine_trace.h"
#include "mms_charset.h"
#include "mms_header_fields.h"
#include "mms_message.h"

namespace {

// The characters the file system refuses in names; each is written as
// kEscapeBase plus its code.
constexpr ucs2_char kEscaped[] = {0x22, 0x2A, 0x2F, 0x3A, 0x3C, 0x3E, 0x3F, 0x5C, 0x7C};
// For example '?' (0x3F) is written as 0x2F3F.
constexpr ucs2_char kEscapeBase = 0x2F00;

// Unit offsets: number 0 to 7, time 8 to 15, type and state 16 to 17, subject length 18 to 19,
// subject from 20. The address has no fixed place: after a subject of 5 units its length is at 25
// and its text at 27.
constexpr std::uint32_t kNumberAt = 0, kTimeAt = 8, kTypeStateAt = 16, kSubjectLengthAt = 18;
constexpr std::uint32_t kHexWidth = 8, kByteWidth = 2, kLengthWidth = 2;
// A header text is read up to its 0, and at most this many bytes.
constexpr std::uint32_t kHeaderTextMax = 1024;

bool IsEscaped(ucs2_char c) {
    for (ucs2_char e : kEscaped)
        if (c == e) return true;
    return false;
}

// Builds a name in a buffer of MESSAGE_NAME_UNITS units.
class NameWriter {
public:
    explicit NameWriter(ucs2_char* out) : out_(out) {}

    // Digits are collected lowest first and put in reverse, then padded with spaces on the right:
    // 0x1A in width 8 gives "1A" and six spaces. The do loop gives 0 one digit. The width must not
    // exceed 8, the size of digits.
    void Hex(std::uint32_t value, std::uint32_t width) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char digits[8];
        std::uint32_t n = 0;
        do {
            digits[n++] = kDigits[value & 0xF];
            value >>= 4;
        } while (value != 0 && n < width);
        for (std::uint32_t i = n; i > 0; --i) Put(static_cast<ucs2_char>(digits[i - 1]));
        for (std::uint32_t i = n; i < width; ++i) Put(' ');
    }

    // The length takes two characters whatever its value: 7 gives "7" and a space, 25 gives "25",
    // a null text "0" and a space. The limit must stay below 100, since the tens are written as
    // one digit.
    void Text(const ucs2_char* text, std::uint32_t limit) {
        std::uint32_t n = 0;
        if (text)
            while (n < limit && text[n] != 0) ++n;
        if (n >= 10) Put(static_cast<ucs2_char>('0' + n / 10));
        Put(static_cast<ucs2_char>('0' + n % 10));
        if (n < 10) Put(' ');
        for (std::uint32_t i = 0; i < n; ++i) Put(text[i]);
    }

    // Escapes last, over the whole name; the digits, spaces and lengths written before contain
    // none of the refused characters, so only subject and address change.
    void Finish() {
        out_[length_] = 0;
        for (std::uint32_t i = 0; i < length_; ++i)
            if (IsEscaped(out_[i])) out_[i] = static_cast<ucs2_char>(kEscapeBase + out_[i]);
    }

private:
    // Keeps one unit free for the 0 that Finish() writes; units beyond that are dropped silently.
    void Put(ucs2_char c) {
        if (length_ + 1 < MESSAGE_NAME_UNITS) out_[length_++] = c;
    }

    ucs2_char* out_;
    std::uint32_t length_ = 0;
};

int HexDigit(ucs2_char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A name with its escaping undone, and its fields read only inside it.
class NameReader {
public:
    // Null name: an empty one.
    explicit NameReader(const ucs2_char* name) {
        if (name) length_ = ucs2_strlen(name);
        text_ = message_text_dup_n(name, length_);
        if (!text_) {
            // With length 0 every field reads as 0, so callers that do not ask Ok() get 0 rather
            // than a read through null.
            length_ = 0;
            return;
        }
        for (std::uint32_t i = 0; i < length_; ++i) {
            const ucs2_char c = text_[i];
            if (c > kEscapeBase && IsEscaped(static_cast<ucs2_char>(c - kEscapeBase)))
                text_[i] = static_cast<ucs2_char>(c - kEscapeBase);
        }
    }
    ~NameReader() { engine_free(text_); }
    // The reader owns text_; a copy would free it twice.
    NameReader(const NameReader&) = delete;
    NameReader& operator=(const NameReader&) = delete;

    bool Ok() const { return text_ != nullptr; }
    std::uint32_t Length() const { return length_; }

    // The hexadecimal digits at `at` within the width and the name, up to
    // the first other character, held to the positive 32-bit range.
    std::uint32_t Hex(std::uint32_t at, std::uint32_t width) const {
        std::uint64_t value = 0;
        for (std::uint32_t i = at; i < at + width && i < length_; ++i) {
            const int digit = HexDigit(text_[i]);
            if (digit < 0) break;
            // The sum is 64 bits wide and held down after each digit, so it cannot overflow:
            // "FFFFFFFF" reads as 0x7FFFFFFF. The padding space ends the loop, so "1A" with six
            // spaces reads as 0x1A.
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
        }
        return static_cast<std::uint32_t>(value);
    }

    // The decimal number at `at` within the width and the name, spaces
    // before it skipped.
    std::uint32_t Decimal(std::uint32_t at, std::uint32_t width) const {
        std::uint32_t i = at;
        const std::uint32_t end = at + width < length_ ? at + width : length_;
        while (i < end && text_[i] == ' ') ++i;
        std::uint32_t value = 0;
        for (; i < end && text_[i] >= '0' && text_[i] <= '9'; ++i) value = value * 10 + (text_[i] - '0');
        return value;
    }

    // A copy of `n` units at `at`; none when n is 0 or they pass the end.
    // `fits` tells whether they lay within the name.
    ucs2_char* Span(std::uint32_t at, std::uint32_t n, bool& fits) const {
        // Added in 64 bits, so a large offset or length cannot wrap round and seem to fit. An
        // empty span also fails to fit when it starts past the end, which shows a name cut short.
        fits = static_cast<std::uint64_t>(at) + n <= length_;
        if (n == 0 || !fits) return nullptr;
        return message_text_dup_n(text_ + at, n);
    }

private:
    ucs2_char* text_ = nullptr;
    std::uint32_t length_ = 0;
};

// The text of an 8-bit header value in its charset, as UCS-2.
ucs2_char* HeaderText(const char* text, const char* charset) {
    if (!text) return nullptr;
    // The text is read up to its 0 only: a 16-bit charset would otherwise
    // read on to a 0 unit past it.
    const std::size_t length = std::strlen(text) + 1;
    const auto maximum = static_cast<std::uint32_t>(length < kHeaderTextMax ? length : kHeaderTextMax);
    return mms_charset_to_ucs2(charset, reinterpret_cast<const std::uint8_t*>(text), maximum);
}

// Looks at entry 0 only. With the flag set, an entry of kind 1 counts as no address, and the name
// then gets an empty one.
ucs2_char* FirstAddress(MmsAddressEntriesField* field, bool engine_entry_gives_none) {
    if (!field) return nullptr;
    MmsAddress* entry = field->Entry(0);
    if (!entry || (engine_entry_gives_none && entry->Kind() == 1)) return nullptr;
    return HeaderText(entry->GetAddress(), entry->GetCharset());
}

}  // namespace

ucs2_char* MessageNameCodec::Name(const MessageAttributes& a) {
    return Name(a.key.message_number, a.time, a.type, a.state, a.Subject(), a.Address());
}

// The result is a fixed-size block on the engine heap that the caller has to free, or null when
// there is no memory.
ucs2_char* MessageNameCodec::Name(std::uint32_t number, std::uint32_t time, std::uint32_t type, std::uint32_t state,
                                  const ucs2_char* subject, const ucs2_char* address) {
    auto* out = static_cast<ucs2_char*>(engine_alloc(MESSAGE_NAME_UNITS * sizeof(ucs2_char)));
    if (!out) return nullptr;
    NameWriter writer(out);
    writer.Hex(number, kHexWidth);
    writer.Hex(time, kHexWidth);
    // Type goes into the high four bits and state into the low four: type 2 with state 10 gives
    // 0x2A. Higher bits of either are lost.
    writer.Hex((type << 4 | (state & 0xF)) & 0xFF, kByteWidth);
    writer.Text(subject, MESSAGE_NAME_SUBJECT_MAX);
    writer.Text(address, MESSAGE_NAME_ADDRESS_MAX);
    writer.Finish();
    return out;
}

ucs2_char* MessageNameCodec::NameForMessage(MmsMessage& message, std::uint32_t type, std::uint32_t time,
                                            const MessageKey* key) {
    // Types 4 and 5 are named after the sender, all others after the first recipient.
    ucs2_char* address = (type == 4 || type == 5) ? FirstAddress(message.From(), false)
                                                  : FirstAddress(message.To(), true);
    const char* charset = nullptr;
    const char* subject_text = message.Subject(&charset);
    ucs2_char* subject = HeaderText(subject_text, charset);
    // Without a key the time doubles as the message number; with one the number is kept, so a
    // message rewritten at a new time keeps its number.
    const std::uint32_t number = key ? key->message_number : time;
    ucs2_char* name = Name(number, time, type, message.Kind(), subject, address);
    engine_free(subject);
    engine_free(address);
    return name;
}

// Returns null only for a null name or lack of memory. A damaged name still gives attributes,
// holding whatever could be read before the damage.
MessageAttributes* MessageNameCodec::Decode(const ucs2_char* name) {
    if (!name) return nullptr;
    NameReader reader(name);
    if (!reader.Ok()) return nullptr;
    auto* attributes = new MessageAttributes();
    if (!attributes) return nullptr;
    attributes->key.message_number = reader.Hex(kNumberAt, kHexWidth);
    attributes->time = reader.Hex(kTimeAt, kHexWidth);
    const std::uint32_t byte = reader.Hex(kTypeStateAt, kByteWidth);
    attributes->type = byte >> 4;
    attributes->state = byte & 0xF;

    const std::uint32_t subject_length = reader.Decimal(kSubjectLengthAt, kLengthWidth);
    bool fits = true;
    attributes->AdoptSubject(reader.Span(kSubjectLengthAt + kLengthWidth, subject_length, fits));
    if (!fits) {
        engine_debug_printf("message name: subject of %u characters passes the name's end (%u)\n", subject_length,
                            reader.Length());
        // Without a valid subject length the place of the address is unknown, so it is not looked
        // for.
        return attributes;
    }
    const std::uint32_t address_length_at = kSubjectLengthAt + kLengthWidth + subject_length;
    const std::uint32_t address_length = reader.Decimal(address_length_at, kLengthWidth);
    attributes->AdoptAddress(reader.Span(address_length_at + kLengthWidth, address_length, fits));
    if (!fits)
        engine_debug_printf("message name: address of %u characters passes the name's end (%u)\n", address_length,
                            reader.Length());
    return attributes;
}

// Gives 0 for a null name, and also when the reader finds no memory, so 0 does not prove that the
// name carries the number 0.
std::uint32_t MessageNameCodec::MessageNumberOf(const ucs2_char* name) {
    const NameReader reader(name);
    return reader.Hex(kNumberAt, kHexWidth);
}

std::uint32_t MessageNameCodec::TypeOf(const ucs2_char* name) { return TypeAndStateOf(name) >> 4; }

// Returns the packed byte, which lets a caller compare type and state in one step; "2A" gives
// 0x2A, from which TypeOf() takes 2.
std::uint8_t MessageNameCodec::TypeAndStateOf(const ucs2_char* name) {
    const NameReader reader(name);
    return static_cast<std::uint8_t>(reader.Hex(kTypeStateAt, kByteWidth));
}
