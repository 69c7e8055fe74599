// The SMS store on a running phone (sms_server_fixture.h with the real SMS
// memory server in the UI task's place), in a process of its own: messages
// that the network simulation delivers from test files reach the SMS server
// in CS_MAIN_TASK, which stores them; a test client asks the store with the
// requests of resource 0x14. The card has no short-message records, so the
// phone memory takes everything. The test files' TPDUs are made with
// libosmocore (addresses, time stamps, 7-bit packing behind the
// concatenation header); the replies' message sub-blocks are read back with
// the SMS library's decoder. Every wait is for an event, bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SimOS.h"
#include "kernel_harness.h"
#include "sms_mem_concat.h"
#include "sms_mem_msg.h"
#include "sms_mem_test_support.h"
#include "sms_memories.h"
#include "sms_memory_server.h"
#include "sms_msg.h"
#include "sms_server_fixture.h"
#include "sms_server_msg.h"
#include "sms_server_rx_tpdu.h"
#include "sms_sim.h"
#include "sms_store_records.h"
#include "sms_subblock.h"
#include "sms_ui_params.h"

namespace sms_store_phone_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using sms_fx::Key;

std::string g_files;  // the test files, made before the phone starts
std::uint8_t g_tid = 0x10;

constexpr std::uint8_t kPhone = SMS_MEMORY_PHONE;
constexpr std::uint8_t kInbox = SMS_FOLDER_INBOX;
const char* const kParts[3] = {"The store keeps ", "the parts of a long ", "message together."};

void WriteFile(const std::string& name, const Bytes& bytes) {
    std::FILE* f = std::fopen((g_files + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Part `seq` of the three-part message of reference 0x42.
Bytes PartTpdu(int seq) {
    const Bytes udh = {0x00, 0x03, 0x42, 0x03, static_cast<std::uint8_t>(seq)};
    return rxt::Tpdu(rxt::HeaderTextDeliver(udh, kParts[seq - 1]));
}

// Names a test file on the short-message port: SMS_TASK delivers it.
void Deliver(const std::string& name) {
    const std::string path = g_files + "/" + name;
    EXPECT_EQ(HWOutput(sms_sim_pp_port, static_cast<std::uint32_t>(path.size()), path.data()), SIM_OK);
}

// Waits until the SMS server has announced `count` received messages.
void AwaitReceived(std::size_t count) {
    ASSERT_TRUE(kt::wait_until([&] { return sms_fx::CountOf(sms_fx::Kept(), Key(SMS_RECEIVED_IND)) >= count; },
                               sms_fx::kWaitMs))
        << "received message " << count << " not announced";
}

// Sends a request of resource 0x14 as the client (its byte 0 replaced by a
// fresh transaction id) and returns the reply.
Bytes Ask(Bytes request) {
    request[0] = ++g_tid;
    const std::size_t from = sms_fx::Kept().size();
    sms_fx::Send(request, SMS_MEMORY_RESOURCE);
    const auto got = sms_fx::Until(from, Key(static_cast<std::uint8_t>(request[1] + 1), SMS_MEMORY_RESOURCE), g_tid);
    const sms_fx::Got* g = sms_fx::Find(got, Key(static_cast<std::uint8_t>(request[1] + 1), SMS_MEMORY_RESOURCE), g_tid);
    return g ? g->bytes : Bytes{};
}

std::vector<int> Browse(std::uint8_t id, std::uint8_t folder) {
    const Bytes r = Ask({0, id, kPhone, folder, SMS_MASK_ANY, 0, 0, 0});
    std::vector<int> out;
    if (r.size() < 6 || r[2] != 0) {
        ADD_FAILURE() << "browse of folder " << int(folder) << " failed";
        return out;
    }
    const int n = r[4] | r[5] << 8;
    for (int i = 0; i < n && 7 + 2 * i < static_cast<int>(r.size()); ++i) out.push_back(r[6 + 2 * i] << 8 | r[7 + 2 * i]);
    return out;
}

// The text of the message (all its stored parts with `id` 0x22) at `location`.
std::u16string TextAt(std::uint8_t id, std::uint8_t folder, int location) {
    const Bytes r = Ask({0, id, kPhone, folder, static_cast<std::uint8_t>(location >> 8),
                         static_cast<std::uint8_t>(location), 0, 0});
    if (r.size() <= SMS_MEM_REPLY_FIXED_LENGTH || r[2] != 0) {
        ADD_FAILURE() << "read of " << location << " failed";
        return {};
    }
    SmsMessage* m = sms_msg_parse_subblocks(r.data() + SMS_MEM_REPLY_FIXED_LENGTH,
                                            static_cast<std::uint32_t>(r.size() - SMS_MEM_REPLY_FIXED_LENGTH), r[11]);
    if (m->part_count) sms_msg_parts_join(m, false);
    std::u16string text;
    for (const ucs2_char* p = m->text; p && *p; ++p) text += static_cast<char16_t>(*p);
    sms_msg_free(m);
    return text;
}

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A write request of a received text into the phone memory's inbox.
Bytes WriteRequest(const std::string& text, std::uint8_t minute, std::uint8_t status) {
    Bytes m = {0, SMS_MEM_WRITE_REQ, kPhone, kInbox, 0, 0, status, 1};
    const Bytes sb = sms_mem_test::SubBlockOf(sms_mem_test::DeliverTpdu(text, minute));
    m.insert(m.end(), sb.begin(), sb.end());
    return m;
}

// The locations, their folders and names in the folders asked for, as the
// store lists them.
struct Listed {
    int location;
    std::uint8_t folder;
    Bytes name;
    bool operator==(const Listed&) const = default;
};
std::vector<Listed> List(const std::vector<std::uint8_t>& folders) {
    std::vector<Listed> out;
    for (std::uint8_t f : folders)
        for (int l : Browse(SMS_MEM_BROWSE_REQ, f)) {
            const Bytes h = Ask({0, SMS_MEM_HEADER_REQ, kPhone, f, static_cast<std::uint8_t>(l >> 8),
                                 static_cast<std::uint8_t>(l), 0, 0});
            // The header's name: kind at byte 44, length at 45, the text at 46.
            const std::size_t at = 4;
            Bytes name;
            if (h.size() >= at + 46 + 2 * 40) name.assign(h.begin() + at + 44, h.begin() + at + 46 + 2 * h[at + 45]);
            out.push_back({l, f, name});
        }
    return out;
}

void Body() {
    sms_fx::PhoneUp();

    // Three parts of one concatenated message, delivered out of order.
    Deliver("part1.raw");
    AwaitReceived(1);
    Deliver("part3.raw");
    AwaitReceived(2);
    Deliver("part2.raw");
    AwaitReceived(3);
    ASSERT_TRUE(sms_fx::ServerIdle());

    // The concatenated browse lists the message once; its read gives the
    // three parts in part order, which join into the whole text.
    std::vector<int> listed = Browse(SMS_MEM_CONCAT_BROWSE_REQ, kInbox);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(Browse(SMS_MEM_BROWSE_REQ, kInbox).size(), 3u);
    const std::u16string whole = U(std::string(kParts[0]) + kParts[1] + kParts[2]);
    EXPECT_EQ(TextAt(SMS_MEM_CONCAT_READ_REQ, kInbox, listed[0]), whole);

    // A folder of the user's; the concatenated move takes every part there.
    Bytes folder(4 + SMS_MEM_FOLDER_SB_LENGTH, 0);
    folder[1] = SMS_MEM_FOLDER_WRITE_REQ;
    folder[2] = 1;
    folder[4] = SMS_MEM_SB_FOLDER;
    folder[5] = SMS_MEM_FOLDER_SB_LENGTH;
    const std::string name = "Kept";
    folder[7] = static_cast<std::uint8_t>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) folder[9 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    const Bytes made = Ask(folder);
    ASSERT_GE(made.size(), 8u);
    ASSERT_EQ(made[2], 0);
    const std::uint8_t kept = made[6];
    const Bytes moved = Ask({0, SMS_MEM_CONCAT_MOVE_REQ, static_cast<std::uint8_t>(listed[0] >> 8),
                             static_cast<std::uint8_t>(listed[0]), kInbox, kPhone, kPhone, kept});
    ASSERT_EQ(moved.size(), 8u);
    EXPECT_EQ(moved[2], 0);
    EXPECT_TRUE(Browse(SMS_MEM_BROWSE_REQ, kInbox).empty());
    listed = Browse(SMS_MEM_CONCAT_BROWSE_REQ, kept);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(Browse(SMS_MEM_BROWSE_REQ, kept).size(), 3u);
    EXPECT_EQ(TextAt(SMS_MEM_CONCAT_READ_REQ, kept, listed[0]), whole);

    // The concatenated erase takes all three, with one indication 0x0B.
    const std::size_t erased = sms_fx::CountOf(sms_fx::Kept(), Key(SMS_MEM_ERASED_IND, SMS_MEMORY_RESOURCE));
    const Bytes gone = Ask({0, SMS_MEM_CONCAT_ERASE_REQ, kPhone, kept, static_cast<std::uint8_t>(listed[0] >> 8),
                            static_cast<std::uint8_t>(listed[0]), SMS_MASK_ANY, 0});
    ASSERT_GE(gone.size(), 4u);
    EXPECT_EQ(gone[2], 0);
    EXPECT_TRUE(Browse(SMS_MEM_BROWSE_REQ, kept).empty());
    EXPECT_TRUE(kt::wait_until(
        [&] { return sms_fx::CountOf(sms_fx::Kept(), Key(SMS_MEM_ERASED_IND, SMS_MEMORY_RESOURCE)) == erased + 1; },
        sms_fx::kWaitMs));

    // A full phone memory: 150 read inbox messages, the first the oldest.
    for (int i = 0; i < 150; ++i) {
        const Bytes w = Ask(WriteRequest("old " + std::to_string(i), i == 0 ? 0x10 : 0x20, SMS_STATUS_READ));
        ASSERT_GE(w.size(), 8u);
        ASSERT_EQ(w[2], 0) << i;
    }
    // Items 8 and 9 at 1 and 0: a received message takes the oldest read
    // inbox message's place.
    sms_fx::InUi([] {
        const std::uint8_t on = 1, off = 0;
        msg_sett_write(MSG_SETT_OVERWRITE_8, &on, 1);
        msg_sett_write(MSG_SETT_OVERWRITE_9, &off, 1);
    });
    Deliver("late.raw");
    AwaitReceived(4);
    ASSERT_TRUE(sms_fx::ServerIdle());
    EXPECT_EQ(TextAt(SMS_MEM_READ_REQ, kInbox, 1), u"arrives late");
    EXPECT_EQ(Browse(SMS_MEM_BROWSE_REQ, kInbox).size(), 150u);
    // Both at 0: a write answers full with both memory-status sub-blocks.
    sms_fx::InUi([] {
        const std::uint8_t off = 0;
        msg_sett_write(MSG_SETT_OVERWRITE_8, &off, 1);
        msg_sett_write(MSG_SETT_OVERWRITE_9, &off, 1);
    });
    const Bytes full = Ask(WriteRequest("no room", 0x30, SMS_STATUS_UNREAD));
    ASSERT_EQ(full.size(), SMS_MEM_REPLY_FIXED_LENGTH + 2 * SMS_MEM_STATUS_SB_LENGTH);
    EXPECT_EQ(full[2], SMS_MEM_FULL);
    EXPECT_EQ(full[11], 2);
    EXPECT_EQ(full[SMS_MEM_REPLY_FIXED_LENGTH], SMS_MEM_SB_MEMORY_STATUS);
    EXPECT_EQ(full[SMS_MEM_REPLY_FIXED_LENGTH + 2], kPhone);
    EXPECT_EQ(full[SMS_MEM_REPLY_FIXED_LENGTH + SMS_MEM_STATUS_SB_LENGTH + 2], SMS_MEMORY_SIM);

    // A named message in a folder of the user's, then the store started
    // again on the same permanent memory: the same messages at the same
    // locations, in the same folders, with the same names.
    const Bytes erased_one = Ask({0, SMS_MEM_ERASE_REQ, kPhone, kInbox, 0, 150, SMS_MASK_ANY, 0});
    ASSERT_GE(erased_one.size(), 4u);
    ASSERT_EQ(erased_one[2], 0);
    const Bytes move = Ask({0, SMS_MEM_MOVE_REQ, 0, 7, kInbox, kPhone, kPhone, kept});
    ASSERT_EQ(move.size(), 8u);
    ASSERT_EQ(move[2], 0);
    const int at = move[4] << 8 | move[5];
    Bytes rename(92, 0);
    rename[1] = SMS_MEM_RENAME_REQ;
    rename[2] = kPhone;
    rename[3] = kept;
    rename[4] = static_cast<std::uint8_t>(at >> 8);
    rename[5] = static_cast<std::uint8_t>(at);
    for (std::size_t i = 0; i < 4; ++i) rename[7 + 2 * i] = static_cast<std::uint8_t>("Mine"[i]);
    const Bytes renamed = Ask(rename);
    ASSERT_GE(renamed.size(), 4u);
    EXPECT_EQ(renamed[2], 0);
    const std::vector<Listed> before = List({kInbox, kept});
    ASSERT_EQ(before.size(), 149u);
    const auto named = std::find_if(before.begin(), before.end(), [&](const Listed& l) { return l.folder == kept; });
    ASSERT_NE(named, before.end());
    // Renamed outside folder 5, the message was written anew with its name
    // (the place the move had freed).
    ASSERT_GE(renamed.size(), 8u);
    EXPECT_EQ(named->location, renamed[6] << 8 | renamed[7]);
    EXPECT_EQ(named->location, 7);
    // A stored name (kind 2) of four characters.
    EXPECT_EQ(named->name, (Bytes{2, 4, 0, 'M', 0, 'i', 0, 'n', 0, 'e'}));
    sms_fx::InUi([] {
        for (void* const* m = mm_list(); *m; ++m) ooc_send0(*m, OOC_FINALIZE);
        ooc_send0(sms_concat_table(), CT_CLEAR);
        mm_construct_all();
    });
    EXPECT_EQ(List({kInbox, kept}), before);
    sms_fx::BlocksBack();
}

TEST(SmsStoreOnThePhone, ReceivedMessagesAreStoredBrowsedMovedErasedAndKept) {
    char path[] = "/tmp/sms_store_XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    g_files = path;
    for (int seq = 1; seq <= 3; ++seq) WriteFile("part" + std::to_string(seq) + ".raw", PartTpdu(seq));
    WriteFile("late.raw", rxt::Tpdu(rxt::TextDeliver("arrives late")));
    sms_fx::Setup setup;
    setup.memory_server = true;
    // A card without short-message records.
    std::erase_if(setup.card.efs, [](const simcard::Ef& ef) { return ef.id == 0x6F3C; });
    const int rc = sms_fx::Run(Body, setup);
    for (const char* name : {"part1.raw", "part2.raw", "part3.raw", "late.raw"}) std::remove((g_files + "/" + name).c_str());
    rmdir(g_files.c_str());
    EXPECT_EQ(rc, 0);
}

}  // namespace

}  // namespace sms_store_phone_test
