/*
 * Keeps the colour schemes: it reads their colours and names from the palette section of the
 * pixmap data, answers lookups from a cache, and loads the pixmap palettes of the chosen scheme.
 * The cache is filled on first use by whichever function needs it, while the palette chunks are
 * searched for again at each load. Scheme numbers start at 1, but the cache rows and the index
 * taken by the name functions start at 0. Constructing a ColorScheme object selects scheme 1 and
 * records its owner, under which scheme names are then sent to the panel.
 */
#include "colorscheme.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "colour_table.h"
#include "kmf_msg.h"
#include "language_pack.h"
#include "pale_format.h"
#include "pixmap_data.h"
#include "uilayout.h"

namespace {

using namespace pale_format;

// Points into the pixmap data and owns nothing. Both pointers stay null for a scheme without a
// named chunk; for scheme 1 both are the common chunk.
struct Entry {
    const std::uint8_t* section = nullptr;  // the common chunk
    const std::uint8_t* chunk = nullptr;    // the scheme's chunk
};

// The rows mean something only while `read` is set. A name is valid up to its length and has no
// terminating zero; length 0 means no name.
struct Schemes {
    bool read = false;
    std::uint16_t colours[COLORSCHEME_COUNT][kSchemeColours];
    std::uint16_t names[COLORSCHEME_COUNT][kNameUnits];
    std::uint8_t name_lengths[COLORSCHEME_COUNT];
};

// The scheme number, from 1 to COLORSCHEME_COUNT; colorscheme_scheme_load rejects other values
// before storing.
std::uint8_t g_current = 1;
Schemes g_schemes;

// The panel server's name for indications when the object has no owner.
ConnLayer g_panel_server_name{&ConnLayer_Class, COLORSCHEME_PANEL_OBJECT, COLORSCHEME_PANEL_RESOURCE,
                              COMMMGR_NOT_REGISTERED_INDEX};
void* g_owner = nullptr;

// Reads low byte first, one byte at a time, so the data needs no alignment: bytes 34 12 give
// 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The length is checked first, so that the first name unit is read only when the chunk holds it.
bool Named(const std::uint8_t* chunk) {
    return ppm_chunk_length(chunk) >= PPM_CHUNK_HEADER_SIZE + 2 && U16(chunk + PPM_CHUNK_HEADER_SIZE) != 0;
}

// The schemes of the palette section: entry 0 the common chunk, then each
// further chunk that has a name, counted by the chunks taken (an unnamed
// chunk leaves its entry empty). Answers false without a common chunk.
bool ReadEntries(Entry (&entries)[COLORSCHEME_COUNT]) {
    for (Entry& e : entries) e = Entry{};
    PPM_CURSOR search{};
    const std::uint8_t* position = nullptr;
    const std::uint8_t* chunk = nullptr;
    // The cursor is shared with the loop below, which thus carries on from the common chunk.
    if (!pixmap_data_find_chunk(kCommonTag, &search, &position, &chunk)) return false;
    const std::uint8_t* common = chunk;
    entries[0] = Entry{common, common};
    for (unsigned count = 1; count < COLORSCHEME_COUNT && pixmap_data_find_chunk(1, &search, &position, &chunk); ++count)
        if (Named(chunk)) entries[count] = Entry{common, chunk};
    return true;
}

// Colours and names of every scheme: from the sound chunks, else the
// library's own colours and no name.
void ReadSchemes() {
    if (g_schemes.read) return;
    Entry entries[COLORSCHEME_COUNT];
    // The result can be ignored: on failure the entries are all empty, and each scheme keeps the
    // library's colours.
    ReadEntries(entries);
    for (unsigned n = 0; n < COLORSCHEME_COUNT; ++n) {
        // Written before the chunk is looked at, so a chunk with fewer than kSchemeColours colours
        // leaves the library's in the remaining places.
        for (unsigned k = 0; k < kSchemeColours; ++k) g_schemes.colours[n][k] = colour_table::SchemeColour(n + 1, k);
        g_schemes.name_lengths[n] = 0;
        const std::uint8_t* chunk = entries[n].chunk;
        if (!chunk || !pixmap_data_palette_chunk_sound(chunk)) continue;
        const std::uint8_t* data = chunk + PPM_CHUNK_HEADER_SIZE;
        const unsigned colours = std::min<unsigned>(U16(data + kColourCountOffset), kSchemeColours);
        // Only the low 12 bits of each colour are kept: 0xF123 becomes 0x0123.
        for (unsigned k = 0; k < colours; ++k)
            g_schemes.colours[n][k] = U16(data + kColoursOffset + 2 * k) & 0x0FFF;
        std::uint8_t length = 0;
        // A name ends at its first zero unit or at kNameUnits, so one of full length is cut off
        // there.
        while (length < kNameUnits && U16(data + 2 * length) != 0) {
            g_schemes.names[n][length] = U16(data + 2 * length);
            ++length;
        }
        g_schemes.name_lengths[n] = length;
    }
    // Set even when no chunk was found, so the search is not repeated at every lookup.
    g_schemes.read = true;
}

// The pixmap palettes of scheme `number`.
bool LoadPalettesOf(unsigned number) {
    Entry entries[COLORSCHEME_COUNT];
    // `number` must be from 1 to COLORSCHEME_COUNT, as it indexes the entries unchecked.
    return ReadEntries(entries) &&
           pixmap_data_load_palettes(entries[number - 1].section, entries[number - 1].chunk) != 0;
}

// ---- The ColorScheme object ----

OocWord ColorScheme_Construct(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* self = static_cast<ColorScheme*>(obj);
    self->owner = reinterpret_cast<void*>(a2);
    g_owner = self->owner;
    colorscheme_scheme_load(1);
    return ooc_ptr(obj);
}

OocWord ColorScheme_Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    // Cleared only if it is still this object's owner; the owner recorded by a later object stays.
    if (g_owner == static_cast<ColorScheme*>(obj)->owner) g_owner = nullptr;
    return 0;
}

// The scheme requests and the non-volatile data answers are served by the
// scheme application's protocol; until it is there they are dropped.
OocWord ColorScheme_MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    SimTrace("ColorScheme: message %04X dropped", static_cast<unsigned>(a3 & 0xFFFF));
    // The handler ends the message's life, so the payload has to be freed here.
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kColorSchemeEvents[] = {
    {OOC_CONSTRUCT, ColorScheme_Construct},
    {OOC_FINALIZE, ColorScheme_Finalize},
    {CL_MESSAGE_IN, ColorScheme_MessageIn},
    {0, nullptr},
};

}  // namespace

const OocClass ColorScheme_Class = {&ColorScheme_Class, &Object_Class, kColorSchemeEvents, 3,
                                    sizeof(ColorScheme), "ColorScheme"};

std::uint8_t colorscheme_get_current() { return g_current; }

std::uint16_t colorscheme_get_display_color(std::uint8_t scheme, std::uint8_t colour_id) {
    if (colour_id < colour_table::kFirstScheme || colour_id > colour_table::kLastScheme)
        return colour_table::Fixed(colour_id);
    ReadSchemes();
    // A scheme number out of range, such as 0, gets the colours of scheme 1.
    const unsigned n = scheme >= 1 && scheme <= COLORSCHEME_COUNT ? scheme : 1;
    return g_schemes.colours[n - 1][colour_id - colour_table::kFirstScheme];
}

// Answers the zero-based scheme, 2 for scheme 3; 0 stands both for scheme 1 and for a failed load.
int colorscheme_load_palettes() { return LoadPalettesOf(g_current) ? g_current - 1 : 0; }

int colorscheme_scheme_load(std::uint8_t number) {
    if (number < 1 || number > COLORSCHEME_COUNT) return 0;
    // The choice holds even if the palettes then fail to load: the result reports only the
    // palettes, and the animations are loaded either way.
    g_current = number;
    ReadSchemes();
    const bool palettes = LoadPalettesOf(number);
    uilayout_animations_load(number);
    return palettes ? 1 : 0;
}

const std::uint16_t* colorscheme_name(std::uint8_t index, std::uint8_t* length) {
    ReadSchemes();
    // Without a name `length` is left untouched, so callers must test the pointer first.
    if (index >= COLORSCHEME_COUNT || g_schemes.name_lengths[index] == 0) return nullptr;
    if (length) *length = g_schemes.name_lengths[index];
    return g_schemes.names[index];
}

void colorscheme_send_scheme_name(std::uint8_t index) {
    std::uint8_t length = 0;
    const std::uint16_t* name = colorscheme_name(index, &length);
    if (!name) {
        char line[64];
        std::snprintf(line, sizeof line, "colour schemes: no scheme of index %u\n", index);
        SimTraceWrite(line);
        return;
    }
    // Four leading bytes, then two for each name unit: a name of 5 units takes 14 bytes.
    std::uint8_t* msg = CM_KMFMes_Alloc(4u + 2u * length);
    if (!msg) return;
    msg[0] = 0;
    msg[1] = COLORSCHEME_NAME_IND;
    msg[2] = index;
    msg[3] = length;
    for (unsigned i = 0; i < length; ++i) {
        // Units go out high byte first, the reverse of their order in the chunk: 0x0041 is sent as
        // 00 41.
        msg[4 + 2 * i] = static_cast<std::uint8_t>(name[i] >> 8);
        msg[5 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    }
    CM_ComMgr_SendIndWithResource(g_owner ? g_owner : &g_panel_server_name, COLORSCHEME_PANEL_RESOURCE, msg);
}

void colorscheme_reset_for_test() {
    g_current = 1;
    // Clearing the flag is enough, since the next read rewrites each row's colours and name
    // length.
    g_schemes.read = false;
    g_owner = nullptr;
}
