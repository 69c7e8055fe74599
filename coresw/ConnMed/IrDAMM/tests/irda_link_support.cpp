// The shared steps of the infrared link scenarios.
#include "irda_link_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "cm_pipe.h"
#include "commpep.h"
#include "irda_scenario_support.h"
#include "irda_tasks.h"
#include "kavo_rpc.h"
#include "kmf_msg.h"
#include "os_hw.h"
#include "terminal_adapter.h"
#include "zn.h"

namespace irlink {

namespace pe = irpipe_end;
using irda_scenario::on_phone;
using irda_scenario::phone_read;

// Not owned. The station handed to peer_use must stay alive until peer_drop, since both this
// pointer and the hook go on using it.
irpeer::Station* peer = nullptr;

void peer_use(irpeer::Station& station) {
    station.phone_clock = os_hw_time_ms_get;
    station.attach();
    peer = &station;
    irda_scenario::before_work_set([s = &station] { s->release(); });
}

// The hook is cleared along with the pointer because it holds the station's address as well; a
// scenario calls this before its station goes out of scope.
void peer_drop() {
    irda_scenario::before_work_set(nullptr);
    peer = nullptr;
}

namespace {

// The phone's own rows of a task and of timers (first 0: none).
void phone_rows(kt::Tables& t, os_task_id task, os_timer_id first, os_timer_id last) {
    const os_kernel_tables& phone = os_builtin_tables;
    // Ids are absolute while the tables count from the first static id, so the same offset serves
    // the source row and the target row.
    const unsigned i = task - OS_FIRST_STATIC_TASK;
    t.tasks[i] = phone.tasks[i];
    t.task_names[i] = phone.task_names[i];
    if (first == 0) return;
    for (os_timer_id id = first; id <= last; ++id) {
        const unsigned k = id - OS_FIRST_STATIC_TIMER;
        t.timers[k] = phone.timers[k];
        t.timer_names[k] = phone.timer_names[k];
    }
}

}  // namespace

void tables(kt::Tables& t, void (*body)()) {
    // The shared tables come first, and the rows below are then added to them.
    irda_scenario::tables(t, body);
    phone_rows(t, IRDA_ZN_TASK, 0, 0);
    // The range is inclusive, so this copies twenty timers. adapter() picks one of them as
    // TA_TIMER_0 plus the adapter's entry.
    phone_rows(t, kTerminalTask, TA_TIMER_0, TA_TIMER_0 + 19);
    phone_rows(t, kZnTask, 56, 65);
    phone_rows(t, KAVORPC_TASK, 0, 0);
    t.task(pe::kTask, "IRDA_PIPE_END", pe::task, 60);
    kt::resume_order({IRDA_TASK, IRDA_MGR_TASK, IRDA_ZN_TASK, kTerminalTask, kZnTask, KAVORPC_TASK, pe::kTask,
                      irda_scenario::kDriver});
}

// The RPC gateway as the harness has it: the function runs on the
// scenario's phone task and the caller waits for it.
std::uint16_t harness_gateway(KavoNOS_RPCFunction function, SimWord a1, SimWord a2, SimWord a3) {
    // The request lives on the caller's stack and the lambda refers to it, which works only
    // because the caller waits. If on_phone reports failure, result is not used and
    // KAVO_RPC_FAILED is returned.
    KavoNOS_RPCMsg request{KAVO_RPC_KIND_CALL, function, a1, a2, a3, 0};
    return on_phone([&] { request.result = function(&request); }) ? request.result : KAVO_RPC_FAILED;
}

void link_start() {
    on_phone([] {
        irda_mm_register(harness_gateway);
        zn_init();
        pe::routes_install();
    });
}

Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

bool contains(const Bytes& hay, const Bytes& needle) {
    // An empty needle counts as found, because std::search then returns the beginning; for an
    // empty hay that equals its end and the answer is false.
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

void poll() {
    if (peer != nullptr) peer->poll();
}

bool wait_polling(const std::function<bool()>& done, std::uint32_t limit_ms) {
    return kt::wait_until(
        [&] {
            // Looked at before the poll so that a condition already met costs no further poll, and
            // again after it so that whatever the poll brought is seen at once. The predicate may
            // therefore run twice in one look.
            if (done()) return true;
            poll();
            return done();
        },
        limit_ms);
}

std::function<bool(const Bytes&)> with_id(std::uint8_t resource, std::uint8_t id) {
    return [resource, id](const Bytes& m) { return pe::resource(m) == resource && pe::id(m) == id; };
}

irda_mm_slot slot() {
    return phone_read<irda_mm_slot>([] { return irda_mm.slot; });
}

std::uint8_t mm_state() {
    return phone_read<std::uint8_t>([] { return irda_mm.state; });
}

EndPoint end_point(std::uint32_t name) {
    return phone_read<EndPoint>([name] {
        const zn_address a = zn_name_query(name);
        EndPoint e;
        e.found = a != 0;
        // The low ten bits are the object and the bits above them count devices in steps of four:
        // 0x2C05 gives 11 * 4 = device 44, object 5. Address 0 means the name is unknown.
        e.device = static_cast<std::uint8_t>((a >> 10) * 4);
        e.object = static_cast<std::uint16_t>(a & 0x3FF);
        return e;
    });
}

std::uint8_t pipe_create(std::uint8_t own, std::uint8_t tid, const EndPoint& ep, std::uint8_t ep_kind) {
    std::uint8_t cc = 0xFF;
    on_phone([&] {
        const cm_pipe_pep far{ep.device, ep.object, ep_kind};
        const cm_pipe_pep me{0, own, 0x3A};
        cc = cm_pipe_req_00(own, tid, 0, &me, &far);
    });
    EXPECT_EQ(cc, ZN_OK);
    // The answer must carry this request's tid in byte 8, so one meant for another request does
    // not count. Passing poll keeps the link polled during the wait.
    const auto answer = pe::take(
        [tid](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x01 && m[8] == tid; }, poll,
        30000);
    if (!answer) {
        ADD_FAILURE() << "no answer to the pipe's creation";
        return 255;
    }
    EXPECT_EQ(answer->bytes[11], 0) << "the pipe was not created (cause " << int(answer->bytes[11]) << ")";
    // Byte 11 is the cause, 0 for success, and only then is byte 10 a usable handle.
    return answer->bytes[11] == 0 ? answer->bytes[10] : 255;
}

bool pipe_enable(std::uint8_t own, std::uint8_t tid, std::uint8_t handle) {
    std::uint8_t cc = 0xFF;
    on_phone([&] { cc = cm_pipe_req_04(own, tid, handle, 1); });
    EXPECT_EQ(cc, ZN_OK);
    const auto answer = pe::take(
        [tid](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x05 && m[8] == tid; }, poll,
        30000);
    EXPECT_TRUE(answer) << "no answer to the pipe's enabling";
    if (!answer) return false;
    EXPECT_EQ(answer->bytes[11], 0) << "the pipe was not enabled";
    return answer->bytes[11] == 0;
}

void pipe_remove(std::uint8_t own, std::uint8_t tid, std::uint8_t handle) {
    // Neither a refused request nor a missing answer fails the scenario here; the wait is only
    // bounded.
    on_phone([&] { (void)cm_pipe_req_02(own, tid, handle); });
    (void)pe::take(
        [tid](const Bytes& m) { return pe::resource(m) == ZN_RES_PIPE && pe::id(m) == 0x03 && m[8] == tid; }, poll,
        30000);
}

void pipe_data(std::uint8_t own, std::uint8_t handle, const Bytes& data) {
    on_phone([&] {
        std::uint8_t* m = cm_pipe_msg_alloc(KMF_HEADER_SIZE + 3 + static_cast<std::uint32_t>(data.size()), own);
        // A failed ASSERT leaves only this lambda, so the scenario itself carries on after
        // pipe_data.
        ASSERT_NE(m, nullptr);
        std::memcpy(m + KMF_HEADER_SIZE + 3, data.data(), data.size());
        EXPECT_EQ(cm_pipe_pep_msg_20(own, 0, handle, m + KMF_HEADER_SIZE), ZN_OK);
    });
}

void pipe_control(const EndPoint& ep, std::uint8_t handle, std::uint8_t type, const Bytes& values) {
    // The first of these is byte 8 of the message, which puts the handle at byte 10, the type at
    // 12 and the values from 13.
    Bytes p = {0x61, 0x48, handle, 0, type};
    p.insert(p.end(), values.begin(), values.end());
    on_phone([&] {
        EXPECT_EQ(pe::send(pe::msg(0, ep.device, 0, ZN_RES_PIPE, static_cast<std::uint8_t>(ep.object),
                                   pe::kTerminal, p)),
                  ZN_OK);
    });
}

Bytes pipe_data_until(const Bytes& want, std::size_t bytes, std::uint32_t limit_ms) {
    Bytes all;
    kt::wait_until(
        [&] {
            // Takes what has already arrived without polling; the poll comes below, once the end
            // condition has been checked.
            while (auto m = pe::take(with_id(ZN_RES_PIPE, 0x20), nullptr, 1)) {
                const Bytes& b = m->bytes;
                if (b.size() > 11) all.insert(all.end(), b.begin() + 11, b.end());
            }
            // The search covers everything collected, so a text split over two messages is still
            // found. An empty want is left out because contains would match it at once. With bytes
            // 0 as well, collecting goes on until the limit.
            if ((!want.empty() && contains(all, want)) || (bytes != 0 && all.size() >= bytes)) return true;
            poll();
            return false;
        },
        limit_ms);
    // After a timeout this is whatever arrived, so the caller has to check the content.
    return all;
}

Adapter adapter() {
    return phone_read<Adapter>([] {
        Adapter a;
        for (unsigned i = 0; i < COMMPEP_ROUTES; ++i) {
            const CommPep* p = commpep_route_entry(i);
            if (p == nullptr || p->adapter == nullptr) continue;
            a.found = true;
            // Two entries to a slot: slot 3, entry 1 gives 7 and the timer TA_TIMER_0 + 7.
            a.entry = static_cast<std::uint8_t>(2 * p->adapter->slot + p->adapter->entry);
            a.timer = static_cast<std::uint8_t>(TA_TIMER_0 + a.entry);
            a.data_mode = p->adapter->data_mode;
            break;
        }
        return a;
    });
}

void guard_elapses(const Adapter& a) {
    const auto left = phone_read<std::uint16_t>([&] { return static_cast<std::uint16_t>(os_timer_read(a.timer)); });
    EXPECT_GT(left, 0u) << "the guard timer does not run";
    EXPECT_LE(left, 200u);
    // The timer is stopped before its message is posted, so that its own expiry does not follow as
    // a second one.
    on_phone([&] {
        (void)os_timer_stop(a.timer);
        EXPECT_TRUE(os_msg_send_no_wait(kTerminalTask, OS_TIMER_MSG_BASE + a.timer));
    });
}

}  // namespace irlink
