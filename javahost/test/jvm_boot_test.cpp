// Boots the phone through the Java host in a Java VM of its own, on a fresh
// configuration, state and data folder, without the emulator window. The
// Java driver checks the device states; the natives here check the running
// phone: every phone task got its thread and waited on its own semaphore
// until the idle task resumed it, in the start-up's order; a host thread runs
// a function inside the phone OS through the RPC gateway; the real-time
// clock's minute event reaches the time server; no register access of the
// boot was refused; the board came up: panel detected and powered, the
// power key found up, both lights fully on, the start-up's call timer
// stopped, the low-power tick running, no assertion from the board; the
// link media of tasks 2 to 7 active; the network router registered the
// mobile with the network peer, and the network server registered to the
// simulated card's home network: its registration indication with status 0,
// the name "Test Network" and the home PLMN, the same answer to a query,
// the signal indication, the peer's CS power-on {7, 0}, and a search
// answered with the peer's networks; the idle screen's operator name line holds "Test
// Network" and the signal indicator redrew with level 5 (the idle screen's
// context, as the screen context reporter gives it, lets it redraw a new
// level). The start is the one a Java host
// without the window makes under the default UI settings: the Java driver
// checks that its display listener gets the idle screen (R740_IDLE_GOLDEN)
// and, once these checks saw the phone registered, the idle screen with the
// network's name and the bars of level 5 (R740_REGISTERED_GOLDEN); then it
// opens a page of a server on 127.0.0.1 that this program starts (its pages
// written here, the picture by pbmtowbmp) and sees it requested, answered
// and pushed to the history, then the site's WML decks and the WMLScript
// units their cards call (compiled here by wmlsc-r740 and by Kannel's
// wmlsc); the natives tell it what the WAE context answers a navigation and
// count the continue round trips of a paused script; no assertion reaches
// standard error.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "confq_deleg.h"
#include "host_probe.h"
#include "jvm_confq.h"
#include "KavoNWMessage.h"
#include "page_site.h"
#include "NetworkPeer.h"
#include "colour_ond_app.h"
#include "rssi_gprs_app.h"
#include "SimDisplayPort.h"
#include "SimTrace.h"
#include "time_lib.h"
#include "time_srv.h"
#include "asic.h"
#include "ctsi.h"
#include "hw_board.h"
#include "hw_kbd.h"
#include "kavo_kxp.h"
#include "kavo_lcd_color.h"
#include "kavo_mm_router.h"
#include "kavo_rpc.h"
#include "kavo_rtc.h"
#include "kmf_msg.h"
#include "net_server.h"
#include "jvm_driver.h"
#include "jvm_midlet_road.h"
#include "os.h"
#include "cm_group.h"
#include "cm_taskloop.h"
#include "mtc.h"
#include "os_mem.h"
#include "panel_server.h"
#include "sti_media.h"
#include "tasks.h"
#include "ybus_media.h"
#include "rz_wae.h"
#include "rzx_msg_dsp.h"
#include "zn_mctrl.h"

namespace {

// How long the checks wait for what they look for.
constexpr int kWaitMs = 60000;

// The tasks the idle task resumes, then the product's task start, then the
// state-control and clean-up tasks.
const char* const kResumeOrder[] = {
    "ZN_TASK", "RS232_TASK", "TERMINAL_ADAPTER_TASK", "YBUS_TASK", "MDI_SEND_TASK", "MDI_RCV_TASK",
    "STI_SEND_TASK", "STI_RECEIVE_TASK", "IRDA_TASK", "IRDA_MGR_TASK", "IRDA_ZN_TASK", "AUDIO_TASK",
    "ENERGY_TASK", "CORE_HI_TASK", "ACCESSORY_TASK", "CORE_LO_TASK", "MONITOR_TASK", "OBEX_TASK",
    "VERSIT_TASK", "PMM_WRITE_BACK_TASK", "FILE_TASK", "MIDI_TASK", "LCD_LIBRARY_TASK",
    "MTI32_TASK", "SIM_L2_TASK", "SIM_UPL_TASK", "SIM_SERVER_TASK", "APPL_PROT_TASK", "UI_TASK",
    "TUNECONTROL_TASK", "PND_TASK", "KAVORPC_TASK", "GPDS_TASK", "SIMULATION_SIM_SIMULATOR_TASK", "RTC_TASK",
    "RM_CONTROL_TASK", "SMS_TASK", "CS_MAIN_TASK", "QN_WAE1_TASK", "QN_TIMER1_TASK", "JAVA_TASK",
    "MESSAGING_TASK", "MTC_CTRL_TASK", "PMM_CLEAN_UP_TASK",
};

std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::ifstream in(SimLogFilePath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text after `marker` in a line, up to the end or the next space.
bool After(const std::string& line, const std::string& marker, std::string* word, std::string* rest) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) return false;
    std::string tail = line.substr(at + marker.size());
    while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\r')) tail.pop_back();
    const std::size_t space = tail.find(' ');
    *word = tail.substr(0, space);
    *rest = space == std::string::npos ? std::string() : tail.substr(space + 1);
    return true;
}

template <class Pred>
bool WaitFor(Pred done, int limit_ms) {
    return JvmWaitFor(done, limit_ms);
}

std::size_t ResumeLines() {
    std::size_t count = 0;
    for (const std::string& line : LogLines()) count += line.find("os_task_resume: ") != std::string::npos;
    return count;
}

void CheckTaskStart(std::ostringstream& problems) {
    // The device runs once the state-control task has reported the start;
    // the idle task, the lowest of all, resumes the last task after that.
    WaitFor([] { return ResumeLines() >= std::size(kResumeOrder); }, kWaitMs);
    std::map<std::string, std::size_t> waits, resumes, runs;
    std::vector<std::string> resumed;
    const std::vector<std::string> lines = LogLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string task, rest;
        if (After(lines[i], "os_task_resume: ", &task, &rest)) {
            resumes.emplace(task, i);
            resumed.push_back(task);
        } else if (After(lines[i], "os_enter_task: ", &task, &rest)) {
            if (rest == "runs") {
                runs.emplace(task, i);
            } else if (rest == "waits on " + task + "_semaphore") {
                waits.emplace(task, i);
            } else {
                problems << "unexpected line: " << lines[i] << "\n";
            }
        }
    }
    const std::vector<std::string> expected(std::begin(kResumeOrder), std::end(kResumeOrder));
    if (resumed != expected) {
        problems << "resume order:";
        for (const std::string& t : resumed) problems << " " << t;
        problems << "\n";
    }
    // Every task of the table got its thread, which waited on its own
    // semaphore; a resumed task ran only after its resume.
    unsigned tasks = 0;
    for (os_task_id id = OS_FIRST_STATIC_TASK; id <= OS_IDLE_TASK; ++id) {
        const char* name = os_task_name_lookup(id);
        if (!name) continue;
        ++tasks;
        const auto wait = waits.find(name);
        if (wait == waits.end()) {
            problems << name << ": no thread waiting on " << name << "_semaphore\n";
            continue;
        }
        const auto resume = resumes.find(name);
        const auto run = runs.find(name);
        if (resume != resumes.end() && (resume->second < wait->second)) problems << name << ": resumed before it waited\n";
        if (resume != resumes.end() && run != runs.end() && run->second < resume->second)
            problems << name << ": ran before its resume\n";
    }
    if (tasks != 46) problems << "task table has " << tasks << " tasks, not 46\n";
    if (runs.find("OS_IDLE_TASK") == runs.end()) problems << "OS_IDLE_TASK never ran\n";
    if (runs.find("BCS_TASK") != runs.end()) problems << "BCS_TASK ran without a resume\n";
}

// A refused register access is reported to the assertion sink, which the
// log receives.
void CheckRegisterAccesses(std::ostringstream& problems) {
    for (const std::string& line : LogLines()) {
        if (line.find("Assertion failed: 0 [register ") != std::string::npos) problems << line << "\n";
    }
}

std::uint16_t TimesSix(KavoNOS_RPCMsg* message) {
    // Runs on KAVORPC_TASK: anything else spoils the answer.
    const std::uint16_t offset = os_running_task_get() == KAVORPC_TASK ? 0 : 1000;
    return static_cast<std::uint16_t>(message->argument1 * 6 + offset);
}

std::uint16_t ClockSet(KavoNOS_RPCMsg* message) {
    return static_cast<std::uint16_t>(kavo_rtc_seconds_set(static_cast<std::int32_t>(message->argument1)));
}

// 0 while the time server has not started, 1 when the date library reads
// the clock past its first minute, 2 otherwise.
std::uint16_t ClockRead(KavoNOS_RPCMsg*) {
    if (!time_srv_rtc_present()) return 0;
    return time_current_secs_get() % 86400 >= 61 ? 1 : 2;
}

void CheckRpcAndClock(std::ostringstream& problems) {
    std::uint16_t answer = 0;
    // From a host thread that is not attached to the VM.
    std::thread caller([&] { answer = KavoNOS_RPC(TimesSix, 7, 0, 0); });
    caller.join();
    if (answer != 42) problems << "KavoNOS_RPC answered " << answer << ", not 42\n";

    if (KavoNOS_RPC(ClockSet, 59, 0, 0) != 1) problems << "kavo_rtc_seconds_set through the gateway failed\n";
    if (!WaitFor([&] { return kavo_rtc_seconds_get() >= 61; }, kWaitMs))
        problems << "the clock did not pass the minute within a minute of setting it to 59 (clock at "
                 << kavo_rtc_seconds_get() << ")\n";
    // The started time server lets the date library read the clock.
    const std::uint16_t clock = KavoNOS_RPC(ClockRead, 0, 0, 0);
    if (clock != 1) problems << "the date library did not follow the clock past the minute (answer " << clock << ")\n";
}

// Read in phone context: the panel, the refresh switch, the remembered
// power key, the interrupt lock count.
std::uint16_t PanelAndRefresh(KavoNOS_RPCMsg*) {
    return static_cast<std::uint16_t>(kavo_lcd_panel_get() | (kavo_lcd_refresh_enabled() ? 0x100 : 0));
}
std::uint16_t PowerKeyState(KavoNOS_RPCMsg*) { return hw_power_key_state_get(); }
std::uint16_t LockCount(KavoNOS_RPCMsg*) { return asic_cell_get(CTSIMCUIMMCVR); }

void CheckBoard(std::ostringstream& problems) {
    const std::uint16_t panel = KavoNOS_RPC(PanelAndRefresh, 0, 0, 0);
    if ((panel & 0xFF) != 20) problems << "panel " << (panel & 0xFF) << " selected, not 20\n";
    if (!(panel & 0x100)) problems << "the panel's refreshes are off\n";
    if (!(kavo_kxp_register(25) & 0x0400)) problems << "power hold (KXP register 25 bit 0x0400) not set\n";
    // The power-key poll ends after two call-timer ticks; the panel's
    // power-on transfer runs out on the same timer.
    const bool lights = WaitFor([] { return kavo_kxp_register(16) == 0x0007 && (kavo_kxp_register(11) & 0x0020); },
                                kWaitMs);
    if (!lights) {
        problems << "lights not fully on: KXP register 16 = " << kavo_kxp_register(16) << ", register 11 = "
                 << kavo_kxp_register(11) << "\n";
    }
    if (KavoNOS_RPC(PowerKeyState, 0, 0, 0) != 0) problems << "the power key's kept state is not 0\n";
    const bool stopped = WaitFor(
        [] { return (asic_cell_get(CTSIMCUIMSR3) & 0x0001) && !(hw_sleep_forbid_bits_get() & 8); }, kWaitMs);
    if (!stopped) {
        problems << "call timer still running: CTSIMCUIMSR3 " << asic_cell_get(CTSIMCUIMSR3) << ", sleep-forbid bits "
                 << hw_sleep_forbid_bits_get() << "\n";
    }
    if (const std::uint16_t count = KavoNOS_RPC(LockCount, 0, 0, 0); count != 0)
        problems << "CTSIMCUIMMCVR " << count << " in a phone task\n";
    if (asic_cell_get(CTSIMCUIMSR3) & 0x0100) problems << "source 1031 (the low-power tick) masked\n";
    if (SimDisplayLightFactor() != 2.0f) problems << "display light factor " << SimDisplayLightFactor() << "\n";
    for (const std::string& line : LogLines()) {
        const bool board = line.find("hwdrv/hw_") != std::string::npos || line.find("kavo_kxp") != std::string::npos ||
                           line.find("kavo_lights") != std::string::npos;
        if (line.find("Assertion failed") != std::string::npos && board)
            problems << line << "\n";
    }
}

// Posts the simple event that the UI task ignores (a block as the UI events
// are), from KAVORPC_TASK.
std::uint16_t PostIgnoredUiEvent(KavoNOS_RPCMsg*) {
    os_task_id ui = 0;
    while (ui < OS_IDLE_TASK && !(os_task_name_lookup(ui) && std::string(os_task_name_lookup(ui)) == "UI_TASK")) ++ui;
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return 0;
    *e = CM_SimpleEvent{CM_SIMPLE_EVENT_KIND, 0, UI_EVENT_IGNORED, {0, 0, 0}};
    if (os_msg_send_no_wait(ui, reinterpret_cast<SimWord>(e))) return 1;
    os_block_dealloc(e);
    return 0;
}

// Group 16 starts the panel server and the UI services; the later groups
// of the normal state put up the first screen, which is flushed to the
// display; ignored UI events still run update cycles.
void CheckPanelServer(std::ostringstream& problems) {
    if (!WaitFor([] { return PanelServer_state() == 3 && PanelServer_cycle_count() >= 1; }, kWaitMs)) {
        problems << "the panel server did not start (state " << PanelServer_state() << ")\n";
        return;
    }
    if (!WaitFor([] { return PanelServer_flush_count() >= 1; }, kWaitMs))
        problems << "the first screen was never flushed\n";
    const unsigned long cycles = PanelServer_cycle_count();
    for (int i = 0; i < 3; ++i) {
        if (KavoNOS_RPC(PostIgnoredUiEvent, 0, 0, 0) != 1) problems << "no UI event could be posted\n";
    }
    if (!WaitFor([cycles] { return PanelServer_cycle_count() >= cycles + 3; }, kWaitMs))
        problems << "the idle UI task ran no update cycle\n";
}

// Tasks 2 to 7 run the real media: media control holds YBUS, MDI and STI
// active, and the phone runs on without a reset (no DSP answers here).
void CheckLinkMedia(std::ostringstream& problems) {
    const auto active = [](std::uint8_t media) {
        const zn_mctrl_instance* i = zn_mctrl_instance_find(0, media);
        return i && i->state == ZN_MCTRL_ACTIVE;
    };
    WaitFor([&] { return active(ZN_MEDIA_YBUS) && active(ZN_MEDIA_MDI) && active(ZN_MEDIA_STI); }, kWaitMs);
    for (const std::uint8_t media : {ZN_MEDIA_YBUS, ZN_MEDIA_MDI, ZN_MEDIA_STI}) {
        if (!active(media)) problems << "media control does not hold medium 0x" << std::hex << int(media) << std::dec
                                     << " active\n";
    }
    if (!ybus_media_state_get().active) problems << "the YBUS medium is not active\n";
    if (!sti_media_state_get().active) problems << "the STI medium does not receive\n";
}

// The router registered the mobile with the network peer: the peer saw the
// registration and the group announcement, and gave the mobile its id; the
// RM module's group reaches the router, and the peer, only once
// RM_CONTROL_TASK runs.
void CheckNetworkRegistration(std::ostringstream& problems) {
    NetworkPeer* peer = NetworkPeerAttached();
    if (!peer) {
        problems << "no network peer attached\n";
        return;
    }
    const auto seen = [peer](std::uint16_t id) {
        for (const NetworkPeerRecord& r : peer->Traffic())
            if (r.direction == KAVO_NW_TO_NETWORK && r.module == KAVO_NW_MODULE_NETWORK && r.id == id) return true;
        return false;
    };
    WaitFor([&] { return seen(KAVO_NW_REGISTER) && seen(KAVO_NW_GROUP); }, kWaitMs);
    if (!seen(KAVO_NW_REGISTER)) problems << "the peer saw no registration (1000)\n";
    if (!seen(KAVO_NW_GROUP)) problems << "the peer saw no group (1100)\n";
    WaitFor([] { return kavo_mm_router_group() == "GSM"; }, kWaitMs);
    if (kavo_mm_router_group() != "GSM") problems << "the router's group is \"" << kavo_mm_router_group() << "\"\n";
    // The RM module registers after the first 1010: its group reaches the
    // peer in a later 1100.
    WaitFor([peer] { return peer->Group() == "GSM"; }, kWaitMs);
    if (peer->Group() != "GSM") problems << "the peer's group for the mobile is \"" << peer->Group() << "\"\n";
    if (kavo_mm_router_mobile_id() == 0 || kavo_mm_router_mobile_id() != peer->MobileId())
        problems << "mobile id " << kavo_mm_router_mobile_id() << " at the router, " << peer->MobileId()
                 << " at the peer\n";
    if (peer->PhoneNumber() != "740740") problems << "registered as \"" << peer->PhoneNumber() << "\"\n";
}

// ---- The network server ----

std::mutex g_net_lock;
std::vector<NetServerSent> g_net_sent;
void NetSeen(const NetServerSent& sent) {
    std::lock_guard<std::mutex> lock(g_net_lock);
    g_net_sent.push_back(sent);
}
std::vector<NetServerSent> NetSent() {
    std::lock_guard<std::mutex> lock(g_net_lock);
    return g_net_sent;
}

// A client message to the network server as the link delivers it to
// CS_MAIN_TASK, from the SIM server's object (which drops the answers).
std::uint16_t NetRequest(KavoNOS_RPCMsg* message) {
    const auto request = static_cast<std::uint32_t>(message->argument1);
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return 0;
    for (int i = 0; i < 4; ++i) m[i] = static_cast<std::uint8_t>(request >> (8 * i));
    std::uint8_t* h = m - KMF_HEADER_SIZE;
    zn_receiver_set(h, zn_address_make(0, NET_SERVER_OBJECT));
    zn_sender_set(h, zn_address_make(0, 0x32));
    zn_resource_set(h, NET_SERVER_RESOURCE);
    if (os_msg_send_no_wait(34, reinterpret_cast<SimWord>(h))) return 1;
    CM_KMFMes_Free(m);
    return 0;
}
bool NetSend(std::uint8_t trans, std::uint8_t id, std::uint8_t b2 = 0, std::uint8_t b3 = 0) {
    const std::uint32_t request = trans | id << 8 | b2 << 16 | static_cast<std::uint32_t>(b3) << 24;
    return KavoNOS_RPC(NetRequest, request, 0, 0) == 1;
}

// The registration sub-blocks of an indication or answer: status 0, the
// name "Test Network" in the status, the home PLMN in the cell.
bool RegisteredHome(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4) return false;
    bool status = false, name = false, cell = false;
    std::size_t at = 4;
    for (unsigned i = 0; i < b[3] && at + 2 <= b.size() && b[at + 1] >= 4 && at + b[at + 1] <= b.size(); ++i) {
        const std::uint8_t* sb = b.data() + at;
        if (sb[0] == 0 && sb[1] >= 6) {
            status = sb[2] == 0;
            std::string text;
            for (unsigned k = 0; k < sb[5] && 6u + 2 * k + 1 < sb[1]; ++k) text += static_cast<char>(sb[7 + 2 * k]);
            name = text == "Test Network";
        }
        if (sb[0] == 9 && sb[1] >= 12) cell = sb[8] == 0x00 && sb[9] == 0xF1 && sb[10] == 0x10;
        at += sb[1];
    }
    return status && name && cell;
}

void CheckNetworkServer(std::ostringstream& problems) {
    const auto indicated = [](std::uint8_t id, const auto& test) {
        for (const NetServerSent& s : NetSent())
            if (s.kind == 1 && s.bytes.size() >= 2 && s.bytes[1] == id && test(s.bytes)) return true;
        return false;
    };
    const auto registered = [&] { return indicated(NET_REG_CHANGE_IND, RegisteredHome); };
    if (!WaitFor(registered, kWaitMs)) {
        problems << "no registration indication to the home network \"Test Network\":";
        for (const NetServerSent& s : NetSent()) {
            problems << " [" << int(s.kind);
            for (std::uint8_t c : s.bytes) problems << " " << int(c);
            problems << "]";
        }
        problems << "\n";
    }
    const std::vector<std::uint8_t> signal = {0, NET_SIGNAL_IND, 80, 0};
    if (!WaitFor([&] { return indicated(NET_SIGNAL_IND, [&](const auto& b) { return b == signal; }); }, kWaitMs))
        problems << "no signal indication {0, 0x1E, 80, 0}\n";
    if (NetworkPeer* peer = NetworkPeerAttached()) {
        bool power_on = false;
        for (const NetworkPeerRecord& r : peer->Traffic())
            power_on |= r.direction == KAVO_NW_TO_NETWORK && r.id == RM_NW_CS_POWER_ON &&
                        r.payload == std::vector<std::uint8_t>{7, 0};
        if (!power_on) problems << "the peer saw no CS power-on {7, 0}\n";
    }
    const auto answered = [](std::uint8_t trans, std::uint8_t id) {
        for (const NetServerSent& s : NetSent())
            if (s.kind == 0 && s.bytes.size() >= 2 && s.bytes[0] == trans && s.bytes[1] == id) return s.bytes;
        return std::vector<std::uint8_t>{};
    };
    if (!NetSend(0x51, NET_REG_QUERY_REQ)) problems << "the query could not be sent\n";
    WaitFor([&] { return !answered(0x51, NET_REG_QUERY_RESP).empty(); }, kWaitMs);
    if (!RegisteredHome(answered(0x51, NET_REG_QUERY_RESP))) problems << "the query does not answer the home network\n";
    // A search: the peer's three networks, each with its item and its PLMN.
    if (!NetSend(0x52, NET_SEARCH_REQ, 0, 0)) problems << "the search could not be sent\n";
    WaitFor([&] { return !answered(0x52, NET_SEARCH_RESP).empty(); }, kWaitMs);
    const std::vector<std::uint8_t> found = answered(0x52, NET_SEARCH_RESP);
    if (found.size() < 4 || found[2] != 0 || found[3] < 6)
        problems << "the search did not answer the peer's networks (" << found.size() << " bytes)\n";
}

// The idle screen's network display: the operator name application's line
// A holds the network's name, and the signal indicator has the level of
// strength 80.
void CheckIdleNetworkDisplay(std::ostringstream& problems) {
    const auto line_a = [] {
        std::string text;
        for (unsigned i = 0; i < COLOUR_OND_LINE_CHARS && colour_ond_line_a[i]; ++i)
            text += static_cast<char>(colour_ond_line_a[i]);
        return text;
    };
    if (!WaitFor([&] { return line_a() == "Test Network"; }, kWaitMs))
        problems << "the operator name line holds \"" << line_a() << "\", not \"Test Network\"\n";
    const rssi_gprsApplication* rssi = rssi_gprsApplication_get();
    if (!WaitFor([&] { return rssi->level == 5 && rssi->shown_level == 5; }, kWaitMs))
        problems << "the signal indicator's level is " << int(rssi->level) << ", drawn " << int(rssi->shown_level)
                 << ", not 5\n";
}

// ---- The state control's steps, seen through its ports ----

std::mutex g_steps_lock;
std::vector<std::string> g_steps;
void Step(std::string step) {
    std::lock_guard<std::mutex> lock(g_steps_lock);
    g_steps.push_back(std::move(step));
}
std::vector<std::string> Steps() {
    std::lock_guard<std::mutex> lock(g_steps_lock);
    return g_steps;
}

MtcCtrlPorts g_ctrl_ports;
MtcSrvPorts g_srv_ports;

CM_Group* SeenCreate(std::uint16_t id) {
    CM_Group* group = mtc_ctrl_phone_ports().group_create(id);
    Step("create " + std::to_string(id) + (group ? "" : " failed"));
    return group;
}
int SeenActivate(CM_Group* group) {
    const int result = mtc_ctrl_phone_ports().group_activate(group);
    Step("activate " + std::to_string(group->m_groupInfo->m_identifier) + " " + std::to_string(result));
    return result;
}
// The messages the server takes in: the task's report of a finished switch.
void SeenAtServer(std::uint8_t, const std::uint8_t* payload, std::uint32_t length) {
    if (length >= 3 && payload[1] == 0x11) Step("0x11 " + std::to_string(payload[2]));
}
void SeenIndication(const std::uint8_t* bytes, std::uint32_t length) {
    if (length >= 4 && bytes[1] == 0xC0) Step("0xC0 " + std::to_string(bytes[2]) + " " + std::to_string(bytes[3]));
    mtc_srv_phone_ports().indicate(bytes, length);
}

void WatchStateControl() {
    g_ctrl_ports = mtc_ctrl_phone_ports();
    g_ctrl_ports.group_create = SeenCreate;
    g_ctrl_ports.group_activate = SeenActivate;
    mtc_ctrl_ports_set(&g_ctrl_ports);
    g_srv_ports = mtc_srv_phone_ports();
    g_srv_ports.indicate = SeenIndication;
    mtc_srv_ports_set(&g_srv_ports);
    mtc_srv_observer_set(SeenAtServer);
}

// The normal state's groups in their start order.
constexpr std::uint16_t kNormalStateGroups[] = {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                                18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 31, 32, 29, 30, 38};

void CheckStateControl(std::ostringstream& problems) {
    std::vector<std::string> expected;
    for (const std::uint16_t id : kNormalStateGroups) {
        expected.push_back("create " + std::to_string(id));
        expected.push_back("activate " + std::to_string(id) + " 0");
    }
    expected.push_back("0x11 1");
    expected.push_back("0xC0 1 4");
    // The device runs once the power-on application saw the indication,
    // which the server sends after its own handling; wait for the last step.
    WaitFor([&] { return Steps().size() >= expected.size(); }, kWaitMs);
    const std::vector<std::string> steps = Steps();
    if (steps != expected) {
        problems << "state control steps:";
        for (const std::string& step : steps) problems << " [" << step << "]";
        problems << "\n";
    }
    if (mtc_state_get() != 1 || mtc_target_state_get() != 1)
        problems << "MTC state " << int(mtc_state_get()) << ", target " << int(mtc_target_state_get()) << "\n";
}

// ---- Standard error ----

// Standard error goes through a pipe: a thread copies it to the real one
// and keeps it for the check.
int g_stderr = -1;
std::mutex g_stderr_lock;
std::string g_stderr_text;

void TeeStandardError() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    g_stderr = ::dup(2);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    std::thread([in = fds[0]] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
            if (::write(g_stderr, buffer, static_cast<std::size_t>(n)) < 0) {
                // The copy is for the reader; the check has the text.
            }
            std::lock_guard<std::mutex> lock(g_stderr_lock);
            g_stderr_text.append(buffer, static_cast<std::size_t>(n));
        }
    }).detach();
}

std::string StandardErrorSoFar() {
    std::lock_guard<std::mutex> lock(g_stderr_lock);
    return g_stderr_text;
}

// Nothing on standard error is a failed assertion: the start without the
// window has no view to check for.
void CheckStandardError(std::ostringstream& problems) {
    if (g_stderr < 0) {
        problems << "standard error could not be watched\n";
        return;
    }
    // Everything written before the mark has been copied once the mark is.
    const std::string mark = "(standard error checked here)";
    std::fprintf(stderr, "%s\n", mark.c_str());
    std::fflush(stderr);
    WaitFor([&] { return StandardErrorSoFar().find(mark) != std::string::npos; }, kWaitMs);
    std::istringstream lines(StandardErrorSoFar());
    for (std::string line; std::getline(lines, line);)
        if (line.find("Assertion failed") != std::string::npos) problems << "on standard error: " << line << "\n";
}

// The page server (R740_PAGE_SERVER with R740_PBMTOWBMP): R740_PAGE_BASE and
// R740_PAGE_LOG tell the Java driver where. Nothing when the script is not
// named.
void StartPageServer() {
    const char* script = std::getenv("R740_PAGE_SERVER");
    const char* pbmtowbmp = std::getenv("R740_PBMTOWBMP");
    if (!script || !*script || !pbmtowbmp) return;
    const PageSite site = PageSiteStart(script, pbmtowbmp);
    if (site.base.empty()) return;
    // With the two WMLScript compilers named, the script decks too; without
    // them the driver finds no R740_SCRIPT_PAGES and says so.
    if (PageSiteAddScripts(site, std::getenv("R740_WMLSC_R740"), std::getenv("R740_KANNEL_WMLSC")))
        ::setenv("R740_SCRIPT_PAGES", "1", 1);
    ::setenv("R740_PAGE_BASE", site.base.c_str(), 1);
    ::setenv("R740_PAGE_LOG", site.log.c_str(), 1);
}

// ---- The script road's natives ----

// What the WAE context answers a navigation now, asked on the phone.
std::uint16_t ScriptBusy(KavoNOS_RPCMsg*) { return static_cast<std::uint16_t>(RZ_Wae_CheckScriptBusy()); }

jint JNICALL ScriptBusyStatus(JNIEnv*, jclass) { return KavoNOS_RPC(ScriptBusy, 0, 0, 0); }

// The continue queries of a paused script (305, to the user agent) and
// their answers (306, to the engine), counted on their way from the
// dispatchers to the table's handlers.
struct Counted {
    RZ_Uint32 key;
    RZ_Uint16 type;
    std::atomic<RZ_MsgDsp_Handler_f> handler{nullptr};
    std::atomic<int> count{0};
};
Counted g_continue_query{RZ_MSG_KEY_UI, 305};
Counted g_continue_answer{RZ_MSG_KEY_WAE, 306};

template <Counted& counted>
RZ_Status_t CountOn(RZ_Msg_t* msg) {
    ++counted.count;
    return counted.handler.load()(msg);
}

// Puts the counter in the dispatcher in front of the type's handler (once).
// False when the dispatcher or the row is not there.
template <Counted& counted>
bool Count() {
    RZ_MsgDsp_t* dispatcher = RZ_MsgDsp_FindByKey(counted.key);
    for (RZ_MsgDsp_HandlerNode_t* node = dispatcher ? dispatcher->handlers : nullptr; node; node = node->next) {
        if (node->key != counted.key || node->type != counted.type) continue;
        if (node->handler != CountOn<counted>) {
            counted.handler.store(node->handler);
            node->handler = CountOn<counted>;
        }
        return true;
    }
    return false;
}

std::uint16_t CountContinues(KavoNOS_RPCMsg*) { return Count<g_continue_query>() && Count<g_continue_answer>() ? 1 : 0; }

// The continue round trips counted so far: queries seen by the user agent
// that the engine also got the answer of; -1 when a dispatcher has no row
// for them.
jint JNICALL ScriptContinues(JNIEnv*, jclass) {
    if (KavoNOS_RPC(CountContinues, 0, 0, 0) != 1) return -1;
    return std::min(g_continue_query.count.load(), g_continue_answer.count.load());
}

// The confirmation query answered last by ConfirmAnswer, as it showed.
jvm_confq::Shown g_confirmed;

// The confirmation queries started since the boot, then the prompt and the
// labels of key A and key B of the one ConfirmAnswer answered last, as
// "N:prompt|key A|key B".
jstring JNICALL ConfirmShown(JNIEnv* env, jclass) {
    std::u16string text;
    for (char c : std::to_string(jvm_confq::Started())) text += static_cast<char16_t>(c);
    text += u":" + g_confirmed.prompt + u"|" + g_confirmed.key_a + u"|" + g_confirmed.key_b;
    return env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
}

// Waits for the confirmation query to show and answers it as the user does,
// with the key giving `answer` (2 key A, the left soft key; 1 key B, the
// right one); false when none showed.
jboolean JNICALL ConfirmAnswer(JNIEnv*, jclass, jint answer) {
    jvm_confq::Shown shown;
    if (!JvmWaitFor([&] { return (shown = jvm_confq::OnDisplay()).showing; }, 60000)) return JNI_FALSE;
    g_confirmed = shown;
    host_probe::Press(answer == CONFQ_KEY_A ? host_probe::kKeyLeftSoft : host_probe::kKeyRightSoft);
    return JNI_TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    jvm_ui_runner::Use("BootTestRunner", 0x1E75);
    StartPageServer();
    TeeStandardError();
    WatchStateControl();
    net_server_observer_set(NetSeen);
    // The start-up's task lines traced into the log in the scratch folder;
    // the UI settings are the defaults.
    JvmBootTestRun(argc, argv, "r740-boottest",
                   "[Functions]\nTraceSimulationCalls=ON\n"
                   "FunctionFilterList=os_task_resume,os_enter_task\n",
                   {CheckStateControl, CheckBoard, CheckTaskStart, CheckLinkMedia, CheckPanelServer, CheckRpcAndClock,
                    CheckNetworkRegistration, CheckNetworkServer, CheckIdleNetworkDisplay, CheckRegisterAccesses,
                    CheckStandardError},
                   {{const_cast<char*>("scriptBusyStatus"), const_cast<char*>("()I"),
                     reinterpret_cast<void*>(ScriptBusyStatus)},
                    {const_cast<char*>("scriptContinues"), const_cast<char*>("()I"),
                     reinterpret_cast<void*>(ScriptContinues)},
                    {const_cast<char*>("confirmShown"), const_cast<char*>("()Ljava/lang/String;"),
                     reinterpret_cast<void*>(ConfirmShown)},
                    {const_cast<char*>("confirmAnswer"), const_cast<char*>("(I)Z"),
                     reinterpret_cast<void*>(ConfirmAnswer)},
                    R740_MIDLET_ROAD_NATIVES});
}
