// Certificates on the simulated WIM card (read, store by URL and by value,
// delete) through the card-access dispatcher, in APPL_PROT_TASK with the
// real card delegate, and the lookups in the tables the card filled; the
// directory entry, the certificate directory's free places and the
// unused-space file's parsing on bytes built here.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "wim_pemba.h"
#include "wimi_card_phone.h"
#include "wimi_sim_card.h"
#include "wimi_wm_disp.h"
#include "wimi_wm_lookup.h"
#include "wimi_wm_sl.h"
#include "wimi_wm_store.h"

namespace {

using simwim::Bytes;
using simwim::Card;

// Path of the card fixture that Environment::SetUp() makes; Session::Start() loads a card from it
// for each session.
std::string g_fixture;

// Splits the raw answer into data and status word: 62 04 80 02 00 28 90 00 goes on as length 6
// with word 0x9000. A null answer or one shorter than two bytes has no status word, so it is
// passed on as error 15 unless the transport already gave an error of its own.
std::uint8_t Dispatch(WimiSlContext* c, std::uint8_t error, const std::uint8_t* response, std::uint16_t length) {
    if (error != 0 || length < 2 || !response) return wimi_sl_response(c, error ? error : 15, nullptr, 0, 0);
    const std::uint16_t word = static_cast<std::uint16_t>(response[length - 2] << 8 | response[length - 1]);
    return wimi_sl_response(c, 0, response, static_cast<std::uint16_t>(length - 2), word);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Paths inside the encoded entries start with 3F 00, while the simulated card's file() and
// add_ef() are called here without those two bytes.
const Bytes kApp = {0x3F, 0x00, 0x50, 0x15};
Bytes Fid(std::uint8_t hi, std::uint8_t lo) { return Cat({kApp, {hi, lo}}); }
// An unused-space entry: path, index, and the length as [0] of `lengthBytes`.
Bytes Unused(const Bytes& path, unsigned index, unsigned length, int lengthBytes = 2) {
    // With a six-byte path the result is 20 bytes: inner is 8 + 4 + 4 = 16 and seq 18. The index
    // then lies at 14 and the length at 18, positions the card tests below read directly. The DER
    // lengths are single bytes, so the contents must stay under 128 bytes.
    Bytes len;
    for (int i = lengthBytes - 1; i >= 0; --i) len.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    Bytes inner = Cat({{0x04, static_cast<std::uint8_t>(path.size())}, path,
                       {0x02, 0x02, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)},
                       {0x80, static_cast<std::uint8_t>(len.size())}, len});
    Bytes seq = Cat({{0x30, static_cast<std::uint8_t>(inner.size())}, inner});
    return Cat({{0x30, static_cast<std::uint8_t>(seq.size())}, seq});
}
// Points into the vector without copying, so the vector must outlive the buffer and must not be
// resized. The size is cut to 16 bits.
WimiSlBuffer Buf(Bytes& b) { return {b.data(), static_cast<std::uint16_t>(b.size())}; }
// Gives 0 when no action has been recorded; otherwise the code of the latest one.
std::uint8_t LastAction() { return wcd::actions().empty() ? 0 : wcd::actions().back().action; }

const std::string kUrl = "http://ca.test/c.der";  // 20 bytes

// ---- The directory entry ----

WimiSlCert UrlEntry() {
    // The literal bytes of UrlEntryBytes() describe this same entry, so a change here needs the
    // same change there.
    WimiSlCert e{};
    std::memcpy(e.label, "Link", 4);
    e.labelLength = 4;
    std::memset(e.keyId, 0x11, 20);
    e.keyIdLength = 20;
    std::memset(e.issuerKeyHash, 0x22, 20);
    e.issuerKeyHashLength = 20;
    e.valueInDirectory = 1;
    e.certType = 1;
    return e;
}

Bytes UrlEntryBytes() {
    // The lengths nest: 12 bytes with the label, 51 with the key identifier and issuer key hash,
    // and 26 with the URL make 89 (0x59), or 91 with the outer header. The key identifier starts
    // at 2 + 12 + 2 + 2 = 18, where StoreReadDelete() puts the real one in.
    return Cat({{0x30, 0x59, 0x30, 0x0A, 0x0C, 0x04}, Str("Link"), {0x03, 0x02, 0x06, 0x40},
                {0x30, 0x31, 0x04, 0x14}, Bytes(20, 0x11), {0x30, 0x19, 0x02, 0x01, 0x05, 0x04, 0x14},
                Bytes(20, 0x22), {0xA1, 0x18, 0x30, 0x16, 0x16, 0x14}, Str(kUrl)});
}

TEST(WimiCertStorage, AUrlEntryOfTwentyBytesIs91BytesPaddedWithFF) {
    const WimiSlCert e = UrlEntry();
    EXPECT_EQ(wimi_sl_cdf_entry_size(&e, 20), 91);
    Bytes out(120, 0);
    ASSERT_TRUE(wimi_sl_cdf_entry_build(&e, reinterpret_cast<const std::uint8_t*>(kUrl.data()), 20, out.data(), 120));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 91), UrlEntryBytes());
    EXPECT_EQ(Bytes(out.begin() + 91, out.end()), Bytes(29, 0xFF));
    // One byte short of the entry: nothing is built.
    EXPECT_FALSE(wimi_sl_cdf_entry_build(&e, reinterpret_cast<const std::uint8_t*>(kUrl.data()), 20, out.data(), 90));
}

TEST(WimiCertStorage, EntrySizesByPathAuthorityAndNameHashes) {
    // Starts from the URL entry and turns it into one that refers to its value by a six-byte path,
    // so the URL no longer counts towards the size.
    WimiSlCert e = UrlEntry();
    e.valueInDirectory = 0;
    e.pathLength = 6;
    // 4 + 6 + 48 + 27 = 85 content bytes.
    EXPECT_EQ(wimi_sl_cdf_entry_size(&e, 0), 87);
    e.authority = 1;
    e.issuerHashLength = 20;
    e.subjectHashLength = 20;
    // 85 + 3 + 27 + 27 = 142: a two-byte DER length.
    EXPECT_EQ(wimi_sl_cdf_entry_size(&e, 0), 145);
    Bytes out(145, 0);
    // No value is passed, since valueInDirectory is 0. The 142 content bytes exceed 127, so the
    // length takes the form 81 8E and the header grows to three bytes: 142 + 3 = 145.
    ASSERT_TRUE(wimi_sl_cdf_entry_build(&e, nullptr, 0, out.data(), 145));
    EXPECT_EQ((Bytes{out[0], out[1], out[2]}), (Bytes{0x30, 0x81, 142}));
    EXPECT_EQ(out[144 - 1], 0x00) << "the value length's low byte ends the entry";
}

// ---- The certificate directory's free places ----

TEST(WimiCertStorage, TheDirectoryScanCountsFreePlacesAndFailsOnBadData) {
    WimiSlApp app{};
    const Bytes entry = {0x30, 0x03, 0x01, 0x01, 0xFF};
    const Bytes file = Cat({entry, {0x00, 0x03, 1, 2, 3}, entry, Bytes(60, 0xFF)});
    // The erased element at 5 has five bytes with its header and the padding at 15 has 60: two
    // places, 65 bytes in total, the largest being 60 at 15. The second argument picks the slot of
    // the free-space arrays that is filled.
    EXPECT_EQ(wimi_sl_cdf_scan(&app, 0, file.data(), static_cast<std::uint16_t>(file.size())), 0);
    EXPECT_EQ(app.freeCount[0], 2);
    EXPECT_EQ(app.freeBytes[0], 65);
    EXPECT_EQ(app.freeSize[0], 60);
    EXPECT_EQ(app.freeOffset[0], 15);
    // An element running past the end: unknown, 41.
    const Bytes bad = Cat({entry, {0x30, 0x10, 0x01}});
    // The last element announces 16 content bytes and has one. Slot 1 then gets the unknown marker
    // in place of partial counts, so a later reader cannot take them for real figures.
    EXPECT_EQ(wimi_sl_cdf_scan(&app, 1, bad.data(), static_cast<std::uint16_t>(bad.size())), 41);
    EXPECT_EQ(app.freeSize[1], WIMI_SL_FREE_UNKNOWN);
    EXPECT_EQ(app.freeCount[1], WIMI_SL_FREE_UNKNOWN);
}

// ---- The unused-space file ----

TEST(WimiCertStorage, TheUnusedSpaceChoiceTakesTheFirstLargeEnoughEntry) {
    // `result` is 0 for a choice made, 39 for no room, 40 for room that is fragmented and 41 for a
    // file that does not parse. `offset` and `remaining` are compared just for result 0.
    struct Case {
        const char* name;
        Bytes file;
        std::uint16_t value;
        std::uint8_t result;
        std::uint16_t offset, remaining;
    };
    const Bytes a = Fid(0x43, 0x50), b = Fid(0x43, 0x51);
    // The value is taken from the end of the free area: 200 + 1000 - 300 = 900, with 700 left in
    // front. For 39 or 40 the free bytes are added up per file: 200 + 200 in one file cover 300
    // and give 40, while the same areas in two files give 39. The four-file case shows that the
    // sums reach at least a fourth file.
    const Case cases[] = {
        {"1000 at 200, 300 bytes", Unused(a, 200, 1000), 300, 0, 900, 700},
        {"exact fit", Unused(a, 200, 1000), 1000, 0, 200, 0},
        {"one byte more than the entry", Unused(a, 200, 1000), 1001, 39, 0, 0},
        {"an erased element and padding skipped",
         Cat({{0x00, 0x02, 9, 9}, Bytes(3, 0xFF), Unused(a, 0, 400)}), 300, 0, 100, 100},
        {"two of 200 in one file: fragmented", Cat({Unused(a, 0, 200), Unused(a, 300, 200)}), 300, 40, 0, 0},
        {"two of 200 in two files: no room", Cat({Unused(a, 0, 200), Unused(b, 0, 200)}), 300, 39, 0, 0},
        {"four files, the fourth fragmented",
         Cat({Unused(a, 0, 10), Unused(b, 0, 10), Unused(Fid(0x43, 0x52), 0, 10), Unused(Fid(0x43, 0x53), 0, 200),
              Unused(Fid(0x43, 0x53), 300, 200)}),
         300, 40, 0, 0},
        {"a path longer than six identifiers skipped",
         Cat({Unused(Cat({a, a, {0x43, 0x50}}), 0, 1000), Unused(b, 0, 500)}), 300, 0, 200, 200},
        {"a broken entry", Cat({Unused(a, 0, 100), {0x30, 0x20, 0x30}}), 300, 41, 0, 0},
        {"another tag", Bytes{0x04, 0x01, 0x00}, 300, 41, 0, 0},
        {"empty", Bytes{}, 300, 41, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WimiSlUnusedChoice choice{};
        // The empty case goes in as a null pointer with size 0 and must give 41, not 39.
        EXPECT_EQ(wimi_sl_unused_choose(k.file.empty() ? nullptr : k.file.data(),
                                        static_cast<std::uint16_t>(k.file.size()), k.value, &choice),
                  k.result);
        if (k.result != 0) continue;
        EXPECT_EQ(choice.valueOffset, k.offset);
        EXPECT_EQ(choice.remaining, k.remaining);
        // Unused() writes lengths on two bytes by default; the choice reports that width.
        EXPECT_EQ(choice.lengthBytes, 2);
    }
}

TEST(WimiCertStorage, AFreePlaceForAFreedAreaIsTheFirstLargeEnough) {
    // The entry fills 0 to 19, the erased element 20 to 23 and the padding 24 to 53. Twenty bytes
    // do not fit the erased element, so the padding at 24 is found.
    const Bytes file = Cat({Unused(Fid(0x43, 0x50), 0, 10), {0x00, 0x02, 0, 0}, Bytes(30, 0xFF)});
    std::uint16_t at = 0, size = 0;
    EXPECT_EQ(wimi_sl_unused_free_place(file.data(), static_cast<std::uint16_t>(file.size()), 20, &at, &size), 0);
    EXPECT_EQ(at, 24);
    EXPECT_EQ(size, 30);
    EXPECT_EQ(wimi_sl_unused_free_place(file.data(), static_cast<std::uint16_t>(file.size()), 4, &at, &size), 0);
    EXPECT_EQ(at, 20) << "the erased element of four bytes";
    // The erased element and the padding adjoin and hold 34 bytes together, but they are not
    // joined: the larger has 30, so 31 gives 1. That differs from 41, which stands for data that
    // does not parse.
    EXPECT_EQ(wimi_sl_unused_free_place(file.data(), static_cast<std::uint16_t>(file.size()), 31, &at, &size), 1);
    const Bytes bad = {0x30, 0x05, 0x01};
    EXPECT_EQ(wimi_sl_unused_free_place(bad.data(), 3, 4, &at, &size), 41);
}

// ---- On the card ----

struct Session {
    Card card;
    // Set by Start() and released in End(); it is also the root of the lookups for that time.
    WimiSlContext* root = nullptr;
    // Live memory blocks before the phone side comes up, the level that End() expects to find
    // again.
    std::uint32_t blocks = 0;

    // False as soon as a step fails, in which case the caller must stop. The block count is taken
    // before wcd::up() and before the context is fetched, so that whatever those allocate has to
    // be gone by the end.
    bool Start() {
        if (!simwim::load(card, g_fixture)) return false;
        blocks = wcd::live_blocks();
        wcd::route(Dispatch);
        wimi_sl_pinsign_set(nullptr);
        wimi_sl_store_install();
        if (!wcd::up(card)) return false;
        root = wcd::context();
        wimi_sl_lookup_root_set(root);
        return root != nullptr;
    }
    Bytes* File(std::uint8_t hi, std::uint8_t lo) { return card.file({0x50, 0x15, hi, lo}); }
    // Returns the action code that ended the scan. A start that is refused gives 0, and a scan
    // that ends without waiting gives its own code at once; otherwise wcd::settle() runs the
    // exchange and the last recorded action tells the outcome.
    std::uint8_t Init() {
        const Bytes readers = {0xD0};
        if (wimi_sl_init_start(root) != 0) return 0;
        const std::uint8_t first = wimi_sl_scan_start(root, 0, readers.data(), 1);
        if (first != WIMI_SL_ACT_WAIT) return first;
        wcd::settle();
        return LastAction();
    }
    // Closing sends commands, so they are settled while the context and the route still exist. The
    // lookup root is cleared before its context is released, and the blocks are counted last, when
    // everything has been given back.
    void End() {
        wimi_sl_close_all(root);
        wcd::settle();
        wimi_sl_lookup_root_set(nullptr);
        wcd::release(root);
        wcd::down();
        wimi_sl_store_step_set(nullptr);
        wcd::route(nullptr);
        EXPECT_EQ(wcd::live_blocks(), blocks) << "phone memory blocks left";
    }
};

// The fixture's card with 400 free bytes in the certificate directory, an
// unused-space file naming a free area that fits the authentication
// certificate exactly (file 4351) and one of 1000 bytes at 200 (file 4350),
// then 40 bytes of padding.
void Prepare(Session& s, std::uint16_t exact) {
    // Must run before Init(), whose scan records the free space: the fixture's 60 bytes of padding
    // and these 340 make the 400 checked afterwards.
    Bytes* cdf = s.File(0x44, 0x03);
    cdf->insert(cdf->end(), 340, 0xFF);
    // The 1200 bytes are the 200 in front and the 1000 free ones, so the listed area ends exactly
    // at the end of the file.
    s.card.add_ef({0x50, 0x15, 0x43, 0x50}, Bytes(1200, 0));
    s.card.add_ef({0x50, 0x15, 0x43, 0x51}, Bytes(exact, 0));
    // The exact fit comes first because the first large enough entry is taken. Each entry has 20
    // bytes, so they lie at 0 and 20, and the 40 bytes of padding have room for two more.
    s.card.add_ef({0x50, 0x15, 0x50, 0x33},
                  Cat({Unused(Fid(0x43, 0x51), 0, exact), Unused(Fid(0x43, 0x50), 200, 1000), Bytes(40, 0xFF)}));
}

// Reads two bytes, high byte first; `at + 1` must lie inside the vector.
std::uint16_t Be(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

// One sequence on one card: each step relies on the table left by the one before, with the
// certificate count going 3, 4, 5, 6, 5, 4 and ending at 2. The steps cannot be reordered or run
// alone.
void StoreReadDelete() {
    Session s;
    ASSERT_TRUE(s.Start());
    // A copy, taken before anything is written, as the reference for the reads and the stored file
    // further down.
    const Bytes cert = *s.File(0x43, 0x41);
    const auto exact = static_cast<std::uint16_t>(cert.size());
    Prepare(s, exact);
    ASSERT_EQ(s.Init(), WIMI_SL_OP_INIT);
    WimiSlContext* c = s.root;
    WimiSlApp* app = c->apps;
    ASSERT_EQ(app->certCount, 3);
    ASSERT_EQ(app->freeSize[0], 400);
    // Kept now because a store replaces the recorded free size with the unknown marker.
    const std::uint16_t freeAt = app->freeOffset[0];

    Bytes label = Str("Link");
    // The store looks for a key with this identifier, so it is taken from the card's first key.
    Bytes keyId(c->keys[0].id, c->keys[0].id + c->keys[0].idLength);
    Bytes hash(20, 0x22);
    Bytes longLabel(33, 'x');
    Bytes wrongKey(20, 0x77);
    WimiSlBuffer labelBuf = Buf(label), keyBuf = Buf(keyId), hashBuf = Buf(hash), wrongBuf = Buf(wrongKey),
                 longBuf = Buf(longLabel);
    Bytes url = Str(kUrl);
    WimiSlBuffer urlValue = Buf(url);
    std::uint8_t index = 0;
    {
        SCOPED_TRACE("refused at once, nothing sent");
        const std::size_t sent = s.card.log.size();
        // The request has one wrong field at a time: each step below puts the previous field right
        // before spoiling the next, so every refusal has a single cause.
        WimiSlCertStore bad{&labelBuf, &wrongBuf, &hashBuf, nullptr, nullptr, 1, 0, 1};
        EXPECT_EQ(wimi_sl_cert_store_ext(c, &bad, &urlValue, &index), 164) << "no key of that identifier";
        bad.keyId = &keyBuf;
        bad.label = &longBuf;
        EXPECT_EQ(wimi_sl_cert_store_ext(c, &bad, &urlValue, &index), 164) << "a label longer than its field";
        bad.label = &labelBuf;
        bad.certType = 3;
        EXPECT_EQ(wimi_sl_cert_store_ext(c, &bad, &urlValue, &index), 164);
        bad.certType = 1;
        bad.issuerKeyHash = nullptr;
        EXPECT_EQ(wimi_sl_cert_store_ext(c, &bad, &urlValue, &index), 164) << "a user certificate needs the hash";
        EXPECT_EQ(wimi_sl_cert_delete(c, 2), 168) << "the CA certificate is not modifiable";
        // Three certificates have the indexes 0 to 2, so 3 is the first one out of range.
        EXPECT_EQ(wimi_sl_cert_delete(c, 3), 164);
        // An entry of another directory file than the recorded one.
        c->certs[0].id[11] ^= 0x40;
        EXPECT_EQ(wimi_sl_cert_delete(c, 0), 164);
        // The same XOR puts the byte back; this entry is read and compared again in later steps.
        c->certs[0].id[11] ^= 0x40;
        EXPECT_EQ(s.card.log.size(), sent);
        EXPECT_EQ(app->certCount, 3);
    }
    {
        SCOPED_TRACE("by URL: the 91-byte entry in the directory, read back");
        WimiSlCertStore request{&labelBuf, &keyBuf, &hashBuf, nullptr, nullptr, 1, 0, 1};
        // Keep the key identifier's bytes as the directory entry shows them.
        ASSERT_EQ(wimi_sl_cert_store_ext(c, &request, &urlValue, &index), 0);
        // A store that returns 0 has merely started. The commands run in wcd::settle(), so the
        // action, the result and the index are checked after it.
        wcd::settle();
        EXPECT_EQ(LastAction(), 41);
        EXPECT_EQ(c->result, 0);
        EXPECT_EQ(index, 3);
        EXPECT_EQ(app->certCount, 4);
        const Bytes& cdf = *s.File(0x44, 0x03);
        Bytes expected = UrlEntryBytes();
        // UrlEntryBytes() has twenty 0x11 at offset 18 as the key identifier; the request used the
        // identifier of the card's key instead.
        std::copy(keyId.begin(), keyId.end(), expected.begin() + 18);
        EXPECT_EQ(Bytes(cdf.begin() + freeAt, cdf.begin() + freeAt + 91), expected);
        // The entry took 91 of the 400 free bytes; the other 309 must still be padding.
        EXPECT_EQ(Bytes(cdf.begin() + freeAt + 91, cdf.end()), Bytes(400 - 91, 0xFF));
        EXPECT_EQ(c->certs[3].entryOffset, freeAt);
        // The identifier's bytes 12 and 13 are the entry's offset in the directory, high byte
        // first.
        EXPECT_EQ(c->certs[3].id[12], freeAt >> 8);
        EXPECT_EQ(c->certs[3].id[13], freeAt & 0xFF);
        // The scanned figure no longer describes the directory after the write, so it is dropped
        // and not adjusted.
        EXPECT_EQ(app->freeSize[0], WIMI_SL_FREE_UNKNOWN);
        Bytes back(20, 0);
        WimiSlBuffer out = Buf(back);
        // For an entry that holds its value in the directory, the read gives back the URL's 20
        // bytes.
        ASSERT_EQ(wimi_sl_cert_read(c, 3, &out), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), 36);
        EXPECT_EQ(back, url);
    }
    {
        SCOPED_TRACE("a second read waits its turn and starts by itself");
        WimiSlContext* other = wcd::context(c);
        ASSERT_NE(other, nullptr);
        Bytes first(20, 0), second(exact, 0);
        WimiSlBuffer out1 = Buf(first), out2 = Buf(second);
        // Cleared so that the endings collected below belong to these two reads.
        wcd::actions().clear();
        ASSERT_EQ(wimi_sl_cert_read(c, 3, &out1), 0);
        ASSERT_EQ(wimi_sl_cert_read(other, 0, &out2), 0);
        // Checked before settling, while the second read is still waiting: its context already
        // carries the operation. A read is recorded under this code as well.
        EXPECT_EQ(other->operation, WIMI_SL_OP_CERT_WRITE);
        wcd::settle();
        std::vector<wcd::Action> ends;
        // Intermediate answers record the wait action; filtering them leaves one ending per read.
        for (const wcd::Action& a : wcd::actions())
            if (a.action != WIMI_SL_ACT_WAIT) ends.push_back(a);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_EQ(ends[0].action, 36);
        EXPECT_EQ(ends[1].action, 36);
        EXPECT_NE(ends[0].tag, ends[1].tag) << "each context's answer comes back to it";
        EXPECT_EQ(first, url);
        EXPECT_EQ(second, cert) << "the fixture's authentication certificate";
        // Released before End(), which compares the number of live blocks.
        wcd::release(other);
    }
    WimiSlBuffer certValue{const_cast<std::uint8_t*>(cert.data()), exact};
    {
        SCOPED_TRACE("by value: the exact fit erases its unused-space entry with one 0x00");
        // A copy, because the store changes the file on the card.
        const Bytes before = *s.File(0x50, 0x33);
        WimiSlCertStore request{&labelBuf, &keyBuf, &hashBuf, nullptr, nullptr, 0, 0, 1};
        ASSERT_EQ(wimi_sl_cert_store_ext(c, &request, &certValue, &index), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), 41);
        EXPECT_EQ(index, 4);
        EXPECT_EQ(app->certCount, 5);
        EXPECT_EQ(*s.File(0x43, 0x51), cert);
        Bytes after = *s.File(0x50, 0x33);
        // Just the tag is overwritten. The length byte 0x12 behind it still covers the 18 bytes
        // that follow, so the entry becomes an erased element of 20 bytes that a scan can step
        // over and a later entry can reuse.
        EXPECT_EQ(after[0], 0x00);
        // With the erased byte put back, the whole file can be compared at once.
        after[0] = before[0];
        EXPECT_EQ(after, before) << "only the first byte changed";
        Bytes back(exact, 0);
        WimiSlBuffer out = Buf(back);
        ASSERT_EQ(wimi_sl_cert_read(c, 4, &out), 0);
        wcd::settle();
        EXPECT_EQ(back, cert);
    }
    Bytes value(300, 0xA5);
    WimiSlBuffer valueBuf = Buf(value);
    {
        SCOPED_TRACE("300 bytes into 1000 at 200: at 900, 700 left");
        WimiSlCertStore request{&labelBuf, &keyBuf, &hashBuf, nullptr, nullptr, 0, 0, 1};
        // The first entry is erased by now, so the choice falls on the area of 1000 bytes at 200.
        ASSERT_EQ(wimi_sl_cert_store_ext(c, &request, &valueBuf, &index), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), 41);
        EXPECT_EQ(index, 5);
        const Bytes& file = *s.File(0x43, 0x50);
        EXPECT_EQ(Bytes(file.begin() + 900, file.end()), value);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 900), Bytes(900, 0));
        const Bytes& us = *s.File(0x50, 0x33);
        // The erased entry still occupies its 20 bytes, so the second entry starts at 20 and its
        // length field lies 18 bytes further on. The index stays 200, because the value was cut
        // from the end of the area.
        const std::size_t second = Unused(Fid(0x43, 0x51), 0, exact).size();
        EXPECT_EQ(Be(us, second + 18), 700);
        EXPECT_EQ(c->certs[index].valueOffset, 900);
        EXPECT_EQ(app->certCount, 6);
    }
    {
        SCOPED_TRACE("the value area of a deleted certificate is listed in the first free place: the erased entry");
        // Read before the delete, which removes this table entry.
        const std::uint16_t offset = c->certs[5].entryOffset;
        ASSERT_EQ(wimi_sl_cert_delete(c, 5), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), 49);
        EXPECT_EQ(app->certCount, 5);
        EXPECT_EQ((*s.File(0x44, 0x03))[offset], 0x00);
        const Bytes& us = *s.File(0x50, 0x33);
        // The erased entry at the start offers exactly the 20 bytes that the new entry needs.
        const std::size_t at = 0;
        EXPECT_EQ(Bytes(us.begin() + at, us.begin() + at + 6), (Bytes{0x30, 0x12, 0x30, 0x10, 0x04, 0x06}));
        EXPECT_EQ(Bytes(us.begin() + at + 6, us.begin() + at + 12), Fid(0x43, 0x50));
        EXPECT_EQ(Be(us, at + 12), 0x0202);
        EXPECT_EQ(Be(us, at + 14), 900);
        EXPECT_EQ(Be(us, at + 16), 0x8002);
        // The freed 300 bytes at 900 directly follow the 700 still listed from 200, yet they get
        // an entry of their own: adjoining areas are not merged.
        EXPECT_EQ(Be(us, at + 18), 300);
        EXPECT_EQ(Bytes(us.end() - 40, us.end()), Bytes(40, 0xFF)) << "the padding stays";
    }
    {
        SCOPED_TRACE("deleting the third of five leaves four in their order");
        // The CA certificate at index 2 was refused with 168 above. The swap puts a certificate
        // that can be deleted in the middle, with two entries behind it that have to move up.
        std::swap(c->certs[1], c->certs[2]);  // the signing certificate third
        WimiSlCert kept[4] = {c->certs[0], c->certs[1], c->certs[3], c->certs[4]};
        const std::uint16_t offset = c->certs[2].entryOffset;
        ASSERT_EQ(wimi_sl_cert_delete(c, 2), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), 49);
        EXPECT_EQ(app->certCount, 4);
        // The entries are compared whole: those behind the gap move down by one without any
        // change.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&c->certs[i], &kept[i], sizeof(WimiSlCert)), 0) << i;
        EXPECT_EQ((*s.File(0x44, 0x03))[offset], 0x00);
    }
    {
        SCOPED_TRACE("the stored certificates deleted");
        const std::uint8_t before = app->certCount;
        // Counts down from 3 to 2, so that a removal does not shift the index of the one still to
        // be deleted.
        for (std::uint8_t i = before; i-- > 2;) {  // the two stored ones
            ASSERT_EQ(wimi_sl_cert_delete(c, i), 0) << int(i);
            wcd::settle();
            EXPECT_EQ(LastAction(), 49);
        }
        // What remains is the authentication certificate and the CA certificate.
        EXPECT_EQ(app->certCount, 2);
    }
    s.End();
}
// An ASSERT inside the body ends just StoreReadDelete(), so the result of wcd::run() is checked
// separately.
TEST(WimiCertStorage, OnTheCardAUrlAndAValueAreStoredReadBackAndDeleted) { EXPECT_EQ(wcd::run(StoreReadDelete), 0); }

// No single free area large enough: 40 when the room exists but is
// fragmented, 39 when it does not; a card refusal midway leaves the table
// as it was.
void StoreRefusals() {
    struct Case {
        const char* name;
        Bytes unused;           // content of the unused-space file; empty: no such file
        std::size_t cdfPadding;  // 0xFF bytes added to the directory's 60
        bool url;
        std::uint8_t result;
    };
    const Bytes a = Fid(0x43, 0x50), b = Fid(0x43, 0x51);
    // An entry by value takes 87 bytes here: the 60 of the fixture are too few, while 60 + 100 are
    // enough, so those cases fail on the value's space instead. The URL entry takes 91: free
    // places of 60 and 40 give 40, and 60 alone gives 39.
    const Case cases[] = {
        {"two of 200 in one file", Cat({Unused(a, 0, 200), Unused(a, 400, 200)}), 100, false, 40},
        {"two of 200 in two files", Cat({Unused(a, 0, 200), Unused(b, 0, 200)}), 100, false, 39},
        {"room for the value, not for its entry", Unused(a, 0, 1000), 0, false, 39},
        {"the unused-space file of size 0", Bytes{}, 100, false, 41},
        {"a broken unused-space file", Bytes{0x30, 0x40, 0x30}, 100, false, 41},
        {"a URL entry larger than the largest free area, the bytes there: 40", Bytes{0x00}, 0, true, 40},
        {"a URL entry larger than all free bytes: 39", Bytes{0x00}, 0, true, 39},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh card and context for each case, so that no refusal affects the next one.
        Session s;
        ASSERT_TRUE(s.Start());
        Bytes* cdf = s.File(0x44, 0x03);
        cdf->insert(cdf->end(), k.cdfPadding, 0xFF);
        if (k.url && k.result == 40) {
            // Two free places of 60 and 40 after an erased element: 100
            // bytes, none large enough for 91.
            cdf->insert(cdf->end(), {0x00, 0x26});
            // 0x26 is 38: with its two header bytes this element makes the second free place of 40
            // bytes.
            cdf->insert(cdf->end(), 38, 0x00);
        }
        s.card.add_ef({0x50, 0x15, 0x43, 0x50}, Bytes(1200, 0));
        s.card.add_ef({0x50, 0x15, 0x43, 0x51}, Bytes(1200, 0));
        // The file is added in each case, so an empty `unused` makes a file of size 0, which gives
        // 41. The card without the file is tried after the loop.
        s.card.add_ef({0x50, 0x15, 0x50, 0x33}, k.unused);
        ASSERT_EQ(s.Init(), WIMI_SL_OP_INIT);
        WimiSlContext* c = s.root;
        Bytes label = Str("Link"), keyId(c->keys[0].id, c->keys[0].id + 20), hash(20, 0x22);
        WimiSlBuffer labelBuf = Buf(label), keyBuf = Buf(keyId), hashBuf = Buf(hash);
        Bytes value = k.url ? Str(kUrl) : Bytes(300, 0x5A);
        WimiSlBuffer valueBuf = Buf(value);
        const Bytes before = *s.File(0x44, 0x03);
        WimiSlCertStore request{&labelBuf, &keyBuf, &hashBuf, nullptr, nullptr, k.url ? std::uint8_t(1) : std::uint8_t(0), 0, 1};
        std::uint8_t index = 0;
        const std::size_t sent = s.card.log.size();
        const std::uint8_t r = wimi_sl_cert_store_ext(c, &request, &valueBuf, &index);
        // A URL is checked against the directory figures that Init() recorded. A value needs the
        // unused-space file read first, so its store starts with 0 and fails while settling.
        if (k.url) {
            // Known statistics: decided before any command.
            EXPECT_EQ(r, WIMI_SL_FAILED);
            EXPECT_EQ(s.card.log.size(), sent);
        } else {
            EXPECT_EQ(r, 0);
            wcd::settle();
            // A failed store ends with its usual action 41 raised by 48, that is 89; the reason is
            // in c->result.
            EXPECT_EQ(LastAction(), 41 + 48);
        }
        EXPECT_EQ(c->result, k.result);
        EXPECT_EQ(c->operation, WIMI_SL_OP_NONE);
        EXPECT_EQ(c->apps->certCount, 3);
        EXPECT_EQ(*s.File(0x44, 0x03), before) << "the directory is not written";
        EXPECT_EQ(c->data.data, nullptr) << "the working buffer is released";
        s.End();
    }
    {
        SCOPED_TRACE("no unused-space file: 6A82 gives 29, the table unchanged");
        Session s;
        ASSERT_TRUE(s.Start());
        ASSERT_EQ(s.Init(), WIMI_SL_OP_INIT);
        WimiSlContext* c = s.root;
        Bytes label = Str("Link"), keyId(c->keys[0].id, c->keys[0].id + 20), hash(20, 0x22), value(10, 1);
        WimiSlBuffer labelBuf = Buf(label), keyBuf = Buf(keyId), hashBuf = Buf(hash), valueBuf = Buf(value);
        WimiSlCertStore request{&labelBuf, &keyBuf, &hashBuf, nullptr, nullptr, 0, 0, 1};
        std::uint8_t index = 0;
        ASSERT_EQ(wimi_sl_cert_store_ext(c, &request, &valueBuf, &index), 0);
        wcd::settle();
        EXPECT_EQ(LastAction(), 41 + 48);
        EXPECT_EQ(c->result, WIMI_SL_RES_NO_FILE);
        EXPECT_EQ(c->apps->certCount, 3);
        s.End();
    }
}
TEST(WimiCertStorage, OnTheCardFragmentedSpaceGives40AndNoRoom39) { EXPECT_EQ(wcd::run(StoreRefusals), 0); }

// ---- Lookups on the tables the card filled ----

void Lookups() {
    // The scopes share the tables, and the first one changes them: certificate 1 is moved to key
    // 0, which the later counts and the lookups by key index rely on.
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Init(), WIMI_SL_OP_INIT);
    WimiSlContext* c = s.root;
    WimiSlApp* app = c->apps;
    ASSERT_EQ(app->keyCount, 2);
    ASSERT_EQ(app->certCount, 3);
    std::uint8_t count = 0;
    {
        SCOPED_TRACE("issuer key hash choice among two certificates of one key");
        WimiSlCert& other = c->certs[1];
        std::memcpy(other.keyId, c->keys[0].id, c->keys[0].idLength);
        other.keyIdLength = c->keys[0].idLength;
        std::memset(other.issuerKeyHash, 0x33, 20);
        other.issuerKeyHashLength = 20;
        Bytes list(other.issuerKeyHash, other.issuerKeyHash + 20);
        WimiSlBuffer l = Buf(list);
        EXPECT_EQ(wimi_sl_certs_for_cas(c, c->keys[0].usage, &l, &count), 0);
        ASSERT_EQ(count, 1);
        // The byte at 1 is the certificate index of the first match.
        EXPECT_EQ(c->certList[1], 1);
        // Certificate 0's hash comes first, so a list cut short after one hash must find
        // certificate 0.
        Bytes both = Cat({Bytes(c->certs[0].issuerKeyHash, c->certs[0].issuerKeyHash + 20), list});
        WimiSlBuffer b = Buf(both);
        EXPECT_EQ(wimi_sl_certs_for_cas(c, c->keys[0].usage, &b, &count), 0);
        EXPECT_EQ(count, 2);
        // The list is read in whole hashes of 20 bytes: 39 holds one and 19 none. A remainder is
        // ignored, and finding nothing still returns 0 with a count of 0.
        b.size = 39;  // one whole hash
        EXPECT_EQ(wimi_sl_certs_for_cas(c, c->keys[0].usage, &b, &count), 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(c->certList[1], 0);
        b.size = 19;
        EXPECT_EQ(wimi_sl_certs_for_cas(c, c->keys[0].usage, &b, &count), 0);
        EXPECT_EQ(count, 0);
    }
    {
        SCOPED_TRACE("hashes of 20 bytes, not 19");
        Bytes id(c->keys[0].id, c->keys[0].id + 20);
        WimiSlBuffer h = Buf(id);
        EXPECT_EQ(wimi_sl_certs_by_key_id(c, &h, &count), 0);
        EXPECT_EQ(count, 2);
        std::uint16_t pairs[10] = {};
        EXPECT_EQ(wimi_sl_cert_list_copy(c, pairs, &count), 0);
        EXPECT_EQ(pairs[0], 0x0000);
        // The high byte is the certificate index: 0x0100 is certificate 1, and the low byte is 0
        // for both matches.
        EXPECT_EQ(pairs[1], 0x0100);
        h.size = 19;
        EXPECT_EQ(wimi_sl_certs_by_key_id(c, &h, &count), 0);
        EXPECT_EQ(count, 0);
        Bytes ca(c->certs[2].issuerHash, c->certs[2].issuerHash + c->certs[2].issuerHashLength);
        // Runs only when the fixture's CA certificate has an issuer hash of 20 bytes; otherwise
        // the lookup is not tried.
        if (c->certs[2].issuerHashLength == 20) {
            WimiSlBuffer i = Buf(ca);
            EXPECT_EQ(wimi_sl_cas_by_issuer_hash(c, &i, &count), 0);
            EXPECT_EQ(count, 1);
        }
    }
    {
        SCOPED_TRACE("identifiers");
        // An identifier is a length byte, a type byte and then the value. A serial of 21 bytes is
        // refused with 11 and leaves the output empty.
        std::uint8_t id[22] = {21, WIMI_ID_SERIAL};
        WimiSlBuffer out{};
        EXPECT_EQ(wimi_sl_identifier_value(id, &out), 11);
        EXPECT_EQ(out.data, nullptr);
        id[0] = 20;
        EXPECT_EQ(wimi_sl_identifier_value(id, &out), 0);
        EXPECT_EQ(out.size, 20);
        // The value is handed over in memory the caller must free; a block left here would show up
        // in the count in End().
        wim_pemba_free_clear(&out.data);
        id[0] = 0;
        EXPECT_EQ(wimi_sl_identifier_value(id, &out), 7);
        std::uint8_t key[22] = {20, WIMI_ID_KEY};
        std::memcpy(key + 2, c->keys[1].id, 20);
        EXPECT_EQ(wimi_sl_identifier_value(key, &out), 0);
        // Naming a key gives the serial of the application, not the key's own identifier.
        EXPECT_EQ(Bytes(out.data, out.data + out.size), Bytes(app->serial, app->serial + app->serialLength));
        wim_pemba_free_clear(&out.data);
        // Starts at 99 so that the stored 0 is visibly written. For one key the last argument
        // decides: 2 gives the key's PIN index, 1 gives 0, and 4 is refused with 11.
        std::uint8_t pin = 99;
        EXPECT_EQ(wimi_sl_identifier_pin(key, &pin, 2), 0);
        EXPECT_EQ(pin, c->keys[1].pinIndex);
        EXPECT_EQ(wimi_sl_identifier_pin(key, &pin, 1), 0);
        EXPECT_EQ(pin, 0);
        EXPECT_EQ(wimi_sl_identifier_pin(key, &pin, 4), 11);
        // One flipped bit makes the key unknown, which the two functions report differently: 8 for
        // the value and 7 for the PIN.
        key[2] ^= 1;
        EXPECT_EQ(wimi_sl_identifier_value(key, &out), 8);
        EXPECT_EQ(wimi_sl_identifier_pin(key, &pin, 2), 7);
        const std::uint8_t byIndex[] = {1, WIMI_ID_KEY_INDEX, 1};
        EXPECT_EQ(wimi_sl_identifier_key_index(byIndex), 1);
        EXPECT_EQ(wimi_sl_identifier_cert_index(byIndex), WIMI_ID_NONE) << "its certificate moved to key 0 above";
        const std::uint8_t firstKey[] = {1, WIMI_ID_KEY_INDEX, 0};
        // Two certificates now belong to key 0; the first of them is returned.
        EXPECT_EQ(wimi_sl_identifier_cert_index(firstKey), 0);
        EXPECT_EQ(wimi_sl_identifier_pin(byIndex, &pin, 3), 0);
        EXPECT_EQ(pin, c->keys[1].pinIndex);
        // A certificate identifier as the certificate lists build it: its
        // 20-byte iD after the type; its key's index and its own.
        std::uint8_t cert[23] = {20, WIMI_ID_CERT};
        std::memcpy(cert + 2, c->certs[2].id, 20);
        EXPECT_EQ(c->certs[2].idLength, 20);
        EXPECT_EQ(wimi_sl_identifier_cert_index(cert), 2) << "20 bytes";
        EXPECT_EQ(wimi_sl_identifier_key_index(cert), c->certs[2].keyIndex) << "20 bytes";
        // The array has 23 bytes so that a length of 21 stays inside it. The extra byte is 0, and
        // the longer value must not match on its first 20 bytes.
        cert[0] = 21;
        EXPECT_EQ(wimi_sl_identifier_cert_index(cert), WIMI_ID_NONE) << "21 bytes";
        EXPECT_EQ(wimi_sl_identifier_key_index(cert), WIMI_ID_NONE) << "21 bytes";
        std::uint8_t cert19[22] = {19, WIMI_ID_CERT};
        std::memcpy(cert19 + 2, c->certs[2].id, 19);
        EXPECT_EQ(wimi_sl_identifier_cert_index(cert19), WIMI_ID_NONE) << "19 bytes of a 20-byte identifier";
        const std::uint8_t pinIndex[] = {1, WIMI_ID_PIN_INDEX, 1};
        // With argument 1 a PIN index identifier gives its own index, where the key identifier
        // above gave 0.
        EXPECT_EQ(wimi_sl_identifier_pin(pinIndex, &pin, 1), 0);
        EXPECT_EQ(pin, 1);
    }
    {
        SCOPED_TRACE("general PIN state 0 with the first PIN enabled gives 0");
        // Starts at 9, so that both 0 and 1 are seen to be written. Of the three combinations,
        // just state 0 with bit 0x80 set leaves the PIN unsatisfied.
        std::uint8_t flag = 9;
        app->generalPinState = 0;
        c->pins[0].flags |= 0x80;
        EXPECT_EQ(wimi_sl_pin_satisfied(c, 0, &flag), 0);
        EXPECT_EQ(flag, 0);
        c->pins[0].flags &= static_cast<std::uint8_t>(~0x80);
        EXPECT_EQ(wimi_sl_pin_satisfied(c, 0, &flag), 0);
        EXPECT_EQ(flag, 1);
        app->generalPinState = 1;
        c->pins[0].flags |= 0x80;
        EXPECT_EQ(wimi_sl_pin_satisfied(c, 0, &flag), 0);
        EXPECT_EQ(flag, 1);
    }
    {
        SCOPED_TRACE("views");
        WimiSlKeyView kv{};
        EXPECT_EQ(wimi_sl_key_get(c, 1, &kv), 0);
        // The view points at the context's own table entry and is not a copy, so it lasts no
        // longer than the table does.
        EXPECT_EQ(kv.entry, &c->keys[1]);
        EXPECT_EQ(wimi_sl_key_get(c, 2, &kv), 164);
        WimiSlCertView cv{};
        // The index equals the certificate count and is out of range, giving 164; the null context
        // below gives 161 instead.
        EXPECT_EQ(wimi_sl_cert_get(c, 3, &cv), 164);
        EXPECT_EQ(wimi_sl_cert_get(nullptr, 0, &cv), 161);
    }
    s.End();
}
TEST(WimiCertLookups, SearchesAndIdentifiersOnTheFixturesTables) { EXPECT_EQ(wcd::run(Lookups), 0); }

class Environment : public ::testing::Environment {
public:
    // Runs once before the first test, so all sessions load from the same fixture directory.
    void SetUp() override { g_fixture = simwim::make_fixture(WIMI_CARD_SCRIPT); }
    void TearDown() override {
        // An empty path means no fixture was made, so there is nothing to remove.
        if (!g_fixture.empty()) std::filesystem::remove_all(g_fixture);
    }
};
// The initializer registers the environment before main() starts the tests. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace
