// One input of the reception decoders' fuzzing (sms_srv_rx_fuzz.cpp, and
// the seeds' replay in msg_sms_server_tests): the TPDU decoding, the store
// and message-waiting tests, the message sub-blocks, the port tests and
// the "//SCK" text header, the status report's TP-DCS, the DELIVER-REPORT
// built from a receiver's answer and the matching of registered addresses,
// on arbitrary bytes. Every input lies in a buffer of exactly its size, so
// that a read past the length a function is given is caught. Aborts on a
// wrong result; returns 0.
//
// The input: byte 0 chooses the service-centre address (n = byte 0 % 14
// bytes after it; none for 0), the rest (at most 255 bytes) is the TPDU;
// the whole input is also the receiver's answer, and from byte 1 the
// user data of the text header parse (dcs, TP-UDL and UDHI from bytes 0-2).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "os_mem.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace sms_srv_rx_fuzz {

inline void Check(bool ok) {
    if (!ok) std::abort();
}

inline std::unique_ptr<std::uint8_t[]> Exact(const std::uint8_t* p, std::size_t n) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), p, n);
    return copy;
}

// A sub-block the server built: its length byte its size, padded, and its
// `count` nested sub-blocks from `fixed` within it.
inline void CheckSubBlock(std::uint8_t* sb, std::uint8_t id, std::size_t fixed, std::size_t count_at) {
    if (!sb) return;
    const std::size_t n = sb[1];
    Check(sb[0] == id && n >= fixed && n % 4 == 0 && os_block_requested_size(sb) == n);
    std::size_t at = fixed;
    for (unsigned i = 0; i < sb[count_at]; ++i) {
        Check(at + 2 <= n && sb[at + 1] >= 4 && sb[at + 1] % 4 == 0 && at + sb[at + 1] <= n);
        if (sb[at] == SMS_SB_ADDRESS) Check(sb[at + 3] <= SMS_SB_ADDRESS_MAX && 4u + sb[at + 3] <= sb[at + 1]);
        if (sb[at] == SMS_SB_USER_DATA) Check(4u + sb[at + 2] <= sb[at + 1]);
        at += sb[at + 1];
    }
    Check(at == n);
    os_block_dealloc(sb);
}

inline void Builders(const SmsSrvRx* rx) {
    CheckSubBlock(sms_srv_deliver_subblock(rx), SMS_SB_DELIVER, 16, 15);
    CheckSubBlock(sms_srv_report_subblock(rx), SMS_SB_STATUS_REPORT, 20, 19);
    CheckSubBlock(sms_srv_other_subblock(rx), SMS_SB_OTHER, 4, 3);
    sms_srv_store_needed(rx);
    sms_srv_waiting_indication(rx);
    const std::uint8_t r = rx->length ? sms_srv_report_dcs(rx->length, rx->tpdu) : 0;
    (void)r;
    const std::uint8_t download = sms_srv_port_test(rx->length, rx->tpdu, SMS_SRV_PORT_TEST_DOWNLOAD);
    const std::uint8_t ports = sms_srv_port_test(rx->length, rx->tpdu, SMS_SRV_PORT_TEST_PORTS);
    Check(download == 0 || download == SMS_SRV_SIM_RESOURCE);
    Check(ports == 0 || ports == SMS_SRV_WDP_RESOURCE);
}

inline int One(const std::uint8_t* data, std::size_t size) {
    // The service-centre address, in a phone memory block of its size.
    const std::size_t centre = size ? data[0] % 14 : 0;
    const std::size_t skip = size ? std::min(size, 1 + centre) : 0;
    std::uint8_t* address = nullptr;
    if (centre && skip > 1) {
        address = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(skip - 1)));
        if (!address) return 0;
        std::memcpy(address, data + 1, skip - 1);
    }
    const std::size_t length = std::min<std::size_t>(size - skip, 255);
    const auto tpdu = Exact(data + skip, length);

    SmsSrvRx rx{static_cast<std::uint8_t>(length), 0, tpdu.get(), address};
    // As received, without the decoding's checks.
    Builders(&rx);
    const std::uint8_t cause = sms_srv_deliver_decode(&rx);
    Check(cause == 0 || cause == 96 || cause == 97);
    Check(rx.length <= length);
    if (cause == 0) {
        Check((rx.tpdu[0] & 3) != 1);
        if ((rx.tpdu[0] & 3) == 3) Check(rx.length <= 232);
        Builders(&rx);
        // A DELIVER accepted holds its fields, and its sub-block is made.
        if ((rx.tpdu[0] & 3) == 0) {
            std::uint8_t* sb = sms_srv_deliver_subblock(&rx);
            Check(sb != nullptr);
            os_block_dealloc(sb);
        }
    }
    os_block_dealloc(address);

    // The receiver's answer: the whole input.
    const auto answer = Exact(data, size);
    std::uint8_t* report = sms_srv_delivery_report_from_answer(nullptr, answer.get(), size);
    Check(report != nullptr);
    const auto* p = reinterpret_cast<const SmsLlRequest*>(report);
    Check(p->id == SMS_LL_REPORT_REQ);
    if (p->first) {
        Check(p->first[0] >= 2 && p->first[0] <= 2 + SMS_SB_PARAM_INDICATOR_MAX + 2 + 1 + 159 &&
              os_block_requested_size(p->first) == p->first[0] + 1u);
    }
    os_block_dealloc(p->first);
    os_block_dealloc(report);

    // The text header on the bytes after the first three.
    if (size >= 3) {
        const auto ud = Exact(data + 3, size - 3);
        sms_srv_sck_header_parse(data[0], data[1], data[2] & 1, ud.get(), size - 3);
        // Two halves as a registered address and an originator.
        const std::size_t half = (size - 3) / 2;
        const auto r = Exact(data + 3, half), o = Exact(data + 3 + half, size - 3 - half);
        sms_srv_port_address_match(r.get(), half, o.get(), size - 3 - half);
    }
    return 0;
}

}  // namespace sms_srv_rx_fuzz

inline int sms_srv_rx_fuzz_one(const std::uint8_t* data, std::size_t size) {
    return sms_srv_rx_fuzz::One(data, size);
}
