// The upper layer's dialling-number records, extension chains and BCD coding.
#include "upl_number.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_l2.h"
#include "sim_msg.h"
#include "upl_files.h"
#include "upl_service.h"
#include "upl_task.h"

namespace {

constexpr std::size_t kWorkBuffer = 200;
constexpr std::uint8_t kMaxRecord = 255;

// ---- The card operations of the card exchange ----

constexpr std::uint8_t kAbsolute = 4;  // READ and UPDATE RECORD mode

bool IsDf(std::uint16_t file) {
    const unsigned high = file >> 8;
    return high == 0x3F || high == 0x5F || high == 0x7F;
}

std::uint16_t CardSelect(void*, std::uint16_t file) {
    return IsDf(file) ? sim_cmd_select_df(file) : sim_cmd_select_ef(file);
}

// The answer 104 to the GET RESPONSE of an EF: the link layer's decoded
// response (sim_l2_answer_ef).
std::uint16_t CardEfInfo(void*, std::uint16_t* size, std::uint8_t* record_length) {
    void* answer = nullptr;
    const std::uint16_t code = sim_cmd_get_response(&answer);
    if (code == UPL_ANS_EF_RESPONSE && answer) {
        const auto* a = static_cast<const sim_l2_answer_ef*>(answer);
        *size = a->file_size;
        *record_length = a->bytes[SIM_L2_EF_RECORD_LENGTH];
    }
    if (answer) os_block_dealloc(answer);
    return code;
}

std::uint16_t CardReadRecord(void*, std::uint8_t record, std::uint8_t length, std::uint8_t* data, std::uint8_t* got) {
    void* answer = nullptr;
    const std::uint16_t code = sim_cmd_read_record(record, kAbsolute, length, &answer);
    *got = 0;
    if (code == UPL_ANS_RECORD && answer) {
        const auto* a = static_cast<const sim_l2_answer_data*>(answer);
        *got = std::min(a->length, length);
        std::memcpy(data, a->data ? a->data : a->bytes, *got);
    }
    if (answer) os_block_dealloc(answer);
    return code;
}

std::uint16_t CardUpdateRecord(void*, std::uint8_t record, std::uint8_t length, const std::uint8_t* data) {
    return sim_cmd_update_record(record, kAbsolute, length, data);
}

UplCardOps g_ops = upl_card_ops_default();
// The selection cache is the one the card commands keep.
std::uint16_t& g_df = sim_flags.current_df;
std::uint16_t& g_ef = sim_flags.current_ef;
UplExtFile g_ext[3] = {{UPL_EF_EXT1, 0, 0, 0, {}}, {UPL_EF_EXT2, 0, 0, 0, {}}, {UPL_EF_EXT3, 0, 0, 0, {}}};
UplGeometry g_msisdn{};
UplGeometry g_mailbox{};
bool g_fdn_known = false;
std::uint8_t g_adn_under_fdn = 0;
// SDN initialisation: 0 not started, else the scan position + 1.
bool g_sdn_started = false;
std::uint8_t g_sdn_position = 0;

// The information numbers: the record geometry, the level table
// (os_block_alloc'd once the job has read the geometry) and the next record
// the job reads.
struct InfoNumbers {
    std::uint8_t count;
    std::uint8_t record_length;
    std::uint8_t next;
    std::uint8_t* levels;
};
InfoNumbers g_info{};

std::uint16_t Select(std::uint16_t file) {
    return g_ops.select ? g_ops.select(g_ops.context, file) : UPL_ANS_NONE;
}

std::uint16_t EfInfo(std::uint16_t* size, std::uint8_t* record_length) {
    *size = 0;
    *record_length = 0;
    return g_ops.ef_info ? g_ops.ef_info(g_ops.context, size, record_length) : UPL_ANS_NONE;
}

// READ RECORD of `length` bytes into `data`; bytes the card did not send
// read as 0xFF.
std::uint16_t ReadRecord(std::uint16_t record, std::uint8_t length, std::uint8_t* data) {
    std::memset(data, 0xFF, length);
    if (record == 0 || record > kMaxRecord || !g_ops.read_record) return UPL_ANS_NONE;
    std::uint8_t got = 0;
    const std::uint16_t code = g_ops.read_record(g_ops.context, static_cast<std::uint8_t>(record), length, data, &got);
    if (code == UPL_ANS_RECORD && got < length) std::memset(data + got, 0xFF, length - got);
    return code;
}

std::uint16_t UpdateRecord(std::uint16_t record, std::uint8_t length, const std::uint8_t* data) {
    if (record == 0 || record > kMaxRecord || !g_ops.update_record) return UPL_ANS_NONE;
    return g_ops.update_record(g_ops.context, static_cast<std::uint8_t>(record), length, data);
}

// The BCD digit table.
constexpr char kDigits[] = "0123456789*#p?e";

int Nibble(char c) {
    if (c == 0) return 15;
    for (int i = 0; i < 15; ++i)
        if (kDigits[i] == c) return i;
    return -1;
}

bool IsStarHash(char c) { return c == '*' || c == '#'; }
bool IsDigitOrWild(char c) { return (c >= '0' && c <= '9') || c == '?'; }

// A number part {length, TON/NPI, digit bytes} as text, through the
// network library's dial string decoder: digits low nibble first up to a
// filler, with the '+' of an international number in front, or after a
// leading service code.
std::size_t DecodeNumber(const std::uint8_t* part, char* text) {
    gsm_ucs2 wide[24];
    const std::uint16_t n = gsm_bcd_to_dial_string(part, wide, sizeof wide / sizeof *wide);
    for (std::uint16_t i = 0; i < n; ++i) text[i] = static_cast<char>(wide[i]);
    text[n] = 0;
    return n;
}

// Marks a record in use: the free count drops when it was not in use.
void MarkUsed(UplExtFile& ext, std::uint8_t id) {
    if (id == 0 || id > ext.count) return;
    if (ext.usage[id] != UPL_EXT_USED && ext.usage[id] != UPL_EXT_SCANNED && ext.free >= 1 && ext.free <= ext.count)
        --ext.free;
    ext.usage[id] = UPL_EXT_USED;
}

bool ValidId(const UplExtFile& ext, std::uint8_t id) { return id != 0xFF && id != 0 && id <= ext.count; }

std::uint16_t MaxNumberLength(const UplExtFile& ext) { return static_cast<std::uint16_t>(ext.free * 20 + 21); }

void SetMaxNumberLength(SimDialSize* size, const UplExtFile& ext) {
    os_irq_disable();
    size->max_number_len = MaxNumberLength(ext);
    os_irq_enable();
}

SimDialSize* AdnSize() { return &sim_cache_record()->items.adn_size; }
SimDialSize* FdnSize() { return &sim_cache_record()->items.fdn_size; }
SimSdnSize* SdnSize() { return &sim_cache_record()->items.sdn_size; }

// DF TELECOM and `ef` selected.
bool SelectTelecom(std::uint16_t ef) {
    return upl_df_select(UPL_DF_TELECOM) == UPL_DF_SELECTED && upl_ef_select(ef) == UPL_EF_SELECTED;
}

// Copies text into a buffer of `size` bytes; false when it did not fit.
bool CopyText(char* out, std::size_t size, const char* text, std::size_t length) {
    if (size == 0) return length == 0;
    const std::size_t n = length < size ? length : size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    return n == length;
}

// The alpha identifier of a record (its first `alpha_len` bytes), copied
// with the GSM helper for `max` bytes.
void AlphaCopy(std::uint8_t* out, const std::uint8_t* record, std::uint8_t alpha_len, std::uint16_t max) {
    if (!out) return;
    if (max > alpha_len) max = alpha_len;
    gsm_alpha_id_copy(out, record, max);
}

// Kinds of the two phonebook files that have an extension file.
struct DialFile {
    std::uint16_t ef;
    UplExtKind ext;
    SimDialSize* (*size)();
};
const DialFile kAdn{UPL_EF_ADN, UPL_EXT1, AdnSize};
const DialFile kFdn{UPL_EF_FDN, UPL_EXT2, FdnSize};

enum class DialReadKind { kRead, kTruncated, kEmpty, kFailed };

DialReadKind DialReadRecord(const DialFile& f, std::uint16_t index, char* number, std::uint8_t* alpha,
                            std::uint8_t number_size, std::uint16_t alpha_max) {
    if (number && number_size) number[0] = 0;
    if (alpha) alpha[0] = 0xFF;
    SimDialSize geo = *f.size();
    const std::uint8_t alpha_len = geo.alpha_len;
    const unsigned length = alpha_len + 14u;
    if (!SelectTelecom(f.ef) || length > kMaxRecord) return DialReadKind::kFailed;
    std::uint8_t record[kMaxRecord];
    const std::uint16_t code = ReadRecord(index + 1u, static_cast<std::uint8_t>(length), record);
    if (code == UPL_ANS_TECHNICAL) return DialReadKind::kEmpty;
    if (code != UPL_ANS_RECORD) return DialReadKind::kFailed;
    bool truncated = false;
    if (number && number_size) {
        char text[24];
        const std::size_t n = upl_bcd_to_number(record + alpha_len, text);
        truncated = !CopyText(number, number_size, text, n);
        UplExtFile& ext = *upl_ext(f.ext);
        if (!truncated && ext.available) {
            std::size_t have = n;
            truncated = upl_ext_chain_read(f.ext, record[alpha_len + 13], number, number_size, &have);
            SetMaxNumberLength(f.size(), ext);
        }
    }
    AlphaCopy(alpha, record, alpha_len, alpha_max);
    return truncated ? DialReadKind::kTruncated : DialReadKind::kRead;
}

// Releases the chain of the record now at `index` before it is rewritten.
void ReleaseChain(const DialFile& f, std::uint16_t index, std::uint8_t alpha_len) {
    UplExtFile& ext = *upl_ext(f.ext);
    std::uint8_t record[kMaxRecord];
    if (ReadRecord(index + 1u, static_cast<std::uint8_t>(alpha_len + 14u), record) != UPL_ANS_RECORD) return;
    std::uint8_t id = record[alpha_len + 13];
    // A chain visits each record once; a longer one loops.
    for (unsigned steps = 0; ValidId(ext, id) && steps < ext.count; ++steps) {
        if ((ext.usage[id] == UPL_EXT_USED || ext.usage[id] == UPL_EXT_SCANNED) && ext.free < ext.count) ++ext.free;
        ext.usage[id] = UPL_EXT_FREE;
        std::uint8_t ext_record[UPL_EXT_RECORD];
        const std::uint8_t next = upl_ext_record_read(f.ext, id, ext_record) == 1 ? ext_record[12] : 0xFF;
        std::uint8_t blank[UPL_EXT_RECORD];
        std::memset(blank, 0xFF, sizeof blank);
        if (upl_ext_record_write(f.ext, id, blank) != 1) {
            ext.usage[id] = UPL_EXT_UNUSABLE;
            return;
        }
        SetMaxNumberLength(f.size(), ext);
        id = next;
    }
}

// Builds a number record of `length` bytes (alpha identifier, number part,
// 0xFF capability and extension identifiers) into `record`; the encoded
// number stays in `work`. Returns the encoded length, or -1 on an error.
int BuildRecord(std::uint8_t* record, std::uint8_t length, const char* number, const std::uint8_t* alpha,
                std::uint8_t* work) {
    const std::uint8_t alpha_len = static_cast<std::uint8_t>(length - 14);
    std::memset(record, 0xFF, length);
    if (alpha && alpha_len) {
        // The copy ends at the alpha identifier's end mark: the rest of the
        // field is 0xFF as the card keeps unused bytes.
        std::uint8_t copy[kMaxRecord + 2];
        std::memset(copy, 0xFF, sizeof copy);
        gsm_alpha_id_copy(copy, alpha, alpha_len);
        std::memcpy(record, copy, alpha_len);
    }
    std::memset(work, 0xFF, kWorkBuffer);
    std::uint8_t error = 0;
    const std::uint8_t n = upl_number_to_bcd(number ? number : "", work, kWorkBuffer, &error);
    if (error) return -1;
    if (n == 0) {
        record[alpha_len] = 0xFF;
    } else {
        record[alpha_len] = n < 11 ? n : 11;
        std::memcpy(record + alpha_len + 1, work, 11);
    }
    return n;
}

std::uint16_t DialWrite(const DialFile& f, std::uint16_t index, const char* number, const std::uint8_t* alpha,
                        std::uint8_t* result, bool fdn) {
    auto answer = [result](std::uint8_t cause) {
        if (result) *result = cause;
        return UPL_RC_DONE;
    };
    const SimDialSize geo = *f.size();
    const unsigned length = geo.alpha_len + 14u;
    if (length > kMaxRecord || index + 1u > kMaxRecord || (fdn && index >= geo.count) || !SelectTelecom(f.ef))
        return answer(UI_SIM_COMMUNICATION_ERROR);
    UplExtFile& ext = *upl_ext(f.ext);
    if (ext.available) ReleaseChain(f, index, geo.alpha_len);

    std::uint8_t record[kMaxRecord];
    std::uint8_t work[kWorkBuffer];
    const int n = BuildRecord(record, static_cast<std::uint8_t>(length), number, alpha, work);
    if (n < 0) return answer(fdn ? UI_SIM_LOCATION_EMPTY : UI_SIM_INVALID_LOCATION);

    // The extension records the rest of the number needs.
    std::uint8_t taken[kMaxRecord];
    unsigned k = 0;
    if (n > 11) {
        k = (static_cast<unsigned>(n) - 11 + 9) / 10;
        if (!ext.available) return answer(UI_SIM_VAREK_NOT_AVAIL);
        unsigned found = 0;
        for (unsigned id = 1; id <= ext.count && found < k; ++id)
            if (ext.usage[id] == UPL_EXT_FREE) taken[found++] = static_cast<std::uint8_t>(id);
        if (found < k) return answer(UI_SIM_VAREK_NOT_AVAIL);
        record[geo.alpha_len + 13] = taken[0];
    }

    if (!SelectTelecom(f.ef) || UpdateRecord(index + 1u, static_cast<std::uint8_t>(length), record) != UPL_ANS_OK)
        return answer(UI_SIM_UPDATE_IMPOSSIBLE);

    unsigned remaining = k ? static_cast<unsigned>(n) - 11 : 0;
    for (unsigned i = 0; i < k; ++i) {
        std::uint8_t ext_record[UPL_EXT_RECORD];
        ext_record[0] = 0x02;
        ext_record[1] = static_cast<std::uint8_t>(remaining < 10 ? remaining : 10);
        std::memcpy(ext_record + 2, work + 11 + 10 * i, 10);
        ext_record[12] = i + 1 < k ? taken[i + 1] : 0xFF;
        remaining -= ext_record[1];
        if (upl_ext_record_write(f.ext, taken[i], ext_record) != 1) {
            ext.usage[taken[i]] = UPL_EXT_UNUSABLE;
            return answer(UI_SIM_UPDATE_IMPOSSIBLE);
        }
        MarkUsed(ext, taken[i]);
    }
    if (k) SetMaxNumberLength(f.size(), ext);
    return answer(fdn ? UI_SIM_FDN_NBR_STORE_OK : UI_SIM_SMS_STORE_OK);
}

bool CardGone(std::uint16_t code) { return code == UPL_ANS_NO_CARD || code == UPL_DF_NO_CARD; }

// DF `df_id` and EF `ef_id` selected; otherwise false, with `gone` when the
// card went away.
bool SelectIn(std::uint16_t df_id, std::uint16_t ef_id, bool* gone) {
    const int df = upl_df_select(df_id);
    const std::uint16_t ef = df == UPL_DF_SELECTED ? upl_ef_select(ef_id) : 0;
    *gone = df == UPL_DF_NO_CARD || (df == UPL_DF_SELECTED && CardGone(ef));
    return df == UPL_DF_SELECTED && ef == UPL_EF_SELECTED;
}

UplOutcome Event(std::uint16_t code, std::uint16_t event, std::uintptr_t arg) { return UplOutcome{code, event, arg}; }

}  // namespace

// ---- Card operations, selection ----

UplCardOps upl_card_ops_default() {
    UplCardOps ops;
    ops.select = CardSelect;
    ops.ef_info = CardEfInfo;
    ops.read_record = CardReadRecord;
    ops.update_record = CardUpdateRecord;
    return ops;
}

void upl_card_ops_set(const UplCardOps& ops) { g_ops = ops; }

std::uint16_t upl_current_df() { return g_df; }
std::uint16_t upl_current_ef() { return g_ef; }

void upl_selection_reset() {
    g_df = UPL_MF;
    g_ef = 0;
}

int upl_df_select(std::uint16_t df) {
    if (df == g_df && df != 0) return UPL_DF_SELECTED;
    g_df = df;
    g_ef = 0;
    std::uint16_t code = Select(df);
    if (code == UPL_ANS_OK) return UPL_DF_SELECTED;
    if (code == UPL_ANS_NOT_FOUND) {
        g_df = 0;
        code = Select(UPL_MF);
        if (code == UPL_ANS_OK) {
            g_df = UPL_MF;
            return UPL_DF_MF_INSTEAD;
        }
    }
    if (df == g_df) g_df = 0;
    return code == UPL_ANS_NO_CARD ? UPL_DF_NO_CARD : UPL_DF_FAILED;
}

std::uint16_t upl_ef_select(std::uint16_t ef) {
    if (ef == g_ef && ef != 0) return UPL_EF_SELECTED;
    g_ef = ef;
    const std::uint16_t code = Select(ef);
    if (code != UPL_ANS_OK) g_ef = 0;
    return code;
}

// ---- Coding ----

std::uint8_t upl_number_to_bcd(const char* text, std::uint8_t* out, std::size_t capacity, std::uint8_t* error) {
    std::uint8_t dummy = 0;
    if (!error) error = &dummy;
    *error = UPL_BCD_OK;
    if (!text || !out || text[0] == 0) return 0;
    if (capacity == 0) {
        *error = UPL_BCD_TOO_LONG;
        return 0;
    }
    std::uint8_t ton = 0x81;
    bool plus_allowed = false;
    const char* p = text;
    const char c = text[0];
    if (IsStarHash(c)) {
        std::size_t i = 0;
        while (IsStarHash(text[i])) ++i;
        char d = text[i];
        if (d == 0 || d == 'e' || d == 'p') {
            ton = 0xFF;
        } else if (d == '+') {
            *error = UPL_BCD_PLUS;
        } else {
            while (IsDigitOrWild(text[i])) ++i;
            d = text[i];
            if (IsStarHash(d)) {
                while (IsStarHash(text[i])) ++i;
                d = text[i];
                if (d == 0 || d == 'e' || d == 'p') {
                    ton = 0xFF;
                } else if (d == '+') {
                    ton = 0x91;
                    if (i <= 19) plus_allowed = true;
                    else *error = UPL_BCD_PLUS;
                } else {
                    ton = 0x81;
                }
            } else if (d == '+') {
                *error = UPL_BCD_PLUS;
            } else {
                ton = 0xFF;
            }
        }
    } else if (c == '+') {
        const char d = text[1];
        if (d == '#' || d == '*' || d == '+') *error = UPL_BCD_PLUS;
        ton = 0x91;
        ++p;
    } else if (c == '?' || c == 'e' || c == 'p') {
        ton = 0xFF;
    }
    if (*error) return 0;
    out[0] = ton;
    std::size_t n = 1;
    int low = -1;
    for (;; ++p) {
        const char ch = *p;
        if (ch == '+') {
            if (plus_allowed) {
                plus_allowed = false;
                continue;
            }
            *error = UPL_BCD_PLUS;
            break;
        }
        const int v = Nibble(ch);
        if (v < 0) {
            *error = UPL_BCD_CHARACTER;
            break;
        }
        if (ch == 0 && low < 0) break;
        if (low < 0) {
            low = v;
        } else {
            if (n >= capacity) {
                *error = UPL_BCD_TOO_LONG;
                break;
            }
            out[n++] = static_cast<std::uint8_t>(v << 4 | low);
            low = -1;
        }
        if (ch == 0) break;
    }
    return static_cast<std::uint8_t>(n > 0xFF ? 0xFF : n);
}

std::uint8_t upl_bcd_to_number(const std::uint8_t* number, char* text) {
    if (!text) return 0;
    text[0] = 0;
    if (!number) return 0;
    std::uint8_t n = number[0];
    if (n == 0xFF || n == 0) return 0;
    if (n > 11) n = 11;
    std::uint8_t part[12];
    part[0] = n;
    std::memcpy(part + 1, number + 1, n);
    return static_cast<std::uint8_t>(DecodeNumber(part, text));
}

std::uint8_t upl_ext_digits_to_text(const std::uint8_t* ext, char* text) {
    if (!text) return 0;
    text[0] = 0;
    if (!ext || ext[2] == 0xFF) return 0;
    const std::uint8_t n = ext[1] < 10 ? ext[1] : 10;
    std::uint8_t part[12];
    part[0] = static_cast<std::uint8_t>(n + 1);
    part[1] = GSM_TON_NONE;
    std::memcpy(part + 2, ext + 2, n);
    return static_cast<std::uint8_t>(DecodeNumber(part, text));
}

// ---- Extension files ----

UplExtFile* upl_ext(UplExtKind kind) { return &g_ext[kind < 3 ? kind : 0]; }

void upl_ext_setup(UplExtKind kind, std::uint16_t count) {
    UplExtFile& ext = *upl_ext(kind);
    if (count > kMaxRecord) count = kMaxRecord;
    ext.count = static_cast<std::uint8_t>(count);
    ext.free = ext.count;
    std::memset(ext.usage, UPL_EXT_FREE, sizeof ext.usage);
    ext.available = count != 0;
}

void upl_ext_reset() {
    for (UplExtFile& ext : g_ext) {
        ext.available = 0;
        ext.count = 0;
        ext.free = 0;
        std::memset(ext.usage, 0, sizeof ext.usage);
    }
}

std::uint16_t upl_ext_record_read(UplExtKind kind, std::uint8_t id, std::uint8_t* record) {
    UplExtFile& ext = *upl_ext(kind);
    if (upl_df_select(UPL_DF_TELECOM) != UPL_DF_SELECTED) return UPL_ANS_NONE;
    const std::uint16_t selected = upl_ef_select(ext.file);
    if (selected != UPL_EF_SELECTED) return selected;
    const std::uint16_t code = ReadRecord(id, UPL_EXT_RECORD, record);
    if (code != UPL_ANS_RECORD) return code;
    if (ValidId(ext, record[12])) MarkUsed(ext, record[12]);
    return 1;
}

std::uint16_t upl_ext_record_write(UplExtKind kind, std::uint8_t id, const std::uint8_t* record) {
    UplExtFile& ext = *upl_ext(kind);
    if (!SelectTelecom(ext.file)) return UPL_ANS_NONE;
    const std::uint16_t code = UpdateRecord(id, UPL_EXT_RECORD, record);
    return code == UPL_ANS_OK ? 1 : code;
}

bool upl_ext_chain_read(UplExtKind kind, std::uint8_t first, char* text, std::size_t size, std::size_t* length) {
    UplExtFile& ext = *upl_ext(kind);
    std::size_t have = length ? *length : 0;
    bool truncated = false;
    std::uint8_t id = first;
    unsigned steps = 0;
    while (ValidId(ext, id) && ext.usage[id] != UPL_EXT_UNUSABLE) {
        // A chain visits each record once; a longer one loops.
        if (steps++ >= ext.count) {
            truncated = true;
            break;
        }
        MarkUsed(ext, id);
        std::uint8_t record[UPL_EXT_RECORD];
        if (upl_ext_record_read(kind, id, record) != 1) {
            truncated = true;
            break;
        }
        if (!(record[0] & 0x02)) break;
        char digits[24];
        const std::size_t n = upl_ext_digits_to_text(record, digits);
        if (size == 0 || have + n > size - 1) {
            if (size) {
                const std::size_t room = size - 1 - have;
                std::memcpy(text + have, digits, room);
                have += room;
            }
            truncated = true;
            break;
        }
        std::memcpy(text + have, digits, n);
        have += n;
        id = record[12];
    }
    if (size) text[have < size ? have : size - 1] = 0;
    if (length) *length = have;
    return truncated;
}

// ---- Geometries ----

void upl_msisdn_geometry_set(UplGeometry geometry) { g_msisdn = geometry; }
UplGeometry upl_msisdn_geometry() { return g_msisdn; }
void upl_mailbox_geometry_set(UplGeometry geometry) { g_mailbox = geometry; }

void upl_number_files_reset() {
    g_fdn_known = false;
    g_adn_under_fdn = 0;
    g_sdn_started = false;
    g_sdn_position = 0;
    if (g_info.levels) os_block_dealloc(g_info.levels);
    g_info = {};
}

std::uint8_t upl_adn_under_fdn() { return g_adn_under_fdn; }

// ---- ADN and FDN ----

std::uint16_t upl_adn_read(std::uint16_t index, char* number, std::uint8_t* alpha, std::uint8_t* result,
                           std::uint8_t number_size) {
    const DialReadKind kind = DialReadRecord(kAdn, index, number, alpha, number_size, 50);
    std::uint8_t cause = UI_SIM_COMMUNICATION_ERROR;
    std::uint16_t code = UPL_RC_ADN_FAILED;
    switch (kind) {
    case DialReadKind::kRead: cause = UI_SIM_SCM_READ_OK, code = UPL_RC_ADN_READ; break;
    case DialReadKind::kTruncated: cause = UI_SIM_SMS_INIT_NOT_OK, code = UPL_RC_ADN_TRUNCATED; break;
    case DialReadKind::kEmpty: cause = UI_SIM_DATA_NOT_AVAIL, code = UPL_RC_ADN_READ; break;
    case DialReadKind::kFailed: break;
    }
    if (result) *result = cause;
    return code;
}

std::uint16_t upl_fdn_read(std::uint16_t index, char* number, std::uint8_t* alpha, std::uint8_t* result,
                           std::uint8_t number_size) {
    const DialReadKind kind = DialReadRecord(kFdn, index, number, alpha, number_size, 0xFFFF);
    std::uint8_t cause = UI_SIM_DATA_NOT_AVAIL;
    if (kind == DialReadKind::kRead || kind == DialReadKind::kEmpty) cause = UI_SIM_AKEY_VALIDATE_FAIL;
    if (kind == DialReadKind::kTruncated) cause = UI_SIM_VAREK_INIT_NOT_OK;
    if (result) *result = cause;
    return UPL_RC_FDN_READ;
}

std::uint16_t upl_adn_write(std::uint16_t index, const char* number, const std::uint8_t* alpha, std::uint8_t* result) {
    return DialWrite(kAdn, index, number, alpha, result, false);
}

std::uint16_t upl_fdn_write(std::uint16_t index, const char* number, const std::uint8_t* alpha, std::uint8_t* result) {
    return DialWrite(kFdn, index, number, alpha, result, true);
}

// ---- MSISDN ----

UplOutcome upl_msisdn_write(std::uint16_t index, const char* number, const std::uint8_t* alpha) {
    if (index >= g_msisdn.count) return Event(UPL_RC_DONE, UPL_EV_MSISDN_WRITE, UI_SIM_INVALID_LOCATION);
    const std::uint8_t length = g_msisdn.record_length;
    if (length < 14) return Event(UPL_RC_DONE, UPL_EV_MSISDN_WRITE, UI_SIM_UPDATE_IMPOSSIBLE);
    std::uint8_t record[kMaxRecord];
    std::uint8_t work[kWorkBuffer];
    // The record has no extension: a number over 20 digits does not fit.
    const int n = BuildRecord(record, length, number, alpha, work);
    if (n < 0 || n > 11) return Event(UPL_RC_DONE, UPL_EV_MSISDN_WRITE, UI_SIM_ILLEGAL_NUMBER);
    bool gone = false;
    if (!SelectIn(UPL_DF_TELECOM, UPL_EF_MSISDN, &gone)) {
        return Event(gone ? UPL_RC_CARD_LOST : UPL_RC_DONE, UPL_EV_MSISDN_WRITE, UI_SIM_COMMUNICATION_ERROR);
    }
    const std::uint16_t code = UpdateRecord(index + 1u, length, record);
    if (code == UPL_ANS_OK) return Event(UPL_RC_DONE, UPL_EV_MSISDN_WRITE, UI_SIM_MSISDN_STORE_OK);
    return Event(CardGone(code) ? UPL_RC_CARD_LOST : UPL_RC_DONE, UPL_EV_MSISDN_WRITE, UI_SIM_UPDATE_IMPOSSIBLE);
}

// A number record without extension (MSISDN, mailbox): the alpha
// identifier, then 14 bytes from the number's length on. Reads record
// `index` + 1 of `ef` in `df` into `record` and its number into `number`
// (when given); `done` is the event's cause for a read record (or a
// technical problem, which the procedures report as read), and
// `*alpha_len` the alpha identifier's length. False with `*outcome` set
// when nothing was read.
static bool ReadNumberRecord(std::uint16_t df, std::uint16_t ef, std::uint16_t index, std::uint8_t length,
                      std::uint16_t event, std::uint8_t done, std::uint8_t* record, char* number,
                      std::uint8_t* alpha_len, UplOutcome* outcome) {
    bool gone = false;
    if (!SelectIn(df, ef, &gone) || length < 14) {
        *outcome = Event(gone ? UPL_RC_CARD_LOST : UPL_RC_DONE, event, UI_SIM_DATA_NOT_AVAIL);
        return false;
    }
    const std::uint16_t code = ReadRecord(index + 1u, length, record);
    if (code == UPL_ANS_RECORD) {
        *alpha_len = static_cast<std::uint8_t>(length - 14);
        if (number) {
            char text[24];
            upl_bcd_to_number(record + *alpha_len, text);
            std::strcpy(number, text);
        }
        return true;
    }
    if (code == UPL_ANS_TECHNICAL) {
        *outcome = Event(UPL_RC_DONE, event, done);
    } else {
        *outcome = Event(CardGone(code) ? UPL_RC_CARD_LOST : UPL_RC_DONE, event, UI_SIM_DATA_NOT_AVAIL);
    }
    return false;
}

UplOutcome upl_msisdn_read(std::uint16_t index, char* number, std::uint8_t* alpha) {
    if (index >= g_msisdn.count) return Event(UPL_RC_DONE, UPL_EV_MSISDN_READ, UI_SIM_INVALID_LOCATION);
    if (number) number[0] = 0;
    if (alpha) alpha[0] = 0xFF;
    std::uint8_t record[kMaxRecord];
    std::uint8_t alpha_len = 0;
    UplOutcome outcome{};
    if (!ReadNumberRecord(UPL_DF_TELECOM, UPL_EF_MSISDN, index, g_msisdn.record_length, UPL_EV_MSISDN_READ,
                          UI_SIM_MSISDN_READ_OK, record, number, &alpha_len, &outcome))
        return outcome;
    AlphaCopy(alpha, record, alpha_len, alpha_len);
    return Event(UPL_RC_DONE, UPL_EV_MSISDN_READ, UI_SIM_MSISDN_READ_OK);
}

// ---- Mailbox numbers ----

UplOutcome upl_mailbox_write(std::uint16_t index, const char* number, const char* name) {
    const std::uint8_t length = g_mailbox.record_length;
    const std::size_t chars = number ? std::strlen(number) : 0;
    if (chars > 21 || (chars == 21 && number[0] != '+'))
        return Event(UPL_RC_DONE, UPL_EV_MAILBOX_WRITE, UI_SIM_MAILBOX_NBR_TOO_LONG);
    if (length < 14) return Event(UPL_RC_DONE, UPL_EV_MAILBOX_WRITE, UI_SIM_UPDATE_IMPOSSIBLE);
    const std::uint8_t alpha_len = static_cast<std::uint8_t>(length - 14);
    std::uint8_t record[kMaxRecord];
    std::memset(record, 0xFF, length);
    if (name) {
        std::size_t n = std::strlen(name);
        if (n > alpha_len) n = alpha_len;
        std::memcpy(record, name, n);
        gsm_alphabet_convert(GSM_CONVERT_TO_GSM, record, static_cast<std::uint16_t>(n));
    }
    std::uint8_t work[kWorkBuffer];
    std::memset(work, 0xFF, sizeof work);
    std::uint8_t error = 0;
    const std::uint8_t n = upl_number_to_bcd(number ? number : "", work, sizeof work, &error);
    if (error || n > 11) return Event(UPL_RC_DONE, UPL_EV_MAILBOX_WRITE, UI_SIM_ILLEGAL_NUMBER);
    record[alpha_len] = n ? n : 0xFF;
    std::memcpy(record + alpha_len + 1, work, n);
    bool gone = false;
    if (!SelectIn(UPL_DF_GSM, UPL_EF_MBDN, &gone)) {
        return Event(gone ? UPL_RC_CARD_LOST : UPL_RC_DONE, UPL_EV_MAILBOX_WRITE, UI_SIM_UPDATE_IMPOSSIBLE);
    }
    const std::uint16_t code = UpdateRecord(index + 1u, length, record);
    if (code == UPL_ANS_OK) return Event(UPL_RC_DONE, UPL_EV_MAILBOX_WRITE, UI_SIM_MAILBOX_NBR_STORE_OK);
    return Event(CardGone(code) ? UPL_RC_CARD_LOST : UPL_RC_DONE, UPL_EV_MAILBOX_WRITE, UI_SIM_UPDATE_IMPOSSIBLE);
}

UplOutcome upl_mailbox_read(std::uint16_t index, char* number, char* name) {
    if (number) number[0] = 0;
    if (name) name[0] = 0;
    std::uint8_t record[kMaxRecord];
    std::uint8_t alpha_len = 0;
    UplOutcome outcome{};
    if (!ReadNumberRecord(UPL_DF_GSM, UPL_EF_MBDN, index, g_mailbox.record_length, UPL_EV_MAILBOX_READ,
                          UI_SIM_MAILBOX_NBR_READ_OK, record, number, &alpha_len, &outcome))
        return outcome;
    if (name) {
        gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, record, alpha_len);
        std::size_t n = 0;
        while (n < alpha_len && record[n] != 0 && record[n] != 0xFF) ++n;
        std::memcpy(name, record, n);
        name[n] = 0;
    }
    return Event(UPL_RC_DONE, UPL_EV_MAILBOX_READ, UI_SIM_MAILBOX_NBR_READ_OK);
}

// ---- FDN and SDN initialisation ----

std::uint16_t upl_fdn_init(bool adn_readable_invalidated) {
    if (!sim_cache_service_active(3)) return UPL_RC_FDN_NONE;
    if (upl_df_select(UPL_DF_TELECOM) != UPL_DF_SELECTED) return UPL_RC_FDN_FAILED;
    if (g_fdn_known) return UPL_RC_FDN_READY;
    std::uint16_t size = 0;
    std::uint8_t record_length = 0;
    if (sim_cache_service_active(11) && upl_ef_select(UPL_EF_EXT2) == UPL_EF_SELECTED &&
        EfInfo(&size, &record_length) == UPL_ANS_EF_RESPONSE)
        upl_ext_setup(UPL_EXT2, size / UPL_EXT_RECORD);
    if (upl_ef_select(UPL_EF_FDN) != UPL_EF_SELECTED || EfInfo(&size, &record_length) != UPL_ANS_EF_RESPONSE)
        return UPL_RC_FDN_FAILED;
    if (record_length == 0 || size == 0) return UPL_RC_FDN_NONE;
    if (record_length < 14) return UPL_RC_FDN_FAILED;
    const unsigned count = size / record_length;
    os_irq_disable();
    FdnSize()->count = static_cast<std::uint8_t>(count > kMaxRecord ? kMaxRecord : count);
    FdnSize()->alpha_len = static_cast<std::uint8_t>(record_length - 14);
    FdnSize()->max_number_len = 21;
    os_irq_enable();
    g_adn_under_fdn = adn_readable_invalidated ? 1 : 0;
    g_fdn_known = true;
    return UPL_RC_FDN_READY;
}

std::uint16_t upl_sdn_init() {
    if (!sim_cache_service_active(18)) return UPL_RC_SDN_NONE;
    if (upl_df_select(UPL_DF_TELECOM) != UPL_DF_SELECTED) return UPL_RC_SDN_FAILED;
    if (!g_sdn_started) {
        std::uint16_t size = 0;
        std::uint8_t record_length = 0;
        if (sim_cache_service_active(19) && upl_ef_select(UPL_EF_EXT3) == UPL_EF_SELECTED &&
            EfInfo(&size, &record_length) == UPL_ANS_EF_RESPONSE) {
            upl_ext_setup(UPL_EXT3, size / UPL_EXT_RECORD);
            upl_ext(UPL_EXT3)->free = 0;
        }
        if (upl_ef_select(UPL_EF_SDN) != UPL_EF_SELECTED || EfInfo(&size, &record_length) != UPL_ANS_EF_RESPONSE)
            return UPL_RC_SDN_FAILED;
        if (record_length == 0 || size == 0) return UPL_RC_SDN_NONE;
        if (record_length < 14) return UPL_RC_SDN_FAILED;
        os_irq_disable();
        SdnSize()->count = static_cast<std::uint16_t>(size / record_length);
        SdnSize()->alpha_len = static_cast<std::uint8_t>(record_length - 14);
        SdnSize()->number_len = 21;
        os_irq_enable();
        g_sdn_started = true;
        g_sdn_position = 0;
    }
    if (upl_ef_select(UPL_EF_SDN) != UPL_EF_SELECTED) return UPL_RC_SDN_FAILED;
    const SimSdnSize geo = *SdnSize();
    const std::uint8_t length = static_cast<std::uint8_t>(geo.alpha_len + 14);
    std::uint8_t record[kMaxRecord];
    const std::uint16_t code = ReadRecord(g_sdn_position + 1u, length, record);
    if (code != UPL_ANS_RECORD && code != UPL_ANS_TECHNICAL) return UPL_RC_SDN_FAILED;
    UplExtFile& ext = *upl_ext(UPL_EXT3);
    if (code == UPL_ANS_RECORD && ext.available) {
        const std::uint8_t id = record[geo.alpha_len + 13];
        if (ValidId(ext, id)) ext.usage[id] = UPL_EXT_USED;
    }
    ++g_sdn_position;
    if (g_sdn_position >= geo.count || g_sdn_position >= kMaxRecord) return UPL_RC_SDN_DONE;
    return UPL_RC_SDN_MORE;
}

// ---- SDN read ----

UplOutcome upl_sdn_read(std::uint8_t index) {
    const SimSdnSize geo = *SdnSize();
    if (index >= geo.count) return Event(UPL_RC_SDN_READ, UPL_EV_SDN_FAILED, UI_SIM_INVALID_LOCATION);
    if (!SelectTelecom(UPL_EF_SDN)) return Event(UPL_RC_SDN_READ, UPL_EV_SDN_FAILED, UI_SIM_DATA_NOT_AVAIL);
    const std::uint8_t alpha_len = geo.alpha_len;
    const std::uint8_t length = static_cast<std::uint8_t>(alpha_len + 14);
    std::uint8_t record[kMaxRecord];
    const std::uint16_t code = ReadRecord(index + 1u, length, record);
    if (code == UPL_ANS_TECHNICAL) return Event(UPL_RC_SDN_READ, UPL_EV_SDN_FAILED, UI_SIM_LOCATION_EMPTY);
    if (code != UPL_ANS_RECORD) return Event(UPL_RC_SDN_READ, UPL_EV_SDN_FAILED, UI_SIM_DATA_NOT_AVAIL);

    // The chain's extension records, each read once.
    UplExtFile& ext = *upl_ext(UPL_EXT3);
    std::uint8_t digits[24][10];
    unsigned parts = 0;
    if (ext.available) {
        std::uint8_t id = record[alpha_len + 13];
        // Each record once, and a length byte of at most 12 + 10 x 24.
        while (ValidId(ext, id) && ext.usage[id] != UPL_EXT_UNUSABLE && parts < ext.count && parts < 24) {
            std::uint8_t ext_record[UPL_EXT_RECORD];
            if (upl_ext_record_read(UPL_EXT3, id, ext_record) != 1 || !(ext_record[0] & 0x02)) break;
            std::memcpy(digits[parts++], ext_record + 2, 10);
            id = ext_record[12];
        }
    }
    auto* result = static_cast<UplSdnRecord*>(os_block_alloc(sizeof(UplSdnRecord)));
    const std::size_t number_length = 12 + 10 * parts;
    auto* alpha = static_cast<std::uint8_t*>(os_block_alloc(alpha_len + 2u));
    auto* number = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(number_length)));
    if (!result || !alpha || !number) {
        if (result) os_block_dealloc(result);
        if (alpha) os_block_dealloc(alpha);
        if (number) os_block_dealloc(number);
        return Event(UPL_RC_SDN_READ, UPL_EV_SDN_FAILED, UI_SIM_DATA_NOT_AVAIL);
    }
    std::memset(alpha, 0xFF, alpha_len + 2u);
    gsm_alpha_id_copy(alpha, record, alpha_len);
    std::memcpy(number, record + alpha_len, 12);
    for (unsigned i = 0; i < parts; ++i) std::memcpy(number + 12 + 10 * i, digits[i], 10);
    result->index = index;
    result->number_length = static_cast<std::uint8_t>(number_length > 0xFF ? 0xFF : number_length);
    result->alpha = alpha;
    result->number = number;
    return Event(UPL_RC_SDN_READ, UPL_EV_SDN_RECORD, reinterpret_cast<std::uintptr_t>(result));
}

void upl_sdn_record_free(UplSdnRecord* record) {
    if (!record) return;
    if (record->alpha) os_block_dealloc(record->alpha);
    if (record->number) os_block_dealloc(record->number);
    os_block_dealloc(record);
}

// ---- Information numbers ----

namespace {

// The PCN information word's flags that name EF 0x6F19 of DF GSM.
constexpr std::uint32_t kInfoNumInDfGsm = 0x4000 | 0x8000;

bool InfoNumInDfGsm() {
    std::uint32_t word;
    os_irq_disable();
    std::memcpy(&word, sim_cache_record()->items.pcn_info + 4, sizeof word);
    os_irq_enable();
    return (word & kInfoNumInDfGsm) == kInfoNumInDfGsm;
}

// The information numbers file selected: no selection while it is the
// current EF.
bool InfoNumSelect() {
    const std::uint16_t ef = upl_current_ef();
    if (ef == UPL_EF_INFO_NUM || ef == UPL_EF_INFO_NUM_ALT) return true;
    if (InfoNumInDfGsm()) {
        const std::uint16_t df = upl_session().df_gsm ? upl_session().df_gsm : UPL_DF_GSM;
        if (upl_df_select(df) == UPL_DF_SELECTED && upl_ef_select(UPL_EF_INFO_NUM) == UPL_EF_SELECTED) return true;
    }
    return SelectTelecom(UPL_EF_INFO_NUM_ALT);
}

// The alpha length of an information-number record when the record is
// well formed (its alpha and number part inside the record), else -1.
int InfoNumAlpha(const std::uint8_t* record, std::uint8_t record_length) {
    const int length = record_length;
    const int alpha = record[0];
    if (alpha == 0xFF || alpha > length - 5) return -1;
    const int number = record[alpha + 2];
    if (number != 0xFF && number > length - alpha - 4) return -1;
    return alpha;
}

}  // namespace

std::uint16_t upl_info_numbers_step() {
    if (!upl_service_state()->info_num_feature || !upl_files_state()->info_numbers) return UPL_RC_INFO_NUM_NONE;
    if (!InfoNumSelect()) return UPL_RC_INFO_NUM_FAILED;
    if (!g_info.levels) {
        std::uint16_t size = 0;
        std::uint8_t record_length = 0;
        if (EfInfo(&size, &record_length) != UPL_ANS_EF_RESPONSE) return UPL_RC_INFO_NUM_FAILED;
        if (record_length == 0 || size == 0 || size / record_length == 0) return UPL_RC_INFO_NUM_NONE;
        const unsigned count = size / record_length;
        g_info.count = static_cast<std::uint8_t>(count > kMaxRecord ? kMaxRecord : count);
        g_info.record_length = record_length;
        g_info.levels = static_cast<std::uint8_t*>(os_block_alloc(g_info.count));
        if (!g_info.levels) {
            g_info = {};
            return UPL_RC_INFO_NUM_FAILED;
        }
        std::memset(g_info.levels, 0, g_info.count);
        g_info.next = 1;
    }
    if (g_info.next == 0 || g_info.next > g_info.count) return UPL_RC_INFO_NUM_OK;
    std::uint8_t record[kMaxRecord];
    if (ReadRecord(g_info.next, g_info.record_length, record) != UPL_ANS_RECORD) return UPL_RC_INFO_NUM_FAILED;
    if (InfoNumAlpha(record, g_info.record_length) >= 0) g_info.levels[g_info.next - 1] = record[1];
    if (g_info.next == g_info.count) {
        g_info.next = 0;
        return UPL_RC_INFO_NUM_OK;
    }
    ++g_info.next;
    return UPL_RC_INFO_NUM_MORE;
}

std::uint16_t upl_info_number_read(std::uint16_t entry, std::uint8_t* name_length, std::uint8_t* name,
                                   std::uint8_t* number_length, char* number) {
    if (!name_length || !name || !number_length || !number || entry == 0 || entry > g_info.count || !g_info.levels)
        return UPL_RC_INFO_READ_FAILED;
    if (g_info.levels[entry - 1] == 0) {
        *name_length = 0;
        *number_length = 0;
        return UPL_RC_INFO_READ_OK;
    }
    // The number part is read 12 bytes long: room behind the longest record.
    std::uint8_t record[kMaxRecord + 12];
    std::memset(record, 0xFF, sizeof record);
    if (!InfoNumSelect() || ReadRecord(entry, g_info.record_length, record) != UPL_ANS_RECORD)
        return UPL_RC_INFO_READ_FAILED;
    // The record may have changed since the job read it.
    const int alpha = InfoNumAlpha(record, g_info.record_length);
    if (alpha < 0) return UPL_RC_INFO_READ_FAILED;

    std::uint8_t n = static_cast<std::uint8_t>(std::min<int>(*name_length, alpha));
    std::memcpy(name, record + 2, n);
    gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, name, n);
    const std::uint8_t* cut = static_cast<const std::uint8_t*>(std::memchr(name, 0, n));
    if (cut) n = static_cast<std::uint8_t>(cut - name);
    *name_length = n;

    const std::uint8_t* part = record + 2 + alpha;
    const std::uint8_t size = *number_length;
    *number_length = 0;
    if (part[0] == 0xFF) {
        if (size >= 1) {
            number[0] = static_cast<char>(0xFF);
            *number_length = 1;
        }
    } else if (size >= 2 * part[0] - 1) {
        char text[24];
        const std::uint8_t digits = std::min(upl_bcd_to_number(part, text), size);
        std::memcpy(number, text, digits);
        if (digits < size) number[digits] = 0;
        *number_length = digits;
    }
    return UPL_RC_INFO_READ_OK;
}

std::uint8_t upl_info_num_count() { return g_info.count; }
const std::uint8_t* upl_info_num_levels() { return g_info.levels; }
