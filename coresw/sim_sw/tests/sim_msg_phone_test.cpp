// The messages between the SIM tasks on a running kernel, in a process of
// their own. SIM_UPL_TASK's place first runs the card commands against a
// scripted link layer in SIM_L2_TASK's place (answers, repetition, the
// presence poll), then takes the requests that SIM_SERVER_TASK's place sends
// and answers the synchronous ones. The server's place also posts simple
// events, to itself and to UI_TASK's place, which fills its short queue
// before it runs. Every wait is for a message, bounded by the harness.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "cm_taskloop.h"
#include "kernel_harness.h"
#include "mon_trace_capture.h"
#include "os.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_trace.h"
#include "upl_number.h"

namespace sim_msg_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr SimWord kGo = 1000;
constexpr SimWord kDone = 1001;
constexpr SimWord kUiReady = 1002;

// ---- The scripted link layer ----

std::mutex g_lock;
std::deque<std::uint16_t> g_script;  // answer codes, in order; 2 when empty
std::vector<Bytes> g_records;        // every record it received (280 bytes)

void ScriptAnswers(std::initializer_list<std::uint16_t> codes) {
    std::lock_guard<std::mutex> l(g_lock);
    g_script.assign(codes.begin(), codes.end());
    g_records.clear();
}
std::vector<Bytes> Records() {
    std::lock_guard<std::mutex> l(g_lock);
    return g_records;
}

void LinkTask() {
    for (;;) {
        auto* r = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        std::uint16_t code = SIM_ANS_OK;
        {
            std::lock_guard<std::mutex> l(g_lock);
            g_records.emplace_back(r, r + SIM_L2_RECORD_SIZE);
            if (!g_script.empty()) {
                code = g_script.front();
                g_script.pop_front();
            }
        }
        os_block_dealloc(r);
        auto* a = static_cast<sim_l2_answer_data*>(os_block_alloc(sizeof(sim_l2_answer_data)));
        std::memset(a, 0, sizeof *a);
        a->code = code;
        a->length = 2;
        a->data = a->bytes;
        a->bytes[0] = 0x42;
        os_fastmsg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(a));
    }
}

Bytes Apdu(const Bytes& record) {
    std::uint16_t length;
    std::memcpy(&length, record.data() + 2, 2);
    return Bytes(record.begin() + 5, record.begin() + 5 + length);
}

// The next message of the own fast queue is the presence poll.
void ExpectPresencePoll() {
    os_fastmsg_select();
    const auto* m = reinterpret_cast<const sim_upl_msg*>(os_msg_receive());
    EXPECT_EQ(m->id, SIM_MSG_PRESENCE_POLL);
}

// ---- The upper layer's place ----

void CardCommands() {
    // Neither active nor reachable: nothing goes to the link layer, the
    // answer is 30, the card is marked active and the presence poll queued.
    ScriptAnswers({});
    sim_flags.card_active = 0;
    sim_flags.card_reachable = 0;
    sim_flags.card_ready = 1;
    EXPECT_EQ(sim_cmd_select_df(0x7F20), SIM_ANS_ERROR);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(sim_flags.card_active, 1);
    EXPECT_EQ(sim_flags.card_ready, 0);
    ExpectPresencePoll();

    // A command and its answer.
    ScriptAnswers({SIM_ANS_OK});
    EXPECT_EQ(sim_cmd_select_ef(0x6F07), SIM_ANS_OK);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Apdu(Records()[0]), (Bytes{0xA0, 0xA4, 0, 0, 2, 0x6F, 0x07}));
    EXPECT_EQ(sim_flags.current_ef, 0x6F07);

    // Answer 30 repeats the command once; the second answer counts.
    ScriptAnswers({SIM_ANS_ERROR, SIM_ANS_READ_BINARY});
    void* block = nullptr;
    EXPECT_EQ(sim_cmd_read_binary(0x0102, 9, &block), SIM_ANS_READ_BINARY);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<sim_l2_answer_data*>(block)->bytes[0], 0x42);
    os_block_dealloc(block);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[0], Records()[1]);
    EXPECT_EQ(Apdu(Records()[0]), (Bytes{0xA0, 0xB0, 1, 2, 9}));

    // Twice 30: no third try. No STATUS length known: no presence poll.
    sim_flags.status_length = 0;
    ScriptAnswers({SIM_ANS_ERROR, SIM_ANS_ERROR, SIM_ANS_OK});
    EXPECT_EQ(sim_cmd_read_record(1, 4, 28, nullptr), SIM_ANS_ERROR);
    EXPECT_EQ(Records().size(), 2u);

    // A code is never presented twice: 30 ends the exchange at once; with
    // a STATUS length known the presence poll follows.
    sim_flags.status_length = 0x16;
    sim_flags.card_ready = 1;
    ScriptAnswers({SIM_ANS_ERROR, SIM_ANS_OK});
    EXPECT_EQ(sim_cmd_verify_chv("1234", 1), SIM_ANS_ERROR);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Apdu(Records()[0]), (Bytes{0xA0, 0x20, 0, 1, 8, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sim_flags.card_ready, 0);
    EXPECT_EQ(sim_flags.never_repeat, 0);
    ExpectPresencePoll();
    sim_flags.status_length = 0;

    // The other code commands: CHV numbers, padding, never repeated.
    const struct {
        std::uint16_t (*run)();
        Bytes apdu;
    } codes[] = {
        {[] { return sim_cmd_verify_chv("0000", 2); }, {0xA0, 0x20, 0, 2, 8, '0', '0', '0', '0', 0xFF, 0xFF, 0xFF, 0xFF}},
        {[] { return sim_cmd_change_chv("1111", "22222222", 1); },
         {0xA0, 0x24, 0, 1, 16, '1', '1', '1', '1', 0xFF, 0xFF, 0xFF, 0xFF, '2', '2', '2', '2', '2', '2', '2', '2'}},
        {[] { return sim_cmd_disable_chv1("9"); }, {0xA0, 0x26, 0, 1, 8, '9', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {[] { return sim_cmd_enable_chv1("9"); }, {0xA0, 0x28, 0, 1, 8, '9', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {[] { return sim_cmd_unblock_chv("87654321", "4321", 17); },
         {0xA0, 0x2C, 0, 2, 16, '8', '7', '6', '5', '4', '3', '2', '1', '4', '3', '2', '1', 0xFF, 0xFF, 0xFF, 0xFF}},
        {[] { return sim_cmd_unblock_chv("87654321", "4321", 1); },
         {0xA0, 0x2C, 0, 0, 16, '8', '7', '6', '5', '4', '3', '2', '1', '4', '3', '2', '1', 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : codes) {
        ScriptAnswers({SIM_ANS_ERROR});
        EXPECT_EQ(c.run(), SIM_ANS_ERROR);
        ASSERT_EQ(Records().size(), 1u);
        EXPECT_EQ(Apdu(Records()[0]), c.apdu);
    }

    // TERMINAL PROFILE: P3 from the record's first byte.
    ScriptAnswers({SIM_ANS_OK});
    const std::uint8_t profile[] = {9, 0x5F, 0x67, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x04};
    EXPECT_EQ(sim_cmd_terminal_profile(profile), SIM_ANS_OK);
    EXPECT_EQ(Apdu(Records()[0]), (Bytes{0xA0, 0x10, 0, 0, 9, 0x5F, 0x67, 0xFF, 0xFF, 0, 0, 0, 4, 4}));

    // The number records' card operations are these commands through the
    // exchange: SELECT of a DF or an EF by its id, READ RECORD in absolute
    // mode with the bytes the card sent.
    const UplCardOps ops = upl_card_ops_default();
    upl_card_ops_set(ops);
    upl_selection_reset();
    ScriptAnswers({SIM_ANS_OK, SIM_ANS_OK, SIM_ANS_READ_RECORD});
    EXPECT_EQ(upl_df_select(UPL_DF_TELECOM), UPL_DF_SELECTED);
    EXPECT_EQ(upl_ef_select(UPL_EF_ADN), UPL_EF_SELECTED);
    std::uint8_t record[4] = {};
    std::uint8_t got = 0;
    EXPECT_EQ(ops.read_record(ops.context, 3, sizeof record, record, &got), SIM_ANS_READ_RECORD);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(record[0], 0x42);
    ASSERT_EQ(Records().size(), 3u);
    EXPECT_EQ(Apdu(Records()[0]), (Bytes{0xA0, 0xA4, 0, 0, 2, 0x7F, 0x10}));
    EXPECT_EQ(Apdu(Records()[1]), (Bytes{0xA0, 0xA4, 0, 0, 2, 0x6F, 0x3A}));
    EXPECT_EQ(Apdu(Records()[2]), (Bytes{0xA0, 0xB2, 3, 4, 4}));
    EXPECT_EQ(sim_flags.current_df, UPL_DF_TELECOM);
    EXPECT_EQ(sim_flags.current_ef, UPL_EF_ADN);

    // RUN GSM ALGORITHM and INCREASE record their classes for the link layer.
    ScriptAnswers({SIM_ANS_OK, SIM_ANS_OK});
    const std::uint8_t rand[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    sim_cmd_run_gsm_algorithm(rand);
    EXPECT_EQ(sim_flags.command_class, SIM_CMD_CLASS_GSM_ALGORITHM);
    EXPECT_EQ(sim_flags.expected_length, 12);
    sim_cmd_get_response(nullptr);
    EXPECT_EQ(Apdu(Records()[1]), (Bytes{0xA0, 0xC0, 0, 0, 12}));
    ScriptAnswers({SIM_ANS_OK});
    sim_cmd_increase(0x012345);
    EXPECT_EQ(sim_flags.command_class, SIM_CMD_CLASS_INCREASE);
    EXPECT_EQ(Apdu(Records()[0]), (Bytes{0xA0, 0x32, 0, 0, 3, 0x01, 0x23, 0x45}));

    // An unusable short message record sends nothing.
    ScriptAnswers({});
    sim_sms_pp_record sms{};
    sms.first_octet = 1;
    EXPECT_EQ(sim_cmd_envelope_sms_pp(sms), SIM_SMS_PP_UNUSABLE);
    EXPECT_TRUE(Records().empty());

    // Activation goes to the link layer directly and marks the next
    // command as not to be repeated.
    ScriptAnswers({SIM_ANS_OK});
    EXPECT_EQ(sim_cmd_activate(), SIM_ANS_OK);
    EXPECT_EQ(Records()[0][4], SIM_L2_ACTIVATE);
    EXPECT_EQ(sim_flags.never_repeat, 1);
    sim_flags.never_repeat = 0;
}

std::vector<Bytes> g_requests;  // every request the upper layer's place took

void UplTask() {
    CardCommands();
    os_msg_send_wait(SIM_SERVER_TASK, kGo);
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        const std::uint32_t size = os_block_requested_size(m);
        const std::uint16_t id = reinterpret_cast<sim_upl_msg*>(m)->id;
        {
            std::lock_guard<std::mutex> l(g_lock);
            g_requests.emplace_back(m, m + (size ? size : 2));
        }
        // The synchronous requests: the result written, the sender let go.
        std::uint8_t* result = nullptr;
        if (id == SIM_UPL_FDN_WRITE || id == SIM_UPL_ADN_WRITE) result = reinterpret_cast<sim_upl_record_req*>(m)->result;
        if (id == SIM_UPL_FDN_READ) result = reinterpret_cast<sim_upl_fdn_read_req*>(m)->result;
        if (id == SIM_UPL_ADN_READ) result = reinterpret_cast<sim_upl_adn_read_req*>(m)->result;
        if (result) *result = static_cast<std::uint8_t>(id);
        const bool sync = result || id == SIM_UPL_MSISDN_READ || id == SIM_UPL_SDN_READ;
        os_block_dealloc(m);
        if (sync) sim_sync_release();
    }
}

// ---- The server's place ----

struct Event {
    std::uint16_t word;
    SimWord args[3];
};
std::vector<Event> g_ui_events;

// The simple events of the own queue that are there now.
std::vector<Event> OwnEvents(std::size_t n) {
    std::vector<Event> out;
    while (out.size() < n) {
        auto* e = reinterpret_cast<CM_SimpleEvent*>(os_msg_receive());
        EXPECT_EQ(e->kind, CM_SIMPLE_EVENT_KIND);
        out.push_back({e->word, {e->args[0], e->args[1], e->args[2]}});
        os_block_dealloc(e);
    }
    return out;
}

int Held(std::uint8_t kind) { return kind == 0; }

std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> l(g_lock);
    return g_requests;
}

void ServerTask() {
    mon_capture_begin();
    for (std::uint16_t c : {0x25, 0x28}) mon_capture_component(c, true, true);
    // Both other places are running: the upper layer's, done with the card
    // commands, and the UI task's.
    for (int seen = 0; seen != 3;) {
        const SimWord w = os_msg_receive();
        seen |= w == kGo ? 1 : w == kUiReady ? 2 : 0;
    }
    mon_capture_take();

    // Codes with their terminator: eight digits fill bytes 2 to 10 of 12.
    sim_upl_code_send(SIM_UPL_PIN_VERIFY, "12345678");
    sim_upl_code_change_send(SIM_UPL_PIN_UNBLOCK, "87654321", "1234");
    sim_upl_bytes_send(SIM_UPL_CELL_ITEM_CHANGED, 2, 5);
    sim_upl_data_send(SIM_UPL_APDU, reinterpret_cast<const std::uint8_t*>("ABCDEFGH"), 8);
    // 0x11A9 refused without a message: the meter is not held, or nothing to add.
    EXPECT_EQ(sim_upl_acm_increase_send(1, 5, Held), 0);
    EXPECT_EQ(sim_upl_acm_increase_send(0, 0, Held), 0);
    EXPECT_EQ(sim_upl_acm_increase_send(0, 0x10203, Held), 1);
    const std::vector<Event> refused = OwnEvents(2);
    EXPECT_EQ(refused[0].word, 0x4000 | SIM_EV_ACM_INCREASE);
    EXPECT_EQ(refused[0].args[0], 0x6Au);
    EXPECT_EQ(refused[1].args[0], 0x81u);
    // 0x119C from the data cache through its own senders: only for reason 3
    // with the network data set held, and once until the flag is cleared;
    // the cache's path with byte 2 = 0, CommonGSM's with 1.
    sim_cache_hooks_set(sim_cache_hooks_default());
    sim_cache_reset();
    sim_cache_writeback_done();
    EXPECT_EQ(sim_cache_writeback_request(3), 0);
    SimCacheItems& items = sim_cache_record()->items;
    sim_cache_fill(items.imsi, items.imsi, 0, SIM_VA_SST | SIM_VA_IMSI | SIM_VA_LOCI | SIM_VA_KC | SIM_VA_ACC | SIM_VA_FPLMN,
                   0);
    sim_cache_changed(2);
    sim_cache_changed(3);
    EXPECT_EQ(sim_cache_writeback_request(3), 0);
    sim_cache_writeback_done();
    EXPECT_EQ(sim_cache_writeback_request(2), 0);
    EXPECT_EQ(sim_cache_writeback_request(3), 1);

    // Synchronous requests: nothing sent while the card is not active.
    sim_flags.card_active = 0;
    const std::size_t before = Requests().size();
    sim_number_record record{3, nullptr, nullptr};
    EXPECT_EQ(sim_sync_fdn_write(&record), 0x6A);
    EXPECT_EQ(sim_sync_adn_read(1, nullptr, nullptr, 0), 0x80);
    EXPECT_EQ(sim_sync_msisdn_read(0, nullptr, nullptr), 0x80);
    const std::vector<Event> not_ready = OwnEvents(1);
    EXPECT_EQ(not_ready[0].word, 0x4000 | SIM_EV_MSISDN_READ);
    EXPECT_EQ(not_ready[0].args[0], 0x80u);
    EXPECT_EQ(Requests().size(), before);
    // Active: each waits for the upper layer's result.
    sim_flags.card_active = 1;
    EXPECT_EQ(sim_sync_fdn_write(&record), SIM_UPL_FDN_WRITE & 0xFF);
    EXPECT_EQ(sim_sync_adn_read(1, nullptr, nullptr, 7), SIM_UPL_ADN_READ & 0xFF);
    EXPECT_EQ(sim_sync_fdn_read(1, nullptr, nullptr, 7), SIM_UPL_FDN_READ & 0xFF);
    EXPECT_EQ(sim_sync_sdn_read(4), 0);
    EXPECT_EQ(os_sem_count_get(SIM_SYNC_SEMAPHORE), 1);

    // The requests as the upper layer took them, in order.
    const std::vector<Bytes> got = Requests();
    auto find = [&](std::uint16_t id) -> Bytes {
        for (const Bytes& b : got) {
            if (b[0] == (id & 0xFF) && b[1] == (id >> 8)) return b;
        }
        ADD_FAILURE() << "no request " << id;
        return Bytes(40, 0);
    };
    const Bytes pin = find(SIM_UPL_PIN_VERIFY);
    EXPECT_EQ(pin.size(), 12u);
    EXPECT_EQ(Bytes(pin.begin() + 2, pin.begin() + 11), (Bytes{'1', '2', '3', '4', '5', '6', '7', '8', 0}));
    const Bytes puk = find(SIM_UPL_PIN_UNBLOCK);
    EXPECT_EQ(puk.size(), 20u);
    EXPECT_EQ(Bytes(puk.begin() + 11, puk.begin() + 16), (Bytes{'1', '2', '3', '4', 0}));
    EXPECT_EQ(find(SIM_UPL_CELL_ITEM_CHANGED)[2], 2);
    EXPECT_EQ(find(SIM_UPL_CELL_ITEM_CHANGED)[3], 5);
    const Bytes apdu = find(SIM_UPL_APDU);
    EXPECT_EQ(apdu.size(), 12u);
    EXPECT_EQ(apdu[4], 'A');
    const Bytes acm = find(SIM_UPL_ACM_INCREASE);
    std::uint32_t increment;
    std::memcpy(&increment, acm.data() + 4, 4);
    EXPECT_EQ(increment, 0x10203u);
    Bytes locations;
    for (const Bytes& b : got) {
        if (b[0] == 0x9C && b[1] == 0x11) locations.push_back(b[2]);
    }
    EXPECT_EQ(locations, (Bytes{0, 1}));
    // 0x11BA and 0x11F0 carry their byte and result in swapped places.
    const Bytes adn = find(SIM_UPL_ADN_READ);
    const Bytes fdn = find(SIM_UPL_FDN_READ);
    EXPECT_EQ(adn[offsetof(sim_upl_adn_read_req, value)], 7);
    EXPECT_EQ(fdn[offsetof(sim_upl_fdn_read_req, value)], 7);
    EXPECT_GT(offsetof(sim_upl_adn_read_req, value), offsetof(sim_upl_adn_read_req, result));
    EXPECT_LT(offsetof(sim_upl_fdn_read_req, value), offsetof(sim_upl_fdn_read_req, result));

    // Traces: the request ids (a hit without data, a miss with the id), the
    // posters of component 0x28 before their events.
    const std::vector<MonCaptured> traces = mon_capture_take();
    auto traced = [&](std::uint32_t id) {
        for (const MonCaptured& t : traces) {
            if (t.id == id) return true;
        }
        return false;
    };
    EXPECT_TRUE(traced(0x250000));  // 0x1195
    EXPECT_TRUE(traced(0x25004D));  // 0x121E
    EXPECT_TRUE(traced(0x250034));  // 0x1269 and 0x121D have no row
    EXPECT_TRUE(traced(0x280037));  // the refused 0x11A9's events
    for (const MonCaptured& t : traces) {
        // No trace holds the code digits.
        const std::string data(t.data.begin(), t.data.end());
        EXPECT_EQ(data.find("12345678"), std::string::npos);
    }

    // Events: three arguments in order with the word 0xC000 | id; 0x0773 to
    // the server, 0x0772 to the UI task.
    sim_event_post(sim_event_word(0x0726, 3), 11, 22, 33);
    sim_event_post(sim_event_word(SIM_EV_SMS_RECORD, 2), 5, 6);
    ui_sim_pin_verify_status(0x64);
    sim_card_startup_status(1);
    sim_card_startup_status(0);
    const std::vector<Event> own = OwnEvents(5);
    EXPECT_EQ(own[0].word, 0xC726);
    EXPECT_EQ(own[0].args[0], 11u);
    EXPECT_EQ(own[0].args[1], 22u);
    EXPECT_EQ(own[0].args[2], 33u);
    EXPECT_EQ(own[1].word, 0x8773);
    EXPECT_EQ(own[2].word, 0x4708);
    EXPECT_EQ(own[2].args[0], 0x64u);
    EXPECT_EQ(own[3].word, 0x527B);
    EXPECT_EQ(own[3].args[0], SIM_CARD_STARTUP_OK);
    EXPECT_EQ(own[4].args[0], SIM_CARD_STARTUP_FAILED);
    EXPECT_TRUE([&] {
        for (const MonCaptured& t : mon_capture_take()) {
            if (t.id == 0x280028) return true;
        }
        return false;
    }());

    // The UI task's queue holds 3; it runs only once this task waits. The
    // fourth and fifth events are lost and their blocks freed.
    const std::uint32_t blocks = kt::live_blocks();
    int queued = 0;
    for (int i = 0; i < 5; ++i) queued += sim_event_post(sim_event_word(SIM_EV_SMS_STATUS, 2), i, 0);
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(kt::live_blocks(), blocks + 3);
    os_msg_send_wait(SIM_UI_TASK, kDone);
    for (;;) os_msg_receive();
}

void UiTask() {
    os_msg_send_wait(SIM_SERVER_TASK, kUiReady);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == kDone) break;
        auto* e = reinterpret_cast<CM_SimpleEvent*>(w);
        g_ui_events.push_back({e->word, {e->args[0], e->args[1], e->args[2]}});
        os_block_dealloc(e);
    }
    EXPECT_EQ(g_ui_events.size(), 3u);
    for (std::size_t i = 0; i < g_ui_events.size(); ++i) {
        EXPECT_EQ(g_ui_events[i].word, 0x8772);
        EXPECT_EQ(g_ui_events[i].args[0], i);
    }
    mon_capture_end();
    kt::finish();
    for (;;) os_msg_receive();
}

TEST(SimMessagesOnThePhone, RequestsEventsAndTheCardExchange) {
    kt::Tables t;
    t.task(SIM_UI_TASK, "UI_TASK", UiTask, 60, 4, 2);
    t.task(SIM_UPL_TASK, "SIM_UPL_TASK", UplTask, 30, 16, 8);
    t.task(SIM_L2_TASK, "SIM_L2_TASK", LinkTask, 20, 8, 4);
    t.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", ServerTask, 40, 16, 4);
    kt::resume_order({SIM_L2_TASK, SIM_UPL_TASK, SIM_SERVER_TASK, SIM_UI_TASK});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace

}  // namespace sim_msg_phone_test
