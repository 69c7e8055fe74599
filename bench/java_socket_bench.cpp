// Raw sockets of MIDlets: 64-byte echo round trips per second from a MIDlet
// through socket: (the natives' workers, the waiting Java thread resumed on
// the Java task) to an echo server on 127.0.0.1, beside the same round
// trips of a bare loopback socket ping-pong between two host threads, in
// the same run. The MIDlet runs under the application manager in the Java
// task's loop, as the Java server runs it; the raw protocols are switched on
// for the process. A round is 10 round trips; a native of the benchmark's
// class counts the rounds done.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "java_bench_support.h"
#include "kvm.h"
#include "ui_natives.h"

namespace {

namespace fs = std::filesystem;

// The MIDlet source below repeats this 10 as the bound of its inner loop, since the Java text is
// not built from the constant. Change both together, or the reported trips no longer match the
// ones made.
constexpr int kTripsPerRound = 10;
// One benchmark iteration stands for 5 rounds, so 5 * 10 = 50 round trips, in the MIDlet case and
// in the bare baseline alike.
constexpr int kRoundsPerIteration = 5;
constexpr int kBytes = 64;

// The echo round trips; the mode is the echo server's port.
const char kMidlet[] = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;

public class SocketBench extends MIDlet implements Runnable {
    private volatile boolean stop;

    protected void startApp() {
        new Thread(this).start();
    }

    public void run() {
        byte[] out = new byte[64];
        byte[] back = new byte[64];
        for (int i = 0; i < out.length; i++) out[i] = (byte) i;
        try {
            StreamConnection c = (StreamConnection) Connector.open("socket://127.0.0.1:" + getAppProperty("Mode"));
            InputStream in = c.openInputStream();
            OutputStream os = c.openOutputStream();
            while (!stop) {
                for (int t = 0; t < 10; t++) {
                    os.write(out, 0, out.length);
                    int n = 0;
                    while (n < back.length) {
                        int r = in.read(back, n, back.length - n);
                        if (r < 0) throw new IOException("echo closed");
                        n += r;
                    }
                }
                SocketBenchCount.roundDone();
            }
            c.close();
        } catch (Exception e) {
            System.out.println("bench failed: " + e);
            SocketBenchCount.failed();
        }
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
        stop = true;
    }
}
)";

// The method names and the ()V signatures must match kCountMethods, which supplies the bodies of
// these natives.
const char kCountClass[] = R"(
public final class SocketBenchCount {
    public static native void roundDone();
    public static native void failed();
}
)";

// Raised by the MIDlet through roundDone and read through the lambda given to Configure. The
// benchmark does not reset it, so it keeps growing from one run to the next.
std::atomic<std::uint32_t> g_rounds{0};
std::atomic<bool> g_failed{false};
// The machine's options get a pointer into this vector, not a copy made here. BuildSuite must fill
// it before NativesAndCountClass runs, and it must stay unchanged while those options are in use.
std::vector<std::uint8_t> g_count_class;

void RoundDone(kvm::NativeCall&) { g_rounds.fetch_add(1); }
void Failed(kvm::NativeCall&) { g_failed.store(true); }

const kvm::NativeMethod kCountMethods[] = {
    {"roundDone", "()V", RoundDone},
    {"failed", "()V", Failed},
};
// The last value is the number of entries in kCountMethods and has to follow when a native is
// added.
const kvm::NativeTable kCountTable = {"SocketBenchCount", kCountMethods, 2};

void NativesAndCountClass(kvm::Options& options) {
    eldric_ui_natives_add(options);
    options.system_classes.push_back(
        {"SocketBenchCount", g_count_class.data(), static_cast<std::uint32_t>(g_count_class.size())});
    options.natives.push_back(&kCountTable);
}

// Compiles the counting class into the system folder first, because the MIDlet's source calls it
// and is compiled against that folder. Returns false when either compilation fails or the class
// file reads back empty.
bool BuildSuite() {
    const fs::path dir = bench::java::SuiteFolder();
    const fs::path system = dir / "system";
    std::error_code ec;
    fs::create_directories(system, ec);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler opens it.
    std::ofstream(dir / "SocketBenchCount.java") << kCountClass;
    if (!bench::java::Javac(SOCKET_BENCH_CLASSLIB, system.string(), (dir / "SocketBenchCount.java").string()))
        return false;
    const std::string cls = bench::java::ReadFile((system / "SocketBenchCount.class").string());
    g_count_class.assign(cls.begin(), cls.end());
    return !g_count_class.empty() && bench::java::BuildSuite(kMidlet, system.string());
}

// A listening socket on 127.0.0.1 (its port in `port`), or -1.
int Listen(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The port stays zero, which lets the kernel pick a free one; getsockname then reads back the
    // port chosen.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// Switches off Nagle's algorithm, which could hold back a small segment while earlier data is
// unacknowledged and so add waiting to 64-byte trips.
void NoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Every connection's bytes back until it closes, one thread each, for the
// process's life.
int EchoServerPort() {
    // The initializer runs once, so later calls return the same port without a second server. A
    // failure is kept too, as port 0, which the caller tests.
    static const int port = [] {
        int p = 0;
        const int fd = Listen(&p);
        if (fd < 0) return 0;
        std::thread([fd] {
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                NoDelay(c);
                std::thread([c] {
                    char buffer[4096];
                    for (ssize_t n; (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;) {
                        // send may take fewer bytes than asked. If it takes 40 of 64, the next
                        // call starts at offset 40 with the remaining 24.
                        for (ssize_t sent = 0; sent < n;) {
                            const ssize_t s = ::send(c, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                            if (s <= 0) break;
                            sent += s;
                        }
                    }
                    ::close(c);
                }).detach();
            }
        }).detach();
        return p;
    }();
    return port;
}

void BM_MidletSocketEcho(benchmark::State& state) {
    // The benchmark library can call this function several times with different iteration counts,
    // so the process-wide setup sits in a static initializer. The environment variable is set
    // before the configuration is handed over.
    static const bool configured = [] {
        ::setenv("TRELL_ENABLE_CLDC_PROTOCOLS", "yes", 1);
        bench::java::Configure({SOCKET_BENCH_DATA, "SocketBench", NativesAndCountClass,
                                [] { return g_rounds.load(); }, [] { return g_failed.load(); }, BuildSuite});
        return true;
    }();
    (void)configured;
    const int port = EchoServerPort();
    if (port == 0) return state.SkipWithError("no echo server");
    // Clears a failure left by an earlier call, which would otherwise count against this run.
    g_failed.store(false);
    if (!bench::java::MeasureMidlet(state, std::to_string(port), kRoundsPerIteration, "the MIDlet does no round",
                                    "the MIDlet stopped its rounds"))
        return;
    // With 100 iterations this gives 100 * 5 * 10 = 5000 round trips.
    const double trips = static_cast<double>(state.iterations()) * kRoundsPerIteration * kTripsPerRound;
    state.SetItemsProcessed(static_cast<std::int64_t>(trips));
    state.SetLabel("items = 64-byte echo round trips from a MIDlet over socket:");
    state.counters["trips_per_s"] = benchmark::Counter(trips, benchmark::Counter::kIsRate);
}

// The bare baseline: the same round trips between two host threads over a
// loopback TCP connection.
void BM_BareLoopbackPingPong(benchmark::State& state) {
    int port = 0;
    const int listener = Listen(&port);
    if (listener < 0) return state.SkipWithError("no listening socket");
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(listener);
        if (client >= 0) ::close(client);
        return state.SkipWithError("no loopback connection");
    }
    // One thread can both connect and accept: the kernel completes the connection in the
    // listener's queue, so connect returns before accept is called.
    const int server = ::accept(listener, nullptr, nullptr);
    NoDelay(client);
    NoDelay(server);
    // Echoes whatever each recv delivers until the client side is shut down, when recv returns 0
    // and the thread ends.
    std::thread echo([server] {
        char buffer[kBytes];
        for (ssize_t n; (n = ::recv(server, buffer, sizeof buffer, 0)) > 0;)
            if (::send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
    });
    char out[kBytes] = {}, back[kBytes];
    std::int64_t trips = 0;
    bool ok = true;
    for (auto _ : state) {
        // ok is part of each loop condition, so the first failed send or receive ends the
        // remaining trips of the iteration.
        for (int t = 0; ok && t < kTripsPerRound * kRoundsPerIteration; ++t) {
            ok = ::send(client, out, sizeof out, MSG_NOSIGNAL) == kBytes;
            // TCP may deliver the echo in pieces, for example 40 bytes and then 24, so a trip
            // counts only once all 64 are back.
            for (ssize_t got = 0; ok && got < kBytes;) {
                const ssize_t n = ::recv(client, back + got, static_cast<std::size_t>(kBytes - got), 0);
                ok = n > 0;
                // After an error n is -1 and got goes down by one, but ok is already false and the
                // loop ends before got is used again.
                got += n;
            }
            if (ok) ++trips;
        }
        if (!ok) break;
    }
    ::shutdown(client, SHUT_RDWR);
    // The shutdown above wakes the echo thread from recv; without it this join could wait for
    // ever. The descriptors are closed only afterwards, so the thread never works on a closed one.
    echo.join();
    ::close(client);
    ::close(server);
    ::close(listener);
    // Reported only here, so that a failed run also joins its thread and closes its sockets.
    if (!ok) return state.SkipWithError("the loopback round trip failed");
    state.SetItemsProcessed(trips);
    state.SetLabel("items = 64-byte round trips between two host threads over loopback");
    state.counters["trips_per_s"] = benchmark::Counter(static_cast<double>(trips), benchmark::Counter::kIsRate);
}

// Real time is used because the work happens largely on other threads, which the CPU time of the
// benchmark's thread would miss.
BENCHMARK(BM_MidletSocketEcho)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopbackPingPong)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
