#include "WspHeaderCodec.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

struct Name {
    std::uint8_t code;
    const char* name;
};

constexpr Name kFields[] = {
    {0x0D, "Content-Length"},      {0x0E, "Content-Location"},     {0x11, "Content-Type"},
    {0x12, "Date"},                {0x14, "Expires"},              {0x2F, "X-Wap-Application-Id"},
    {0x30, "X-Wap-Content-URI"},   {0x31, "X-Wap-Initiator-URI"},  {0x34, "Push-Flag"},
};

constexpr Name kMediaTypes[] = {
    {0x03, "text/plain"},           {0x08, "text/vnd.wap.wml"},          {0x2D, "text/vnd.wap.si"},
    {0x2E, "application/vnd.wap.sic"}, {0x30, "application/vnd.wap.slc"}, {0x3E, "application/vnd.wap.mms-message"},
};

const char* Find(const Name* table, std::size_t rows, std::uint8_t code) {
    for (std::size_t i = 0; i < rows; ++i)
        if (table[i].code == code) return table[i].name;
    return nullptr;
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::uint32_t length) : p_(data), end_(data + length) {}
    bool AtEnd() const { return p_ >= end_; }
    bool Byte(std::uint8_t* b) {
        if (p_ >= end_) return false;
        *b = *p_++;
        return true;
    }
    std::uint8_t Peek() const { return *p_; }
    // A zero-terminated text.
    bool Text(std::string* out) {
        const void* zero = std::memchr(p_, 0, static_cast<std::size_t>(end_ - p_));
        if (!zero) return false;
        const auto* stop = static_cast<const std::uint8_t*>(zero);
        out->assign(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(stop - p_));
        p_ = stop + 1;
        return true;
    }
    bool Uintvar(std::uint32_t* value) {
        *value = 0;
        for (int i = 0; i < 5; ++i) {
            std::uint8_t b;
            if (!Byte(&b)) return false;
            *value = (*value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Skip(std::uint32_t n, const std::uint8_t** start) {
        if (static_cast<std::uint32_t>(end_ - p_) < n) return false;
        *start = p_;
        p_ += n;
        return true;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Value-length of a general-form value (the first byte is below 0x20).
bool ValueLength(Reader& in, std::uint8_t first, std::uint32_t* length) {
    if (first < 0x1F) {
        *length = first;
        return true;
    }
    return in.Uintvar(length);
}

// Any field value: short integer, text, or length-prefixed bytes read as a
// long integer (at most 4 bytes) or skipped.
bool Value(Reader& in, std::string* out, bool mediaType) {
    if (in.AtEnd()) return false;
    const std::uint8_t first = in.Peek();
    if (first >= 0x80) {
        std::uint8_t code;
        in.Byte(&code);
        const char* media = mediaType ? Find(kMediaTypes, std::size(kMediaTypes), first & 0x7F) : nullptr;
        *out = media ? media : std::to_string(first & 0x7F);
        return true;
    }
    if (first >= 0x20) {
        if (!in.Text(out)) return false;
        if (!out->empty() && (*out)[0] == '\x7F') out->erase(0, 1);
        return true;
    }
    std::uint8_t lead;
    std::uint32_t length;
    const std::uint8_t* bytes;
    if (!in.Byte(&lead) || !ValueLength(in, lead, &length) || !in.Skip(length, &bytes)) return false;
    if (mediaType && length > 0 && bytes[0] >= 0x80) {
        const char* media = Find(kMediaTypes, std::size(kMediaTypes), bytes[0] & 0x7F);
        *out = media ? media : std::to_string(bytes[0] & 0x7F);
        return true;
    }
    if (length == 0 || length > 4) return false;
    std::uint32_t number = 0;
    for (std::uint32_t i = 0; i < length; ++i) number = (number << 8) | bytes[i];
    *out = std::to_string(number);
    return true;
}

}  // namespace

std::uint32_t HC_DecodeHeaders(const std::uint8_t* headers, std::uint32_t length, std::uint8_t, const void*,
                               std::uint32_t, std::uint32_t flags, char* output, std::uint32_t* outputSize) {
    if (!outputSize) return 1;
    const std::uint32_t capacity = *outputSize;
    *outputSize = 0;
    if (!headers || !output) return 1;
    Reader in(headers, length);
    std::string text;
    std::string value;
    if (!(flags & HC_FLAG_NO_CONTENT_TYPE)) {
        if (!Value(in, &value, true)) return 1;
        text += "Content-Type: " + value + "\r\n";
    }
    while (!in.AtEnd()) {
        std::string name;
        const bool wellKnown = in.Peek() >= 0x80;
        if (wellKnown) {
            std::uint8_t code;
            in.Byte(&code);
            const char* known = Find(kFields, std::size(kFields), code & 0x7F);
            if (!known) return 1;
            name = known;
        } else if (!in.Text(&name) || name.empty()) {
            return 1;
        }
        if (!Value(in, &value, wellKnown && name == "Content-Type")) return 1;
        text += name + ": " + value + "\r\n";
    }
    if (text.size() >= capacity) return 1;
    std::memcpy(output, text.c_str(), text.size() + 1);
    *outputSize = static_cast<std::uint32_t>(text.size());
    return 0;
}

std::uint32_t HC_EncodeHeaders(const char* text, std::uint32_t length, std::uint8_t, std::uint8_t* output,
                               std::uint32_t* outputSize) {
    if (!text || !output || !outputSize || length > *outputSize) return 1;
    std::memcpy(output, text, length);
    *outputSize = length;
    return 0;
}
