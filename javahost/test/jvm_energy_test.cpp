// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, with the energy management's real start
// (the idle task's battery steps, the ENERGY task, the server of resource
// 0x17 started by the basic group), then asks the running server as a client
// of another task would: the battery query, the battery status, and finally
// an empty battery (the A/D voltage port at its lowest level) that makes the
// server ask terminal control to switch the phone off and leaves the
// empty-battery log in permanent memory; on the way, terminal control's
// "not now" to a state-change request makes the server ask again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "SimOS.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "em_battery.h"
#include "em_charger.h"
#include "em_charging.h"
#include "em_monitor.h"
#include "jvm_driver.h"
#include "kavo_kxp.h"
#include "kavo_ports.h"
#include "kavo_start.h"
#include "kavo_rpc.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "mon_ppc.h"
#include "mtc.h"
#include "pmm.h"

namespace {

constexpr int kWaitMs = 60000;
using Bytes = std::vector<std::uint8_t>;

// ---- A client object in the RPC task ----

struct Client {
    ConnLayer cl;
};
Client g_client;
std::mutex g_lock;
std::vector<Bytes> g_answers;

OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_answers.emplace_back(p, p + kmf_payload_available(p));
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Client), "EmTestClient"};

std::uint16_t ClientCreate(KavoNOS_RPCMsg*) {
    ooc_new(&kClientClass, &g_client, 0, 0);
    if (!CM_ComMgr_Register(&g_client, 0, 0)) return 0;
    CM_ComMgr_SetReady(&g_client);
    return 1;
}

Bytes g_request;
std::uint16_t Send(KavoNOS_RPCMsg*) {
    std::uint8_t* msg = CM_KMFMes_Alloc(static_cast<std::uint32_t>(g_request.size()));
    std::memcpy(msg, g_request.data(), g_request.size());
    return CM_ComMgr_SendToResource(0x17, &g_client, msg) == 0 ? 1 : 0;
}

// Waits for a message to the client with the transaction and message id.
bool Received(std::uint8_t tid, std::uint8_t id, Bytes* message) {
    return JvmWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(g_lock);
            for (const Bytes& a : g_answers)
                if (a.size() >= 2 && a[0] == tid && a[1] == id) {
                    *message = a;
                    return true;
                }
            return false;
        },
        kWaitMs);
}

// Sends a request to resource 0x17 and waits for its answer.
bool Ask(const Bytes& request, Bytes* answer) {
    g_request = request;
    KavoNOS_RPC(Send, 0, 0, 0);
    return Received(request[0], static_cast<std::uint8_t>(request[1] + 1), answer);
}

std::string Hex(const Bytes& b) {
    std::ostringstream s;
    for (std::uint8_t x : b) s << std::hex << (x < 16 ? "0" : "") << int{x} << ' ';
    return s.str();
}

// ---- Checks ----

void CheckClient(std::ostringstream& problems) {
    if (KavoNOS_RPC(ClientCreate, 0, 0, 0) != 1) problems << "the client could not be registered\n";
}

void CheckBatteryQuery(std::ostringstream& problems) {
    Bytes answer;
    if (!Ask({0x31, 0x06, 0x00, 0x0F}, &answer)) {
        problems << "no answer to the battery query\n";
        return;
    }
    // Type 4, 395 mAh, 283 K, 3706 mV.
    const Bytes expected = {0x31, 0x07, 1, 4, 10, 4, 0, 4, 11, 4, 0x01, 0x8B, 12, 4, 0x01, 0x1B, 13, 4, 0x0E, 0x7A};
    if (answer != expected) problems << "battery query answered " << Hex(answer) << "\n";
}

std::uint16_t Warnings(KavoNOS_RPCMsg*) { return em_monitor_get().warnings; }

void CheckBatteryStatus(std::ostringstream& problems) {
    Bytes answer;
    if (!Ask({0x32, 0x0A, 0x01}, &answer)) {
        problems << "no answer to the battery status query\n";
        return;
    }
    if (answer != Bytes{0x32, 0x0B, 1, 1, 21, 4, 1, 0}) problems << "battery status answered " << Hex(answer) << "\n";
    if (const std::uint16_t w = KavoNOS_RPC(Warnings, 0, 0, 0); w != 0) problems << w << " warnings counted\n";
}

// Field-test data (common service 4): the battery capacity and the warning
// count.
void CheckFieldTestItems(std::ostringstream& problems) {
    g_request = {0x33, 0xF0, 4, 2, 0x01, 0x04, 0x01, 0x0D};
    KavoNOS_RPC(Send, 0, 0, 0);
    Bytes answer;
    if (!Received(0x33, 0xF0, &answer)) {
        problems << "no answer to the field-test data request\n";
        return;
    }
    // 16-bit values: sub-blocks of 8 bytes, the value at 4..5.
    const Bytes expected = {0x33, 0xF0, 5, 2, 0x01, 0x04, 8, 0, 0x01, 0x8B, 0, 0, 0x01, 0x0D, 8, 0, 0, 0, 0, 0};
    if (answer != expected) problems << "field-test data answered " << Hex(answer) << "\n";
}

// ---- What terminal control gets ----

// The requests that reached the terminal-control server, in order. Its
// orders are kept here instead of reaching the state control, so that the
// phone stays on for the checks that follow.
std::mutex g_mtc_lock;
std::condition_variable g_mtc_changed;
std::vector<Bytes> g_mtc_log;

void MtcSeen(std::uint8_t resource, const std::uint8_t* p, std::uint32_t n) {
    if (resource != MTC_SERVER_RESOURCE) return;
    {
        std::lock_guard<std::mutex> lock(g_mtc_lock);
        g_mtc_log.emplace_back(p, p + n);
    }
    g_mtc_changed.notify_all();
}
MtcSrvPorts g_mtc_ports;

void MtcRecordOnly() {
    g_mtc_ports = mtc_srv_phone_ports();
    g_mtc_ports.order = [](std::uint8_t, std::uint8_t) {};
    mtc_srv_ports_set(&g_mtc_ports);
    mtc_srv_observer_set(MtcSeen);
}

bool MtcWait(std::uint8_t id) {
    std::unique_lock<std::mutex> lock(g_mtc_lock);
    return g_mtc_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [id] {
        for (const Bytes& m : g_mtc_log)
            if (m.size() >= 2 && m[1] == id) return true;
        return false;
    });
}

std::vector<Bytes> MtcLog() {
    std::lock_guard<std::mutex> lock(g_mtc_lock);
    return g_mtc_log;
}

// Terminal control answers a state-change request with status 5 (not now):
// the server asks again.
std::uint16_t StateChangeBusy(KavoNOS_RPCMsg*) {
    std::uint8_t* msg = CM_KMFMes_Alloc(4);
    const std::uint8_t answer[4] = {0, 0x64, 5, 0};
    std::memcpy(msg, answer, sizeof answer);
    return CM_ComMgr_SendToAddress(zn_address_make(0, 0x23), &g_client, MTC_SERVER_RESOURCE, msg) == 0 ? 1 : 0;
}

void CheckStateChangeRetried(std::ostringstream& problems) {
    if (KavoNOS_RPC(StateChangeBusy, 0, 0, 0) != 1) problems << "the terminal-control answer could not be sent\n";
    if (!MtcWait(0x01)) {
        problems << "no state-change request after the answer with status 5\n";
        return;
    }
    for (const Bytes& m : MtcLog())
        if (m.size() >= 2 && m[1] == 0x01 && m != Bytes{0, 0x01, 2, 0}) problems << "state change " << Hex(m) << "\n";
}

// The client announces itself as the monitor server would (message 0x0F of
// resource 0x38): the server keeps its proxy and reports through it.
std::uint16_t MonitorAnnounce(KavoNOS_RPCMsg*) {
    std::uint8_t* msg = CM_KMFMes_Alloc(4);
    const std::uint8_t announce[4] = {0, 0x0F, 0, 0};
    std::memcpy(msg, announce, sizeof announce);
    return CM_ComMgr_SendToAddress(zn_address_make(0, 0x23), &g_client, 0x38, msg) == 0 ? 1 : 0;
}

void CheckMonitorAnnounce(std::ostringstream& problems) {
    if (KavoNOS_RPC(MonitorAnnounce, 0, 0, 0) != 1) problems << "the announcement could not be sent\n";
}

std::uint16_t LogExists(KavoNOS_RPCMsg*) {
    std::uint8_t log[24];
    return pmm_record_read(EM_RECORD_GROUP, EM_RECORD_LOG, 0, sizeof log, log) == PMM_OK ? 1 : 0;
}

std::uint16_t MonitorEvents(KavoNOS_RPCMsg*) {
    std::vector<std::uint8_t> bytes;
    if (!mon_ppc_item_bytes(0x0029, bytes) || bytes.size() != 2) return 0xFFFF;
    std::uint16_t v;
    std::memcpy(&v, bytes.data(), 2);
    return v;
}

void CheckEmptyBattery(std::ostringstream& problems) {
    if (KavoNOS_RPC(LogExists, 0, 0, 0) != 0) problems << "an empty-battery log before the battery was empty\n";
    const std::uint16_t level = 0;  // channel 12 reads 10
    HWOutput(KavoBatVoltInHandle, sizeof level, &level);
    if (!JvmWaitFor([] { return kavo_ad_channel(12) == 10; }, kWaitMs)) problems << "channel 12 does not read 10\n";
    if (!MtcWait(0x03)) {
        problems << "no power-off request reached terminal control\n";
        return;
    }
    if (KavoNOS_RPC(LogExists, 0, 0, 0) != 1) problems << "no empty-battery log (group 54 record 2)\n";
    // Monitor event 41 through the announced proxy: route 0x61, to the client.
    Bytes report;
    if (!Received(0, 0x0E, &report)) {
        problems << "no monitor event 41 through the announced proxy\n";
        return;
    }
    if (report != Bytes{0, 0x0E, 0x61, 1, 0, 41, 8, 0, 0, 1, 0, 0}) problems << "event 41 reported as " << Hex(report) << "\n";
    // A report by resource would have reached the monitor server, which takes
    // it as an update of counter 41.
    if (KavoNOS_RPC(MonitorEvents, 0, 0, 0) != 0) problems << "the monitor server got a report by resource\n";
}


std::uint16_t ChargerState(KavoNOS_RPCMsg*) { return em_charger_state(); }
std::uint16_t ChargerStatus(KavoNOS_RPCMsg*) { return em_charger_status(); }
std::uint16_t ChargingState(KavoNOS_RPCMsg*) { return em_charging_state(); }

void PressFunctionKey(unsigned key) {
    kavo_input_port_set(FunctionKeyHandles[key], 1);
    kavo_input_port_set(FunctionKeyHandles[key], 0);
}

bool Reported(const Bytes& report) {
    return JvmWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(g_lock);
            for (const Bytes& a : g_answers)
                if (a == report) return true;
            return false;
        },
        kWaitMs);
}

// Function key 20 plugs the simulated charger: its steady 5165 mV fail the
// voltage check three times (about 2.3 s of phone time), the charger is
// rejected and charging stops with an error; the monitor hears events 42
// and 43 (the highest voltage / 10 in BCD) through the announced proxy.
// Unplugged again, the identification rests.
void CheckChargerRejected(std::ostringstream& problems) {
    PressFunctionKey(20);
    if (!JvmWaitFor(
            [] {
                return KavoNOS_RPC(ChargerState, 0, 0, 0) == EM_CHR_CHNO &&
                       KavoNOS_RPC(ChargingState, 0, 0, 0) == EM_CHA_DIS;
            },
            kWaitMs)) {
        problems << "charger state " << KavoNOS_RPC(ChargerState, 0, 0, 0) << ", charging state "
                 << KavoNOS_RPC(ChargingState, 0, 0, 0) << " after key 20\n";
        return;
    }
    if (const std::uint16_t s = KavoNOS_RPC(ChargerStatus, 0, 0, 0); s != 2) problems << "charger status " << s << "\n";
    if (!Reported({0, 0x0E, 0x61, 1, 0, 47, 8, 0, 0, 1, 0, 0})) problems << "no monitor event 47\n";
    if (!Reported({0, 0x0E, 0x61, 1, 0, 42, 4, 1})) problems << "no monitor event 42\n";
    if (!Reported({0, 0x0E, 0x61, 1, 0, 43, 8, 2, 0x05, 0x16, 0, 0})) problems << "no monitor event 43 of 0x0516\n";
    PressFunctionKey(20);
    if (!JvmWaitFor([] { return KavoNOS_RPC(ChargerState, 0, 0, 0) == EM_CHR_NOCH; }, kWaitMs))
        problems << "charger state " << KavoNOS_RPC(ChargerState, 0, 0, 0) << " after unplugging\n";
    if (!Reported({0, 0x0E, 0x61, 1, 0, 48, 8, 0, 0, 1, 0, 0})) problems << "no monitor event 48\n";
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.clear();
}

}  // namespace

int main(int argc, char** argv) {
    MtcRecordOnly();
    JvmBootTestRun(argc, argv, "r740-energytest", "[UI]\nUIUseNative=OFF\n",
                   {CheckClient, CheckBatteryQuery, CheckBatteryStatus, CheckFieldTestItems, CheckStateChangeRetried,
                    CheckMonitorAnnounce, CheckChargerRejected, CheckEmptyBattery});
}
