/*
 * Cuts the input into records of a length byte, a kind byte and a payload, and passes each to the
 * network server as one message. The ports free what the server sends out, so no receiver is
 * needed. They are set before the server starts and taken away after the last record.
 */
#include "net_server_fuzz.h"

#include <cstring>

#include "kmf_msg.h"
#include "net_server.h"
#include "os_mem.h"
#include "rm_net.h"

namespace {

void Drop(void*, std::uint8_t* m) { CM_KMFMes_Free(m); }
void DropInd(std::uint8_t* m) { CM_KMFMes_Free(m); }
void DropRes(std::uint8_t, std::uint8_t* m) { CM_KMFMes_Free(m); }
void DropRm(std::uint8_t* r) { os_block_dealloc(r); }
void NoAck(int) {}
const NetServerPorts kPorts = {Drop, DropInd, DropRes, DropRm, NoAck};

}  // namespace

int net_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    net_server_ports_set(&kPorts);
    net_server_start_for_test();
    int handed = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = data[at];
        const std::uint8_t kind = data[at + 1];
        at += 2;
        // A payload that would run past the input ends the run.
        if (at + length > size) break;
        const std::uint8_t* p = data + at;
        at += length;
        if (kind % 5 == 4) {
            RM_BLOCK* b = rm_block_new(length > 0 ? p[0] % 32 : 1, length > 1 ? p[1] : 0);
            if (!b) break;
            if (length > 2) {
                // p[2] and p[3] serve twice: as count and cause, and as the first data bytes.
                b->count = p[2];
                b->cause = length > 3 ? p[3] : 0;
                b->length = static_cast<std::uint16_t>(length - 2);
                b->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(length - 2)));
                if (b->data) std::memcpy(b->data, p + 2, length - 2);
                else b->length = 0;
            }
            net_server_message(nullptr, reinterpret_cast<std::uint8_t*>(b), 0);
            ++handed;
            continue;
        }
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length));
        if (!m) break;
        if (length) std::memcpy(m, p, length);
        static const std::uint16_t kKeys[] = {0x0A00, 0x0934, 0x09EE, 0x0AF0};
        // Kind 4 was handled above, so the index stays within 0 to 3.
        std::uint16_t key = kKeys[kind % 5];
        // The payload's second byte becomes the low byte: 0x21 gives key 0x0A21.
        if (key == 0x0A00) key = static_cast<std::uint16_t>(key | (length > 1 ? p[1] : 0));
        net_server_message(nullptr, m, key);
        ++handed;
    }
    net_server_ports_set(nullptr);
    return handed;
}
