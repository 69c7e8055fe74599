/*
 * Plays one input against the SMS memory server and stands in for the parties around it. g_client
 * sends the requests and frees the replies; CardRequest and Answer act as the SIM server, with
 * g_card_request as the single slot between them. The run order matters: the sink is set and the
 * stored groups are emptied before the server starts, the chunks are then fed one by one, and at
 * the end the waiting card requests are failed before the memories are finalized and the sink is
 * removed.
 */
#include "sms_memory_server_fuzz_entry.h"

#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "sms_mem_concat.h"
#include "sim_msg.h"
#include "sms_mem_state.h"
#include "sms_memories.h"
#include "sms_memory_server.h"
#include "sms_sim_memory.h"
#include "sms_store_records.h"
#include "upl_sms.h"

namespace {

// The card request waiting for its answer: its id, 0 when none.
std::uint16_t g_card_request = 0;
// Keeps the latest id; a second request before an answer overwrites the first.
void CardRequest(std::uint16_t id, std::uint8_t, std::uint8_t, const std::uint8_t*) { g_card_request = id; }

// A client that takes every reply and frees it.
OocWord Self(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(obj); }
// Release has nothing to do: g_client is a static object and Self hands out the same pointer for a
// duplicate.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// The reply in a2 belongs to the client, so it has to be freed here or each request would leak
// one.
OocWord Reply(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
const OocEvent kClientEvents[] = {
    {CL_DUPLICATE, Self}, {CL_RELEASE, Nothing}, {CL_SEND_RESPONSE, Reply}, {0, nullptr}};
// The 3 counts the events without the closing {0, nullptr} entry.
const OocClass kClientClass = {&kClientClass, &Object_Class, kClientEvents, 3, sizeof(OocObject), "FuzzClient"};
OocObject g_client{&kClientClass};

// Sends a copy in a KMF buffer, which is not freed here after the send. An empty chunk still gets
// one byte, set to 0.
void In(std::uint16_t key, const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n ? n : 1));
    if (!m) return;
    if (n) std::memcpy(m, bytes, n);
    else m[0] = 0;
    ooc_send(sms_memory_server(), CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(m), key);
}

// The SIM server's answer to the card request in progress.
void Answer(std::uint8_t code, const std::uint8_t* image, std::size_t n) {
    const std::uint16_t request = g_card_request;
    // Cleared before the event is sent: the server may make its next request while handling it,
    // and clearing afterwards would lose that id.
    g_card_request = 0;
    void* server = sms_memory_server();
    switch (request) {
    case SIM_UPL_SMS_STORAGE: {
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(UPL_SMS_IMAGE));
        if (!block) return;
        // Zeroed first, so an image shorter than UPL_SMS_IMAGE reads as zeros past its end; a
        // longer one is cut.
        std::memset(block, 0, UPL_SMS_IMAGE);
        if (image && n) std::memcpy(block, image, n < UPL_SMS_IMAGE ? n : UPL_SMS_IMAGE);
        ooc_send2(server, SIM_EV_SMS_STORAGE, code, ooc_ptr(block));
        break;
    }
    case SIM_UPL_SMS_WRITE:
        ooc_send1(server, SIM_EV_SMS_WRITE, code);
        break;
    case SIM_UPL_SMS_STATUS_READ:
        ooc_send1(server, SIM_EV_SMS_6C, code);
        break;
    case SIM_UPL_SMS_STATUS_SET:
        ooc_send2(server, SIM_EV_SMS_STATUS, code, n ? image[0] : 0);
        break;
    // Id 0, no request waiting, ends here too, so an answer chunk out of turn does nothing.
    default:
        break;
    }
}

// The store's groups in permanent memory: messages, names, folders,
// status records, templates, template names and status, the SIM texts.
const std::uint8_t kGroups[] = {0x8C, 0x8D, 0x8E, 0x8F, 0x91, 0x92, 0x93, 0x96};

void ClearGroups() {
    for (std::uint8_t g : kGroups) {
        std::uint16_t cursor = PMM_CURSOR_NONE;
        std::uint16_t found[256];
        // The ids are gathered first and deleted afterwards, so the cursor does not walk over
        // records that are being removed.
        std::size_t n = 0;
        while (n < 256 && pmm_record_next(g, &cursor) == PMM_OK) found[n++] = cursor;
        for (std::size_t i = 0; i < n; ++i) pmm_record_delete(g, found[i]);
    }
}

// A record of arbitrary bytes in one of the store's groups, then the
// memories started again, reading what is stored.
void Stored(const std::uint8_t* b, std::size_t n) {
    // Two bytes are needed for group and record. A chunk has at most 255 bytes, so at most 253 go
    // into the buffer. With b[0] = 10 the group is kGroups[2], 0x8E.
    if (n < 2) return;
    std::uint8_t bytes[256] = {};
    std::memcpy(bytes, b + 2, n - 2);
    pmm_record_write(kGroups[b[0] % 8], b[1], bytes, static_cast<std::int32_t>(n - 2));
    // The old memories are finalized and the table of parts cleared before the memories are built
    // again on the changed store.
    for (void* const* m = mm_list(); *m; ++m) ooc_send0(*m, OOC_FINALIZE);
    ooc_send0(sms_concat_table(), CT_CLEAR);
    mm_construct_all();
}

void Other(const std::uint8_t* b, std::size_t n) {
    if (n == 0) return;
    static const std::uint16_t kKeys[] = {0x09EF, 0x0810, 0x15C0, 0x1565, 0x3001};
    In(kKeys[b[0] % 5], b + 1, n - 1);
}

}  // namespace

int sms_memory_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    g_card_request = 0;
    sms_sim_request_sink_set(CardRequest);
    ClearGroups();
    sms_memory_server_start_detached();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t tag = data[at];
        std::size_t n = data[at + 1];
        at += 2;
        // A length past the end of the input is cut to what is left: 3 bytes remaining and a
        // length of 200 give a chunk of 3.
        if (n > size - at) n = size - at;
        const std::uint8_t* b = data + at;
        at += n;
        switch (tag % 5) {
        case 0:
            In(static_cast<std::uint16_t>(SMS_MEMORY_RESOURCE << 8 | (n > 1 ? b[1] : 0)), b, n);
            break;
        case 1:
            Answer(n ? b[0] : 0, n ? b + 1 : b, n ? n - 1 : 0);
            break;
        case 2:
            // The record count, 0 to 11, goes before the state; a chunk without a second byte
            // reports the SIM as ready.
            ooc_send1(sms_memory_server(), SIM_EV_SMS_7A, n ? b[0] % 12 : 0);
            ooc_send1(sms_memory_server(), SIM_EV_SMS_75, n > 1 ? b[1] : SIM_SMS_READY);
            break;
        case 3:
            Other(b, n);
            break;
        default:
            Stored(b, n);
            break;
        }
    }
    // Whatever waits for the card fails; then the phone's memories are
    // emptied for the next input.
    for (int i = 0; i < 600 && g_card_request; ++i) Answer(SIM_SMS_FAILURE, nullptr, 0);
    const std::uint8_t reset[] = {0, 0x01, 0xFF, 0};
    In(0x3001, reset, sizeof reset);
    // The reset may itself ask the card for something, so the requests are failed again; 600
    // bounds a chain that keeps asking.
    for (int i = 0; i < 600 && g_card_request; ++i) Answer(SIM_SMS_FAILURE, nullptr, 0);
    for (void* const* m = mm_list(); *m; ++m) ooc_send0(*m, OOC_FINALIZE);
    mm_list_use(nullptr);
    sms_sim_request_sink_set(nullptr);
    return 0;
}
