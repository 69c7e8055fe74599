#include "cod_parser.h"

#include <cstring>

#include "os_mem.h"
#include "rz_reader.h"

const char* const cod_attribute_names[COD_FIELD_COUNT] = {
    "COD-Name",           "COD-Vendor",   "COD-Description",     "COD-URL",      "COD-Size",  "COD-Type",
    "COD-Install-Notify", "COD-Next-URL", "COD-Next-URLatError", "COD-Info-URL", "COD-Price", "COD-Icon",
};

namespace {

constexpr ucs2_char kLf = 10, kCr = 13, kSpace = 32, kTab = 9;

bool IsControl(ucs2_char c) { return c < 32 || c == 127; }
bool IsSpace(ucs2_char c) { return c == kSpace || c == kTab; }
bool IsSeparator(ucs2_char c) {
    if (IsSpace(c)) return true;
    if (c == 0 || c > 0x7F) return false;
    return std::strchr("()<>@,;:'\"/[]?={}", static_cast<char>(c)) != nullptr;
}
bool IsMark(ucs2_char c) { return c == 0xFEFF || c == 0xFFFE; }

// The character reader over the descriptor. Bytes that do not form a
// character leave the reader where it is: they end the descriptor, as an
// error, so that the reading cannot stand still.
struct Cursor {
    RZ_Reader reader;
    bool broken = false;

    bool AtEnd() const { return broken || reader.readerPos >= reader.readerSize; }
    bool Read(ucs2_char* c) {
        if (AtEnd()) return false;
        if (!RZ_Reader_ReadChar(&reader, c)) {
            broken = true;
            return false;
        }
        return true;
    }
    RZ_Uint32 Position() const { return RZ_Reader_GetPosition(&reader); }
    void Back(RZ_Uint32 position) { RZ_Reader_SetPosition(&reader, position); }
};

// `c` (just read) and what follows it form a line end: LF, or CR LF. The
// character after a CR is read whatever it is.
bool LineEnd(Cursor& in, ucs2_char c) {
    if (c == kLf) return true;
    if (c != kCr) return false;
    ucs2_char next = 0;
    return in.Read(&next) && next == kLf;
}

// Skips layout: line ends, spaces and byte-order marks, or with `spacesOnly`
// spaces and tabs alone. The reader goes back before the first other
// character, also when it is the descriptor's last (a value of one
// character at the very end is a value).
void SkipLayout(Cursor& in, bool spacesOnly) {
    while (!in.AtEnd()) {
        const RZ_Uint32 before = in.Position();
        ucs2_char c = 0;
        if (!in.Read(&c)) return;
        if (IsSpace(c)) continue;
        if (!spacesOnly && (IsMark(c) || LineEnd(in, c))) continue;
        in.Back(before);
        return;
    }
}

// Reads up to `max` characters while `take` accepts them; the reader goes
// back before the first one refused. `out` holds max + 1 units.
template <class Take>
unsigned ReadWhile(Cursor& in, ucs2_char* out, unsigned max, Take take) {
    unsigned n = 0;
    while (n < max && !in.AtEnd()) {
        const RZ_Uint32 before = in.Position();
        ucs2_char c = 0;
        if (!in.Read(&c)) break;
        if (!take(c)) {
            in.Back(before);
            break;
        }
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

int LookUp(const ucs2_char* name) {
    for (int i = 0; i < COD_FIELD_COUNT; ++i) {
        const char* a = cod_attribute_names[i];
        unsigned k = 0;
        while (a[k] && name[k] == static_cast<unsigned char>(a[k])) ++k;
        if (a[k] == 0 && name[k] == 0) return i;
    }
    return -1;
}

bool EqualsIgnoringCase(const ucs2_char* s, const char* lower) {
    unsigned k = 0;
    for (; lower[k]; ++k) {
        ucs2_char c = s[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<ucs2_char>(c + 32);
        if (c != static_cast<unsigned char>(lower[k])) return false;
    }
    return s[k] == 0;
}

// Replaces `value` (n units) by `word` when it reads as `word` in any case.
bool Special(ucs2_char* value, unsigned& n, const char* lower, const char* word) {
    if (!EqualsIgnoringCase(value, lower)) return false;
    for (n = 0; word[n]; ++n) value[n] = static_cast<unsigned char>(word[n]);
    value[n] = 0;
    return true;
}

ucs2_char* Copy(const ucs2_char* s, unsigned n) {
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    std::memcpy(out, s, n * sizeof(ucs2_char));
    out[n] = 0;
    return out;
}

void Store(CodInfo* info, int slot, ucs2_char* value) {
    if (info->fields[slot]) os_block_dealloc(info->fields[slot]);
    info->fields[slot] = value;
}

}  // namespace

std::uint8_t Cod_ParseDescriptor(CodInfo* pCodInfo, const CodContentHandle* contentHandle) {
    if (!pCodInfo || !contentHandle || !contentHandle->data || contentHandle->length == 0) return 0;
    Cursor in;
    RZ_Reader_Init(&in.reader, contentHandle->data, contentHandle->length, contentHandle->charset);
    bool error = false;
    ucs2_char name[COD_NAME_MAX + 1];
    ucs2_char value[COD_VALUE_MAX + 1];
    // A size that is no size makes the descriptor unusable, but the lines
    // after it are still read: the notify URL among them gets the report.
    while (!in.AtEnd()) {
        SkipLayout(in, false);
        ReadWhile(in, name, COD_NAME_MAX, [](ucs2_char c) { return !IsControl(c) && !IsSeparator(c); });
        const int slot = LookUp(name);
        SkipLayout(in, false);
        ucs2_char colon = 0;
        in.Read(&colon);  // taken as the colon, whatever it is
        SkipLayout(in, true);
        unsigned n = ReadWhile(in, value, COD_VALUE_MAX, [](ucs2_char c) { return !IsControl(c); });
        while (n > 0 && IsSpace(value[n - 1])) value[--n] = 0;
        SkipLayout(in, false);
        if (slot < 0) continue;
        if (slot == COD_SIZE && (n == 0 || ucs2_atoi(value) <= 0)) {
            error = true;
            Store(pCodInfo, slot, nullptr);
            continue;
        }
        if (n == 0) {
            Store(pCodInfo, slot, nullptr);
            continue;
        }
        if (slot == COD_NEXT_URL || slot == COD_NEXT_URL_AT_ERROR) {
            if (!Special(value, n, "back", "BACK")) Special(value, n, "local", "LOCAL");
        }
        Store(pCodInfo, slot, Copy(value, n));
    }
    if (in.broken) error = true;
    return !error && pCodInfo->fields[COD_URL] && pCodInfo->fields[COD_SIZE] && pCodInfo->fields[COD_TYPE] ? 1 : 0;
}
