// The tone catalogue's stored side: the tone type settings records of
// group 10 and their loading from the tone type table, the stored tunes of
// group 9, the tone lookups over both kinds and the tone source class.
#include <cstring>

#include "SimTrace.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "pmm.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_tunecontrol_basic.h"
#include "text.h"

namespace {

constexpr std::uint16_t kCategoryNone = 0xFFFF;

bool IsStored(std::uint16_t id) { return id >= SRVTONE_TONE_STORED_FIRST && id <= SRVTONE_TONE_STORED_LAST; }

std::uint16_t StoredRecord(std::uint16_t id) { return static_cast<std::uint16_t>(id - SRVTONE_TONE_STORED_FIRST); }

// Tone types whose records name no built-in source.
bool WithoutSource(std::uint8_t type) {
    return type == 0 || type == 12 || type == SRVTONE_GLOBAL_TYPE || type == SRVTONE_TYPE_NONE;
}

}  // namespace

// ---- Tone type settings ----

bool srvtone_settings_read(std::uint8_t type, SrvtoneTypeSettings* settings) {
    if (type == SRVTONE_TYPE_NONE || !settings) return false;
    SrvtoneTypeSettings read{};
    if (pmm_record_read(SRVTONE_SETTINGS_GROUP, type, 0, sizeof read, &read) != PMM_OK) return false;
    *settings = read;
    return true;
}

bool srvtone_settings_write(std::uint8_t type, const SrvtoneTypeSettings* settings) {
    if (type == SRVTONE_TYPE_NONE || !settings) return false;
    SrvtoneTypeSettings copy = *settings;
    return pmm_record_write(SRVTONE_SETTINGS_GROUP, type, &copy, sizeof copy) == PMM_OK;
}

std::uint8_t srvtone_tonetable_load(bool force) {
    if (!srvtone_tone_type_table()) return 0;
    for (std::size_t i = 0; i < SRVTONE_TYPE_TABLE_ENTRIES; ++i) {
        SrvToneTypeEntry entry{};
        if (!srvtone_tone_type_entry_at(i, &entry)) continue;
        const std::uint8_t t = entry.type;
        SrvtoneTypeSettings current{};
        if (!force && srvtone_settings_read(t, &current) && current.main_category == SRVTONE_SOURCE_CATEGORY &&
            current.alt_category == SRVTONE_SOURCE_CATEGORY)
            continue;
        SrvtoneTypeSettings s{};
        if (WithoutSource(t)) {
            s.main_category = s.alt_category = kCategoryNone;
            s.main_number = s.alt_number = 0;
        } else {
            s.main_category = s.alt_category = static_cast<std::uint16_t>(SRVTONE_SOURCE_CATEGORY);
            s.main_number = s.alt_number = srvtone_default_tone(t);
        }
        s.volume = entry.volume;
        s.transposition = 0;
        s.priority = entry.priority;
        s.repeat = entry.repeat;
        s.flags = entry.flags;
        s.option = entry.option;
        s.routing = entry.routing;
        if (!srvtone_settings_write(t, &s) && t != SRVTONE_TYPE_NONE)
            SimTraceWritef("srvtone: tone type %u settings not written", static_cast<unsigned>(t));
    }
    return 1;
}

// ---- Tones of both kinds ----

std::uint16_t srvtone_tone_lookup_index(std::uint16_t id) {
    if (IsStored(id)) return id;
    return srvtone_builtin_chunk(id);
}

const std::uint8_t* srvtone_tone_get(std::uint16_t chunk_or_stored, std::uint8_t header[4]) {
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
        header[1] = static_cast<std::uint8_t>(header[1] + 1);
        return header;
    }
    return srvtone_tone_get_builtin(chunk_or_stored);
}

std::uint8_t srvtone_tone_type(std::uint16_t id) {
    if (IsStored(id)) {
        std::uint8_t header[SRVTONE_RECORD_HEADER];
        const std::uint8_t* record = srvtone_tone_get(id, header);
        return record ? srvtone_record_type(record) : 0;
    }
    return srvtone_builtin_tone_type(id);
}

std::size_t srvtone_tone_name_get(std::uint16_t* dest, std::size_t capacity, std::uint16_t chunk_or_stored,
                                  const std::uint8_t* record, unsigned number) {
    if (capacity == 0) return 0;
    dest[0] = 0;
    if (!record) return 0;
    if (number != 0 && !IsStored(chunk_or_stored)) {
        const ucs2_char* text = text_format(TEXT_ID(SRVTONE_TEXT_NUMBERED_NAME), number);
        std::size_t units = text ? ucs2_strlen(text) : 0;
        if (units > capacity - 1) units = capacity - 1;
        if (units) std::memcpy(dest, text, units * sizeof(std::uint16_t));
        dest[units] = 0;
        return units;
    }
    if (!IsStored(chunk_or_stored)) return srvtone_tone_name(dest, capacity, record);
    const std::size_t area = srvtone_record_name_area(record);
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
    ooc_send_super(&CM_Source_Toneserver_Tune_Class, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    CM_Source_SetLength(s, 0);
    const std::uint32_t number = s->id.number;
    const std::uint16_t index = number <= 0xFFFF ? srvtone_tone_lookup_index(static_cast<std::uint16_t>(number)) : 0;
    std::uint8_t header[SRVTONE_RECORD_HEADER];
    const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
    const std::size_t length = record ? srvtone_record_data_length(record) : 0;
    if (record && length > 0) {
        auto* data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(length)));
        if (data && srvtone_tone_data_get(data, length, index, record) == length) {
            CM_Fragment* f = CM_Fragment_Init(nullptr, data, static_cast<std::uint32_t>(length), 0, nullptr);
            CM_Source_SetLength(s, static_cast<std::uint32_t>(length));
            CM_Source_Write(s, f);
        } else {
            os_block_dealloc(data);
        }
    }
    CM_Source_EndOfData(s);
    return ooc_ptr(o);
}

OocWord SourceGetRequest(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (a1 != 0) return 0;
    const auto* s = static_cast<const CM_Source*>(o);
    const std::uint32_t number = s->id.number;
    const std::uint16_t index = number <= 0xFFFF ? srvtone_tone_lookup_index(static_cast<std::uint16_t>(number)) : 0;
    std::uint8_t header[SRVTONE_RECORD_HEADER];
    const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
    if (!record) return 0;
    const std::size_t area = srvtone_record_name_area(record);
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
    CM_Source_RegisterCategory(SRVTONE_SOURCE_CATEGORY, &CM_Source_Toneserver_Tune_Class);
    if (pmm_group_discard_open(SRVTONE_STORED_GROUP) != PMM_OK)
        SimTraceWrite("srvtone: unfinished stored tunes not discarded");
}
