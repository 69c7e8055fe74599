#include "engine_task_support.h"

#include "kmf_msg.h"
#include "task_dispatcher.h"
#include "zn.h"

namespace engine_task {

namespace {

constexpr os_timer_id kShort = 2, kLong = 4;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[8];
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, nullptr, "CM_E", 8, 0, fwt::kCmX};
const CM_TimerPair kPairs[] = {{kShort, CM_TIMER_KIND_SHORT}, {kLong, CM_TIMER_KIND_LONG}};
const CM_TaskLoopConfig kLoop = {&kInst, kPairs, 2, nullptr, nullptr, nullptr};

std::function<void(fwt::TestObj*)> g_body;
bool g_check_blocks = true;
Entity g_entity;

OocWord Expiry(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (TaskDispatcher* d = TaskDispatcher::current()) d->timer_expired(static_cast<std::uint32_t>(a1));
    return 0;
}
const OocEvent kEntityEvents[] = {{CM_TIMER_EXPIRY, Expiry}, {0, nullptr}};

void Capture(fwt::TestObj* self, void* sender, std::uint8_t* payload, std::uint16_t) {
    const std::uint8_t* h = payload - KMF_HEADER_SIZE;
    Arrival a{self->cl.object, 0, 0, zn_resource(h), bytes_of(payload)};
    if (CL_IsProxy(sender)) {
        a.from = static_cast<CLProxy*>(sender)->object;
        a.from_device = static_cast<CLProxy*>(sender)->zolari_device;
    } else if (sender) {
        a.from = static_cast<ConnLayer*>(sender)->object;
    }
    arrivals().push_back(std::move(a));
    CM_KMFMes_Free(payload);
}

void Task() {
    fwt::use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    auto* entity = reinterpret_cast<fwt::TestObj*>(
        ooc_new(&Entity_Class, &g_entity, engine_task::kEntity, 0));
    CM_ComMgr_SetReady(entity);
    const std::uint64_t heap_before = engine_heap_figures_get().live_blocks;
    const std::uint32_t blocks_before = fwt::live_blocks();
    g_body(entity);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(engine_heap_figures_get().live_blocks, heap_before) << "engine heap blocks left behind";
    if (g_check_blocks) EXPECT_EQ(fwt::live_blocks(), blocks_before) << "phone memory blocks left behind";
    kt::finish();
}

}  // namespace

const OocClass Entity_Class = {&Entity_Class, &fwt::TestObj_Class, kEntityEvents, 1, sizeof(Entity), "EngineEntity"};

std::vector<Arrival>& arrivals() {
    static std::vector<Arrival> all;
    return all;
}

int run(std::function<void(fwt::TestObj*)> body, bool check_blocks) {
    g_body = std::move(body);
    g_check_blocks = check_blocks;
    arrivals().clear();
    kt::Tables t;
    t.task(fwt::kTaskX, "TASK_E", Task, 10, 16, 4);
    t.timer(kShort, "CM_E_SHORT", fwt::kTaskX);
    t.timer(kLong, "CM_E_LONG", fwt::kTaskX);
    kt::resume_order({fwt::kTaskX});
    return kt::run_phone(t);
}

void handle_one() { CM_TaskLoop_Handle(kLoop, os_msg_receive()); }

void run_until(const std::function<bool()>& done) {
    while (!done()) handle_one();
}

fwt::TestObj* make_peer(fwt::TestObj* memory, std::uint16_t number, std::uint8_t resource) {
    fwt::TestObj* o = fwt::make_obj(memory, number, resource, nullptr);
    o->hook = Capture;
    CM_ComMgr_SetReady(o);
    return o;
}

std::uint8_t* kmf(std::uint8_t resource, std::uint8_t sender_device, std::uint8_t sender_object,
                  const std::vector<std::uint8_t>& payload, int length) {
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
    std::uint8_t* h = p - KMF_HEADER_SIZE;
    for (std::size_t i = 0; i < payload.size(); ++i) p[i] = payload[i];
    zn_resource_set(h, resource);
    zn_sender_set(h, zn_address_make(sender_device, sender_object));
    zn_receiver_set(h, zn_address_make(0, kEntity));
    if (length >= 0) zn_length_set(h, static_cast<std::uint16_t>(length));
    return p;
}

std::uint8_t* kmf(std::uint8_t resource, std::uint8_t sender_device, std::uint8_t sender_object,
                  std::initializer_list<std::uint8_t> payload, int length) {
    return kmf(resource, sender_device, sender_object, std::vector<std::uint8_t>(payload), length);
}

std::vector<std::uint8_t> bytes_of(const std::uint8_t* payload) {
    const std::uint32_t n = kmf_payload_available(payload);
    return {payload, payload + n};
}

}  // namespace engine_task
