// The card command layer against the simulated WIM card, in APPL_PROT_TASK
// with the real card delegate between them: the channel and the application
// opened, paths selected, files read and written in chunks, the class-byte
// fallback, the file size of the SELECT answer, the waiting queue, closing,
// and the answers a card must not be trusted with.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wim_pemba.h"
#include "wimi_card_phone.h"
#include "wimi_sim_card.h"
#include "wimi_wm_sl.h"

namespace {

using simwim::Bytes;
using simwim::Card;
using simwim::sw;

// Twelve bytes, which is why the application SELECT expected in Opening carries 0x0C as its
// length.
const Bytes kPkcs15Aid = {0xA0, 0x00, 0x00, 0x00, 0x63, 0x50, 0x4B, 0x43, 0x53, 0x2D, 0x31, 0x35};
// An absolute path of three two-byte identifiers, so selecting it costs three SELECT commands. The
// card's own tables leave out the leading 3F00: Fill registers the same file as 5015 4401.
const Bytes kFile600 = {0x3F, 0x00, 0x50, 0x15, 0x44, 0x01};

// The i >> 8 term keeps blocks that lie 256 bytes apart different. Without it i * 7 repeats every
// 256 bytes, and a chunk read from the wrong 256-byte offset would still compare equal. With seed
// 3, byte 0 is 3 and byte 256 is 3 + 1792 + 1, which wraps to 4.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

// A card with the PKCS#15 application (DF 5015), its token information
// file, a 600-byte file 4401, and a path of six identifiers to file 6004.
void Fill(Card& card) {
    card.add_df({0x50, 0x15}, kPkcs15Aid);
    card.add_ef({0x50, 0x15, 0x50, 0x32}, Pattern(40, 1));
    // Long enough for two full 256-byte reads and a shorter last one of 88 bytes.
    card.add_ef({0x50, 0x15, 0x44, 0x01}, Pattern(600, 3));
    card.add_df({0x50, 0x15, 0x60, 0x01});
    card.add_df({0x50, 0x15, 0x60, 0x01, 0x60, 0x02});
    card.add_df({0x50, 0x15, 0x60, 0x01, 0x60, 0x02, 0x60, 0x03});
    card.add_ef({0x50, 0x15, 0x60, 0x01, 0x60, 0x02, 0x60, 0x03, 0x60, 0x04}, Pattern(10, 9));
}

// The commands of one instruction the card saw since `from`.
std::vector<Bytes> Seen(const Card& card, std::uint8_t ins, std::size_t from = 0) {
    // Returns copies, so a result stays as it was while the card logs further commands. Callers
    // take the log size before an operation and pass it as `from` to leave out the commands of the
    // opening.
    std::vector<Bytes> out;
    for (std::size_t i = from; i < card.log.size(); ++i)
        if (card.log[i].size() >= 2 && card.log[i][1] == ins) out.push_back(card.log[i]);
    return out;
}

// Gives 0 when nothing has been reported yet. The last action may belong to any context, so tests
// with several contexts look at the tag as well.
std::uint8_t LastAction() { return wcd::actions().empty() ? 0 : wcd::actions().back().action; }

// Card, phone path and an opened application for one script.
struct Session {
    // Part of the session so that a test can script answers, change the card's behaviour and read
    // its log while the phone path is running on it.
    Card card;
    WimiSlContext* root = nullptr;
    std::uint32_t blocks = 0;

    // Pass false when the card has already been loaded with other files, as FixtureFiles does.
    // Changes to the card that must affect the opening itself have to be made before this call.
    bool Start(bool fill = true) {
        if (fill) Fill(card);
        // Counted before the phone path comes up, so that End also notices blocks which wcd::up or
        // the contexts took and did not give back.
        blocks = wcd::live_blocks();
        if (!wcd::up(card)) return false;
        root = wcd::context();
        return root != nullptr;
    }
    // The && matters: when Start fails, root may be null and open_app is not reached.
    bool Open() { return Start() && wcd::open_app(root); }
    // Everything closed and freed: no phone memory left behind.
    void End() {
        // The order counts. Closing may send a MANAGE CHANNEL whose answer arrives only while
        // wcd::settle runs, so the root context must live until then, and the phone path comes
        // down last. The call also has to cope with a session the test has closed already.
        wimi_sl_close_all(root);
        wcd::settle();
        wcd::release(root);
        wcd::down();
        EXPECT_EQ(wcd::live_blocks(), blocks) << "phone memory blocks left";
    }
};

// ---- Opening ----

void Opening() {
    Session s;
    ASSERT_TRUE(s.Open());
    // MANAGE CHANNEL open on the basic channel, SELECT "PKCS-15" with the
    // channel as the class byte, then the token information file.
    ASSERT_GE(s.card.log.size(), 3u);
    // The trailing 01 is the expected length: one byte, the number of the channel the card
    // assigns. The card answers 1, and that number appears in the class byte of the commands that
    // follow.
    EXPECT_EQ(s.card.log[0], (Bytes{0x00, 0x70, 0x00, 0x00, 0x01}));
    Bytes select = {0x01, 0xA4, 0x04, 0x00, 0x0C};
    select.insert(select.end(), kPkcs15Aid.begin(), kPkcs15Aid.end());
    EXPECT_EQ(s.card.log[1], select);
    // The class byte is 0x80 with channel 1 in its low bits, giving 0x81, whereas the application
    // SELECT before it uses plain 0x01. Then come length 2, the identifier 5032 and an expected
    // length of 0.
    EXPECT_EQ(s.card.log[2], (Bytes{0x81, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x32, 0x00}));
    // The 40 bytes Fill gave file 5032, taken from the answer to its SELECT; the three commands
    // above include no READ BINARY.
    EXPECT_EQ(s.root->dirFileSize, 40);
    EXPECT_EQ(s.root->apps->channel, 1);
    EXPECT_EQ(wcd::power_ons(), 1);
    s.End();
}
TEST(WimiCardCommands, TheApplicationOpensOnAChannelAndSelectsTheTokenInformation) {
    EXPECT_EQ(wcd::run(Opening), 0);
}

// How the channel open and the application selection end on the card's
// refusals.
void OpeningRefused() {
    struct Case {
        const char* what;
        // The scripted answer goes to a command with this instruction byte. For 0xA4 the channel
        // open before it is therefore answered by the card in its normal way.
        int ins;           // the command answered
        Bytes answer;      // data and status word
        std::uint8_t result;
    };
    // A successful channel open must carry exactly one data byte, and its value must fit the two
    // low bits of the class byte. So 3 is accepted and gives class 0x03, while 4 is refused
    // although the status word is 9000.
    const Case cases[] = {
        {"no channel: 6200", 0x70, sw(0x6200), WIMI_SL_RES_NO_CHANNEL},
        {"no channel: 6D00", 0x70, sw(0x6D00), WIMI_SL_RES_NO_CHANNEL},
        {"two channel bytes", 0x70, {1, 2, 0x90, 0x00}, WIMI_SL_RES_CHANNEL},
        {"no channel byte", 0x70, sw(0x9000), WIMI_SL_RES_CHANNEL},
        {"a channel no class byte can carry", 0x70, {4, 0x90, 0x00}, WIMI_SL_RES_CHANNEL},
        {"the last channel a class byte carries", 0x70, {3, 0x90, 0x00}, WIMI_SL_RES_OK},
        {"6F00 to the channel open", 0x70, sw(0x6F00), WIMI_SL_RES_NO_DIAGNOSIS},
        {"no application", 0xA4, sw(0x6A82), WIMI_SL_RES_NO_APP},
        {"6581 to the application select", 0xA4, sw(0x6581), WIMI_SL_RES_MEMORY},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new card and context for each case, so that neither a channel nor a result from one
        // refusal reaches the next.
        Session s;
        ASSERT_TRUE(s.Start());
        s.card.script(k.answer, k.ins);
        // Set by hand because wimi_sl_app_open is called directly here. The failure expected below
        // is reported as this operation number plus WIMI_SL_ACT_FAILED.
        s.root->operation = WIMI_SL_OP_OPEN;
        ASSERT_EQ(wimi_sl_app_open(s.root, 0), 0);
        wcd::settle();
        // For the accepted channel only the class byte of the next command is of interest. How the
        // open ends afterwards is not checked, since the card refuses a channel it never opened.
        if (k.result == WIMI_SL_RES_OK) {
            // The application SELECT goes on channel 3 (which this card has
            // not opened: it answers 6881).
            EXPECT_EQ(s.root->apps->channel, 3);
            ASSERT_EQ(s.card.log.size(), 2u);
            EXPECT_EQ(s.card.log[1][0], 0x03);
            EXPECT_EQ(s.card.log[1][1], 0xA4);
        } else {
            EXPECT_EQ(LastAction(), WIMI_SL_OP_OPEN + WIMI_SL_ACT_FAILED);
            EXPECT_EQ(s.root->result, k.result);
            // A failed open must leave the context idle, or it could not take another operation.
            EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
        }
        s.End();
    }
}
TEST(WimiCardCommands, RefusedChannelsAndApplicationsEndTheOpenWithTheirResults) {
    EXPECT_EQ(wcd::run(OpeningRefused), 0);
}

// ---- Paths ----

void Paths() {
    Session s;
    ASSERT_TRUE(s.Open());
    const std::size_t before = s.card.log.size();
    // Three bytes are one and a half identifiers; a path needs an even number of bytes.
    Bytes odd = {0x3F, 0x00, 0x50};
    // Fourteen bytes make seven identifiers, one more than a context can hold.
    Bytes seven(14, 0x3F);
    Bytes none;
    WimiSlBuffer oddPath{odd.data(), 3};
    WimiSlBuffer empty{none.data(), 0};
    WimiSlBuffer noData{nullptr, 2};
    WimiSlBuffer tooLong{seven.data(), 14};
    // The refusal comes back as the return value, at once and without an action, and the context
    // must still be idle afterwards.
    for (const WimiSlBuffer* p : {&oddPath, &empty, &noData, &tooLong}) {
        EXPECT_EQ(wimi_sl_select_path(s.root, p, nullptr), WIMI_SL_BAD_ARGUMENT) << p->size;
        EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
    }
    EXPECT_EQ(wimi_sl_select_path(s.root, nullptr, nullptr), WIMI_SL_BAD_ARGUMENT);
    EXPECT_EQ(s.card.log.size(), before) << "nothing sent for a refused path";

    // Six identifiers: the most the context holds.
    Bytes six = {0x3F, 0x00, 0x50, 0x15, 0x60, 0x01, 0x60, 0x02, 0x60, 0x03, 0x60, 0x04};
    WimiSlBuffer sixPath{six.data(), 12};
    std::uint16_t size = 0;
    // A return of 0 only means that the operation was accepted. The size is written when the last
    // SELECT answer arrives, so both the variable and the path bytes must stay alive until
    // wcd::settle has returned.
    ASSERT_EQ(wimi_sl_select_path(s.root, &sixPath, &size), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_SELECTED);
    EXPECT_EQ(size, 10);
    const std::vector<Bytes> selects = Seen(s.card, 0xA4, before);
    ASSERT_EQ(selects.size(), 6u);
    // The identifier follows the five header bytes, at positions 5 and 6 of each command. For i =
    // 2 the command must carry bytes 4 and 5 of the path, 60 01.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Bytes(selects[i].begin() + 5, selects[i].begin() + 7), Bytes(six.begin() + 2 * i, six.begin() + 2 * i + 2));
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);

    // Without an application: 165.
    WimiSlContext* other = wcd::context(s.root);
    // The new context is made from the root, whose application is open, so its index is taken away
    // here to reach the refusal.
    other->appIndex = WIMI_SL_NO_APP_INDEX;
    EXPECT_EQ(wimi_sl_select_path(other, &sixPath, nullptr), WIMI_SL_NO_APPLICATION);
    EXPECT_EQ(wimi_sl_select_path(nullptr, &sixPath, nullptr), WIMI_SL_NO_CONTEXT);
    // Released here because End frees only the root context, and a block left over would fail its
    // count.
    wcd::release(other);
    s.End();
}
TEST(WimiCardCommands, PathsOfOneToSixIdentifiersAreSelectedOthersRefusedWith164) {
    EXPECT_EQ(wcd::run(Paths), 0);
}

// The SELECT answer's file size, and the status words of a file SELECT.
void FileSize() {
    Session s;
    ASSERT_TRUE(s.Open());
    // WimiSlBuffer holds a pointer to non-const bytes, hence the cast. The array itself is const,
    // so a path selection may only read through this pointer.
    WimiSlBuffer path{const_cast<std::uint8_t*>(kFile600.data()), 6};
    std::uint16_t size = 0;
    ASSERT_EQ(wimi_sl_select_path(s.root, &path, &size), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_SELECTED);
    EXPECT_EQ(size, 600);
    // The size is kept in the context as well as being handed to the caller's variable.
    EXPECT_EQ(s.root->fileSize, 600);

    // From here the card still selects the file but leaves its size out of the answer. That is a
    // failure only for a caller who passed a variable for the size.
    s.card.omitFileSize = true;
    size = 0;
    ASSERT_EQ(wimi_sl_select_path(s.root, &path, &size), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_SELECT_FAILED);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_NO_SIZE);
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
    ASSERT_EQ(wimi_sl_select_path(s.root, &path, nullptr), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_SELECTED) << "no size asked for";
    EXPECT_EQ(s.root->result, WIMI_SL_RES_OK);
    s.card.omitFileSize = false;

    struct Case {
        std::uint16_t word;
        std::uint8_t result;
    };
    // 6A82 has a result of its own when a file is selected. 6982 stands for words without a
    // special meaning here, which end as WIMI_SL_RES_UNEXPECTED.
    const Case cases[] = {{0x6A82, WIMI_SL_RES_NO_FILE}, {0x6F00, WIMI_SL_RES_NO_DIAGNOSIS},
                          {0x6581, WIMI_SL_RES_MEMORY},  {0x6700, WIMI_SL_RES_NOT_SUPPORTED},
                          {0x6B00, WIMI_SL_RES_NOT_SUPPORTED}, {0x6982, WIMI_SL_RES_UNEXPECTED}};
    for (const Case& k : cases) {
        // The path has three identifiers, and the scripted word meets the first SELECT, the one
        // for 3F00.
        s.card.script(sw(k.word), 0xA4);
        ASSERT_EQ(wimi_sl_select_path(s.root, &path, nullptr), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), WIMI_SL_ACT_SELECT_FAILED) << std::hex << k.word;
        EXPECT_EQ(s.root->result, k.result) << std::hex << k.word;
    }
    s.End();
}
TEST(WimiCardCommands, TheFileSizeComesFromTheSelectAnswerAndItsAbsenceGives30) {
    EXPECT_EQ(wcd::run(FileSize), 0);
}

// A path selected while no channel is open: the channel and the application
// come first, then the path.
void PathWithoutChannel() {
    Session s;
    ASSERT_TRUE(s.Open());
    // Closes the channel but keeps the context and its application index, which is what lets the
    // selection below reopen the application by itself.
    ASSERT_EQ(wimi_sl_app_close(s.root), 0);
    wcd::settle();
    EXPECT_EQ(s.root->apps->channel, WIMI_SL_NO_CHANNEL);
    const std::size_t before = s.card.log.size();
    WimiSlBuffer path{const_cast<std::uint8_t*>(kFile600.data()), 6};
    std::uint16_t size = 0;
    ASSERT_EQ(wimi_sl_select_path(s.root, &path, &size), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_SELECTED);
    EXPECT_EQ(size, 600);
    // The five are MANAGE CHANNEL, the application SELECT, then 3F00, 5015 and 4401. The token
    // information file is not selected again on this way.
    ASSERT_EQ(s.card.log.size(), before + 5);
    EXPECT_EQ(s.card.log[before][1], 0x70);
    // 0x04 in the third byte marks a selection by application name. The file selections have 0x00
    // there.
    EXPECT_EQ(s.card.log[before + 1][2], 0x04);
    EXPECT_EQ(s.card.log[before + 4][5], 0x44);
    s.End();
}
TEST(WimiCardCommands, APathWithoutAChannelOpensTheChannelAndTheApplicationFirst) {
    EXPECT_EQ(wcd::run(PathWithoutChannel), 0);
}

// ---- Reading and writing ----

bool Select600(Session& s) {
    // A local buffer is enough because wcd::settle below finishes the operation before the
    // function returns.
    WimiSlBuffer path{const_cast<std::uint8_t*>(kFile600.data()), 6};
    if (wimi_sl_select_path(s.root, &path, nullptr) != 0) return false;
    wcd::settle();
    return LastAction() == WIMI_SL_ACT_SELECTED;
}

void Reading() {
    Session s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(Select600(s));
    const std::size_t before = s.card.log.size();
    // The buffer exactly as large as the file.
    std::vector<std::uint8_t> into(600, 0xEE);
    WimiSlBuffer buffer{into.data(), 600};
    ASSERT_EQ(wimi_sl_read_binary(s.root, 0, &buffer), 0);
    // The call has only started the read; the chunks follow one another as the answers come in
    // during wcd::settle.
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_READ);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_READ);
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
    EXPECT_EQ(into, *s.card.file({0x50, 0x15, 0x44, 0x01}));
    // An expected length of 0 asks for 256 bytes. The offset stands in bytes 2 and 3, so 600 bytes
    // are fetched at 0x0000, 0x0100 and 0x0200, the last command asking for 600 - 512 = 88.
    const std::vector<Bytes> reads = Seen(s.card, 0xB0, before);
    EXPECT_EQ(reads, (std::vector<Bytes>{{0x81, 0xB0, 0x00, 0x00, 0x00},
                                         {0x81, 0xB0, 0x01, 0x00, 0x00},
                                         {0x81, 0xB0, 0x02, 0x00, 88}}));

    // Part of the file from an offset.
    std::vector<std::uint8_t> part(20);
    WimiSlBuffer partBuffer{part.data(), 20};
    // The buffer size is a demand, not an upper limit. Only 10 bytes lie beyond offset 590, so
    // asking for 20 fails even though the first 10 arrive. Callers must work out the length from
    // the file size, as the read of exactly 10 below does.
    ASSERT_EQ(wimi_sl_read_binary(s.root, 590, &partBuffer), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_READ_FAILED) << "10 bytes then the end of the file";
    EXPECT_EQ(s.root->result, WIMI_SL_RES_UNEXPECTED);
    WimiSlBuffer tail{part.data(), 10};
    ASSERT_EQ(wimi_sl_read_binary(s.root, 590, &tail), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_READ);
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 10), Bytes(into.begin() + 590, into.end()));

    // Refusals before anything is sent.
    const std::size_t sent = s.card.log.size();
    WimiSlBuffer noData{nullptr, 10};
    WimiSlBuffer noSize{part.data(), 0};
    EXPECT_EQ(wimi_sl_read_binary(s.root, 0, nullptr), WIMI_SL_BAD_ARGUMENT);
    EXPECT_EQ(wimi_sl_read_binary(s.root, 0, &noData), WIMI_SL_BAD_ARGUMENT);
    EXPECT_EQ(wimi_sl_read_binary(s.root, 0, &noSize), WIMI_SL_BAD_ARGUMENT);
    EXPECT_EQ(wimi_sl_update_binary(s.root, 0, &noSize), WIMI_SL_BAD_ARGUMENT);
    EXPECT_EQ(s.card.log.size(), sent);

    // The card's status words.
    struct Case {
        std::uint16_t word;
        std::uint8_t result;
    };
    for (const Case& k : {Case{0x6A86, WIMI_SL_RES_OFFSET}, Case{0x6B00, WIMI_SL_RES_NOT_SUPPORTED},
                          Case{0x6F00, WIMI_SL_RES_NO_DIAGNOSIS}, Case{0x6581, WIMI_SL_RES_MEMORY}}) {
        s.card.script(sw(k.word), 0xB0);
        ASSERT_EQ(wimi_sl_read_binary(s.root, 0, &buffer), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), WIMI_SL_ACT_READ_FAILED) << std::hex << k.word;
        EXPECT_EQ(s.root->result, k.result) << std::hex << k.word;
        // The same word is now given to UPDATE BINARY (0xD6), which must end with the same result
        // as READ BINARY but report it with its own action.
        s.card.script(sw(k.word), 0xD6);
        ASSERT_EQ(wimi_sl_update_binary(s.root, 0, &tail), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), WIMI_SL_ACT_WRITE_FAILED) << std::hex << k.word;
        EXPECT_EQ(s.root->result, k.result) << std::hex << k.word;
    }
    s.End();
}
TEST(WimiCardCommands, A600ByteFileIsReadAt0And256And512WithLe0And0And88) {
    EXPECT_EQ(wcd::run(Reading), 0);
}

// Answers the read must not trust: more bytes than asked for, and 9000
// without data. Either ends the read with 15; the buffer is never written
// past.
void UntrustedReads() {
    struct Case {
        const char* what;
        std::uint16_t size;   // the buffer
        Bytes answer;         // to the first READ BINARY
        std::uint8_t action;
        std::uint8_t result;
    };
    // 89 data bytes and the status word, for a command that asked for 88.
    Bytes longer(89, 0x5A);
    longer.insert(longer.end(), {0x90, 0x00});
    Bytes exact(88, 0x5A);
    exact.insert(exact.end(), {0x90, 0x00});
    // One byte more than an expected length of 0 allows. The case uses a 600-byte buffer that has
    // room for all 257, so it is the length asked for, and not the space left, that must refuse
    // the answer.
    Bytes over256(257, 0x5A);
    over256.insert(over256.end(), {0x90, 0x00});
    const Case cases[] = {
        {"one byte more than asked", 88, longer, WIMI_SL_ACT_READ_FAILED, WIMI_SL_RES_UNEXPECTED},
        {"exactly what was asked", 88, exact, WIMI_SL_ACT_READ, WIMI_SL_RES_OK},
        {"257 bytes to Le 0", 600, over256, WIMI_SL_ACT_READ_FAILED, WIMI_SL_RES_UNEXPECTED},
        {"9000 without data", 88, sw(0x9000), WIMI_SL_ACT_READ_FAILED, WIMI_SL_RES_UNEXPECTED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Session s;
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(Select600(s));
        // A block of exactly the buffer's size, so that a write past it is
        // caught.
        auto* into = new std::uint8_t[k.size];
        WimiSlBuffer buffer{into, k.size};
        // Scripted after the file has been selected and only for 0xB0, so the answer meets the
        // first chunk of the read.
        s.card.script(k.answer, 0xB0);
        const std::size_t before = s.card.log.size();
        ASSERT_EQ(wimi_sl_read_binary(s.root, 0, &buffer), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), k.action);
        EXPECT_EQ(s.root->result, k.result);
        // In the 600-byte case a read that carried on would show a second command at offset 256.
        EXPECT_EQ(Seen(s.card, 0xB0, before).size(), 1u) << "the read ends with the answer";
        // Freed only after wcd::settle, because the read writes into the block until its action is
        // reported.
        delete[] into;
        s.End();
    }
}
TEST(WimiCardCommands, AReadAnswerLongerThanAskedOrEmptyEndsTheReadWith15) {
    EXPECT_EQ(wcd::run(UntrustedReads), 0);
}

void Writing() {
    Session s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(Select600(s));
    const std::size_t before = s.card.log.size();
    // The seed differs from that of the file, so every byte in the written range changes. The byte
    // at offset 100, for example, goes from 191 to 77, and a chunk that was not written would
    // show.
    Bytes data = Pattern(300, 77);
    // A copy taken before the write. Comparing the whole file with it later also proves that the
    // bytes before 100 and from 400 on are untouched.
    Bytes expected = *s.card.file({0x50, 0x15, 0x44, 0x01});
    std::memcpy(expected.data() + 100, data.data(), 300);
    WimiSlBuffer buffer{data.data(), 300};
    ASSERT_EQ(wimi_sl_update_binary(s.root, 100, &buffer), 0);
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_WRITE);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_WRITTEN);
    EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
    // The length field is one byte, so a chunk carries at most 255 bytes. The second one starts at
    // 100 + 255 = 355, which is 0x0163, and holds the remaining 45.
    const std::vector<Bytes> updates = Seen(s.card, 0xD6, before);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(Bytes(updates[0].begin(), updates[0].begin() + 5), (Bytes{0x81, 0xD6, 0x00, 100, 255}));
    // Five header bytes and the data, with no expected length at the end.
    EXPECT_EQ(updates[0].size(), 5u + 255);
    EXPECT_EQ(Bytes(updates[1].begin(), updates[1].begin() + 5), (Bytes{0x81, 0xD6, 0x01, 0x63, 45}));
    EXPECT_EQ(updates[1].size(), 5u + 45);
    EXPECT_EQ(*s.card.file({0x50, 0x15, 0x44, 0x01}), expected);
    // What was sent does not stay in the shared command buffer.
    EXPECT_EQ(std::vector<std::uint8_t>(s.root->command, s.root->command + WIMI_SL_COMMAND_MAX),
              std::vector<std::uint8_t>(WIMI_SL_COMMAND_MAX, 0));
    s.End();
}
TEST(WimiCardCommands, A300ByteWriteGoesInChunksOf255And45) { EXPECT_EQ(wcd::run(Writing), 0); }

// ---- The class byte of file selection ----

void ClassFallback() {
    Session s;
    ASSERT_TRUE(s.Open());
    // Set after the opening, which has therefore run under 0x80 already. Only SELECT is refused;
    // the other instructions still accept that class.
    s.card.refuseClass80 = {0xA4};
    const std::size_t before = s.card.log.size();
    ASSERT_TRUE(Select600(s));
    std::vector<Bytes> selects = Seen(s.card, 0xA4, before);
    // 3F00 refused under 0x81, then sent again under 0x01, whose answer is
    // taken as the application's: 3F00 once more, then the rest, all under
    // 0x01.
    ASSERT_EQ(selects.size(), 5u);
    EXPECT_EQ(selects[0], (Bytes{0x81, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00, 0x00}));
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(selects[i], (Bytes{0x01, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00, 0x00})) << i;
    EXPECT_EQ(selects[3], (Bytes{0x01, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x15, 0x00}));
    EXPECT_EQ(selects[4], (Bytes{0x01, 0xA4, 0x00, 0x00, 0x02, 0x44, 0x01, 0x00}));
    // The choice is stored in the block that contexts made from one another share, so it holds for
    // their selections too.
    EXPECT_EQ(s.root->apps->selectClass, WIMI_SL_CLASS_ISO);
    // READ and UPDATE BINARY keep 0x80.
    std::vector<std::uint8_t> into(10);
    WimiSlBuffer buffer{into.data(), 10};
    // Reads ten bytes and then writes the same ten back, so the file keeps its content.
    ASSERT_EQ(wimi_sl_read_binary(s.root, 0, &buffer), 0);
    wcd::settle();
    ASSERT_EQ(wimi_sl_update_binary(s.root, 0, &buffer), 0);
    wcd::settle();
    EXPECT_EQ(Seen(s.card, 0xB0, before).back()[0], 0x81);
    EXPECT_EQ(Seen(s.card, 0xD6, before).back()[0], 0x81);
    // Later selections start with 0x00 at once.
    const std::size_t later = s.card.log.size();
    ASSERT_TRUE(Select600(s));
    selects = Seen(s.card, 0xA4, later);
    // One SELECT for each identifier and none repeated: the refused class is not tried again.
    ASSERT_EQ(selects.size(), 3u);
    for (const Bytes& c : selects) EXPECT_EQ(c[0], 0x01);
    // A second refusal under 0x00 is a failure, not another fallback.
    s.card.script(sw(0x6E00), 0xA4);
    WimiSlBuffer path{const_cast<std::uint8_t*>(kFile600.data()), 6};
    ASSERT_EQ(wimi_sl_select_path(s.root, &path, nullptr), 0);
    wcd::settle();
    EXPECT_EQ(LastAction(), WIMI_SL_ACT_SELECT_FAILED);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_NOT_SUPPORTED);
    s.End();
}
TEST(WimiCardCommands, ACardRefusingClass80GetsTheSelectAgainWith00ForTheSessionReadsKeep80) {
    EXPECT_EQ(wcd::run(ClassFallback), 0);
}

// The same card from the start: the fallback happens at the token
// information file, whose selection starts again under 0x00.
void ClassFallbackWhileOpening() {
    Session s;
    // Set before Open, so the opening meets the refusal. The application SELECT still passes
    // because it goes out as 0x01, without the 0x80 bit.
    s.card.refuseClass80 = {0xA4};
    ASSERT_TRUE(s.Open());
    const std::vector<Bytes> selects = Seen(s.card, 0xA4);
    // The application, 5032 under 0x81 refused, again under 0x01, and once
    // more as the restarted selection.
    ASSERT_EQ(selects.size(), 4u);
    EXPECT_EQ(selects[1], (Bytes{0x81, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x32, 0x00}));
    EXPECT_EQ(selects[2], (Bytes{0x01, 0xA4, 0x00, 0x00, 0x02, 0x50, 0x32, 0x00}));
    // The repeat under 0x01 only finds out that the class is accepted. Its answer is not used as
    // the file's, and the selection is run once more from its start.
    EXPECT_EQ(selects[3], selects[2]);
    EXPECT_EQ(s.root->step, 192);
    EXPECT_EQ(s.root->dirFileSize, 40);
    s.End();
}
TEST(WimiCardCommands, TheClassFallbackWhileOpeningSelectsTheTokenInformationAgain) {
    EXPECT_EQ(wcd::run(ClassFallbackWhileOpening), 0);
}

// ---- The waiting queue ----

void Queue() {
    Session s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(Select600(s));
    // Made from the root, so all three contexts share one channel, one command buffer and one
    // queue. In the recorded actions the root has tag 1, this context tag 2 and the next one tag
    // 3.
    WimiSlContext* second = wcd::context(s.root);
    WimiSlContext* third = wcd::context(s.root);
    ASSERT_NE(second, nullptr);
    std::vector<std::uint8_t> into(600);
    WimiSlBuffer buffer{into.data(), 600};
    const std::size_t before = s.card.log.size();
    ASSERT_EQ(wimi_sl_read_binary(s.root, 0, &buffer), 0);
    // Started while the read runs: queued, nothing sent for it yet.
    Bytes six = {0x3F, 0x00, 0x50, 0x15, 0x60, 0x01, 0x60, 0x02, 0x60, 0x03, 0x60, 0x04};
    WimiSlBuffer path{six.data(), 12};
    std::uint16_t size = 0;
    // A queued operation returns 0 just like one that starts at once. It runs later, inside
    // wcd::settle, so its path and size variable must live that long.
    ASSERT_EQ(wimi_sl_select_path(second, &path, &size), 0);
    // The operation is set while the context is still waiting. What tells a waiting context from
    // the running one is the phase, checked below.
    EXPECT_EQ(second->operation, WIMI_SL_OP_SELECT);
    std::vector<std::uint8_t> few(5);
    WimiSlBuffer fewBuffer{few.data(), 5};
    ASSERT_EQ(wimi_sl_read_binary(third, 3, &fewBuffer), 0);
    // Only the head awaits an answer.
    EXPECT_EQ(s.root->phase, WIMI_SL_PHASE_READ);
    EXPECT_EQ(second->phase, WIMI_SL_PHASE_NONE);
    EXPECT_EQ(third->phase, WIMI_SL_PHASE_NONE);
    // The queue is a list linked through `next`. Its head is the context whose operation is
    // running, not the first one waiting.
    EXPECT_EQ(s.root->apps->queue, s.root);
    EXPECT_EQ(s.root->next, second);
    EXPECT_EQ(second->next, third);
    // Entering again does not queue twice.
    EXPECT_FALSE(wimi_sl_queue_enter(second));
    EXPECT_EQ(third->next, nullptr);

    wcd::settle();
    // First the read, then the selection with its own arguments, then the
    // second read from the file that selection left selected.
    std::vector<wcd::Action> done = wcd::actions();
    ASSERT_GE(done.size(), 3u);
    EXPECT_EQ(done[done.size() - 1].action, WIMI_SL_ACT_READ);
    EXPECT_EQ(done[done.size() - 1].tag, 3);
    std::size_t firstRead = 0, selected = 0;
    // Looks each event up by context and action. If the queued selection never succeeded,
    // `selected` would stay 0 and the comparison below would fail.
    for (std::size_t i = 0; i < done.size(); ++i) {
        if (done[i].tag == 1 && done[i].action == WIMI_SL_ACT_READ) firstRead = i;
        if (done[i].tag == 2 && done[i].action == WIMI_SL_ACT_SELECTED) selected = i;
    }
    EXPECT_LT(firstRead, selected);
    EXPECT_EQ(size, 10);
    // Bytes 3 to 7 of file 6004, not of the 4401 the root had selected. The selected file belongs
    // to the shared channel, so a context cannot count on its own earlier selection once another
    // one has run.
    EXPECT_EQ(few, Bytes(s.card.file({0x50, 0x15, 0x60, 0x01, 0x60, 0x02, 0x60, 0x03, 0x60, 0x04})->begin() + 3,
                         s.card.file({0x50, 0x15, 0x60, 0x01, 0x60, 0x02, 0x60, 0x03, 0x60, 0x04})->begin() + 8));
    const std::vector<Bytes> order(s.card.log.begin() + static_cast<std::ptrdiff_t>(before), s.card.log.end());
    // Three reads for 600 bytes, six selections for the path, and one read of five bytes.
    ASSERT_EQ(order.size(), 3u + 6u + 1u);
    EXPECT_EQ(order[3][5], 0x3F) << "the queued selection starts after the third read";
    EXPECT_EQ(order[9], (Bytes{0x81, 0xB0, 0x00, 0x03, 0x05}));
    EXPECT_EQ(s.root->apps->queue, nullptr);
    for (WimiSlContext* c : {s.root, second, third}) EXPECT_EQ(c->operation, WIMI_SL_OP_NONE);

    // A waiting context that goes leaves the queue without running.
    ASSERT_EQ(wimi_sl_read_binary(s.root, 0, &buffer), 0);
    ASSERT_EQ(wimi_sl_read_binary(second, 0, &fewBuffer), 0);
    ASSERT_EQ(wimi_sl_read_binary(third, 0, &fewBuffer), 0);
    // Released while it waits. It must be unlinked first, or the root's `next` would point to
    // freed memory when the read ends.
    wcd::release(second);
    EXPECT_EQ(s.root->next, third);
    wcd::settle();
    // The third context still ran, so the queue stayed connected across the one taken out.
    EXPECT_EQ(wcd::actions().back().tag, 3);
    wcd::release(third);
    s.End();
}
TEST(WimiCardCommands, ASecondOperationIsQueuedAndStartsByItselfWithItsArguments) {
    EXPECT_EQ(wcd::run(Queue), 0);
}

// ---- Closing ----

void Closing() {
    {
        // Closing the application closes the channel once; closing everything
        // afterwards sends no MANAGE CHANNEL.
        Session s;
        ASSERT_TRUE(s.Open());
        EXPECT_TRUE(s.card.channel_open(1));
        // Set by hand to values other than those of a closed application, so that the checks below
        // show the close resetting them.
        s.root->apps->generalPinState = 1;
        s.root->apps->currentSe = 2;
        ASSERT_EQ(wimi_sl_app_close(s.root), 0);
        wcd::settle();
        // Sent on the channel being closed, which appears both in the class byte and in the last
        // byte; the 0x80 in the third byte means close.
        EXPECT_EQ(s.card.log.back(), (Bytes{0x01, 0x70, 0x80, 0x01}));
        EXPECT_FALSE(s.card.channel_open(1));
        EXPECT_EQ(s.root->apps->channel, WIMI_SL_NO_CHANNEL);
        EXPECT_EQ(s.root->apps->generalPinState, 0);
        EXPECT_EQ(s.root->apps->currentSe, WIMI_SL_SE_NONE);
        EXPECT_EQ(wcd::power_offs(), 1);
        const std::size_t sent = s.card.log.size();
        ASSERT_EQ(wimi_sl_app_close(s.root), 0);
        ASSERT_EQ(wimi_sl_close_all(s.root), 0);
        wcd::settle();
        EXPECT_EQ(s.card.log.size(), sent) << "no MANAGE CHANNEL for a closed channel";
        // One opening and one closing, in spite of the two further close calls.
        EXPECT_EQ(s.card.count(0x70), 2u);
        EXPECT_EQ(s.root->apps, nullptr) << "shared blocks freed";
        s.End();
    }
    {
        // Closing everything with the channel open closes it.
        Session s;
        ASSERT_TRUE(s.Open());
        // Directory arrays the initialisation still holds go with it.
        WimiSlApp* app = s.root->apps;
        app->dirCount = 2;
        // Taken from the phone's own allocator, so that End's block count shows whether closing
        // freed them. The second entry stays zeroed, which means the close also meets a path
        // without data.
        app->dirPaths = static_cast<WimiSlPath*>(wim_pemba_calloc(2 * sizeof(WimiSlPath)));
        app->dirPaths[0] = {static_cast<std::uint8_t*>(wim_pemba_calloc(4)), 4};
        app->dirTypes = static_cast<std::uint8_t*>(wim_pemba_calloc(2));
        ASSERT_EQ(wimi_sl_close_all(s.root), 0);
        wcd::settle();
        EXPECT_EQ(s.card.log.back(), (Bytes{0x01, 0x70, 0x80, 0x01}));
        EXPECT_FALSE(s.card.channel_open(1));
        EXPECT_EQ(wimi_sl_close_all(nullptr), WIMI_SL_NO_CONTEXT);
        EXPECT_EQ(wimi_sl_app_close(nullptr), WIMI_SL_NO_CONTEXT);
        s.End();
    }
}
TEST(WimiCardCommands, ClosingEverythingWithTheChannelClosedSendsNoManageChannel) {
    EXPECT_EQ(wcd::run(Closing), 0);
}

// ---- The fixture's card ----

std::string g_fixture;

// Selects the file, sizes the buffer from the SELECT answer and reads it whole. Every failure
// gives an empty vector, which cannot pass for the content of a file that has any.
Bytes ReadFile(Session& s, const Bytes& path) {
    WimiSlBuffer p{const_cast<std::uint8_t*>(path.data()), static_cast<std::uint16_t>(path.size())};
    std::uint16_t size = 0;
    if (wimi_sl_select_path(s.root, &p, &size) != 0) return {};
    wcd::settle();
    // A size of 0 is caught here because wimi_sl_read_binary refuses an empty buffer.
    if (LastAction() != WIMI_SL_ACT_SELECTED || size == 0) return {};
    Bytes into(size);
    WimiSlBuffer buffer{into.data(), size};
    if (wimi_sl_read_binary(s.root, 0, &buffer) != 0) return {};
    wcd::settle();
    return LastAction() == WIMI_SL_ACT_READ ? into : Bytes{};
}

void FixtureFiles() {
    Session s;
    // The card is loaded first, and Start(false) then leaves out the files of Fill.
    ASSERT_TRUE(simwim::load(s.card, g_fixture));
    ASSERT_TRUE(s.Start(false));
    ASSERT_TRUE(wcd::open_app(s.root));
    EXPECT_EQ(s.root->dirFileSize, s.card.file({0x50, 0x15, 0x50, 0x32})->size());
    EXPECT_EQ(ReadFile(s, {0x3F, 0x00, 0x50, 0x15, 0x50, 0x31}), *s.card.file({0x50, 0x15, 0x50, 0x31}));
    std::ifstream in(g_fixture + "/auth.der", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    const Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the certificate takes more than one READ BINARY, so the comparison covers
    // joining the chunks.
    ASSERT_GT(der.size(), 256u);
    EXPECT_EQ(ReadFile(s, {0x3F, 0x00, 0x50, 0x15, 0x43, 0x41}), der);
    s.End();
}
TEST(WimiCardCommands, TheFixturesDirectoryAndCertificateFilesReadBackWhole) {
    // Set before wcd::run, because FixtureFiles takes no arguments and reads the directory from
    // this global.
    g_fixture = simwim::make_fixture(WIMI_CARD_SCRIPT);
    ASSERT_FALSE(g_fixture.empty());
    // EXPECT and not ASSERT, so the directory is removed below even when the run fails.
    EXPECT_EQ(wcd::run(FixtureFiles), 0);
    std::filesystem::remove_all(g_fixture);
}

// ---- Contexts ----

void Contexts() {
    const std::uint32_t blocks = wcd::live_blocks();
    // Without a parent the new context gets shared blocks of its own. No card or phone path is
    // brought up in this test.
    WimiSlContext* root = wimi_sl_ctx_new(nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->se, WIMI_SL_SE_NONE);
    EXPECT_EQ(root->appIndex, WIMI_SL_NO_APP_INDEX);
    EXPECT_EQ(root->apps->channel, WIMI_SL_NO_CHANNEL);
    EXPECT_EQ(root->apps->selectClass, WIMI_SL_CLASS_PROPRIETARY);
    WimiSlContext* other = wimi_sl_ctx_new(root);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->apps, root->apps);
    EXPECT_EQ(other->command, root->command);
    EXPECT_EQ(other->certs, root->certs);
    // None while the initialisation runs.
    *root->initFlag = 1;
    // The flag lies in a shared block, so one context's initialisation stops new contexts from
    // being made from any of those sharing it.
    EXPECT_EQ(wimi_sl_ctx_new(root), nullptr);
    // Ending: the initialisation clears its flag; it and the operations 41,
    // 48 and 49 release the data buffer, the others keep it.
    struct Case {
        std::uint8_t operation;
        bool released;
    };
    for (const Case& k : {Case{16, true}, Case{41, true}, Case{48, true}, Case{49, true}, Case{17, false},
                          Case{36, false}}) {
        // A fresh block on every pass, because some of the operations free it. Where it is kept,
        // the test frees it at the end of the pass.
        other->data.data = static_cast<std::uint8_t*>(wim_pemba_malloc(8));
        other->data.size = 8;
        other->operation = k.operation;
        other->phase = WIMI_SL_PHASE_READ;
        wimi_sl_op_end(other);
        EXPECT_EQ(other->data.data == nullptr, k.released) << int(k.operation);
        EXPECT_EQ(other->operation, 0);
        EXPECT_EQ(other->phase, 0);
        wim_pemba_free_clear(&other->data.data);
    }
    other->operation = WIMI_SL_OP_INIT;
    wimi_sl_op_end(other);
    EXPECT_EQ(*root->initFlag, 0);
    EXPECT_EQ(wimi_sl_ctx_free(nullptr), WIMI_SL_NO_CONTEXT);
    EXPECT_EQ(wimi_sl_result_get(nullptr), 0);
    root->result = 31;
    EXPECT_EQ(wimi_sl_result_get(root), 31);
    // Opening needs the application slot.
    EXPECT_EQ(wimi_sl_app_open(root, 0), WIMI_SL_NO_APPLICATION);
    EXPECT_EQ(wimi_sl_app_open(nullptr, 0), WIMI_SL_NO_CONTEXT);
    // The second context goes first, because its pointers lead into the blocks that
    // wimi_sl_close_all frees. The root is freed after them.
    EXPECT_EQ(wimi_sl_ctx_free(other), 0);
    EXPECT_EQ(wimi_sl_close_all(root), 0);
    EXPECT_EQ(wimi_sl_ctx_free(root), 0);
    EXPECT_EQ(wcd::live_blocks(), blocks);
}
TEST(WimiCardCommands, ContextsShareTheirBlocksAndEndingReleasesByOperation) {
    EXPECT_EQ(wcd::run(Contexts), 0);
}

// ---- Status words ----

TEST(WimiCardCommands, StatusWordsMapToResults) {
    struct Case {
        std::uint16_t word;
        std::uint8_t result;
    };
    // The whole word is compared: 6E00 gives 18 but 6E01 gives 15. 9000 gives 15 as well, since
    // success is no reason for a failure. 6A82 also ends as 15 here, so the separate results for a
    // missing file or application must come from the code that handles those selections.
    for (const Case& k : {Case{0x6581, 13}, Case{0x6F00, 14}, Case{0x6700, 18}, Case{0x6B00, 18}, Case{0x6D00, 18},
                          Case{0x6E00, 18}, Case{0x9000, 15}, Case{0x6A82, 15}, Case{0x6E01, 15}})
        EXPECT_EQ(wimi_sl_sw_to_result(k.word), k.result) << std::hex << k.word;
}

}  // namespace
