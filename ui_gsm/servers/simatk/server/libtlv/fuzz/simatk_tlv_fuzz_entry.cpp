// The SIM toolkit message readers under arbitrary received payloads. Each
// payload lies in a block of exactly its size, so that a read past it is
// caught; a reader that takes it gives a record that packs again, and the
// packed message reads again into a record that packs to the same bytes.
#include "simatk_tlv_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kmf_msg.h"
#include "srv_simatk_msg.h"

namespace {

// Aborts in any build: unlike assert it does not vanish under NDEBUG, which matters because some
// callers run a reader inside the argument.
void Check(bool ok) {
    if (!ok) std::abort();
}

// These overloads cover the records that own an alpha buffer; any other record falls to the empty
// template below. A new record with a text needs its own overload here, or its buffer leaks on
// each input.
void Release(SimatkSetupCall* r) { tlv_text_free(&r->alpha); }
void Release(SimatkSendSs* r) { tlv_text_free(&r->alpha); }
void Release(SimatkSendUssd* r) { tlv_text_free(&r->alpha); }
void Release(SimatkAlphaNtf* r) { tlv_text_free(&r->alpha); }
template <typename Rec>
void Release(Rec*) {}

// A message's payload as bytes; the message freed.
std::vector<std::uint8_t> Take(std::uint8_t* m) {
    // A record that a reader took must be packable, so a null message counts as a wrong result.
    Check(m != nullptr);
    // The length is asked of the message itself, so the copy has to be made before the free.
    std::vector<std::uint8_t> b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

template <typename Rec>
void RoundTrip(const std::uint8_t* payload, std::uint32_t length,
               bool (*unpack)(const std::uint8_t*, std::uint32_t, Rec*), std::uint8_t* (*pack)(const Rec*)) {
    // The record is value-initialised because the readers that own an alpha free the old buffer
    // first; an indeterminate text pointer would go to the deallocator.
    auto first = std::make_unique<Rec>();
    const bool ok = unpack(payload, length, first.get());
    if (!ok) {
        Release(first.get());
        return;
    }
    // The first packing may differ from the payload, since readers accept forms the packers do not
    // write, such as surplus bytes at the end. It is therefore compared with the second packing
    // and not with the input.
    const std::vector<std::uint8_t> once = Take(pack(first.get()));
    Release(first.get());
    auto second = std::make_unique<Rec>();
    // A block of exactly the packed size keeps the second read under the same over-read detection
    // as the first.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[once.size()]);
    std::memcpy(exact.get(), once.data(), once.size());
    Check(unpack(exact.get(), static_cast<std::uint32_t>(once.size()), second.get()));
    const std::vector<std::uint8_t> twice = Take(pack(second.get()));
    Release(second.get());
    Check(once == twice);
}

// A sub-block reader at `at`, where the payload holds its id.
template <typename Pack>
void SubBlock(const std::uint8_t* payload, std::uint32_t length, std::uint32_t at,
              bool (*unpack)(const std::uint8_t*, std::uint32_t, SimatkCcInfo*), Pack pack) {
    SimatkCcInfo info;
    if (!unpack(payload + at, length - at, &info)) return;
    // A sub-block's size travels in one byte, so 255 is the most a packer can write here.
    std::uint8_t again[300];
    const std::uint32_t n = pack(again, &info);
    // The packer writes the smallest form, so it may be shorter than the received sub-block, which
    // can carry extra bytes, but not longer.
    Check(n >= 3 && n <= payload[at + 1]);
    SimatkCcInfo info2;
    Check(unpack(again, n, &info2));
    // Comparing whole records works because these readers clear the record before filling it: the
    // unused characters are zero in both.
    Check(std::memcmp(&info, &info2, sizeof info) == 0);
}

}  // namespace

int simatk_tlv_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const auto length = static_cast<std::uint32_t>(size);
    // An empty input still gets one byte, while the readers are told length 0.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[length ? length : 1]);
    std::uint8_t* p = block.get();
    if (length) std::memcpy(p, data, length);

    // Without a matching id a reader would stop at its first check. Payloads of 0 or 1 bytes have
    // no id place and go in unchanged.
    auto with_id = [&](std::uint8_t id) {
        if (length > 1) p[1] = id;
    };
    with_id(SIMATK_SETUP_CALL_REQ);
    RoundTrip<SimatkSetupCall>(p, length, simatk_setup_call_req_unpack, simatk_setup_call_req_pack);
    with_id(SIMATK_SETUP_CALL_RESP);
    RoundTrip<SimatkResult>(p, length, simatk_setup_call_resp_unpack, simatk_setup_call_resp_pack);
    with_id(SIMATK_SEND_SS_REQ);
    RoundTrip<SimatkSendSs>(p, length, simatk_send_ss_req_unpack, simatk_send_ss_req_pack);
    with_id(SIMATK_SEND_SS_RESP);
    RoundTrip<SimatkResult>(p, length, simatk_send_ss_resp_unpack, simatk_send_ss_resp_pack);
    with_id(SIMATK_SEND_USSD_REQ);
    RoundTrip<SimatkSendUssd>(p, length, simatk_send_ussd_req_unpack, simatk_send_ussd_req_pack);
    with_id(SIMATK_SEND_USSD_RESP);
    RoundTrip<SimatkUssdResult>(p, length, simatk_send_ussd_resp_unpack, simatk_send_ussd_resp_pack);
    with_id(SIMATK_CALL_CONTROL_REQ);
    RoundTrip<SimatkCallControl>(p, length, simatk_call_control_req_unpack, simatk_call_control_req_pack);
    with_id(SIMATK_CALL_CONTROL_RESP);
    RoundTrip<SimatkCallControl>(p, length, simatk_call_control_resp_unpack, simatk_call_control_resp_pack);
    with_id(SIMATK_ALPHA_NTF);
    RoundTrip<SimatkAlphaNtf>(p, length, simatk_alpha_ntf_unpack, simatk_alpha_ntf_pack);
    with_id(SIMATK_RESULT_NTF);
    RoundTrip<SimatkResultNtf>(p, length, simatk_result_ntf_unpack, simatk_result_ntf_pack);
    // Puts back the received byte 1, which the message readers' ids overwrote, before the offsets
    // are walked.
    if (length) std::memcpy(p, data, length);

    // The sub-block readers where the payload holds their id, and the
    // sub-block search from every offset.
    for (std::uint32_t at = 0; at < length; ++at) {
        switch (p[at]) {
        case SIMATK_CALL_CONTROL_CALL_INFO:
            SubBlock(p, length, at, simatk_cc_call_info_unpack, simatk_cc_call_info_pack);
            break;
        case SIMATK_CALL_CONTROL_SS_INFO:
            SubBlock(p, length, at, simatk_cc_ss_info_unpack, simatk_cc_ss_info_pack);
            break;
        case SIMATK_CALL_CONTROL_USSD_INFO:
            SubBlock(p, length, at, simatk_cc_ussd_info_unpack, simatk_cc_ussd_info_pack);
            break;
        case SIMATK_DURATION_INFO: {
            std::uint32_t duration = 0;
            if (simatk_duration_info_unpack(p + at, length - at, &duration)) Check(p[at + 1] <= length - at);
            break;
        }
        default: break;
        }
        // Count and id derive from the byte itself, so a run repeats exactly: 0x03 gives count 3
        // and id 0x59. The id differs from p[at] for every value, so a hit means that at least one
        // sub-block was stepped over.
        const std::uint8_t* found = simatk_sb_find(p + at, length - at, p[at] % 8, p[at] ^ 0x5A);
        if (found) {
            // The two header bytes are shown to lie inside the payload before found[1] is read on
            // the next line.
            Check(found >= p + at && found + 2 <= p + length);
            Check(found[1] >= 2 && found + found[1] <= p + length);
        }
    }
    return 0;
}
