// Helpers shared by the phonebook's record, read and administration request
// handlers (the server's own files have their equivalents in their unnamed
// namespaces). Everything here runs in the phonebook task only.
#pragma once

#include <cstdint>

#include "kmf_msg.h"
#include "pb_field.h"
#include "pb_record.h"
#include "pb_server.h"

namespace pbreq {

// The payload bytes a message holds (0 without one).
inline std::uint32_t Length(const std::uint8_t* m) { return m ? kmf_payload_available(m) : 0; }

inline OocWord Call(void* object, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(object, event, a1, a2, a3);
}

// The bytes of the request's PB_SB_RESERVATION_KEY, or null.
inline const std::uint8_t* KeySb(kmf_msg_node* request) {
    kmf_sb_node* sb = request ? kmf_sb_find(request, PB_SB_RESERVATION_KEY, nullptr) : nullptr;
    return sb ? kmf_sb_bytes(sb) : nullptr;
}

// Removes every PB_SB_RESERVATION_KEY of the request.
inline void KeySbRemove(kmf_msg_node* request) {
    while (request && kmf_sb_find(request, PB_SB_RESERVATION_KEY, nullptr))
        if (!kmf_sb_remove(request, PB_SB_RESERVATION_KEY)) break;
}

// Whether the fields put into a record of this memory take the ids the SIM
// needs (name 1, number 2, caller group 3).
inline bool SimForced(std::uint8_t memory_id) {
    switch (memory_id) {
    case PB_MEM_SIM: case PB_MEM_FDN: case PB_MEM_SIM_LIST_13: case PB_MEM_SIM_LIST_17: return true;
    case PB_MEM_DEFAULT: return pb_default_memory_effective() == PB_MEM_SIM;
    default: return false;
    }
}

inline void ForceSimId(Field* f) {
    switch (f->type) {
    case PB_FT_NAME: f->id = 1; break;
    case PB_FT_NUMBER: f->id = 2; break;
    case PB_FT_CALLER_GROUP: f->id = 3; break;
    default: break;
    }
}

// A new Field from a field sub-block, null when it makes none.
inline Field* FieldFromSb(const kmf_sb_node* sb) {
    return ooc_as<Field>(ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(sb)));
}

// Adds the field to the record (no duplicate); a refused field is deleted.
inline bool FieldAdd(Record* record, Field* field, bool keep_id) {
    if (!field) return false;
    if (Call(record, RECORD_FIELD_ADD, ooc_ptr(field), 0, keep_id ? 1 : 0)) return true;
    pb_field_delete(field);
    return false;
}

// Whether a sub-block id is one of the protocol's own sub-blocks rather than
// a field (a record reference, 0x04, is both: it is the field type 4).
inline bool IsProtocolSb(std::uint8_t id) {
    switch (id) {
    case PB_SB_RECORD: case PB_SB_CALL_LOG_INFO: case PB_SB_LOCATION_CHECK: case PB_SB_MEMORY_SELECT:
    case PB_SB_MEMORY_INFO: case PB_SB_STATUS: case PB_SB_MEMORY_STATUS: case PB_SB_SORT_LANGUAGE:
    case PB_SB_DEFAULT_MEMORY: case PB_SB_FIELD_CAPABILITY: case PB_SB_POSITION: case PB_SB_FIELD_LIST:
    case PB_SB_RESERVATION_KEY: case PB_SB_CODE_LIST: return true;
    default: return false;
    }
}

// The first field of a record of the type (0 any), null for none.
inline Field* FieldFind(Record* record, std::uint8_t type, std::uint8_t id) {
    return ooc_as<Field>(Call(record, RECORD_FIELD_FIND, type, id, 0));
}

// The first number field of a record in record order, null without one.
inline Field* FirstOfType(Record* record, std::uint8_t type) {
    for (std::uint8_t i = 0; i < record->count; ++i)
        if (record->fields[i] && record->fields[i]->type == type) return record->fields[i];
    return nullptr;
}

}  // namespace pbreq
