#include "time_text.h"

#include <cstring>

#include "SettingsItems.h"
#include "os_mem.h"
#include "text.h"
#include "text_ids.h"

namespace {

// A language text copied out of the shared text buffer.
struct LanguageText {
    ucs2_char units[24] = {};
    std::uint32_t length = 0;

    explicit LanguageText(std::uint16_t id) {
        const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
        while (t && t[length] != 0 && length + 1 < sizeof units / sizeof units[0]) {
            units[length] = t[length];
            ++length;
        }
        units[length] = 0;
    }
    ucs2_char at(std::uint32_t i) const { return i < length ? units[i] : 0; }
};

struct Writer {
    ucs2_char* out;
    std::uint32_t n = 0;
    void put(ucs2_char c) { out[n++] = c; }
    void put(const LanguageText& t) {
        for (std::uint32_t i = 0; i < t.length; ++i) put(t.units[i]);
    }
    void number(unsigned value, int digits) {
        ucs2_char buf[8];
        for (int i = digits - 1; i >= 0; --i) {
            buf[i] = text_digit_char(static_cast<std::uint8_t>(value % 10), text_current_language);
            value /= 10;
        }
        for (int i = 0; i < digits; ++i) put(buf[i]);
    }
    void dashes(int count) {
        for (int i = 0; i < count; ++i) put('-');
    }
    ucs2_char* done() {
        out[n] = 0;
        return out;
    }
};

ucs2_char* TextOrNew(ucs2_char* text, std::uint32_t units) {
    if (text) return text;
    return static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
}

bool IsM(ucs2_char c) { return c == 'M' || c == 'm'; }

std::uint8_t SeparatorCode(ucs2_char c) {
    switch (c) {
    case ' ': return DATE_SEP_SPACE;
    case '-': return DATE_SEP_DASH;
    case '.': return DATE_SEP_DOT;
    default: return DATE_SEP_SLASH;
    }
}

ucs2_char SeparatorChar(std::uint8_t code) {
    switch (code) {
    case DATE_SEP_DOT: return '.';
    case DATE_SEP_DASH: return '-';
    case DATE_SEP_SPACE: return ' ';
    default: return '/';
    }
}

// ---- The settings record ----

constexpr std::uint16_t kRecordSize = 20;

int RecordRead(std::uint8_t record[kRecordSize]) {
    std::uint8_t request[SETTINGS_REQUEST_SIZE] = {};
    const std::uint32_t item = TIME_SETTINGS_ITEM;
    const std::int16_t index = -1;
    std::memcpy(request, &item, sizeof item);
    std::memcpy(request + 4, &index, sizeof index);
    std::memcpy(request + 6, &kRecordSize, sizeof kRecordSize);
    if (settings_item_access(SETTINGS_OP_READ, request) != 0) return 1;
    std::memcpy(record, request + SETTINGS_REQUEST_DATA, kRecordSize);
    return 0;
}

// Changes `size` bytes at `offset` of the record and writes it. A record
// that does not exist yet starts from zeros.
int RecordChange(std::size_t offset, const void* bytes, std::size_t size) {
    std::uint8_t record[kRecordSize] = {};
    if (RecordRead(record) != 0) std::memset(record, 0, sizeof record);
    std::memcpy(record + offset, bytes, size);
    std::uint8_t request[SETTINGS_REQUEST_SIZE] = {};
    const std::uint32_t item = TIME_SETTINGS_ITEM;
    const std::int16_t index = -1;
    std::memcpy(request, &item, sizeof item);
    std::memcpy(request + 4, &index, sizeof index);
    std::memcpy(request + 6, &kRecordSize, sizeof kRecordSize);
    std::memcpy(request + SETTINGS_REQUEST_DATA, record, sizeof record);
    return settings_item_access(SETTINGS_OP_WRITE, request) != 0 ? 1 : 0;
}

int RecordPart(std::size_t offset, void* bytes, std::size_t size) {
    std::uint8_t record[kRecordSize];
    if (RecordRead(record) != 0) return 1;
    std::memcpy(bytes, record + offset, size);
    return 0;
}

}  // namespace

void time_clock_format_default(std::uint8_t* format) {
    const LanguageText clock(TXT_CLOCK_FORMAT);
    *format = clock.at(1) == 'h' ? TIME_CLOCK_12 : TIME_CLOCK_24;
}

void date_format_default(std::uint8_t* order, std::uint8_t* separator) {
    const LanguageText f(TXT_DATE_FORMAT);
    ucs2_char sep;
    if (IsM(f.at(0))) {
        *order = IsM(f.at(2)) ? DATE_ORDER_MDY_NAMED : DATE_ORDER_MDY;
        sep = IsM(f.at(2)) ? f.at(3) : f.at(2);
    } else if (f.at(0) == 'Y' || f.at(0) == 'y') {
        *order = DATE_ORDER_YMD;
        sep = f.at(4);
    } else {
        *order = IsM(f.at(6)) ? DATE_ORDER_DMY_NAMED : DATE_ORDER_DMY;
        sep = f.at(2);
    }
    *separator = SeparatorCode(sep);
}

ucs2_char* time_text_format(std::uint32_t packed_time, ucs2_char* text, std::uint8_t clock_format,
                            bool with_seconds, bool with_am_pm) {
    text = TextOrNew(text, TIME_TEXT_UNITS);
    if (!text) return nullptr;
    if (clock_format == TIME_CLOCK_DEFAULT) time_clock_format_default(&clock_format);
    unsigned hours = packed_time & 0xFF;
    const unsigned minutes = (packed_time >> 8) & 0xFF;
    const unsigned seconds = (packed_time >> 16) & 0xFF;
    const LanguageText hour_form(TXT_HOUR_FORMAT);
    const bool two_digit_hours = hour_form.at(0) == 'h' || hour_form.at(0) == 'H';
    const LanguageText separator(TXT_TIME_SEPARATOR);
    Writer w{text};
    if (hours > 23) {
        w.dashes(two_digit_hours ? 2 : 1);
        w.put(separator);
        w.dashes(2);
        if (with_seconds) {
            w.put(separator);
            w.dashes(2);
        }
        return w.done();
    }
    const bool twelve = clock_format == TIME_CLOCK_12;
    const bool morning = hours < 12;
    if (twelve) {
        if (hours == 0) hours = 12;
        if (hours > 12) hours -= 12;
    }
    w.number(hours, two_digit_hours || hours >= 10 ? 2 : 1);
    w.put(separator);
    w.number(minutes, 2);
    if (with_seconds) {
        w.put(separator);
        w.number(seconds, 2);
    }
    if (with_am_pm && twelve) w.put(LanguageText(morning ? TXT_TIME_AM : TXT_TIME_PM));
    return w.done();
}

ucs2_char* date_text_format(std::uint32_t packed_date, ucs2_char* text, std::uint8_t order, std::uint8_t separator) {
    text = TextOrNew(text, DATE_TEXT_UNITS);
    if (!text) return nullptr;
    if (order == DATE_ORDER_DEFAULT) date_format_default(&order, &separator);
    const unsigned year = packed_date & 0xFFFF;
    const unsigned month = (packed_date >> 16) & 0xFF;
    const unsigned day = (packed_date >> 24) & 0xFF;
    const ucs2_char sep = SeparatorChar(separator);
    const bool dashed = year > 9999;
    Writer w{text};
    if (!dashed && month > 12) {
        w.number(year, 4);
        return w.done();
    }
    const auto put_day = [&] { dashed ? w.dashes(2) : w.number(day, 2); };
    const auto put_month = [&] { dashed ? w.dashes(2) : w.number(month, 2); };
    const auto put_year = [&] { dashed ? w.dashes(4) : w.number(year, 4); };
    if (order == DATE_ORDER_MDY || order == DATE_ORDER_MDY_NAMED) {
        put_month();
        w.put(sep);
        put_day();
        w.put(sep);
        put_year();
    } else if (order == DATE_ORDER_YMD) {
        put_year();
        w.put(sep);
        put_month();
        w.put(sep);
        put_day();
    } else {
        put_day();
        w.put(sep);
        put_month();
        w.put(sep);
        put_year();
    }
    return w.done();
}

int time_format_setting_read(std::uint8_t bytes[3]) { return RecordPart(0, bytes, 3); }
int time_format_setting_write(const std::uint8_t bytes[3]) { return RecordChange(0, bytes, 3); }
int date_format_setting_read(std::uint8_t bytes[5]) { return RecordPart(3, bytes, 5); }
int date_format_setting_write(const std::uint8_t bytes[5]) { return RecordChange(3, bytes, 5); }
int time_setting_byte_read(std::uint8_t* byte) { return RecordPart(8, byte, 1); }
int time_setting_byte_write(std::uint8_t byte) { return RecordChange(8, &byte, 1); }

int time_source_read(std::uint8_t* source) { return RecordPart(8, source, 1); }

int time_source_write(std::uint8_t source) {
    std::uint8_t record[kRecordSize];
    if (RecordRead(record) != 0) return 1;
    return RecordChange(8, &source, 1);
}

int time_setting_pair_read(std::uint32_t* first, std::uint32_t* second) {
    std::uint32_t pair[2];
    if (RecordPart(12, pair, sizeof pair) != 0) return 1;
    *first = pair[0];
    *second = pair[1];
    return 0;
}

int time_setting_pair_write(std::uint32_t first, std::uint32_t second) {
    const std::uint32_t pair[2] = {first, second};
    return RecordChange(12, pair, sizeof pair);
}
