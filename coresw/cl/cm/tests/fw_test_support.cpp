#include "fw_test_support.h"

#include <array>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "cm_group.h"
#include "kmf_msg.h"
#include "ybus_drv.h"
#include "zn.h"

namespace fwt {

namespace {

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* self = static_cast<TestObj*>(o);
    auto* payload = ooc_as<std::uint8_t>(a2);
    void* sender = ooc_as<void>(a1);
    Seen s{static_cast<std::uint16_t>(a3), 0, 0, 0, 0, payload[2], payload};
    if (CL_IsProxy(sender)) {
        auto* p = static_cast<CLProxy*>(sender);
        s.sender_object = p->object;
        s.sender_resource = p->resource;
        s.sender_media = p->media;
        s.sender_device = p->zolari_device;
    } else {
        s.sender_object = static_cast<ConnLayer*>(sender)->object;
        s.sender_resource = static_cast<ConnLayer*>(sender)->resource;
    }
    if (self->seen) self->seen->push_back(s);
    if (self->hook) {
        self->hook(self, sender, payload, static_cast<std::uint16_t>(a3));
    } else {
        CM_KMFMes_Free(payload);
    }
    return 0;
}

OocWord Undeliverable(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* self = static_cast<TestObj*>(o);
    if (self->events) self->events->push_back(static_cast<std::uint32_t>(0xC0160000u | a2 << 16 | a3));
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TestObj_Class, o, id, a1, a2, a3);
    auto* self = static_cast<TestObj*>(o);
    self->seen = nullptr;
    self->hook = nullptr;
    self->events = nullptr;
    const auto number = static_cast<std::uint16_t>(a2 & 0xFFFF);
    const auto resource = static_cast<std::uint8_t>(a3);
    CM_ComMgr_Register(o, number, resource);
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {CL_UNDELIVERABLE, Undeliverable}, {0, nullptr}};

}  // namespace

const OocClass TestObj_Class = {&TestObj_Class, &ConnLayer_Class, kEvents, 3, sizeof(TestObj), "TestObj"};

TestObj* make_obj(TestObj* memory, std::uint16_t number, std::uint8_t resource, std::vector<Seen>* seen) {
    auto* o = static_cast<TestObj*>(ooc_new(&TestObj_Class, memory, number, resource));
    o->seen = seen;
    return o;
}

std::uint8_t* msg(std::uint8_t id, std::uint8_t data, std::uint8_t tid) {
    std::uint8_t* p = CM_KMFMes_Alloc(3);
    p[0] = tid;
    p[1] = id;
    p[2] = data;
    return p;
}

void use_test_routes() {
    static const std::array<std::uint8_t, 64> table = [] {
        std::array<std::uint8_t, 64> t{};
        t.fill(ZN_TASK_NONE);
        t[kCmX] = kTaskX;
        t[kCmY] = kTaskY;
        t[15] = 15;
        for (int o = 0x20; o < 0x30; ++o) t[o] = kTaskX;
        for (int o = 0x30; o < 0x40; ++o) t[o] = kTaskY;
        return t;
    }();
    zn_object_table_use(table.data(), static_cast<std::uint16_t>(table.size()));
}

namespace {

std::mutex g_queue_lock;
std::map<os_task_id, std::vector<std::vector<std::uint8_t>>> g_queue_log;

void QueueTask() {
    const os_task_id self = os_current_task_get();
    {
        std::lock_guard<std::mutex> g(g_queue_lock);
        g_queue_log[self].clear();
    }
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == OS_START_MSG) continue;
        auto* m = reinterpret_cast<std::uint8_t*>(w);
        if (media_control_answer(m)) continue;
        {
            std::lock_guard<std::mutex> g(g_queue_lock);
            g_queue_log[self].emplace_back(m, m + zn_size(m));
        }
        kmf_block_free(m);
    }
}

}  // namespace

bool media_control_answer(std::uint8_t* m) {
    const std::uint8_t id = zn_msg_id(m);
    if (zn_media(m) != ZN_MEDIA_CONTROL_BYTE || zn_resource(m) != ZN_MEDIA_CONTROL || (id != 3 && id != 5)) return false;
    // Answer on the same block: addresses swapped, status 0.
    const zn_address receiver = zn_receiver(m);
    zn_receiver_set(m, zn_sender(m));
    zn_sender_set(m, receiver);
    zn_msg_id_set(m, static_cast<std::uint8_t>(id + 1));
    zn_body(m)[1] = 0;
    zn_length_set(m, 6);
    if (zn_send(m) != ZN_OK) kmf_block_free(m);
    return true;
}

void media_queue_add(kt::Tables& t, os_task_id task, const char* name) { t.task(task, name, QueueTask, 1, 32, 4); }

std::vector<std::vector<std::uint8_t>> media_queue_log(os_task_id task) {
    std::lock_guard<std::mutex> g(g_queue_lock);
    const auto it = g_queue_log.find(task);
    return it == g_queue_log.end() ? std::vector<std::vector<std::uint8_t>>{} : it->second;
}

void ybus_queue_add(kt::Tables& t) { media_queue_add(t, OS_TASK_ID_YBUS, "YBUS_TASK"); }

std::vector<std::vector<std::uint8_t>> ybus_queue_log() { return media_queue_log(OS_TASK_ID_YBUS); }

void group_drive(os_task_id client, SimWord go, SimWord done) {
    CM_Group* g = CM_Group_Create(nullptr, 1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CM_Group_Activate(g), 0);
    os_msg_send_no_wait(client, go);
    for (SimWord w = os_msg_receive(); w != done; w = os_msg_receive()) {
    }
    kt::finish();
    for (;;) os_msg_receive();
}

}  // namespace fwt
