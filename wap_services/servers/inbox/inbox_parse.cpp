#include "inbox_parse.h"

#include <cstring>
#include <string>

#include "SimTrace.h"
#include "os_mem.h"
#include "rz_reader.h"

namespace {

// ---- WBXML ----

constexpr std::uint8_t kEnd = 0x01;
constexpr std::uint8_t kStrI = 0x03;
constexpr std::uint8_t kStrT = 0x83;
constexpr std::uint8_t kOpaque = 0xC3;
constexpr std::uint8_t kHasAttributes = 0x80;
constexpr std::uint8_t kHasContent = 0x40;
constexpr std::uint8_t kRootTag = 0x05;
// A date holds at most 14 BCD digits.
constexpr std::uint8_t kDateBytesMax = 7;
// Parts of an href value.
constexpr int kHrefPartsMax = 4;
// An href or SL URL of this many characters or more makes the document
// invalid.
constexpr std::size_t kHrefTooLong = 256;

const char16_t* const kDomains[] = {u".com/", u".edu/", u".net/", u".org/"};  // tokens 0x85 to 0x88

// The document under the reader, with its string table.
struct Doc {
    RZ_Reader reader;
    const std::uint8_t* data;
    std::uint32_t length;
    std::uint32_t tableStart;
    std::uint32_t tableLength;
};

bool ReadByte(Doc& d, std::uint8_t* b) { return RZ_Reader_ReadByte(&d.reader, b) != 0; }

void PutBack(Doc& d) { d.reader.readerPos -= 1; }

// A zero-terminated string in the document's character set at the reader,
// read character by character: a character that cannot be decoded, or a
// string without terminator, fails.
bool ReadText(RZ_Reader* r, std::u16string* out) {
    out->clear();
    for (;;) {
        RZ_Ucs2 c = 0;
        if (!RZ_Reader_ReadChar(r, &c)) return false;
        if (c == 0) return true;
        out->push_back(static_cast<char16_t>(c));
    }
}

// The string of an STR_I or STR_T token just read.
bool ReadString(Doc& d, std::uint8_t token, std::u16string* out) {
    if (token == kStrI) return ReadText(&d.reader, out);
    RZ_Uint32 offset = 0;
    if (!RZ_Reader_ReadMbUint32(&d.reader, &offset)) return false;
    // Within the document's own string table.
    if (offset >= d.tableLength) return false;
    RZ_Reader table;
    RZ_Reader_Init(&table, d.data + d.tableStart, d.tableLength, d.reader.charset);
    if (!RZ_Reader_SetPosition(&table, offset)) return false;
    return ReadText(&table, out);
}

bool ReadHeader(Doc& d, const std::uint8_t* data, std::uint32_t length) {
    d.data = data;
    d.length = length;
    RZ_Reader_Init(&d.reader, data, length, 0);
    std::uint8_t version = 0;
    RZ_Uint32 publicId = 0, index = 0, charset = 0, tableLength = 0;
    if (!data || !ReadByte(d, &version) || !RZ_Reader_ReadMbUint32(&d.reader, &publicId)) return false;
    if (publicId == 0 && !RZ_Reader_ReadMbUint32(&d.reader, &index)) return false;
    if (!RZ_Reader_ReadMbUint32(&d.reader, &charset) || !RZ_Reader_ReadMbUint32(&d.reader, &tableLength)) return false;
    d.reader.charset = charset == RZ_READER_CHARSET_UNKNOWN ? RZ_READER_CHARSET_LATIN1
                                                             : static_cast<RZ_Uint16>(charset);
    d.tableStart = RZ_Reader_GetPosition(&d.reader);
    d.tableLength = tableLength;
    return RZ_Reader_Advance(&d.reader, tableLength) != 0;
}

// An href value from its first token (already read): up to four parts.
// `bare` is the href attribute token without prefix, `prefixes` the texts
// of the prefix tokens that follow it.
bool ReadHref(Doc& d, std::uint8_t token, std::uint8_t bare, const char16_t* const* prefixes, int prefixCount,
              std::u16string* out) {
    out->clear();
    for (int part = 0; part < kHrefPartsMax; ++part) {
        if (part > 0 && !ReadByte(d, &token)) return true;
        if (token == kStrI || token == kStrT) {
            std::u16string s;
            if (!ReadString(d, token, &s)) return false;
            *out += s;
        } else if (token == bare) {
        } else if (token > bare && token <= bare + prefixCount) {
            *out += prefixes[token - bare - 1];
        } else if (token >= 0x85 && token <= 0x88) {
            *out += kDomains[token - 0x85];
        } else {
            PutBack(d);
            return true;
        }
    }
    return true;
}

// BCD digits after the date attribute token: OPAQUE, a length byte of at
// most 7, the bytes; missing digits count as 0.
bool ReadDate(Doc& d, InboxDate* date) {
    std::uint8_t token = 0, n = 0;
    if (!ReadByte(d, &token) || token != kOpaque || !ReadByte(d, &n) || n > kDateBytesMax) return false;
    std::uint8_t digits[2 * kDateBytesMax] = {};
    for (std::uint8_t i = 0; i < n; ++i) {
        std::uint8_t b = 0;
        if (!ReadByte(d, &b)) return false;
        digits[2 * i] = b >> 4;
        digits[2 * i + 1] = b & 0x0F;
    }
    const auto two = [&](int i) { return static_cast<std::uint8_t>(digits[i] * 10 + digits[i + 1]); };
    std::memset(date, 0, sizeof *date);
    date->year = static_cast<std::uint16_t>(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3]);
    date->month = two(4);
    date->day = two(6);
    date->hour = two(8);
    date->minute = two(10);
    date->second = two(12);
    return true;
}

// A new block of the text, or null for an empty one; false when out of
// memory.
bool Block(const std::u16string& s, ucs2_char** out) {
    *out = nullptr;
    if (s.empty()) return true;
    auto* b = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * sizeof(ucs2_char))));
    if (!b) return false;
    std::memcpy(b, s.data(), s.size() * sizeof(ucs2_char));
    b[s.size()] = 0;
    *out = b;
    return true;
}

// ---- SI ----

constexpr std::uint8_t kSiIndication = 0x06;
constexpr std::uint8_t kSiInfo = 0x07;
constexpr std::uint8_t kSiItem = 0x08;
constexpr std::uint8_t kSiCreated = 0x0A;
constexpr std::uint8_t kSiHref = 0x0B;
constexpr std::uint8_t kSiExpires = 0x10;
constexpr std::uint8_t kSiId = 0x11;
constexpr std::uint8_t kSiClass = 0x12;
const char16_t* const kSiPrefixes[] = {u"http://", u"http://www.", u"https://", u"https://www."};

// What an SI document gives, before it becomes a record.
struct SiFields {
    std::uint8_t action = 0;
    bool hasCreated = false, hasExpires = false, hasHref = false, hasId = false, hasText = false, hasClass = false;
    InboxDate created{}, expires{};
    std::u16string href, siId, text;
    std::uint8_t itemClass = 0;
};

bool ReadIndication(Doc& d, std::uint8_t tag, SiFields* f) {
    if (tag & kHasAttributes) {
        for (;;) {
            std::uint8_t t = 0;
            if (!ReadByte(d, &t)) return false;
            if (t == kEnd) break;
            if (t >= 0x05 && t <= 0x09) {
                if (!f->action) f->action = t;
            } else if (t == kSiCreated || t == kSiExpires) {
                InboxDate date{};
                if (!ReadDate(d, &date)) return false;
                bool& has = t == kSiCreated ? f->hasCreated : f->hasExpires;
                if (!has) (t == kSiCreated ? f->created : f->expires) = date, has = true;
            } else if (t == kSiId) {
                std::uint8_t s = 0;
                std::u16string id;
                if (!ReadByte(d, &s) || (s != kStrI && s != kStrT) || !ReadString(d, s, &id)) return false;
                if (!f->hasId) f->siId = std::move(id), f->hasId = true;
            } else if (t >= kSiHref && t <= kSiHref + 4) {
                std::u16string href;
                if (!ReadHref(d, t, kSiHref, kSiPrefixes, 4, &href)) return false;
                if (!f->hasHref) f->href = std::move(href), f->hasHref = true;
            } else {
                return false;  // 0x02 to 0x04, the class, anything unknown
            }
        }
    }
    if (tag & kHasContent) {
        for (;;) {
            std::uint8_t t = 0;
            if (!ReadByte(d, &t)) return false;
            if (t == kEnd) break;
            if (t != kStrI && t != kStrT) return false;
            std::u16string s;
            if (!ReadString(d, t, &s)) return false;
            if (!f->hasText) f->text = std::move(s), f->hasText = true;
        }
    }
    return true;
}

// The class value: a string (its first byte) or a value token; an empty
// value (END follows at once) is 0.
bool ReadClass(Doc& d, std::uint8_t* value) {
    std::uint8_t t = 0;
    if (!ReadByte(d, &t)) return false;
    if (t == kEnd) {
        PutBack(d);
        *value = 0;
        return true;
    }
    if (t != kStrI && t != kStrT) {
        *value = t;
        return true;
    }
    std::u16string s;
    if (!ReadString(d, t, &s)) return false;
    *value = s.empty() ? 0 : static_cast<std::uint8_t>(s[0]);
    return true;
}

bool ReadItem(Doc& d, std::uint8_t tag, SiFields* f, bool first) {
    if (tag & kHasAttributes) {
        for (;;) {
            std::uint8_t t = 0;
            if (!ReadByte(d, &t)) return false;
            if (t == kEnd) break;
            if (t != kSiClass) return false;
            std::uint8_t value = 0;
            if (!ReadClass(d, &value)) return false;
            if (first && !f->hasClass) f->itemClass = value, f->hasClass = true;
        }
    }
    if (tag & kHasContent) {
        for (;;) {
            std::uint8_t t = 0;
            if (!ReadByte(d, &t)) return false;
            if (t == kEnd) break;
            std::u16string s;
            if ((t != kStrI && t != kStrT) || !ReadString(d, t, &s)) return false;
        }
    }
    return true;
}

bool ReadInfo(Doc& d, std::uint8_t tag, SiFields* f) {
    if (!(tag & kHasContent)) return true;
    bool first = true;
    for (;;) {
        std::uint8_t t = 0;
        if (!ReadByte(d, &t)) return false;
        if (t == kEnd) return true;
        if ((t & 0x3F) != kSiItem || !ReadItem(d, t, f, first)) return false;
        first = false;
    }
}

bool ReadSi(Doc& d, SiFields* f) {
    std::uint8_t root = 0;
    if (!ReadByte(d, &root) || (root & 0x3F) != kRootTag || !(root & kHasContent)) return false;
    bool indication = false, info = false;
    for (;;) {
        std::uint8_t t = 0;
        if (!ReadByte(d, &t)) return false;
        if (t == kEnd) return true;
        SiFields scratch;
        if ((t & 0x3F) == kSiIndication) {
            if (!ReadIndication(d, t, indication ? &scratch : f)) return false;
            indication = true;
        } else if ((t & 0x3F) == kSiInfo) {
            if (!ReadInfo(d, t, info ? &scratch : f)) return false;
            info = true;
        } else {
            return false;
        }
    }
}

// ---- SL ----

constexpr std::uint8_t kSlHref = 0x08;
const char16_t* const kSlPrefixes[] = {u"http://", u"http://www.", u"https://", u"https://www."};

bool ReadSl(Doc& d, std::uint8_t* action, std::u16string* url, bool* hasUrl) {
    std::uint8_t root = 0;
    if (!ReadByte(d, &root) || (root & 0x3F) != kRootTag || !(root & kHasAttributes)) return false;
    for (;;) {
        std::uint8_t t = 0;
        if (!ReadByte(d, &t)) return false;
        if (t == kEnd) return true;
        if (t >= 0x05 && t <= 0x07) {
            if (!*action) *action = t;
        } else if (t >= kSlHref && t <= kSlHref + 4) {
            std::u16string href;
            if (!ReadHref(d, t, kSlHref, kSlPrefixes, 4, &href)) return false;
            if (!*hasUrl) *url = std::move(href), *hasUrl = true;
        } else {
            return false;  // 0x02 to 0x04, anything unknown
        }
    }
}

}  // namespace

bool InboxSi_Parse(const std::uint8_t* data, std::uint32_t length, InboxSi* si) {
    if (!si) return false;
    std::memset(si, 0, sizeof *si);
    si->next = INBOX_SI_END;
    Doc d{};
    SiFields f;
    if (!ReadHeader(d, data, length) || !ReadSi(d, &f)) {
        SimTrace("INBOX: SI document invalid (%u bytes, stopped at %u)", length, d.reader.readerPos);
        return false;
    }
    if (f.href.size() >= kHrefTooLong) {
        SimTrace("INBOX: SI href of %u characters", static_cast<unsigned>(f.href.size()));
        return false;
    }
    if (f.siId.size() > INBOX_SI_ID_MAX) f.siId.resize(INBOX_SI_ID_MAX);
    if (f.text.size() > INBOX_SI_TEXT_MAX) f.text.resize(INBOX_SI_TEXT_MAX);
    si->action = f.action ? f.action : INBOX_SI_SIGNAL_MEDIUM;
    si->created = f.created;
    si->expires = f.expires;
    si->itemClass = f.itemClass;
    if (!Block(f.href, &si->href) || !Block(f.siId, &si->siId) || !Block(f.text, &si->text)) {
        if (si->href) os_block_dealloc(si->href);
        if (si->siId) os_block_dealloc(si->siId);
        if (si->text) os_block_dealloc(si->text);
        si->href = si->siId = si->text = nullptr;
        return false;
    }
    return true;
}

bool InboxSl_Parse(const std::uint8_t* data, std::uint32_t length, InboxSl* sl) {
    if (!sl) return false;
    std::memset(sl, 0, sizeof *sl);
    Doc d{};
    std::uint8_t action = 0;
    std::u16string url;
    bool hasUrl = false;
    if (!ReadHeader(d, data, length) || !ReadSl(d, &action, &url, &hasUrl)) {
        SimTrace("INBOX: SL document invalid (%u bytes, stopped at %u)", length, d.reader.readerPos);
        return false;
    }
    if (url.size() >= kHrefTooLong) {
        SimTrace("INBOX: SL URL of %u characters", static_cast<unsigned>(url.size()));
        return false;
    }
    sl->action = action ? action : INBOX_SL_EXECUTE_LOW;
    return Block(url, &sl->url);
}

// ---- Dates and times ----

namespace {

constexpr time_date k2050{2050, 1, 1};

std::int32_t OffsetTo2002() {
    static const std::int32_t offset = [] {
        const time_date epoch{TIME_EPOCH_YEAR, 1, 1};
        return date_diff_secs(&k2050, &epoch);
    }();
    return offset;
}

}  // namespace

std::int32_t DateTime_NowSeconds() {
    const std::uint32_t now = time_current_secs_get();
    if (now == TIME_SECS_INVALID) return OffsetTo2002();
    return static_cast<std::int32_t>(static_cast<std::int64_t>(OffsetTo2002()) + now);
}

void DateTime_FromSeconds(std::int32_t seconds, time_date* date, time_of_day* time) {
    time_date_time dt{k2050, {0, 0, 0}};
    date_time_add_secs(&dt, seconds);
    if (date) *date = dt.date;
    if (time) *time = dt.time;
}

void DateTime_TimeOfDay(std::int32_t seconds, time_of_day* time) { DateTime_FromSeconds(seconds, nullptr, time); }

InboxDate INBOXServer_Now() {
    time_date date{};
    time_of_day time{};
    DateTime_FromSeconds(DateTime_NowSeconds(), &date, &time);
    return InboxDate{date.day, date.month, date.year, time.hours, time.minutes, time.seconds, 0};
}

bool DateTime_IsLeapYear(std::uint16_t year) { return date_is_leap_year(year) != 0; }

bool DateTime_DateIsValid(const time_date* date) {
    static constexpr std::uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!date || date->year < 1982 || date->year > 2117 || date->month < 1 || date->month > 12) return false;
    const std::uint8_t days = date->month == 2 && DateTime_IsLeapYear(date->year) ? 29 : kDays[date->month - 1];
    return date->day >= 1 && date->day <= days;
}

bool DateTime_TimeIsValid(const time_of_day* time) {
    return time && time->hours <= 23 && time->minutes <= 59 && time->seconds <= 59;
}

std::uint8_t DateTime_DayOfWeek(const time_date* date) { return date_day_of_week(date); }

std::uint16_t DateTime_DayOfYear(const time_date* date) { return date_day_of_year(date); }

bool DateTime_WeekNumber(const time_date* date, std::uint8_t* week) {
    if (!date || !week) return false;
    const std::uint8_t dow = DateTime_DayOfWeek(date);  // 0 Monday
    if (dow > 6) return false;
    const int doy = DateTime_DayOfYear(date);
    int w = (doy - (dow + 1) + 10) / 7;
    if (w < 1) {
        // The last week of the year before.
        const time_date last{static_cast<std::uint16_t>(date->year - 1), 12, 31};
        return DateTime_WeekNumber(&last, week);
    }
    if (w == 53) {
        const time_date last{date->year, 12, 31};
        if (DateTime_DayOfWeek(&last) <= 2) w = 1;
    }
    *week = static_cast<std::uint8_t>(w);
    return true;
}
