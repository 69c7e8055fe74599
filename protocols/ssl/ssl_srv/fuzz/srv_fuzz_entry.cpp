/*
 * Splits the input into records and feeds each to the server through a harness, whose machine
 * callback answers just two event ids but disposes of every event. The outputs are taken at the
 * end.
 */
#include "srv_fuzz_entry.h"

#include <cstring>

#include "os_mem.h"
#include "srv_harness.h"

int ssl_srv_fuzz_one(const std::uint8_t* data, std::size_t size) {
    sh::Harness h;
    h.machine = [](SslConnection* c, WapEvent* e) {
        if (e->id == SSL_EV_HANDSHAKE_REQ) SSLServer_conn_init_handshake_params(c, e);
        // Only marks the connection; SSLServer_conn_ProcessEvents deletes it once the machine has
        // returned.
        if (e->id == SSL_EV_TERMINATE_REQ) c->flags |= SSL_CONN_DELETE_ME;
        wap_event_dispose(e);
    };
    h.init(4);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t id = data[at];
        const std::size_t n = data[at + 1];
        at += 2;
        // A record that claims more bytes than remain ends the run.
        if (at + n > size) break;
        sh::Bytes m(data + at, data + at + n);
        at += n;
        if (m.size() > 1) m[1] = id;
        if (id == SSL_SEND_REQ && m.size() >= 4 && (m[3] & SSL_FLAG_REFERENCE)) {
            if (m.size() < 8 + sizeof(void*)) m.resize(8 + sizeof(void*), 0);
            // Limits the block to 63 bytes: a length field of 0x0145 becomes 5. The field is
            // rewritten below so that it matches the block, and a zero length gets a null pointer.
            const std::uint16_t length = static_cast<std::uint16_t>(m[6] << 8 | m[7]) & 0x3F;
            m[6] = 0;
            m[7] = static_cast<std::uint8_t>(length);
            void* block = length ? os_block_alloc(length) : nullptr;
            if (block) std::memset(block, 0x61, length);
            std::memcpy(m.data() + 8, &block, sizeof block);
        }
        h.from_client(m, static_cast<std::uint16_t>(SSL_RESOURCE << 8 | id));
    }
    h.client.take();
    h.wim.take();
    h.socket.take();
    h.ui.take();
    return 0;
}
