/*
 * Passes card commands into the phone and reads the card's traffic back from a capture file. A
 * command waits in a shared buffer, because the routine InPhone runs gets no arguments of its own.
 * ToolkitUp has to come first, as it begins the capture that the reading functions parse anew on
 * each call.
 */
#include "simatk_window_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "phone_display_routines.h"
#include "sim_apdu_capture.h"
#include "sim_simulator_if.h"
#include "simatk_routines.h"
#include "simatk_window_routines.h"
#include "window_harness.h"

namespace simatk_window {

using namespace window_test;

namespace {

// Guards g_queued between the window's thread, which fills it, and the phone's task, which reads
// it. InPhone can give up waiting while its routine is still to run, so a later Queue could
// otherwise change the bytes under it.
std::mutex g_queue_lock;
Bytes g_queued;

// In the phone: queues g_queued on the card.
std::uint16_t QueueQueued(KavoNOS_RPCMsg*) {
    std::lock_guard<std::mutex> lock(g_queue_lock);
    return sim_simulator_if_atk_command(static_cast<std::uint32_t>(g_queued.size()), g_queued.data()) == SIM_OK ? 1
                                                                                                               : 0;
}

}  // namespace

unsigned DialogTimeOutTicks() { return InPhone(ToolkitDialogTimeOutTicks); }
bool ExpireDialogTimeOut() { return InPhone(ToolkitDialogTimeOutExpire) == 1; }
std::uint16_t PhoneTicks() { return InPhone(::PhoneTicks); }
unsigned ToolkitState() { return InPhone(::ToolkitState); }
bool ToolkitPanelOpen() { return InPhone(::ToolkitPanelOpen) == 1; }

std::string CaptureFile() { return std::string(std::getenv("R740_TEST_SCRATCH")) + "/apdu.pcap"; }

PhoneView* ToolkitUp() {
    CHECK_THAT(sim_apdu::capture_begin(CaptureFile()), "the capture made in " << CaptureFile());
    PhoneView* view = RegisteredIdleScreen();
    CHECK_THAT(PumpUntil([] { return InPhone(ToolkitRegistered) == 1; }), "the toolkit application registered");
    CHECK_THAT(UiAtRest(), "the UI task at rest");
    return view;
}

bool Queue(const Bytes& command) {
    {
        // The lock ends with this block: QueueQueued takes the same mutex on another thread, and
        // holding it across InPhone would stall both until the wait bound.
        std::lock_guard<std::mutex> lock(g_queue_lock);
        g_queued = command;
    }
    return InPhone(QueueQueued) == 1;
}

std::vector<Bytes> Apdus() { return sim_apdu::capture_read(CaptureFile()); }

std::vector<Bytes> DataOf(std::uint8_t ins) {
    std::vector<Bytes> out;
    for (const Bytes& a : Apdus()) {
        if (a.size() < 7 || a[1] != ins) continue;
        const std::size_t n = a[4];
        // Five header bytes, the data and two status bytes must all be there. A 12-byte TERMINAL
        // RESPONSE has a[4] == 12 and needs 19 bytes; its data is bytes 5 to 16.
        if (a.size() < 5 + n + 2) continue;
        out.emplace_back(a.begin() + 5, a.begin() + 5 + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

std::vector<Bytes> UntilData(std::uint8_t ins, std::size_t count) {
    std::vector<Bytes> got;
    PumpUntil([&] {
        got = DataOf(ins);
        return got.size() >= count;
    });
    // After a time-out this is the last, shorter list, so callers check its size.
    return got;
}

std::optional<std::vector<std::vector<std::string>>> EtsiCatFields(const Bytes& object,
                                                                   const std::vector<std::string>& fields) {
    // Only one-byte lengths are taken, and they must fit exactly: D3 07 needs 9 bytes in all.
    if (object.size() < 2 || object[1] >= 0x80 || object.size() != 2u + object[1]) return std::nullopt;
    const auto le16 = [](Bytes& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    const auto le32 = [&](Bytes& b, std::uint32_t v) { le16(b, v & 0xFFFF), le16(b, v >> 16); };
    Bytes file;
    // The pcap file header: magic, version 2.4, zone and accuracy 0, the longest packet, the link
    // type.
    le32(file, 0xA1B2C3D4);
    le16(file, 2), le16(file, 4);
    le32(file, 0), le32(file, 0), le32(file, 65535);
    le32(file, 252);  // exported PDUs: tags naming the dissector, then the PDU
    for (std::size_t at = 2; at < object.size();) {
        if (at + 2 > object.size() || object[at + 1] >= 0x80 || at + 2 + object[at + 1] > object.size())
            return std::nullopt;
        const std::size_t n = 2u + object[at + 1];
        // These tags are big-endian, unlike the pcap headers: tag 12, length 8, the name, then an
        // empty tag 0 that ends them.
        Bytes packet = {0x00, 0x0C, 0x00, 0x08, 'e', 't', 's', 'i', '_', 'c', 'a', 't', 0, 0, 0, 0};
        packet.insert(packet.end(), object.begin() + static_cast<std::ptrdiff_t>(at),
                      object.begin() + static_cast<std::ptrdiff_t>(at + n));
        le32(file, 0), le32(file, 0);
        le32(file, static_cast<std::uint32_t>(packet.size())), le32(file, static_cast<std::uint32_t>(packet.size()));
        file.insert(file.end(), packet.begin(), packet.end());
        at += n;
    }
    const std::string path = std::string(std::getenv("R740_TEST_SCRATCH")) + "/etsi_cat.pcap";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // tshark opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    return sim_apdu::tshark_fields(path, fields);
}

std::string Hex(const Bytes& b) {
    std::string s;
    // A space, two digits and the terminator fill the four bytes.
    char t[4];
    for (std::uint8_t v : b) {
        std::snprintf(t, sizeof t, " %02X", v);
        s += t;
    }
    return s;
}

}  // namespace simatk_window
