// 64 KiB from the infrared test peer into the phone at 115200 bit/s, two
// ways in one run: through the IrCOMM pipe (IrCOMM data PDUs on LSAP 4, the
// terminal adapter in data mode, CommPep's pipe data to the far-end test
// object), and through the stack's raw TinyTP connection (LSAP 2, the same
// chunks) as the reference. Counted: the phone's ticks of each way and
// their ratio, and the host time of each way.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "irda_link_support.h"
#include "irda_mgr.h"
#include "irda_peer.h"
#include "irda_scenario_support.h"
#include "kernel_harness.h"
#include "os_hw.h"

namespace {

using irpeer::Bytes;
namespace pe = irpipe_end;
constexpr std::size_t kBytes = 64 * 1024;
constexpr unsigned kChunk = 249;  // an IrCOMM PDU's control-length byte beside it stays under 256

Bytes payload() {
    Bytes b(kBytes);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}

std::uint32_t phone_ms() {
    return irda_scenario::phone_read<std::uint32_t>([] { return os_hw_time_ms_get(); });
}

struct Link {
    irpeer::Station peer{0x5EE1BE4C, "BenchPeer", {0x84, 0x20}};
    bool up = false;
    double ircomm_ticks = 0, tinytp_ticks = 0;
    unsigned runs = 0;
};

// Discovery and the IrLAP connection at 115200 bit/s.
bool connect_link(Link& l) {
    std::vector<irpeer::Found> found;
    for (int i = 0; i < 3 && found.empty(); ++i) found = l.peer.discover(6);
    return found.size() == 1 && l.peer.connect(found[0].address, 0x3E).has_value();
}

// The end of the IrCOMM service takes the link down from the phone's side:
// the peer ends it and connects anew.
bool relink(Link& l) {
    l.peer.disconnect();
    if (!kt::wait_until(
            [] {
                return irda_scenario::phone_read<std::uint8_t>([] { return irda_mgr_mode_get(); }) ==
                           IRDA_MGR_MODE_IDLE &&
                       irlink::slot().state == IRDA_SLOT_FREE;
            },
            30000)) {
        return false;
    }
    return connect_link(l);
}

Link& link() {
    static Link* l = [] {
        static kt::Tables t;
        irlink::tables(t, nullptr);
        kt::boot(t);
        auto* x = new Link;
        irlink::peer_use(x->peer);
        irlink::link_start();
        // Infrared started as a client of the media module does: the start
        // request to resource 0xD7 and its reply once the stack is up.
        irda_scenario::on_phone([] {
            (void)pe::send(pe::msg(0, 0, 0, 0xD7, 0, pe::kObex, {0x51, IRDA_MC_START, IRDA_MM_MEDIA, 0}));
        });
        if (!pe::take(irlink::with_id(0xD7, IRDA_MC_START_REPLY), nullptr, 60000)) return x;
        x->up = connect_link(*x);
        return x;
    }();
    return *l;
}

// The IrCOMM way: connect, pipe to the IrCOMM end point (data mode, the
// adapter's default), the payload in PDUs of control length 0; the phone's
// ticks from the first PDU until the far end has every byte. 0 on failure.
std::uint64_t ircomm_run(Link& l, const Bytes& data) {
    const auto c = l.peer.ttp_connect_with(4, 0x13, 8, {0x03, 0x00, 0x01, 0x04});
    if (!c || c->opcode != irpeer::LM_CONNECT_CONFIRM) {
        std::fprintf(stderr, "irda_ircomm_bench: IrCOMM not connected\n");
        return 0;
    }
    std::uint64_t ticks = 0;
    const char* failed = nullptr;
    std::uint8_t h = 255;
    if (!irlink::wait_polling([] { return irlink::slot().state == IRDA_SLOT_EP_CREATED; })) {
        failed = "no IrCOMM end point";
    } else if (const irlink::EndPoint ep = irlink::end_point(0xD9010100); !ep.found) {
        failed = "the end point is not named";
    } else if ((h = irlink::pipe_create(pe::kTerminal, 0x71, ep, 1)) == 255) {
        failed = "no pipe";
    } else if (!irlink::pipe_enable(pe::kTerminal, 0x73, h)) {
        failed = "the pipe was not enabled";
    } else if (!irlink::wait_polling([] { return irlink::adapter().found; })) {
        failed = "no terminal adapter";
    } else {
        pe::clear();
        const std::uint32_t from = phone_ms();
        bool sent = true;
        for (std::size_t at = 0; sent && at < data.size(); at += kChunk) {
            const std::size_t n = std::min<std::size_t>(kChunk, data.size() - at);
            Bytes pdu{0x00};
            pdu.insert(pdu.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
            sent = l.peer.ttp_send_sdu(pdu);
        }
        const Bytes got = sent ? irlink::pipe_data_until({}, data.size(), 120000) : Bytes{};
        if (got == data) {
            ticks = (phone_ms() - from) / OS_TICK_MS;
        } else {
            std::fprintf(stderr, "irda_ircomm_bench: %s, %zu of %zu bytes at the far end\n",
                         sent ? "all sent" : "not all sent", got.size(), data.size());
        }
    }
    if (failed != nullptr) {
        const irda_mm_slot sl = irlink::slot();
        std::fprintf(stderr, "irda_ircomm_bench: %s (slot state %u, type %u, own device %u, object %u, module %u)\n",
                     failed, sl.state, sl.object_type, sl.own_device, sl.own_object, irlink::mm_state());
    }
    if (h != 255) irlink::pipe_remove(pe::kTerminal, 0x72, h);
    l.peer.ttp_disconnect();
    irlink::wait_polling([] { return irlink::slot().state == IRDA_SLOT_FREE; });
    return ticks;
}

// The raw TinyTP way: the same chunks as TinyTP SDUs on LSAP 2 (the media
// module's OBEX-type slot takes them without a pipe); the phone's ticks
// until the peer's last PDU is acknowledged.
std::uint64_t tinytp_run(Link& l, const Bytes& data) {
    const auto c = l.peer.ttp_connect_to(2, 0x12, 8);
    if (!c || c->opcode != irpeer::LM_CONNECT_CONFIRM) return 0;
    const std::uint32_t from = phone_ms();
    const bool sent = l.peer.ttp_send(data, kChunk + 1);
    const std::uint64_t ticks = sent ? (phone_ms() - from) / OS_TICK_MS : 0;
    l.peer.ttp_disconnect();
    return ticks;
}

void BM_IrdaIrcommPipe64KiB(benchmark::State& state) {
    Link& l = link();
    if (!l.up) {
        state.SkipWithError("no infrared link to the phone");
        return;
    }
    const Bytes data = payload();
    std::uint64_t ircomm = 0, tinytp = 0;
    std::int64_t ircomm_us = 0, tinytp_us = 0;
    for (auto _ : state) {
        // Each way on a link of its own: the end of each service leaves the
        // link to be taken down (IrCOMM's by the phone, the OBEX-type slot
        // with the link).
        const std::int64_t t0 = kt::now_us();
        const std::uint64_t a = ircomm_run(l, data);
        const std::int64_t t1 = kt::now_us();
        if (!relink(l)) {
            state.SkipWithError("the link could not be made again");
            return;
        }
        const std::int64_t t2 = kt::now_us();
        const std::uint64_t b = tinytp_run(l, data);
        ircomm_us += t1 - t0;
        tinytp_us += kt::now_us() - t2;
        if (!relink(l)) {
            state.SkipWithError("the link could not be made again");
            return;
        }
        if (a == 0 || b == 0) {
            state.SkipWithError(a == 0 ? "the IrCOMM transfer did not complete" : "the TinyTP transfer did not complete");
            return;
        }
        ircomm += a;
        tinytp += b;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ircomm_ticks"] = static_cast<double>(ircomm) / n;
    state.counters["tinytp_ticks"] = static_cast<double>(tinytp) / n;
    state.counters["ratio"] = static_cast<double>(ircomm) / static_cast<double>(tinytp);
    // Host time of each way, connect and pipe set-up included: the peer holds
    // the phone's clock while it handles a frame, so the phone's ticks count
    // only the phone's own turns.
    state.counters["ircomm_host_ms"] = static_cast<double>(ircomm_us) / 1000 / n;
    state.counters["tinytp_host_ms"] = static_cast<double>(tinytp_us) / 1000 / n;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_IrdaIrcommPipe64KiB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
