/*
 * Makes a JAD file from a JAR's manifest, and compares, joins and resolves UCS-2 texts.
 * jam_jad_from_jar carries one text block through its steps: each step that adds an attribute
 * takes the block and returns the one to go on with, or null once memory has run out.
 * jam_version_compare walks two Cursors side by side and matches their runs of digits, separators
 * and letters. The joined names and resolved URLs are new phone memory blocks that the caller
 * frees.
 */
#include "jam_jadjar.h"

#include <cstdio>
#include <cstring>

#include "fs.h"
#include "os_mem.h"

namespace {

const std::uint16_t kEmpty = 0;

// Lets the compares treat a null text as an empty one without tests of their own.
const std::uint16_t* OrEmpty(const std::uint16_t* s) { return s ? s : &kEmpty; }

// Folds A to Z and leaves other units as they are, so accented letters differ by case.
std::uint16_t Fold(std::uint16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint16_t>(c + ('a' - 'A')) : c; }

std::uint32_t Length(const std::uint16_t* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// A new terminated UCS-2 copy of 8-bit text, or null without memory.
std::uint16_t* Widen(const char* text) {
    const std::size_t n = std::strlen(text);
    auto* out = static_cast<std::uint16_t*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * 2)));
    if (!out) return nullptr;
    // The cast stops a byte from 0x80 up being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[n] = 0;
    return out;
}

// Puts one attribute into the text's local area; takes the text, null when
// memory ran out (the text is then gone).
char* SetLocal(char* text, std::uint32_t* size, const char* name, const char* value) {
    std::uint16_t* wide = Widen(value);
    if (!wide) {
        os_block_dealloc(text);
        return nullptr;
    }
    text = jam_jad_set_local_attribute(text, size, name, wide);
    // The widened value stays owned here and is freed whether or not the attribute was set.
    os_block_dealloc(wide);
    return text;
}

// ---- Version texts ----

enum class Kind { kDigit, kLetter, kOther, kEnd };

// A version text bounded to its first JAM_VERSION_UNITS units.
struct Cursor {
    const std::uint16_t* s;
    std::uint32_t at = 0;
    std::uint32_t end;
    explicit Cursor(const std::uint16_t* text) : s(OrEmpty(text)) {
        end = 0;
        while (end < JAM_VERSION_UNITS && s[end]) ++end;
    }
    bool Left() const { return at < end; }
    Kind KindAt(std::uint32_t i) const {
        // This ends every Run at the bound, since callers ask for digits, letters or others and
        // never for kEnd.
        if (i >= end) return Kind::kEnd;
        const std::uint16_t c = s[i];
        if (c >= '0' && c <= '9') return Kind::kDigit;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Kind::kLetter;
        return Kind::kOther;
    }
    // The run of `kind` from the current position: [first, at).
    std::uint32_t Run(Kind kind) {
        const std::uint32_t first = at;
        while (KindAt(at) == kind) ++at;
        return first;
    }
};

int Sign(long v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Digit runs as numbers (an empty run is 0), of any length.
int CompareNumbers(const std::uint16_t* a, std::uint32_t an, const std::uint16_t* b, std::uint32_t bn) {
    while (an && *a == '0') ++a, --an;
    while (bn && *b == '0') ++b, --bn;
    // With leading zeros gone, the longer run is the larger number: "010" against "9" is two
    // digits against one. Nothing is converted, so long runs cannot overflow.
    if (an != bn) return an > bn ? 1 : -1;
    for (std::uint32_t i = 0; i < an; ++i)
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
}

// Runs compared unit by unit (folded when asked), a shorter run first.
int CompareRuns(const std::uint16_t* a, std::uint32_t an, const std::uint16_t* b, std::uint32_t bn, bool fold) {
    for (std::uint32_t i = 0;; ++i) {
        // An ended run counts as 0, below every unit of a version text, which puts "a" before
        // "ab".
        const std::uint16_t ca = i < an ? (fold ? Fold(a[i]) : a[i]) : 0;
        const std::uint16_t cb = i < bn ? (fold ? Fold(b[i]) : b[i]) : 0;
        if (ca != cb) return Sign(static_cast<long>(ca) - cb);
        if (!ca) return 0;
    }
}

}  // namespace

// The attribute table tells which values the manifest already has, while the new file's text
// starts from the raw manifest bytes. The table must live until the file name has been taken from
// it.
int jam_jad_from_jar(std::uint32_t jar, std::uint32_t folder, const std::uint16_t* jar_url, std::uint32_t* jad_out) {
    int status = 0;
    JadAttributeTable* table = jam_jar_create_attribute_table(jar, &status);
    if (!table) return JAM_JAD_NO_MANIFEST;

    // The manifest's bytes as they are, or nothing when they cannot be read
    // again.
    std::uint32_t size = 0;
    char* text = nullptr;
    if (JamJarEntryData* entry = jam_jar_read_entry(jar, JAM_MANIFEST, &status)) {
        // The extra byte is for the terminator, which `size` does not count.
        text = static_cast<char*>(os_block_alloc(entry->length + 1));
        if (text) {
            std::memcpy(text, entry->data, entry->length);
            text[entry->length] = 0;
            size = entry->length;
        }
        jam_jar_entry_free(entry);
    } else {
        text = static_cast<char*>(os_block_alloc(1));
        if (text) text[0] = 0;
    }

    // A JAR URL given in the manifest is kept, and `jar_url` is then not used.
    if (text && !table->value[JAM_ATTR_JAR_URL]) {
        if (jar_url) {
            // The returned pointer must replace `text`, as the old block has been given away.
            text = jam_jad_set_local_attribute(text, &size, jam_attr_name(JAM_ATTR_JAR_URL), jar_url);
        } else {
            text = SetLocal(text, &size, jam_attr_name(JAM_ATTR_JAR_URL), "dummy.jar");
        }
    }
    std::uint32_t jar_size = 0;
    // The size comes from the stored file, whatever the manifest says about it.
    if (text && fs_file_size_get(jar, &jar_size) == FS_OK) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(jar_size));
        text = SetLocal(text, &size, jam_attr_name(JAM_ATTR_JAR_SIZE), digits);
    }

    int result = JAM_JAD_NOT_CREATED;
    // A text lost to missing memory in a step above leads to no record here, and so to
    // JAM_JAD_NOT_CREATED.
    auto* entry = text ? static_cast<fs_entry*>(os_block_alloc(sizeof(fs_entry))) : nullptr;
    if (entry) {
        std::memset(entry, 0, sizeof *entry);
        static const std::uint16_t kNoName[] = {'d', 'j', 'a', 'd', 0};
        const std::uint16_t* name = table->value[JAM_ATTR_NAME] ? table->value[JAM_ATTR_NAME] : kNoName;
        std::uint32_t n = 0;
        for (; n < JAM_JAD_NAME_UNITS && name[n]; ++n) entry->name[n] = name[n];
        // The ending is added whole or not at all, so a name close to the limit goes without it.
        if (n + 4 < JAM_JAD_NAME_UNITS) {
            for (const char* p = ".jad"; *p; ++p) entry->name[n++] = static_cast<unsigned char>(*p);
        }
        entry->type = JAM_FILE_JAD;
        entry->size = size;
        fs_id id = FS_NO_FILE;
        // The file services take the entry record and the text.
        if (fs_file_create(&id, folder, entry, size, text) == FS_OK) {
            result = JAM_JAD_MADE;
            if (jad_out) *jad_out = id;
        }
    } else {
        // The text was not handed to the file services on this path, so it is freed here.
        os_block_dealloc(text);
    }
    jam_attribute_table_free(table);
    return result;
}

// A status without a line here, such as 903, gives null. The lines are constants and are not to be
// freed.
const char* jam_install_notify_line(int status) {
    switch (status) {
        case 900: return "900 Success\r\n";
        case 901: return "901 Insufficient Memory\r\n";
        case 902: return "902 User Cancelled\r\n";
        case 904: return "904 JAR size mismatch\r\n";
        case 905: return "905 Attribute Mismatch\r\n";
        case 906: return "906 Invalid Descriptor\r\n";
        default: return nullptr;
    }
}

int jam_wcsicmp(const std::uint16_t* a, const std::uint16_t* b) {
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (;; ++a, ++b) {
        // Returns the difference of the first folded units that differ, not just -1 or 1: "Ab"
        // against "ad" gives 'b' - 'd' = -2.
        const int d = static_cast<int>(Fold(*a)) - Fold(*b);
        // Testing `a` alone is enough, because with no difference both texts end at the same unit.
        if (d || !*a) return d;
    }
}

int jam_wcsnicmp(const std::uint16_t* a, const std::uint16_t* b, std::uint32_t n) {
    // A null text compares equal to anything here, while jam_wcsicmp takes it as empty.
    if (!a || !b) return 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return static_cast<int>(a[i]) - b[i];
        if (!a[i]) return 0;
    }
    return 0;
}

std::uint16_t* jam_name_concat(const std::uint16_t* first, const std::uint16_t* second) {
    if (!first || !second) return nullptr;
    auto* out = static_cast<std::uint16_t*>(os_block_alloc(JAM_NAME_CONCAT_UNITS * 2));
    if (!out) return nullptr;
    std::uint32_t n = 0;
    // Longer names are cut to 50 and 49 units. With the terminator that is up to 100 units, which
    // JAM_NAME_CONCAT_UNITS must cover.
    for (std::uint32_t i = 0; i < 50 && first[i]; ++i) out[n++] = first[i];
    for (std::uint32_t i = 0; i < 49 && second[i]; ++i) out[n++] = second[i];
    out[n] = 0;
    return out;
}

std::uint16_t* jam_url_resolve(const std::uint16_t* base, const std::uint16_t* url) {
    if (!base || !url) return nullptr;
    static const char* const kAbsolute[] = {"http:", "https:", "//www.", "www."};
    for (const char* prefix : kAbsolute) {
        // jam_wcsnicmp needs UCS-2, so the prefix is widened first. Eight units hold the longest
        // prefixes, of six, and a new prefix must fit as well.
        std::uint16_t wide[8] = {};
        const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(prefix));
        for (std::uint32_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(prefix[i]);
        // The compare folds case, so "HTTP:" also counts as absolute. Null tells the caller that
        // there is nothing to resolve.
        if (jam_wcsnicmp(url, wide, n) == 0) return nullptr;
    }
    const std::uint32_t base_length = Length(base);
    // Becomes the length of the base up to and including its last slash: "d/e.jad" keeps "d/", and
    // with "/f.jar" the result is "d/f.jar".
    std::uint32_t keep = base_length;
    while (keep && base[keep - 1] != '/') --keep;
    if (!keep) return nullptr;  // no directory part to resolve against
    // One slash is dropped because the kept base already ends in one.
    if (url[0] == '/') ++url;
    const std::uint32_t url_length = Length(url);
    auto* out = static_cast<std::uint16_t*>(os_block_alloc((keep + url_length + 1) * 2));
    if (!out) return nullptr;
    std::memcpy(out, base, keep * 2);
    std::memcpy(out + keep, url, url_length * 2);
    out[keep + url_length] = 0;
    return out;
}

// Numbers and letters decide first, and separators matter only when nothing else differs. "1.2"
// comes before "1.10", since 2 is less than 10 as a number. "1" equals "1.0", since a missing
// number counts as 0.
int jam_version_compare(const std::uint16_t* a, const std::uint16_t* b) {
    Cursor x(a), y(b);
    int result = 0;
    int pending = 0;  // the first difference of separators not yet outweighed
    while (result == 0 && x.Left() && y.Left()) {
        while (result == 0 && (x.Left() || y.Left())) {
            const std::uint32_t xd = x.Run(Kind::kDigit), yd = y.Run(Kind::kDigit);
            const std::uint32_t xn = x.at - xd, yn = y.at - yd;
            result = CompareNumbers(x.s + xd, xn, y.s + yd, yn);
            if (result) break;
            // A number on both sides cancels an earlier separator difference: "1.0" equals "1-0",
            // while "1." comes after "1-" because no number follows.
            if (xn && yn) pending = 0;
            const std::uint32_t xs = x.Run(Kind::kOther), ys = y.Run(Kind::kOther);
            const std::uint32_t xm = x.at - xs, ym = y.at - ys;
            // The first difference is kept, and a separator on one side alone is passed over.
            if (!pending && xm && ym) pending = CompareRuns(x.s + xs, xm, y.s + ys, ym, false);
            // Neither side has a separator left here, so what follows is letters or the end.
            if (!xm && !ym) break;
        }
        if (result == 0 && (x.Left() || y.Left())) {
            const std::uint32_t xl = x.Run(Kind::kLetter), yl = y.Run(Kind::kLetter);
            const std::uint32_t xn = x.at - xl, yn = y.at - yl;
            // Letters are compared without case, and a side without any comes first: "1" is before
            // "1b".
            result = CompareRuns(x.s + xl, xn, y.s + yl, yn, true);
            if (xn && yn) pending = 0;
        }
    }
    // One text has ended without a difference, so the one with units left is the later: "1a" is
    // before "1a2".
    if (result == 0 && (!x.Left() || !y.Left()))
        result = Sign(static_cast<long>(x.end - x.at) - static_cast<long>(y.end - y.at));
    if (result == 0) return pending;
    // Two texts that both start with '-' are ordered like negative numbers: "-2" comes before
    // "-1", although 2 is more than 1. A result taken from separators has already been returned
    // and is not reversed.
    if (x.end && y.end && x.s[0] == '-' && y.s[0] == '-') result = -result;
    return result;
}
