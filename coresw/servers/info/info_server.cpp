// The info server's requests, its queue of requests that wait for the remote
// information peer or the self-test server, and its field-test items.
#include "info_server.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "hw_ad.h"
#include "hw_lcd.h"
#include "hw_st.h"
#include "info_settings.h"
#include "language_pack.h"
#include "mon_ftd.h"
#include "mon_id.h"
#include "mon_prod.h"
#include "os_mem.h"
#include "prod_info.h"
#include "SimTrace.h"

const char INFO_VERSION_TEXT[] = "V 7.40p\n18-12-26\nNHX-6\n(c) Velto";

namespace {

using Bytes = std::vector<std::uint8_t>;
using Text = std::vector<char>;  // zero included

// ---- Product data records ----

constexpr char kM[10] = "000000000";
constexpr char kSeven[8] = "0000000";
constexpr char kQ[6] = "00000";
constexpr char kVersion[5] = "0000";
constexpr char kY[16] = "000000000000000";
constexpr std::uint8_t kZero[1] = {0};

}  // namespace

// Rows by record number: 3 M, 4 N, 5 O, 6 P, 7 Q, 8 R, 9 I, 10 J, 11 Y,
// 12 the `\` text (none until written), 13 its length, 14 the `^` letter,
// 15 the production record (none until written).
namespace {
const pmm_defrec_default kRecordDefaults[16] = {
    {nullptr, 0}, {nullptr, 0},   {nullptr, 0},   {kM, 10},
    {kSeven, 8},  {kSeven, 8},    {kSeven, 8},    {kQ, 6},
    {kSeven, 8},  {kVersion, 5},  {kVersion, 5},  {kY, 16},
    {nullptr, 0}, {kZero, 1},     {kZero, 1},     {nullptr, 0},
};
}  // namespace

const pmm_defrec_set info_product_record_set = {
    0, nullptr, kRecordDefaults, 16, PMM_DEFREC_NO_MARKER, 4, 0, INFO_SERVER_OBJECT, INFO_SERVER_RESOURCE, 0, {0, 0}};

std::uint8_t info_remote_resource(std::uint8_t clock_mode) {
    switch (clock_mode) {
        case 1:
        case 5: return 0xF1;
        case 6: return 0xF8;
        default: return 0;
    }
}

namespace {

// 0 read, 1 not.
std::uint8_t RecordRead(std::uint8_t r, void* buffer, std::uint32_t size) {
    return pmm_defrec_read(&info_product_record_set, INFO_PRODUCT_KEY + r, -1, static_cast<std::int32_t>(size),
                           buffer) == 0
               ? 0
               : 1;
}
std::uint8_t RecordWrite(std::uint8_t r, const void* data, std::uint32_t size) {
    void* block = os_block_alloc(size ? size : 1);
    if (!block) return 1;
    std::memcpy(block, data, size);
    return pmm_defrec_write(&info_product_record_set, INFO_PRODUCT_KEY + r, -1, static_cast<std::int32_t>(size),
                            block) == 0
               ? 0
               : 1;
}

// ---- Ports ----

void NoReply(void*, const std::uint8_t*, std::uint32_t) {}
void NoIndicate(const std::uint8_t*, std::uint32_t) {}
int NoSend(std::uint8_t, const std::uint8_t*, std::uint32_t) { return -6; }
void* NoKeep(void* p) { return p; }
void NoRelease(void*) {}
void NoTimerStart(std::uint8_t, std::uint16_t) {}
void NoTimerStop(std::uint8_t) {}
std::uint8_t NoClock() { return 0; }
const InfoServerPorts kNoPorts = {NoReply, NoIndicate, NoSend, NoKeep, NoRelease, NoTimerStart, NoTimerStop, NoClock};
const InfoServerPorts* g_ports = &kNoPorts;

// ---- State ----

constexpr std::uint8_t kWaitT = 0x20, kWaitU = 0x40, kWaitS = 0x80;
enum class Kind : std::uint8_t { kVersion, kProduct, kFieldTest };

struct Entry {
    bool used = false;
    void* proxy = nullptr;
    std::uint8_t tid = 0;
    std::uint8_t message = 0;
    std::uint8_t sequence = 0;
    std::uint8_t waits = 0;
    Kind kind = Kind::kVersion;
    std::uint16_t mask = 0;
    std::uint32_t order = 0;
    Bytes request;  // a field-test request's copy
};

struct State {
    std::array<Entry, INFO_QUEUE_SIZE> queue;
    std::uint32_t order = 0;
    std::uint8_t sequence = 0;
    bool t_cached = false, u_cached = false;
    Text t, u;
    std::uint8_t s_value = 0;
    MonFtdEngine* engine = nullptr;
};
State g;

void Reply(void* to, const Bytes& b) {
    if (!b.empty()) g_ports->reply(to, b.data(), static_cast<std::uint32_t>(b.size()));
}

std::uint8_t NextSequence() {
    g.sequence = static_cast<std::uint8_t>(g.sequence % 255 + 1);
    return g.sequence;
}

// ---- Sub-blocks ----

// {tag, length, 0, n, data, zero padding to a multiple of 4}.
void PutItem(Bytes& out, std::uint8_t tag, const std::uint8_t* data, std::uint32_t n) {
    const std::uint32_t pad = n % 4 ? 4 - n % 4 : 0;
    out.push_back(tag);
    out.push_back(static_cast<std::uint8_t>(4 + n + pad));
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data, data + n);
    out.insert(out.end(), pad, 0);
}
void PutText(Bytes& out, std::uint8_t tag, const Text& text) {
    PutItem(out, tag, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
}

Text MakeText(const char* s, std::size_t n) {
    Text t(s, s + n);
    t.push_back(0);
    return t;
}
Text MakeText(const std::string& s) { return MakeText(s.data(), s.size()); }

// A record's text: the bytes before the first zero (or all of them).
bool RecordText(std::uint8_t r, std::uint32_t size, Text& out) {
    char buffer[16] = {};
    if (size > sizeof buffer || RecordRead(r, buffer, size) != 0) return false;
    out = MakeText(buffer, strnlen(buffer, size));
    return true;
}

// ---- Texts ----

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(*p);
        }
    }
    lines.push_back(line);
    return lines;
}

// The version text with its third line replaced by product item 8.
Text VersionH() {
    const char* type = nullptr;
    const std::uint16_t length = prod_info_string_get(PROD_INFO_TYPE, &type);
    std::vector<std::string> lines = Lines(INFO_VERSION_TEXT);
    if (type && length > 0 && lines.size() >= 3) {
        lines[2] = std::string(type, strnlen(type, length));
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
        if (joined.size() + 1 < 60) return MakeText(joined);
    }
    return MakeText(std::string(INFO_VERSION_TEXT));
}

Text Decimal(std::uint32_t value) {
    char buffer[16];
    const std::uint32_t n = mon_num_to_text(value, 10, 0, buffer);
    return MakeText(buffer, n);
}

// The language pack's version: the first entry's key up to 36 bytes (ending
// before a 0xFF byte), its last byte replaced by a newline, then up to 4
// bytes of the entry's data (ending before a 0xFF byte).
bool LanguagePackVersion(std::string& out) {
    const char* key = ppm_get_entry(0);
    const char* data = ppm_get_entry_data(0);
    if (!key || !data) return false;
    PPM_CURSOR cursor{};
    if (!ppm_next_section(&cursor, nullptr, PPM_ID_NEXT, 0)) return false;
    std::string text;
    for (std::size_t i = 0; i < PPM_VERSION_SIZE && static_cast<std::uint8_t>(key[i]) != 0xFF && key[i]; ++i)
        text.push_back(key[i]);
    if (text.empty()) return false;
    text.back() = '\n';
    for (std::size_t i = 0; i < PPM_VARIANT_SIZE && static_cast<std::uint8_t>(data[i]) != 0xFF && data[i]; ++i)
        text.push_back(data[i]);
    out = text;
    return true;
}

std::string Strip(const std::string& s, const char* drop) {
    std::string out;
    for (char c : s)
        if (!std::strchr(drop, c)) out.push_back(c);
    return out;
}

// ---- Production data (0x00) ----

Bytes ProductionData(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    auto fail = [tid](std::uint8_t status) { return Bytes{tid, INFO_PRODUCTION_DATA_READ_RESP, status, 0}; };
    if (n < 3) return fail(1);
    const std::uint8_t asked = p[2];
    std::uint8_t letter = asked;
    if (asked == ']' || asked == '^') {
        std::uint8_t stored = 0;
        if (RecordRead(14, &stored, 1) == 0) letter = stored;
    }
    if (letter < 'A' || letter > 'Z') return fail(2);
    std::uint8_t field[16];
    mon_prod_identity_fetch(field);
    const bool imei = (field[7] >> 4) == 0xF;
    const std::uint8_t* serial = (field[7] >> 4) == 0xE ? field : (field[15] >> 4) == 0xE ? field + 8 : nullptr;
    std::uint8_t data[16] = {};
    std::uint32_t length = 0;
    switch (letter) {
        case 'A':
            if (!imei) return fail(2);
            if (field[2] == 0xFF) {
                for (int i = 0; i < 15; ++i) data[i] = static_cast<std::uint8_t>('0' + (field[i] >> 4));
                data[15] = 0;
            } else {
                mon_id_imei_text(reinterpret_cast<char*>(data), field);
            }
            length = 16;
            break;
        case 'B':
            if (!imei) return fail(2);
            mon_id_imei_packed(data, field);
            length = 8;
            break;
        case 'C':
            if (!imei) return fail(2);
            mon_id_imeisv_packed(data, field);
            length = 9;
            break;
        case 'D': {
            if (!serial) return fail(2);
            std::uint8_t value[4];
            std::memcpy(value, serial, 4);
            mon_id_serial_text_long(reinterpret_cast<char*>(data), value);
            length = 12;
            break;
        }
        case 'E':
            if (!serial) return fail(2);
            mon_id_copy4(data, serial);
            length = 4;
            break;
        case 'F':
            mon_id_fixed_value(data);
            length = 8;
            break;
        case 'V':
            if (!serial) return fail(2);
            mon_id_serial_text_short(reinterpret_cast<char*>(data), serial + 4);
            length = 9;
            break;
        case 'Z':
            if (!serial) return fail(2);
            mon_id_copy3(data, serial + 4);
            length = 3;
            break;
        default: return fail(2);
    }
    Bytes out = {tid, INFO_PRODUCTION_DATA_READ_RESP, 0, 1};
    if (asked == ']') {
        out[3] = 2;
        out.insert(out.end(), {'^', 4, letter, 0});
        PutItem(out, ']', data, length);
    } else if (asked == '^') {
        const std::uint32_t m = length + (letter == 'A' ? 0 : 1);
        const std::uint32_t size = (4 + m + 3) & ~3u;
        out.insert(out.end(), {'c', static_cast<std::uint8_t>(size), letter, static_cast<std::uint8_t>(m)});
        out.insert(out.end(), data, data + length);
        out.resize(4 + size, 0);
    } else {
        PutItem(out, letter, data, length);
    }
    return out;
}

// ---- Versions (0x07, 0x09) ----

bool VersionItem(std::uint16_t bit, Text& out) {
    switch (bit) {
        case INFO_VERSION_H: out = VersionH(); return true;
        case INFO_VERSION_I: return RecordText(9, 5, out);
        case INFO_VERSION_J: return RecordText(10, 5, out);
        case INFO_VERSION_K: out = Decimal(hw_version_get(1)); return true;
        case INFO_VERSION_L: out = Decimal(hw_version_get(0)); return true;
        case INFO_VERSION_T:
            if (!g.t_cached) return false;
            out = g.t;
            return true;
        case INFO_VERSION_U:
            if (!g.u_cached) return false;
            out = g.u;
            return true;
        case INFO_VERSION_W: {
            const hw_lcd_info* info = hw_lcd_lds172_driver.info ? hw_lcd_lds172_driver.info() : nullptr;
            if (!info || !info->name) return false;
            out = MakeText(std::string(info->name));
            return true;
        }
        case INFO_VERSION_X: {
            std::string text;
            if (!LanguagePackVersion(text)) return false;
            out = MakeText(text);
            return true;
        }
        default: return false;
    }
}

constexpr char kVersionTags[] = "HIJKLTUWX";

Bytes VersionAnswer(std::uint8_t tid, std::uint16_t mask) {
    const Bytes fail = {tid, INFO_VERSION_READ_RESP, 1, 0};
    // Bits above X are ignored; a mask with none below them fails.
    if ((mask & 0x1FF) == 0) return fail;
    Bytes out = {tid, INFO_VERSION_READ_RESP, 0, 0};
    for (unsigned i = 0; i < 9; ++i) {
        const auto bit = static_cast<std::uint16_t>(1u << i);
        if (!(mask & bit)) continue;
        Text text;
        if (!VersionItem(bit, text) || text.size() > 240) return fail;
        PutText(out, static_cast<std::uint8_t>(kVersionTags[i]), text);
        ++out[3];
    }
    return out;
}

Bytes VersionWrite(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    auto answer = [tid](std::uint8_t status) { return Bytes{tid, INFO_VERSION_WRITE_RESP, status}; };
    if (n < 4 || p[3] == 0) return answer(1);
    std::uint32_t at = 4;
    for (unsigned i = 0; i < p[3]; ++i) {
        if (at + 4 > n) return answer(1);
        const std::uint8_t tag = p[at];
        const std::uint8_t size = p[at + 1];
        if ((tag != 'I' && tag != 'J') || size < 4) return answer(1);
        // The text with its zero inside the item and the payload, at most 4
        // characters.
        const std::uint32_t end = std::min<std::uint32_t>(n, at + size);
        std::uint32_t len = 0;
        while (at + 4 + len < end && p[at + 4 + len]) ++len;
        if (at + 4 + len >= end || len > 4) return answer(1);
        char record[5] = {};
        std::memcpy(record, p + at + 4, len);
        const std::uint8_t status = RecordWrite(tag == 'I' ? 9 : 10, record, sizeof record);
        if (status) return answer(status);
        at += size;
    }
    return answer(0);
}

// ---- Product info (0x0B, 0x0D) ----

struct ProductItem {
    std::uint16_t bit;
    char tag;
    std::uint8_t record;
    std::uint8_t size;
};
// In answer order.
constexpr ProductItem kProductItems[] = {
    {0x200, '^', 14, 1}, {0x001, 'M', 3, 10}, {0x002, 'N', 4, 8}, {0x004, 'P', 6, 8},  {0x008, 'O', 5, 8},
    {0x010, 'Q', 7, 6},  {0x020, 'R', 8, 8},  {0x040, 'S', 0, 0}, {0x080, 'Y', 11, 16}, {0x100, '\\', 12, 0},
};

Bytes ProductAnswer(std::uint8_t tid, std::uint16_t mask) {
    const Bytes fail = {tid, INFO_PRODUCT_INFO_READ_RESP, 1, 0};
    if (mask == 0) return fail;
    if ((mask & 0x3FF) == 0) return Bytes{tid, INFO_PRODUCT_INFO_READ_RESP, 2, 0};
    Bytes out = {tid, INFO_PRODUCT_INFO_READ_RESP, 0, 0};
    for (const ProductItem& item : kProductItems) {
        if (!(mask & item.bit)) continue;
        if (item.tag == '^') {
            std::uint8_t letter = 0;
            if (RecordRead(14, &letter, 1)) return fail;
            out.insert(out.end(), {'^', 4, letter, 0});
        } else if (item.tag == 'S') {
            out.insert(out.end(), {'S', 12, g.s_value, 0x74, 0, 0, 0, 0x17, 0, 0, 0, 0});
        } else if (item.tag == '\\') {
            std::uint8_t length = 0;
            if (RecordRead(13, &length, 1)) return fail;
            std::uint8_t text[255];
            if (length && RecordRead(12, text, length)) return fail;
            PutItem(out, '\\', text, length);
        } else {
            Text text;
            if (!RecordText(item.record, item.size, text)) return fail;
            PutText(out, static_cast<std::uint8_t>(item.tag), text);
        }
        ++out[3];
    }
    return out;
}

struct WriteRule {
    char tag;
    std::uint8_t record;
    std::uint8_t characters;
    std::uint8_t next;
};
constexpr WriteRule kWriteRules[] = {{'M', 3, 9, 16}, {'N', 4, 7, 12}, {'O', 5, 7, 12}, {'P', 6, 7, 12},
                                     {'R', 8, 7, 12}, {'Q', 7, 5, 12}, {'Y', 11, 15, 20}};

Bytes ProductWrite(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    auto answer = [tid](std::uint8_t status) { return Bytes{tid, INFO_PRODUCT_INFO_WRITE_RESP, status}; };
    if (n < 4 || p[3] == 0) return answer(1);
    std::uint32_t at = 4;
    for (unsigned i = 0; i < p[3]; ++i) {
        if (at + 4 > n) return answer(1);
        const std::uint8_t tag = p[at];
        std::uint8_t status = 1;
        std::uint32_t next = 0;
        if (tag == '\\') {
            const std::uint8_t size = p[at + 1];
            const std::uint8_t length = p[at + 3];
            if (size < 4 || 4u + length > size || at + 4 + length > n) return answer(1);
            status = RecordWrite(13, &length, 1);
            if (!status && length) status = RecordWrite(12, p + at + 4, length);
            next = size;
        } else if (tag == '^') {
            if (p[at + 1] != 4) return answer(1);
            status = RecordWrite(14, p + at + 2, 1);
            next = 4;
        } else {
            const WriteRule* rule = nullptr;
            for (const WriteRule& r : kWriteRules)
                if (r.tag == tag) rule = &r;
            if (!rule) return answer(1);
            // Exactly the rule's characters, then the zero, inside the payload.
            const std::uint32_t zero = at + 4 + rule->characters;
            if (zero >= n || p[zero] != 0) return answer(1);
            for (std::uint32_t k = at + 4; k < zero; ++k)
                if (p[k] == 0) return answer(1);
            status = RecordWrite(rule->record, p + at + 4, rule->characters + 1u);
            next = rule->next;
        }
        if (status) return answer(status);
        at += next;
    }
    return answer(0);
}

// ---- Production record (0x11, 0x13) ----

std::uint16_t Sum14(const std::uint8_t* r) {
    std::uint16_t sum = 0;
    for (int i = 0; i < 14; ++i) sum = static_cast<std::uint16_t>(sum + r[i]);
    return sum;
}

// The record unscrambled passes its check.
bool RecordChecks(const std::uint8_t* record) {
    std::uint8_t copy[16];
    std::memcpy(copy, record, 16);
    if (mon_prod_scramble(copy, 16) != 1) return false;
    return Sum14(copy) == (copy[14] | copy[15] << 8);
}

Bytes RecordRead15(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    const Bytes fail = {tid, INFO_PRODUCTION_RECORD_READ_RESP, 1, 0};
    if (n < 3) return fail;
    if (p[2] == 1) {
        std::uint8_t record[16];
        if (RecordRead(15, record, 16) || !RecordChecks(record)) return fail;
        mon_prod_scramble(record, 16);
        Bytes out = {tid, INFO_PRODUCTION_RECORD_READ_RESP, 0, 1, 1, 20, 0, 0};
        // Two 32-bit values, 6 bytes, a 16-bit value: little-endian stored.
        for (int i = 3; i >= 0; --i) out.push_back(record[i]);
        for (int i = 7; i >= 4; --i) out.push_back(record[i]);
        out.insert(out.end(), record + 8, record + 14);
        out.push_back(record[15]);
        out.push_back(record[14]);
        return out;
    }
    if (p[2] == 2) {
        std::uint8_t info[22];
        mon_prod_info_record(info);
        Bytes out = {tid, INFO_PRODUCTION_RECORD_READ_RESP, 0, 1, 2, 28, 0, 0};
        out.insert(out.end(), info, info + 22);
        out.insert(out.end(), {0, 0});
        return out;
    }
    return Bytes{tid, INFO_PRODUCTION_RECORD_READ_RESP, 2, 0};
}

Bytes RecordWrite15(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    auto answer = [tid](std::uint8_t status) { return Bytes{tid, INFO_PRODUCTION_RECORD_WRITE_RESP, status, 0}; };
    if (n < 4 || p[3] == 0) return answer(1);
    for (unsigned i = 0; i < p[3]; ++i) {
        const std::uint32_t at = 4 + 20 * i;
        if (at + 20 > n || p[at] != 3) return answer(2);
        const std::uint8_t* f = p + at + 4;
        std::uint8_t record[16];
        for (int k = 0; k < 4; ++k) record[k] = f[3 - k];
        for (int k = 0; k < 4; ++k) record[4 + k] = f[7 - k];
        std::memcpy(record + 8, f + 8, 6);
        record[14] = f[15];
        record[15] = f[14];
        if (!RecordChecks(record)) return answer(1);
        if (RecordWrite(15, record, 16)) return answer(1);
    }
    return answer(0);
}

// ---- Product name (0x15) ----

Bytes ProductName(const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    const std::uint8_t k = n >= 3 ? p[2] : 0;
    const char* text = nullptr;
    const std::uint16_t length = k >= 1 && k <= 7 ? prod_info_string_get(static_cast<std::uint8_t>(k - 1), &text) : 0;
    if (!text || length == 0) return Bytes{tid, INFO_PRODUCT_NAME_READ_RESP, 2, 0};
    const unsigned pad = 4 - (length + 1u) % 4;
    Bytes out = {tid, INFO_PRODUCT_NAME_READ_RESP, 0, 1, k, static_cast<std::uint8_t>(length + pad + 4), 0,
                 static_cast<std::uint8_t>(length)};
    out.insert(out.end(), text, text + length);
    out.insert(out.end(), pad, 0);
    return out;
}

// ---- Common messages ----

constexpr std::uint8_t kVersionHeader[] = {2, 23, 0, 2, 12, 23, 12};
constexpr char kBanner[] = "INFO Server";

Bytes NotIdentified(std::uint8_t tid, std::uint8_t id, std::uint8_t sub) {
    return Bytes{tid, INFO_COMMON_MSG, 1, id, 0, sub, 0, 0};
}

// ---- The queue ----

void Release(Entry& e, std::size_t slot) {
    g_ports->timer_stop(static_cast<std::uint8_t>(INFO_TIMER_QUEUE_FIRST + slot));
    if (e.proxy) g_ports->release(e.proxy);
    e = Entry{};
}

void AnswerEntry(Entry& e) {
    switch (e.kind) {
        case Kind::kVersion: Reply(e.proxy, VersionAnswer(e.tid, e.mask)); break;
        case Kind::kProduct:
            // Still waiting for the self-test value: no answer came.
            Reply(e.proxy, e.waits & kWaitS ? Bytes{e.tid, INFO_PRODUCT_INFO_READ_RESP, 1, 0}
                                            : ProductAnswer(e.tid, e.mask));
            break;
        case Kind::kFieldTest:
            if (g.engine)
                mon_ftd_data_req(g.engine, e.request.data(), static_cast<std::uint32_t>(e.request.size()), e.proxy);
            break;
    }
}

// A free slot, or -1.
int FreeSlot() {
    for (std::size_t i = 0; i < g.queue.size(); ++i)
        if (!g.queue[i].used) return static_cast<int>(i);
    return -1;
}

Entry& Queue(int slot, void* sender, std::uint8_t tid, std::uint8_t message, Kind kind) {
    Entry& e = g.queue[static_cast<std::size_t>(slot)];
    e = Entry{};
    e.used = true;
    e.proxy = sender ? g_ports->keep(sender) : nullptr;
    e.tid = tid;
    e.message = message;
    e.kind = kind;
    e.sequence = NextSequence();
    e.order = ++g.order;
    return e;
}

// Asks the remote peer for the texts of `missing` (kWaitT, kWaitU); the
// texts asked (none when there is no peer or nothing serves it).
std::uint8_t AskRemote(std::uint8_t missing) {
    const std::uint8_t peer = info_remote_resource(g_ports->clock_mode());
    if (peer == 0) return 0;
    std::uint8_t asked = 0;
    if (missing & kWaitU) {
        const std::uint8_t request[] = {INFO_REMOTE_TID_U, INFO_REMOTE_REQ, 1};
        if (g_ports->send(peer, request, sizeof request) == 0) asked |= kWaitU;
    }
    if (missing & kWaitT) {
        const std::uint8_t request[] = {INFO_REMOTE_TID_T, INFO_REMOTE_REQ, 2};
        if (g_ports->send(peer, request, sizeof request) == 0) asked |= kWaitT;
    }
    return asked;
}

// Queues a request that needs the remote texts `missing`; false when it is to
// be answered now (no room, no peer).
bool QueueForRemote(void* sender, std::uint8_t tid, std::uint8_t message, Kind kind, std::uint8_t missing,
                    std::uint16_t mask, const std::uint8_t* request, std::uint32_t length) {
    const int slot = FreeSlot();
    if (slot < 0) return false;
    const std::uint8_t asked = AskRemote(missing);
    if (!asked) return false;
    Entry& e = Queue(slot, sender, tid, message, kind);
    e.waits = asked;
    e.mask = mask;
    if (kind == Kind::kFieldTest) e.request.assign(request, request + length);
    g_ports->timer_start(static_cast<std::uint8_t>(INFO_TIMER_QUEUE_FIRST + slot), INFO_REMOTE_WAIT_TICKS);
    return true;
}

// Entries whose waits are over are answered in the order they came.
void AnswerDone() {
    for (;;) {
        int best = -1;
        for (std::size_t i = 0; i < g.queue.size(); ++i) {
            const Entry& e = g.queue[i];
            if (e.used && e.waits == 0 && (best < 0 || e.order < g.queue[static_cast<std::size_t>(best)].order))
                best = static_cast<int>(i);
        }
        if (best < 0) return;
        Entry& e = g.queue[static_cast<std::size_t>(best)];
        AnswerEntry(e);
        Release(e, static_cast<std::size_t>(best));
    }
}

void RemoteAnswer(const std::uint8_t* p, std::uint32_t n) {
    if (n < 3 || 3u + p[2] > n || (p[0] != INFO_REMOTE_TID_T && p[0] != INFO_REMOTE_TID_U)) {
        SimWarning("info server: a remote answer of %u bytes dropped", static_cast<unsigned>(n));
        return;
    }
    const std::uint8_t* data = p + 3;
    const std::uint8_t count = p[2];
    std::uint8_t which;
    if (p[0] == INFO_REMOTE_TID_T) {
        which = kWaitT;
        if (!g.t_cached) {
            g.t = info_text_t(data, count);
            g.t_cached = true;
        }
    } else {
        which = kWaitU;
        if (!g.u_cached) {
            g.u = MakeText(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), count));
            g.u_cached = true;
        }
    }
    for (Entry& e : g.queue)
        if (e.used) e.waits = static_cast<std::uint8_t>(e.waits & ~which);
    AnswerDone();
}

void SelfTestAnswer(const std::uint8_t* p, std::uint32_t n) {
    if (n < 3) {
        SimWarning("info server: a self-test answer of %u bytes dropped", static_cast<unsigned>(n));
        return;
    }
    g.s_value = p[2];
    for (Entry& e : g.queue)
        if (e.used && e.kind == Kind::kProduct && e.sequence == p[0]) e.waits = static_cast<std::uint8_t>(e.waits & ~kWaitS);
    AnswerDone();
}

void VersionRead(void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    if (n < 4) return Reply(sender, Bytes{tid, INFO_VERSION_READ_RESP, 1, 0});
    const auto mask = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    std::uint8_t missing = 0;
    if ((mask & INFO_VERSION_T) && !g.t_cached) missing |= kWaitT;
    if ((mask & INFO_VERSION_U) && !g.u_cached) missing |= kWaitU;
    if (missing && QueueForRemote(sender, tid, p[1], Kind::kVersion, missing, mask, nullptr, 0)) return;
    Reply(sender, VersionAnswer(tid, mask));
}

void ProductRead(void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    if (n < 4) return Reply(sender, Bytes{tid, INFO_PRODUCT_INFO_READ_RESP, 1, 0});
    const auto mask = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    if (!(mask & INFO_PRODUCT_S)) return Reply(sender, ProductAnswer(tid, mask));
    const int slot = FreeSlot();
    if (slot < 0) return Reply(sender, Bytes{tid, INFO_PRODUCT_INFO_READ_RESP, 1, 0});
    Entry& e = Queue(slot, sender, tid, p[1], Kind::kProduct);
    e.waits = kWaitS;
    e.mask = mask;
    const std::uint8_t request[] = {e.sequence, 0x02, 1};
    if (g_ports->send(INFO_SELF_TEST_RESOURCE, request, sizeof request) != 0) {
        // No self-test server: answered now, as with no room.
        Reply(sender, Bytes{tid, INFO_PRODUCT_INFO_READ_RESP, 1, 0});
        Release(e, static_cast<std::size_t>(slot));
        return;
    }
    g_ports->timer_start(static_cast<std::uint8_t>(INFO_TIMER_QUEUE_FIRST + slot), INFO_REMOTE_WAIT_TICKS);
}

void FieldTest(void* sender, const std::uint8_t* p, std::uint32_t n) {
    if (!g.engine) return;
    if (!g.u_cached && n >= 4) {
        bool wants_u = false;
        for (std::uint32_t i = 0; i < p[3] && 4 + 2 * i + 1 < n; ++i)
            if ((p[4 + 2 * i] << 8 | p[5 + 2 * i]) == 0x0104) wants_u = true;
        if (wants_u && QueueForRemote(sender, p[0], p[1], Kind::kFieldTest, kWaitU, 0, p, n)) return;
    }
    mon_ftd_data_req(g.engine, p, n, sender);
}

void Common(void* sender, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    if (n < 3) return Reply(sender, NotIdentified(tid, INFO_COMMON_MSG, 0));
    switch (p[2]) {
        case 1: return;
        case 2: {
            Bytes out = {tid, INFO_COMMON_MSG, 3};
            out.insert(out.end(), std::begin(kVersionHeader), std::end(kVersionHeader));
            out.insert(out.end(), kBanner, kBanner + sizeof kBanner);
            return Reply(sender, out);
        }
        case 18: return Reply(sender, Bytes{tid, INFO_COMMON_MSG, 19, 2, 1, 0, 0, 0});
        case 4: return FieldTest(sender, p, n);
        case 8:
            if (g.engine) mon_ftd_data_ind_req(g.engine, p, n, sender);
            return;
        default: return Reply(sender, NotIdentified(tid, INFO_COMMON_MSG, p[2]));
    }
}

void SendIndication() {
    Bytes ind = info_settings_indication();
    if (!ind.empty()) g_ports->indicate(ind.data(), static_cast<std::uint32_t>(ind.size()));
}

// ---- Field-test items ----

int FtdText(std::uint8_t* sb, std::uint32_t room, const Text& text) {
    const std::uint32_t n = std::min<std::uint32_t>(static_cast<std::uint32_t>(text.size()), std::min(room, 255u));
    sb[3] = static_cast<std::uint8_t>(n);
    std::memcpy(sb + 4, text.data(), n);
    return static_cast<int>(n);
}

int FtdValue(std::uint16_t id, std::uint8_t* sb, std::uint32_t room) {
    Text text;
    switch (id) {
        case 0x0101:
        case 0x0102:
        case 0x0103: {
            std::vector<char> t;
            if (!info_ftd_text(id, t)) return -1;
            return FtdText(sb, room, t);
        }
        case 0x0104:
            if (!g.u_cached) return -1;
            return FtdText(sb, room, g.u);
        case 0x0105: {
            const std::uint16_t v = hw_st_value_get();
            sb[4] = static_cast<std::uint8_t>(v >> 8);
            sb[5] = static_cast<std::uint8_t>(v);
            return 0;
        }
        case 0x0106:
            if (!RecordText(9, 5, text)) return -1;
            return FtdText(sb, room, text);
        case 0x0107: {
            PPM_CURSOR cursor{};
            const std::uint8_t* section = ppm_next_section(&cursor, nullptr, PPM_ID_TEXT, 0);
            if (!section) return -1;
            const char* name = reinterpret_cast<const char*>(section + 12);
            return FtdText(sb, room, MakeText(name, strnlen(name, 8)));
        }
        default: return -1;
    }
}

const MonFtdItem kFtdItems[] = {
    {0x0101, 8, 7, 0, FtdValue}, {0x0102, 8, 7, 0, FtdValue}, {0x0103, 8, 7, 0, FtdValue},
    {0x0104, 8, 7, 0, FtdValue}, {0x0105, 1, 7, 0, FtdValue}, {0x0106, 8, 7, 0, FtdValue},
    {0x0107, 8, 7, 0, FtdValue},
};

std::uint8_t VariantReader(std::uint8_t* value) { return info_settings_variant_read(value); }

}  // namespace

std::vector<char> info_text_t(const std::uint8_t* data, std::uint32_t n) {
    // Three digits a byte at most, and the zero.
    std::vector<char> out;
    out.reserve(3 * n + 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        char digits[4];
        const std::uint32_t k = mon_num_to_text(data[i], 10, 0, digits);
        if (k < 2) out.push_back('0');
        out.insert(out.end(), digits, digits + k);
    }
    out.push_back(0);
    return out;
}

bool info_ftd_text(std::uint16_t id, std::vector<char>& out) {
    const std::vector<std::string> lines = Lines(INFO_VERSION_TEXT);
    switch (id) {
        case 0x0101: out = MakeText(Strip(lines[0], " Vp")); return true;
        case 0x0102: {
            std::string x;
            if (!LanguagePackVersion(x)) return false;
            x = Strip(x, " Vp");
            out = MakeText(x.substr(0, x.find('\n')));
            return true;
        }
        case 0x0103:
            if (lines.size() < 2) return false;
            out = MakeText(Strip(lines[1], "-"));
            return true;
        default: return false;
    }
}

const MonFtdItem* info_ftd_items(std::uint16_t* count) {
    if (count) *count = static_cast<std::uint16_t>(std::size(kFtdItems));
    return kFtdItems;
}

void info_server_ports_set(const InfoServerPorts* ports) { g_ports = ports ? ports : &kNoPorts; }

void info_server_construct(MonFtdEngine* engine) {
    for (std::size_t i = 0; i < g.queue.size(); ++i)
        if (g.queue[i].used) Release(g.queue[i], i);
    g = State{};
    g.engine = engine;
    prod_info_variant_reader_set(VariantReader);
    info_settings_load();
}

void info_server_start() { SendIndication(); }

void info_server_deactivate() {
    g.t_cached = g.u_cached = false;
    g.t.clear();
    g.u.clear();
}

void info_server_finalise() {
    for (std::size_t i = 0; i < g.queue.size(); ++i)
        if (g.queue[i].used) Release(g.queue[i], i);
    g.engine = nullptr;
}

void info_server_queue_timer(std::uint8_t user) {
    if (user < INFO_TIMER_QUEUE_FIRST || user >= INFO_TIMER_QUEUE_FIRST + INFO_QUEUE_SIZE) return;
    const std::size_t slot = user - INFO_TIMER_QUEUE_FIRST;
    Entry& e = g.queue[slot];
    if (!e.used) return;
    // No answer within the bound: answered with what there is.
    AnswerEntry(e);
    Release(e, slot);
}

void info_server_message(void* sender, std::uint16_t key, const std::uint8_t* p, std::uint32_t n) {
    if (!p || n < 2) {
        SimWarning("info server: a message of %u bytes (key 0x%04X) dropped", static_cast<unsigned>(n), key);
        return;
    }
    const std::uint8_t peer = info_remote_resource(g_ports->clock_mode());
    if (peer && key == (peer << 8 | INFO_REMOTE_RESP)) return RemoteAnswer(p, n);
    if (key == (INFO_SELF_TEST_RESOURCE << 8 | 0x03)) return SelfTestAnswer(p, n);
    if (key >> 8 != INFO_SERVER_RESOURCE) return Reply(sender, NotIdentified(p[0], p[1], 0));
    switch (p[1]) {
        case INFO_PRODUCTION_DATA_READ_REQ: return Reply(sender, ProductionData(p, n));
        case INFO_SETTINGS_READ_REQ: return Reply(sender, info_settings_read(p, n));
        case INFO_SETTINGS_WRITE_REQ: {
            const Bytes answer = info_settings_write(p, n);
            Reply(sender, answer);
            if (answer.size() >= 3 && answer[2] == 0) SendIndication();
            return;
        }
        case INFO_VERSION_READ_REQ: return VersionRead(sender, p, n);
        case INFO_VERSION_WRITE_REQ: return Reply(sender, VersionWrite(p, n));
        case INFO_PRODUCT_INFO_READ_REQ: return ProductRead(sender, p, n);
        case INFO_PRODUCT_INFO_WRITE_REQ: return Reply(sender, ProductWrite(p, n));
        case INFO_SETTINGS_SELECT_REQ: return Reply(sender, info_settings_select(p, n));
        case INFO_PRODUCTION_RECORD_WRITE_REQ: return Reply(sender, RecordWrite15(p, n));
        case INFO_PRODUCTION_RECORD_READ_REQ: return Reply(sender, RecordRead15(p, n));
        case INFO_PRODUCT_NAME_READ_REQ: return Reply(sender, ProductName(p, n));
        case INFO_COMMON_MSG: return Common(sender, p, n);
        default: return Reply(sender, NotIdentified(p[0], p[1], 0));
    }
}

InfoServerView info_server_view() {
    InfoServerView v{};
    for (const Entry& e : g.queue) v.queued += e.used ? 1 : 0;
    v.sequence = g.sequence;
    v.t_cached = g.t_cached;
    v.u_cached = g.u_cached;
    v.t.assign(g.t.begin(), g.t.end());
    v.u.assign(g.u.begin(), g.u.end());
    v.s_value = g.s_value;
    return v;
}
