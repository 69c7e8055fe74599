// The code and own-number services on the kernel with the communication
// manager, over the real requests to the upper layer: the SIM server in
// SIM_SERVER_TASK's place, an upper layer of the test's own in
// SIM_UPL_TASK's place that takes the real request blocks, checks the codes
// and answers with the real event posters (the own-number read holding the
// server task on semaphore 77 until it has filled the buffers), and a client
// that sends resource 9 requests and subscribes to the server's indications.
// Every wait is for a message, bounded by the kernel harness.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "cm_taskloop.h"
#include "fw_test_support.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os.h"
#include "os_mem.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "srv_card_data.h"
#include "srv_chv.h"
#include "srv_two_tasks.h"
#include "zn.h"

namespace srv_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using fwt::kCmX;
using fwt::kCmY;
using fwt::kTaskY;

constexpr std::uint16_t kClient = 0x31;
constexpr SimWord kGo = 1000;  // the client has subscribed: the server starts
const char kPin[] = "2468";
const char kPuk[] = "97531864";

// ---- The upper layer's place ----

std::mutex g_lock;
std::vector<std::uint16_t> g_requests;  // ids, in order
std::string g_written_number;
Bytes g_written_alpha;

void UplTask() {
    sim_flags.card_active = 1;
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        const std::uint16_t id = reinterpret_cast<sim_upl_msg*>(m)->id;
        {
            std::lock_guard<std::mutex> l(g_lock);
            g_requests.push_back(id);
        }
        if (m == reinterpret_cast<const std::uint8_t*>(sim_upl_const_msg(id))) {
            // The server's start: the card asks for its PIN.
            if (id == SIM_UPL_START) ui_sim_init_status(UI_SIM_PIN_VERIFY_REQUIRED);
            continue;
        }
        const std::size_t size = os_block_requested_size(m);
        switch (id) {
            case SIM_UPL_PIN_VERIFY: {
                const auto* r = reinterpret_cast<sim_upl_code_req*>(m);
                ui_sim_pin_verify_status(std::strcmp(r->code, kPin) == 0 ? UI_SIM_PIN_VERIFY_OK
                                                                          : UI_SIM_WRONG_OLD_PIN);
                break;
            }
            case SIM_UPL_PIN_UNBLOCK: {
                const auto* r = reinterpret_cast<sim_upl_code_change_req*>(m);
                const bool ok = std::strcmp(r->old_code, kPuk) == 0 && std::strcmp(r->new_code, kPin) == 0;
                ui_sim_unblock_status(ok ? UI_SIM_UNBLOCKING_OK : UI_SIM_WRONG_UNBLOCKING_KEY);
                break;
            }
            case SIM_UPL_MSISDN_READ: {
                // The synchronous read: the buffers filled, the event posted,
                // the sender let go.
                auto* r = reinterpret_cast<sim_upl_number_req*>(m);
                std::strcpy(reinterpret_cast<char*>(r->number), "+4930123");
                const std::uint8_t alpha[] = {'H', 'o', 'm', 'e', 0xFF};
                std::memcpy(r->alpha, alpha, sizeof alpha);
                sim_event_post(sim_event_word(SIM_EV_MSISDN_READ, 1), UI_SIM_MSISDN_READ_OK);
                std::memset(m, 0, size);
                os_block_dealloc(m);
                sim_sync_release();
                continue;
            }
            case SIM_UPL_MSISDN_WRITE: {
                auto* r = reinterpret_cast<sim_upl_number_req*>(m);
                {
                    std::lock_guard<std::mutex> l(g_lock);
                    g_written_number = reinterpret_cast<const char*>(r->number);
                    g_written_alpha.assign(r->alpha, r->alpha + os_block_requested_size(r->alpha));
                }
                os_block_dealloc(r->number);
                os_block_dealloc(r->alpha);
                sim_event_post(sim_event_word(SIM_EV_MSISDN_WRITE, 1), UI_SIM_MSISDN_STORE_OK);
                break;
            }
            default: break;
        }
        // Codes go with their request.
        std::memset(m, 0, size);
        os_block_dealloc(m);
    }
}

// ---- The server's place ----

srv_tasks::Pair<> g_tasks;
const CM_TaskLoopConfig& kLoopX = g_tasks.server.loop;
const CM_TaskLoopConfig& kLoopY = g_tasks.client.loop;

void Routes() { srv_tasks::Routes(SIM_SERVER_TASK, kTaskY, {kClient}); }

void ServerTask() {
    Routes();
    zn_init();
    CM_TaskLoop_Init(kLoopX);
    srv_chv_install();
    srv_card_data_install();
    sim_srv_create(SIM_SRV_OBJECT);
    CM_ComMgr_SetReady(sim_srv_server());
    CM_ComMgr_UpdateSubscriptions();
    for (;;) {
        const SimWord m = os_msg_receive();
        if (m == kGo) {
            ooc_send0(sim_srv_server(), CL_START);
            continue;
        }
        CM_TaskLoop_Handle(kLoopX, m);
    }
}

// ---- The client ----

struct Got {
    std::uint16_t key;
    Bytes bytes;
};
std::deque<Got> g_got;
fwt::TestObj g_client_mem;
fwt::TestObj* g_client = nullptr;
const std::uint16_t kIndKeys[] = {0xFFFF, 0x09EF, 0};
const std::uint16_t* const kClientSubscriptions[] = {kIndKeys, nullptr};

void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    g_got.push_back({key, Bytes(p, p + kmf_payload_available(p))});
    CM_KMFMes_Free(p);
}

Got Next() {
    while (g_got.empty()) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
    Got g = std::move(g_got.front());
    g_got.pop_front();
    return g;
}

std::vector<Bytes> g_inds;

// Sends the request and returns its answer; indications that come first
// are kept.
Bytes Ask(const Bytes& request) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(SIM_SRV_RESOURCE, g_client, m), 0);
    for (;;) {
        Got g = Next();
        if (g.key == 0x09EF) {
            g_inds.push_back(g.bytes);
            continue;
        }
        EXPECT_EQ(g.key, SIM_SRV_RESOURCE << 8 | g.bytes.at(1));
        return g.bytes;
    }
}

Bytes Code(std::uint8_t tid, std::uint8_t id, const char* first, const char* second = nullptr) {
    Bytes b = {tid, id, 0x01, 0};
    Bytes field(SIM_CODE_FIELD, 0);
    std::memcpy(field.data(), first, std::strlen(first));
    b.insert(b.end(), field.begin(), field.end());
    if (second) {
        b.insert(b.end(), second, second + std::strlen(second));
        b.push_back(0);
    }
    return b;
}

Bytes Ucs2Be(const std::string& text) {
    Bytes b;
    for (char c : text) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.insert(b.end(), {0, 0});
    return b;
}

bool HasInd(const Bytes& ind) {
    for (const Bytes& b : g_inds) {
        if (b == ind) return true;
    }
    return false;
}

void Script() {
    // The start: the upper layer's answer makes the server wait for the PIN.
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    while (!HasInd({0, 0xEF, 5, 0x27, 3, 1})) g_inds.push_back(Next().bytes);
    // Not ready for the card's data; a wrong PIN, then the right one.
    EXPECT_EQ(Ask({1, 0x1D, 0x2D}), (Bytes{1, 0x1E, 0x2D, 0xFB, 3, 1}));
    EXPECT_EQ(Ask(Code(2, 0x01, "1357")), (Bytes{2, 0x02, 0x01, 0x0D}));
    EXPECT_EQ(Ask(Code(3, 0x01, kPin)), (Bytes{3, 0x02, 0x01, 0x01}));
    EXPECT_TRUE(HasInd({0, 0xEF, 5, 0x27, 8, 1}));
    // A wrong unblocking key, then the right one with the new PIN.
    EXPECT_EQ(Ask(Code(4, 0x07, "11111111", kPin)), (Bytes{4, 0x08, 0x01, 0x15}));
    EXPECT_EQ(Ask(Code(5, 0x07, kPuk, kPin)), (Bytes{5, 0x08, 0x01, 0x01}));
    // The own number: read through the synchronous request, then written.
    EXPECT_EQ(Ask({6, 0x0F, 0x6D, 0, 0, 0}), ([] {
                  Bytes b = {6, 0x10, 0x6D, 0x01, 0, 0, 0, 0, 5, 9};
                  for (const Bytes& s : {Ucs2Be("Home"), Ucs2Be("+4930123")}) b.insert(b.end(), s.begin(), s.end());
                  return b;
              })());
    Bytes write = {7, 0x11, 0x6D, 0, 0, 0, 0, 0, 1, 4, 0, 0};
    for (const Bytes& s : {Ucs2Be("555")}) write.insert(write.end(), s.begin(), s.end());
    EXPECT_EQ(Ask(write), (Bytes{7, 0x12, 0x6D, 0x01}));
    {
        std::lock_guard<std::mutex> l(g_lock);
        EXPECT_EQ(g_written_number, "555");
        EXPECT_EQ(g_written_alpha, (Bytes{0xFF}));
        EXPECT_EQ(g_requests, (std::vector<std::uint16_t>{SIM_UPL_START, SIM_UPL_PIN_VERIFY, SIM_UPL_PIN_VERIFY,
                                                          SIM_UPL_PIN_UNBLOCK, SIM_UPL_PIN_UNBLOCK,
                                                          SIM_UPL_MSISDN_READ, SIM_UPL_MSISDN_WRITE}));
    }
    EXPECT_EQ(os_sem_count_get(SIM_SYNC_SEMAPHORE), 1);
}

void ClientTask() {
    CM_TaskLoop_Init(kLoopY);
    g_client = fwt::make_obj(&g_client_mem, kClient, 0, nullptr);
    g_client->hook = Keep;
    CM_ComMgr_SetReady(g_client);
    CM_ComMgr_SetSubscriptions(g_client, kClientSubscriptions);
    CM_ComMgr_UpdateSubscriptions();
    Script();
    kt::finish();
    for (;;) CM_TaskLoop_Handle(kLoopY, os_msg_receive());
}

TEST(SrvServicesOnThePhone, PinUnblockAndOwnNumberOverTheRealUpperLayerRequests) {
    kt::Tables t;
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", UplTask, 30, 16, 8);
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", ServerTask, 40, 32, 4);
    t.task(kTaskY, "CLIENT", ClientTask, 50, 32, 4);
    kt::resume_order({SIM_UPL_TASK, SIM_SERVER_TASK, kTaskY});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace srv_phone_test
