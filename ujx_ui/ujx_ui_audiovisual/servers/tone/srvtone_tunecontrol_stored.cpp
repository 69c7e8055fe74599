// The tone catalogue's stored side: the tone type settings records of
// group 10 and their loading from the tone type table, the stored tunes of
// group 9, the tone lookups over both kinds and the tone source class.
#include <cstring>
#include <initializer_list>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_tunecontrol_basic.h"
#include "text.h"

namespace {

// Marks a type's record as having no tone source; the tone numbers beside it are then 0.
constexpr std::uint16_t kCategoryNone = 0xFFFF;

bool IsStored(std::uint16_t id) { return id >= SRVTONE_TONE_STORED_FIRST && id <= SRVTONE_TONE_STORED_LAST; }

std::uint16_t StoredRecord(std::uint16_t id) { return static_cast<std::uint16_t>(id - SRVTONE_TONE_STORED_FIRST); }

// Tone types whose records name no built-in source.
bool WithoutSource(std::uint8_t type) {
    // srvtone_tonetable_load gives these types kCategoryNone and does not look up a default tone
    // for them.
    return type == 0 || type == 12 || type == SRVTONE_GLOBAL_TYPE || type == SRVTONE_TYPE_NONE;
}

}  // namespace

// ---- Tone type settings ----

bool srvtone_settings_read(std::uint8_t type, SrvtoneTypeSettings* settings) {
    if (type == SRVTONE_TYPE_NONE || !settings) return false;
    // Read into a local first, so the caller's settings are untouched when the record is missing
    // or unreadable. The type itself is the record number in the group.
    SrvtoneTypeSettings read{};
    if (pmm_record_read(SRVTONE_SETTINGS_GROUP, type, 0, sizeof read, &read) != PMM_OK) return false;
    *settings = read;
    return true;
}

bool srvtone_settings_write(std::uint8_t type, const SrvtoneTypeSettings* settings) {
    if (type == SRVTONE_TYPE_NONE || !settings) return false;
    // The write works on a copy, so the caller's const settings are not handed to the record
    // manager.
    SrvtoneTypeSettings copy = *settings;
    return pmm_record_write(SRVTONE_SETTINGS_GROUP, type, &copy, sizeof copy) == PMM_OK;
}

// Returns 0 only when there is no tone type table. An entry that cannot be read or written does
// not change the result of 1.
std::uint8_t srvtone_tonetable_load(bool force) {
    if (!srvtone_tone_type_table()) return 0;
    for (std::size_t i = 0; i < SRVTONE_TYPE_TABLE_ENTRIES; ++i) {
        SrvToneTypeEntry entry{};
        if (!srvtone_tone_type_entry_at(i, &entry)) continue;
        const std::uint8_t t = entry.type;
        SrvtoneTypeSettings current{};
        // Without force, a record stays only if both its categories are the tone server's own. A
        // missing record, or one naming another category in either place, is replaced with the
        // table's values.
        if (!force && srvtone_settings_read(t, &current) && current.main_category == SRVTONE_SOURCE_CATEGORY &&
            current.alt_category == SRVTONE_SOURCE_CATEGORY)
            continue;
        SrvtoneTypeSettings s{};
        if (WithoutSource(t)) {
            s.main_category = s.alt_category = kCategoryNone;
            s.main_number = s.alt_number = 0;
        } else {
            s.main_category = s.alt_category = static_cast<std::uint16_t>(SRVTONE_SOURCE_CATEGORY);
            // Main and alternative source start out as the same default tone.
            s.main_number = s.alt_number = srvtone_default_tone(t);
        }
        s.volume = entry.volume;
        s.transposition = 0;
        s.priority = entry.priority;
        s.repeat = entry.repeat;
        s.flags = entry.flags;
        s.option = entry.option;
        s.routing = entry.routing;
        // srvtone_settings_write refuses SRVTONE_TYPE_NONE by rule, so that failure is expected
        // and not traced.
        if (!srvtone_settings_write(t, &s) && t != SRVTONE_TYPE_NONE)
            SimTraceWritef("srvtone: tone type %u settings not written", static_cast<unsigned>(t));
    }
    return 1;
}

// ---- Tones of both kinds ----

std::uint16_t srvtone_tone_lookup_index(std::uint16_t id) {
    // A stored id is its own index, while a built-in id is translated to its chunk number. The
    // get, name and data functions below take this index, not the public id.
    if (IsStored(id)) return id;
    return srvtone_builtin_chunk(id);
}

const std::uint8_t* srvtone_tone_get(std::uint16_t chunk_or_stored, std::uint8_t header[4]) {
    // For a stored tune the header is read into the caller's buffer and that buffer is returned,
    // so the result lives only as long as the buffer. For a built-in tone the buffer is not used
    // and may be null.
    if (chunk_or_stored > SRVTONE_TONE_BUILTIN_LAST) {
        if (!IsStored(chunk_or_stored) || !header) return nullptr;
        std::uint8_t read[SRVTONE_RECORD_HEADER];
        if (pmm_record_read(SRVTONE_STORED_GROUP, StoredRecord(chunk_or_stored), 0, sizeof read, read) != PMM_OK)
            return nullptr;
        // A name of 255 units has no room for the one more unit: not a
        // record this side writes.
        if (read[1] == 0xFF) {
            SimTraceWritef("srvtone: stored tune %u: name of 255 units refused", static_cast<unsigned>(chunk_or_stored));
            return nullptr;
        }
        std::memcpy(header, read, sizeof read);
        // The record holds n name units, but the header is handed out with N = n + 1, the form in
        // which srvtone_record_name_area is used here: 5 becomes 6. A stored 255 would wrap to 0,
        // hence the refusal above.
        header[1] = static_cast<std::uint8_t>(header[1] + 1);
        return header;
    }
    return srvtone_tone_get_builtin(chunk_or_stored);
}

std::uint8_t srvtone_tone_type(std::uint16_t id) {
    if (IsStored(id)) {
        std::uint8_t header[SRVTONE_RECORD_HEADER];
        const std::uint8_t* record = srvtone_tone_get(id, header);
        // A stored id without a readable record has type 0.
        return record ? srvtone_record_type(record) : 0;
    }
    return srvtone_builtin_tone_type(id);
}

std::size_t srvtone_tone_name_get(std::uint16_t* dest, std::size_t capacity, std::uint16_t chunk_or_stored,
                                  const std::uint8_t* record, unsigned number) {
    // With any capacity at all, the result is terminated, and the returned count leaves the
    // terminator out. A failed read gives an empty name.
    if (capacity == 0) return 0;
    dest[0] = 0;
    if (!record) return 0;
    // A number replaces the name of built-in tones only; stored tunes keep the name they were
    // saved with.
    if (number != 0 && !IsStored(chunk_or_stored)) {
        const ucs2_char* text = text_format(TEXT_ID(SRVTONE_TEXT_NUMBERED_NAME), number);
        std::size_t units = text ? ucs2_strlen(text) : 0;
        // Longer texts are cut so that one unit remains for the terminator.
        if (units > capacity - 1) units = capacity - 1;
        if (units) std::memcpy(dest, text, units * sizeof(std::uint16_t));
        dest[units] = 0;
        return units;
    }
    if (!IsStored(chunk_or_stored)) return srvtone_tone_name(dest, capacity, record);
    const std::size_t area = srvtone_record_name_area(record);
    // Takes back the extra unit: an area of 6 means 5 units in the record.
    std::size_t units = area > 0 ? area - 1 : 0;
    if (units > capacity - 1) units = capacity - 1;
    if (units > 0 &&
        !HOST_CHECK(pmm_record_read(SRVTONE_STORED_GROUP, StoredRecord(chunk_or_stored), SRVTONE_RECORD_HEADER,
                                            static_cast<std::int32_t>(2 * units), dest) == PMM_OK)) {
        dest[0] = 0;
        return 0;
    }
    dest[units] = 0;
    return units;
}

std::size_t srvtone_tone_data_get(std::uint8_t* dest, std::size_t capacity, std::uint16_t chunk_or_stored,
                                  const std::uint8_t* record) {
    if (!record) return 0;
    if (!IsStored(chunk_or_stored)) return srvtone_tone_data(dest, capacity, record);
    const std::size_t length = srvtone_record_data_length(record);
    // All or nothing: a buffer that is too small gets no data. Callers compare the result with the
    // length they expect, so a shortened copy would be no use to them.
    if (length > capacity) return 0;
    if (length == 0) return 0;
    // The data follows the n name units: at 2 + 2N of the header as read.
    const std::uint32_t offset = 2 + 2 * static_cast<std::uint32_t>(srvtone_record_name_area(record));
    if (!HOST_CHECK(pmm_record_read(SRVTONE_STORED_GROUP, StoredRecord(chunk_or_stored), offset,
                                            static_cast<std::int32_t>(length), dest) == PMM_OK))
        return 0;
    return length;
}

// ---- Stored tunes ----

void srvtone_stored_delete_all() {
    if (pmm_group_clear(SRVTONE_STORED_GROUP) != PMM_OK) SimTraceWrite("srvtone: stored tunes not deleted");
}

// ---- The tone source class ----

namespace {

OocWord SourceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The superclass constructor runs first; the source's id is read only after it.
    ooc_send_super(&CM_Source_Toneserver_Tune_Class, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    // The length starts at 0 and is raised only once the data is at hand, so an unknown tone or a
    // lack of memory leaves an empty source instead of a failed construction.
    CM_Source_SetLength(s, 0);
    const std::uint32_t number = s->id.number;
    // Tone ids have 16 bits. Without this test the cast would turn 0x10001 into tone 1.
    const std::uint16_t index = number <= 0xFFFF ? srvtone_tone_lookup_index(static_cast<std::uint16_t>(number)) : 0;
    std::uint8_t header[SRVTONE_RECORD_HEADER];
    const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
    const std::size_t length = record ? srvtone_record_data_length(record) : 0;
    if (record && length > 0) {
        auto* data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(length)));
        if (data && srvtone_tone_data_get(data, length, index, record) == length) {
            // From here on the block belongs to the fragment; on the other branch it is released
            // here, since no fragment took it.
            CM_Fragment* f = CM_Fragment_Init(nullptr, data, static_cast<std::uint32_t>(length), 0, nullptr);
            CM_Source_SetLength(s, static_cast<std::uint32_t>(length));
            CM_Source_Write(s, f);
        } else {
            os_block_dealloc(data);
        }
    }
    // Reached on every path, so a reader of an empty source also learns that nothing more will
    // come.
    CM_Source_EndOfData(s);
    return ooc_ptr(o);
}

OocWord SourceGetRequest(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Only request 0, the tone's name, is answered.
    if (a1 != 0) return 0;
    const auto* s = static_cast<const CM_Source*>(o);
    const std::uint32_t number = s->id.number;
    const std::uint16_t index = number <= 0xFFFF ? srvtone_tone_lookup_index(static_cast<std::uint16_t>(number)) : 0;
    std::uint8_t header[SRVTONE_RECORD_HEADER];
    const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
    if (!record) return 0;
    const std::size_t area = srvtone_record_name_area(record);
    // The area counts one unit more than the name has, which makes room for the terminator: 5
    // units take 12 bytes. The block is returned to the requester and not released here.
    auto* name = static_cast<std::uint16_t*>(os_block_alloc(static_cast<std::uint32_t>(2 * area)));
    if (!name) return 0;
    srvtone_tone_name_get(name, area, index, record, 0);
    return ooc_ptr(name);
}

const OocEvent kSourceEvents[] = {
    {OOC_CONSTRUCT, SourceConstruct}, {CM_SOURCE_GET_REQUEST, SourceGetRequest}, {0, nullptr}};

}  // namespace

const OocClass CM_Source_Toneserver_Tune_Class = {&CM_Source_Toneserver_Tune_Class,
                                                  &CM_Source_Class,
                                                  kSourceEvents,
                                                  2,
                                                  sizeof(CM_Source),
                                                  "CM Source Toneserver Tune"};

void toneserver_tune_source_register() {
    // Makes sources of this category instances of the class above, whose constructor loads the
    // tone by its number.
    CM_Source_RegisterCategory(SRVTONE_SOURCE_CATEGORY, &CM_Source_Toneserver_Tune_Class);
    // A save in parts that never got its last part leaves an open record behind. Its id would
    // count as taken in the search for a free one, so such records are dropped at registration.
    if (pmm_group_discard_open(SRVTONE_STORED_GROUP) != PMM_OK)
        SimTraceWrite("srvtone: unfinished stored tunes not discarded");
}

// ---- The profile server's sound settings ----

namespace {

constexpr std::uint8_t kProfileResource = 0x39;
constexpr std::uint8_t kProfileReadReq = 0x01;
constexpr std::uint8_t kProfileActive = 0xFF;
// The settings asked for, in the request's order.
constexpr std::uint8_t kProfileSettings[] = {0, 2, 3, 4, 5, 7, 6};

struct ProfileValue {
    std::uint32_t value;
    // Filled only from 8-byte values and 0 otherwise, which SourceCategory turns into the tone
    // server's own category.
    std::uint32_t second;
};

// Reads a value of `size` bytes (1, 2, 4, or 8: a value and a second value),
// big-endian, from `p`; false for any other size.
bool ValueOf(const std::uint8_t* p, std::uint8_t size, ProfileValue* v) {
    // The bytes 0x01 0x02 give 0x0102, that is 258. The caller must have checked that `size` bytes
    // are there.
    auto be = [p](unsigned at, unsigned n) {
        std::uint32_t x = 0;
        for (unsigned i = 0; i < n; ++i) x = x << 8 | p[at + i];
        return x;
    };
    switch (size) {
        case 1: case 2: case 4:
            *v = {be(0, size), 0};
            return true;
        case 8:
            *v = {be(0, 4), be(4, 4)};
            return true;
        default:
            return false;
    }
}

// Applies `change` to the records of `types`; a record that cannot be read
// is skipped.
template <typename Change>
void ForTypes(std::initializer_list<std::uint8_t> types, Change change) {
    // Each record is read, changed and written on its own, so a type that fails does not keep the
    // others from being updated.
    for (std::uint8_t t : types) {
        SrvtoneTypeSettings s{};
        if (!srvtone_settings_read(t, &s)) {
            SimTraceWritef("srvtone: profile: tone type %u has no settings", static_cast<unsigned>(t));
            continue;
        }
        change(t, s);
        if (!srvtone_settings_write(t, &s))
            SimTraceWritef("srvtone: profile: tone type %u settings not written", static_cast<unsigned>(t));
    }
}

void SetFlag(SrvtoneTypeSettings& s, std::uint16_t bit, bool on) {
    // The bit four places higher is set whichever way the flag goes. For bit 0x0004, switching on
    // adds 0x0044, while switching off clears 0x0004 and still adds 0x0040.
    s.flags = static_cast<std::uint16_t>((on ? s.flags | bit : s.flags & ~bit) | bit << 4);
}

std::uint16_t SourceCategory(std::uint32_t second) {
    // A value of 0 stands for "not given" and selects the tone server's own category.
    return static_cast<std::uint16_t>(second > 0 ? second : SRVTONE_SOURCE_CATEGORY);
}

// Changes only the fields that belong to the setting and leaves the rest of each record as read.
// Unknown settings and table indexes out of range change nothing.
void ApplySetting(std::uint8_t setting, ProfileValue v) {
    switch (setting) {
        case 0: {
            static constexpr std::uint8_t kVolumes[] = {0, 1, 4, 9};
            // The value is an index into the table, not a volume: 2 selects volume 4, and 4 or
            // more is ignored.
            if (v.value >= sizeof kVolumes) break;
            ForTypes({17, 18, 21, 23, 24, 25}, [&](std::uint8_t, SrvtoneTypeSettings& s) { s.volume = kVolumes[v.value]; });
            break;
        }
        case 2:
            ForTypes({1, 2, 12, 9, 11, 5}, [&](std::uint8_t t, SrvtoneTypeSettings& s) {
                // The four flags are cleared before at most one is set, so the choices exclude one
                // another and nothing of the previous choice remains.
                s.flags = static_cast<std::uint16_t>(s.flags & ~(SRVTONE_FLAG_BEEP | SRVTONE_FLAG_SILENT |
                                                                 SRVTONE_FLAG_RISING | 0x0100));
                s.flags = static_cast<std::uint16_t>(s.flags | 0x0080 | 0x0010 | 0x0020 | 0x1000);
                if (v.value == 1) s.flags |= SRVTONE_FLAG_RISING;
                if (v.value == 3) s.flags |= SRVTONE_FLAG_BEEP;
                if (v.value == 5) s.flags |= SRVTONE_FLAG_SILENT;
                // Written for every value, not just for 2, so that type 1 goes back to endless
                // repetition when another choice follows.
                if (t == 1) s.repeat = v.value == 2 ? 1 : SRVTONE_REPEAT_ENDLESS;
            });
            break;
        case 3:
            ForTypes({1}, [&](std::uint8_t, SrvtoneTypeSettings& s) {
                // Only the main source changes; the alternative one stays as loaded.
                s.main_category = SourceCategory(v.second);
                s.main_number = v.value;
            });
            break;
        case 4: {
            static constexpr std::uint8_t kVolumes[] = {1, 2, 4, 6, 9};
            if (v.value >= sizeof kVolumes) break;
            ForTypes({1, 12, 3, 9, 5, 11}, [&](std::uint8_t, SrvtoneTypeSettings& s) { s.volume = kVolumes[v.value]; });
            break;
        }
        case 5:
            ForTypes({3}, [&](std::uint8_t, SrvtoneTypeSettings& s) {
                s.flags = static_cast<std::uint16_t>((s.flags & ~(SRVTONE_FLAG_SILENT | SRVTONE_FLAG_RISING)) | 0x0030);
                // Up to 4 the value is a fixed choice: 0 and 1 both name tone 40 and differ in the
                // silent flag, 4 names tone 43 and sets the rising flag. Above 4 it is itself the
                // tone number, with its category in the second value.
                if (v.value <= 4) {
                    static constexpr std::uint32_t kTones[] = {40, 40, 41, 42, 43};
                    s.main_category = static_cast<std::uint16_t>(SRVTONE_SOURCE_CATEGORY);
                    s.main_number = kTones[v.value];
                    if (v.value == 0) s.flags |= SRVTONE_FLAG_SILENT;
                    if (v.value == 4) s.flags |= SRVTONE_FLAG_RISING;
                } else {
                    s.main_category = SourceCategory(v.second);
                    s.main_number = v.value;
                }
            });
            break;
        case 6:
            ForTypes({1, 2, 3, 9, 10, 11, 12},
                     [&](std::uint8_t, SrvtoneTypeSettings& s) { SetFlag(s, SRVTONE_FLAG_VIBRA, v.value == 1); });
            break;
        case 7:
            ForTypes({4, 6, 7, 8, 26, 27},
                     [&](std::uint8_t, SrvtoneTypeSettings& s) { SetFlag(s, SRVTONE_FLAG_SILENT, v.value == 0); });
            break;
        default:
            break;
    }
}

}  // namespace

void srvtone_profile_request_send(void* server) {
    // Four bytes of header and four for each of the seven settings make 32. The assertion stops
    // the build when the settings list changes without this being reconsidered.
    constexpr std::uint32_t kSize = 4 + 4 * sizeof kProfileSettings + 0;
    static_assert(kSize == 32);
    std::uint8_t* m = CM_KMFMes_Alloc(kSize);
    if (!m) {
        SimTraceWrite("srvtone: no memory for the profile request");
        return;
    }
    // Clears the bytes that are not assigned below, such as the first one.
    std::memset(m, 0, kSize);
    m[1] = kProfileReadReq;
    m[2] = 1;
    m[3] = static_cast<std::uint8_t>(sizeof kProfileSettings);
    for (std::size_t i = 0; i < sizeof kProfileSettings; ++i) {
        // The second byte of an item is its own length, as in the answer, where
        // srvtone_profile_answer uses it to step on.
        std::uint8_t* item = m + 4 + 4 * i;
        item[0] = 1;
        item[1] = 4;
        item[2] = kProfileActive;
        item[3] = kProfileSettings[i];
    }
    if (CM_ComMgr_SendToResource(kProfileResource, server, m) != 0)
        SimTraceWrite("srvtone: the profile server is not there");
}

// Goes through the items in order and applies each at once. When a bad item ends the walk, the
// settings before it remain applied.
void srvtone_profile_answer(const std::uint8_t* payload) {
    const std::uint32_t size = payload ? kmf_payload_available(payload) : 0;
    if (size < 4) {
        SimTraceWritef("srvtone: profile answer of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    const unsigned items = payload[3];
    std::uint32_t at = 4;
    for (unsigned i = 0; i < items; ++i) {
        // The eight fixed bytes must be there before the item's length and value size are read.
        if (at + 8 > size) {
            SimTraceWrite("srvtone: profile answer cut short");
            return;
        }
        const std::uint8_t* item = payload + at;
        const std::uint8_t length = item[1];
        const std::uint8_t value_size = item[7];
        ProfileValue v{};
        // A value must lie wholly inside the message and have a size that ValueOf knows; the
        // bounds test runs first because ValueOf does not check them.
        if (at + 8u + value_size > size || !ValueOf(item + 8, value_size, &v)) {
            SimTraceWritef("srvtone: profile answer: item of value size %u ends it", static_cast<unsigned>(value_size));
            return;
        }
        // Items with any other mark in this byte are stepped over without being applied.
        if (item[3] == 1) ApplySetting(item[2], v);
        // An item must cover its own header and value: with a 4-byte value at least 12. This also
        // keeps a length of 0 from reading the same item again. A larger length is fine and skips
        // the bytes after the value.
        if (length < 8u + value_size) {
            SimTraceWritef("srvtone: profile answer: item of length %u ends it", static_cast<unsigned>(length));
            return;
        }
        at += length;
    }
}

void srvtone_profile_changed(const std::uint8_t* payload) {
    const std::uint32_t size = payload ? kmf_payload_available(payload) : 0;
    ProfileValue v{};
    // The first test protects the reads of payload[7] in the next two. An indication holds one
    // value, with its size at byte 7 and its bytes from 8 on, and is applied directly as there is
    // no mark to look at.
    if (size < 8 || size < 8u + payload[7] || !ValueOf(payload + 8, payload[7], &v)) {
        SimTraceWritef("srvtone: profile indication of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    ApplySetting(payload[3], v);
}
