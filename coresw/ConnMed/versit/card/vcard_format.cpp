// The vCard format: the template of the properties the phone keeps, reading
// a parsed vCard into a PbEntry, writing an entry as vCard 2.1 or 3.0, the
// IrMC information text, and the entry's text and number lists.
#include "vcard_format.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os_fast_trace.h"
#include "os_mem.h"
#include "versit_charset.h"
#include "versit_template.h"

// One table serves every template slot: each vcard_template_build overwrites it, and slot_text
// goes through it to find a property. It has to be filled before the first read, because while it
// is zeroed every entry points at index 0.
std::uint16_t vcard_prop_index[VCARD_SLOTS]{};

namespace {

// Each code marks the entry into one function, except TR_WRITE_REFUSED and TR_IRMC_NO_ROOM, which
// mark early returns. Calls nest in the trace: one append shows as append, new and filter.
constexpr std::uint32_t TR_TEMPLATE_BUILD = VCARD_TRACE | 0x01;
constexpr std::uint32_t TR_TO_ENTRY = VCARD_TRACE | 0x02;
constexpr std::uint32_t TR_TEL_TYPE = VCARD_TRACE | 0x03;
constexpr std::uint32_t TR_ADR_TEXT = VCARD_TRACE | 0x04;
constexpr std::uint32_t TR_WRITE = VCARD_TRACE | 0x05;
constexpr std::uint32_t TR_WRITE_REFUSED = VCARD_TRACE | 0x06;
constexpr std::uint32_t TR_IRMC_INFO = VCARD_TRACE | 0x07;
constexpr std::uint32_t TR_TEXT_ADD = VCARD_TRACE | 0x08;
constexpr std::uint32_t TR_NUMBER_APPEND = VCARD_TRACE | 0x09;
constexpr std::uint32_t TR_NUMBER_NEW = VCARD_TRACE | 0x0A;
constexpr std::uint32_t TR_NUMBER_FILTER = VCARD_TRACE | 0x0B;
constexpr std::uint32_t TR_TEXT_POP = VCARD_TRACE | 0x0C;
constexpr std::uint32_t TR_NUMBER_POP = VCARD_TRACE | 0x0D;
constexpr std::uint32_t TR_CLEAR = VCARD_TRACE | 0x0E;
constexpr std::uint32_t TR_IRMC_NO_ROOM = VCARD_TRACE | 0x0F;

constexpr ucs2_char U_SEMI = ';';
constexpr ucs2_char U_BACKSLASH = '\\';
constexpr ucs2_char U_SPACE = ' ';
constexpr ucs2_char U_LF = 0x000A;

// Maximum bytes kept per property.
constexpr std::uint16_t MAX_BEGIN_END = 10;
constexpr std::uint16_t MAX_N = 105;
// Also sizes the local copy in vcard_template_to_entry. That copy is cut at index VCARD_NAME_MAX,
// so this value must not fall below it.
constexpr std::uint16_t MAX_FN = 50;
constexpr std::uint16_t MAX_TEL = 48;
// Stays below 256 because text lengths are passed on as std::uint8_t.
constexpr std::uint16_t MAX_TEXT = 180;

// The count includes the terminator, so callers pass the length plus one. Zeroing the block means
// a text is terminated however little of it gets filled. The caller owns the result and frees it
// with os_block_dealloc.
ucs2_char* new_text(std::uint32_t units) {
    auto* t = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (t) std::memset(t, 0, units * sizeof(ucs2_char));
    return t;
}

// The slot's UCS-2 value when it holds a non-empty one.
const ucs2_char* slot_text(int slot, int ix, std::uint16_t* length, char** params) {
    ucs2_char* text = nullptr;
    char* p = nullptr;
    const std::uint16_t n = versit_property_text(slot, vcard_prop_index[ix], &text, &p);
    // A missing property, an empty one and one without text all look the same to the caller. The
    // two outputs are then left untouched, so callers set their own defaults first. The returned
    // text stays with the template: the callers here copy from it and do not free it.
    if (n == VERSIT_NONE || n == 0 || !text) return nullptr;
    if (length) *length = n;
    if (params) *params = p;
    return text;
}

// The name from an N value: family;given;additional, joined as
// "given additional family"; at most VCARD_NAME_MAX characters looked at
// and kept.
void name_from_n(const ucs2_char* value, std::uint16_t length, ucs2_char* name) {
    ucs2_char parts[3][VCARD_NAME_MAX + 1]{};
    std::uint32_t part_len[3]{};
    std::uint32_t part = 0;
    std::uint32_t looked = 0;
    // The limit applies to characters read, not just to those kept: a backslash counts, and so
    // does a ";" after a non-empty part. "Doe;John;Q" uses 10 of the 50 and fills the parts "Doe",
    // "John" and "Q".
    for (std::uint32_t i = 0; i < length && value[i] != 0 && looked < VCARD_NAME_MAX;) {
        const ucs2_char c = value[i];
        if (c == U_SEMI) {
            // The ";" ending an empty family or given name is not counted.
            if (!(part < 2 && part_len[part] == 0)) ++looked;
            ++i;
            if (++part >= 3) break;
            continue;
        }
        ucs2_char literal = c;
        ++looked;
        ++i;
        // The character after a backslash is taken as it is, so an escaped ";" becomes part of the
        // name instead of ending the component. The pair counts as two characters; if the limit
        // falls between them, the loop stops and neither is kept.
        if (c == U_BACKSLASH && i < length && value[i] != 0) {
            if (looked >= VCARD_NAME_MAX) break;
            literal = value[i];
            ++looked;
            ++i;
        }
        if (part_len[part] < VCARD_NAME_MAX) parts[part][part_len[part]++] = literal;
    }
    if (looked >= VCARD_NAME_MAX && length > VCARD_NAME_MAX)
        SimTraceWriteFoldedf("vcard_read", "vcard: N value of %u characters: %u looked at", length,
                             static_cast<unsigned>(VCARD_NAME_MAX));
    // Given, additional, family; each present part after a space.
    std::uint32_t out = 0;
    // Indexes into parts, where 0 is family, 1 is given and 2 is additional: "Doe;John;Q" comes
    // out as "John Q Doe", and "Doe" alone as "Doe" with no leading space.
    const int order[3] = {1, 2, 0};
    for (int k : order) {
        if (part_len[k] == 0) continue;
        if (out > 0 && out < VCARD_NAME_MAX) name[out++] = U_SPACE;
        for (std::uint32_t j = 0; j < part_len[k] && out < VCARD_NAME_MAX; ++j) name[out++] = parts[k][j];
    }
    // The index is at most VCARD_NAME_MAX, so the caller's array needs one unit more than that.
    name[out] = 0;
}

// Walks the address of each link instead of the items, so an empty list needs no special case. The
// item's own next must already be null, or the list would not end there.
void append_item(PbTextItem** list, PbTextItem* item) {
    while (*list) list = &(*list)->next;
    *list = item;
}

void append_item(PbNumberItem** list, PbNumberItem* item) {
    while (*list) list = &(*list)->next;
    *list = item;
}

// Each pop moves the head on, so both heads are null at the end and a second call finds nothing to
// free. vcard_write relies on this when it cleans up after writing only some of the items.
void free_lists(PbEntry* entry) {
    while (entry->numbers) pb_entry_number_pop(&entry->numbers);
    while (entry->texts) pb_entry_text_pop(&entry->texts);
}

// "NAME" and the value's UTF-8 bytes, CR LF.
void write_utf8_line(VersitBuffer* buffer, const char* head, const ucs2_char* text) {
    // The head carries its own colon. The value follows without escaping or quoted-printable, and
    // when it is empty or cannot be converted the line still ends properly, so the next property
    // starts on a new line.
    versit_buf_append_str(buffer, head, 0);
    const std::uint16_t count = text ? static_cast<std::uint16_t>(ucs2_strlen(text)) : 0;
    if (count > 0) {
        std::uint16_t n = 0;
        std::uint8_t* bytes = versit_ucs2_to_utf8(text, count, &n);
        if (bytes) {
            versit_buf_append_bytes(buffer, bytes, n);
            os_block_dealloc(bytes);
        }
    }
    versit_buf_append_crlf(buffer);
}

// The N value of a name: split at its first space into given name and
// family name (the rest), each escaped: "family;given", "family" or
// "given". A new text, or null without memory.
ucs2_char* n_value(const ucs2_char* name) {
    const std::uint32_t len = ucs2_strlen(name);
    std::uint32_t spaces = 0;
    while (spaces < len && name[spaces] == U_SPACE) ++spaces;
    // A name of spaces only has nothing to split. It is copied as it is; the split below would
    // take the first space as the separator and drop it.
    if (spaces == len) {
        ucs2_char* v = new_text(len + 1);
        if (v) ucs2_strcpy(v, name);
        return v;
    }
    // "Ann Lee Roe" splits at 3: given "Ann", family "Lee Roe", value "Lee Roe;Ann". With no space
    // the split is the full length, the family is empty and the value is just the given name. A
    // leading space leaves the given name empty and the rest as family.
    std::uint32_t split = 0;
    while (split < len && name[split] != U_SPACE) ++split;
    ucs2_char* given = new_text(split + 1);
    const std::uint32_t family_len = split < len ? len - split - 1 : 0;
    ucs2_char* family = new_text(family_len + 1);
    if (!given || !family) {
        os_block_dealloc(given);
        os_block_dealloc(family);
        return nullptr;
    }
    std::memcpy(given, name, split * sizeof(ucs2_char));
    if (family_len) std::memcpy(family, name + split + 1, family_len * sizeof(ucs2_char));
    // Escaped before joining, so that a ";" inside a name is told apart from the bare ";" placed
    // between the two parts. The returned pointer replaces the old one and may be null, hence the
    // check before use.
    given = versit_escape(given);
    family = versit_escape(family);
    ucs2_char* v = nullptr;
    if (given && family) {
        const std::uint32_t gl = ucs2_strlen(given);
        const std::uint32_t fl = ucs2_strlen(family);
        // Two extra units: the ";" and the terminator.
        v = new_text(gl + fl + 2);
        if (v) {
            if (fl > 0) {
                ucs2_strcpy(v, family);
                if (gl > 0) {
                    v[fl] = U_SEMI;
                    ucs2_strcpy(v + fl + 1, given);
                }
            } else {
                ucs2_strcpy(v, given);
            }
        }
    }
    os_block_dealloc(given);
    os_block_dealloc(family);
    return v;
}

// Without quoted-printable a line break inside a value would end the
// property early: each CR LF, CR or LF is written as a backslash and "n". A new
// text, or null when the text holds no line break (or memory is short).
ucs2_char* breaks_escaped(const ucs2_char* text) {
    std::uint32_t len = 0, breaks = 0;
    for (; text[len]; ++len)
        if (text[len] == U_LF || text[len] == 0x000D) ++breaks;
    if (breaks == 0) return nullptr;
    // Each break grows from one unit to two, so the text length plus the number of breaks is
    // enough. A CR LF counts as two breaks but is written as one pair, which leaves spare room.
    ucs2_char* out = new_text(len + breaks + 1);
    if (!out) return nullptr;
    std::uint32_t o = 0;
    for (std::uint32_t i = 0; i < len; ++i) {
        if (text[i] == 0x000D || text[i] == U_LF) {
            // Looking one unit ahead stays inside the text, because its terminator follows the
            // last character.
            if (text[i] == 0x000D && text[i + 1] == U_LF) ++i;
            out[o++] = U_BACKSLASH;
            out[o++] = 'n';
        } else {
            out[o++] = text[i];
        }
    }
    out[o] = 0;
    return out;
}

// Several types share the same words, so a type may change when a card is written and read back:
// PB_NUM_CELL_2 returns as PB_NUM_CELL, PB_NUM_WORK_2 as PB_NUM_WORK, and PB_NUM_VOICE as
// PB_NUM_GENERAL. An unknown type gives null, and the TEL line then carries no type word.
const char* tel_words(std::uint8_t type) {
    switch (type) {
    case PB_NUM_VOICE: return "VOICE";
    case PB_NUM_HOME: return "HOME;VOICE";
    case PB_NUM_CELL: return "CELL;VOICE";
    case PB_NUM_FAX: return "FAX";
    case PB_NUM_CELL_2: return "CELL;VOICE";
    case PB_NUM_WORK: return "WORK;VOICE";
    case PB_NUM_WORK_2: return "WORK;VOICE";
    case PB_NUM_PAGER: return "PAGER";
    case PB_NUM_MODEM: return "MODEM";
    case PB_NUM_GENERAL: return "VOICE";
    default: return nullptr;
    }
}

}  // namespace

// ---- Reading ----

void vcard_template_build(int slot) {
    mon_trace_point(TR_TEMPLATE_BUILD);
    vcard_prop_index[VCARD_IX_BEGIN] = versit_property_add(slot, "BEGIN", MAX_BEGIN_END);
    vcard_prop_index[VCARD_IX_N] = versit_property_add(slot, "N", MAX_N);
    vcard_prop_index[VCARD_IX_FN] = versit_property_add(slot, "FN", MAX_FN);
    for (int k = 0; k < 5; ++k) vcard_prop_index[VCARD_IX_TEL + k] = versit_property_add(slot, "TEL", MAX_TEL);
    // The five repeated properties are added in turn, one of each per round, while the table
    // groups them by name. Code must therefore go through vcard_prop_index and not work out a
    // template index from a VCARD_IX_* value. The total is 3 + 5 + 25 + 1 = 34 properties, which
    // is VCARD_SLOTS.
    for (int k = 0; k < 5; ++k) {
        vcard_prop_index[VCARD_IX_EMAIL + k] = versit_property_add(slot, "EMAIL", MAX_TEXT);
        vcard_prop_index[VCARD_IX_NOTE + k] = versit_property_add(slot, "NOTE", MAX_TEXT);
        vcard_prop_index[VCARD_IX_ADR + k] = versit_property_add(slot, "ADR", MAX_TEXT);
        vcard_prop_index[VCARD_IX_LABEL + k] = versit_property_add(slot, "LABEL", MAX_TEXT);
        vcard_prop_index[VCARD_IX_URL + k] = versit_property_add(slot, "URL", MAX_TEXT);
    }
    vcard_prop_index[VCARD_IX_END] = versit_property_add(slot, "END", MAX_BEGIN_END);
}

// Only the name is reset here; items are added to whatever the lists already hold, which is why
// the entry must come in zeroed. Everything is copied, so the template can be released afterwards.
// An item that finds no memory is left out and the result is still 0.
int vcard_template_to_entry(int slot, PbEntry* entry) {
    mon_trace_point(TR_TO_ENTRY);
    if (!entry || !versit_template_get(slot)) return 1;

    // The name from N, else from FN.
    std::uint16_t n = 0;
    entry->name[0] = 0;
    if (const ucs2_char* nv = slot_text(slot, VCARD_IX_N, &n, nullptr)) name_from_n(nv, n, entry->name);
    // Also reached when N is present but yields no characters, as with ";;".
    if (entry->name[0] == 0) {
        if (const ucs2_char* fn = slot_text(slot, VCARD_IX_FN, &n, nullptr)) {
            // Unescaping works in place, so it is done on a local copy and the template's own text
            // is left as it was. The zeroed extra unit terminates it.
            ucs2_char copy[MAX_FN + 1]{};
            for (std::uint32_t i = 0; i < n && i < MAX_FN && fn[i]; ++i) copy[i] = fn[i];
            versit_unescape(copy);
            copy[VCARD_NAME_MAX] = 0;
            ucs2_strcpy(entry->name, copy);
        }
    }

    // Texts, by occurrence: e-mail, note, URL, then the label or the address.
    for (int k = 0; k < 5; ++k) {
        const ucs2_char* t;
        if ((t = slot_text(slot, VCARD_IX_EMAIL + k, &n, nullptr)))
            pb_entry_text_add(t, static_cast<std::uint8_t>(n), PB_TEXT_EMAIL, &entry->texts);
        if ((t = slot_text(slot, VCARD_IX_NOTE + k, &n, nullptr)))
            pb_entry_text_add(t, static_cast<std::uint8_t>(n), PB_TEXT_NOTE, &entry->texts);
        if ((t = slot_text(slot, VCARD_IX_URL + k, &n, nullptr)))
            pb_entry_text_add(t, static_cast<std::uint8_t>(n), PB_TEXT_URL, &entry->texts);
        if ((t = slot_text(slot, VCARD_IX_LABEL + k, &n, nullptr))) {
            pb_entry_text_add(t, static_cast<std::uint8_t>(n), PB_TEXT_ADDRESS, &entry->texts);
        } else if ((t = slot_text(slot, VCARD_IX_ADR + k, &n, nullptr))) {
            if (ucs2_char* adr = vcard_adr_to_text(t)) {
                // Done after the components are split, because an escaped ";" must still carry its
                // backslash while vcard_adr_to_text looks for separators.
                versit_unescape(adr);
                const std::uint32_t len = ucs2_strlen(adr);
                if (len > 0)
                    pb_entry_text_add(adr, static_cast<std::uint8_t>(len > 255 ? 255 : len), PB_TEXT_ADDRESS,
                                      &entry->texts);
                os_block_dealloc(adr);
            }
        }
    }

    // Numbers: a preferred one other than the first TEL goes first.
    for (int k = 0; k < 5; ++k) {
        char* params = nullptr;
        const ucs2_char* t = slot_text(slot, VCARD_IX_TEL + k, &n, &params);
        if (!t) continue;
        std::uint8_t preferred = 0;
        const std::uint8_t type = vcard_tel_type_parse(params, &preferred);
        // The item's length is that of the number as kept (dialling
        // characters only), so that it never exceeds its text.
        ucs2_char* filtered = vcard_number_filter(t);
        if (!filtered) continue;
        // The filter keeps at most VCARD_NUMBER_MAX characters, so the cast loses nothing. The
        // unfiltered value is passed on below and filtered again there with the same outcome, so
        // the item needs no padding.
        const auto length = static_cast<std::uint8_t>(ucs2_strlen(filtered));
        os_block_dealloc(filtered);
        if (length != n)
            SimTraceWriteFoldedf("vcard_read", "vcard: TEL value of %u characters: %u dialling characters kept", n,
                                 static_cast<unsigned>(length));
        // The front of the list matters because vcard_write marks the first number as PREF. For
        // TELs A, B (PREF) and C the list is B, A, C. If several later ones are preferred, the
        // last of them ends up first. TEL number 0 needs no special step, as it is appended to the
        // still empty list.
        if (preferred && k > 0) {
            if (PbNumberItem* item = pb_entry_number_new(t, type, length)) {
                item->next = entry->numbers;
                entry->numbers = item;
            }
        } else {
            pb_entry_number_append(t, type, &entry->numbers, length);
        }
    }
    return 0;
}

// Looks at no more than three words, ignoring case, and collects them as flags, so their order
// does not matter. Missing parameters give PB_NUM_GENERAL and no preference.
std::uint8_t vcard_tel_type_parse(const char* params, std::uint8_t* preferred) {
    mon_trace_point(TR_TEL_TYPE);
    if (preferred) *preferred = 0;
    if (!params) return PB_NUM_GENERAL;

    constexpr std::size_t SEPARATED = 27;
    constexpr std::size_t WORD = 8;
    constexpr int WORDS = 3;
    const std::size_t len = std::strlen(params);
    // Makes "=" and "," act as separators too, but only in the first SEPARATED characters.
    // "TYPE=WORK,VOICE" thus reads as TYPE, WORK and VOICE, where TYPE matches nothing yet uses up
    // one of the three words. The longest form vcard_write produces, "PREF;CELL;VOICE", also fits
    // in three.
    auto at = [&](std::size_t i) -> char {
        const char c = params[i];
        if (i < SEPARATED && (c == '=' || c == ',')) return ';';
        return c;
    };

    bool home = false, work = false, voice = false, cell = false, fax = false, pager = false, modem = false;
    bool pref = false;
    std::size_t i = 0;
    if (i < len && at(i) == ';') ++i;
    for (int w = 0; w < WORDS && i < len; ++w) {
        // Cleared for each word, with one unit beyond WORD, so it is terminated even when all
        // eight characters are used.
        char word[WORD + 1]{};
        std::size_t wl = 0;
        while (i < len && at(i) != ';' && wl < WORD) word[wl++] = at(i++);
        // A word ends at ";" (consumed) or is cut into pieces of WORD.
        if (i < len && at(i) == ';') ++i;
        if (versit_stricmp(word, "PREF") == 0) pref = true;
        else if (versit_stricmp(word, "HOME") == 0) home = true;
        else if (versit_stricmp(word, "WORK") == 0) work = true;
        else if (versit_stricmp(word, "VOICE") == 0) voice = true;
        else if (versit_stricmp(word, "MOBILE") == 0 || versit_stricmp(word, "CELL") == 0 ||
                 versit_stricmp(word, "GSM") == 0)
            cell = true;
        else if (versit_stricmp(word, "FAX") == 0) fax = true;
        else if (versit_stricmp(word, "PAGER") == 0) pager = true;
        else if (versit_stricmp(word, "MODEM") == 0) modem = true;
    }
    (void)voice;  // voice alone keeps the general or location type

    // Later tests override earlier ones, so the order sets the rank: fax, pager, modem, cell, then
    // home before work. "HOME;CELL" gives PB_NUM_CELL and "WORK;FAX" gives PB_NUM_FAX.
    std::uint8_t type = PB_NUM_GENERAL;
    if (home) type = PB_NUM_HOME;
    else if (work) type = PB_NUM_WORK;
    if (cell) type = PB_NUM_CELL;
    if (modem) type = PB_NUM_MODEM;
    if (pager) type = PB_NUM_PAGER;
    if (fax) type = PB_NUM_FAX;
    if (preferred) *preferred = pref ? 1 : 0;
    return type;
}

ucs2_char* vcard_adr_to_text(const ucs2_char* adr) {
    mon_trace_point(TR_ADR_TEXT);
    if (!adr) return nullptr;
    const std::uint32_t len = ucs2_strlen(adr);
    // The input length is enough: a line feed replaces at least one ";", and other characters are
    // copied one for one. For example, ";;Main St 1;;Town;" becomes "Main St 1", a line feed and
    // "Town".
    ucs2_char* out = new_text(len + 1);
    if (!out) return nullptr;
    std::uint32_t o = 0;
    std::uint32_t i = 0;
    while (i < len && adr[i] == U_SEMI) ++i;
    bool pending_break = false;
    while (i < len) {
        const ucs2_char c = adr[i];
        if (c == U_SEMI) {
            pending_break = true;
            ++i;
            continue;
        }
        // A run of ";" becomes one line feed, only before a further
        // component: empty components, the last ones too, vanish.
        if (pending_break) {
            out[o++] = U_LF;
            pending_break = false;
        }
        out[o++] = c;
        ++i;
        // The character after a backslash is copied along with it, so an escaped ";" is not taken
        // for a separator.
        if (c == U_BACKSLASH && i < len) out[o++] = adr[i++];
    }
    out[o] = 0;
    return out;
}

// ---- Writing ----

int vcard_write(VersitBuffer* buffer, int v30, PbEntry* entry, int qp) {
    mon_trace_point(TR_WRITE);
    if (!buffer) {
        if (entry) free_lists(entry);
        return 1;
    }
    // Comparing before subtracting keeps the unsigned difference from wrapping round. A buffer
    // without data counts as having no room and is refused with 3.
    const std::uint32_t free_bytes =
        buffer->data && buffer->capacity > buffer->length ? buffer->capacity - buffer->length : 0;
    if (free_bytes < VCARD_WRITE_FREE_MIN) {
        mon_trace_point(TR_WRITE_REFUSED);
        if (entry) free_lists(entry);
        return 3;
    }
    const char* version = v30 ? "VERSION:3.0" : "VERSION:2.1";

    // Texts alone do not make a contact here: an entry without name and numbers gives the empty
    // card, and its texts are freed unwritten.
    if (!entry || (entry->name[0] == 0 && !entry->numbers)) {
        versit_buf_append_str(buffer, "BEGIN:VCARD", 1);
        versit_buf_append_str(buffer, version, 1);
        versit_buf_append_str(buffer, "N:", 1);
        versit_buf_append_str(buffer, "TEL:", 1);
        versit_buf_append_str(buffer, "END:VCARD", 1);
        if (entry) free_lists(entry);
        return 0;
    }

    versit_buf_append_str(buffer, "BEGIN:VCARD", 1);
    versit_buf_append_str(buffer, version, 1);

    // N
    entry->name[PB_ENTRY_NAME_UNITS - 1] = 0;
    if (entry->name[0] == 0) {
        versit_buf_append_str(buffer, "N:", 1);
    } else {
        versit_buf_append_str(buffer, "N", 0);
        ucs2_char* v = n_value(entry->name);
        if (v) {
            versit_write_value(buffer, v, qp);
            os_block_dealloc(v);
        } else {
            // Without memory for the value, the line still gets its colon and stays a well-formed
            // empty N.
            versit_buf_append_char(buffer, ':');
        }
        versit_buf_append_crlf(buffer);
    }

    // TEL: the first number is the preferred one.
    std::uint32_t count = 0;
    while (entry->numbers && count < VCARD_ITEMS_MAX) {
        const PbNumberItem* item = entry->numbers;
        versit_buf_append_str(buffer, "TEL", 0);
        // Depends on list order only: reading puts a preferred number first, and this marks it
        // again on the way out.
        if (count == 0) versit_buf_append_str(buffer, ";PREF", 0);
        if (const char* words = tel_words(item->type)) {
            versit_buf_append_char(buffer, ';');
            versit_buf_append_str(buffer, words, 0);
        }
        write_utf8_line(buffer, ":", item->number);
        // Popped only after its line is written, because item and its text are freed here. Numbers
        // beyond VCARD_ITEMS_MAX stay in the list until free_lists at the end.
        pb_entry_number_pop(&entry->numbers);
        ++count;
    }

    // Texts; items of other kinds count but write nothing.
    count = 0;
    while (entry->texts && count < VCARD_ITEMS_MAX) {
        const PbTextItem* item = entry->texts;
        const char* name = nullptr;
        switch (item->kind) {
        case PB_TEXT_NOTE: name = "NOTE"; break;
        case PB_TEXT_URL: name = "URL"; break;
        case PB_TEXT_ADDRESS: name = "LABEL"; break;
        // Written in full here, and name stays null so that the block below skips it.
        case PB_TEXT_EMAIL: write_utf8_line(buffer, "EMAIL:", item->text); break;
        default: break;
        }
        if (name) {
            versit_buf_append_str(buffer, name, 0);
            // Needed only without quoted-printable. A null result also covers a text with no line
            // breaks, in which case the original is written.
            ucs2_char* escaped = !qp && item->text ? breaks_escaped(item->text) : nullptr;
            if (item->text) versit_write_value(buffer, escaped ? escaped : item->text, qp);
            else versit_buf_append_char(buffer, ':');
            os_block_dealloc(escaped);
            versit_buf_append_crlf(buffer);
        }
        pb_entry_text_pop(&entry->texts);
        ++count;
    }

    versit_buf_append_str(buffer, "END:VCARD", 1);
    // Frees what the two loops left behind when a list held more than VCARD_ITEMS_MAX items.
    free_lists(entry);
    return 0;
}

void vcard_irmc_info_write(std::uint16_t records, VersitBuffer* buffer, int keep_length) {
    mon_trace_point(TR_IRMC_INFO);
#define VCARD_IRMC_CHARSETS(name)                                                \
    name ";ENCODING=QUOTED-PRINTABLE;CHARSET=ASCII;CHARSET=UTF-8;\r\n"           \
         " CHARSET=ISO-8859-1;CHARSET=ISO-8859-5;CHARSET=ISO-8859-8:=%d\r\n"
    // The arguments below must follow the order of the placeholders: two name lengths, the TEL
    // count, seven pairs of count and number length, four text lengths, then the record count and
    // the maximum. Adding or removing a line here means changing that list as well.
    static const char FORMAT[] =
        "IEL:0x04\r\n"
        "X-IRMC-FIELDS:\r\n"
        "<Begin>\r\n"
        "VERSION:2.1:3.0\r\n"
        VCARD_IRMC_CHARSETS("N")
        VCARD_IRMC_CHARSETS("FN")
        "X-TEL-FIELDS:%d\r\n"
        "TEL;TYPE=WORK;VOICE:(%d)=%d\r\n"
        "TEL;TYPE=HOME;VOICE:(%d)=%d\r\n"
        "TEL;TYPE=CELL;VOICE:(%d)=%d\r\n"
        "TEL;TYPE=FAX:(%d)=%d\r\n"
        "TEL;TYPE=PAGER:(%d)=%d\r\n"
        "TEL;TYPE=MODEM:(%d)=%d\r\n"
        "TEL;TYPE=VOICE:(%d)=%d\r\n"
        "EMAIL:=%d\r\n"
        VCARD_IRMC_CHARSETS("NOTE")
        "URL:=%d\r\n"
        VCARD_IRMC_CHARSETS("LABEL")
        "<End>\r\n"
        "Total-Records:%d\r\n"
        "Maximum-Records:%d\r\n";
#undef VCARD_IRMC_CHARSETS
    constexpr int NAME = static_cast<int>(VCARD_NAME_MAX);
    constexpr int TELS = static_cast<int>(VCARD_ITEMS_MAX);
    constexpr int NUMBER = static_cast<int>(VCARD_NUMBER_MAX);
    constexpr int TEXT = 60;
    // Formatted locally first, so that the buffer is untouched when the text does not fit.
    char text[VCARD_IRMC_INFO_MAX + 8];  // room for any record count
    const int n = std::snprintf(text, sizeof text, FORMAT, NAME, NAME, TELS, TELS, NUMBER, TELS, NUMBER, TELS,
                                NUMBER, TELS, NUMBER, TELS, NUMBER, TELS, NUMBER, TELS, NUMBER, TEXT, TEXT, TEXT,
                                TEXT, static_cast<int>(records), 300);
    // snprintf returns the length it wanted, so a value at or above the array size means the text
    // was cut. The room is compared with the whole capacity, since the text overwrites the buffer
    // from its start and is not appended.
    if (!buffer || !buffer->data || n <= 0 || static_cast<std::size_t>(n) >= sizeof text ||
        static_cast<std::uint32_t>(n) > buffer->capacity) {
        mon_trace_point(TR_IRMC_NO_ROOM);
        return;
    }
    std::memcpy(buffer->data, text, static_cast<std::size_t>(n));
    // The terminator is optional: a text that exactly fills the capacity is stored without one, so
    // readers should go by the length.
    if (static_cast<std::uint32_t>(n) < buffer->capacity) buffer->data[n] = 0;
    if (!keep_length) {
        buffer->length = static_cast<std::uint16_t>(n);
        // Keeps the read position from pointing past the new, possibly shorter, content.
        if (buffer->read > buffer->length) buffer->read = buffer->length;
    }
}

// ---- Entry lists ----

int pb_entry_text_add(const ucs2_char* text, std::uint8_t length, std::uint8_t kind, PbTextItem** list) {
    mon_trace_point(TR_TEXT_ADD);
    if (!text || !list) return 1;
    auto* item = static_cast<PbTextItem*>(os_block_alloc(sizeof(PbTextItem)));
    ucs2_char* copy = new_text(length + 1u);
    // Both blocks are requested before the check, so if either fails the other is given back and
    // the list stays unchanged.
    if (!item || !copy) {
        os_block_dealloc(item);
        os_block_dealloc(copy);
        return 1;
    }
    std::uint32_t i = 0;
    // Stops at the terminator as well, so a length larger than the text does not read past it. The
    // item records the number actually copied: "abc" with length 10 is stored with length 3.
    for (; i < length && text[i]; ++i) copy[i] = text[i];
    copy[i] = 0;
    item->text = copy;
    item->length = static_cast<std::uint8_t>(i);
    item->kind = kind;
    item->next = nullptr;
    append_item(list, item);
    return 0;
}

PbNumberItem* pb_entry_number_new(const ucs2_char* number, std::uint8_t type, std::uint8_t length) {
    mon_trace_point(TR_NUMBER_NEW);
    ucs2_char* filtered = vcard_number_filter(number);
    if (!filtered) return nullptr;
    // The text holds at least `length` characters (zero padded), so that a
    // reader going by the length stays inside it.
    const std::uint32_t kept = ucs2_strlen(filtered);
    // With length 6 and four characters kept, the text moves to a zeroed block of seven units and
    // reads as four characters followed by zeros. A length below the kept count leaves the text
    // whole, and the item then reports fewer characters than it holds.
    if (length > kept) {
        ucs2_char* wide = new_text(length + 1u);
        if (!wide) {
            os_block_dealloc(filtered);
            return nullptr;
        }
        ucs2_strcpy(wide, filtered);
        os_block_dealloc(filtered);
        filtered = wide;
    }
    auto* item = static_cast<PbNumberItem*>(os_block_alloc(sizeof(PbNumberItem)));
    if (!item) {
        os_block_dealloc(filtered);
        return nullptr;
    }
    // The item takes over the filtered text; pb_entry_number_pop frees both together.
    item->number = filtered;
    item->length = length;
    item->type = type;
    item->next = nullptr;
    return item;
}

int pb_entry_number_append(const ucs2_char* number, std::uint8_t type, PbNumberItem** list, std::uint8_t length) {
    mon_trace_point(TR_NUMBER_APPEND);
    if (!list) return 1;
    PbNumberItem* item = pb_entry_number_new(number, type, length);
    if (!item) return 1;
    append_item(list, item);
    return 0;
}

ucs2_char* vcard_number_filter(const ucs2_char* number) {
    mon_trace_point(TR_NUMBER_FILTER);
    if (!number) return nullptr;
    ucs2_char* out = new_text(VCARD_NUMBER_MAX + 1);
    if (!out) return nullptr;
    std::uint32_t o = 0;
    // The limit counts kept characters, so dropped punctuation does not use up room. The comma is
    // replaced before the test, so it is the "p" that has to pass as a dialling character.
    for (std::uint32_t i = 0; number[i] && o < VCARD_NUMBER_MAX; ++i) {
        const ucs2_char c = number[i] == ',' ? static_cast<ucs2_char>('p') : number[i];
        if (versit_is_dial_char(c)) out[o++] = c;
    }
    out[o] = 0;
    return out;
}

void pb_entry_text_pop(PbTextItem** list) {
    mon_trace_point(TR_TEXT_POP);
    if (!list || !*list) return;
    // The head is moved to the next item before the blocks are freed, since the link is stored in
    // the item itself.
    PbTextItem* item = *list;
    *list = item->next;
    os_block_dealloc(item->text);
    os_block_dealloc(item);
}

void pb_entry_number_pop(PbNumberItem** list) {
    mon_trace_point(TR_NUMBER_POP);
    if (!list || !*list) return;
    PbNumberItem* item = *list;
    *list = item->next;
    os_block_dealloc(item->number);
    os_block_dealloc(item);
}

void pb_entry_clear(PbEntry* entry) {
    mon_trace_point(TR_CLEAR);
    if (!entry) return;
    free_lists(entry);
    // Comes after the lists are freed, as zeroing first would lose the pointers to them. The entry
    // itself is not freed and can be filled again.
    std::memset(entry, 0, sizeof *entry);
}
