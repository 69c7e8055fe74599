// The vCard store of the versit server: the phonebook as the IrMC object
// store "/telecom/pb" (srvvcf.cpp) and single business cards sent by
// infrared or short message and taken in by object push, short message or
// from the viewer (srvvcf_xfer.cpp). One framework object of VERSIT_TASK,
// not registered; every message reaches it through the versit server's
// router, which calls srvvcf_message and frees the message afterwards.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "obex_headers.h"
#include "ooc.h"
#include "pb_entry_data.h"
#include "vcard_format.h"
#include "versit_buf.h"

// ---- Operations: the state and the event it maps to ----
enum SrvvcfOp : std::uint8_t {
    SRVVCF_START = 0,         // 0xC01B request start
    SRVVCF_CLIENT_END = 2,    // 0xC019 ending the store's own client session
    SRVVCF_DISCONNECTING = 3, // the disconnect response's acceptance awaited
    SRVVCF_SEND_IR = 4,       // 0xC018
    SRVVCF_PUT_NEW = 5,       // 0xC01C
    SRVVCF_IDLE = 6,
    SRVVCF_GET_INFO = 7,      // 0xC023
    SRVVCF_PUT_ALL = 8,       // 0xC01D
    SRVVCF_GET_ALL = 9,       // 0xC01E
    SRVVCF_PUT_ONE = 10,      // 0xC01F
    SRVVCF_GET_ONE = 11,      // 0xC020
    SRVVCF_PUSH = 12,         // 0xC021
    SRVVCF_SMS_IN = 13,       // 0xC024
    SRVVCF_SEND_SMS = 14,     // 0xC025
    SRVVCF_VIEWER = 15,       // 0xC026
    SRVVCF_CANCEL = 16,       // 0xC022
};
constexpr std::uint16_t SRVVCF_EV_SEND_IR = 0xC018;
constexpr std::uint16_t SRVVCF_EV_CLIENT_END = 0xC019;
constexpr std::uint16_t SRVVCF_EV_START = 0xC01B;
constexpr std::uint16_t SRVVCF_EV_PUT_NEW = 0xC01C;
constexpr std::uint16_t SRVVCF_EV_PUT_ALL = 0xC01D;
constexpr std::uint16_t SRVVCF_EV_GET_ALL = 0xC01E;
constexpr std::uint16_t SRVVCF_EV_PUT_ONE = 0xC01F;
constexpr std::uint16_t SRVVCF_EV_GET_ONE = 0xC020;
constexpr std::uint16_t SRVVCF_EV_PUSH = 0xC021;
constexpr std::uint16_t SRVVCF_EV_CANCEL = 0xC022;
constexpr std::uint16_t SRVVCF_EV_GET_INFO = 0xC023;
constexpr std::uint16_t SRVVCF_EV_SMS_IN = 0xC024;
constexpr std::uint16_t SRVVCF_EV_SEND_SMS = 0xC025;
constexpr std::uint16_t SRVVCF_EV_VIEWER = 0xC026;

// Memories and lists of the name rules.
constexpr std::uint8_t SRVVCF_MEM_PHONE = 254;
constexpr std::uint8_t SRVVCF_MEM_SIM = 1;
constexpr std::uint8_t SRVVCF_LIST_ENTRIES = 5;
constexpr std::uint16_t SRVVCF_LOCATION_MAX = 300;
constexpr std::uint16_t SRVVCF_BUFFER_GENERATED = 2560;
constexpr std::uint16_t SRVVCF_BUFFER_RECEIVED = 100;

// ---- The store's state (one set, shared by both halves) ----
struct SrvvcfState {
    std::uint8_t state;    // SrvvcfOp
    std::uint8_t step;
    std::uint8_t session;  // 0 none, 0xFF own client connect outstanding
    PbEntry entry;
    VersitBuffer buffer;
    int slot;              // the "VCARD" template, -1 before it exists
    std::uint8_t object_taken;
    std::uint8_t final_flag;
    // The name rules' results.
    std::uint32_t kind;
    std::uint8_t memory;
    std::uint8_t list;
    std::uint16_t location;
    // The whole-store GET and PUT.
    std::uint16_t position;
    std::uint16_t last_location;
    std::uint16_t write_position;
    std::uint8_t erased;
    std::uint8_t first_packet;
    std::uint8_t first_line;
    std::uint8_t folder_listing;
    std::uint8_t last_parse;   // the last parse result of a PUT
    // The transfers of single cards.
    void* requester;           // duplicated proxy, null when none
    std::uint8_t requester_tid;
    std::uint8_t viewer_mode;
    PbEntryData* reply;        // the viewer's reply 0x07 being built
};
extern SrvvcfState srvvcf_state;

// The store object (null before srvvcf_create).
extern void* srvvcf_self;

// Created by the versit server at its start.
void srvvcf_create();
// The store's 0xC009 handler: the message of the router, which frees it.
OocWord srvvcf_message(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
// The session byte the router reads.
inline std::uint8_t srvvcf_session() { return srvvcf_state.session; }

// ---- Operation handlers (event, sender proxy, payload, key) ----
// IrMC operations (srvvcf.cpp).
OocWord srvvcf_on_start(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_put_new(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_put_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_get_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_put_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_get_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_get_info(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
// Transfers of single cards (srvvcf_xfer.cpp).
OocWord srvvcf_on_send_ir(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_client_end(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_push(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_cancel(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_sms_in(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_send_sms(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);
OocWord srvvcf_on_viewer(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key);

// ---- Shared by both halves ----
// Name rule 1: at least 5 characters and an information-log name or one
// ending in ".vcf" (any case).
bool srvvcf_name_acceptable(const char* name);
// Release the ports (type 1), session := 0, state := idle.
void srvvcf_release_idle();
// Back to the state of srvvcf_create (tests): buffers freed, entry cleared.
void srvvcf_reset();
