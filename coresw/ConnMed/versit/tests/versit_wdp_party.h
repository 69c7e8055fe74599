// The WDP server's side of the versit server's ports as its test parties
// play it (the harness's, tests/versit_harness.h, and the answering
// parties of the applications' tests, tests/versit_peers.h): the handles
// they bind the seven ports with, the unitdata indications they deliver,
// their answers to a unitdata request and how they read its port.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "os_mem.h"
#include "srvvxx.h"
#include "wdp_messages.h"

namespace versit_wdp_party {

// The handle of the port at `index` of the server's port table.
constexpr std::uint8_t handle_of(unsigned index) { return static_cast<std::uint8_t>(0x40 + index); }

// The destination port of a unitdata request: the long form's own, else
// the port of the handle (0 for a handle of no port).
inline std::uint16_t sent_port(const WDP_SendRecord& s) {
    if (s.form == 0) return static_cast<std::uint16_t>(s.six[3] << 8 | s.six[4]);
    for (unsigned i = 0; i < SRVVXX_PORTS; ++i)
        if (handle_of(i) == s.form) return versit_port_table[i].port;
    return 0;
}

// A unitdata indication (message 14) on `handle` (its port read from the
// table) whose data block, a new phone memory block the receiver frees,
// holds `data`. Null when memory ran out (nothing left allocated).
inline std::uint8_t* unitdata_ind(std::uint8_t handle, const std::string& data, std::uint8_t coding = 0) {
    WDP_UnitdataRecord u{};
    u.handle = handle;
    for (unsigned i = 0; i < SRVVXX_PORTS; ++i) {
        if (handle_of(i) == handle) {
            u.port[0] = static_cast<std::uint8_t>(versit_port_table[i].port >> 8);
            u.port[1] = static_cast<std::uint8_t>(versit_port_table[i].port);
        }
    }
    u.coding = coding;
    u.dataLength = static_cast<std::uint16_t>(data.size());
    if (!data.empty()) {
        u.data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
        if (!u.data) return nullptr;
        std::memcpy(u.data, data.data(), data.size());
    }
    std::uint8_t* m = wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &u);
    if (!m && u.data) os_block_dealloc(u.data);
    return m;
}

// The answer `id` to a unitdata request on `handle`: 10 sent, 9 failed
// (reason 5), 11 an error indication. Null for another id or when memory
// ran out.
inline std::uint8_t* unitdata_answer(std::uint8_t id, std::uint8_t handle) {
    if (id == WDP_UNITDATA_SENT_IND) {
        WDP_SentIndRecord r{0, handle, 0, 0};
        return wdp_unitdata_sent_ind_pack(id, &r);
    }
    if (id == WDP_UNITDATA_FAIL_RESP) {
        WDP_UnitdataRespRecord r{0, handle, 5, 0, 0};
        return wdp_unitdata_fail_resp_pack(id, &r);
    }
    if (id == WDP_UNITDATA_ERROR_IND) {
        WDP_ErrorIndRecord r{};
        r.handle = handle;
        return wdp_unitdata_error_ind_pack(id, &r);
    }
    return nullptr;
}

}  // namespace versit_wdp_party
