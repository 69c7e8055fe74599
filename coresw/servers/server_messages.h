// Message layouts of the storage servers: the file server (resource 0x6D),
// the non-volatile data server (resource 0x43) and the general settings
// store (resource 0x7A). Byte 0 of every message is the transaction, byte 1
// the message id; multi-byte fields are big-endian unless noted.
#pragma once

#include <cstdint>

// ---- File server, resource 0x6D ----
constexpr std::uint8_t FILE_SERVER_RESOURCE = 0x6D;
constexpr std::uint8_t FILE_MSG_NAME_REQ = 0x14;     // {t, 0x14, 1, 0, u32 id}
constexpr std::uint8_t FILE_MSG_NAME_RESP = 0x15;    // byte 2 = 1 found; name from byte 8, UCS-2 BE, 100 units
constexpr std::uint8_t FILE_MSG_MOVE_REQ = 0x1C;     // {t, 0x1C, 0, 0, u32 entry, u32 target folder}
constexpr std::uint8_t FILE_MSG_MOVE_RESP = 0x1D;    // {t, 0x1D, status, 0, u32 entry id after the move}
constexpr std::uint8_t FILE_MSG_DELETE_REQ = 0x1E;   // {t, 0x1E, 0, 0, u32 entry}
constexpr std::uint8_t FILE_MSG_DELETE_RESP = 0x1F;  // {t, 0x1F, status}
constexpr std::uint8_t FILE_MSG_CREATE_REQ = 0x3E;   // {t, 0x3E, 0, 0, u32 folder, u32 232 + data length, entry}
constexpr std::uint8_t FILE_MSG_CREATE_RESP = 0x3F;  // {t, 0x3F, status, 0, u32 new entry}
constexpr std::uint8_t FILE_MSG_APPEND_REQ = 0x40;   // {t, 0x40, 0, 0, u32 entry, u32 n <= 9216, n bytes}; n = 0 closes
constexpr std::uint8_t FILE_MSG_APPEND_RESP = 0x41;  // {t, 0x41, status}
constexpr std::uint8_t FILE_IND_REMOVED = 0x46;      // {t, 0x46, u16 count, count x u32 ids}
constexpr std::uint8_t FILE_IND_CHANGED = 0x49;      // {t, 0x49, 2 bytes, u32 id}
constexpr std::uint32_t FILE_APPEND_MAX = 9216;
constexpr std::uint8_t FILE_STATUS_OK = 1;

// ---- Non-volatile data server, resource 0x43 ----
constexpr std::uint8_t NVD_RESOURCE = 0x43;
constexpr std::uint8_t NVD_MSG_RESTORE_REQ = 0x01;  // {t, 0x01, 1, 0, u32 kind}: 1 everything, 2 user settings
constexpr std::uint8_t NVD_MSG_RESTORE_DONE = 0x02;
constexpr std::uint8_t NVD_MSG_READ_REQ = 0x05;
constexpr std::uint8_t NVD_MSG_READ_RESP = 0x06;
constexpr std::uint8_t NVD_MSG_WRITE_REQ = 0x07;
constexpr std::uint8_t NVD_MSG_WRITE_RESP = 0x08;   // {t, 0x08, status}
constexpr std::uint8_t NVD_IND_RESET = 0x09;        // byte 2 group, bytes 4-7 record (0xFFFFFFFF whole group)
constexpr std::uint8_t NVD_IND_CHANGE = 0x0A;       // byte 2 group, bytes 4-7 key
// Read and write requests: bytes 4-7 key (group << 16 | record), 8-9 flag
// word (host order), 10-11 length, 12-13 offset (0xFFFF whole record), data
// from byte 16. Answers: byte 2 status (0 ok, 1 failed).
constexpr unsigned NVD_OFFSET_KEY = 4;
constexpr unsigned NVD_OFFSET_FLAGS = 8;
constexpr unsigned NVD_OFFSET_LENGTH = 10;
constexpr unsigned NVD_OFFSET_OFFSET = 12;
constexpr unsigned NVD_OFFSET_DATA = 16;
constexpr std::uint16_t NVD_WHOLE_RECORD = 0xFFFF;
// Factory reset indication of resource 0x30: {0, 0x01, level, 0}, level
// 0xFF everything, 1 user settings.
constexpr std::uint8_t FACTORY_RESET_RESOURCE = 0x30;
constexpr std::uint8_t FACTORY_RESET_IND = 0x01;

// ---- General settings store, resource 0x7A (items in record group 13) ----
constexpr std::uint8_t SETTINGS_STORE_RESOURCE = 0x7A;
constexpr std::uint8_t SETTINGS_STORE_GROUP = 13;
constexpr std::uint8_t SETTINGS_STORE_ITEMS = 47;   // items 0x00 to 0x2E, record index = item
constexpr std::uint8_t SETTINGS_IND_CHANGED = 0x01; // {0, 0x01, item, value from byte 3}
constexpr std::uint8_t SETTINGS_MSG_READ_REQ = 0x02;
constexpr std::uint8_t SETTINGS_MSG_READ_RESP = 0x03;   // {t, 0x03, item, status, value from byte 4}
constexpr std::uint8_t SETTINGS_MSG_WRITE_REQ = 0x04;   // {t, 0x04, item, value from byte 3}
constexpr std::uint8_t SETTINGS_MSG_WRITE_RESP = 0x05;  // {t, 0x05, item, status}
