#include "wim_chain_fuzz_entry.h"

#include <vector>

#include "cert.h"
#include "wim_cert_chain.h"
#include "wim_msg.h"
#include "wim_pemba.h"

int wim_chain_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 0xFFFF + 2) return 0;
    const std::uint8_t format = data[0] % 7;
    const std::uint8_t flags = data[1] & 0x0F;
    const auto length = static_cast<std::uint16_t>(size - 2);
    // The chain in a block of its own size: a read past it is seen.
    std::vector<std::uint8_t> chain(data + 2, data + size);
    WimChainState* s = wim_chain_state_new(format, flags, length ? chain.data() : nullptr, length);
    if (!s) return 0;
    int fault = 0;
    const std::uint8_t status = wim_chain_read(s);
    const unsigned n = s->count / 2u;
    if (status != WIM_STATUS_OK && status != WIM_STATUS_NO_MEMORY) fault = 1;
    if (s->count % 2 || n > WIM_CHAIN_MAX_CERTS || s->index > WIM_CHAIN_MAX_CERTS) fault = 1;
    if (n && !s->current) fault = 1;
    if (s->data) fault = 1;  // not used after the read
    // Each certificate lies in the data from where it starts; one that runs
    // past the end has cut the chain.
    for (unsigned i = 0; i < n && !fault; ++i) {
        if (s->objects && !s->objects[i]) fault = 1;
        if (s->positions) {
            const std::uint16_t start = wim_be16(s->positions + 4 * i);
            const std::uint16_t end = wim_be16(s->positions + 4 * i + 2);
            if (start > length || end <= start) fault = 1;
            if (end > length && s->chainStatus == WIM_STATUS_OK) fault = 1;
        }
    }
    if (s->flags & WIM_CHAIN_FLAG_KEY && n && !s->key && s->chainStatus == WIM_STATUS_OK) fault = 1;
    // The data as a root of what was read.
    if (length) {
        auto* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(chain.data(), length));
        if (copy) wim_chain_candidate_check(s, CERT_TYPE_X509, length, copy);
    }
    std::uint8_t result = 0, index = 0;
    wim_chain_result(s, &result, &index);
    if (index > WIM_CHAIN_MAX_CERTS) fault = 1;
    if (s->rootStatus == WIM_STATUS_OK && !s->root) fault = 1;
    wim_chain_state_free(s);
    return fault;
}
