// The toolkit's answers, refresh steps and envelopes through the upper
// layer's message handling against a card of the test's own
// (upl_card_fake.h) behind the real link layer, on a kernel of the test's
// own, each group in a process of its own: the TERMINAL RESPONSE each
// answer request makes and the status the card's answer gives; the
// REFRESH response that waits for both completion bits; POLL INTERVAL's
// clamping; the envelopes with the events that carry their results, call
// control with a modifying answer kept for the next TERMINAL RESPONSE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_atk_decode.h"
#include "upl_atk_envelope.h"
#include "upl_atk_response.h"
#include "sim_l2.h"
#include "upl_atk_etsi_cat.h"
#include "upl_atk_test_bytes.h"
#include "upl_card_fake.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace upl_atk_card_test {

namespace {

using fake::Bytes;

// The command context the answer handlers read through Ctx once Session has set it as the source.
// Command resets it, and the tests also write fields the decoder would otherwise fill. Decoded
// replaces the source with the decoder's own context, so g_ctx plays no part there.
ProactiveCommandContext g_ctx{};
ProactiveCommandContext& Ctx() { return g_ctx; }

using atk_test::Block;
using atk_test::Hex;
using atk_test::HexOf;

// A session with the card running; `services` added to the service table.
void Session(std::initializer_list<unsigned> services = {}) {
    // Starts from a fresh session record and an emptied cache, so that nothing from an earlier
    // group or half of a test decides a result. Calling it again within a group, as CallControl
    // does, is how a test changes the services the card offers.
    upl_session() = UplSession{};
    upl_session().init_level = 1;
    upl_session().df_gsm = UPL_DF_GSM;
    upl_card_ready_set(true);
    upl_card_active_set(true);
    sim_cache_reset();
    // Service n has two bits, set together to 3, at byte (n-1)/4 and shift 2*((n-1)%4). Service 28
    // gives byte 6, shift 6, so 0xC0; service 41 gives byte 10, shift 0, so 0x03. Twelve bytes
    // hold services 1 to 48, and a higher number would write past the array. The base bytes set
    // services 1, 2, 5, 7 and 10, so call control is absent unless a test adds 28.
    std::uint8_t sst[12] = {0x0F, 0x33, 0x0C, 0x00};
    for (const unsigned n : services) sst[(n - 1) / 4] = static_cast<std::uint8_t>(sst[(n - 1) / 4] | 3u << (2 * ((n - 1) % 4)));
    sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
    upl_selection_reset();
    // Set last, so a test that needs another source, such as Decoded, has to set it after calling
    // Session.
    upl_atk_context_source_set(Ctx);
}

// These fields become the first object of the expected responses: tag 81, length 3, number 1, type
// and qualifier, for example 8103012180 for type 21 with qualifier 80. general_result starts at 0,
// which is sent as 030100 unless a test or an answer changes it.
void Command(std::uint8_t type, std::uint8_t qualifier = 0) {
    // The assignment drops the old pointers without freeing them, so a context that still holds
    // blocks has to go through CtxFree first.
    g_ctx = ProactiveCommandContext{};
    g_ctx.details_tag = 0x81;
    g_ctx.command_number = 1;
    g_ctx.command_type = type;
    g_ctx.qualifier = qualifier;
}

// The buffers the context still holds (a test's command is done).
void CtxFree() {
    // The addresses of the members are listed, not their values, so that the loop can null each
    // pointer after freeing its block. A buffer member added to the context belongs here too, or
    // the next Command loses its block.
    std::uint8_t** blocks[] = {&g_ctx.ss_return, &g_ctx.ussd_return, &g_ctx.ss_string, &g_ctx.ussd_string,
                               &g_ctx.text, &g_ctx.default_text, &g_ctx.alpha, &g_ctx.item_list, &g_ctx.address,
                               &g_ctx.tpdu, &g_ctx.capability, &g_ctx.imei, &g_ctx.location_info,
                               &g_ctx.measurement_results, &g_ctx.channel_list, &g_ctx.date_time, &g_ctx.cc_response};
    for (std::uint8_t** b : blocks) {
        if (*b) os_block_dealloc(*b);
        *b = nullptr;
    }
}

// The data of the commands of instruction `ins` the card took.
std::vector<std::string> Sent(std::uint8_t ins) {
    // Takes the fake card's whole list of commands, so a second call sees just what came after the
    // first. Commands of other instructions are dropped by the same call: asking for envelopes
    // also discards a TERMINAL RESPONSE sent in between.
    std::vector<std::string> out;
    for (const fake::Apdu& a : fake::commands_take()) {
        if (a.ins() != ins) continue;
        // The fifth header byte must equal the number of data bytes. That holds for the
        // instructions asked for here, which carry data to the card; GET RESPONSE uses the byte
        // for the length it expects back and is filtered out above.
        EXPECT_EQ(a.header[4], a.data.size());
        out.push_back(HexOf(a.data));
    }
    return out;
}

template <typename T>
T* Request(std::uint16_t id) {
    // The size comes from T, so T must be the message type the handler of `id` reads. The tests
    // pass the message to upl_message_handle and do not touch or free it afterwards.
    return static_cast<T*>(sim_upl_alloc(id, sizeof(T)));
}

// ---- The answers ----

struct Answer {
    // One row of the answer table: the command in progress, the message that answers it, what the
    // card says to the TERMINAL RESPONSE, and what must have been sent and returned.
    const char* name;
    std::uint8_t type, qualifier;
    // A function rather than a ready message, because the message and its blocks are allocated on
    // the test's own kernel, which does not exist yet when the table is initialised.
    void* (*message)();
    Bytes sw;            // the card's answer to the TERMINAL RESPONSE
    const char* sent;    // the response's data (hex), or its start
    std::size_t length;  // 0: `sent` is all of it
    // What upl_message_handle returns, which follows the card's status: in the rows below 91xx
    // gives 1, 9300 gives 2, and both 9000 and 6F00 end the proactive session.
    std::uint16_t result;
};

// For the plain answers the first byte is the general result and the second its additional
// information: 0x20, 0x01 becomes 03022001. Other message ids read the pair in their own way, such
// as item and help request for menu selection.
void* Bytes2(std::uint16_t id, std::uint8_t a, std::uint8_t b) {
    auto* m = Request<sim_upl_byte_req>(id);
    m->bytes[0] = a;
    m->bytes[1] = b;
    return m;
}

// `bytes` fills the message from its first byte, and nothing checks that the list fits. With empty
// data the pointer is left as allocated, which is how the empty GET INPUT text is expressed.
void* Pointer(std::uint16_t id, std::initializer_list<std::uint8_t> bytes, const Bytes& data) {
    auto* m = Request<sim_upl_tr_pointer_req>(id);
    std::copy(bytes.begin(), bytes.end(), m->bytes);
    if (!data.empty()) m->pointer = Block(data);
    return m;
}

// `bytes` goes with the first block and `more` with the second. In the USSD row {0, 126} gives the
// result and the length of the return data, and {0x00, 4} the coding scheme and the length of the
// text.
void* TwoPointers(std::uint16_t id, std::initializer_list<std::uint8_t> bytes, const Bytes& first,
                  std::initializer_list<std::uint8_t> more, const Bytes& second) {
    auto* m = Request<sim_upl_tr_two_pointer_req>(id);
    std::copy(bytes.begin(), bytes.end(), m->bytes);
    std::copy(more.begin(), more.end(), m->more);
    if (!first.empty()) m->first = Block(first);
    if (!second.empty()) m->second = Block(second);
    return m;
}

// Each response starts with nine bytes, the command details and the device identities 02028281,
// and then the result object. Additional information goes out with results such as 0x20 and 0x21
// but not with 0x00: {0x00, 0x07} gives 030100. The USSD row's length is 9, plus 3 for the tag and
// the length 817F, plus 127 for the result byte and 126 data bytes, plus 7 for the text object
// (tag, length, coding scheme, four bytes): 146 in all.
const Answer kAnswers[] = {
    {"display text: screen busy", UPL_ATK_DISPLAY_TEXT, 0x80, [] { return Bytes2(SIM_UPL_TR_60, 0x20, 0x01); },
     {0x91, 0x0A}, "8103012180 02028281 03022001", 0, 1},
    {"set up call: network unable", UPL_ATK_SET_UP_CALL, 0, [] { return Bytes2(SIM_UPL_TR_5C, 0x21, 0x03); },
     {0x90, 0x00}, "8103011000 02028281 03022103", 0, UPL_RC_PROACTIVE_END},
    {"send short message done", UPL_ATK_SEND_SMS, 0, [] { return Bytes2(SIM_UPL_TR_5E, 0x00, 0x07); }, {0x90, 0x00},
     "8103011300 02028281 030100", 0, UPL_RC_PROACTIVE_END},
    {"send ss with its return result", UPL_ATK_SEND_SS, 0,
     [] { return Pointer(SIM_UPL_TR_5D, {0x00, 3}, Hex("a10203")); }, {0x91, 0x10}, "8103011100 02028281 030400a10203",
     0, 1},
    {"send ss refused: the return result is not sent", UPL_ATK_SEND_SS, 0,
     [] { return Pointer(SIM_UPL_TR_5D, {0x30, 3}, Hex("a10203")); }, {0x91, 0x10}, "8103011100 02028281 030130", 0,
     1},
    {"get input with an empty text", UPL_ATK_GET_INPUT, 0, [] { return Pointer(SIM_UPL_TR_62, {0, 0, 0x04, 0}, {}); },
     {0x90, 0x00}, "8103012300 02028281 030100 0d00", 0, UPL_RC_PROACTIVE_END},
    {"get input with a text", UPL_ATK_GET_INPUT, 0,
     [] { return Pointer(SIM_UPL_TR_62, {0, 0, 0x04, 3}, Hex("414243")); }, {0x90, 0x00},
     "8103012300 02028281 030100 0d0404414243", 0, UPL_RC_PROACTIVE_END},
    {"get inkey: no response from the user", UPL_ATK_GET_INKEY, 0,
     [] { return Pointer(SIM_UPL_TR_61, {0x12, 0, 0x04, 1}, Hex("31")); }, {0x90, 0x00},
     "8103012200 02028281 030112", 0, UPL_RC_PROACTIVE_END},
    {"select item 2", UPL_ATK_SELECT_ITEM, 0,
     [] {
         // Just the third byte, the chosen item, is written. The expected result 030100 therefore
         // relies on the other bytes of the allocated message being zero.
         auto* m = Request<sim_upl_byte3_req>(SIM_UPL_TR_63);
         m->bytes[2] = 2;
         return static_cast<void*>(m);
     },
     {0x90, 0x00}, "8103012400 02028281 030100 100102", 0, UPL_RC_PROACTIVE_END},
    {"send ussd with 126 bytes of return data", UPL_ATK_SEND_USSD, 0,
     [] { return TwoPointers(SIM_UPL_TR_67, {0, 126}, Bytes(126, 0x44), {0x00, 4}, Hex("d4f29c0e")); }, {0x6F, 0x00},
     "8103011200 02028281 03817f00 4444", 9 + 3 + 127 + 7, UPL_RC_PROACTIVE_END},
    {"local information: date and time", UPL_ATK_LOCAL_INFO, 3,
     [] { return TwoPointers(SIM_UPL_TR_6C, {0, 7, 0}, Hex("62211031200040"), {}, {}); }, {0x90, 0x00},
     "8103012603 02028281 030100 260762211031200040", 0, UPL_RC_PROACTIVE_END},
    {"local information: no service", UPL_ATK_LOCAL_INFO, 3,
     [] { return TwoPointers(SIM_UPL_TR_6C, {0x20, 7, 0x04}, Hex("62211031200040"), {}, {}); }, {0x90, 0x00},
     "8103012603 02028281 03022004", 0, UPL_RC_PROACTIVE_END},
    {"local information: measurement results and channels", UPL_ATK_LOCAL_INFO, 2,
     [] { return TwoPointers(SIM_UPL_TR_6C, {0, 16}, Bytes(16, 0x3F), {2}, Hex("0040")); }, {0x93, 0x00},
     "8103012602 02028281 030100 1610 3f3f3f3f3f3f3f3f3f3f3f3f3f3f3f3f 1d020040", 0, 2},
};

// Built the same way in both processes: the child writes the capture here and the test reads it
// after the child has ended.
std::string AnswersPcap() { return ::testing::TempDir() + "/atk_card_answers.pcap"; }

// Runs in the child process. Every row goes through the same steps: the command in the context,
// the card's status, the answer message, then a check of the data the card took.
void Answers() {
    Session();
    std::vector<Bytes> bodies;
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.name);
        Command(a.type, a.qualifier);
        // Present in every row, so the set up call row can show that its response releases the
        // block and clears the pointer. In the other rows CtxFree releases whatever is left.
        g_ctx.capability = Block(Hex("0203"));
        // Forced before the message is handled, because the TERMINAL RESPONSE goes to the card
        // inside upl_message_handle and its status decides the return value.
        fake::force(SIM_INS_TERMINAL_RESPONSE, a.sw);
        EXPECT_EQ(upl_message_handle(a.message()), a.result);
        const auto sent = Sent(SIM_INS_TERMINAL_RESPONSE);
        ASSERT_EQ(sent.size(), 1u);
        // Converting to bytes and back removes the spaces that make the table readable, as the
        // data from Sent has none.
        const std::string want = HexOf(Hex(a.sent));
        if (a.length) {
            // The length counts bytes and the string has two characters for each, so 146 bytes are
            // 292 characters. Here `sent` is compared just as a prefix.
            EXPECT_EQ(sent[0].size(), 2 * a.length);
            EXPECT_EQ(sent[0].substr(0, want.size()), want);
        } else {
            EXPECT_EQ(sent[0], want);
        }
        if (a.type == UPL_ATK_SET_UP_CALL) EXPECT_EQ(g_ctx.capability, nullptr);
        CtxFree();
        // Events are not checked in this group; taking them keeps them from piling up over the
        // rows.
        fake::events_take();
        // Kept in table order, since the test later pairs the capture's row i with kAnswers[i].
        bodies.push_back(Hex(sent[0]));
    }
    // For tshark, run by the test after this process.
    EXPECT_TRUE(etsi_cat::pcap_write(AnswersPcap(), bodies));
    // An answer while the card is not active is not run; its buffers go.
    upl_card_active_set(false);
    // No status is forced here because no command may reach the card. The message still carries
    // two blocks, which the handler has to accept although it sends nothing.
    Command(UPL_ATK_SEND_USSD);
    EXPECT_EQ(upl_message_handle(TwoPointers(SIM_UPL_TR_67, {0, 3}, Hex("313233"), {0x00, 1}, Hex("41"))),
              UPL_RC_DONE);
    EXPECT_TRUE(Sent(SIM_INS_TERMINAL_RESPONSE).empty());
    // Without a context an answer is dropped.
    upl_card_active_set(true);
    upl_atk_context_source_set(nullptr);
    EXPECT_EQ(upl_message_handle(Pointer(SIM_UPL_TR_5D, {0x00, 3}, Hex("a10203"))), UPL_RC_DONE);
    EXPECT_TRUE(Sent(SIM_INS_TERMINAL_RESPONSE).empty());
    // Restores the source that Session had set.
    upl_atk_context_source_set(Ctx);
}

TEST(UplAtkCard, AnswersBecomeTerminalResponses) {
    // Removes a capture left by an earlier run, so that the rows read below can come just from
    // this run's child process.
    std::remove(AnswersPcap().c_str());
    // The comparison with the card comes first and does not depend on tshark: without the tool,
    // the byte checks of the child still count and the dissection alone is skipped.
    ASSERT_EQ(fake::run(Answers), 0);
    if (!etsi_cat::tshark_available()) GTEST_SKIP() << "tshark not installed";
    // What etsi_cat reads in the responses the card took: the command
    // details and device identities, and the result of the row.
    const auto rows = etsi_cat::fields(AnswersPcap(), {"etsi_cat.comp_tlv.cmd_type", "etsi_cat.comp_tlv.cmd_qual",
                                                       "etsi_cat.comp_tlv.src_dev", "etsi_cat.comp_tlv.dst_dev",
                                                       "etsi_cat.comp_tlv.result", "_ws.malformed",
                                                       // the qualifier's field of these command types
                                                       "etsi_cat.comp_tlv.cmd_qual.send_short_msg",
                                                       "etsi_cat.comp_tlv.cmd_qual.loci"});
    ASSERT_EQ(rows.size(), std::size(kAnswers));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Answer& a = kAnswers[i];
        SCOPED_TRACE(a.name);
        // Bytes 0 to 8 are details and identities, byte 9 the result tag and byte 10 its length,
        // so the result is at 11. A two-byte length moves it by one: in the USSD row byte 10 is
        // 0x81, byte 11 is 0x7F and the result is at 12.
        const Bytes sent = Hex(a.sent);
        char type[8], result[8];
        std::snprintf(type, sizeof type, "0x%02x", a.type);
        // The result object after the nine bytes of details and identities.
        std::snprintf(result, sizeof result, "0x%02x", sent[10] == 0x81 ? sent[12] : sent[11]);
        EXPECT_EQ(rows[i][0], type);
        // Depending on the command type, the dissector puts the qualifier in the general field or
        // in one of the two specific ones. Joining the three columns finds it in whichever is
        // filled. The check for an empty string must stop the test, because stoul throws on one.
        const std::string q = rows[i][1] + rows[i][6] + rows[i][7];
        ASSERT_FALSE(q.empty());
        // A field that occurs several times is printed with '|' between its values, so just the
        // first is read. Without a '|' the whole string is taken. Base 0 lets stoul accept the 0x
        // prefix.
        EXPECT_EQ(std::stoul(q.substr(0, q.find('|')), nullptr, 0), a.qualifier);
        EXPECT_EQ(rows[i][2], "0x82");
        EXPECT_EQ(rows[i][3], "0x81");
        // Compares the first four characters, such as 0x20, because more text can follow the first
        // value in the column.
        EXPECT_EQ(rows[i][4].substr(0, 4), result);
        EXPECT_EQ(rows[i][5], "");
    }
}

// ---- REFRESH ----

fake::Event E(std::uint16_t id, std::uintptr_t a1 = 0) { return {id, a1, 0}; }

void Refresh() {
    Session();
    // The user side accepts: the mode goes to the server, nothing to the card.
    struct Mode {
        // What the decoder would leave in the context, and the mode number the server must be
        // told.
        std::uint8_t qualifier, full;
        std::uintptr_t mode;
    };
    // The mode is not the qualifier: 1 gives mode 0, 2 gives mode 2 and 4 gives mode 1. An
    // accepted refresh is not answered at this point, so the card must have taken no TERMINAL
    // RESPONSE.
    for (const Mode& m : {Mode{1, 0, 0}, Mode{2, 1, 2}, Mode{4, 1, 1}}) {
        Command(UPL_ATK_REFRESH, m.qualifier);
        g_ctx.full_init = m.full;
        EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TOOLKIT_1B, 1, 0)), UPL_RC_DONE);
        EXPECT_EQ(fake::events_take(), std::vector<fake::Event>{E(UPL_ATK_EV_REFRESH_MODE, m.mode)});
        EXPECT_TRUE(Sent(SIM_INS_TERMINAL_RESPONSE).empty());
    }
    // The user side refuses: 0x20 with its reason, the session ends.
    Command(UPL_ATK_REFRESH, 1);
    // Set beforehand so that the check at the end of this step shows the refusal clearing it.
    upl_file_change_refresh_set(true);
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
    // The second byte is the reason and is sent unchanged as additional information. The handler
    // returns UPL_RC_DONE although the card ended the session; the end is reported by the event
    // instead.
    EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TOOLKIT_1B, 0, 0x05)), UPL_RC_DONE);
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE), std::vector<std::string>{"810301010102028281" "03022005"});
    EXPECT_EQ(fake::events_take(), std::vector<fake::Event>{E(SIM_EV_PROACTIVE_SESSION_END)});
    EXPECT_FALSE(upl_file_change_refresh_pending());
    // The network side's step fails: 0x20 0x02.
    Command(UPL_ATK_REFRESH, 1);
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
    // Both message bytes are 0, so the additional information 0x02 in the response comes from the
    // handler and not from the sender.
    EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TOOLKIT_BYTE, 0, 0)), UPL_RC_DONE);
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE), std::vector<std::string>{"810301010102028281" "03022002"});
    EXPECT_EQ(fake::events_take(), std::vector<fake::Event>{E(SIM_EV_PROACTIVE_SESSION_END)});

    // A file change: the response goes only with both completion bits in,
    // whichever comes first, with the result the decoder left.
    for (const bool phonebook_first : {false, true}) {
        // With the phonebook first, its bit arrives, is repeated without effect, and the reading's
        // bit completes the pair. In the other order the reading's bit comes first, a call with no
        // bit changes nothing, and the phonebook's message completes it.
        SCOPED_TRACE(phonebook_first);
        Command(UPL_ATK_REFRESH, 1);
        g_ctx.general_result = UPL_ATK_REFRESH_EFS_READ;
        upl_file_change_refresh_set(true);
        // The first byte 1 says the network side's step succeeded. For this qualifier that makes
        // the response pending, and from then on the completion bits count.
        EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TOOLKIT_BYTE, 1, 0)), UPL_RC_DONE);
        EXPECT_EQ(upl_refresh_state().pending, 1);
        if (phonebook_first) {
            EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TR_6F, 0, 0)), UPL_RC_DONE);
        } else {
            EXPECT_EQ(upl_refresh_progress(UPL_REFRESH_READ_DONE), UPL_RC_DONE);
        }
        // One bit delivered twice, or no bit at all, must not count as completion, so the response
        // and the events are still absent below.
        EXPECT_EQ(upl_refresh_progress(phonebook_first ? UPL_REFRESH_PHONEBOOK_READY : 0), UPL_RC_DONE);
        EXPECT_TRUE(Sent(SIM_INS_TERMINAL_RESPONSE).empty());
        EXPECT_TRUE(fake::events_take().empty());
        // Forced just before the completing step, because that call sends the response itself. The
        // session end event expected below depends on this status.
        fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
        if (phonebook_first) {
            EXPECT_EQ(upl_refresh_progress(UPL_REFRESH_READ_DONE), UPL_RC_DONE);
        } else {
            EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TR_6F, 0, 0)), UPL_RC_DONE);
        }
        EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE), std::vector<std::string>{"810301010102028281" "030103"});
        EXPECT_EQ(fake::events_take(), std::vector<fake::Event>{E(SIM_EV_PROACTIVE_SESSION_END)});
        EXPECT_EQ(upl_refresh_state().pending, 0);
        EXPECT_FALSE(upl_file_change_refresh_pending());
        // Later bits change nothing.
        EXPECT_EQ(upl_refresh_progress(UPL_REFRESH_READ_DONE | UPL_REFRESH_PHONEBOOK_READY), UPL_RC_DONE);
        EXPECT_TRUE(Sent(SIM_INS_TERMINAL_RESPONSE).empty());
    }
    // A card reset is never answered.
    Command(UPL_ATK_REFRESH, 4);
    // With qualifier 4 the same success message leaves nothing pending, so both completion bits
    // arriving afterwards have nothing to release.
    EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TOOLKIT_BYTE, 1, 0)), UPL_RC_DONE);
    EXPECT_EQ(upl_refresh_state().pending, 0);
    EXPECT_EQ(upl_refresh_progress(UPL_REFRESH_READ_DONE | UPL_REFRESH_PHONEBOOK_READY), UPL_RC_DONE);
    EXPECT_TRUE(Sent(SIM_INS_TERMINAL_RESPONSE).empty());
    EXPECT_TRUE(fake::events_take().empty());
}

TEST(UplAtkCard, RefreshResponseWaitsForTheReadingAndThePhonebook) { EXPECT_EQ(fake::run(Refresh), 0); }

// ---- POLL INTERVAL and POLLING OFF ----

void PollInterval() {
    Session();
    // The first three values are the request as decoded, the next three what the context must hold
    // afterwards for the response.
    struct Case {
        std::uint8_t result, unit, interval;
        std::uint8_t answered_result, answered_unit, answered_interval;
        std::uint16_t ticks;  // the toolkit's poll interval afterwards
    };
    // Seconds (unit 1) are held between 10 and 25, tenths of a second (unit 2) between 100 and
    // 250, so both span the same time. A second is 200 ticks: 3 becomes 10 and 2000 ticks, 40
    // becomes 25 and 5000, and 150 tenths give 3000. A request in minutes becomes 25 seconds. The
    // unknown unit 3 is answered 0x32, and a command that already has result 0x32 is left as it
    // is; both keep the old period of 1234.
    const Case cases[] = {
        {0, 1, 3, 0, 1, 10, 2000},    {0, 1, 10, 0, 1, 10, 2000},   {0, 1, 25, 0, 1, 25, 5000},
        {0, 1, 40, 0, 1, 25, 5000},   {1, 1, 20, 1, 1, 20, 4000},   {0, 2, 99, 0, 2, 100, 2000},
        {0, 2, 251, 0, 2, 250, 5000}, {0, 2, 150, 0, 2, 150, 3000}, {0, 0, 1, 0, 1, 25, 5000},
        {0, 3, 10, 0x32, 3, 10, 1234}, {0x32, 1, 10, 0x32, 1, 10, 1234},
    };
    for (const Case& c : cases) {
        // Unit and interval in one number: unit 2 with 251 shows as 2251. The results are not part
        // of it, so the two rows of unit 1 with 10 both show as 1010.
        SCOPED_TRACE(static_cast<int>(c.unit) * 1000 + c.interval);
        // A period that no accepted row produces, so a row that must not set one is told apart
        // from a row that does.
        upl_poll_period_set(1234, UPL_POLL_KIND_TOOLKIT);
        Command(UPL_ATK_POLL_INTERVAL);
        g_ctx.general_result = c.result;
        g_ctx.duration_present = 1;
        g_ctx.duration_unit = c.unit;
        g_ctx.duration_interval = c.interval;
        upl_poll_interval_apply(g_ctx);
        EXPECT_EQ(g_ctx.general_result, c.answered_result);
        EXPECT_EQ(g_ctx.duration_unit, c.answered_unit);
        EXPECT_EQ(g_ctx.duration_interval, c.answered_interval);
        EXPECT_EQ(upl_poll_period_toolkit(), c.ticks);
    }
    // 3 seconds are answered 04 02 01 0A.
    Command(UPL_ATK_POLL_INTERVAL);
    // duration_present stays 0 here, unlike in the table, and the duration object is still
    // expected. The adjusted 10 seconds go out as 0x0A.
    g_ctx.duration_unit = 1;
    g_ctx.duration_interval = 3;
    upl_poll_interval_apply(g_ctx);
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
    EXPECT_EQ(upl_terminal_response_send(g_ctx), UPL_RC_PROACTIVE_END);
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE), std::vector<std::string>{"810301030002028281" "030100" "0402010a"});
    // POLLING OFF: back to the default, unless refused.
    Command(UPL_ATK_POLLING_OFF);
    // The period is 2000 from the 3 second request above. A refused POLLING OFF must leave it
    // there, while result 0x01 counts as performed and restores the default.
    g_ctx.general_result = 0x32;
    upl_polling_off_apply(g_ctx);
    EXPECT_EQ(upl_poll_period_toolkit(), 2000);
    g_ctx.general_result = 0x01;
    upl_polling_off_apply(g_ctx);
    EXPECT_EQ(upl_poll_period_toolkit(), UPL_POLL_DEFAULT);
}

TEST(UplAtkCard, PollIntervalClampedAndPollingOff) { EXPECT_EQ(fake::run(PollInterval), 0); }

// ---- Envelopes ----

// Takes the one event with a record of `id` and hands its record over.
template <typename T>
T* Record(std::uint16_t id) {
    // The record passes to the caller, who has to free it by the way its type needs:
    // os_block_dealloc for the SMS-PP result, upl_call_control_result_free for call control.
    const auto events = fake::events_take();
    EXPECT_EQ(events.size(), 1u);
    // The id is checked before the cast, since a1 of another event need not be a pointer to T. The
    // function returns a value, so it reports failures and gives null instead of using ASSERT, and
    // callers check for null before reading the record.
    if (events.size() != 1 || events[0].id != id) {
        ADD_FAILURE() << "no event " << id;
        return nullptr;
    }
    return reinterpret_cast<T*>(events[0].a1);
}

void Envelopes() {
    Session();
    // Menu selection: D3 with the item and the help request.
    fake::force(SIM_INS_ENVELOPE, {0x90, 0x00});
    // The bytes are the item and the help request. The envelope's length is 4 for the identities
    // and 3 for the item, plus 2 for the help object 1500 when asked for: 09 here and 07 in the
    // next one. Status 9000 ends the session, while 9112 gives SIM_ANS_OK.
    EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TR_65, 2, 1)), UPL_RC_PROACTIVE_END);
    EXPECT_EQ(Sent(SIM_INS_ENVELOPE), std::vector<std::string>{"d30902020181100102" "1500"});
    fake::force(SIM_INS_ENVELOPE, {0x91, 0x12});
    EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TR_65, 7, 0)), SIM_ANS_OK);
    EXPECT_EQ(Sent(SIM_INS_ENVELOPE), std::vector<std::string>{"d30702020181100107"});
    // Discards what the menu selections may have raised, because the next steps compare the
    // complete list of events.
    fake::events_take();

    // Cell broadcast: the 88-byte page in D2; the result event.
    for (const bool good : {true, false}) {
        // The six head bytes start at 0xA0 and the body counts from 0, so a byte out of place or a
        // gap between the two parts shows in the prefix a0a1a2a3a4a50001.
        auto* m = Request<sim_upl_sms_tr_req>(SIM_UPL_TR_66);
        for (std::size_t i = 0; i < sizeof m->head; ++i) m->head[i] = static_cast<std::uint8_t>(0xA0 + i);
        for (std::size_t i = 0; i < sizeof m->body; ++i) m->body[i] = static_cast<std::uint8_t>(i);
        fake::force(SIM_INS_ENVELOPE, good ? Bytes{0x90, 0x00} : Bytes{0x6F, 0x00});
        upl_message_handle(m);
        const auto sent = Sent(SIM_INS_ENVELOPE);
        ASSERT_EQ(sent.size(), 1u);
        // 96 bytes: tag and length, then 0x5E = 94 for the identities (4), the tag and length 0C58
        // (2) and the page of 88. The prefix compared below covers the first 16.
        EXPECT_EQ(sent[0].size(), 2u * 96);
        EXPECT_EQ(sent[0].substr(0, 32), "d25e020283810c58a0a1a2a3a4a50001");
        EXPECT_EQ(fake::events_take(), std::vector<fake::Event>{E(UPL_ATK_EV_CB_DOWNLOAD, good ? 1 : 0)});
    }

    // SMS-PP download: the outcome and the card's data by its answer.
    struct Sms {
        const char* name;
        Bytes sw;
        Bytes data;  // what GET RESPONSE gives
        std::uint8_t outcome;
        const char* kept;
    };
    // 9Fxx announces response data after success and 9Exx after a download error. The outcome
    // depends on whether GET RESPONSE then delivers: 9E02 with two bytes is an error with data,
    // while 9E02 without them is a plain failure.
    const Sms sms[] = {
        {"done", {0x90, 0x00}, {}, UPL_SMS_PP_DONE, ""},
        {"busy", {0x93, 0x00}, {}, UPL_SMS_PP_BUSY, ""},
        {"done with data", {0x9F, 0x03}, {0x01, 0x02, 0x03}, UPL_SMS_PP_DONE, "010203"},
        {"a download error with data", {0x9E, 0x02}, {0xAB, 0xCD}, UPL_SMS_PP_ERROR_DATA, "abcd"},
        {"a download error whose data do not come", {0x9E, 0x02}, {}, UPL_SMS_PP_FAILED, ""},
        {"failed", {0x6F, 0x00}, {}, UPL_SMS_PP_FAILED, ""},
    };
    for (const Sms& s : sms) {
        SCOPED_TRACE(s.name);
        auto* m = Request<sim_upl_data_req<254>>(SIM_UPL_SMS_PP);
        // Starts from zero, so fields not set below, the service centre's address and the time
        // stamp among them, stay zero. The record is then copied to the start of the message's 254
        // data bytes.
        sim_sms_pp_record r{};
        r.oa_digits = 4;
        r.oa_type = 0x81;
        r.oa[0] = 0x21;
        r.oa[1] = 0x43;
        r.pid = 0x7F;
        r.dcs = 0xF6;
        r.udl = 2;
        r.ud[0] = 0x11;
        r.ud[1] = 0x22;
        std::memcpy(m->data, &r, sizeof r);
        fake::force(SIM_INS_ENVELOPE, s.sw);
        // GET RESPONSE has to be prepared before the message is handled. A 9E status without data
        // gets a failing GET RESPONSE; the other rows without data have a status that announces
        // none.
        if (!s.data.empty()) fake::response_set(s.data);
        else if (s.sw[0] == 0x9E) fake::force(SIM_INS_GET_RESPONSE, {0x6F, 0x00});
        // The return value is UPL_RC_DONE whatever the card said, so the outcome can be read just
        // from the event's record.
        EXPECT_EQ(upl_message_handle(m), UPL_RC_DONE);
        const auto sent = Sent(SIM_INS_ENVELOPE);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].substr(0, 2), "d1");
        UplSmsPpResult* result = Record<UplSmsPpResult>(UPL_ATK_EV_SMS_PP_RESULT);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->outcome, s.outcome);
        EXPECT_EQ(HexOf(Bytes(result->data, result->data + result->length)), s.kept);
        os_block_dealloc(result);
    }
}

TEST(UplAtkCard, EnvelopesOfMenuSelectionCellBroadcastAndSmsPp) { EXPECT_EQ(fake::run(Envelopes), 0); }

// ---- Call control ----

void* CcRequest(std::uint8_t type, const Bytes& value, bool keep) {
    // The three blocks belong to the message and are not freed by the caller. The value, the
    // capability parameters 0460 and the location appear in the expected envelope; the block of
    // `second` does not.
    auto* m = Request<sim_upl_call_control_req>(SIM_UPL_CALL_CONTROL);
    m->request.value = Block(value);
    m->request.value_length = static_cast<std::uint8_t>(value.size());
    m->request.second = Block({0x01});
    m->request.ccp1 = Block({0x04, 0x60});
    m->request.ccp1_present = 1;
    m->request.ccp1_length = 2;
    const std::uint8_t location[7] = {0x62, 0xF2, 0x10, 0x00, 0x01, 0x00, 0x2A};
    std::memcpy(m->request.location, location, 7);
    m->request.type = type;
    // Says whether an answer of the card that changes the kind of request is kept in the command
    // context for the next TERMINAL RESPONSE.
    m->request.keep = keep ? 1 : 0;
    return m;
}

bool g_ss_parsed = true;

void CallControl() {
    UplCallControlCalls calls;
    // Coding scheme 0x0F, the first byte of both USSD strings below, is reported as alphabet 0 and
    // any other value as 4.
    calls.dcs_alphabet = [](std::uint8_t dcs) -> std::uint8_t { return dcs == 0x0F ? 0 : 4; };
    calls.dial_string_parsed = [](const char*) { return g_ss_parsed; };
    upl_call_control_calls_set(calls);
    // The type byte 81 and then the digits with the low half of each byte first: 10 32 is 0123.
    const Bytes number = Hex("81 10 32");

    // Without call control on the card: allowed, nothing sent.
    Session();
    // Session adds no services here, so service 28 is missing and the request is allowed without
    // an envelope. The record's value stays null because the card changed nothing.
    EXPECT_EQ(upl_message_handle(CcRequest(UPL_CC_ADDRESS, number, false)), UPL_RC_DONE);
    EXPECT_TRUE(Sent(SIM_INS_ENVELOPE).empty());
    UplCallControlResult* r = Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, UPL_CC_ALLOWED);
    EXPECT_EQ(r->value, nullptr);
    upl_call_control_result_free(r);
    // The request as the SIM server sends it: the whole record arrives.
    UplCallControlRequest sent_record{};
    // The message carries the record byte for byte, so the pointer itself travels and the block is
    // not duplicated: the address is compared below. After the send the block belongs to the
    // receiver.
    sent_record.value = Block(number);
    sent_record.value_length = 3;
    sent_record.type = UPL_CC_ADDRESS;
    sent_record.keep = 1;
    sent_record.location[6] = 0x2A;
    ASSERT_EQ(sim_upl_data_send(SIM_UPL_CALL_CONTROL, reinterpret_cast<const std::uint8_t*>(&sent_record),
                                sizeof sent_record),
              1);
    // The message was sent to the queue of the task running this test, so it is received here and
    // handed on by hand. The last location byte and the keep flag, which no shorter copy would
    // bring across, show that the record was not cut.
    auto* arrived = reinterpret_cast<sim_upl_call_control_req*>(os_msg_receive());
    ASSERT_EQ(arrived->id, SIM_UPL_CALL_CONTROL);
    EXPECT_EQ(arrived->request.value, sent_record.value);
    EXPECT_EQ(arrived->request.location[6], 0x2A);
    EXPECT_EQ(arrived->request.keep, 1);
    EXPECT_EQ(upl_message_handle(arrived), UPL_RC_DONE);
    upl_call_control_result_free(Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL));

    Session({28});
    struct Case {
        const char* name;
        Bytes sw;
        Bytes data;       // what GET RESPONSE gives, or the answer it gets when it has none
        Bytes get_sw;
        std::uint8_t outcome;
        std::uint8_t kind;
        std::uint8_t pending;
        std::uint16_t code;
    };
    // 9Fxx makes the upper layer fetch the answer, whose first byte is the card's decision. In the
    // modified row 02 is followed by length 05 and the address object 0603912143. The unreadable
    // row promises five bytes and brings one. It and the lost response have the same outcome but
    // different return codes, as just the former completed GET RESPONSE.
    const Case cases[] = {
        {"allowed", {0x90, 0x00}, {}, {}, UPL_CC_ALLOWED, UPL_CC_KIND_ADDRESS, 0, SIM_ANS_OK},
        {"allowed, a command waits", {0x91, 0x20}, {}, {}, UPL_CC_ALLOWED, UPL_CC_KIND_ADDRESS, 1, SIM_ANS_OK},
        {"busy", {0x93, 0x00}, {}, {}, UPL_CC_BUSY, 0, 0, SIM_ANS_TOOLKIT_BUSY},
        {"not allowed", {0x9F, 0x02}, {0x01, 0x00}, {}, UPL_CC_NOT_ALLOWED, UPL_CC_KIND_ADDRESS, 0, SIM_ANS_OK},
        {"modified number", {0x9F, 0x07}, Hex("02 05 06 03 91 21 43"), {}, UPL_CC_MODIFIED, UPL_CC_KIND_ADDRESS, 0,
         SIM_ANS_OK},
        {"response lost", {0x9F, 0x07}, {}, {0x6F, 0x00}, UPL_CC_FAILED, 0, 0, UPL_RC_DONE},
        {"unreadable response", {0x9F, 0x03}, Hex("02 05 06"), {}, UPL_CC_FAILED, 0, 0, SIM_ANS_OK},
        {"error", {0x6F, 0x00}, {}, {}, UPL_CC_FAILED, 0, 0, SIM_ANS_TECHNICAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the context for each row, so cc_modified can be non-zero afterwards only because
        // of this row's request.
        Command(UPL_ATK_SET_UP_CALL);
        fake::force(SIM_INS_ENVELOPE, c.sw);
        if (!c.data.empty()) fake::response_set(c.data);
        if (!c.get_sw.empty()) fake::force(SIM_INS_GET_RESPONSE, c.get_sw);
        EXPECT_EQ(upl_message_handle(CcRequest(UPL_CC_ADDRESS, number, true)), c.code);
        // The request is the same in each row, so the envelope is too. Its length 0x16 is 22:
        // identities 4, address 5, capability parameters 4 and location 9.
        EXPECT_EQ(Sent(SIM_INS_ENVELOPE),
                  std::vector<std::string>{"d41602028281" "0603811032" "07020460" "130762f2100001002a"});
        r = Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->outcome, c.outcome);
        EXPECT_EQ(r->value_kind, c.kind);
        EXPECT_EQ(r->proactive_pending, c.pending);
        // The same kind as requested: nothing kept.
        EXPECT_EQ(g_ctx.cc_modified, 0);
        upl_call_control_result_free(r);
    }

    // A set-up the card changes into an SS string, kept for the response:
    // the next TERMINAL RESPONSE starts with the call control result and
    // the card's objects.
    Command(UPL_ATK_SET_UP_CALL);
    fake::force(SIM_INS_ENVELOPE, {0x9F, 0x08});
    // Decision 02, length 6, then the SS object 0904: the type byte FF and the digits 1A 00 FB,
    // which read *100# with F as filler. An address was asked about and an SS string comes back,
    // and this change of kind is what makes the context keep it.
    fake::response_set(Hex("02 06 09 04 ff 1a 00 fb"));
    EXPECT_EQ(upl_message_handle(CcRequest(UPL_CC_ADDRESS, number, true)), SIM_ANS_OK);
    Sent(SIM_INS_ENVELOPE);
    r = Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, UPL_CC_MODIFIED);
    EXPECT_EQ(r->value_kind, UPL_CC_KIND_SS);
    EXPECT_EQ(r->ton_npi, 0xFF);
    // The event's record is freed before the response is sent, and the card's objects still appear
    // in it, so the context must hold a copy of its own.
    upl_call_control_result_free(r);
    EXPECT_EQ(g_ctx.cc_modified, 1);
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
    EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TR_5C, 0x00, 0x00)), UPL_RC_PROACTIVE_END);
    // Two result objects: 030105 for the modification by call control, followed by object 27 with
    // the card's six bytes, and then 030100 for the call itself. Sending releases the kept bytes,
    // hence the null check below.
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE),
              std::vector<std::string>{"810301100002028281" "030105" "27060904ff1a00fb" "030100"});
    EXPECT_EQ(g_ctx.cc_response, nullptr);
    CtxFree();

    // The same without the keep flag: nothing kept.
    Command(UPL_ATK_SET_UP_CALL);
    // The card's answer is the same as above and just the keep flag differs, so the flag alone
    // decides that the context stays untouched.
    fake::force(SIM_INS_ENVELOPE, {0x9F, 0x08});
    fake::response_set(Hex("02 06 09 04 ff 1a 00 fb"));
    upl_message_handle(CcRequest(UPL_CC_ADDRESS, number, false));
    Sent(SIM_INS_ENVELOPE);
    upl_call_control_result_free(Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL));
    EXPECT_EQ(g_ctx.cc_modified, 0);
    EXPECT_EQ(g_ctx.cc_response, nullptr);

    // A USSD string of dial digits on a card without USSD in call control
    // goes as an SS string; any other USSD string is refused unsent.
    const Bytes star100 = Hex("0f aa 18 0c 36 02");  // "*100#"
    // Service 41 is not in this session, so the string cannot go as USSD. The coding scheme byte
    // is dropped, the packed text is unpacked and its characters are written as dial digits.
    fake::force(SIM_INS_ENVELOPE, {0x90, 0x00});
    upl_message_handle(CcRequest(UPL_CC_USSD_STRING, star100, false));
    auto sent = Sent(SIM_INS_ENVELOPE);
    ASSERT_EQ(sent.size(), 1u);
    // Twelve characters skip the tag, the length and the identities. The type byte at characters
    // 16 and 17 is left unchecked, and the digits 1A00FB follow it. The result's kind is SS as
    // well, since that is what the card was asked about.
    EXPECT_EQ(sent[0].substr(12, 4), "0904");
    EXPECT_EQ(sent[0].substr(18, 6), "1a00fb");
    r = Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, UPL_CC_ALLOWED);
    EXPECT_EQ(r->value_kind, UPL_CC_KIND_SS);
    upl_call_control_result_free(r);
    const Bytes hello = Hex("0f c8 32 9b fd 06");  // "Hello"
    // The dial string hook still answers true, so the refusal comes from the letters. No status is
    // forced because no envelope may be sent.
    EXPECT_EQ(upl_message_handle(CcRequest(UPL_CC_USSD_STRING, hello, false)), UPL_RC_DONE);
    EXPECT_TRUE(Sent(SIM_INS_ENVELOPE).empty());
    r = Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->outcome, UPL_CC_USSD_REFUSED);
    upl_call_control_result_free(r);
    // With USSD in call control the string goes as it is.
    Session({28, 41});
    fake::force(SIM_INS_ENVELOPE, {0x90, 0x00});
    upl_message_handle(CcRequest(UPL_CC_USSD_STRING, hello, false));
    sent = Sent(SIM_INS_ENVELOPE);
    ASSERT_EQ(sent.size(), 1u);
    // Object 0A with length 6 holds the coding scheme 0F and the five packed bytes unchanged, in
    // contrast to the conversion above.
    EXPECT_EQ(sent[0].substr(12, 16), "0a060fc8329bfd06");
    upl_call_control_result_free(Record<UplCallControlResult>(UPL_ATK_EV_CALL_CONTROL));
    // Takes the hooks out again.
    upl_call_control_calls_set({});
}

TEST(UplAtkCard, CallControlBySimAndTheKeptResponse) { EXPECT_EQ(fake::run(CallControl), 0); }

}  // namespace

// ---- With the decoder ----

namespace {

// Fetches `command` as the link layer's notice makes the task do.
std::uint16_t Fetch(const Bytes& command) {
    // The card must hold the command before the notice is handled, because the handler fetches it
    // at once. The length in the notice is a single byte and has to match the command the card
    // will give.
    fake::card().proactive = command;
    auto* m = static_cast<sim_l2_proactive_msg*>(sim_upl_alloc(SIM_MSG_PROACTIVE_FETCH, sizeof(sim_l2_proactive_msg)));
    m->length = static_cast<std::uint8_t>(command.size());
    return upl_message_handle(m);
}

void Decoded() {
    Session();
    upl_service_state()->phase = UPL_PHASE_2PLUS;
    // The responder lets the decoder answer by itself the commands that need no user. The context
    // source is switched to the decoder's context, so that answers arriving later find the command
    // that was fetched; this has to follow Session, which sets the other source.
    upl_proactive_responder_set(upl_terminal_response_send);
    upl_atk_context_source_set(upl_proactive_context);
    fake::commands_take();
    fake::events_take();

    // DISPLAY TEXT goes to the server; its answer closes it.
    EXPECT_EQ(Fetch(Hex("d00f 810301218082028102 8d040448 6921")), UPL_RC_DONE);
    auto events = fake::events_take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, UPL_ATK_EV_DISPLAY_TEXT);
    // The event's id is needed because it tells which kind of record this is and so which buffers
    // it owns. The context is separate: the command can still be answered after this.
    upl_proactive_record_free(events[0].id, reinterpret_cast<void*>(events[0].a1));
    EXPECT_TRUE(Sent(SIM_INS_TERMINAL_RESPONSE).empty());
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
    EXPECT_EQ(upl_message_handle(Bytes2(SIM_UPL_TR_60, 0, 0)), UPL_RC_PROACTIVE_END);
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE), std::vector<std::string>{"8103012180" "02028281" "030100"});

    // A command the phone does not know is answered at once.
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
    // Type 14 leads to result 0x31 within the same call, so the status is forced before the fetch.
    // No record reaches the server, just the end of the session.
    EXPECT_EQ(Fetch(Hex("d00c 810302140082028183 ac0121")), UPL_RC_DONE);
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE), std::vector<std::string>{"8103021400" "02028281" "030131"});
    EXPECT_EQ(fake::events_take(), std::vector<fake::Event>{E(SIM_EV_PROACTIVE_SESSION_END)});

    // POLL INTERVAL of 3 seconds: 10 seconds answered and set.
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x91, 0x10});
    EXPECT_EQ(Fetch(Hex("d00d 810303030082028182 8402 0103")), UPL_RC_DONE);
    // The whole path at once: the decoder reads unit 1 and 3 seconds, the interval is raised to
    // 10, and the response reports 0A with the command's own number 3. The period becomes 2000
    // ticks.
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE),
              std::vector<std::string>{"8103030300" "02028281" "030100" "0402010a"});
    EXPECT_EQ(upl_poll_period_toolkit(), 2000);
    fake::events_take();

    // GET INPUT answered with an empty text: 0D 00.
    EXPECT_EQ(Fetch(Hex("d015 810304230082028182 8d0604456e746572 91020005")), UPL_RC_DONE);
    events = fake::events_take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, UPL_ATK_EV_GET_INPUT);
    upl_proactive_record_free(events[0].id, reinterpret_cast<void*>(events[0].a1));
    fake::force(SIM_INS_TERMINAL_RESPONSE, {0x90, 0x00});
    // The message names coding scheme 0x04 with length 0. An empty text is sent as 0D00, without
    // the coding scheme byte.
    EXPECT_EQ(upl_message_handle(Pointer(SIM_UPL_TR_62, {0, 0, 0x04, 0}, {})), UPL_RC_PROACTIVE_END);
    EXPECT_EQ(Sent(SIM_INS_TERMINAL_RESPONSE), std::vector<std::string>{"8103042300" "02028281" "030100" "0d00"});
    // Releases what the decoder's context still holds. CtxFree would not do, as it works on g_ctx.
    upl_proactive_context_clear(upl_proactive_context());
    upl_proactive_responder_set(nullptr);
}

}  // namespace

TEST(UplAtkCard, DecodedCommandsAnsweredThroughTheResponseSide) { EXPECT_EQ(fake::run(Decoded), 0); }

}  // namespace upl_atk_card_test
