// A UI process for tests: a UDP socket on loopback that receives what the
// command manager sends, and a fixture that starts the command port with it
// as the UI peer.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SimBrowserManager.h"
#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimDisplayPort.h"
#include "SimOS.h"
#include "SimUiManager.h"
#include "sim_test_env.h"

class UiPeer {
public:
    UiPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            port_ = ntohs(local.sin_port);
    }
    ~UiPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    UiPeer(const UiPeer&) = delete;
    UiPeer& operator=(const UiPeer&) = delete;

    std::uint16_t Port() const { return port_; }

    // The next datagram, waiting up to `ms`; false when none came.
    bool Receive(std::vector<std::uint8_t>* out, int ms = 5000) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, ms) <= 0) return false;
        std::vector<std::uint8_t> buffer(70000);
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got < 0) return false;
        buffer.resize(static_cast<std::size_t>(got));
        *out = std::move(buffer);
        return true;
    }
    // True when nothing arrives within `ms`.
    bool Quiet(int ms = 100) {
        std::vector<std::uint8_t> ignored;
        return !Receive(&ignored, ms);
    }
    void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A phone message datagram (type 4) taken apart.
struct PhoneMessageSeen {
    int id = -1;
    std::string a, b, c;
};

inline bool ParsePhoneMessage(const std::vector<std::uint8_t>& d, PhoneMessageSeen* out) {
    if (d.size() < 9 || d[0] != 4) return false;
    const std::size_t la = d[3] | (d[4] << 8), lb = d[5] | (d[6] << 8), lc = d[7] | (d[8] << 8);
    if (9 + la + lb + lc != d.size()) return false;
    const char* p = reinterpret_cast<const char*>(d.data()) + 9;
    out->id = d[1];
    out->a.assign(p, la);
    out->b.assign(p + la, lb);
    out->c.assign(p + la + lb, lc);
    return true;
}

// The next phone message the peer receives (frames and other datagrams are
// skipped); false when none comes within `ms`.
inline bool NextPhoneMessage(UiPeer& peer, PhoneMessageSeen* out, int ms = 5000) {
    std::vector<std::uint8_t> d;
    while (peer.Receive(&d, ms))
        if (ParsePhoneMessage(d, out)) return true;
    return false;
}

class CommandPortEnv : public SimTestEnv {
protected:
    void SetUp() override {
        SimTestEnv::SetUp();
        ASSERT_NE(peer_.Port(), 0);
        ResetCommandPort();
    }
    void TearDown() override {
        ResetCommandPort();
        SimTestEnv::TearDown();
    }
    static void ResetCommandPort() {
        CCommManagerResetForTest();
        SimUiManagerGet()->ResetForTest();
        SimDisplayPortResetForTest();
    }

    // Settings file with the peer's port as the UI port and the given lines
    // of the [UI] section.
    void WriteUiIni(const std::string& lines) const {
        WriteIni("[UI]\nUIPort=" + std::to_string(peer_.Port()) + "\n" + lines);
        SimIniSettingsRead();
    }

    // UDP on, the given UIs registered, the receive socket on a free port and
    // the peer as the UI process.
    void StartCommandPort(bool standard = true, bool native = false, const std::string& lines = "") {
        WriteUiIni(lines);
        if (standard) SimUiManagerGet()->AddUI(SIM_UI_STANDARD);
        if (native) SimUiManagerGet()->AddUI(SIM_UI_NATIVE);
        CCommManager_Configure(true, SimUiManagerGet(), SimBrowserManagerGet());
        CCommManager_Start();
        ASSERT_EQ(CCommManager_UiPort(), peer_.Port());
        ASSERT_TRUE(CCommManager_StartReceiveThread(CCommManager_CommandPort()));
    }

    // Runs the processing task's rounds until `done` holds, up to 30 s. A
    // round ends early when a packet is queued, so the bound is one of time.
    template <typename Done>
    bool ProcessUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            CCommManager_ProcessPending(50);
            if (done()) return true;
        }
        return done();
    }
    void ProcessAll() {
        ProcessUntil([] { return CCommManager_QueueLength() == 0; });
    }

    // Keyboard mailbox messages (location, length), taken out.
    static std::vector<std::pair<SimWord, std::uint16_t>> KeyboardMessages() {
        std::vector<std::pair<SimWord, std::uint16_t>> out;
        SimWord location = 0;
        std::uint16_t length = 0;
        while (OSMboxRead(SimKeyboardMailboxCreate(), 0, &location, &length, nullptr, nullptr, nullptr, nullptr) ==
               SIM_OK)
            out.emplace_back(location, length);
        return out;
    }

    UiPeer& Peer() { return peer_; }

private:
    UiPeer peer_;
};
