#include "kavo_mm_router.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

#include "NetworkPeer.h"
#include "SimConfig.h"
#include "SimOS.h"
#include "host/fatal.h"

namespace {

constexpr std::uint16_t kTaskPriority = 6;
constexpr std::uint16_t kTaskStack = 16384;
constexpr std::uint16_t kPostPriority = 5;
constexpr std::uint32_t kPortBuffer = 20;

SimHandle PORT_CR_OUTHandle = 0;
SimHandle PORT_CR_INHandle = 0;
SimHandle PORT_MMR_PHONE_NUMBER_INHandle = 0;
SimHandle PORT_MOBILE_TRACE_OUTHandle = 0;
SimHandle KavoCRTaskMailboxHandle = 0;
SimHandle KavoCRInterruptTaskMailboxHandle = 0;
SimHandle KavoCRTaskHandle = 0;
SimHandle KavoCRInterruptTaskHandle = 0;

// The module table: filled before or after the start, read by KavoCR_Task.
std::mutex g_modules_lock;
KavoMMRouterRegistration g_modules[KAVO_MMR_MODULES];
std::size_t g_module_count = 0;

// Written by KavoCR_Task; the interrupt handler and task read the mobile id,
// the key and the connection table.
char g_group[KAVO_NW_GROUP_CHARS + 1] = {};  // under g_modules_lock
std::atomic<std::uint16_t> g_mobile_id{0};
std::atomic<std::uint32_t> g_key{0};
std::atomic<std::uint16_t> g_connections[KAVO_MMR_CONNECTIONS];
char g_phone_number[KAVO_NW_NUMBER_CHARS + 1] = {};  // KavoCR_Task and the phone-number handler
std::mutex g_number_lock;
std::atomic<unsigned> g_dropped{0};

std::uint32_t MakeKey() {
    static std::mt19937 rng(static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<std::uint32_t> r15(0, 0x7FFF);
    r15(rng);
    r15(rng);
    const std::uint32_t r1 = r15(rng), r2 = r15(rng);
    return (r1 + 1) + ((r2 + 1) << 16);
}

KavoNWMessage* Copy(const KavoNWMessage* m) {
    auto* copy = static_cast<KavoNWMessage*>(std::malloc(m->Header.Length));
    if (copy) std::memcpy(copy, m, m->Header.Length);
    return copy;
}

// Reads up to 32 characters of the phone-number port, terminated.
void ReadNumber(char* number) {
    std::uint32_t room = KAVO_NW_NUMBER_CHARS;
    char buffer[KAVO_NW_NUMBER_CHARS] = {};
    if (HWInput(PORT_MMR_PHONE_NUMBER_INHandle, &room, buffer) != SIM_OK) room = 0;
    room = std::min<std::uint32_t>(room, KAVO_NW_NUMBER_CHARS);
    std::memcpy(number, buffer, room);
    number[room] = 0;
}

void Register(const char* number) {
    KavoNWMessage* m = kavo_net_message_new(KAVO_NW_REGISTER, 0, KAVO_NW_REGISTER_PAYLOAD_BYTES, KAVO_NW_MODULE_NETWORK);
    const std::uint32_t key = g_key.load();
    std::memcpy(m->Payload, &key, sizeof key);
    std::strncpy(reinterpret_cast<char*>(m->Payload + KAVO_NW_NUMBER_OFFSET), number, KAVO_NW_NUMBER_CHARS);
    kavo_mm_router_send(m);
}

void Deliver(KavoNWMessage* m) {
    KavoMMRouterCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_modules_lock);
        for (std::size_t i = 0; i < g_module_count; ++i) {
            const KavoMMRouterRegistration& r = g_modules[i];
            if (std::memcmp(r.ModuleName, m->Header.ModuleName, KAVO_NW_MODULE_NAME_BYTES) == 0 &&
                (std::strncmp(r.GroupName, g_group, KAVO_NW_GROUP_CHARS) == 0 ||
                 std::strncmp(r.GroupName, KAVO_MMR_GROUP_COMMON, KAVO_NW_GROUP_CHARS) == 0)) {
                callback = r.Callback;
                break;
            }
        }
    }
    if (!callback) return;
    if (KavoNWMessage* copy = Copy(m)) callback(copy);
}

void Outgoing(KavoNWMessage* m) {
    const KavoNWHeader& h = m->Header;
    const bool network = KavoNWModuleIs(h, KAVO_NW_MODULE_NETWORK);
    if (h.MessageId == KAVO_NW_GROUP && network) {
        std::lock_guard<std::mutex> lock(g_modules_lock);
        std::memcpy(g_group, m->Payload, KAVO_NW_GROUP_CHARS);
        g_group[KAVO_NW_GROUP_CHARS] = 0;
        if (g_mobile_id.load() == 0) return;
    }
    const std::uint8_t index = h.ConnectionIndex;
    if (index >= KAVO_MMR_CONNECTIONS) {
        ++g_dropped;
        return;
    }
    const std::uint16_t mobile = g_mobile_id.load();
    if (g_connections[index].load() == 0)
        g_connections[index].store(index == 0 ? mobile : static_cast<std::uint16_t>(mobile + (index - 1) * 256));
    if (!(h.MessageId == KAVO_NW_NUMBER_CHANGED && network)) m->Header.ConnectionId = g_connections[index].load();
    std::uint32_t length = m->Header.Length;
    HOST_ASSERT(SIM_OK==HWOutput(PORT_CR_OUTHandle, length, m));
}

void KavoCR_Task(SimWord) {
    for (auto& c : g_connections) c.store(0);
    const std::string number = SimNetworkPhoneNumber();
    IntVectorDisable(KAVO_MMR_UI_INTERRUPT_NUMBER);
    HWOutput(PORT_MMR_PHONE_NUMBER_INHandle, static_cast<std::uint32_t>(number.size()), number.data());
    OSTaskSleep(1);
    IntVectorIRQClear(KAVO_MMR_UI_INTERRUPT_NUMBER);
    IntVectorEnable(KAVO_MMR_UI_INTERRUPT_NUMBER);
    {
        std::lock_guard<std::mutex> lock(g_number_lock);
        ReadNumber(g_phone_number);
        Register(g_phone_number);
    }
    for (;;) {
        SimWord location = 0;
        std::uint16_t MessageLength = 0, Priority = 0, Code = 0, MsgSender = 0;
        std::uint32_t TimeStamp = 0;
        const SimResult read = OSMboxRead(KavoCRTaskMailboxHandle, KAVO_FOREVER, &location, &MessageLength,
                                          &TimeStamp, &Priority, &Code, &MsgSender);
        auto* KavoNWMessagePtr = reinterpret_cast<KavoNWMessage*>(location);
        if (!HOST_CHECK(SIM_OK == read) || !KavoNWMessagePtr) continue;
        KavoNWMessage* m = KavoNWMessagePtr;
        const KavoNWHeader& h = m->Header;
        if (h.MessageId == KAVO_NW_REGISTERED && KavoNWModuleIs(h, KAVO_NW_MODULE_NETWORK)) {
            const std::uint16_t mobile = static_cast<std::uint16_t>(h.ConnectionId & 0xFF);
            g_mobile_id.store(mobile);
            KavoNWMessage* group = kavo_net_message_new(KAVO_NW_GROUP, 0, KAVO_NW_GROUP_PAYLOAD_BYTES,
                                                        KAVO_NW_MODULE_NETWORK);
            {
                std::lock_guard<std::mutex> lock(g_modules_lock);
                std::memcpy(group->Payload, g_group, KAVO_NW_GROUP_CHARS);
            }
            group->Header.ConnectionId = mobile;
            kavo_mm_router_send(group);
        } else if (h.Direction == KAVO_NW_TO_MOBILE) {
            if (h.MessageId == KAVO_NW_CALL_CONNECTION && KavoNWModuleIs(h, KAVO_NW_MODULE_CALL) &&
                h.ConnectionIndex < KAVO_MMR_CONNECTIONS)
                g_connections[h.ConnectionIndex].store(h.ConnectionId);
            Deliver(m);
        } else if (h.Direction == KAVO_NW_TO_NETWORK) {
            Outgoing(m);
        }
        std::free(m);
    }
}

void KavoCRInterruptTask(SimWord) {
    for (;;) {
        SimWord location = 0;
        std::uint16_t length = 0, priority = 0, code = 0, sender = 0;
        std::uint32_t stamp = 0;
        if (!HOST_CHECK(SIM_OK == OSMboxRead(KavoCRInterruptTaskMailboxHandle, KAVO_FOREVER, &location, &length,
                                             &stamp, &priority, &code, &sender)))
            continue;
        auto* m = reinterpret_cast<KavoNWMessage*>(location);
        if (!m) continue;
        std::uint8_t index = 0;
        for (std::uint8_t i = KAVO_MMR_CONNECTIONS - 1; i >= 1; --i) {
            if (g_connections[i].load() == m->Header.ConnectionId) {
                index = i;
                break;
            }
        }
        m->Header.ConnectionIndex = index;
        if (OSMboxWrite(KavoCRTaskMailboxHandle, reinterpret_cast<SimWord>(m),
                        static_cast<std::uint16_t>(std::min<std::uint32_t>(m->Header.Length, 0xFFFF)),
                        kPostPriority) != SIM_OK)
            std::free(m);
    }
}

// Runs on the thread that writes "PORT_CR_IN": takes every waiting message,
// keeps what this mobile may receive.
void KavoCRInterruptHandler(SimWord) {
    for (;;) {
        std::uint32_t size = 0;
        std::uint8_t first = 0;
        if (HWCheck(PORT_CR_INHandle, &size, &first) != SIM_OK || size == 0) return;
        auto* m = static_cast<KavoNWMessage*>(std::malloc(std::max<std::uint32_t>(size, KAVO_NW_EMPTY_LENGTH)));
        std::uint32_t room = size;
        if (!m || HWInput(PORT_CR_INHandle, &room, m) != SIM_OK) {
            std::free(m);
            return;
        }
        const KavoNWHeader& h = m->Header;
        bool keep = kavo_mm_router_well_formed(m, room);
        if (keep) {
            std::uint32_t key = 0;
            std::memcpy(&key, m->Payload, sizeof key);
            const std::uint16_t mobile = g_mobile_id.load();
            keep = (h.MessageId == KAVO_NW_REGISTERED && key == g_key.load()) ||
                   (mobile != 0 && (h.ConnectionId & 0xFF) == mobile);
        }
        if (!keep || OSMboxWrite(KavoCRInterruptTaskMailboxHandle, reinterpret_cast<SimWord>(m),
                                 static_cast<std::uint16_t>(std::min<std::uint32_t>(h.Length, 0xFFFF)),
                                 kPostPriority) != SIM_OK) {
            if (!keep) ++g_dropped;
            std::free(m);
        }
    }
}

void KavoMMRUIInterruptHandler(SimWord port) {
    if (static_cast<SimHandle>(port) != PORT_MMR_PHONE_NUMBER_INHandle) return;
    std::lock_guard<std::mutex> lock(g_number_lock);
    char number[KAVO_NW_NUMBER_CHARS + 1];
    ReadNumber(number);
    if (std::strcmp(number, g_phone_number) == 0) return;
    KavoNWMessage* leave = kavo_net_message_new(KAVO_NW_NUMBER_CHANGED, 0, 0, KAVO_NW_MODULE_NETWORK);
    leave->Header.ConnectionId = g_mobile_id.load();
    kavo_mm_router_send(leave);
    Register(number);
    std::memcpy(g_phone_number, number, sizeof number);
}

}  // namespace

void kavo_mm_router_start() {
    static std::once_flag once;
    std::call_once(once, [] {
        HOST_ASSERT(SIM_OK==HWCreate(KAVO_NW_PORT_TO_NETWORK, KAVO_NW_PORT_GROUP, KAVO_HW_DIRECTION_OUTPUT, 8,
                                     KAVO_HW_LENGTH_UNKNOWN, kPortBuffer, 0, nullptr, &PORT_CR_OUTHandle));
        HOST_ASSERT(SIM_OK==HWCreate(KAVO_NW_PORT_TO_MOBILE, KAVO_NW_PORT_GROUP, KAVO_HW_DIRECTION_INPUT, 8,
                                     KAVO_HW_LENGTH_UNKNOWN, kPortBuffer, 0, nullptr, &PORT_CR_INHandle));
        HOST_ASSERT(SIM_OK==HWCreate(KAVO_MMR_PORT_PHONE_NUMBER_IN, KAVO_NW_PORT_GROUP, KAVO_HW_DIRECTION_INPUT, 8,
                                     KAVO_HW_LENGTH_UNKNOWN, 0, 0, nullptr, &PORT_MMR_PHONE_NUMBER_INHandle));
        HOST_ASSERT(SIM_OK==HWCreate(KAVO_MMR_PORT_TRACE_OUT, KAVO_NW_PORT_GROUP, KAVO_HW_DIRECTION_OUTPUT, 8,
                                     KAVO_HW_LENGTH_UNKNOWN, 0, 0, nullptr, &PORT_MOBILE_TRACE_OUTHandle));
        HOST_ASSERT(SIM_OK==IntVectorCreate(KAVO_CR_MESSAGE_INTERRUPT_NUMBER));
        IntVectorAttach(KAVO_CR_MESSAGE_INTERRUPT_NUMBER, KavoCRInterruptHandler);
        HOST_ASSERT(SIM_OK==IntVectorSetPriority(KAVO_CR_MESSAGE_INTERRUPT_NUMBER, 10));
        HOST_ASSERT(SIM_OK==IntVectorEnable(KAVO_CR_MESSAGE_INTERRUPT_NUMBER));
        HOST_ASSERT(SIM_OK==HWSetInterruptVector(PORT_CR_INHandle, KAVO_CR_MESSAGE_INTERRUPT_NUMBER,
                                                 KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE));
        HOST_ASSERT(SIM_OK==IntVectorCreate(KAVO_MMR_UI_INTERRUPT_NUMBER));
        IntVectorAttach(KAVO_MMR_UI_INTERRUPT_NUMBER, KavoMMRUIInterruptHandler);
        HOST_ASSERT(SIM_OK==IntVectorEnable(KAVO_MMR_UI_INTERRUPT_NUMBER));
        HOST_ASSERT(SIM_OK==HWSetInterruptVector(PORT_MMR_PHONE_NUMBER_INHandle, KAVO_MMR_UI_INTERRUPT_NUMBER,
                                                 KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE));
        SimHandle type = 0;
        KavoObjectCreate("MSG_TO_NETWORK", 0, &type);
        KavoObjectCreate("MSG_TO_MOBILE", 0, &type);
        g_key.store(MakeKey());
        // The network answers on the ports from here on, before the first
        // registration goes out.
        NetworkPeerAttach(PORT_CR_INHandle);
        HOST_ASSERT(SIM_OK==OSMboxCreate("KavoCRInterruptTaskMailbox", MBOX_TYPE_FIFO,
                                         &KavoCRInterruptTaskMailboxHandle));
        HOST_ASSERT(SIM_OK==OSMboxCreate("KavoCRTaskMailbox", MBOX_TYPE_FIFO, &KavoCRTaskMailboxHandle));
        HOST_ASSERT(SIM_OK==OSTaskCreate("KavoCRInterruptTask", KavoCRInterruptTask, kTaskPriority, kTaskStack,
                                         TASK_STATUS_READY, &KavoCRInterruptTaskHandle));
        HOST_ASSERT(SIM_OK==OSTaskCreate("KavoCR_Task", KavoCR_Task, kTaskPriority, kTaskStack, TASK_STATUS_READY,
                                         &KavoCRTaskHandle));
    });
}

void kavo_mm_router_register(KavoMMRouterRegistration registration) {
    bool named = false;
    {
        std::lock_guard<std::mutex> lock(g_modules_lock);
        if (!HOST_CHECK(g_module_count < KAVO_MMR_MODULES)) return;
        registration.GroupName[KAVO_NW_GROUP_CHARS] = 0;
        g_modules[g_module_count++] = registration;
        if (g_group[0] == 0 && registration.GroupName[0] != 0 &&
            std::strncmp(registration.GroupName, KAVO_MMR_GROUP_COMMON, KAVO_NW_GROUP_CHARS) != 0) {
            std::memcpy(g_group, registration.GroupName, sizeof g_group);
            named = true;
        }
    }
    // A module that registers after the network accepted the mobile (the RM
    // task starts after the router's first 1010): the 1100 that went then
    // had no group, so the network hears the group now.
    const std::uint16_t mobile = g_mobile_id.load();
    if (named && mobile != 0) {
        KavoNWMessage* group =
            kavo_net_message_new(KAVO_NW_GROUP, 0, KAVO_NW_GROUP_PAYLOAD_BYTES, KAVO_NW_MODULE_NETWORK);
        std::memcpy(group->Payload, registration.GroupName, KAVO_NW_GROUP_CHARS);
        group->Header.ConnectionId = mobile;
        kavo_mm_router_send(group);
    }
}

std::size_t kavo_mm_router_module_count() {
    std::lock_guard<std::mutex> lock(g_modules_lock);
    return g_module_count;
}

void kavo_mm_router_modules_keep(std::size_t count) {
    std::lock_guard<std::mutex> lock(g_modules_lock);
    if (count < g_module_count) g_module_count = count;
}

KavoNWMessage* kavo_net_message_new(std::uint16_t id, std::uint8_t connection_index, std::uint32_t payload_length,
                                    const char* module) {
    const std::uint32_t length = payload_length + static_cast<std::uint32_t>(KAVO_NW_EMPTY_LENGTH);
    auto* m = static_cast<KavoNWMessage*>(std::calloc(1, length));
    HOST_ASSERT(m != nullptr);
    m->Header.Direction = KAVO_NW_TO_NETWORK;
    std::strncpy(m->Header.ModuleName, module, KAVO_NW_MODULE_NAME_BYTES);
    m->Header.MessageId = id;
    m->Header.ConnectionIndex = connection_index;
    m->Header.ConnectionId = g_mobile_id.load();
    m->Header.Length = length;
    return m;
}

void kavo_net_message_free(KavoNWMessage* message) { std::free(message); }

bool kavo_mm_router_well_formed(const KavoNWMessage* m, std::uint32_t bytes) {
    return m && bytes >= KAVO_NW_EMPTY_LENGTH && m->Header.Length >= KAVO_NW_EMPTY_LENGTH &&
           m->Header.Length <= bytes && m->Header.ConnectionIndex < KAVO_MMR_CONNECTIONS;
}

void kavo_mm_router_send(KavoNWMessage* KavoNWMessagePtr) {
    // Before the start a message reaches no network.
    if (!KavoCRTaskMailboxHandle) return std::free(KavoNWMessagePtr);
    HOST_ASSERT(OSMboxWrite(KavoCRTaskMailboxHandle, reinterpret_cast<SimWord>(KavoNWMessagePtr), (unsigned short)KavoNWMessagePtr->Header.Length, 5) == SIM_OK);
}

void kavo_mm_router_trace(const char* line, std::size_t length) {
    if (PORT_MOBILE_TRACE_OUTHandle) HWOutput(PORT_MOBILE_TRACE_OUTHandle, static_cast<std::uint32_t>(length), line);
}

std::uint16_t kavo_mm_router_mobile_id() { return g_mobile_id.load(); }
std::uint32_t kavo_mm_router_key() { return g_key.load(); }

std::string kavo_mm_router_group() {
    std::lock_guard<std::mutex> lock(g_modules_lock);
    return std::string(g_group, strnlen(g_group, KAVO_NW_GROUP_CHARS));
}

std::uint16_t kavo_mm_router_connection_id(std::uint8_t index) {
    return index < KAVO_MMR_CONNECTIONS ? g_connections[index].load() : 0;
}

unsigned kavo_mm_router_dropped() { return g_dropped.load(); }

SimHandle kavo_mm_router_port_to_mobile() { return PORT_CR_INHandle; }
SimHandle kavo_mm_router_port_phone_number() { return PORT_MMR_PHONE_NUMBER_INHandle; }
