// The message engine's request path: request/response round trips from a
// RequestClient in the UI task's slot to a RequestServer in MESSAGING_TASK's
// slot over the storage router (an AddressLink and its command port on each
// side, each task's dispatcher under an engine server's framework object),
// beside bare framework request/reply round trips between the same two
// tasks in the same run: read the engine's rate as a ratio against the
// bare one.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench_kernel_tables.h"
#include "msg_engine_bench_tasks.h"
#include "cm_commgr.h"
#include "cm_taskloop.h"
#include "engine_links.h"
#include "engine_server.h"
#include "engine_tasks.h"
#include "host/sync.h"
#include "os.h"
#include "request_client.h"
#include "request_server.h"
#include "zn.h"

namespace {

constexpr os_task_id kMessaging = bench::kEngineMessagingTask;
constexpr os_task_id kUi = bench::kEngineUiTask;
constexpr int kRounds = 1000;  // round trips per iteration
constexpr std::uint8_t kBareResource = 0x94;
constexpr std::uint16_t kBareServerObject = 0x3F0;  // in MESSAGING_TASK's slot
constexpr std::uint16_t kBareClientObject = 0x3F1;  // in the UI task's slot
constexpr SimWord kEngineRequest = bench::kRequestWord;
constexpr std::uint8_t kRequestId = 9;   // a request without object
constexpr std::uint8_t kResponseId = 2;  // a response without data

host::Semaphore rounds_done(0, 1);
bool g_engine_mode = true;

// ---- The engine's pair ----

class BenchServer : public RequestServer {
public:
    using RequestServer::RequestServer;

protected:
    int classify(std::uint32_t id, std::uint32_t, const PayloadBuffer*) override {
        return id == kRequestId ? kRequest : 0;
    }
    void handle_request(std::uint8_t, const std::uint8_t*, std::uint32_t) override { answer(kResponseId); }
};

class BenchClient : public RequestClient {
public:
    using RequestClient::RequestClient;
    int left = 0;

protected:
    int classify(std::uint32_t id, std::uint32_t, const PayloadBuffer*) override {
        return id == kResponseId ? kResponse : 0;
    }
    void deliver_indication(void* const*, std::uint32_t, std::uint8_t, const std::uint8_t*,
                            std::uint32_t) override {}
    void deliver_response(void*, std::uint8_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override {
        if (--left == 0) {
            rounds_done.post();
            return;
        }
        send_request(this, kRequestId);
    }
};

BenchClient* g_client;

// ---- The bare pair ----

struct Bare {
    ConnLayer cl;
    void* server;
    int left;
};

OocWord BareClientIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* c = static_cast<Bare*>(o);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    if (--c->left == 0) {
        rounds_done.post();
        return 0;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[1] = kRequestId;
    ConnLayer_SendRequest(c->server, c, m);
    return 0;
}
OocWord BareServerIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    p[1] = kResponseId;
    ConnLayer_SendResponse(ooc_as<void>(a1), o, p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, BareClientIn}, {0, nullptr}};
const OocEvent kServerEvents[] = {{CL_MESSAGE_IN, BareServerIn}, {0, nullptr}};
const OocClass BareClientClass = {&BareClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(Bare), "BareClient"};
const OocClass BareServerClass = {&BareServerClass, &ConnLayer_Class, kServerEvents, 1, sizeof(Bare), "BareServer"};
Bare g_bare_client{{&BareClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, nullptr, 0};
Bare g_bare_server{{&BareServerClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}, nullptr, 0};

// ---- The two tasks ----

CM_ComMgrDyn dyn_m, dyn_u;
CM_ComMgrRecord rec_m[4], rec_u[4];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInstM = {&dyn_m, rec_m, kStart, nullptr, "CM_MESSAGING", 4, 0, 20};
const CM_ComMgrInstance kInstU = {&dyn_u, rec_u, kStart, nullptr, "CM_UI", 4, 0, 17};
const CM_TaskLoopConfig kLoopM = {&kInstM, nullptr, 0, nullptr, nullptr, nullptr};
const CM_TaskLoopConfig kLoopU = {&kInstU, nullptr, 0, nullptr, nullptr, nullptr};
host::Semaphore ready(0, 2);

void MessagingEntry() {
    CM_TaskLoop_Init(kLoopM);
    auto* server = new EngineServer(ENGINE_STORAGE_SERVER_OBJECT, messaging_task_object_get(), nullptr, 0);
    AddressLink* router = make_storage_router(server->dispatcher());
    new BenchServer(make_command_link(router));
    server->activated();
    CM_ComMgr_SetReady(server->connection_object());
    CM_ComMgr_Register(&g_bare_server, kBareServerObject, kBareResource);
    CM_ComMgr_SetReady(&g_bare_server);
    ready.post();
    for (;;) CM_TaskLoop_Handle(kLoopM, os_msg_receive());
}

void UiEntry() {
    CM_TaskLoop_Init(kLoopU);
    auto* server = new EngineServer(ENGINE_UI_SERVER_OBJECT, ui_task_object_get(), nullptr, 0);
    AddressLink* router = make_storage_router(server->dispatcher());
    g_client = new BenchClient(make_command_link(router));
    CM_ComMgr_SetReady(server->connection_object());
    CM_ComMgr_Register(&g_bare_client, kBareClientObject, 0);
    CM_ComMgr_SetReady(&g_bare_client);
    ready.post();
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kEngineRequest) {
            if (g_engine_mode) {
                g_client->left = kRounds;
                g_client->send_request(g_client, kRequestId);
            } else {
                if (!g_bare_client.server) g_bare_client.server = CM_ComMgr_FindServer(kBareResource);
                g_bare_client.left = kRounds;
                std::uint8_t* m = CM_KMFMes_Alloc(4);
                m[1] = kRequestId;
                ConnLayer_SendRequest(g_bare_client.server, &g_bare_client, m);
            }
        }
        CM_TaskLoop_Handle(kLoopU, w);
    }
}

void IdleEntry() { bench::EngineTasksIdle({{kBareServerObject, kMessaging}, {kBareClientObject, kUi}}); }

void StartKernelOnce() { bench::EngineTasksStartOnce(MessagingEntry, UiEntry, IdleEntry, ready); }

void Rounds(benchmark::State& state, bool engine) {
    StartKernelOnce();
    g_engine_mode = engine;
    for (auto _ : state) {
        bench::Request(kUi);
        rounds_done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kRounds);
}

void BM_EngineRequestsOverTheStorageRouter(benchmark::State& state) {
    Rounds(state, true);
    state.SetLabel("items = round trips; ratio against BM_BareFrameworkRequestReply");
}
BENCHMARK(BM_EngineRequestsOverTheStorageRouter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareFrameworkRequestReply(benchmark::State& state) {
    Rounds(state, false);
    state.SetLabel("items = round trips between the same two tasks");
}
BENCHMARK(BM_BareFrameworkRequestReply)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
