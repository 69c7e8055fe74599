// Characters typed on the PC keyboard, as a tool on the PC types them: UDP
// datagrams of type 9 (the 16-bit key code 0xA000 plus the character, then
// the pressed flag) sent from 127.0.0.1 to the emulator's command port. They
// land in the field of the editor in front, a key of the phone after them
// still works there, and nothing reaches the idle screen's number entry
// behind the browser.
//   - An XHTML page from the server: its text box activated with the send
//     key opens the text editor; "Annx" typed through the command port, the
//     "x" as a press alone (a tool that sends no release); the clear key
//     deletes the "x"; OK gives the box "Ann"; the form sent with the send
//     key on its button, and the server's log holds the pair who=Ann.
//   - Back on the idle screen, the idle editor holds no text.
// The command port is the standard UI's (simulation.ini [UI]
// UIUseStandard=ON: any free port, the one bound is CCommManager_ReceivePort);
// the UI process's port is a socket of this test's own.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "SimCommManager.h"
#include "SimStatusCounters.h"
#include "editor_app.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "typing.h"

namespace typing {

namespace {

// The page: a text box and the form's button.
const char kPage[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>PC</title></head><body>\n"
    "<form action=\"sent.cgi\" method=\"get\">\n"
    "<p>Name: <input type=\"text\" name=\"who\"/></p>\n"
    "<p><input type=\"submit\" value=\"Send\"/></p>\n"
    "</form>\n"
    "</body></html>\n";

// The UI process's socket: the emulator sends its phone messages and frames
// there. Bound before the phone starts, kept for the life of the process.
int g_peer = -1;

// The command port's peer on 127.0.0.1: one socket, so that the datagrams
// arrive in the order sent.
class CommandPort {
public:
    CommandPort() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(CCommManager_ReceivePort());
    }
    ~CommandPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    CommandPort(const CommandPort&) = delete;
    CommandPort& operator=(const CommandPort&) = delete;
    bool Open() const { return fd_ >= 0 && to_.sin_port != 0; }
    // Packet 9: the key code of the character, little-endian, and the flag.
    bool Character(char c, bool pressed) const {
        const std::uint16_t code = static_cast<std::uint16_t>(0xA000 + static_cast<unsigned char>(c));
        const std::uint8_t d[] = {9, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8),
                                  static_cast<std::uint8_t>(pressed ? 1 : 0)};
        return ::sendto(fd_, d, sizeof d, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) ==
               static_cast<ssize_t>(sizeof d);
    }
    // Each character pressed and released, as the emulator's window types it.
    bool Type(const std::string& text) const {
        for (char c : text)
            if (!Character(c, true) || !Character(c, false)) return false;
        return true;
    }

private:
    int fd_;
    sockaddr_in to_{};
};

std::string IdleText() {
    auto text = std::make_shared<std::u16string>(u"?");
    OnUiTask([text] { *text = EditorApp_text(); });
    std::string out;
    for (char16_t c : *text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}


}  // namespace

std::string CommandPortIni() {
    g_peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (g_peer < 0 || ::bind(g_peer, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(g_peer, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return "[UI]\nUIUseStandard=ON\n";
    return "[UI]\nUIUseStandard=ON\nUIPort=" + std::to_string(ntohs(local.sin_port)) + "\n";
}

void CheckPcCharacters(std::ostringstream& problems) {
    using namespace host_probe;
    const CommandPort port;
    if (!port.Open()) {
        problems << "pc: no command port (receive port " << CCommManager_ReceivePort() << ")\n";
        return;
    }
    Put("pc.html", kPage);
    if (!Open(problems, TheSite().base + "pc.html", kWaitMs)) return;
    if (!Shows(problems, "pc_page.png")) return;
    // The box has the focus: the send key opens its editor.
    Press(kKeySend);
    if (!Shows(problems, "pc_editor.png")) return;
    // "Ann" pressed and released, then "x" pressed alone.
    if (!port.Type("Ann") || !port.Character('x', true)) {
        problems << "pc: a datagram was not sent\n";
        return;
    }
    Shows(problems, "pc_editor_annx.png");
    // The editor still takes the phone's keys: the clear key deletes the x.
    Press(kKeyEnd);
    Shows(problems, "pc_editor_ann.png");
    Press(kKeySend);
    Shows(problems, "pc_page_ann.png");
    // The form's button, and the send key sends the form.
    Press(kKeyDown);
    Shows(problems, "pc_page_button.png");
    Press(kKeySend);
    const std::string pair = "FORM GET [[\"who\", \"Ann\"]]";
    if (!JvmWaitFor([&] { return ServerLog().find(pair) != std::string::npos; }, kWaitMs))
        problems << "pc: the server never got " << pair << "; its log:\n" << ServerLog();
    Shows(problems, "pc_sent.png");
    // The idle screen behind the browser got none of it.
    const std::string idle = IdleText();
    if (!idle.empty()) problems << "pc: the idle screen's number entry holds \"" << idle << "\"\n";
    // Back to the page, then out of the browser to the idle screen, with the
    // right soft key as the user goes: at the first page it asks "Exit the
    // browser?", and its "Yes" (the left soft key) leaves.
    Press(kKeyRightSoft);
    Shows(problems, "pc_page_ann.png");
    Press(kKeyRightSoft);
    if (!Shows(problems, "pc_exit_query.png")) return;
    Press(kKeyLeftSoft);
    if (!JvmWaitFor([] { return SimPhoneIdle() != 0; }, kWaitMs)) {
        problems << "pc: the phone did not come back to the idle screen\n";
        return;
    }
    Shows(problems, "pc_idle.png");
    if (const std::string after = IdleText(); !after.empty())
        problems << "pc: on the idle screen, its number entry holds \"" << after << "\"\n";
}

}  // namespace typing
