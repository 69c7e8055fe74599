/*
 * Stands in for the phone's packet-data service. Requests reach MessageIn in the task, and
 * gpds_stub_message answers them and frees them. Commands from the host take another path: the
 * port interrupt reads a number and posts gpds_stub_indication, which names the event on the
 * status port and sends it as an indication. Both paths send through g_sends and use the one
 * object g_stub, so indications go out only after the task has created and registered it. The post
 * function has to be set before commands can get through.
 */
#include "gpds_stub.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "SimOS.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "ooc.h"

SimHandle gpds_command_port;
SimHandle gpds_status_port;

namespace {

// ---- The indications of the command port ----

const GpdsIndication kIndications[] = {
    {10, "GPDS_CONTEXT_ACTIVATE_IND", 176, 2, {254, 0}},
    {13, "GPDS_CONTEXT_DEACTIVATE_IND", 180, 2, {254, 0}},
    {24, "GPDS_DETACH_IND", 4, 0, {0, 0}},
    {30, "GPDS_TRANSFER_STATUS_IND", 4, 1, {1, 0}},
    {31, "GPDS_CONTEXT_ACTIVATE_FAIL_IND", 180, 2, {254, 0}},
    {36, "GPDS_CONTEXT_STATUS_IND", 12, 2, {0, 254}},
    {37, "GPDS_CONTEXT_ACTIVATING_IND", 180, 2, {254, 2}},
};

// ---- The object ----

GpdsStub g_stub;
// Set from a test's thread, read in GPDS_TASK.
std::atomic<std::uint8_t> g_data_service{GPDS_DATA_SERVICE_DEFAULT};

void FrameworkRespond(void* to, void* from, std::uint8_t* m) { ConnLayer_SendWithResource(to, from, GPDS_RESOURCE, m); }
void FrameworkIndicate(void* from, std::uint8_t* m) { CM_ComMgr_SendInd(from, m); }
const GpdsStubSends kFramework = {FrameworkRespond, FrameworkIndicate};
// Not null at any time: gpds_stub_sends_set puts the framework's senders back when given null, so
// the callers do not check it.
const GpdsStubSends* g_sends = &kFramework;

// A new message of `length` payload bytes, all zero: what the stub does not
// set is never stale memory.
std::uint8_t* Message(std::uint32_t length) {
    // Returns null when the allocation fails, so each caller tests the result. A message handed to
    // g_sends belongs to the receiving side, and the stub does not free it.
    std::uint8_t* m = CM_KMFMes_Alloc(length);
    HOST_ASSERT(m != nullptr);
    if (m) std::memset(m, 0, length);
    return m;
}

const std::uint16_t kNoIndications[] = {0xFFFF, 0};
const std::uint16_t* const kSubscriptions[] = {kNoIndications, nullptr};

// The superclass is constructed first. app_index is marked as not registered before the
// registration, because Delete and gpds_stub_indication use that mark to tell whether the object
// is known to the manager.
OocWord Init(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&GpdsStub_Class, o, id, a1, a2, a3);
    auto* stub = static_cast<GpdsStub*>(o);
    stub->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(o, GPDS_STUB_OBJECT, GPDS_RESOURCE);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    stub->spare = 0;
    stub->context = g_data_service.load();
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (static_cast<GpdsStub*>(o)->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(o);
    return 0;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    gpds_stub_message(ooc_as<void>(a1), ooc_as<std::uint8_t>(a2), static_cast<std::uint16_t>(a3));
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The closing empty row is not counted in GpdsStub_Class, which gives 6 events; a new row here
// needs a higher count there.
const OocEvent kEvents[] = {{OOC_CONSTRUCT, Init},     {OOC_FINALIZE, Delete},          {CL_MESSAGE_IN, MessageIn},
                            {CL_START, Nothing},       {CL_ACTIVATION_COMPLETE, Nothing}, {CL_DEACTIVATE, Nothing},
                            {0, nullptr}};

// ---- The task ----

const CM_StartEntry kStart[] = {{GPDS_STUB_OBJECT, 0, gpds_stub_create}, {0, 0, nullptr}};
CM_ComMgrDyn g_dyn;
CM_ComMgrRecord g_records[1];
std::uint16_t g_numbers[] = {0};
const CM_ComMgrInstance kInstance = {&g_dyn, g_records, kStart, g_numbers, "CM_GPDS", 1, 0, 21};
// The task has no timers: a timer word is dropped.
const CM_TaskLoopConfig kLoop = {&kInstance, nullptr, 0, [](std::uint16_t) { return 1; }, nullptr, nullptr};

// ---- The command port ----

std::atomic<GpdsRpcPost> g_post{nullptr};

}  // namespace

const OocClass GpdsStub_Class = {&GpdsStub_Class, &ConnLayer_Class, kEvents, 6, sizeof(GpdsStub), "GPDS Stub"};

// Compares the full 32-bit value, so 266 (0x10A) does not pass for indication 10. Returns null for
// an unknown number.
const GpdsIndication* gpds_indication_find(std::uint32_t value) {
    for (const GpdsIndication& i : kIndications) {
        if (i.id == value) return &i;
    }
    return nullptr;
}

void gpds_task_entry() { CM_TaskLoop_Run(kLoop); }

// The object is static and used again at each creation, so it is cleared first; this also sets the
// request count back to 0.
void gpds_stub_create(std::uint16_t object) {
    g_stub = GpdsStub{};
    g_stub.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&GpdsStub_Class, &g_stub, object, 0);
}

GpdsStub* gpds_stub_object() { return &g_stub; }

void gpds_sim_data_service_set(std::uint8_t value) { g_data_service.store(value); }
std::uint8_t gpds_sim_data_service() { return g_data_service.load(); }

void gpds_stub_sends_set(const GpdsStubSends* sends) { g_sends = sends ? sends : &kFramework; }

// Takes over the payload and frees it on each path, also for a key it does not know, which gets no
// answer. The key has the resource in its high byte: 0x31 with id 0x05 is 0x3105. An empty message
// is allowed, and its transaction byte is then taken as 0.
void gpds_stub_message(void* sender, std::uint8_t* payload, std::uint16_t key) {
    if (!payload) return;
    const std::uint32_t n = kmf_payload_available(payload);
    const std::uint8_t tid = n > 0 ? payload[0] : 0;
    if (key == (GPDS_RESOURCE << 8 | GPDS_REQ_02)) {
        ++g_stub.requests;
        if (std::uint8_t* r = Message(GPDS_RESP_03_LENGTH)) {
            // Echoes the request's first byte so that the sender can match the answer. The
            // indication that follows answers no request and keeps 0 there.
            r[0] = tid;
            r[1] = GPDS_RESP_03;
            r[3] = 1;
            g_sends->respond(sender, &g_stub, r);
        }
        if (std::uint8_t* i = Message(GPDS_IND_04_LENGTH)) {
            i[1] = GPDS_IND_04;
            g_sends->indicate(&g_stub, i);
        }
    } else if (key == (GPDS_RESOURCE << 8 | GPDS_REQ_19)) {
        if (std::uint8_t* r = Message(GPDS_RESP_1A_LENGTH)) {
            r[0] = tid;
            r[1] = GPDS_RESP_1A;
            // The atomic is read once and the answer is filled from the object, so both hold the
            // same value even if another thread changes the setting in between.
            g_stub.context = g_data_service.load();
            r[2] = g_stub.context;
            g_sends->respond(sender, &g_stub, r);
        }
    }
    CM_KMFMes_Free(payload);
}

// ---- Host side ----

void gpds_stub_rpc_post_set(GpdsRpcPost post) { g_post.store(post); }

// Runs once per process, however often it is called. The vector is created before the port refers
// to it, and the handler is attached before the vector is enabled, so no interrupt arrives without
// a handler.
void gpds_stub_ports_init() {
    static std::once_flag once;
    std::call_once(once, [] {
        HOST_ASSERT(SIM_OK == HWCreate(GPDS_COMMAND_PORT_NAME, "GPDS", KAVO_HW_DIRECTION_INPUT, 32, 1, 32, 0, nullptr,
                                       &gpds_command_port));
        HOST_ASSERT(SIM_OK == IntVectorCreate(GPDS_COMMAND_VECTOR));
        HOST_ASSERT(SIM_OK == HWSetInterruptVector(gpds_command_port, GPDS_COMMAND_VECTOR, KAVO_INT_RANGE_ANY_CHANGE, 0,
                                                   0, 0, 0, KAVO_INT_TYPE_EDGE));
        HOST_ASSERT(SIM_OK == HWCreate(GPDS_STATUS_PORT_NAME, "FunctionKeys", KAVO_HW_DIRECTION_OUTPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr, &gpds_status_port));
        // The closing zero of the literal is not sent.
        const std::uint16_t length = sizeof GPDS_STATUS_START_TEXT - 1;
        HOST_ASSERT(SIM_OK == HWOutput(gpds_status_port, length, GPDS_STATUS_START_TEXT));
        IntVectorAttach(GPDS_COMMAND_VECTOR, gpds_stub_interrupt);
        HOST_ASSERT(SIM_OK == IntVectorEnable(GPDS_COMMAND_VECTOR));
    });
}

// Runs on the interrupt side, so it touches neither g_stub nor phone memory; it only passes the
// number on to be handled inside the phone OS. Interrupts of other ports are ignored, and with no
// post function set the command is traced and dropped.
void gpds_stub_interrupt(SimWord port) {
    if (port != gpds_command_port) return;
    std::uint32_t value = 0;
    std::uint32_t length = sizeof value;
    if (HWInput(port, &length, &value) != SIM_OK) return;
    const GpdsRpcPost post = g_post.load();
    if (!post) {
        SimTrace("GPDS stub: no way into the phone OS, command %u dropped", value);
        return;
    }
    post(gpds_stub_indication, 0, value, 0);
}

// Returns 1 only when an indication was sent. A known number is named on the status port even if
// the stub is not registered yet; an unknown one does nothing.
std::uint16_t gpds_stub_indication(KavoNOS_RPCMsg* message) {
    const GpdsIndication* ind = gpds_indication_find(static_cast<std::uint32_t>(message->argument2));
    if (!ind) return 0;
    const auto length = static_cast<std::uint16_t>(std::strlen(ind->name));
    HWOutput(gpds_status_port, length, ind->name);
    // Before the task made the stub there is no sender of the resource.
    if (g_stub.cl.cls != &GpdsStub_Class || g_stub.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) return 0;
    std::uint8_t* m = Message(ind->length);
    if (!m) return 0;
    // Number 30 gives the four bytes 0, 30, 1, 0, where the last is left from the clearing. A
    // table row must keep its count plus 2 within its length.
    m[1] = ind->id;
    for (unsigned i = 0; i < ind->count; ++i) m[2 + i] = ind->bytes[i];
    g_sends->indicate(&g_stub, m);
    return 1;
}
