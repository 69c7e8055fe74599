// The phone's SSL client (the real SSL, WIM and socket servers, driven by
// resource-0x6C requests) against openssl s_server -WWW on 127.0.0.1,
// beside openssl s_client against the same server: 1 MiB read through an
// established session, and a full TLS 1.0 AES128-SHA handshake. Each
// iteration times both; the counters give the phone's time over
// s_client's. The benchmarks run inside the phone's application-protocol
// task (the harness's scenario); the peer is started here.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "peer_harness.h"
#include "peer_support.h"
#include "ssl_srv_msgs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFile = 1 << 20;

std::uint16_t g_port = 0;
std::string g_dir;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// openssl s_client with `request` on its standard input, its output
// dropped; whether it ended well.
bool SClient(const std::string& request) {
    const std::string command = "printf '" + request + "' | openssl s_client -connect 127.0.0.1:" +
                                std::to_string(g_port) +
                                " -tls1 -cipher 'AES128-SHA:@SECLEVEL=0' -quiet -no_ign_eof >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The body of an answer has all of the file.
bool WholeFile(const ph::Bytes& b) {
    const std::string t(b.begin(), b.end());
    const std::size_t head = t.find("\r\n\r\n");
    return head != std::string::npos && t.size() - (head + 4) >= kFile;
}

// A connection with a finished handshake; its socket, 0 on failure.
std::uint8_t Connected() {
    const std::uint8_t s = ph::tcp_connect(g_port);
    if (!s) return 0;
    if (ph::ssl_init(s, SSL_UI_MODE_NONE) != 0) return 0;
    const ph::Bytes a = ph::ssl_handshake(s, 1, g_port, "localhost");
    if (a.size() != SSL_HANDSHAKE_RESP_OK_BYTES || ph::suite_of(a) != 0x002F) return 0;
    return s;
}
void Close(std::uint8_t s) {
    ph::ssl_terminate(s, 0);
    ph::tcp_close(s);
    ph::ssl_revoke(1);  // the next handshake is a full one
}

void BM_MebibyteThroughASession(benchmark::State& state) {
    double phone = 0, sclient = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint8_t s = Connected();
        if (!s) {
            state.SkipWithError("no session");
            break;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        if (ph::ssl_send(s, "GET /big.bin HTTP/1.0\r\n\r\n") != 0) {
            state.SkipWithError("send failed");
            break;
        }
        int status = 0;
        const ph::Bytes got = ph::ssl_recv(s, WholeFile, &status);
        const double t = Seconds(start);
        state.PauseTiming();
        Close(s);
        if (!WholeFile(got)) {
            state.SkipWithError("the file did not come whole");
            break;
        }
        const auto other = Clock::now();
        if (!SClient("GET /big.bin HTTP/1.0\\r\\n\\r\\n")) {
            state.SkipWithError("s_client failed");
            break;
        }
        sclient += Seconds(other);
        phone += t;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFile));
    if (sclient > 0) state.counters["phone_over_s_client"] = phone / sclient;
    state.counters["s_client_ms"] = benchmark::Counter(sclient * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MebibyteThroughASession)->Unit(benchmark::kMillisecond);

void BM_FullHandshake(benchmark::State& state) {
    double phone = 0, sclient = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::uint8_t s = Connected();
        const double t = Seconds(start);
        state.PauseTiming();
        if (!s) {
            state.SkipWithError("no handshake");
            break;
        }
        Close(s);
        const auto other = Clock::now();
        if (!SClient("")) {
            state.SkipWithError("s_client failed");
            break;
        }
        sclient += Seconds(other);
        phone += t;
        state.ResumeTiming();
    }
    if (sclient > 0) state.counters["phone_over_s_client"] = phone / sclient;
    state.counters["s_client_ms"] = benchmark::Counter(sclient * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullHandshake)->Unit(benchmark::kMillisecond);

void Benchmarks() { benchmark::RunSpecifiedBenchmarks(); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const peer::Certs& c = peer::certs();
    if (!c.ok) return 1;
    g_dir = peer::temp_dir("ssl-bench");
    std::string file(kFile, '\0');
    for (std::size_t i = 0; i < kFile; ++i) file[i] = static_cast<char>('a' + i * 7 % 26);
    peer::file_write(g_dir + "/big.bin", file);
    peer::Process server({"openssl", "s_server", "-accept", "127.0.0.1:0", "-tls1", "-cipher",
                          "AES128-SHA:@SECLEVEL=0", "-cert", c.serverPem, "-key", c.serverKey, "-WWW"},
                         g_dir);
    const std::string accept = server.wait_prefix("ACCEPT");
    const std::size_t colon = accept.rfind(':');
    if (colon == std::string::npos) return 1;
    g_port = static_cast<std::uint16_t>(std::stoul(accept.substr(colon + 1)));
    const int code = ph::run(Benchmarks, c.caDer, 3600000);
    benchmark::Shutdown();
    server.stop();
    peer::remove_dir(g_dir);
    return code;
}
