// The simulated network's function keys from Dorvcon, as a tester presses
// them: one boot of Dorvcon in a process of its own, its commands from a
// pipe, and its display as the command port's peer gets it (the frames the
// emulator sends to the UI port), each checked against a golden picture.
//   - `key` 1, 2, 3 and the call key dial 123: "Calling".
//   - `fkey 12` (the remote party is alerted) and `fkey 11` (it answers):
//     the call is connected; `fkey 15` (the network releases it): idle.
//   - The command port's packet 10 with key 10: an incoming call rings with
//     the caller's name; the call key answers it, and `fkey 15` ends it:
//     idle.
//   - `fkey 6` twice and `fkey 7`: the card's toolkit script sets up its
//     menu, which the main menu offers once the phone has fetched it; its
//     entry opens the card's menu.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = 128;
constexpr auto kWait = std::chrono::seconds(60);
// Without a golden the picture written is the one the display settled on:
// no new frame for this long.
constexpr auto kSettle = std::chrono::seconds(3);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Pictures: 8-bit RGB rows, top to bottom ----

using Rgb = std::vector<std::uint8_t>;  // kSize x kSize x 3

// A frame of depth 12: little-endian words, 4 bits each of red, green and
// blue, each component times 17.
Rgb FromFrame(const std::uint8_t* words) {
    Rgb rgb(kSize * kSize * 3);
    for (int i = 0; i < kSize * kSize; ++i) {
        const unsigned word = words[2 * i] | words[2 * i + 1] << 8;
        rgb[3 * i] = static_cast<std::uint8_t>((word >> 8 & 0xF) * 17);
        rgb[3 * i + 1] = static_cast<std::uint8_t>((word >> 4 & 0xF) * 17);
        rgb[3 * i + 2] = static_cast<std::uint8_t>((word & 0xF) * 17);
    }
    return rgb;
}

bool WritePng(const std::string& path, const Rgb& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// False when the file is missing or not a 128 x 128 picture.
bool ReadPng(const std::string& path, Rgb* rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != kSize || image.height != kSize) {
        png_image_free(&image);
        return false;
    }
    rgb->assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

// ---- The UI process: the command port's peer ----

// Binds a UDP socket on 127.0.0.1 (any free port); -1 when it cannot.
int LoopbackSocket(std::uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(local.sin_port);
    return fd;
}

// Receives what the emulator sends the UI process and keeps the display's
// frames of depth 12 (datagram 7, depth, 128 x 128 words), in order.
class UiPeer {
public:
    UiPeer() : fd_(LoopbackSocket(&port_)) {
        if (fd_ >= 0) reader_ = std::thread([this] { Read(); });
    }
    ~UiPeer() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    UiPeer(const UiPeer&) = delete;
    UiPeer& operator=(const UiPeer&) = delete;
    std::uint16_t Port() const { return fd_ >= 0 ? port_ : 0; }

    // Whether a frame from `from` on (or the one shown then) equals the
    // golden `dir`/`name`, within a minute. A mismatch writes the last frame
    // as NAME.actual.png; without a golden the frame the display settled on.
    bool Shows(const std::string& dir, const std::string& name, std::string* why) {
        const std::string path = dir + "/" + name + ".png";
        Rgb golden;
        const bool haveGolden = ReadPng(path, &golden);
        std::unique_lock<std::mutex> lock(lock_);
        const auto end = std::chrono::steady_clock::now() + kWait;
        std::size_t checked = frames_.empty() ? 0 : frames_.size() - 1;
        if (!haveGolden) {
            // A new frame, then the display settles: no new frame for a while.
            const std::size_t before = frames_.size();
            arrived_.wait_until(lock, end, [&] { return frames_.size() > before; });
            for (std::size_t seen = before; seen != frames_.size() && std::chrono::steady_clock::now() < end;) {
                seen = frames_.size();
                arrived_.wait_for(lock, kSettle);
            }
        }
        while (haveGolden) {
            for (; checked < frames_.size(); ++checked)
                if (frames_[checked] == golden) return true;
            if (arrived_.wait_until(lock, end) == std::cv_status::timeout && checked == frames_.size()) break;
        }
        if (frames_.empty()) {
            *why = "no frame reached the UI port for " + name;
            return false;
        }
        const std::string actual = dir + "/" + name + ".actual.png";
        WritePng(actual, frames_.back());
        *why = (haveGolden ? "the display never showed " : "no golden ") + path + "; the last frame is in " + actual;
        return false;
    }

    // Whether the display, once it has changed and settled (no new frame
    // for a while, within a minute), showed the golden `dir`/`name` on the
    // way; nothing is written.
    bool SettlesShowing(const std::string& dir, const std::string& name) {
        Rgb golden;
        if (!ReadPng(dir + "/" + name + ".png", &golden)) return false;
        std::unique_lock<std::mutex> lock(lock_);
        const auto end = std::chrono::steady_clock::now() + kWait;
        const std::size_t before = frames_.size();
        arrived_.wait_until(lock, end, [&] { return frames_.size() > before; });
        for (std::size_t seen = before; seen != frames_.size() && std::chrono::steady_clock::now() < end;) {
            seen = frames_.size();
            arrived_.wait_for(lock, kSettle);
        }
        for (std::size_t i = before; i < frames_.size(); ++i)
            if (frames_[i] == golden) return true;
        return false;
    }

private:
    void Read() {
        std::vector<std::uint8_t> buffer(65536);
        // A receive ends every 100 ms, so that the reader sees the stop.
        const timeval tick{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        while (!stop_) {
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got != 2 + 2 * kSize * kSize || buffer[0] != 7 || buffer[1] != 12) continue;
            Rgb frame = FromFrame(buffer.data() + 2);
            std::lock_guard<std::mutex> guard(lock_);
            // The same picture again is no news.
            if (!frames_.empty() && frames_.back() == frame) continue;
            frames_.push_back(std::move(frame));
            arrived_.notify_all();
        }
    }

    std::uint16_t port_ = 0;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Rgb> frames_;
};

// ---- Dorvcon ----

// Dorvcon in a process of its own on fresh configuration, state and data
// folders, with the command port on `commandPort` and the UI process on
// `uiPort` (simulation.ini, which also turns the log on); its commands from
// a pipe, its output and errors in files.
class Dorvcon {
public:
    Dorvcon(const std::string& scratch, std::uint16_t commandPort, std::uint16_t uiPort)
        : out_(scratch + "/dorvcon.out"), err_(scratch + "/dorvcon.err") {
        for (const char* folder : {"config", "state", "data"}) std::filesystem::create_directories(scratch + "/" + folder);
        std::filesystem::create_directories(scratch + "/config/r740");
        std::ofstream(scratch + "/config/r740/simulation.ini") << "[UI]\nUIPort=" << uiPort << "\n";
        const std::string port = std::to_string(commandPort);
        int in[2];
        if (::pipe(in) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) {
            ::close(in[0]);
            input_ = in[1];
            return;
        }
        const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(scratch.c_str()) != 0) ::_exit(90);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::close(in[0]);
        ::close(in[1]);
        ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
        ::unsetenv("R740_OPTIONS");
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // The Java VM uses SIGSEGV itself; it ends through its own exit, which
        // the leak check's tracer does not survive.
        ::setenv("ASAN_OPTIONS",
                 "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:detect_stack_use_after_return=0", 1);
        ::execl(R740_DORVCON, R740_DORVCON, "-commandport", port.c_str(), static_cast<char*>(nullptr));
        ::_exit(91);
    }
    ~Dorvcon() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0 && input_ >= 0; }
    bool Type(const std::string& line) {
        const std::string text = line + "\n";
        return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Whether the output holds `text` within `seconds` (polled every 20 ms).
    bool Printed(const std::string& text, int seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (ReadFile(out_).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The exit code once the process has ended by itself within `seconds`;
    // -1 otherwise (it is killed then).
    int Finish(int seconds) {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        bool ended = false;
        while (!(ended = ::waitpid(pid_, &status, WNOHANG) == pid_) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int input_ = -1;
};

// The command port's datagram for function key `key`, from 127.0.0.1.
bool SendFunctionKey(std::uint16_t commandPort, std::uint8_t key) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(commandPort);
    const std::uint8_t datagram[] = {10, key};
    const bool sent = ::sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                      static_cast<ssize_t>(sizeof datagram);
    ::close(fd);
    return sent;
}

TEST(DorvconFunctionKeys, TheRemotePartyCallsAnswersAndHangsUpAndTheCardSetsUpItsMenu) {
    UiPeer ui;
    ASSERT_NE(ui.Port(), 0) << "no socket for the UI process";
    // A free port for the command port: bound once here, then given to
    // Dorvcon.
    std::uint16_t commandPort = 0;
    const int probe = LoopbackSocket(&commandPort);
    ASSERT_GE(probe, 0);
    ::close(probe);
    std::string scratch = "/tmp/r740-dorvcon-fkey-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    SCOPED_TRACE("Dorvcon's folders, output and log are in " + scratch);
    Dorvcon dorvcon(scratch, commandPort, ui.Port());
    ASSERT_TRUE(dorvcon.Started());
    ASSERT_TRUE(dorvcon.Printed("Device state: 2", 180)) << dorvcon.Out() << dorvcon.Err();

    const std::string dir = R740_LAUNCHER_GOLDEN_DIR;
    std::string why;
    // The idle screen once the phone has registered to the test network.
    const auto idle = [&] { return ui.Shows(dir, "fkey_idle", &why); };
    ASSERT_TRUE(idle()) << why;

    // 123 and the call key: the phone calls.
    for (const char* line : {"key 1", "key 2", "key 3"}) ASSERT_TRUE(dorvcon.Type(line));
    EXPECT_TRUE(ui.Shows(dir, "fkey_number_123", &why)) << why;
    // The call server takes calls once the card has told it its
    // fixed-dialling state, late in the card's start-up; on a loaded machine
    // that can come after the idle screen, and a call made before it is
    // refused with a note, after which the dial panel shows the number
    // again. As a user does, the call key is pressed again then.
    bool calling = false;
    for (int attempt = 0; attempt < 3 && !calling; ++attempt) {
        ASSERT_TRUE(dorvcon.Type("key 14"));
        calling = ui.Shows(dir, "fkey_calling", &why);
        if (!calling) ASSERT_TRUE(ui.Shows(dir, "fkey_number_123", &why)) << why;
    }
    EXPECT_TRUE(calling) << why;
    // The remote party is alerted and answers; then the network releases
    // the call.
    ASSERT_TRUE(dorvcon.Type("fkey 12"));
    ASSERT_TRUE(dorvcon.Type("fkey 11"));
    EXPECT_TRUE(ui.Shows(dir, "fkey_connected", &why)) << why;
    ASSERT_TRUE(dorvcon.Type("fkey 15"));
    EXPECT_TRUE(idle()) << why;

    // An incoming call through the command port rings with the caller's
    // name from the network's caller table; the call key answers it, then
    // the remote party hangs up.
    ASSERT_TRUE(SendFunctionKey(commandPort, 10));
    EXPECT_TRUE(ui.Shows(dir, "fkey_incoming", &why)) << why;
    ASSERT_TRUE(dorvcon.Type("key 14"));
    EXPECT_TRUE(ui.Shows(dir, "fkey_incoming_connected", &why)) << why;
    ASSERT_TRUE(dorvcon.Type("fkey 15"));
    EXPECT_TRUE(idle()) << why;

    // The main menu before the card has a menu: up goes round to its last
    // entry, the Organiser. The clear key goes back.
    ASSERT_TRUE(dorvcon.Type("key 25"));
    EXPECT_TRUE(ui.Shows(dir, "fkey_main_menu", &why)) << why;
    ASSERT_TRUE(dorvcon.Type("key 23"));
    EXPECT_TRUE(ui.Shows(dir, "fkey_main_menu_last", &why)) << why;
    ASSERT_TRUE(dorvcon.Type("key 15"));
    EXPECT_TRUE(idle()) << why;

    // The toolkit script that sets up the card's menu (the list's third:
    // key 6 twice), run on the card (key 7). The phone fetches the card's
    // command at its next status poll of the card; from then on the main
    // menu's last entry is the card's, which up reaches from the first.
    for (const char* line : {"fkey 6", "fkey 6", "fkey 7"}) ASSERT_TRUE(dorvcon.Type(line));
    bool offered = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !offered && std::chrono::steady_clock::now() < end;) {
        ASSERT_TRUE(dorvcon.Type("key 25"));
        ASSERT_TRUE(dorvcon.Type("key 23"));
        offered = ui.SettlesShowing(dir, "fkey_main_menu_card");
        if (offered) break;
        ASSERT_TRUE(dorvcon.Type("key 15"));
        ASSERT_TRUE(idle()) << why;
    }
    EXPECT_TRUE(offered || ui.Shows(dir, "fkey_main_menu_card", &why)) << why;
    // The card's entry opens the card's menu.
    ASSERT_TRUE(dorvcon.Type("key 25"));
    EXPECT_TRUE(ui.Shows(dir, "fkey_card_menu", &why)) << why;
    // Back to the idle screen.
    ASSERT_TRUE(dorvcon.Type("key 15"));
    ASSERT_TRUE(dorvcon.Type("key 15"));
    EXPECT_TRUE(idle()) << why;

    EXPECT_TRUE(dorvcon.Type("quit"));
    EXPECT_EQ(dorvcon.Finish(90), 0);
    const std::string out = dorvcon.Out(), err = dorvcon.Err();
    for (const char* unexpected : {"Exception", "Warning", "Command failed", "Assertion failed", "was not pressed"})
        EXPECT_EQ((out + err).find(unexpected), std::string::npos) << unexpected << " in:\n" << out << err;
    if (!HasFailure()) std::filesystem::remove_all(scratch);
}

}  // namespace
