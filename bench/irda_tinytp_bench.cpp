// 64 KiB through TinyTP from the test peer on the simulated infrared line
// to the phone's service user (LSAP 2), at 115200 bit/s: the phone's ticks
// the transfer took, beside the ticks the same line bytes need on the line
// alone (SIR bytes of ten bits at 115200 bit/s, no stack), as a ratio; and
// the peer's own framing and deframing of the same frames without the phone
// (wall time), for the line's share.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "irda_peer.h"
#include "irda_scenario_support.h"
#include "irda_user_calls.h"
#include "kernel_harness.h"
#include "os_hw.h"
#include "tinytp.h"

namespace {

using irpeer::Bytes;
constexpr std::size_t kBytes = 64 * 1024;
constexpr unsigned kChunk = 250;

Bytes payload() {
    Bytes b(kBytes);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}

// The frames the peer puts on the line for the payload: I-frames with the
// TinyTP data PDUs (a credit byte, up to kChunk bytes) in LM data PDUs.
std::vector<Bytes> frames_of(const Bytes& data) {
    std::vector<Bytes> out;
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        const std::size_t n = std::min<std::size_t>(kChunk, data.size() - at);
        out.push_back(irpeer::lap_i(0x42, true, 0, static_cast<std::uint8_t>(out.size() & 7), true,
                                    irpeer::lm_data(2, 0x12,
                                                    irpeer::ttp_data(0, Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                                              data.begin() + static_cast<std::ptrdiff_t>(at + n))))));
    }
    return out;
}

struct Link {
    irpeer::Station peer{0x5EE12345, "BenchPeer", {0x84, 0x20}};
    bool up = false;
};

Link& link() {
    static Link* l = [] {
        static kt::Tables t;
        irda_scenario::tables(t, nullptr);
        kt::boot(t);
        auto* x = new Link;
        x->peer.phone_clock = os_hw_time_ms_get;
        x->peer.attach();
        // The peer lets the phone's clock go before work for the driver task.
        irda_scenario::before_work_set([x] { x->peer.release(); });
        if (!irda_scenario::open_stack()) return x;
        std::vector<irpeer::Found> found;
        for (int i = 0; i < 3 && found.empty(); ++i) found = x->peer.discover(6);
        if (found.size() != 1 || !x->peer.connect(found[0].address, 0x3E)) return x;
        const auto c = x->peer.ttp_connect_to(2, 0x12, 4);
        x->up = c && c->opcode == irpeer::LM_CONNECT_CONFIRM;
        return x;
    }();
    return *l;
}

void BM_IrdaTinyTp64KiB(benchmark::State& state) {
    Link& l = link();
    if (!l.up) {
        state.SkipWithError("no TinyTP connection to the phone");
        return;
    }
    const Bytes data = payload();
    std::size_t line_bytes = 0;
    for (const Bytes& f : frames_of(data)) line_bytes += irpeer::sir_wrap(f).size();
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        irda_users::clear();
        // Delivered: every byte handed to the OBEX pipe end point (its trace),
        // or, while its entries do not trace, nothing left in TinyTP's queue once
        // the peer's frames were all acknowledged.
        const bool traced = irda_users::traced(irda_users::User::pipe);
        const std::uint32_t from = irda_scenario::phone_read<std::uint32_t>([] { return os_hw_time_ms_get(); });
        if (!l.peer.ttp_send(data, kChunk) || !l.peer.poll_until([&] {
                return traced ? irda_users::data("obex").size() >= data.size()
                              : irda_scenario::phone_read<unsigned>([] { return tinytp_rxq_count(); }) == 0;
            }, 4000)) {
            state.SkipWithError("the transfer did not complete");
            return;
        }
        const std::uint32_t to = irda_scenario::phone_read<std::uint32_t>([] { return os_hw_time_ms_get(); });
        ticks += (to - from) / 5;
    }
    const double iterations = static_cast<double>(state.iterations());
    // SIR: a start bit, eight data bits and a stop bit a byte.
    const double line_ticks = static_cast<double>(line_bytes) * 10 * 1000 / 115200 / 5;
    state.counters["phone_ticks"] = static_cast<double>(ticks) / iterations;
    state.counters["line_ticks"] = line_ticks;
    state.counters["ratio"] = static_cast<double>(ticks) / iterations / line_ticks;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_IrdaTinyTp64KiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same frames framed for the line and cut out of it again by the peer
// alone: the line's own work without the stack.
void BM_IrdaLineOnly64KiB(benchmark::State& state) {
    const std::vector<Bytes> frames = frames_of(payload());
    for (auto _ : state) {
        irpeer::SirReader r;
        for (const Bytes& f : frames) {
            for (std::uint8_t b : irpeer::sir_wrap(f)) r.feed(b);
        }
        benchmark::DoNotOptimize(r.frames.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_IrdaLineOnly64KiB)->Unit(benchmark::kMillisecond);

}  // namespace
