// Requests whose payload the family cannot read (shorter than the fixed
// part, or lengths claiming more than the message holds) are answered with
// status 4 in a reply of the request's reply type: the fixed part zeroed,
// the transaction and reply id from the request, the status byte set.
#include <cstdio>
#include <cstring>

#include "cldr_msg.h"
#include "cldr_server.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// Where the status byte of a reply lies; 0 for a reply without one.
std::uint8_t StatusAt(std::uint8_t reply) {
    switch (reply) {
    case CLDR_DATA_BLOCK_RESP:
    case CLDR_AUTO_DELETE_GET_RESP:
    case CLDR_DATE_FORMAT_GET_RESP:
    case CLDR_WEEK_START_GET_RESP:
    case CLDR_NOTE_IDS_RESP: return 3;
    case CLDR_DAY_NOTES_RESP: return 4;
    case CLDR_DATE_FIND_RESP:
    case CLDR_NOTE_LIST_RESP: return 8;
    case CLDR_ALARM_RELEASE_RESP: return 0;
    default: return 2;
    }
}

}  // namespace

bool srvcldr_request_readable(const std::uint8_t* request) {
    if (!request) return false;
    const CldrMessageType* type = cldr_message_type(request[1]);
    if (!type) return true;  // not a message of the family: the common reply reads it
    void* record = os_block_alloc(type->record_size);
    if (!record) return true;  // the handler meets the shortage itself
    std::memset(record, 0, type->record_size);
    const bool readable = type->unpack(request, record);
    type->clean(record);
    os_block_dealloc(record);
    return readable;
}

void srvcldr_request_refuse(CalendarServer* server, CldrRequestEntry* entry) {
    const std::uint8_t id = entry->request[1];
    const CldrMessageType* reply_type = cldr_message_type(static_cast<std::uint8_t>(id + 1));
    if (!reply_type) return;
    std::uint8_t* reply = CM_KMFMes_Alloc(reply_type->fixed_length);
    if (!reply) return;
    std::memset(reply, 0, reply_type->fixed_length);
    srvcldr_reply_hdr_copy(entry->request, reply);
    if (const std::uint8_t at = StatusAt(reply[1])) reply[at] = CLDR_STATUS_INVALID;
    std::fprintf(stderr, "SRVCLDR : request 0x%02X unreadable, answered 4\n", id);
    srvcldr_reply_send(server, entry, reply);
}
