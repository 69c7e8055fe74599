// The phonebook server's record, read and administration request handlers
// and plain functions, as the routing table (pb_server_routes.cpp) names
// them. Each handler is built on the handler base of pb_server.h; kind 1
// (one handler per request) unless said otherwise.
#pragma once

#include <cstdint>

#include "isbc.h"
#include "ooc.h"

// Record read: PB_READ_REQ 0x07.
extern const OocClass PbHandlerRead_Class;

// Record and field requests.
extern const OocClass PbHandlerWrite_Class;             // PB_WRITE_REQ 0x0B
extern const OocClass PbHandlerErase_Class;             // PB_ERASE_REQ 0x0F
extern const OocClass PbHandlerFieldRead_Class;         // PB_FIELD_READ_REQ 0x09
extern const OocClass PbHandlerFieldWrite_Class;        // PB_FIELD_WRITE_REQ 0x0D
extern const OocClass PbHandlerFieldErase_Class;        // PB_FIELD_ERASE_REQ 0x1C
extern const OocClass PbHandlerDefaultNumberSet_Class;  // PB_DEFAULT_NUMBER_SET_REQ 0x27
extern const OocClass PbHandlerLocationCheck_Class;     // PB_LOCATION_CHECK_REQ 0x13
extern const OocClass PbHandlerEmptyLocation_Class;     // PB_EMPTY_LOCATION_REQ 0x05

// Memory administration.
extern const OocClass PbHandlerMemStat_Class;           // PB_MEMORY_STATUS_REQ 0x03
// PB_PROPERTY_SET_REQ 0x1F and the settings item indication 0x7A01 (byte 2
// the item, 6 the sort language, byte 3 its value; no answer).
extern const OocClass PbHandlerPropertySet_Class;
// PB_FACTORY_SET_REQ 0x19 and the factory-reset indication 0x3001 (byte 2:
// 1 keeps the user's data, level 1; anything else level 3; no answer).
extern const OocClass PbHandlerFactorySet_Class;
extern const OocClass PbHandlerResetCallCtrs_Class;     // PB_RESET_CALL_COUNTERS_REQ 0x23

// Plain functions (kind 2): they answer at once.
OocWord pb_list_memories(void* proxy, std::uint8_t* message, std::uint16_t key);  // 0x01
OocWord pb_property_get(void* proxy, std::uint8_t* message, std::uint16_t key);   // 0x21
OocWord pb_field_info(void* proxy, std::uint8_t* message, std::uint16_t key);     // 0x25
