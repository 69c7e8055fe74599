// The OBEX packet layer of a session: reassembly of received packets, their
// parsing into the header set and dispatch, the packets the session sends,
// and Name resolution against the session's current folder.
#pragma once

#include <cstdint>

#include "obex_server.h"

// OBEX response codes (final bit set).
constexpr std::uint8_t OBEX_RSP_CONTINUE = 0x90, OBEX_RSP_OK = 0xA0, OBEX_RSP_CREATED = 0xA1,
                       OBEX_RSP_A3 = 0xA3, OBEX_RSP_BAD_REQUEST = 0xC0, OBEX_RSP_FORBIDDEN = 0xC3,
                       OBEX_RSP_NOT_FOUND = 0xC4, OBEX_RSP_NOT_ACCEPTABLE = 0xC6,
                       OBEX_RSP_PRECONDITION_FAILED = 0xCC, OBEX_RSP_TOO_LARGE = 0xCD,
                       OBEX_RSP_NOT_IMPLEMENTED = 0xD1;

// Opcode classes.
constexpr std::uint16_t OBEX_CLASS_RESPONSE = 0xFFFF, OBEX_CLASS_UNKNOWN = 0xF0F0;
std::uint16_t obex_opcode_class(std::uint8_t first_byte);

// The folder-browsing UUID F9EC7BC4-953C-11D2-984E-525400DC9E09.
extern const std::uint8_t obex_folder_browsing_uuid[16];

void obex_stk_reset(ObxSvrSTK* stk, std::uint8_t procedure);
// Where the layer's own indication (0x16, a Put without connection) goes:
// obex_ind_send; a test without a started OS puts its own sink here.
extern void (*obex_stk_ind_send)(std::uint8_t* msg);
void obex_stk_receive(ObxSvrSTK* stk, const std::uint8_t* data, std::uint32_t length);

void obex_send_connect_request(ObxSvrSTK* stk);
void obex_send_connect_response(ObxSvrSTK* stk);
void obex_send_disconnect(ObxSvrSTK* stk);
void obex_send_disconnect_response(ObxSvrSTK* stk);
void obex_send_put(ObxSvrSTK* stk, std::uint8_t stage);
void obex_send_get_response(ObxSvrSTK* stk);
void obex_send_abort(ObxSvrSTK* stk);
void obex_send_response(ObxSvrSTK* stk, std::uint8_t code);

// 1 a joined name, 2 no Name header, 3 an empty result (answered 0xA3), 4
// the current folder (folder browsing), OBEX_NAME_REFUSED a Name that leaves
// the folder tree (a ".." segment, or backing up from the root; answered
// 0xC3 before any user sees it).
constexpr std::uint8_t OBEX_NAME_REFUSED = 5;
std::uint8_t obex_resolve_name(ObxSvrSTK* stk);

// Path operations on counted UCS-2 paths. Each returns a new path (the
// argument is not freed) or null when no memory is free.
ObexText* obex_path_parent(const ObexText* path);
// Strips leading separators, collapses runs of '/' and '\' into '/', drops
// a trailing one; null when the text has a ".." segment (refused).
ObexText* obex_path_normalise(const ObexText* text);
// Replaces *name by the joined path for `mode` (0 the current folder as
// base, 1 its parent); 0 done, 1 the joined path is empty, 2 refused (a ".."
// segment or a climb above the root).
std::uint8_t obex_path_set(ObexText** name, const ObexText* folder, std::uint8_t mode);
