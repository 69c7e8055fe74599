// The card-access dispatcher and the card tables against the simulated WIM
// card, in APPL_PROT_TASK with the real card delegate: the reader scan, the
// WIM application opened and its PKCS#15 token read into the tables (from
// the fixture's card and from directory files written here), the answers
// that end operations, and the status translations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "host/fatal.h"
#include "ooc.h"
#include "wim_pemba.h"
#include "wimi_card_phone.h"
#include "wimi_ds.h"
#include "wimi_sim_card.h"
#include "wimi_wm_disp.h"
#include "wimi_wm_sl.h"

namespace {

using simwim::Bytes;
using simwim::Card;
using simwim::sw;

// Directory of the card fixture on disk. The global test environment at the end fills it before
// the first test runs and removes the directory afterwards. Session::Start loads the simulated
// card from it, and CertAnswers reads auth.der from it.
std::string g_fixture;

// ---- The answers routed to the dispatcher ----

std::uint8_t Dispatch(WimiSlContext* c, std::uint8_t error, const std::uint8_t* response, std::uint16_t length) {
    // A transport error, or an answer too short to hold a status word, is passed on without data
    // and with word 0. The error keeps its own number; a short or missing answer with error 0
    // becomes 15.
    if (error != 0 || length < 2 || !response)
        return wimi_sl_response(c, error ? error : 15, nullptr, 0, 0);
    // The last two bytes are the status word, high byte first, and the length passed on leaves
    // them out. A signature answer 01 02 03 90 00 of length 5 arrives as three data bytes with
    // word 0x9000.
    const std::uint16_t word = static_cast<std::uint16_t>(response[length - 2] << 8 | response[length - 1]);
    return wimi_sl_response(c, 0, response, static_cast<std::uint16_t>(length - 2), word);
}

// ---- A PIN layer of the tests: the state probe only ----

std::uint8_t ProbeVerify(WimiSlContext* c, std::uint8_t index, WimiSlBuffer* value) {
    // The index must lie below the application's pinCount, since pins[index] is read just below.
    // The value buffer must be present, but its content is not used: this layer asks for a PIN's
    // state and never sends one.
    if (!c || !c->apps || index >= c->apps->pinCount || !value) return WIMI_SL_BAD_ARGUMENT;
    // Must be set before the selection starts, because ProbeSend takes the PIN reference from
    // pins[pinIndex] once the file is selected.
    c->pinIndex = index;
    c->step = 204;
    WimiSlBuffer path{c->pins[index].path, c->pins[index].pathLength};
    return wimi_sl_select_path(c, &path, nullptr);
}
// Builds a VERIFY of four header bytes and no data. Under ISO 7816-4 such a command asks for the
// PIN's state and uses up no try. PIN reference 1 on channel 1 gives 81 20 00 01.
std::uint8_t ProbeSend(WimiSlContext* c) {
    WimiSlApp* app = wimi_sl_app_of(c);
    const std::uint8_t verify[] = {static_cast<std::uint8_t>(0x80 | app->channel), 0x20, 0x00,
                                   c->pins[c->pinIndex].reference};
    // The command goes into the context because the local array ends with this call, while the
    // context lives on until the answer arrives.
    std::memcpy(c->command, verify, sizeof verify);
    // The phase decides who gets the answer: with WIMI_SL_PHASE_PIN the dispatcher hands the
    // status word to the PIN layer, so it is set before the command goes out.
    c->phase = WIMI_SL_PHASE_PIN;
    wimi_sl_apdu_send(c, app->reader, c->command, sizeof verify);
    return 0;
}
// Turns the status word into an action. 9000 ends a PIN verification with the operation's own
// number and gives 204, the step set in ProbeVerify, in other operations. Any other word stores a
// result first and then returns the operation plus WIMI_SL_ACT_FAILED.
std::uint8_t ProbeAnswer(WimiSlContext* c, std::uint16_t word) {
    if (word == WIMI_SW_OK) return c->operation == WIMI_SL_OP_PIN_VERIFY ? c->operation : 204;
    // Masking off the low digit catches each count of remaining tries: 63C3 and 63C0 both become
    // WIMI_SL_RES_WRONG_PIN. During an opening 63C3 is the normal reply of an enabled PIN, and
    // InitPinStates expects the opening to succeed after it.
    c->result = (word & 0xFFF0) == 0x63C0 ? WIMI_SL_RES_WRONG_PIN
                : word == 0x6983          ? WIMI_SL_RES_PIN_BLOCKED
                                          : wimi_sl_sw_to_result(word);
    return static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED);
}
// The two null entries are the signing functions, so this table serves openings and PIN probes.
// PinAndSignAnswers replaces it with kDoubles before it reaches the signing phases.
const WimiSlPinSign kProbe = {ProbeVerify, ProbeSend, ProbeAnswer, nullptr, nullptr};

// ---- DER of the tests ----

Bytes Len(std::size_t n) {
    // DER wants the shortest form of a length: 60 becomes 3C, 200 becomes 81 C8 and 300 becomes 82
    // 01 2C. Two length bytes are the most produced here, so content must stay below 65536 bytes.
    if (n < 0x80) return {static_cast<std::uint8_t>(n)};
    if (n < 0x100) return {0x81, static_cast<std::uint8_t>(n)};
    return {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}
// Builds one element from a single tag byte, the length of the joined parts and the parts
// themselves. Calls nest, inner elements first: E(0x30, {Int(1)}) is 30 03 02 01 01, and an empty
// list gives a length of 0, as in 05 00.
Bytes E(std::uint8_t tag, std::initializer_list<Bytes> parts) {
    Bytes content;
    for (const Bytes& p : parts) content.insert(content.end(), p.begin(), p.end());
    Bytes out = {tag};
    const Bytes l = Len(content.size());
    out.insert(out.end(), l.begin(), l.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Writes one or two bytes, so v must not exceed 0xFFFF. The tag can be replaced for context-tagged
// fields: Int(1024) is 02 02 04 00, while Int(110, 0x80) is 80 01 6E.
Bytes Int(unsigned v, std::uint8_t tag = 0x02) {
    Bytes b;
    if (v > 0xFF) b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
    // DER integers are signed, so a leading zero keeps a value with its top bit set positive: 128
    // becomes 00 80 and not 80, which would read as -128.
    if (b[0] & 0x80) b.insert(b.begin(), 0);
    return E(tag, {b});
}
Bytes Oct(const Bytes& b, std::uint8_t tag = 0x04) { return E(tag, {b}); }
Bytes Utf8(const std::string& s, std::uint8_t tag = 0x0C) { return E(tag, {Raw(s)}); }
// The first content byte of a BIT STRING tells how many low bits of the last byte do not count.
// Bits(7, {0x80}) is 03 02 07 80, a string of one set bit; bit 0 is the highest bit of the first
// byte.
Bytes Bits(std::uint8_t unused, const Bytes& b) {
    Bytes c = {unused};
    c.insert(c.end(), b.begin(), b.end());
    return E(0x03, {c});
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Path prefix of the application's files: the master file 3F00, then directory 5015. Fid(0x44,
// 0x03) gives the six bytes 3F 00 50 15 44 03. Session::File uses the same identifiers without the
// leading 3F 00.
const Bytes kApp = {0x3F, 0x00, 0x50, 0x15};
Bytes Fid(std::uint8_t hi, std::uint8_t lo) { return Cat({kApp, {hi, lo}}); }
// A negative index or length leaves that field out, which differs from writing 0: a data object
// whose Path has no length makes the opening select the file to measure it. An index of 44 and a
// length of 110 add 02 01 2C and 80 01 6E.
Bytes PathOf(const Bytes& path, int index = -1, int length = -1) {
    Bytes content = Oct(path);
    if (index >= 0) content = Cat({content, Int(static_cast<unsigned>(index))});
    if (length >= 0) content = Cat({content, Int(static_cast<unsigned>(length), 0x80)});
    return E(0x30, {content});
}

// Builds the content of file 5032. Each pair gives a security environment's number and the last
// arc of its owner's OID 2.23.43.1.3: the pair {1, 3} is encoded as 30 0A 02 01 01 06 05 67 2B 01
// 03 03. Label, arcs and serial are the inputs that Tokens varies to have a token taken or
// refused.
Bytes TokenInfo(const std::string& label, std::initializer_list<std::pair<int, int>> environments,
                const Bytes& serial = {1, 2, 3, 4, 5}) {
    Bytes list;
    for (auto [number, arc] : environments)
        list = Cat({list, E(0x30, {Int(static_cast<unsigned>(number)),
                                   E(0x06, {{0x67, 0x2B, 0x01, 0x03, static_cast<std::uint8_t>(arc)}})})});
    return E(0x30, {Int(0), Oct(serial), Utf8("R740 Test"), Utf8(label, 0x80), Bits(7, {0x80}), E(0x30, {list}),
                    E(0xA2, {E(0x30, {Int(1), Int(0), E(0x05, {}), Bits(6, {0x40})})})});
}

// One entry of the PIN directory. The authId is what ties keys to this PIN, since KeyObject
// carries the same byte; the reference is the number sent to the card in VERIFY. The fixed 4, 8
// and 0xFF are the minimum length, the stored length and the padding byte.
Bytes PinObject(const std::string& label, std::uint8_t authId, std::uint8_t reference, const Bytes& flags,
                const Bytes& path = kApp) {
    const Bytes attributes = Cat({flags, E(0x0A, {{1}}), Int(4), Int(8), Int(reference, 0x80), Oct({0xFF}), PathOf(path)});
    return E(0x30, {E(0x30, {Utf8(label), Bits(7, {0x80})}), E(0x30, {Oct({authId})}), E(0xA1, {E(0x30, {attributes})})});
}
const Bytes kDisableAllowed = Bits(7, {0x0C, 0x80});
// Sets none of change-disabled, unblock-disabled and disable-allowed, so the table's flags come
// out as 0x80 and, for a first PIN, no probe is sent.
const Bytes kPlainPin = Bits(4, {0x0C});

// One entry of the private key directory. It is linked twice: authId selects the PIN that guards
// the key, and id is matched with the id of a CertObject to give that certificate its keyIndex.
Bytes KeyObject(const std::string& label, std::uint8_t authId, const Bytes& id, std::uint8_t reference,
                const Bytes& path) {
    return E(0x30, {E(0x30, {Utf8(label), Bits(7, {0x80}), Oct({authId})}),
                    E(0x30, {Oct(id), Bits(5, {0x20}), Int(reference)}), E(0xA1, {E(0x30, {PathOf(path), Int(1024)})})});
}

// One entry of a certificate directory. Its Path carries index 0 and a length, so valueLength is
// known without selecting the certificate's file. The size of issuerKeyHash is left to the caller,
// which lets Limits go one byte beyond the field.
Bytes CertObject(const std::string& label, const Bytes& id, const Bytes& flags, const Bytes& file, int size,
                 bool authority = false, const Bytes& issuerKeyHash = Bytes(20, 0x5A)) {
    Bytes attributes = Oct(id);
    // The authority flag defaults to false, and DER leaves default values out, so the element is
    // written for a CA alone.
    if (authority) attributes = Cat({attributes, E(0x01, {{0xFF}})});
    attributes = Cat({attributes, E(0x30, {Int(5), Oct(issuerKeyHash)})});
    return E(0x30, {E(0x30, {Utf8(label), flags}), E(0x30, {attributes}), E(0xA1, {E(0x30, {PathOf(file, 0, size)})})});
}
// Two bits with the second one set: modifiable without private. The size and place of a free area
// are recorded after an entry with these flags, which is what FreeAreas relies on.
const Bytes kModifiable = Bits(6, {0x40});

// The action recorded last, or 0 when none was. No test here expects 0 from Init or Open, so it
// also serves as their sign that nothing was started.
std::uint8_t LastAction() { return wcd::actions().empty() ? 0 : wcd::actions().back().action; }

// Card, phone path and root context for one script.
struct Session {
    Card card;
    WimiSlContext* root = nullptr;
    std::uint32_t blocks = 0;

    // Brings the phone side up over the simulated card but sends the card no command; the reader
    // case 0x10 checks that by an empty log. A test may therefore replace card files between Start
    // and Init or Open, and the opening reads the new content. The answer route and the PIN layer
    // are set before wcd::up.
    bool Start(bool fixture = true) {
        if (fixture && !simwim::load(card, g_fixture)) return false;
        // Counted before anything is brought up, because End compares the count again after
        // everything has been taken down.
        blocks = wcd::live_blocks();
        wcd::route(Dispatch);
        wimi_sl_pinsign_set(&kProbe);
        if (!wcd::up(card)) return false;
        root = wcd::context();
        return root != nullptr;
    }
    // Gives the file's content in place, so assigning through the pointer rewrites the file on the
    // card. The path starts below 3F00: File(0x44, 0x03) is 50 15 44 03.
    Bytes* File(std::uint8_t hi, std::uint8_t lo) { return card.file({0x50, 0x15, hi, lo}); }
    // The initialisation over `readers`; its last action.
    std::uint8_t Init(const Bytes& readers = {0xD0}) {
        if (wimi_sl_init_start(root) != 0) return 0;
        const std::uint8_t first = wimi_sl_scan_start(root, 0, readers.data(), static_cast<std::uint16_t>(readers.size()));
        // Without a usable reader the scan finishes inside the call and returns its last action
        // directly. Otherwise it returns WIMI_SL_ACT_WAIT, and the result is known after the
        // card's answers have been worked through.
        if (first != WIMI_SL_ACT_WAIT) return first;
        wcd::settle();
        return LastAction();
    }
    // The opening on reader 0 (operation 48); its last action.
    std::uint8_t Open() {
        std::uint8_t index = 0;
        // A refused opening gives 0 and not the action left by an earlier operation, which
        // LastAction would still report.
        if (wimi_sl_open(root, 0, &index) != 0) return 0;
        wcd::settle();
        return LastAction();
    }
    std::size_t Count(std::uint8_t ins) const { return card.count(ins); }
    // Finds a SELECT by file identifier in the command log: P1 is 00 and the identifier follows
    // the length byte, at positions 5 and 6. The size is tested first, so the later positions
    // exist.
    bool Selected(const Bytes& fid) const {
        for (const Bytes& c : card.log)
            if (c.size() == 8 && c[1] == 0xA4 && c[2] == 0x00 && c[5] == fid[0] && c[6] == fid[1]) return true;
        return false;
    }
    void End() {
        // The order matters: applications are closed and pending work is settled while the root
        // context still exists, then the context is released, then the phone side goes down. The
        // PIN layer and the route are global and are reset so that the next Session starts from
        // its own settings.
        wimi_sl_close_all(root);
        wcd::settle();
        wcd::release(root);
        wcd::down();
        wimi_sl_pinsign_set(nullptr);
        wcd::route(nullptr);
        // Compared last, after the teardown, so memory still held by a table, a working buffer or
        // a context shows up as a difference here.
        EXPECT_EQ(wcd::live_blocks(), blocks) << "phone memory blocks left";
    }
};

// ---- The fixture's card ----

void FixtureStart() {
    Session s;
    ASSERT_TRUE(s.Start());
    // A successful operation reports its own number as the last action; a failed one reports the
    // number plus WIMI_SL_ACT_FAILED, with the cause in c->result.
    EXPECT_EQ(s.Init(), WIMI_SL_OP_INIT);
    WimiSlContext* c = s.root;
    EXPECT_EQ(c->result, WIMI_SL_RES_OK);
    EXPECT_EQ(c->operation, WIMI_SL_OP_NONE);
    EXPECT_EQ(*c->initFlag, 0) << "the initialisation flag is cleared";
    EXPECT_EQ(c->data.data, nullptr) << "the working buffer is released";
    std::uint8_t count = 0;
    EXPECT_EQ(wimi_sl_app_count_get(c, &count), 0);
    EXPECT_EQ(count, 1);
    const WimiSlApp* app = c->apps;
    EXPECT_EQ(app->pinCount, 2);
    EXPECT_EQ(app->keyCount, 2);
    EXPECT_EQ(app->certCount, 3);
    EXPECT_EQ(app->dirPaths, nullptr) << "the object directory arrays are freed";

    WimiSlAppInfo info{};
    ASSERT_EQ(wimi_sl_app_info_get(c, 0, &info), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.label), info.labelLength), "WIM-1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.manufacturer), info.manufacturerLength), "R740 Test");
    EXPECT_EQ(Bytes(info.serial, info.serial + info.serialLength), (Bytes{1, 2, 3, 4, 5}));
    // The table stores a code of its own and not the owner's arc: arc 3 becomes 2 and arc 2
    // becomes 3. Code that copied the arc would pass the first check and fail the next two.
    EXPECT_EQ(info.se[0], 1) << "owner arc 1";
    EXPECT_EQ(info.se[1], 2) << "owner arc 3";
    EXPECT_EQ(info.se[2], 3) << "owner arc 2";

    // PINs: the general PIN may be disabled (0x10), and the probe found it
    // enabled on the card (63C3): 0x80 added, general PIN state 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->pins[0].label), c->pins[0].labelLength), "General PIN");
    EXPECT_EQ(c->pins[0].flags, 0x90);
    EXPECT_EQ(c->pins[1].flags, 0x80);
    EXPECT_EQ(c->pins[0].reference, 1);
    EXPECT_EQ(c->pins[1].reference, 2);
    EXPECT_EQ(c->pins[0].storedLength, 8);
    EXPECT_EQ(c->pins[0].padChar, 0xFF);
    EXPECT_EQ(c->pins[0].minLength, 4);
    EXPECT_EQ(s.Count(0x20), 1u) << "one VERIFY without data";
    // Preset to a value that is no valid state, so the check proves that the getter has written
    // it.
    std::uint8_t state = 9;
    EXPECT_EQ(wimi_sl_general_pin_state_get(c, &state), 0);
    EXPECT_EQ(state, 0);

    // Keys: by authentication id to their PINs.
    EXPECT_EQ(c->keys[0].keyReference, 1);
    EXPECT_EQ(c->keys[1].keyReference, 2);
    EXPECT_EQ(c->keys[0].pinIndex, 0);
    EXPECT_EQ(c->keys[1].pinIndex, 1);
    EXPECT_EQ(c->keys[0].modulusBits, 1024);
    EXPECT_EQ(c->keys[0].idLength, 20);
    EXPECT_EQ(c->keys[0].keyType, 1);
    // Two bytes each for 3F00, 5015 and the key's own file identifier.
    EXPECT_EQ(c->keys[0].pathLength, 6);

    // Certificates: the two user certificates with their keys, the CA.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const WimiSlCert& e = c->certs[i];
        EXPECT_EQ(e.authority, 0);
        EXPECT_EQ(e.modifiable, 1);
        EXPECT_EQ(e.keyIndex, i);
        EXPECT_EQ(e.keyPinIndex, i);
        EXPECT_EQ(e.certType, 1);
        EXPECT_EQ(e.valueInDirectory, 0);
        EXPECT_EQ(e.idLength, 20);
        // The table makes its own 20-byte identifier and does not copy the card's: the byte 5, ten
        // bytes of serial, one byte for the directory, two for the entry's offset and six of the
        // issuer key hash, 1 + 10 + 1 + 2 + 6. It depends on where the entry lies, so moving an
        // entry changes its identifier.
        EXPECT_EQ(e.id[0], 5);
        // The serial has five bytes here and is filled with zeros to ten, the longest serial that
        // Tokens sees accepted.
        EXPECT_EQ(Bytes(e.id + 1, e.id + 11), (Bytes{1, 2, 3, 4, 5, 0, 0, 0, 0, 0}));
        EXPECT_EQ(e.id[11], 1) << "the first certificate directory";
        // The offset is stored high byte first, so an entry at offset 300 has 01 2C in these two
        // places.
        EXPECT_EQ(e.id[12] << 8 | e.id[13], e.entryOffset);
        EXPECT_EQ(Bytes(e.id + 14, e.id + 20), Bytes(e.issuerKeyHash, e.issuerKeyHash + 6));
    }
    EXPECT_EQ(c->certs[0].entryOffset, 0);
    EXPECT_GT(c->certs[1].entryOffset, 0);
    EXPECT_EQ(c->certs[2].authority, 1);
    // 0 is also the index of the first key, so keyIndex alone cannot tell a CA from a user
    // certificate; the authority field has to be read first.
    EXPECT_EQ(c->certs[2].keyIndex, 0);
    EXPECT_EQ(c->certs[2].id[11], 2) << "the second certificate directory";
    EXPECT_EQ(Bytes(c->certs[0].path, c->certs[0].path + c->certs[0].pathLength), Fid(0x43, 0x41));
    EXPECT_EQ(c->certs[0].valueLength, s.File(0x43, 0x41)->size());
    // The CDF's 60 bytes of 0xFF after a modifiable entry.
    EXPECT_EQ(app->freeCount[0], 1);
    EXPECT_EQ(app->freeBytes[0], 60);
    EXPECT_EQ(app->freeSize[0], 60);
    // The area reaches to the end of the file, so it starts 60 bytes before the file's size.
    EXPECT_EQ(app->freeOffset[0], s.File(0x44, 0x03)->size() - 60);
    EXPECT_EQ(app->freeDirIndex[0], 1);
    EXPECT_EQ(Bytes(app->freeDirPath[0], app->freeDirPath[0] + app->freeDirPathLength[0]), Fid(0x44, 0x03));
    // The record file without a length in its Path: selected and measured.
    EXPECT_EQ(app->dataCounts[0], 5);
    EXPECT_EQ(app->dataOffsets[0], 0);
    EXPECT_TRUE(s.Selected({0x44, 0x06}));
    s.End();
}
// The checks stand in a void function handed to wcd::run, which carries them into the task. The
// ASSERT macros need such a function, as they leave it with a return that has no value.
TEST(WimiCardTables, TheFixturesCardFillsOneApplicationTwoPinsTwoKeysThreeCertificates) {
    EXPECT_EQ(wcd::run(FixtureStart), 0);
}

// ---- Readers ----

void Readers() {
    {
        SCOPED_TRACE("0xD0, 0x10: the first reader only");
        Session s;
        ASSERT_TRUE(s.Start());
        EXPECT_EQ(s.Init({0xD0, 0x10}), WIMI_SL_OP_INIT);
        // 0x70 is MANAGE CHANNEL. One such command shows that a single logical channel was opened
        // and that the second reader in the list was not tried.
        EXPECT_EQ(s.Count(0x70), 1u);
        EXPECT_EQ(s.root->apps->reader, 0);
        EXPECT_EQ(*s.root->appCount, 1);
        s.End();
    }
    {
        SCOPED_TRACE("0x10 alone: nothing opened");
        Session s;
        ASSERT_TRUE(s.Start());
        const Bytes readers = {0x10};
        ASSERT_EQ(wimi_sl_init_start(s.root), 0);
        // Called here directly to pin down the scan's own return value: with no usable reader it
        // is already the final action, and no wcd::settle is needed.
        EXPECT_EQ(wimi_sl_scan_start(s.root, 0, readers.data(), 1), WIMI_SL_OP_INIT);
        EXPECT_EQ(s.root->result, WIMI_SL_RES_OK);
        EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
        EXPECT_TRUE(s.card.log.empty());
        EXPECT_EQ(*s.root->appCount, 0);
        EXPECT_EQ(*s.root->initFlag, 0);
        s.End();
    }
    {
        SCOPED_TRACE("a usable second reader: opened on its number");
        Session s;
        ASSERT_TRUE(s.Start());
        // The byte 0x50 is passed over and 0xD3 is opened. The two bytes opened in these cases,
        // 0xD0 and 0xD3, have bit 0x80 set, while 0x10 and 0x50 do not. The low digit supplies the
        // reader number, 3 for 0xD3 and not its position 1 in the list.
        EXPECT_EQ(s.Init({0x50, 0xD3}), WIMI_SL_OP_INIT);
        EXPECT_EQ(s.root->apps->reader, 3);
        EXPECT_EQ(*s.root->appCount, 1);
        s.End();
    }
    {
        SCOPED_TRACE("no context while the initialisation runs; the list's transport error");
        Session s;
        ASSERT_TRUE(s.Start());
        ASSERT_EQ(wimi_sl_init_start(s.root), 0);
        // A set initFlag blocks new contexts. The flag must therefore be cleared on the failing
        // path too, which is checked after the transport error below.
        EXPECT_EQ(wimi_sl_ctx_new(s.root), nullptr);
        EXPECT_EQ(wimi_sl_scan_start(s.root, 20, nullptr, 0), WIMI_SL_OP_INIT + WIMI_SL_ACT_FAILED);
        EXPECT_EQ(s.root->result, WIMI_SL_RES_UNEXPECTED);
        EXPECT_EQ(*s.root->initFlag, 0);
        // The error has already ended the initialisation, so a late reader list finds no operation
        // and is answered with 0.
        EXPECT_EQ(wimi_sl_scan_start(s.root, 0, nullptr, 0), 0) << "no operation";
        s.End();
    }
}
TEST(WimiCardTables, TheScanOpensTheFirstUsableReaderOnlyAndEndsAtOnceWithoutOne) {
    EXPECT_EQ(wcd::run(Readers), 0);
}

// ---- Answers that end operations ----

void Answers() {
    Session s;
    ASSERT_TRUE(s.Start());
    // A transport error above 12 gives 15, one up to 12 itself.
    for (std::uint8_t error : {std::uint8_t{20}, std::uint8_t{13}, std::uint8_t{12}}) {
        SCOPED_TRACE(static_cast<int>(error));
        // Operation and phase are set by hand, as if a read command were waiting for its answer.
        // This has to be done in each pass, because ending the operation clears it. Error 12 stays
        // 12, while 13 and 20 become WIMI_SL_RES_UNEXPECTED.
        s.root->operation = WIMI_SL_OP_READ;
        s.root->phase = WIMI_SL_PHASE_READ;
        EXPECT_EQ(wimi_sl_response(s.root, error, nullptr, 0, 0), WIMI_SL_OP_READ + WIMI_SL_ACT_FAILED);
        EXPECT_EQ(s.root->result, error > 12 ? WIMI_SL_RES_UNEXPECTED : error);
        EXPECT_EQ(s.root->operation, WIMI_SL_OP_NONE);
    }
    EXPECT_EQ(wimi_sl_response(s.root, 0, nullptr, 0, 0x9000), 0) << "no operation";
    s.root->operation = WIMI_SL_OP_INIT;
    s.root->phase = WIMI_SL_PHASE_READERS;
    // In this phase the dispatcher waits for the reader list and not for the card, so a card
    // answer is turned away with 3, even with the good word 0x9000.
    EXPECT_EQ(wimi_sl_response(s.root, 0, nullptr, 0, 0x9000), 3) << "no card answer awaited";
    // The state was set by hand, so it is put back to idle by hand before the real opening below.
    s.root->operation = WIMI_SL_OP_NONE;
    s.root->phase = 0;

    // The open: twice refused with 164 without a command.
    EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_OK);
    EXPECT_EQ(s.root->apps->certCount, 3);
    // Remembered so that the refused openings, and later the closing, can be shown to have sent
    // nothing to the card.
    const std::size_t sent = s.card.log.size();
    // 7 is neither a valid index nor the 255 that a refusal writes, so the check shows that the
    // output is overwritten even when the opening is refused.
    std::uint8_t index = 7;
    EXPECT_EQ(wimi_sl_open(s.root, 0, &index), WIMI_SL_BAD_ARGUMENT);
    EXPECT_EQ(index, 255);
    EXPECT_EQ(s.card.log.size(), sent);
    EXPECT_EQ(wimi_sl_open(s.root, 0, nullptr), WIMI_SL_BAD_ARGUMENT);
    EXPECT_EQ(wimi_sl_open(nullptr, 0, &index), WIMI_SL_NO_CONTEXT);

    // Selection, search and close of the application.
    EXPECT_EQ(wimi_sl_app_select(s.root, 1), WIMI_SL_NO_APPLICATION);
    EXPECT_EQ(wimi_sl_app_select(s.root, 0), 0);
    // The search compares as many bytes as the caller gives, starting at the front of the serial 1
    // 2 3 4 5. The three bytes 1 2 3 match, 1 2 4 differ in the third, and six bytes are more than
    // the serial has.
    const Bytes serial = {1, 2, 3};
    const Bytes other = {1, 2, 4};
    const Bytes tooLong = {1, 2, 3, 4, 5, 6};
    WimiSlBuffer id{const_cast<std::uint8_t*>(serial.data()), 3};
    EXPECT_EQ(wimi_sl_app_find(s.root, &id, &index), 0);
    EXPECT_EQ(index, 0);
    id.data = const_cast<std::uint8_t*>(other.data());
    EXPECT_EQ(wimi_sl_app_find(s.root, &id, &index), WIMI_SL_NO_APPLICATION);
    EXPECT_EQ(index, 255);
    id = {const_cast<std::uint8_t*>(tooLong.data()), 6};
    EXPECT_EQ(wimi_sl_app_find(s.root, &id, &index), WIMI_SL_NO_APPLICATION);
    EXPECT_EQ(wimi_sl_app_find(s.root, nullptr, &index), WIMI_SL_BAD_ARGUMENT);
    // Security environments 0 to 2 exist (owner arcs 1, 3, 2), 3 not.
    EXPECT_EQ(wimi_sl_se_select(s.root, 1), 0);
    EXPECT_EQ(s.root->se, 1u);
    EXPECT_EQ(wimi_sl_se_select(s.root, 2), 0);
    EXPECT_EQ(s.root->se, 2u);
    // Two different refusals: 3 is an index the table could hold but this token did not fill,
    // whereas 5 is out of range and is rejected as an argument.
    EXPECT_EQ(wimi_sl_se_select(s.root, 3), WIMI_SL_NO_SE);
    EXPECT_EQ(wimi_sl_se_select(s.root, 5), WIMI_SL_BAD_ARGUMENT);
    // Closing an index that has no application is refused and leaves the open one untouched, as
    // the next call still closes it.
    EXPECT_EQ(wimi_sl_close(s.root, 1, &index), WIMI_SL_NOTHING_LEFT);
    EXPECT_EQ(wimi_sl_close(s.root, 0, &index), 0);
    EXPECT_EQ(*s.root->appCount, 0);
    EXPECT_EQ(s.root->apps->open, 0);
    EXPECT_EQ(s.card.log.size(), sent) << "closing sends nothing";
    s.End();
}
TEST(WimiCardTables, TransportErrorsEndWith15AndASecondOpenIsRefusedWith164) {
    EXPECT_EQ(wcd::run(Answers), 0);
}

// PIN answers during the initialisation: the probe's 63C3 and 9000.
void InitPinStates() {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "63C3" : "9000");
        Session s;
        ASSERT_TRUE(s.Start());
        // A disabled PIN makes the card answer the empty VERIFY with 9000, an enabled one with
        // 63C3. In the first case generalPinState becomes 1 and the flags stay 0x10; in the second
        // the state is 0 and 0x80 is added, giving 0x90.
        s.card.pin(1)->enabled = enabled;
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        EXPECT_EQ(s.root->apps->generalPinState, enabled ? 0 : 1);
        EXPECT_EQ(s.root->pins[0].flags, enabled ? 0x90 : 0x10);
        s.End();
    }
    // A first PIN without disable-allowed: 0x80 and no probe.
    Session s;
    ASSERT_TRUE(s.Start());
    *s.File(0x44, 0x01) = Cat({PinObject("General PIN", 1, 1, kPlainPin), PinObject("Signing PIN", 2, 2, kPlainPin)});
    EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
    EXPECT_EQ(s.root->pins[0].flags, 0x80);
    // 0x20 is VERIFY. A PIN that cannot be disabled has no state to ask for, so its flags are
    // settled from the directory alone.
    EXPECT_EQ(s.Count(0x20), 0u);
    EXPECT_EQ(s.root->apps->generalPinState, 0);
    s.End();
}
TEST(WimiCardTables, TheFirstPinsProbeSetsItsStateOnlyWhenItMayBeDisabled) {
    EXPECT_EQ(wcd::run(InitPinStates), 0);
}

// PinFlags to the table's flags.
void PinFlagsCases() {
    struct Case {
        Bytes pinFlags;
        std::uint8_t flags;
    };
    // The flags add up when several bits are set: 0x30 holds both change-disabled and
    // unblock-disabled and gives 0x40 + 0x20 = 0x60. 0x80 appears on its own when none of the
    // three is present.
    const Case cases[] = {
        {Bits(7, {0x00, 0x80}), 0x10},  // disable-allowed only
        {Bits(0, {0x20}), 0x40},        // change-disabled
        {Bits(0, {0x10}), 0x20},        // unblock-disabled
        {Bits(0, {0x30}), 0x60},
        {Bits(4, {0x0C}), 0x80},        // none of them
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.flags));
        Session s;
        ASSERT_TRUE(s.Start());
        *s.File(0x44, 0x01) = Cat({PinObject("Signing PIN", 2, 2, kPlainPin), PinObject("Other", 1, 1, k.pinFlags)});
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        // The PIN under test is the second entry on purpose. A first PIN with disable-allowed
        // would be probed, and the card's answer could add 0x80 to the flags being checked.
        EXPECT_EQ(s.root->pins[1].flags, k.flags);
        s.End();
    }
}
TEST(WimiCardTables, PinFlagsGiveChangeUnblockAndDisableFlagsOrVerificationEnabled) {
    EXPECT_EQ(wcd::run(PinFlagsCases), 0);
}

// ---- Token information ----

void Tokens() {
    struct Case {
        const char* what;
        Bytes token;
        bool accepted;
    };
    // A token is taken when its label starts with WIM, at least one environment has owner arc 1, 3
    // or 5, and the fields fit: ten bytes of serial and 32 of label. The pairs of cases at 10 and
    // 11 bytes and at 32 and 33 mark both sides of each limit.
    const Case cases[] = {
        {"WIM-1, owner arc 1", TokenInfo("WIM-1", {{1, 1}}), true},
        {"WIM, owner arc 5", TokenInfo("WIM", {{3, 5}}), true},
        {"WIM, owner arc 3", TokenInfo("WIM", {{3, 3}}), true},
        {"PKCS label", TokenInfo("PKCS", {{1, 1}}), false},
        {"WI label", TokenInfo("WI", {{1, 1}}), false},
        {"owner arc 2 only", TokenInfo("WIM-1", {{1, 2}}), false},
        {"not decodable", Bytes{0x30, 0x03, 0x02, 0x01, 0x00}, false},
        {"a serial of 10 bytes", TokenInfo("WIM-1", {{1, 1}}, Bytes(10, 7)), true},
        {"a serial of 11 bytes", TokenInfo("WIM-1", {{1, 1}}, Bytes(11, 7)), false},
        {"a label of 32 bytes", TokenInfo("WIM" + std::string(29, 'x'), {{1, 1}}), true},
        {"a label of 33 bytes", TokenInfo("WIM" + std::string(30, 'x'), {{1, 1}}), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Session s;
        ASSERT_TRUE(s.Start());
        *s.File(0x50, 0x32) = k.token;
        const std::uint8_t action = s.Open();
        // "WAP-WIM": a SELECT by name after the first.
        std::size_t byName = 0;
        // Both application names have twelve bytes, so both SELECT commands are 4 + 1 + 12 = 17
        // bytes long. Position 10 is the sixth byte of the name, the first letter after the common
        // prefix: 0x57 for the W of WAP-WIM, against the P of PKCS-15.
        for (const Bytes& c : s.card.log)
            if (c.size() == 17 && c[1] == 0xA4 && c[2] == 0x04 && c[10] == 0x57) ++byName;
        if (k.accepted) {
            EXPECT_EQ(action, WIMI_SL_OP_OPEN);
            EXPECT_EQ(byName, 0u);
            EXPECT_EQ(s.root->apps->certCount, 3);
        } else {
            // This card has no "WAP-WIM": the opening ends with 22.
            EXPECT_EQ(byName, 1u);
            EXPECT_EQ(action, WIMI_SL_OP_OPEN + WIMI_SL_ACT_FAILED);
            EXPECT_EQ(s.root->result, WIMI_SL_RES_NO_APP);
        }
        s.End();
    }
    // A "WAP-WIM" application on the card that is no WIM either: one
    // fallback, then 22.
    Session s;
    ASSERT_TRUE(s.Start());
    *s.File(0x50, 0x32) = TokenInfo("PKCS", {{1, 1}});
    const Bytes wapWim = {0xA0, 0x00, 0x00, 0x00, 0x63, 0x57, 0x41, 0x50, 0x2D, 0x57, 0x49, 0x4D};
    // A second application with its own token file, so the fallback finds something to select and
    // read. The count of four SELECT commands below shows that a second refusal ends the search
    // and does not start it again.
    s.card.add_df({0x50, 0x16}, wapWim);
    s.card.add_ef({0x50, 0x16, 0x50, 0x32}, TokenInfo("PKCS", {{1, 1}}));
    EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN + WIMI_SL_ACT_FAILED);
    EXPECT_EQ(s.root->result, WIMI_SL_RES_NO_APP);
    EXPECT_EQ(s.Count(0xA4), 4u) << "PKCS-15, 5032, WAP-WIM, 5032";
    s.End();
}
TEST(WimiCardTables, AWimLabelWithArc1Or3Or5IsTakenOthersLeadToWapWim) {
    EXPECT_EQ(wcd::run(Tokens), 0);
}

// ---- Object directory and data objects ----

void Directories() {
    {
        SCOPED_TRACE("two object directory entries");
        Session s;
        ASSERT_TRUE(s.Start());
        *s.File(0x50, 0x31) = Cat({E(0xA8, {PathOf(Fid(0x44, 0x01))}), E(0xA0, {PathOf(Fid(0x44, 0x02))})});
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN + WIMI_SL_ACT_FAILED);
        EXPECT_EQ(s.root->result, WIMI_SL_RES_BAD_DIRECTORY);
        // The directory arrays must be released on the failing path as well, not just after a
        // complete reading.
        EXPECT_EQ(s.root->apps->dirPaths, nullptr);
        s.End();
    }
    {
        SCOPED_TRACE("padding and an object in place are skipped; 16 entries grow the arrays");
        Session s;
        ASSERT_TRUE(s.Start());
        Bytes odf = *s.File(0x50, 0x31);
        // The object put in front holds its content in place of a path, and the trailing 0xFF
        // bytes are no element at all; neither may stop the reading. The eleven entries for files
        // 4F00 to 4F0A bring the directory to 16 entries and must not change the certificate
        // count.
        odf = Cat({E(0xA1, {E(0xA0, {E(0x30, {})})}), odf});
        for (int i = 0; i < 11; ++i) odf = Cat({odf, E(0xA3, {PathOf(Fid(0x4F, static_cast<std::uint8_t>(i)))})});
        odf = Cat({odf, Bytes(7, 0xFF)});
        *s.File(0x50, 0x31) = odf;
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        EXPECT_EQ(s.root->apps->certCount, 3);
        s.End();
    }
    {
        SCOPED_TRACE("an entry of another form fails the directory");
        Session s;
        ASSERT_TRUE(s.Start());
        *s.File(0x50, 0x31) = Cat({*s.File(0x50, 0x31), E(0xA3, {Oct({1, 2})})});
        // An OCTET STRING where a Path belongs is not passed over like the object in place above:
        // one such entry fails the whole opening, although the entries before it were good.
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN + WIMI_SL_ACT_FAILED);
        EXPECT_EQ(s.root->result, WIMI_SL_RES_BAD_DIRECTORY);
        s.End();
    }
    {
        SCOPED_TRACE("OID 2.23.43.1.2.1 at index 44, length 110");
        Session s;
        ASSERT_TRUE(s.Start());
        *s.File(0x44, 0x05) =
            E(0x30, {E(0x30, {Utf8("WIM records")}), E(0x30, {E(0x06, {{0x67, 0x2B, 0x01, 0x02, 0x01}})}),
                     E(0xA1, {PathOf(Fid(0x44, 0x06), 44, 110)})});
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        // The Path's index becomes the offset of the first record, and its length replaces the
        // file's size in the record count. As the length is known, the file is not selected, which
        // is checked below.
        EXPECT_EQ(s.root->apps->dataOffsets[0], 44);
        EXPECT_EQ(s.root->apps->dataCounts[0], 5);
        EXPECT_FALSE(s.Selected({0x44, 0x06}));
        s.End();
    }
    {
        SCOPED_TRACE("a 100-byte record file of .2.2, and .2.4 by 4; other OIDs ignored");
        Session s;
        ASSERT_TRUE(s.Start());
        *s.File(0x44, 0x06) = Bytes(100, 0);
        *s.File(0x44, 0x05) = Cat({
            E(0x30, {E(0x30, {}), E(0x30, {E(0x06, {{0x67, 0x2B, 0x01, 0x02, 0x03}})}), E(0xA1, {PathOf(Fid(0x44, 0x07))})}),
            E(0x30, {E(0x30, {}), E(0x30, {E(0x06, {{0x67, 0x2B, 0x01, 0x02, 0x02}})}), E(0xA1, {PathOf(Fid(0x44, 0x06))})}),
            E(0x30, {E(0x30, {}), E(0x30, {E(0x06, {{0x67, 0x2B, 0x01, 0x02, 0x04}})}),
                     E(0xA1, {PathOf(Fid(0x44, 0x08), 2, 10)})}),
        });
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        // The OID's last arc chooses the slot: .2.1 goes to 0, .2.2 to 1 and .2.4 to 2, while .2.3
        // has none and its file is never selected. Counts are rounded down: ten bytes in records
        // of four give 2. Slot 0 stays empty because this directory has no .2.1 object.
        EXPECT_EQ(s.root->apps->dataCounts[1], 4);
        EXPECT_EQ(s.root->apps->dataCounts[2], 2);
        EXPECT_EQ(s.root->apps->dataOffsets[2], 2);
        EXPECT_EQ(s.root->apps->dataPathLengths[0], 0);
        EXPECT_FALSE(s.Selected({0x44, 0x07}));
        s.End();
    }
}
TEST(WimiCardTables, ObjectDirectoriesOfTwoEntriesFailWith23AndDataObjectsGiveRecordFiles) {
    EXPECT_EQ(wcd::run(Directories), 0);
}

// ---- Certificate directory free areas ----

void FreeAreas() {
    Session s;
    ASSERT_TRUE(s.Start());
    // Two entries of 120 bytes, the second modifiable only, then 60 bytes
    // of 0xFF; and an area before the first entry of the trusted directory
    // kept no statistics.
    auto entry = [](const std::string& label, const Bytes& flags) {
        Bytes e = CertObject(label, Bytes(20, 0x11), flags, Fid(0x43, 0x41), 100);
        return e;
    };
    // Built once with a short label just to measure it. Each padding character adds exactly one
    // byte, because the lengths inside a 120-byte entry stay below 0x80 and keep their one-byte
    // form. Here 86 bytes need 34 characters.
    Bytes first = entry("First", Bits(7, {0x80}));
    Bytes second = entry("Second", kModifiable);
    // Pad the labels so that each entry is 120 bytes.
    first = entry("First" + std::string(120 - first.size(), 'a'), Bits(7, {0x80}));
    second = entry("Second" + std::string(120 - second.size(), 'b'), kModifiable);
    ASSERT_EQ(first.size(), 120u);
    ASSERT_EQ(second.size(), 120u);
    ASSERT_LE(first.size(), 120u);
    *s.File(0x44, 0x03) = Cat({first, second, Bytes(60, 0xFF)});
    ASSERT_EQ(s.File(0x44, 0x03)->size(), 300u);
    // The padded labels have 39 characters, more than the 32 a table entry keeps, so this part
    // looks at the free area and not at the certificates.
    EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
    const WimiSlApp* app = s.root->apps;
    EXPECT_EQ(app->freeSize[0], 60);
    // The area starts right behind two entries of 120 bytes, 2 x 120 = 240, and runs for the
    // remaining 60 of the file's 300 bytes.
    EXPECT_EQ(app->freeOffset[0], 240);
    EXPECT_EQ(app->freeCount[0], 1);
    EXPECT_EQ(app->freeBytes[0], 60);
    s.End();

    // After an entry that is not modifiable only, after an erased element,
    // and before the first entry an area counts but is never the largest.
    Session t;
    ASSERT_TRUE(t.Start());
    // An erased element has tag 00 with its length left intact: 2 bytes of header and 3 of
    // content. It counts as a free area of 5 bytes, separate from the 0xFF bytes that follow it.
    const Bytes erased = {0x00, 0x03, 0, 0, 0};
    *t.File(0x44, 0x03) = Cat({Bytes(9, 0xFF), first, Bytes(30, 0xFF), erased, Bytes(20, 0xFF)});
    EXPECT_EQ(t.Open(), WIMI_SL_OP_OPEN);
    EXPECT_EQ(t.root->apps->freeCount[0], 4);
    EXPECT_EQ(t.root->apps->freeBytes[0], 9 + 30 + 5 + 20);
    // Four areas are counted, yet none follows a modifiable entry, so no largest one is recorded.
    // A reader of the table must take freeSize 0 as no recorded area, even when freeBytes is not
    // 0.
    EXPECT_EQ(t.root->apps->freeSize[0], 0);
    t.End();
}
TEST(WimiCardTables, ACertificateDirectoryRecordsItsLargestFreeAreaAfterAModifiableEntry) {
    EXPECT_EQ(wcd::run(FreeAreas), 0);
}

// ---- Limits of the tables ----

void Limits() {
    {
        SCOPED_TRACE("7 PINs: 6 read");
        Session s;
        ASSERT_TRUE(s.Start());
        Bytes aodf;
        for (int i = 0; i < 7; ++i)
            aodf = Cat({aodf, PinObject("PIN " + std::to_string(i), static_cast<std::uint8_t>(10 + i),
                                        static_cast<std::uint8_t>(i + 1), kPlainPin)});
        *s.File(0x44, 0x01) = aodf;
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        // Surplus entries are dropped without failing the opening. The first six are kept in file
        // order, so the last one in the table has reference 6.
        EXPECT_EQ(s.root->apps->pinCount, 6);
        EXPECT_EQ(s.root->pins[5].reference, 6);
        s.End();
    }
    {
        SCOPED_TRACE("9 keys: 8 read");
        Session s;
        ASSERT_TRUE(s.Start());
        Bytes prkdf;
        for (int i = 0; i < 9; ++i)
            prkdf = Cat({prkdf, KeyObject("Key", 1, Bytes(20, static_cast<std::uint8_t>(i)),
                                          static_cast<std::uint8_t>(i + 1), Fid(0x4B, 0x01))});
        *s.File(0x44, 0x02) = prkdf;
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        EXPECT_EQ(s.root->apps->keyCount, 8);
        EXPECT_EQ(s.root->keys[7].keyReference, 8);
        s.End();
    }
    {
        SCOPED_TRACE("12 certificates: 10 read");
        Session s;
        ASSERT_TRUE(s.Start());
        Bytes cdf;
        for (int i = 0; i < 11; ++i)
            cdf = Cat({cdf, CertObject("Cert", Bytes(20, 0x22), kModifiable, Fid(0x43, 0x41), 100)});
        *s.File(0x44, 0x03) = cdf;
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        // Eleven entries here and the CA in the second directory make twelve. The table is full
        // before the second directory is reached, so the CA is not in it, as the directory number
        // of the last entry shows.
        EXPECT_EQ(s.root->apps->certCount, 10);
        EXPECT_EQ(s.root->certs[9].id[11], 1) << "the tenth from the first directory";
        s.End();
    }
    {
        SCOPED_TRACE("fields one byte longer than theirs are skipped, at the limit kept");
        Session s;
        ASSERT_TRUE(s.Start());
        *s.File(0x44, 0x01) = Cat({PinObject(std::string(32, 'p'), 1, 1, kPlainPin),
                                   PinObject(std::string(33, 'q'), 1, 2, kPlainPin),
                                   PinObject("Long path", 1, 3, kPlainPin, Bytes(14, 0x3F)),
                                   PinObject("Path of 12", 1, 4, kPlainPin, Bytes(12, 0x3F))});
        *s.File(0x44, 0x02) = Cat({KeyObject("Key 20", 1, Bytes(20, 1), 1, Fid(0x4B, 0x01)),
                                   KeyObject("Key 21", 1, Bytes(21, 2), 2, Fid(0x4B, 0x01)),
                                   KeyObject(std::string(33, 'k'), 1, Bytes(20, 3), 3, Fid(0x4B, 0x01)),
                                   KeyObject("Key path 13", 1, Bytes(20, 4), 4, Bytes(13, 0x3F))});
        *s.File(0x44, 0x03) = Cat({CertObject("Hash 20", Bytes(20, 1), kModifiable, Fid(0x43, 0x41), 10),
                                   CertObject("Hash 21", Bytes(20, 1), kModifiable, Fid(0x43, 0x41), 10, false,
                                              Bytes(21, 0x5A)),
                                   CertObject("Id 21", Bytes(21, 1), kModifiable, Fid(0x43, 0x41), 10),
                                   CertObject("Path 14", Bytes(20, 1), kModifiable, Bytes(14, 0x3F), 10),
                                   CertObject(std::string(33, 'c'), Bytes(20, 1), kModifiable, Fid(0x43, 0x41), 10)});
        EXPECT_EQ(s.Open(), WIMI_SL_OP_OPEN);
        const WimiSlContext* c = s.root;
        // An entry with an oversized field is skipped whole and leaves no gap: the first and
        // fourth PIN remain, so the one with reference 4 sits at index 1. The limits seen here are
        // 32 for labels, 12 for paths and 20 for key identifiers and issuer hashes.
        ASSERT_EQ(c->apps->pinCount, 2);
        EXPECT_EQ(c->pins[0].labelLength, 32);
        EXPECT_EQ(c->pins[1].reference, 4);
        EXPECT_EQ(c->pins[1].pathLength, 12);
        ASSERT_EQ(c->apps->keyCount, 1);
        EXPECT_EQ(c->keys[0].keyReference, 1);
        // The user certificate of the first key, then the CA of the
        // trusted directory.
        ASSERT_EQ(c->apps->certCount, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->certs[0].label), c->certs[0].labelLength), "Hash 20");
        // The link is made through the card's own id: both Key 20 and Hash 20 carry twenty bytes
        // of 01.
        EXPECT_EQ(c->certs[0].keyIndex, 0);
        EXPECT_EQ(c->certs[1].authority, 1);
        s.End();
    }
}
TEST(WimiCardTables, EntriesBeyondTheTablesOrLongerThanTheirFieldsAreNotRead) {
    EXPECT_EQ(wcd::run(Limits), 0);
}

// ---- PIN and signing answers outside the initialisation ----

std::uint8_t g_setKey = 0;
// Counts calls of SetKeyD, to show that the set-key command is tried after a restored environment
// and not after a refused one.
int g_setKeyCalls = 0;
std::uint8_t PinAnswerD(WimiSlContext* c, std::uint16_t word) {
    if (word == WIMI_SW_OK) return c->operation;
    c->result = WIMI_SL_RES_WRONG_PIN;
    return static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED);
}
// Sends nothing. With g_setKey 0 it moves the phase on as a real command would, so the test can
// feed the signature answer itself; with another value it returns the failure and leaves phase and
// result to the dispatcher.
std::uint8_t SetKeyD(WimiSlContext* c) {
    ++g_setKeyCalls;
    if (g_setKey == 0) c->phase = WIMI_SL_PHASE_SIGN_1;
    return g_setKey;
}
std::uint8_t SignAnswerD(WimiSlContext* c, const std::uint8_t*, std::uint16_t, std::uint16_t word) {
    if (word == WIMI_SW_OK) return c->operation;
    c->result = WIMI_SL_RES_SECURITY;
    return static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED);
}
const WimiSlPinSign kDoubles = {ProbeVerify, ProbeSend, PinAnswerD, SetKeyD, SignAnswerD};

void PinAndSignAnswers() {
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Open(), WIMI_SL_OP_OPEN);
    WimiSlContext* c = s.root;
    WimiSlApp* app = c->apps;
    // Exchanged after the opening, because the probe sent during the opening relies on the answers
    // of kProbe.
    wimi_sl_pinsign_set(&kDoubles);
    struct PinCase {
        const char* what;
        std::uint8_t op, index, flags;
        std::uint16_t word;
        std::uint8_t action, flagsAfter, state;
    };
    // A success returns the operation, a failure the operation plus 48: 20 becomes 68 and 24
    // becomes 72. The state turns 1 after verifying, unblocking or disabling the first PIN;
    // changing it or touching the second PIN leaves the state at 0. Disabling takes 0x80 out of
    // the flags and enabling puts it back.
    const PinCase pins[] = {
        {"verify of the first PIN", 20, 0, 0x90, 0x9000, 20, 0x90, 1},
        {"verify of the second PIN", 20, 1, 0x80, 0x9000, 20, 0x80, 0},
        {"wrong first PIN", 20, 0, 0x90, 0x63C2, 68, 0x90, 0},
        {"change of the first PIN", 21, 0, 0x90, 0x9000, 21, 0x90, 0},
        {"unblock of the first PIN", 22, 0, 0x90, 0x9000, 22, 0x90, 1},
        {"disable of the first PIN", 23, 0, 0x90, 0x9000, 23, 0x10, 1},
        {"enable of the second PIN", 24, 1, 0x10, 0x9000, 24, 0x90, 0},
        {"enable refused", 24, 1, 0x10, 0x63C1, 72, 0x10, 0},
    };
    for (const PinCase& k : pins) {
        SCOPED_TRACE(k.what);
        // Reset in each pass, so a 1 found below can come from this answer alone.
        app->generalPinState = 0;
        c->pins[k.index].flags = k.flags;
        c->operation = k.op;
        c->phase = WIMI_SL_PHASE_PIN;
        c->pinIndex = k.index;
        EXPECT_EQ(wimi_sl_response(c, 0, nullptr, 0, k.word), k.action);
        EXPECT_EQ(c->pins[k.index].flags, k.flagsAfter);
        EXPECT_EQ(app->generalPinState, k.state);
        EXPECT_EQ(c->operation, WIMI_SL_OP_NONE);
    }

    // The restored security environment, then the set-key command.
    struct SeCase {
        const char* what;
        std::uint16_t word;
        std::uint8_t setKey;
        std::uint8_t action, result;
        std::uint32_t current;
    };
    // The current environment changes as soon as the card has accepted the restore, even when the
    // set-key command then fails, since the card already works in it. A refused restore leaves the
    // mark for none that was set at the start of the pass.
    const SeCase environments[] = {
        {"restored", 0x9000, 0, WIMI_SL_ACT_WAIT, 0, 1},
        {"the set-key command fails", 0x9000, WIMI_SL_FAILED, 82, WIMI_SL_RES_UNEXPECTED, 1},
        {"6982", 0x6982, 0, 82, WIMI_SL_RES_SECURITY, 5},
        {"6600", 0x6600, 0, 82, WIMI_SL_RES_SE, 5},
        {"6F00", 0x6F00, 0, 82, WIMI_SL_RES_NO_DIAGNOSIS, 5},
    };
    for (const SeCase& k : environments) {
        SCOPED_TRACE(k.what);
        app->currentSe = WIMI_SL_SE_NONE;
        g_setKey = k.setKey;
        g_setKeyCalls = 0;
        c->operation = WIMI_SL_OP_SIGN;
        c->phase = WIMI_SL_PHASE_SE_RESTORE;
        c->result = 0;
        c->se = 1;
        EXPECT_EQ(wimi_sl_response(c, 0, nullptr, 0, k.word), k.action);
        EXPECT_EQ(c->result, k.result);
        EXPECT_EQ(app->currentSe, k.current);
        EXPECT_EQ(g_setKeyCalls, k.word == 0x9000 ? 1 : 0);
        // With the set-key command under way the operation is still running, so a signature answer
        // is fed in to end it. Without that the check for an idle operation below would fail.
        if (k.action == WIMI_SL_ACT_WAIT) {
            // The signing answers end the operation.
            EXPECT_EQ(c->phase, WIMI_SL_PHASE_SIGN_1);
            const std::uint8_t signature[] = {1, 2, 3};
            EXPECT_EQ(wimi_sl_response(c, 0, signature, 3, 0x9000), WIMI_SL_OP_SIGN);
        }
        EXPECT_EQ(c->operation, WIMI_SL_OP_NONE);
    }
    c->operation = WIMI_SL_OP_SIGN;
    // The second signing phase leads to the same answer function, here with a refusal: 34 + 48 =
    // 82.
    c->phase = WIMI_SL_PHASE_SIGN_2;
    EXPECT_EQ(wimi_sl_response(c, 0, nullptr, 0, 0x6982), 82);
    EXPECT_EQ(c->result, WIMI_SL_RES_SECURITY);

    // Without the PIN and signing layer their answers end with 15.
    wimi_sl_pinsign_set(nullptr);
    c->operation = WIMI_SL_OP_PIN_VERIFY;
    c->phase = WIMI_SL_PHASE_PIN;
    EXPECT_EQ(wimi_sl_response(c, 0, nullptr, 0, 0x9000), 68);
    EXPECT_EQ(c->result, WIMI_SL_RES_UNEXPECTED);
    c->operation = WIMI_SL_OP_SIGN;
    c->phase = WIMI_SL_PHASE_SIGN_1;
    EXPECT_EQ(wimi_sl_response(c, 0, nullptr, 0, 0x9000), 82);
    s.End();
}
TEST(WimiCardTables, PinAnswersSetTheFirstPinsStateAndFlagsAndTheRestoredEnvironmentLeadsToTheKey) {
    EXPECT_EQ(wcd::run(PinAndSignAnswers), 0);
}

// ---- Operation holders ----

void* Block(std::size_t n = 8) { return wim_pemba_calloc(static_cast<std::uint32_t>(n)); }
// Builds a list linked through the first pointer of each node, with the newest node in front. The
// oldest one holds null, which ends the walk when the holder is freed.
void* Chain(int nodes) {
    void* head = nullptr;
    for (int i = 0; i < nodes; ++i) {
        auto** node = static_cast<void**>(Block(16));
        *node = head;
        head = node;
    }
    return head;
}

void Holders() {
    Session s;
    ASSERT_TRUE(s.Start());
    const std::uint8_t value[] = {2, 7, 8};
    // Taken after Start, so the difference measured in each pass is the holder and what it owns.
    const std::uint32_t before = wcd::live_blocks();
    for (std::uint8_t kind : {0, 4, 5, 6, 8, 9, 10, 22, 24, 11}) {
        SCOPED_TRACE(static_cast<int>(kind));
        WimiOpHolder* h = wimi_op_holder_new();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->active, 1);
        h->kind = kind;
        // Each kind owns a different set of fields, some as buffers with data of their own, some
        // as plain blocks, records or lists. A field missed when the holder is freed leaves blocks
        // behind and fails the count below. Kind 11 is given nothing and covers the holder alone.
        switch (kind) {
            case 0:
            case 4:
                h->fields[0] = wimi_buffer_dup(value);
                h->fields[1] = wimi_buffer_dup(value);
                break;
            case 9: h->fields[1] = wimi_buffer_dup(value); break;
            case 5:
                h->fields[0] = wimi_buffer_dup(value);
                h->fields[2] = Block();
                h->fields[4] = Block();
                break;
            case 6: h->fields[4] = Block(); break;
            case 8:
                h->fields[1] = wimi_buffer_dup(value);
                h->fields[2] = Block(sizeof(WimiCertInfo));
                break;
            case 10:
                h->fields[2] = Chain(3);
                h->fields[3] = Chain(1);
                break;
            case 22:
            case 24: {
                auto** record = static_cast<void**>(Block(6 * sizeof(void*)));
                // Four of the six pointers are filled and the other two stay null from the zeroed
                // block, so the release has to cope with empty places in the record.
                for (int i = 0; i < 4; ++i) record[i] = Block();
                h->fields[0] = record;
                break;
            }
            default: break;
        }
        wimi_op_holder_free(h);
        EXPECT_EQ(wcd::live_blocks(), before);
    }
    wimi_op_holder_free(nullptr);

    // Finishing: the context, the holder and the node go.
    WimiOpHolder* h = wimi_op_holder_new();
    h->kind = 9;
    h->fields[1] = wimi_buffer_dup(value);
    h->context = wimi_sl_ctx_new(s.root);
    ASSERT_NE(h->context, nullptr);
    WimiReqNode* node = wimi_req_add(wimi_card_op_list(), 7, h, nullptr);
    ASSERT_NE(node, nullptr);
    // Takes the node's address so that it can clear the caller's pointer. The context hangs on the
    // holder and the holder on the node; the block count afterwards shows that the three and the
    // buffer are gone.
    wimi_op_finish(&node);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(*wimi_card_op_list(), nullptr);
    EXPECT_EQ(wcd::live_blocks(), before);
    s.End();
}
TEST(WimiCardTables, HoldersReleaseWhatTheirKindOwnsAndFinishingFreesContextHolderAndNode) {
    EXPECT_EQ(wcd::run(Holders), 0);
}

// ---- Certificate answers ----

void CertAnswers() {
    std::ifstream in(g_fixture + "/auth.der", std::ios::binary);
    const Bytes der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the file was read, and that the cut to 40 bytes in the second case really
    // shortens the certificate.
    ASSERT_GT(der.size(), 100u);
    const std::uint32_t before = wcd::live_blocks();
    WimiCertInfo source{};
    // Marker values in the source record. The checks below find them in a decoded X.509 record,
    // while for the raw value certificateTag stays 0.
    source.certificateTag = 0x1234;
    source.keyBits = 1024;
    source.keyKind = 2;
    struct Case {
        const char* what;
        std::uint8_t format;
        Bytes value;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"X.509", 1, der, 0},
        {"X.509 that does not decode", 1, Bytes(der.begin(), der.begin() + 40), 16},
        {"WTLS that does not decode", 2, Bytes(30, 0x01), 16},
        {"raw value", 4, der, 0},
        {"another format", 3, der, 11},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        source.format = k.format;
        const WimiCertAnswer answer{&source, k.value.data(), static_cast<std::uint16_t>(k.value.size())};
        // Starts as a valid pointer, so a null after a failed decoding proves that the function
        // wrote it and did not just leave the caller's value.
        WimiCertInfo* record = reinterpret_cast<WimiCertInfo*>(&source);
        EXPECT_EQ(wimi_cert_answer_decode(&answer, &record), k.status);
        if (k.status != 0) {
            EXPECT_EQ(record, nullptr);
            // A failed decoding hands out no record, so there is nothing to free in this pass.
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->format, k.format);
        if (k.format == 1) {
            EXPECT_EQ(record->certificateTag, 0x1234);
            EXPECT_EQ(record->keyBits, 1024);
            EXPECT_EQ(record->keyKind, 2);
            ASSERT_NE(record->subject, nullptr);
            EXPECT_NE(std::string(reinterpret_cast<const char*>(record->subject)).find("WIM Auth"), std::string::npos);
        } else {
            EXPECT_EQ(record->certificateTag, 0);
            EXPECT_EQ(record->issuerCharset, 3);
            EXPECT_EQ(record->subjectCharset, 3);
        }
        wim_pemba_free_record(record);
    }
    WimiCertInfo* record = nullptr;
    EXPECT_EQ(wimi_cert_answer_decode(nullptr, &record), 11);
    EXPECT_EQ(wcd::live_blocks(), before);
}
TEST(WimiCardTables, CertificateAnswersDecodeByTheirSourcesFormat) {
    EXPECT_EQ(wcd::run(CertAnswers), 0);
}

// ---- The key identifier cache ----

OocWord TimerExpiry(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// The entry with a null handler ends the event table. The expiry handler does nothing, because the
// test ends timers by calling wim_pemba_timer_expired itself.
const OocEvent kTimerClientEvents[] = {{CM_TIMER_EXPIRY, TimerExpiry}, {0, nullptr}};
const OocClass kTimerClientClass = {&kTimerClientClass, &Object_Class, kTimerClientEvents, 0, sizeof(OocObject),
                                    "WimiTabTimerClient"};
OocObject g_timerClient{&kTimerClientClass};

void Record(void*) {}
std::vector<Bytes> g_expired;
int g_expiryResult = 0;
// Copies 22 bytes, the length and type bytes with an identifier of twenty, so it must be given one
// of that size. A call without an identifier is kept as an empty entry, which lets the test tell
// the two calls of a failed handling apart.
int Expired(const std::uint8_t* identifier) {
    g_expired.push_back(identifier ? Bytes(identifier, identifier + 22) : Bytes{});
    return g_expiryResult;
}

void KeyIdCache() {
    wim_pemba_timer_client_set(&g_timerClient);
    // The timer service's own blocks come with its first timer.
    std::uint8_t first = 0;
    ASSERT_NE(wim_pemba_timer_create_plain(&first, Record), nullptr);
    wim_pemba_timer_delete(first);
    const std::uint32_t blocks = wcd::live_blocks();
    wimi_keyid_cache_expiry_set(Expired);
    wimi_keyid_cache_init();
    const Bytes a(20, 0xA1), b(20, 0xB2), longer(21, 0xC3);
    // Preset so that a refused add can be shown to leave the caller's timer number alone.
    std::uint8_t timer = 0xEE, again = 0xEE;
    ASSERT_EQ(wimi_keyid_cache_add(a.data(), 20, 300000, &timer), 0);
    EXPECT_EQ(wimi_keyid_cache_add(b.data(), 20, 300000, &again), 7) << "another identifier is cached";
    EXPECT_EQ(again, 0xEE);
    EXPECT_EQ(wimi_keyid_cache_add(a.data(), 19, 300000, &again), 7) << "a shorter one is another";
    // The same identifier is no second entry: its timer is started again with the new time and
    // keeps its number. Length is part of the comparison, which is why nineteen of the same bytes
    // were refused just before.
    EXPECT_EQ(wimi_keyid_cache_add(a.data(), 20, 1000, &again), 0) << "the cached one restarts";
    EXPECT_EQ(again, timer);
    EXPECT_NE(wim_pemba_timer_handle_get(timer), 0u);
    EXPECT_EQ(wimi_keyid_cache_hold(a.data(), 20), 0);
    EXPECT_EQ(wimi_keyid_cache_hold(b.data(), 20), 16);
    // An identifier holds at most twenty bytes, so 21 is an argument error, 11, and not the 7 for
    // a cache already in use.
    EXPECT_EQ(wimi_keyid_cache_add(longer.data(), 21, 1000, &again), 11);
    EXPECT_EQ(wimi_keyid_cache_add(nullptr, 20, 1000, &again), 11);

    // The expiry, ended here: the identifier as {length, type 2, bytes}; a
    // failed handling is called again with none.
    wim_pemba_timer_start(timer, 300000);
    g_expiryResult = 1;
    EXPECT_TRUE(wim_pemba_timer_expired(wim_pemba_timer_handle_get(timer), timer));
    ASSERT_EQ(g_expired.size(), 2u);
    Bytes expected = {20, 2};
    expected.insert(expected.end(), a.begin(), a.end());
    EXPECT_EQ(g_expired[0], expected);
    EXPECT_TRUE(g_expired[1].empty());
    g_expired.clear();
    g_expiryResult = 0;
    // The entry outlives its expiry: the same identifier can expire again, now handled at the
    // first call. It leaves the cache when it is dropped or the cache is initialised.
    EXPECT_TRUE(wim_pemba_timer_expired(wim_pemba_timer_handle_get(timer), timer));
    EXPECT_EQ(g_expired.size(), 1u);

    // Dropped: the timer goes, another identifier may come.
    wimi_keyid_cache_drop(0);
    EXPECT_EQ(wim_pemba_timer_handle_get(timer), 0u);
    EXPECT_EQ(wimi_keyid_cache_hold(a.data(), 20), 16);
    ASSERT_EQ(wimi_keyid_cache_add(b.data(), 20, 300000, &again), 0);
    // Initialising with an entry present releases it together with its timer; the block count at
    // the end would show what was left.
    wimi_keyid_cache_init();
    EXPECT_EQ(wimi_keyid_cache_hold(b.data(), 20), 16);
    // Both settings are global and are taken back, so later tests do not run into this test's
    // callback or timer client.
    wimi_keyid_cache_expiry_set(nullptr);
    wim_pemba_timer_client_set(nullptr);

    // Owned buffers from {length, bytes}.
    const std::uint8_t value[] = {3, 'a', 'b', 'c'};
    const std::uint8_t empty[] = {0};
    WimiSlBuffer* copy = wimi_buffer_dup(value);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy->data, copy->data + copy->size), (Bytes{'a', 'b', 'c'}));
    wimi_buffer_free(&copy);
    EXPECT_EQ(copy, nullptr);
    // A length of 0 still gives an owned buffer to be freed, with null data and size 0. A null
    // source gives no buffer, so callers can tell empty from absent.
    copy = wimi_buffer_dup(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->data, nullptr);
    EXPECT_EQ(copy->size, 0);
    wimi_buffer_free(&copy);
    EXPECT_EQ(wimi_buffer_dup(nullptr), nullptr);
    wimi_buffer_free(nullptr);
    EXPECT_EQ(wcd::live_blocks(), blocks);
}
TEST(WimiCardTables, TheKeyIdentifierCacheHoldsOneAndRefusesASecondWith7) {
    EXPECT_EQ(wcd::run(KeyIdCache), 0);
}

// ---- Status translation ----

TEST(WimiCardTables, ReturnCodesAndResultsTranslateToStatuses) {
    struct Case {
        std::uint8_t code;
        std::uint8_t status;
        bool assertion;
    };
    // Codes without a translation of their own, here 161 and 1, give 16 and report one assertion.
    // The expected assertion is part of each case, so a code that moves silently to the default is
    // noticed.
    const Case codes[] = {{0, 0, false},   {164, 11, false}, {166, 11, false}, {165, 7, false},
                          {167, 27, false}, {169, 10, false}, {170, 10, false}, {172, 9, false},
                          {162, 6, false}, {163, 6, false},  {168, 6, false},  {171, 6, false},
                          {161, 16, true}, {1, 16, true}};
    for (const Case& k : codes) {
        // The report count runs on through the program, so the difference to this value is what
        // belongs to the one call.
        const unsigned long before = host::assert_report_count();
        EXPECT_EQ(wimi_sl_result_to_status(k.code), k.status) << static_cast<int>(k.code);
        EXPECT_EQ(host::assert_report_count() - before, k.assertion ? 1u : 0u) << static_cast<int>(k.code);
    }
    // These are results stored in a context, a numbering separate from the return codes above. 15,
    // which the dispatcher stores for large transport errors, has a status of its own, while 12,
    // which it keeps as it is, falls to 16 with an assertion.
    const Case results[] = {{0, 0, false},  {2, 5, false},   {20, 10, false}, {39, 10, false}, {40, 10, false},
                            {32, 2, false}, {33, 3, false},  {35, 4, false},  {36, 7, false},  {15, 6, false},
                            {23, 6, false}, {41, 6, false},  {12, 16, true},  {24, 16, true},  {28, 16, true},
                            {34, 16, true}, {42, 16, true},  {50, 16, true},  {255, 16, true}, {29, 6, false}};
    for (const Case& k : results) {
        const unsigned long before = host::assert_report_count();
        EXPECT_EQ(wimi_sl_ctx_result_to_status(k.code), k.status) << static_cast<int>(k.code);
        EXPECT_EQ(host::assert_report_count() - before, k.assertion ? 1u : 0u) << static_cast<int>(k.code);
    }
}

// Builds the fixture once for the whole program and not for each test. Tests change the card
// loaded into their Session and not the files on disk, so they do not affect each other.
class Environment : public ::testing::Environment {
public:
    void SetUp() override { g_fixture = simwim::make_fixture(WIMI_CARD_SCRIPT); }
    void TearDown() override {
        if (!g_fixture.empty()) std::filesystem::remove_all(g_fixture);
    }
};
// Runs during static initialisation, before RUN_ALL_TESTS, as googletest requires of an
// environment. googletest takes ownership and deletes the object, so it must not be deleted here;
// the variable exists to have the call made.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
