/*
 * Writes a bookmark as a push PDU and reads the WBXML body of one back into an entry. The
 * builder's output starts with 48 bytes of push header, while the parser expects the body that
 * follows them. Parsing reads the document header, then Walk hands one Reader down to the Skip and
 * Read helpers, which advance it past what they consume. Title and URL gather in a Found, and the
 * entry is written after the whole body has proved well formed.
 */
#include "BookmarkDoc.h"

#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "ucs2_block.h"

namespace {

// Tokens of code page 0 of the over-the-air settings vocabulary.
constexpr std::uint8_t kEnd = 0x01, kEntity = 0x02, kStrI = 0x03, kLiteral = 0x04, kSwitchPage = 0x00;
constexpr std::uint8_t kStrT = 0x83, kOpaque = 0xC3, kExtI0 = 0x40, kExtI2 = 0x42, kExtT0 = 0x80, kExtT2 = 0x82;
constexpr std::uint8_t kExt0 = 0xC0, kExt2 = 0xC2, kPi = 0x43, kLiteralC = 0x44, kLiteralA = 0x84, kLiteralAc = 0xC4;
constexpr std::uint8_t kCharacteristicList = 0x05, kCharacteristic = 0x06, kParm = 0x07;
constexpr std::uint8_t kContent = 0x40, kAttributes = 0x80;
constexpr std::uint8_t kTypeBookmark = 0x7F, kNameName = 0x15, kNameUrl = 0x17, kValue = 0x11;
constexpr int kMaxLevels = 5;
constexpr std::uint32_t kUcs2 = 1000, kUtf8 = 106;

const char kContentType[] = "application/x-wap-prov.browser-bookmarks";
static_assert(sizeof kContentType == 41);

std::u16string Str(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// The cursor keeps at <= size, so size - at cannot wrap below zero. Once ok is false nothing sets
// it back, so several reads can be made and tested once afterwards.
struct Reader {
    const std::uint8_t* p;
    std::uint32_t size;
    std::uint32_t at = 0;
    bool ok = true;

    std::uint8_t u8() {
        if (at >= size) {
            ok = false;
            return 0;
        }
        return p[at++];
    }
    std::uint8_t peek() const { return at < size ? p[at] : 0; }
    bool more() const { return ok && at < size; }
    // Seven bits per byte, highest group first, a set top bit meaning that more follow: 0x87 0x68
    // gives 7 * 128 + 104 = 1000. A fifth byte that still announces another fails the read.
    std::uint32_t mb() {
        std::uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t b = u8();
            if (!ok) return 0;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    void skip(std::uint32_t n) {
        // Compared with the bytes left instead of adding n to at, because a huge n from the
        // document could wrap the sum and pass.
        if (n > size - at) {
            ok = false;
            at = size;
            return;
        }
        at += n;
    }
};

// An inline string in the document's character set; false when its
// terminator is not inside the buffer.
bool ReadString(Reader& r, std::uint32_t charset, std::u16string* out) {
    std::u16string s;
    if (charset == kUcs2) {
        // Two bytes per unit, high byte first, so 0x00 0x41 is 'A' and the terminator is two zero
        // bytes. A single leftover byte counts as a missing terminator.
        for (;;) {
            if (r.size - r.at < 2) return r.ok = false;
            const auto unit = static_cast<char16_t>(r.p[r.at] << 8 | r.p[r.at + 1]);
            r.at += 2;
            if (unit == 0) break;
            s += unit;
        }
    } else {
        std::uint32_t end = r.at;
        while (end < r.size && r.p[end] != 0) ++end;
        if (end >= r.size) return r.ok = false;
        const std::uint8_t* b = r.p + r.at;
        const std::uint32_t n = end - r.at;
        if (charset == kUtf8) {
            // Decoded by the lead byte: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9. A stray continuation
            // byte, a sequence cut short or a value above 0xFFFF becomes one 0xFFFD, since the
            // result holds single 16-bit units.
            for (std::uint32_t i = 0; i < n;) {
                std::uint32_t c = b[i], extra = 0;
                if (c >= 0xF0) extra = 3, c &= 0x07;
                else if (c >= 0xE0) extra = 2, c &= 0x0F;
                else if (c >= 0xC0) extra = 1, c &= 0x1F;
                else if (c >= 0x80) c = 0xFFFD;
                ++i;
                for (; extra && i < n && (b[i] & 0xC0) == 0x80; --extra, ++i) c = c << 6 | (b[i] & 0x3F);
                if (extra) c = 0xFFFD;
                s += static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c);
            }
        } else {
            for (std::uint32_t i = 0; i < n; ++i) s += static_cast<char16_t>(b[i]);
        }
        r.at = end + 1;
    }
    if (out) *out = s;
    return true;
}

// One global token other than END (its byte read): steps over its data;
// other tokens carry none.
void SkipGlobal(Reader& r, std::uint8_t t, std::uint32_t charset) {
    // The charset matters even when the text is dropped: the zero high byte of a UCS-2 'A' would
    // end a byte string at once.
    if (t == kStrI || (t >= kExtI0 && t <= kExtI2)) {
        ReadString(r, charset, nullptr);
    } else if (t == kStrT || t == kEntity || (t >= kExtT0 && t <= kExtT2)) {
        r.mb();
    } else if (t == kOpaque) {
        r.skip(r.mb());
    } else if (t == kSwitchPage) {
        r.u8();
    }
}

// The attribute list of an element, up to and with its END.
void SkipAttributes(Reader& r, std::uint32_t charset) {
    while (r.ok) {
        const std::uint8_t t = r.u8();
        if (!r.ok || t == kEnd) return;
        if (t == kLiteral) r.mb();
        else SkipGlobal(r, t, charset);
    }
}

// The content of an element whose tag was read, up to and with its END.
void SkipContent(Reader& r, std::uint32_t charset) {
    // Counts the open elements inside the skipped one, so nesting costs no recursion; the END met
    // at level 0 closes the skipped element itself.
    unsigned level = 0;
    while (r.ok) {
        const std::uint8_t t = r.u8();
        if (!r.ok) return;
        if (t == kEnd) {
            if (level == 0) return;
            --level;
            continue;
        }
        // Tested before the tag bits because some of these tokens have them set: 0xC3 would pass
        // for an element with attributes and content.
        if (t == kStrI || t == kStrT || t == kEntity || t == kOpaque || t == kSwitchPage ||
            (t >= kExtI0 && t <= kExtI2) || (t >= kExtT0 && t <= kExtT2) || (t >= kExt0 && t <= kExt2)) {
            SkipGlobal(r, t, charset);
            continue;
        }
        if (t == kPi) {
            SkipAttributes(r, charset);
            continue;
        }
        // A tag (a literal one names its string-table entry).
        if (t == kLiteral || t == kLiteralC || t == kLiteralA || t == kLiteralAc) r.mb();
        if (t & kAttributes) SkipAttributes(r, charset);
        if (t & kContent) ++level;
    }
}

// The flags are apart from the strings so that an empty title or URL still counts as present.
struct Found {
    bool haveTitle = false, haveUrl = false;
    std::u16string title, url;
};

// A PARM's attributes: NAME=NAME or NAME=URL followed by VALUE and an inline
// string names the title or the URL; the first of each counts.
void ReadParm(Reader& r, std::uint32_t charset, Found& f) {
    while (r.ok) {
        const std::uint8_t t = r.u8();
        if (!r.ok || t == kEnd) return;
        if ((t == kNameName || t == kNameUrl) && r.peek() == kValue) {
            r.u8();
            if (r.peek() != kStrI) continue;
            r.u8();
            std::u16string s;
            if (!ReadString(r, charset, &s)) return;
            if (t == kNameName && !f.haveTitle) f.title = s, f.haveTitle = true;
            if (t == kNameUrl && !f.haveUrl) f.url = s, f.haveUrl = true;
            continue;
        }
        if (t == kLiteral) r.mb();
        else SkipGlobal(r, t, charset);
    }
}

// A CHARACTERISTIC's attributes: whether it is a bookmark.
bool ReadCharacteristic(Reader& r, std::uint32_t charset) {
    bool bookmark = false;
    while (r.ok) {
        const std::uint8_t t = r.u8();
        if (!r.ok || t == kEnd) break;
        if (t == kTypeBookmark) bookmark = true;
        else if (t == kLiteral) r.mb();
        else SkipGlobal(r, t, charset);
    }
    return bookmark;
}

// The body walk; false for a malformed document.
bool Walk(Reader& r, std::uint32_t charset, Found& f) {
    // Counts open lists and bookmark characteristics, at most five deep. A built document goes to
    // level 1 with 0x45, to level 2 with 0xC6, past two PARMs, and back to 0 with its last two
    // ENDs.
    int level = 0;
    while (r.more()) {
        const std::uint8_t t = r.u8();
        if (t == kEnd) {
            if (level == 0) return false;
            --level;
            continue;
        }
        const std::uint8_t tag = t & 0x3F;
        const bool content = t & kContent, attributes = t & kAttributes;
        if (tag == kCharacteristicList) {
            if (!content || attributes) return false;
            if (++level > kMaxLevels) return false;
        } else if (tag == kCharacteristic) {
            if (!attributes) return false;
            const bool bookmark = ReadCharacteristic(r, charset);
            if (!content) continue;
            if (bookmark) {
                if (++level > kMaxLevels) return false;
            } else {
                // Skipped as a whole, so the PARMs of other characteristics cannot supply a title
                // or URL.
                SkipContent(r, charset);
            }
        } else if (tag == kParm) {
            if (!attributes || content) return false;
            ReadParm(r, charset, f);
        } else if (t == kStrI || t == kStrT || t == kEntity || t == kOpaque || t == kSwitchPage ||
                   (t >= kExtI0 && t <= kExtI2) || (t >= kExtT0 && t <= kExtT2) || (t >= kExt0 && t <= kExt2)) {
            SkipGlobal(r, t, charset);
        } else {
            if (t == kLiteral || t == kLiteralC || t == kLiteralA || t == kLiteralAc) r.mb();
            if (attributes) SkipAttributes(r, charset);
            if (content) SkipContent(r, charset);
        }
    }
    // more() is false both at the end and after a failed read, so ok tells them apart; a level
    // above 0 means that an END is missing.
    return r.ok && level == 0;
}

}  // namespace

int bookmark_doc_build(BookmarkDocBuffer* out, const Bookmark* entry) {
    out->data = nullptr;
    out->size = 0;
    const std::u16string title = Str(entry ? entry->title : nullptr), url = Str(entry ? entry->url : nullptr);
    // One character of 128 or more in either string switches both to two bytes, as the document
    // has one charset.
    bool wide = false;
    for (char16_t c : title + url) wide = wide || c >= 128;
    // 0x2D (45) counts the rest of the header: 0x1F, 0x2B, the 41 bytes of the content type with
    // its zero, and two more; 0x2B (43) counts the last two parts.
    std::vector<std::uint8_t> b = {0x01, 0x06, 0x2D, 0x1F, 0x2B};
    b.insert(b.end(), kContentType, kContentType + sizeof kContentType);
    b.insert(b.end(), {0x81, 0xEA});
    // The wide body has version 1 and the charset 1000 as 0x87 0x68; the narrow one has version 0,
    // for which the parser expects no charset field. Both give the string table length 0.
    if (wide) b.insert(b.end(), {0x01, 0x01, 0x87, 0x68, 0x00});
    else b.insert(b.end(), {0x00, 0x01, 0x00});
    const auto put = [&](const std::u16string& s) {
        for (char16_t c : s) {
            if (wide) b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c));
        }
        if (wide) b.push_back(0);
        b.push_back(0);
    };
    b.insert(b.end(), {0x45, 0xC6, 0x7F, 0x01, 0x87, 0x15, 0x11, 0x03});
    put(title);
    b.insert(b.end(), {0x01, 0x87, 0x17, 0x11, 0x03});
    put(url);
    b.insert(b.end(), {0x01, 0x01, 0x01});
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size())));
    if (!data) return 0;
    std::memcpy(data, b.data(), b.size());
    out->data = data;
    out->size = static_cast<std::uint32_t>(b.size());
    return 1;
}

int bookmark_doc_parse(const BookmarkDocBuffer* in, Bookmark* entry) {
    if (!in || !entry || !in->data) return 0;
    Reader r{in->data, in->size};
    const std::uint8_t version = r.u8();
    if (r.mb() == 0) r.mb();  // the public id in the string table
    const std::uint32_t charset = version != 0 ? r.mb() : 0;
    r.skip(r.mb());
    if (!r.ok) return 0;
    Found f;
    if (!Walk(r, charset, f) || !f.haveTitle || !f.haveUrl) return 0;
    // Up to here the entry is untouched, so a rejected document changes nothing in it.
    entry->title = ucs2_block_copy(f.title);
    entry->url = ucs2_block_copy(f.url);
    if (entry->title && entry->url) return 1;
    if (entry->title) os_block_dealloc(entry->title);
    if (entry->url) os_block_dealloc(entry->url);
    entry->title = entry->url = nullptr;
    return 0;
}
