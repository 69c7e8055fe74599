// A 64 KiB OBEX Put from OpenOBEX's client to the phone's OBEX server through
// the infrared stack (the test peer's TinyTP connection on the simulated
// line, the IrDA media module, the pipe, OBEX_TASK and a local user under
// /telecom that takes every part), beside the same client against
// OpenOBEX's own server on a socketpair in the same run: the phone's ticks
// for its side, the host time of each side and their ratio.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "irda_link_support.h"
#include "irda_scenario_support.h"
#include "kernel_harness.h"
#include "obex_bridge.h"
#include "obex_irda_support.h"
#include "os_hw.h"

namespace {

namespace ob = obexbridge;
using irpeer::Bytes;
constexpr std::size_t kBytes = 64 * 1024;

Bytes payload() {
    Bytes b(kBytes);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return b;
}

std::uint32_t phone_ms() {
    return irda_scenario::phone_read<std::uint32_t>([] { return os_hw_time_ms_get(); });
}

ob::Bound wall(std::chrono::seconds s) {
    const auto start = std::chrono::steady_clock::now();
    return [start, s] { return std::chrono::steady_clock::now() - start < s; };
}

struct Phone {
    irpeer::Station peer{0x0BE1BE4C, "BenchPeer", {0x84, 0x20}};
    std::unique_ptr<ob::TtpLink> link;
    std::unique_ptr<ob::Client> client;
    bool up = false;
};

// The phone booted once: the OBEX server and its user, infrared started,
// the peer's link and TinyTP connection, OpenOBEX connected to the
// folder-browsing service.
Phone& phone() {
    static Phone* p = [] {
        static kt::Tables t;
        obexirda::tables(t, nullptr);
        kt::boot(t);
        auto* x = new Phone;
        irlink::peer_use(x->peer);
        if (!obexirda::start() || !obexirda::start_infrared(x->peer) || !obexirda::obex_link(x->peer)) return x;
        x->link = std::make_unique<ob::TtpLink>(x->peer);
        x->client = std::make_unique<ob::Client>(*x->link, 1024);
        const ob::Response c = x->client->connect(ob::kFolderBrowsing, obexirda::phone_bound(20000));
        x->up = c.done && c.code == 0xA0;
        if (!x->up) std::fprintf(stderr, "obex_put_bench: the Connect was answered 0x%02X\n", c.code & 0xFF);
        return x;
    }();
    return *p;
}

struct Own {
    int sv[2] = {-1, -1};
    std::unique_ptr<ob::FdServer> server;
    std::unique_ptr<ob::SocketLink> link;
    std::unique_ptr<ob::Client> client;
    bool up = false;
};

// OpenOBEX's own server on a socketpair, the same client connected to it.
Own& own() {
    static Own* o = [] {
        auto* x = new Own;
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, x->sv) != 0) return x;
        x->server = std::make_unique<ob::FdServer>(x->sv[1]);
        x->link = std::make_unique<ob::SocketLink>(x->sv[0]);
        x->client = std::make_unique<ob::Client>(*x->link, 1024);
        const ob::Response c = x->client->connect(ob::kFolderBrowsing, wall(std::chrono::seconds(30)));
        x->up = c.done && c.code == 0xA0;
        return x;
    }();
    return *o;
}

void BM_ObexPut64KiB(benchmark::State& state) {
    Phone& p = phone();
    Own& o = own();
    if (!p.up || !o.up) {
        state.SkipWithError(!p.up ? "no OBEX connection to the phone" : "no connection to OpenOBEX's server");
        return;
    }
    const Bytes data = payload();
    std::uint64_t ticks = 0;
    std::int64_t phone_us = 0, own_us = 0;
    for (auto _ : state) {
        obexirda::put_body_clear();
        const std::uint32_t from = phone_ms();
        const std::int64_t t0 = kt::now_us();
        const ob::Response r = p.client->put("/telecom/bench.bin", "application/octet-stream", data,
                                             obexirda::phone_bound(600000));
        const std::int64_t t1 = kt::now_us();
        const std::uint32_t to = phone_ms();
        if (!r.done || r.code != 0xA0 || obexirda::put_body().size() != data.size()) {
            std::fprintf(stderr, "obex_put_bench: the phone's Put ended 0x%02X with %zu of %zu bytes at the user\n",
                         r.code & 0xFF, obexirda::put_body().size(), data.size());
            state.SkipWithError("the Put to the phone did not complete");
            return;
        }
        const std::int64_t t2 = kt::now_us();
        const ob::Response q = o.client->put("bench.bin", "application/octet-stream", data,
                                             wall(std::chrono::seconds(60)));
        own_us += kt::now_us() - t2;
        if (!q.done || q.code != 0xA0 || o.server->last_body_size() != data.size()) {
            state.SkipWithError("the Put to OpenOBEX's server did not complete");
            return;
        }
        ticks += (to - from) / OS_TICK_MS;
        phone_us += t1 - t0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["phone_ticks"] = static_cast<double>(ticks) / n;
    // Host time of each side: the peer holds the phone's clock while it
    // handles a frame, so the phone's ticks count only the phone's turns.
    state.counters["phone_host_ms"] = static_cast<double>(phone_us) / 1000 / n;
    state.counters["openobex_host_ms"] = static_cast<double>(own_us) / 1000 / n;
    state.counters["ratio"] = own_us > 0 ? static_cast<double>(phone_us) / static_cast<double>(own_us) : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_ObexPut64KiB)->Unit(benchmark::kMillisecond);

}  // namespace
