#include "bookmark_doc.h"

#include <cstring>

#include "os_mem.h"
#include "rz_reader.h"

namespace {

// Global tokens.
constexpr std::uint8_t kSwitchPage = 0x00, kEnd = 0x01, kEntity = 0x02, kStrI = 0x03, kLiteral = 0x04;
constexpr std::uint8_t kExtI0 = 0x40, kExtI2 = 0x42, kPi = 0x43, kLiteralC = 0x44;
constexpr std::uint8_t kExtT0 = 0x80, kExtT2 = 0x82, kStrT = 0x83, kLiteralA = 0x84;
constexpr std::uint8_t kExt0 = 0xC0, kExt2 = 0xC2, kOpaque = 0xC3, kLiteralAc = 0xC4;
// Code page 0 of the over-the-air settings vocabulary.
constexpr std::uint8_t kCharacteristicList = 0x05, kCharacteristic = 0x06, kParm = 0x07;
constexpr std::uint8_t kContent = 0x40, kAttributes = 0x80, kTagMask = 0x3F;
constexpr std::uint8_t kTypeBookmark = 0x7F, kNameName = 0x15, kNameUrl = 0x17, kValue = 0x11;
constexpr std::uint32_t kUcs2 = 1000, kUtf8 = 106;

const char kContentType[] = "application/x-wap-prov.browser-bookmarks";
static_assert(sizeof kContentType == 41);
const std::uint8_t kPduHead[] = {0x01, 0x06, 0x2D, 0x1F, 0x2B};
const std::uint8_t kCharsetUtf8[] = {0x81, 0xEA};
const std::uint8_t kHeader8[] = {0x00, 0x01, 0x00};
const std::uint8_t kHeaderUcs2[] = {0x01, 0x01, 0x87, 0x68, 0x00};
const std::uint8_t kOpen[] = {0x45, 0xC6, 0x7F, 0x01, 0x87, 0x15, 0x11, 0x03};
const std::uint8_t kMiddle[] = {0x01, 0x87, 0x17, 0x11, 0x03};
const std::uint8_t kClose[] = {0x01, 0x01, 0x01};
static_assert(sizeof kPduHead + sizeof kContentType + sizeof kCharsetUtf8 == BOOKMARK_DOC_BODY_OFFSET);

std::uint32_t Length(const ucs2_char* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

bool Wide(const ucs2_char* s) {
    for (; s && *s; ++s)
        if (*s >= 128) return true;
    return false;
}

struct Writer {
    std::uint8_t* at;
    void put(const std::uint8_t* b, std::size_t n) {
        std::memcpy(at, b, n);
        at += n;
    }
    void put(const char* b, std::size_t n) { put(reinterpret_cast<const std::uint8_t*>(b), n); }
    void str(const ucs2_char* s, bool wide) {
        for (; s && *s; ++s) {
            if (wide) *at++ = static_cast<std::uint8_t>(*s >> 8);
            *at++ = static_cast<std::uint8_t>(*s);
        }
        if (wide) *at++ = 0;
        *at++ = 0;
    }
};

// ---- Reading ----

struct Doc {
    RZ_Reader r;
    bool ok = true;
    bool haveTitle = false, haveUrl = false;
    ucs2_char* title = nullptr;
    ucs2_char* url = nullptr;

    std::uint8_t byte() {
        RZ_Uint8 b = 0;
        if (ok && !RZ_Reader_ReadByte(&r, &b)) ok = false;
        return ok ? b : 0;
    }
    // The next byte without taking it (0 at the end).
    std::uint8_t peek() const {
        return r.readerPos < r.readerSize ? r.buffer[r.readerPos] : 0;
    }
    std::uint32_t mb() {
        RZ_Uint32 v = 0;
        if (ok && !RZ_Reader_ReadMbUint32(&r, &v)) ok = false;
        return ok ? v : 0;
    }
    void skip(std::uint32_t n) {
        if (ok && !RZ_Reader_Advance(&r, n)) ok = false;
    }
    void skipString() {
        if (ok && RZ_Reader_SkipString(&r) == 0) ok = false;
    }
    // An inline string in a new block; null (and the document bad) when its
    // terminator is not inside the buffer or it does not decode.
    ucs2_char* string() {
        if (!ok) return nullptr;
        if (RZ_Reader_StringByteLength(&r) == 0) {
            ok = false;
            return nullptr;
        }
        const RZ_Uint32 chars = RZ_Reader_StringLength(&r);
        auto* s = static_cast<ucs2_char*>(os_block_alloc((chars + 1) * sizeof(ucs2_char)));
        if (!s) {
            ok = false;
            return nullptr;
        }
        if (!RZ_Reader_ReadString(&r, reinterpret_cast<RZ_Ucs2*>(s))) {
            os_block_dealloc(s);
            ok = false;
            return nullptr;
        }
        return s;
    }
};

bool IsGlobal(std::uint8_t t) {
    return t == kSwitchPage || t == kEntity || t == kStrI || t == kStrT || t == kOpaque ||
           (t >= kExtI0 && t <= kExtI2) || (t >= kExtT0 && t <= kExtT2) || (t >= kExt0 && t <= kExt2);
}

// A global token other than END (its byte read): steps over its data.
void SkipGlobal(Doc& d, std::uint8_t t) {
    if (t == kStrI || (t >= kExtI0 && t <= kExtI2)) {
        d.skipString();
    } else if (t == kStrT || t == kEntity || (t >= kExtT0 && t <= kExtT2)) {
        d.mb();
    } else if (t == kOpaque) {
        d.skip(d.mb());
    } else if (t == kSwitchPage) {
        d.byte();
    }
}

// An attribute list, up to and with its END.
void SkipAttributes(Doc& d) {
    while (d.ok) {
        const std::uint8_t t = d.byte();
        if (!d.ok || t == kEnd) return;
        if (t == kLiteral) d.mb();
        else SkipGlobal(d, t);
    }
}

// The content of an element whose tag was read, up to and with its END.
void SkipContent(Doc& d) {
    unsigned level = 0;
    while (d.ok) {
        const std::uint8_t t = d.byte();
        if (!d.ok) return;
        if (t == kEnd) {
            if (level == 0) return;
            --level;
        } else if (IsGlobal(t)) {
            SkipGlobal(d, t);
        } else if (t == kPi) {
            SkipAttributes(d);
        } else {
            if (t == kLiteral || t == kLiteralC || t == kLiteralA || t == kLiteralAc) d.mb();
            if (t & kAttributes) SkipAttributes(d);
            if (t & kContent) ++level;
        }
    }
}

// A PARM's attributes: NAME=NAME or NAME=URL followed by VALUE and an inline
// string gives the title or the URL; only the first of each is taken.
void ReadParm(Doc& d) {
    while (d.ok) {
        const std::uint8_t t = d.byte();
        if (!d.ok || t == kEnd) return;
        if ((t == kNameName || t == kNameUrl) && d.peek() == kValue) {
            d.byte();
            if (d.peek() != kStrI) continue;
            d.byte();
            const bool wanted = t == kNameName ? !d.haveTitle : !d.haveUrl;
            if (!wanted) {
                d.skipString();
                continue;
            }
            ucs2_char* s = d.string();
            if (!s) return;
            if (t == kNameName) d.title = s, d.haveTitle = true;
            else d.url = s, d.haveUrl = true;
        } else if (t == kLiteral) {
            d.mb();
        } else {
            SkipGlobal(d, t);
        }
    }
}

// A CHARACTERISTIC's attributes: whether it is a bookmark.
bool ReadCharacteristic(Doc& d) {
    bool bookmark = false;
    while (d.ok) {
        const std::uint8_t t = d.byte();
        if (!d.ok || t == kEnd) break;
        if (t == kTypeBookmark) bookmark = true;
        else if (t == kLiteral) d.mb();
        else SkipGlobal(d, t);
    }
    return bookmark;
}

// The body; false for a malformed or truncated one.
bool Walk(Doc& d) {
    int level = 0;
    while (d.ok && d.r.readerPos < d.r.readerSize) {
        const std::uint8_t t = d.byte();
        if (t == kEnd) {
            if (level == 0) return false;
            --level;
            continue;
        }
        const std::uint8_t tag = t & kTagMask;
        const bool content = t & kContent, attributes = t & kAttributes;
        if (IsGlobal(t)) {
            SkipGlobal(d, t);
        } else if (tag == kCharacteristicList) {
            if (!content || attributes) return false;
            if (++level > BOOKMARK_DOC_MAX_LEVELS) return false;
        } else if (tag == kCharacteristic) {
            if (!attributes) return false;
            const bool bookmark = ReadCharacteristic(d);
            if (!content) continue;
            if (!bookmark) SkipContent(d);
            else if (++level > BOOKMARK_DOC_MAX_LEVELS) return false;
        } else if (tag == kParm) {
            if (!attributes || content) return false;
            ReadParm(d);
        } else {
            if (t == kLiteral || t == kLiteralC || t == kLiteralA || t == kLiteralAc) d.mb();
            if (attributes) SkipAttributes(d);
            if (content) SkipContent(d);
        }
    }
    return d.ok && level == 0;
}

std::uint16_t ReaderCharset(std::uint32_t charset) {
    if (charset == kUcs2) return RZ_READER_CHARSET_UCS2;
    if (charset == kUtf8) return RZ_READER_CHARSET_UTF8;
    return RZ_READER_CHARSET_LATIN1;
}

}  // namespace

int bookmark_doc_build(BookmarkDocBuffer* out, const Bookmark* entry) {
    out->data = nullptr;
    out->size = 0;
    const ucs2_char* title = entry ? entry->title : nullptr;
    const ucs2_char* url = entry ? entry->url : nullptr;
    const bool wide = Wide(title) || Wide(url);
    const std::uint32_t chars = Length(title) + Length(url);
    const std::uint32_t size = wide ? 73 + 2 * chars : 69 + chars;
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!data) return 0;
    Writer w{data};
    w.put(kPduHead, sizeof kPduHead);
    w.put(kContentType, sizeof kContentType);
    w.put(kCharsetUtf8, sizeof kCharsetUtf8);
    if (wide) w.put(kHeaderUcs2, sizeof kHeaderUcs2);
    else w.put(kHeader8, sizeof kHeader8);
    w.put(kOpen, sizeof kOpen);
    w.str(title, wide);
    w.put(kMiddle, sizeof kMiddle);
    w.str(url, wide);
    w.put(kClose, sizeof kClose);
    out->data = data;
    out->size = static_cast<std::uint32_t>(w.at - data);
    return 1;
}

int bookmark_doc_parse(const BookmarkDocBuffer* in, Bookmark* entry) {
    if (!in || !entry || !in->data) return 0;
    Doc d;
    // The header's numbers are read before the charset is known.
    RZ_Reader_Init(&d.r, in->data, in->size, RZ_READER_CHARSET_LATIN1);
    const std::uint8_t version = d.byte();
    if (d.mb() == 0) d.mb();  // the public id in the string table
    const std::uint32_t charset = version != 0 ? d.mb() : 0;
    d.skip(d.mb());
    if (!d.ok) return 0;
    d.r.charset = ReaderCharset(charset);
    const bool done = Walk(d) && d.haveTitle && d.haveUrl;
    if (done) {
        entry->title = d.title;
        entry->url = d.url;
        return 1;
    }
    if (d.title) os_block_dealloc(d.title);
    if (d.url) os_block_dealloc(d.url);
    return 0;
}
