// The upper layer's number records: the BCD coding, the selection cache, the
// extension chains and the ADN, FDN, SDN, MSISDN and mailbox procedures on a
// card of files held in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gsm_lib.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace upl_number_test {

namespace {

// Takes ints so that literals such as 0x91 need no cast. The iterator constructor narrows each
// value to a byte, so one above 255 would wrap without an error.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) { return std::vector<std::uint8_t>(v.begin(), v.end()); }

// Returns just the bytes the coder reports as written, which on an error can be the part coded
// before the bad character: "12+3" gives 81 21 with error 1. The capacity passed on must not
// exceed the 256 bytes of the local buffer.
std::vector<std::uint8_t> Encode(const std::string& text, std::uint8_t* error, std::size_t capacity = 200) {
    std::uint8_t out[256];
    const std::uint8_t n = upl_number_to_bcd(text.c_str(), out, capacity, error);
    return std::vector<std::uint8_t>(out, out + n);
}

// The first byte is the number type and the rest holds two characters per byte, low half first:
// "+9876543" gives 91, then '9','8' as 89, and the odd last '3' is filled up to F3. '*', '#', 'p',
// '?' and 'e' code as A to E. A '+' gives type 91, plain digits 81, and short service strings such
// as "*21#" FF.
TEST(UplBcd, EncodingExamplesAndTonChoice) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> bytes;
        std::uint8_t error;
    };
    // Error 1 stands for a '+' in a place where it is not allowed, error 2 for a character with no
    // code. "*21*+4912#" and "*21*4912#" give the same digit bytes and differ in the type byte
    // alone, since the '+' takes no half byte of its own.
    const Case cases[] = {
        {"+9876543", Bytes({0x91, 0x89, 0x67, 0x45, 0xF3}), 0},
        {"*21*+4912#", Bytes({0x91, 0x2A, 0xA1, 0x94, 0x21, 0xFB}), 0},
        {"0246813579", Bytes({0x81, 0x20, 0x64, 0x18, 0x53, 0x97}), 0},
        {"", Bytes({}), 0},
        {"*21*4912#", Bytes({0x81, 0x2A, 0xA1, 0x94, 0x21, 0xFB}), 0},
        {"*#", Bytes({0xFF, 0xBA}), 0},
        {"*21#", Bytes({0xFF, 0x2A, 0xB1}), 0},
        {"*21", Bytes({0xFF, 0x2A, 0xF1}), 0},
        {"p12", Bytes({0xFF, 0x1C, 0xF2}), 0},
        {"?e", Bytes({0xFF, 0xED}), 0},
        {"12p3", Bytes({0x81, 0x21, 0x3C}), 0},
        {"+*21", Bytes({}), 1},
        {"+#1", Bytes({}), 1},
        {"++1", Bytes({}), 1},
        {"*+1", Bytes({}), 1},
        {"*21+1", Bytes({}), 1},
        {"12+3", Bytes({0x81, 0x21}), 1},
        {"12a", Bytes({0x81, 0x21}), 2},
        // The '+' after the service code allowed only up to position 19.
        {"*123456789012345678#+1", Bytes({}), 1},
        {"*12345678901234567#+1", Bytes({0x91, 0x1A, 0x32, 0x54, 0x76, 0x98, 0x10, 0x32, 0x54, 0x76, 0x1B}), 0},  // the + at position 19
        {"*123456789012345#+1", Bytes({0x91, 0x1A, 0x32, 0x54, 0x76, 0x98, 0x10, 0x32, 0x54, 0x1B}), 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no row expects, so a coder that returned without setting the
        // error would fail here, including in the rows that expect 0.
        std::uint8_t error = 0xEE;
        const std::vector<std::uint8_t> got = Encode(c.text, &error);
        EXPECT_EQ(error, c.error) << c.text;
        // A row without an error compares its bytes even when they are empty, as for "". An error
        // row compares them just when it lists some, so "+*21" checks the error code and leaves
        // the output open.
        if (c.error == 0) EXPECT_EQ(got, c.bytes) << c.text;
        else if (!c.bytes.empty()) EXPECT_EQ(got, c.bytes) << c.text;
    }
}

// Bytes just past the stated capacity are preset to 0xEE and must keep that value, which shows
// that the coder stops at the capacity it is given and not merely that it reports the error.
TEST(UplBcd, ANumberOverTheWorkBufferIsAnErrorNotAnOverrun) {
    std::uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    std::uint8_t error = 0;
    // 9 digits need 1 + 5 bytes: capacity 6 holds them, 5 does not.
    EXPECT_EQ(upl_number_to_bcd("123456789", out, 6, &error), 6);
    EXPECT_EQ(error, 0);
    // The call with capacity 6 has written out[5], so the marker has to be renewed before that
    // byte can serve as the guard for capacity 5.
    std::memset(out, 0xEE, sizeof out);
    upl_number_to_bcd("123456789", out, 5, &error);
    EXPECT_EQ(error, UPL_BCD_TOO_LONG);
    EXPECT_EQ(out[5], 0xEE);
    // 400 digits need 1 + 200 = 201 bytes, one more than the capacity of 200, so big[200] is the
    // byte an overrun would hit first.
    const std::string long_text(400, '5');
    std::uint8_t big[201];
    big[200] = 0xEE;
    upl_number_to_bcd(long_text.c_str(), big, 200, &error);
    EXPECT_EQ(error, UPL_BCD_TOO_LONG);
    EXPECT_EQ(big[200], 0xEE);
}

// A part starts with a length that counts the type byte and the digit bytes. With type 91 the '+'
// goes before the first digit of the subscriber number, after a leading service code: 2A A1 94 21
// FB reads "*21*", then '+', then "4912#". Lengths 0 and FF both read as an empty text.
TEST(UplBcd, DecodingAndThePlusOfInternationalNumbers) {
    struct Case {
        std::vector<std::uint8_t> part;
        const char* text;
    };
    const Case cases[] = {
        {Bytes({0x06, 0x91, 0x2A, 0xA1, 0x94, 0x21, 0xFB}), "*21*+4912#"},
        {Bytes({0x05, 0x91, 0x89, 0x67, 0x45, 0xF3}), "+9876543"},
        {Bytes({0x05, 0x81, 0x89, 0x67, 0x45, 0xF3}), "9876543"},
        {Bytes({0x03, 0xFF, 0x2A, 0xB1}), "*21#"},
        {Bytes({0x03, 0x91, 0xBA, 0xF1}), "*#1"},      // state 0 never reached a digit before '*'
        {Bytes({0x03, 0x91, 0xCA, 0xFF}), "*p"},       // 'p' in state 0 stops the insertion
        {Bytes({0x04, 0x91, 0x1A, 0xAB, 0xF2}), "*1#*+2"},
        {Bytes({0xFF, 0x91, 0x12}), ""},
        {Bytes({0x00, 0x91, 0x12}), ""},
        {Bytes({0x02, 0x81, 0xDE}), "e?"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> part = c.part;
        // Brings the part to its full 12 bytes: length, type and 10 digit bytes. The rows whose
        // length byte is FF list just three bytes, and the decoder gets the whole field whatever
        // the length says.
        part.resize(12, 0xFF);
        char text[24];
        const std::uint8_t n = upl_bcd_to_number(part.data(), text);
        EXPECT_STREQ(text, c.text);
        // The returned count includes an inserted '+' but not the terminator.
        EXPECT_EQ(n, std::strlen(c.text));
    }
    // A length over 11 reads 10 digit bytes only.
    std::uint8_t part[14];
    // All 14 bytes are filled with digits, so reading past the 10 digit bytes at 2 to 11 would
    // give more than the 20 characters expected below.
    std::memset(part, 0x11, sizeof part);
    part[0] = 0x40;
    part[1] = 0x81;
    char text[24];
    EXPECT_EQ(upl_bcd_to_number(part, text), 20);
    // Extension digits: data length cut to 10; a first byte 0xFF is empty.
    std::uint8_t ext[13] = {0x02, 0x03, 0x21, 0x43, 0x65, 0x87};
    // The second byte is the count of digit bytes: 3 takes 21 43 65 as "123456" and leaves out the
    // 87 that follows.
    EXPECT_EQ(upl_ext_digits_to_text(ext, text), 6);
    EXPECT_STREQ(text, "123456");
    ext[2] = 0xFF;
    EXPECT_EQ(upl_ext_digits_to_text(ext, text), 0);
}

// ---- The card ----

struct Ef {
    // Every record of a file has this length. The update callback refuses any other.
    std::uint8_t record_length;
    // Index 0 holds record number 1. The callbacks and Card::Record take the number from 1 and
    // subtract.
    std::vector<std::vector<std::uint8_t>> records;
};

// The card's contents, its selected file, the failures a test asks for and a log of what was done
// to it. The callbacks from CardOps read and change it through g_card, so a test can alter the
// card between two calls.
struct Card {
    std::map<std::uint16_t, Ef> efs;
    std::set<std::uint16_t> dfs{UPL_MF, UPL_DF_TELECOM, UPL_DF_GSM};
    std::uint16_t selected = 0;
    bool present = true;
    // Each entry is a file and a record number counted from 1. A record in read_fails answers
    // UPL_ANS_NONE and one in empty answers UPL_ANS_TECHNICAL; the procedures under test must tell
    // the two apart.
    std::set<std::pair<std::uint16_t, int>> read_fails, write_fails, empty;
    // Logs each selection that reaches the card, failed ones too, so a test can show that the
    // upper layer answered from its own cache.
    std::vector<std::uint16_t> selects;
    // Logs successful updates only. A test that expects it empty proves that no record was
    // changed, not that no update was tried.
    std::vector<std::pair<std::uint16_t, int>> writes;

    // Creates the file with all its records at 0xFF. A file already held under this identifier is
    // replaced, and a count of 0 gives a file that can be selected but has no records.
    void Add(std::uint16_t ef, std::uint8_t record_length, int count) {
        efs[ef] = Ef{record_length, std::vector<std::vector<std::uint8_t>>(count, std::vector<std::uint8_t>(record_length, 0xFF))};
    }
    // The at() calls throw on an unknown file or a number out of range, so a wrong identifier in a
    // test shows up at once instead of touching other memory.
    std::vector<std::uint8_t>& Record(std::uint16_t ef, int n) { return efs.at(ef).records.at(n - 1); }
};

// The callbacks capture nothing and ignore their context argument, so this pointer is their one
// way to the card. The fixture sets it in SetUp and clears it in TearDown.
Card* g_card = nullptr;

// Selection is the state the callbacks share: select stores the file, and the other three work on
// whatever was stored last. After a DF has been selected they find no EF and fail, so the code
// under test has to select the EF first.
UplCardOps CardOps() {
    UplCardOps ops;
    ops.select = [](void*, std::uint16_t file) -> std::uint16_t {
        // Logged before the presence check, so an attempt without a card is counted as well.
        g_card->selects.push_back(file);
        if (!g_card->present) return UPL_ANS_NO_CARD;
        if (g_card->dfs.count(file) || g_card->efs.count(file)) {
            g_card->selected = file;
            return UPL_ANS_OK;
        }
        // The previously selected file stays selected here, while the upper layer is expected to
        // forget its current EF after this answer.
        return UPL_ANS_NOT_FOUND;
    };
    // Gives the size of the whole file and the length of one record. The record count follows by
    // division: 240 bytes at 24 per record make 10.
    ops.ef_info = [](void*, std::uint16_t* size, std::uint8_t* length) -> std::uint16_t {
        auto it = g_card->efs.find(g_card->selected);
        if (it == g_card->efs.end()) return UPL_ANS_NONE;
        *length = it->second.record_length;
        *size = static_cast<std::uint16_t>(it->second.record_length * it->second.records.size());
        return UPL_ANS_EF_RESPONSE;
    };
    ops.read_record = [](void*, std::uint8_t n, std::uint8_t length, std::uint8_t* data,
                         std::uint8_t* got) -> std::uint16_t {
        if (!g_card->present) return UPL_ANS_NO_CARD;
        auto it = g_card->efs.find(g_card->selected);
        // The test for 0 must come before the n - 1 further down, which would otherwise index far
        // outside the records.
        if (it == g_card->efs.end() || n == 0 || n > it->second.records.size()) return UPL_ANS_TECHNICAL;
        if (g_card->read_fails.count({g_card->selected, n})) return UPL_ANS_NONE;
        if (g_card->empty.count({g_card->selected, n})) return UPL_ANS_TECHNICAL;
        const auto& r = it->second.records[n - 1];
        // Copies the shorter of the requested length and the record, and reports that count, so a
        // request that is too long cannot read past the record.
        const std::size_t count = std::min<std::size_t>(length, r.size());
        std::memcpy(data, r.data(), count);
        *got = static_cast<std::uint8_t>(count);
        return UPL_ANS_RECORD;
    };
    ops.update_record = [](void*, std::uint8_t n, std::uint8_t length, const std::uint8_t* data) -> std::uint16_t {
        auto it = g_card->efs.find(g_card->selected);
        if (it == g_card->efs.end() || n == 0 || n > it->second.records.size()) return UPL_ANS_TECHNICAL;
        if (g_card->write_fails.count({g_card->selected, n})) return UPL_ANS_TECHNICAL;
        // Only whole records are accepted, so the upper layer has to fill the unused rest of a
        // record itself before it writes.
        if (length != it->second.record_length) return UPL_ANS_NONE;
        it->second.records[n - 1].assign(data, data + length);
        g_card->writes.emplace_back(g_card->selected, n);
        return UPL_ANS_OK;
    };
    return ops;
}

// An ADN record of alpha length `alpha` with the given number part and
// extension identifier.
std::vector<std::uint8_t> NumberRecord(std::uint8_t alpha, const char* name, std::vector<std::uint8_t> part,
                                       std::uint8_t ext_id) {
    // Layout: the alpha, 12 bytes of number part (length, type, 10 digit bytes), one byte left at
    // 0xFF, then the extension identifier. The resize to 12 pads a short part and cuts a long one,
    // so the copy cannot reach the identifier. The name must not be longer than the alpha field.
    std::vector<std::uint8_t> r(alpha + 14u, 0xFF);
    std::memcpy(r.data(), name, std::strlen(name));
    part.resize(12, 0xFF);
    std::copy(part.begin(), part.end(), r.begin() + alpha);
    r[alpha + 13] = ext_id;
    return r;
}

// Layout: type, count of digit bytes, up to 10 digit bytes, and the identifier of the next record
// in the last byte, where 0xFF ends the chain. The count is taken from the digits, which must not
// exceed 10 bytes or they would run into the identifier.
std::vector<std::uint8_t> ExtRecord(std::vector<std::uint8_t> digits, std::uint8_t next, std::uint8_t type = 0x02) {
    std::vector<std::uint8_t> r(13, 0xFF);
    r[0] = type;
    r[1] = static_cast<std::uint8_t>(digits.size());
    std::copy(digits.begin(), digits.end(), r.begin() + 2);
    r[12] = next;
    return r;
}

// With this alpha a record is 24 bytes long: the length byte is at 10, the type at 11 and the
// extension identifier at 23. Expectations written as kAlpha + 1 or kAlpha + 13 refer to these
// places.
constexpr std::uint8_t kAlpha = 10;

// Puts a fresh card under the upper layer for each test. The selection cache, extension usage and
// SIM cache live outside the fixture, so they are reset here; otherwise a file left current by one
// test would suppress selections in the next.
class UplNumber : public ::testing::Test {
protected:
    void SetUp() override {
        g_card = &card;
        upl_card_ops_set(CardOps());
        upl_selection_reset();
        upl_ext_reset();
        upl_number_files_reset();
        sim_cache_reset();
        card.Add(UPL_EF_ADN, kAlpha + 14, 10);
        card.Add(UPL_EF_FDN, kAlpha + 14, 10);
        card.Add(UPL_EF_EXT1, 13, 5);
        card.Add(UPL_EF_EXT2, 13, 8);
        SimCacheItems& items = sim_cache_record()->items;
        // Entered by hand to match the files added above, because these tests do not run a
        // start-up that would work the sizes out. The FDN initialisation test clears its entry
        // again to check that calculation.
        items.adn_size = SimDialSize{10, kAlpha, 21};
        items.fdn_size = SimDialSize{10, kAlpha, 21};
    }
    void TearDown() override {
        // The callbacks use g_card without checking it, so they are taken out before the pointer
        // is cleared.
        upl_card_ops_set(UplCardOps{});
        g_card = nullptr;
    }
    // Sets up the usage table for the 5 records of EXT1, all free. The reference is to the
    // module's own data, so usage and free show the effect of later writes and reads. A number
    // over 20 digits cannot be stored without this call.
    UplExtFile& Ext1() {
        upl_ext_setup(UPL_EXT1, 5);
        return *upl_ext(UPL_EXT1);
    }
    Card card;
};

// After a reset the MF counts as current, so choosing it costs no selection. The five calls up to
// the check of the log reach the card just twice, once for the DF and once for the EF.
TEST_F(UplNumber, SelectionPrimitivesAndTheirCache) {
    EXPECT_EQ(upl_df_select(UPL_MF), UPL_DF_SELECTED);
    EXPECT_TRUE(card.selects.empty());
    EXPECT_EQ(upl_df_select(UPL_DF_TELECOM), UPL_DF_SELECTED);
    EXPECT_EQ(upl_df_select(UPL_DF_TELECOM), UPL_DF_SELECTED);
    EXPECT_EQ(upl_ef_select(UPL_EF_ADN), UPL_EF_SELECTED);
    EXPECT_EQ(upl_ef_select(UPL_EF_ADN), UPL_EF_SELECTED);
    EXPECT_EQ(card.selects, (std::vector<std::uint16_t>{UPL_DF_TELECOM, UPL_EF_ADN}));
    // A missing EF clears the current EF; a missing DF selects the MF.
    EXPECT_EQ(upl_ef_select(0x6F99), UPL_ANS_NOT_FOUND);
    EXPECT_EQ(upl_current_ef(), 0);
    EXPECT_EQ(upl_df_select(0x7F99), UPL_DF_MF_INSTEAD);
    EXPECT_EQ(upl_current_df(), UPL_MF);
    EXPECT_EQ(upl_current_ef(), 0);
    // DF GSM is not current at this point, so the request cannot be answered from the cache and
    // has to meet the absent card.
    card.present = false;
    EXPECT_EQ(upl_df_select(UPL_DF_GSM), UPL_DF_NO_CARD);
    // A failed selection is not remembered as made.
    card.present = true;
    EXPECT_EQ(upl_df_select(UPL_DF_GSM), UPL_DF_SELECTED);
}

// Indexes count from 0 and card records from 1, so index 2 is written to record 3. The return code
// stays UPL_RC_DONE even when a write is refused; the cause is in the result byte.
TEST_F(UplNumber, AdnWriteAndReadRoundTrip) {
    std::uint8_t result = 0;
    const std::uint8_t alpha[] = {'H', 'o', 'm', 'e', 0xFF};
    EXPECT_EQ(upl_adn_write(2, "+4930123456", alpha, &result), UPL_RC_DONE);
    EXPECT_EQ(result, 0x7A);
    const auto& r = card.Record(UPL_EF_ADN, 3);
    EXPECT_EQ(r[0], 'H');
    EXPECT_EQ(r[4], 0xFF);
    // The length byte counts the type and the digit bytes: ten digits take 5 bytes, plus 1 for the
    // type. The '+' shows only in the type 0x91.
    EXPECT_EQ(r[kAlpha], 6);
    EXPECT_EQ(r[kAlpha + 1], 0x91);
    EXPECT_EQ(r[kAlpha + 12], 0xFF);
    EXPECT_EQ(r[kAlpha + 13], 0xFF);
    char number[41];
    std::uint8_t name[kAlpha + 2];
    EXPECT_EQ(upl_adn_read(2, number, name, &result, sizeof number), UPL_RC_ADN_READ);
    EXPECT_EQ(result, 0x7F);
    EXPECT_STREQ(number, "+4930123456");
    // Five bytes cover "Home" and its 0xFF, so the end mark has to come back as well.
    EXPECT_EQ(0, std::memcmp(name, alpha, 5));
    // An empty record reads as an empty number; a card error is another cause.
    card.empty.insert({UPL_EF_ADN, 5});
    EXPECT_EQ(upl_adn_read(4, number, name, &result, sizeof number), UPL_RC_ADN_READ);
    EXPECT_EQ(result, 0x80);
    card.read_fails.insert({UPL_EF_ADN, 6});
    EXPECT_EQ(upl_adn_read(5, number, name, &result, sizeof number), UPL_RC_ADN_FAILED);
    EXPECT_EQ(result, 0x69);
    // An encoding error writes nothing.
    card.writes.clear();
    EXPECT_EQ(upl_adn_write(1, "+*21", alpha, &result), UPL_RC_DONE);
    EXPECT_EQ(result, 0xB3);
    EXPECT_EQ(upl_fdn_write(1, "12x", alpha, &result), UPL_RC_DONE);
    EXPECT_EQ(result, 0xB4);
    const std::string too_long(401, '1');
    EXPECT_EQ(upl_adn_write(1, too_long.c_str(), alpha, &result), UPL_RC_DONE);
    EXPECT_EQ(result, 0xB3);
    EXPECT_TRUE(card.writes.empty());
}

// The main record holds 10 digit bytes, that is 20 digits, and each extension record 20 more. 41
// digits split into 20 + 20 + 1 and need two extension records. The '+' takes up no digit place.
TEST_F(UplNumber, NumberLengthsAndExtensionRecords) {
    UplExtFile& ext = Ext1();
    struct Case {
        std::string number;
        std::uint8_t length_byte;
        unsigned ext_records;
    };
    const Case cases[] = {
        {"+" + std::string(20, '7'), 11, 0},  // 20 international digits fit
        {std::string(20, '7'), 11, 0},
        {std::string(21, '7'), 11, 1},  // 21 to 40 digits: one extension record
        {std::string(40, '7'), 11, 1},
        {std::string(41, '7'), 11, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Marks all five extension records free again, so each row starts with identifier 1 and
        // its use can be read off as 5 minus the free count. Chains of earlier rows may be
        // overwritten, which is harmless as each row reads its number back at once.
        upl_ext_setup(UPL_EXT1, 5);
        std::uint8_t result = 0;
        const std::uint8_t alpha[] = {0xFF};
        upl_adn_write(static_cast<std::uint16_t>(index), c.number.c_str(), alpha, &result);
        EXPECT_EQ(result, 0x7A) << c.number;
        const auto& r = card.Record(UPL_EF_ADN, index + 1);
        EXPECT_EQ(r[kAlpha], c.length_byte) << c.number;
        EXPECT_EQ(ext.free, 5 - c.ext_records) << c.number;
        EXPECT_EQ(r[kAlpha + 13], c.ext_records ? 1 : 0xFF) << c.number;
        char number[64];
        std::uint8_t name[kAlpha + 2];
        upl_adn_read(static_cast<std::uint16_t>(index), number, name, &result, sizeof number);
        EXPECT_EQ(result, 0x7F) << c.number;
        EXPECT_EQ(std::string(number), c.number);
        ++index;
    }
    // The second extension record of a 41-digit number holds one digit.
    const auto& second = card.Record(UPL_EF_EXT1, 2);
    EXPECT_EQ(second[0], 0x02);
    // The count is in bytes, not digits: the last '7' shares its byte with a filler.
    EXPECT_EQ(second[1], 1);
    EXPECT_EQ(second[12], 0xFF);
    EXPECT_EQ(card.Record(UPL_EF_EXT1, 1)[12], 2);
}

// The maximum length is 21 (20 digits and a '+') plus 20 for each free extension record: 3 free
// give 81, 2 give 61 and 4 give 101. Each read or write has to bring it up to date.
TEST_F(UplNumber, FreeCountsAndTheMaximumNumberLength) {
    UplExtFile& ext = Ext1();
    // Records 1 and 2 in use by a chain that the usage scan found.
    ext.usage[1] = ext.usage[2] = UPL_EXT_SCANNED;
    // The free count is stored separately from the usage table, so it has to be set to agree with
    // the two records marked above.
    ext.free = 3;
    card.Record(UPL_EF_ADN, 1) = NumberRecord(kAlpha, "A", Bytes({0x0B, 0x81, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                                   0x11, 0x11, 0x11, 0x11}), 1);
    card.Record(UPL_EF_EXT1, 1) = ExtRecord(Bytes({0x22, 0x22}), 2);
    card.Record(UPL_EF_EXT1, 2) = ExtRecord(Bytes({0x33}), 0xFF);
    char number[64];
    std::uint8_t name[kAlpha + 2];
    std::uint8_t result = 0;
    upl_adn_read(0, number, name, &result, sizeof number);
    EXPECT_EQ(result, 0x7F);
    EXPECT_EQ(std::string(number), std::string(20, '1') + "2222" + "33");
    EXPECT_EQ(sim_cache_record()->items.adn_size.max_number_len, 81);
    // Reading the number that owns the chain turns a record found by the scan into one in use.
    EXPECT_EQ(ext.usage[1], UPL_EXT_USED);
    // A 21-digit number into a record without extension takes one more.
    upl_adn_write(4, std::string(21, '9').c_str(), nullptr, &result);
    // Identifiers 1 and 2 are taken, so the new chain gets 3 and the free count drops from 3 to 2.
    EXPECT_EQ(result, 0x7A);
    EXPECT_EQ(sim_cache_record()->items.adn_size.max_number_len, 61);
    EXPECT_EQ(card.Record(UPL_EF_ADN, 5)[kAlpha + 13], 3);
    // Rewriting record 1 with a short number frees its chain.
    upl_adn_write(0, "112", nullptr, &result);
    EXPECT_EQ(result, 0x7A);
    // Two records were free and the chain gives back two. They are also overwritten with 0xFF on
    // the card, so no old digits stay behind.
    EXPECT_EQ(ext.free, 4);
    EXPECT_EQ(ext.usage[1], UPL_EXT_FREE);
    EXPECT_EQ(card.Record(UPL_EF_EXT1, 1), std::vector<std::uint8_t>(13, 0xFF));
    EXPECT_EQ(sim_cache_record()->items.adn_size.max_number_len, 101);
}

// 45 digits need 20 + 20 + 5, so two extension records, with one free. The shortage has to be
// found before the first update: a main record written by then would point to a chain that cannot
// be completed.
TEST_F(UplNumber, TooFewFreeExtensionRecordsWriteNothing) {
    UplExtFile& ext = Ext1();
    for (int id = 1; id <= 5; ++id) ext.usage[id] = UPL_EXT_USED;
    ext.usage[4] = UPL_EXT_FREE;
    ext.free = 1;
    std::uint8_t result = 0;
    card.writes.clear();
    upl_adn_write(0, std::string(45, '1').c_str(), nullptr, &result);  // needs 2
    EXPECT_EQ(result, 0xAD);
    EXPECT_TRUE(card.writes.empty());
    // Leaves no extension file set up, so even 25 digits, which need a single record, are refused
    // with the same cause.
    upl_ext_reset();
    upl_adn_write(0, std::string(25, '1').c_str(), nullptr, &result);  // no EXT1 at all
    EXPECT_EQ(result, 0xAD);
    EXPECT_TRUE(card.writes.empty());
}

// The main record ends up with the first 20 digits although the extension update failed, and the
// cause 0x6A tells this from a complete write. The bad record is marked so that it is not handed
// out again.
TEST_F(UplNumber, AFailedExtensionWriteKeepsTheMainRecordAndMarksTheRecord) {
    UplExtFile& ext = Ext1();
    card.write_fails.insert({UPL_EF_EXT1, 1});
    std::uint8_t result = 0;
    upl_adn_write(3, std::string(30, '4').c_str(), nullptr, &result);
    EXPECT_EQ(result, 0x6A);
    EXPECT_EQ(card.Record(UPL_EF_ADN, 4)[kAlpha], 11);
    EXPECT_EQ(ext.usage[1], UPL_EXT_UNUSABLE);
    // The next long number takes record 2.
    card.write_fails.clear();
    upl_adn_write(5, std::string(30, '4').c_str(), nullptr, &result);
    EXPECT_EQ(result, 0x7A);
    EXPECT_EQ(card.Record(UPL_EF_ADN, 6)[kAlpha + 13], 2);
}

// The chain runs from the main record to extension 3 and then 5. Cause 0xAC means that digits are
// lacking and 0xB2 that the number is whole; in both cases the digits collected so far are given
// back as a terminated text.
TEST_F(UplNumber, FdnReadEndsTruncatedAtAnUnreadableExtensionRecord) {
    upl_ext_setup(UPL_EXT2, 8);
    card.Record(UPL_EF_FDN, 2) = NumberRecord(kAlpha, "F", Bytes({0x0B, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09,
                                                                  0x21, 0x43, 0x65, 0x87, 0x09}), 3);
    card.Record(UPL_EF_EXT2, 3) = ExtRecord(Bytes({0x55, 0x55}), 5);
    card.Record(UPL_EF_EXT2, 5) = ExtRecord(Bytes({0x66}), 0xFF);
    card.read_fails.insert({UPL_EF_EXT2, 5});
    char number[64];
    std::uint8_t name[kAlpha + 2];
    std::uint8_t result = 0;
    EXPECT_EQ(upl_fdn_read(1, number, name, &result, sizeof number), UPL_RC_FDN_READ);
    EXPECT_EQ(result, 0xAC);
    EXPECT_STREQ(number, "12345678901234567890" "5555");
    card.read_fails.clear();
    EXPECT_EQ(upl_fdn_read(1, number, name, &result, sizeof number), UPL_RC_FDN_READ);
    EXPECT_EQ(result, 0xB2);
    EXPECT_STREQ(number, "12345678901234567890" "555566");
    // A buffer too small for the chain: the digits that fit, truncated.
    EXPECT_EQ(upl_fdn_read(1, number, name, &result, 23), UPL_RC_FDN_READ);
    // 23 bytes hold 22 digits and the terminator: 20 from the main record and the first two of
    // extension 3, which is cut in the middle.
    EXPECT_EQ(result, 0xAC);
    EXPECT_STREQ(number, "12345678901234567890" "55");
    // A record of another type ends the chain normally.
    card.Record(UPL_EF_EXT2, 5) = ExtRecord(Bytes({0x66}), 0xFF, 0x01);
    // The chain also stops short here, yet the cause is 0xB2: a record of a foreign type counts as
    // the end, unlike one that cannot be read.
    upl_fdn_read(1, number, name, &result, sizeof number);
    EXPECT_EQ(result, 0xB2);
    EXPECT_STREQ(number, "12345678901234567890" "5555");
    // FDN write needs an index below the record count.
    upl_fdn_write(10, "1", nullptr, &result);
    // Index 10 would be record 11 of a file with 10, while index 9 is the last one allowed.
    EXPECT_EQ(result, 0x69);
    upl_fdn_write(9, "1", nullptr, &result);
    EXPECT_EQ(result, 0x89);
}

// Extension records 1 and 2 point at each other. Without a bound, both the read and the release
// would follow them for ever.
TEST_F(UplNumber, ACyclicChainFromTheCardEnds) {
    UplExtFile& ext = Ext1();
    card.Record(UPL_EF_ADN, 1) = NumberRecord(kAlpha, "C", Bytes({0x02, 0x81, 0x11}), 1);
    card.Record(UPL_EF_EXT1, 1) = ExtRecord(Bytes({0x22}), 2);
    card.Record(UPL_EF_EXT1, 2) = ExtRecord(Bytes({0x33}), 1);
    char number[200];
    std::uint8_t name[kAlpha + 2];
    std::uint8_t result = 0;
    upl_adn_read(0, number, name, &result, sizeof number);
    EXPECT_EQ(result, 0x7E);
    // The bound is the number of records in the file: 2 digits from the main record and at most 2
    // from each of 5 steps, so 12.
    EXPECT_LE(std::strlen(number), 2u + 2 * 5);
    EXPECT_EQ(ext.usage[1], UPL_EXT_USED);
    // Releasing it ends too.
    upl_adn_write(0, "1", nullptr, &result);
    EXPECT_EQ(result, 0x7A);
    // Each record may be given back once only. Counting one again on every turn round the loop
    // would push the free count above the 5 records of the file.
    EXPECT_EQ(ext.free, 5);
}

// These records get no extension, so 20 digits are the limit, with or without a '+'. The rows
// after the first leave index 0 alone, because the read below expects to find its number there.
TEST_F(UplNumber, MsisdnRecordsStayWithinTheirLength) {
    card.Add(UPL_EF_MSISDN, kAlpha + 14, 2);
    upl_msisdn_geometry_set(UplGeometry{2, kAlpha + 14});
    struct Case {
        std::uint16_t index;
        std::string number;
        std::uint8_t cause;
    };
    const Case cases[] = {
        {0, "+" + std::string(20, '3'), 0x87},
        {1, std::string(20, '3'), 0x87},
        {1, std::string(21, '3'), 0xA2},  // over 20 digits: refused
        {1, "1+2", 0xA2},
        {2, "1", 0xB3},  // index = record count
    };
    for (const Case& c : cases) {
        const UplOutcome o = upl_msisdn_write(c.index, c.number.c_str(), nullptr);
        EXPECT_EQ(o.event, UPL_EV_MSISDN_WRITE);
        EXPECT_EQ(o.arg, c.cause) << c.number;
        EXPECT_EQ(o.code, UPL_RC_DONE);
    }
    char number[23];
    std::uint8_t name[kAlpha + 2];
    UplOutcome o = upl_msisdn_read(0, number, name);
    EXPECT_EQ(o.event, UPL_EV_MSISDN_READ);
    EXPECT_EQ(o.arg, 0x91u);
    EXPECT_EQ(std::string(number), "+" + std::string(20, '3'));
    EXPECT_EQ(upl_msisdn_read(2, number, name).arg, 0xB3u);
    card.present = false;
    // Forgets the current file, so the read has to select again and meets the absent card. The
    // event's argument then gives the cause, and the code tells the caller that the card is lost.
    upl_selection_reset();
    o = upl_msisdn_read(0, number, name);
    EXPECT_EQ(o.arg, 0x80u);
    EXPECT_EQ(o.code, UPL_RC_CARD_LOST);
}

// The limit is 20 digits with the '+' not counted, so 21 characters pass when the first is a '+'.
// An empty number is accepted and clears the entry. The 13-character name is longer than the
// 8-byte alpha, which must not make the write fail.
TEST_F(UplNumber, MailboxNumberLimits) {
    card.Add(UPL_EF_MBDN, 8 + 14, 4);
    upl_mailbox_geometry_set(UplGeometry{4, 8 + 14});
    struct Case {
        std::string number;
        std::uint8_t cause;
    };
    const Case cases[] = {
        {"+" + std::string(20, '5'), 0x98},  // 21 characters with '+'
        {std::string(20, '5'), 0x98},
        {std::string(21, '5'), 0xA6},
        {"+" + std::string(21, '5'), 0xA6},
        {"55x", 0xA2},
        {"", 0x98},
    };
    for (const Case& c : cases) {
        const UplOutcome o = upl_mailbox_write(1, c.number.c_str(), "Voice mailbox");
        EXPECT_EQ(o.event, UPL_EV_MAILBOX_WRITE);
        EXPECT_EQ(o.arg, c.cause) << c.number;
    }
    upl_mailbox_write(2, "+491234", "Mail");
    const auto& r = card.Record(UPL_EF_MBDN, 3);
    // The alpha is 8 bytes here, so the length byte is at 8: the type and three bytes for the six
    // digits.
    EXPECT_EQ(r[8], 4);
    EXPECT_EQ(r[9], 0x91);
    char number[23], name[9];
    const UplOutcome o = upl_mailbox_read(2, number, name);
    EXPECT_EQ(o.event, UPL_EV_MAILBOX_READ);
    EXPECT_EQ(o.arg, 0x99u);
    EXPECT_STREQ(number, "+491234");
    // Index 1 reads as empty because the last row of the table wrote "" there; moving that row
    // would change this result.
    EXPECT_EQ(upl_mailbox_read(1, number, name).arg, 0x99u);
    EXPECT_STREQ(number, "");
}

TEST_F(UplNumber, FdnAndSdnInitialisationAndSdnReads) {
    // Services 3 (FDN), 11 (EXT2), 18 (SDN), 19 (EXT3).
    std::uint8_t sst[12] = {};
    // Each service has two bits, four services to a byte: service n is in byte (n - 1) / 4 at bit
    // 2 * ((n - 1) % 4). Service 18 is thus byte 4, bits 2 and 3 (0x0C), and service 19 the next
    // two (0x30).
    sst[0] = 0x30;
    sst[2] = 0x30;
    sst[4] = 0x0C | 0x30;
    sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
    // Cleared so that the initialisation has to work the values out from the card: 240 / 24 gives
    // 10 records, and 24 - 14 an alpha of 10.
    sim_cache_record()->items.fdn_size = SimDialSize{};
    EXPECT_EQ(upl_fdn_init(true), UPL_RC_FDN_READY);
    EXPECT_EQ(sim_cache_record()->items.fdn_size.count, 10);
    EXPECT_EQ(sim_cache_record()->items.fdn_size.alpha_len, kAlpha);
    EXPECT_EQ(upl_ext(UPL_EXT2)->count, 8);
    EXPECT_EQ(upl_adn_under_fdn(), 1);
    EXPECT_EQ(upl_fdn_init(true), UPL_RC_FDN_READY);

    card.Add(UPL_EF_SDN, kAlpha + 14, 3);
    card.Add(UPL_EF_EXT3, 13, 4);
    card.Record(UPL_EF_SDN, 2) = NumberRecord(kAlpha, "Svc", Bytes({0x0B, 0x81, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 2);
    card.Record(UPL_EF_EXT3, 2) = ExtRecord(Bytes({0x21, 0x43}), 0xFF);
    card.empty.insert({UPL_EF_SDN, 3});
    // Each call deals with one record, so a file of three gives two answers of "more" and then
    // "done". On the way it marks the extension records that the entries refer to, here number 2.
    EXPECT_EQ(upl_sdn_init(), UPL_RC_SDN_MORE);
    EXPECT_EQ(upl_sdn_init(), UPL_RC_SDN_MORE);
    EXPECT_EQ(upl_sdn_init(), UPL_RC_SDN_DONE);
    EXPECT_EQ(upl_ext(UPL_EXT3)->usage[2], UPL_EXT_USED);
    EXPECT_EQ(sim_cache_record()->items.sdn_size.count, 3);

    UplOutcome o = upl_sdn_read(3);  // index = record count
    EXPECT_EQ(o.event, UPL_EV_SDN_FAILED);
    EXPECT_EQ(o.arg, 0xB3u);
    // Index 2 exists but its record is empty, which has a cause of its own, apart from an index
    // beyond the file.
    EXPECT_EQ(upl_sdn_read(2).arg, 0xB4u);
    o = upl_sdn_read(1);
    EXPECT_EQ(o.code, UPL_RC_SDN_READ);
    // Must stop the test when it fails: for other events the argument is a cause and not an
    // address, and the cast below would follow it.
    ASSERT_EQ(o.event, UPL_EV_SDN_RECORD);
    // The event carries the record's address as a number. The receiver owns the record and has to
    // release it with upl_sdn_record_free.
    auto* record = reinterpret_cast<UplSdnRecord*>(o.arg);
    EXPECT_EQ(record->index, 1);
    EXPECT_EQ(record->number_length, 22);
    EXPECT_EQ(record->number[0], 0x0B);
    // The digits of the extension record follow straight after the 12-byte number part, still in
    // BCD form.
    EXPECT_EQ(record->number[12], 0x21);
    EXPECT_EQ(record->alpha[0], 'S');
    upl_sdn_record_free(record);
}

// ---- Information numbers ----

// A record of `length` bytes: alpha length, level, the alpha, the number
// part.
std::vector<std::uint8_t> InfoRecord(std::uint8_t length, int alpha_length, std::uint8_t level,
                                     std::vector<std::uint8_t> alpha, std::vector<std::uint8_t> part) {
    // The stated alpha length is independent of the alpha bytes given, so a test can build records
    // whose lengths do not fit.
    std::vector<std::uint8_t> r(length, 0xFF);
    r[0] = static_cast<std::uint8_t>(alpha_length);
    r[1] = level;
    std::copy(alpha.begin(), alpha.end(), r.begin() + 2);
    // A length of 0xFF marks an unused entry and gives no place for a number part. For other
    // lengths the loop stops at the end of the record, so an alpha length that is too large cuts
    // the part off.
    if (alpha_length != 0xFF) {
        for (std::size_t i = 0; i < part.size() && 2 + alpha_length + i < r.size(); ++i)
            r[2 + alpha_length + i] = part[i];
    }
    return r;
}

// Adds the three conditions for the information numbers: the phone's feature, the card's flag and
// both bits of the information word. TearDown takes them back, since they lie in state shared with
// other tests, and the reset drops the level table.
class UplInfoNumbers : public UplNumber {
protected:
    void SetUp() override {
        UplNumber::SetUp();
        upl_service_state()->info_num_feature = 1;
        upl_files_state()->info_numbers = 1;
        Flags(0xC000);
    }
    void TearDown() override {
        upl_number_files_reset();
        upl_service_state()->info_num_feature = 0;
        upl_files_state()->info_numbers = 0;
        Flags(0);
        UplNumber::TearDown();
    }
    // The PCN information word.
    static void Flags(std::uint32_t word) { std::memcpy(sim_cache_record()->items.pcn_info + 4, &word, 4); }
    // Runs the job to its end; the results of its steps.
    std::vector<std::uint16_t> Job() {
        std::vector<std::uint16_t> steps;
        // The limit keeps a job that never reports its end from hanging the test. The last result
        // in the list is normally the one that ended the job.
        for (int i = 0; i < 300; ++i) {
            steps.push_back(upl_info_numbers_step());
            if (steps.back() != UPL_RC_INFO_NUM_MORE) break;
        }
        return steps;
    }
    // The table pointer is null before a job has built it and after a reset, and this gives an
    // empty list.
    std::vector<std::uint8_t> Levels() {
        const std::uint8_t* l = upl_info_num_levels();
        return l ? std::vector<std::uint8_t>(l, l + upl_info_num_count()) : std::vector<std::uint8_t>{};
    }
};

constexpr std::uint8_t kInfoLength = 20;

// With both bits set the file under DF GSM is tried first and the one under DF TELECOM is the
// fallback; with one bit, only the latter is tried. The log of selections is compared in full, so
// a needless attempt fails as well.
TEST_F(UplInfoNumbers, FileChoiceAndNoSelectionWhileCurrent) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        bool in_gsm, in_telecom;
        std::uint16_t result;
        std::vector<std::uint16_t> selects;
    };
    const Case cases[] = {
        {"both flags: DF GSM", 0xC000, true, true, UPL_RC_INFO_NUM_MORE, {UPL_DF_GSM, UPL_EF_INFO_NUM}},
        {"both flags, no 6F19: DF TELECOM", 0xC000, false, true, UPL_RC_INFO_NUM_MORE,
         {UPL_DF_GSM, UPL_EF_INFO_NUM, UPL_DF_TELECOM, UPL_EF_INFO_NUM_ALT}},
        {"one flag: DF TELECOM", 0x4000, true, true, UPL_RC_INFO_NUM_MORE, {UPL_DF_TELECOM, UPL_EF_INFO_NUM_ALT}},
        {"the other flag: DF TELECOM", 0x8000, true, true, UPL_RC_INFO_NUM_MORE,
         {UPL_DF_TELECOM, UPL_EF_INFO_NUM_ALT}},
        {"no file", 0xC000, false, false, UPL_RC_INFO_NUM_FAILED,
         {UPL_DF_GSM, UPL_EF_INFO_NUM, UPL_DF_TELECOM, UPL_EF_INFO_NUM_ALT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the table, the cached selection and both files of the previous row. With any of
        // them left, the next step could carry on with an old file and select nothing.
        upl_number_files_reset();
        upl_selection_reset();
        card.efs.erase(UPL_EF_INFO_NUM);
        card.efs.erase(UPL_EF_INFO_NUM_ALT);
        for (const std::uint16_t ef : {UPL_EF_INFO_NUM, UPL_EF_INFO_NUM_ALT}) {
            if (!(ef == UPL_EF_INFO_NUM ? c.in_gsm : c.in_telecom)) continue;
            card.Add(ef, kInfoLength, 3);
            card.Record(ef, 1) = InfoRecord(kInfoLength, 1, 0x01, {'I'}, {0x02, 0x81, 0x21});
        }
        card.selects.clear();
        Flags(c.flags);
        EXPECT_EQ(upl_info_numbers_step(), c.result);
        EXPECT_EQ(card.selects, c.selects);
        if (c.result != UPL_RC_INFO_NUM_MORE) continue;
        // The file is current: the next steps and a read select nothing.
        card.selects.clear();
        // The file has three records and the step above took the first, so one more "more" and
        // then the end are due.
        EXPECT_EQ(upl_info_numbers_step(), UPL_RC_INFO_NUM_MORE);
        EXPECT_EQ(upl_info_numbers_step(), UPL_RC_INFO_NUM_OK);
        std::uint8_t name_length = 4, number_length = 4;
        std::uint8_t name[4];
        char number[4];
        EXPECT_EQ(upl_info_number_read(1, &name_length, name, &number_length, number), UPL_RC_INFO_READ_OK);
        EXPECT_TRUE(card.selects.empty());
    }
}

TEST_F(UplInfoNumbers, NothingWithoutTheFeatureTheCardsFlagOrRecords) {
    card.Add(UPL_EF_INFO_NUM, kInfoLength, 3);
    upl_service_state()->info_num_feature = 0;
    EXPECT_EQ(upl_info_numbers_step(), UPL_RC_INFO_NUM_NONE);
    upl_service_state()->info_num_feature = 1;
    upl_files_state()->info_numbers = 0;
    EXPECT_EQ(upl_info_numbers_step(), UPL_RC_INFO_NUM_NONE);
    // Neither the phone's feature nor the card's flag may be looked at after the card has been
    // accessed: with either off, no selection is made.
    EXPECT_TRUE(card.selects.empty());
    upl_files_state()->info_numbers = 1;
    // Replaces the file by one without records, so now it is the record count that ends the job,
    // with no table made.
    card.Add(UPL_EF_INFO_NUM, kInfoLength, 0);
    EXPECT_EQ(upl_info_numbers_step(), UPL_RC_INFO_NUM_NONE);
    EXPECT_EQ(upl_info_num_levels(), nullptr);
}

// The table has one byte per record, the record's level, or 0 for one that is unused or badly
// formed. With 20-byte records the alpha may have 15 bytes, and beside an alpha of 4 the number
// part may have 12; 16 and 13 are one too many.
TEST_F(UplInfoNumbers, LevelTableOfWellFormedRecords) {
    card.Add(UPL_EF_INFO_NUM, kInfoLength, 7);
    const std::vector<std::uint8_t> taxi = {'T', 'a', 'x', 'i'};
    const std::vector<std::uint8_t> number = {0x03, 0x81, 0x21, 0xF3};
    card.Record(UPL_EF_INFO_NUM, 1) = InfoRecord(kInfoLength, 4, 0x01, taxi, number);
    card.Record(UPL_EF_INFO_NUM, 2) = InfoRecord(kInfoLength, 0xFF, 0x01, {}, {});
    // The alpha at its longest (record length - 5) with no number.
    card.Record(UPL_EF_INFO_NUM, 3) = InfoRecord(kInfoLength, kInfoLength - 5, 0x12, {}, {0xFF});
    card.Record(UPL_EF_INFO_NUM, 4) = InfoRecord(kInfoLength, kInfoLength - 4, 0x13, {}, {0xFF});
    // The number part at its longest (record length - alpha - 4) and one over.
    card.Record(UPL_EF_INFO_NUM, 5) = InfoRecord(kInfoLength, 4, 0x23, taxi, {kInfoLength - 4 - 4, 0x81});
    card.Record(UPL_EF_INFO_NUM, 6) = InfoRecord(kInfoLength, 4, 0x24, taxi, {kInfoLength - 4 - 3, 0x81});
    card.Record(UPL_EF_INFO_NUM, 7) = InfoRecord(kInfoLength, 0, 0x02, {}, {0x02, 0x81, 0x99});
    EXPECT_EQ(Job(), (std::vector<std::uint16_t>{UPL_RC_INFO_NUM_MORE, UPL_RC_INFO_NUM_MORE, UPL_RC_INFO_NUM_MORE,
                                                 UPL_RC_INFO_NUM_MORE, UPL_RC_INFO_NUM_MORE, UPL_RC_INFO_NUM_MORE,
                                                 UPL_RC_INFO_NUM_OK}));
    // Badly formed records are counted too, so that the place in the table stays in step with the
    // record number.
    EXPECT_EQ(upl_info_num_count(), 7);
    EXPECT_EQ(Levels(), (std::vector<std::uint8_t>{0x01, 0, 0x12, 0, 0x23, 0, 0x02}));

    // A record that cannot be read ends the job; the next card start-up (or
    // re-initialisation) frees the table.
    upl_number_files_reset();
    EXPECT_EQ(upl_info_num_levels(), nullptr);
    EXPECT_EQ(upl_info_num_count(), 0);
    // The job ends at the third record and does not go on to the other four.
    card.read_fails.insert({UPL_EF_INFO_NUM, 3});
    EXPECT_EQ(Job(), (std::vector<std::uint16_t>{UPL_RC_INFO_NUM_MORE, UPL_RC_INFO_NUM_MORE, UPL_RC_INFO_NUM_FAILED}));
}

// Entries count from 1 here, unlike the indexes of the other number files. The length arguments
// work both ways: the size of the buffer going in, the length of the text coming out.
TEST_F(UplInfoNumbers, ReadsOfEntries) {
    // A table of the language pack's kind: codes stay, but the GSM code 0x11
    // is the phone's '_'.
    std::vector<std::uint8_t> table(512);
    for (int i = 0; i < 256; ++i) table[i] = table[256 + i] = static_cast<std::uint8_t>(i);
    table[256 + 0x11] = '_';
    // Kept so that the end of the test can put it back. The table in use is shared, and the vector
    // set here is gone when the test returns.
    const std::uint8_t* before = gsm_alphabet_table();
    gsm_alphabet_table_set(table.data());

    card.Add(UPL_EF_INFO_NUM, kInfoLength, 5);
    card.Record(UPL_EF_INFO_NUM, 1) = InfoRecord(kInfoLength, 4, 0x01, {'T', 'a', 'x', 'i'}, {0x03, 0x81, 0x21, 0xF3});
    card.Record(UPL_EF_INFO_NUM, 2) = InfoRecord(kInfoLength, 0xFF, 0x01, {}, {});
    card.Record(UPL_EF_INFO_NUM, 3) = InfoRecord(kInfoLength, 6, 0x02, {'A', 0x11, 'B', 0x00, 'C', 'D'}, {0xFF});
    card.Record(UPL_EF_INFO_NUM, 4) =
        InfoRecord(kInfoLength, 3, 0x02, {'S', 'O', 'S'}, {0x04, 0x91, 0x44, 0x33, 0xF2});
    card.Record(UPL_EF_INFO_NUM, 5) = InfoRecord(kInfoLength, 2, 0x02, {'N', 'o'}, {0x03, 0x81, 0x21, 0xF3});
    ASSERT_EQ(Job().back(), UPL_RC_INFO_NUM_OK);

    struct Case {
        const char* what;
        std::uint16_t entry;
        int name_size, number_size;  // -1: no buffer
        std::uint16_t result;
        std::string name, number;    // the lengths given back are theirs
    };
    // A number part of n bytes needs a buffer of 2n - 1: for 3 bytes that is up to four digits and
    // a terminator, so 5. With less room the number is left out as a whole, while a name is cut to
    // fit. An entry with level 0 succeeds with both lengths 0.
    const Case cases[] = {
        {"a name and a number", 1, 10, 10, UPL_RC_INFO_READ_OK, "Taxi", "123"},
        {"no name buffer", 1, -1, 10, UPL_RC_INFO_READ_FAILED, "", ""},
        {"no number buffer", 1, 10, -1, UPL_RC_INFO_READ_FAILED, "", ""},
        {"entry 0", 0, 10, 10, UPL_RC_INFO_READ_FAILED, "", ""},
        {"the last entry", 5, 10, 10, UPL_RC_INFO_READ_OK, "No", "123"},
        {"an entry above the count", 6, 10, 10, UPL_RC_INFO_READ_FAILED, "", ""},
        {"level 0: nothing read", 2, 10, 10, UPL_RC_INFO_READ_OK, "", ""},
        {"the name cut to the buffer", 1, 2, 10, UPL_RC_INFO_READ_OK, "Ta", "123"},
        {"converted and cut at 0x00", 3, 10, 10, UPL_RC_INFO_READ_OK, "A_B", "\xFF"},
        {"number of 3 bytes, buffer of 2 x 3 - 1", 1, 10, 5, UPL_RC_INFO_READ_OK, "Taxi", "123"},
        {"... one less: no number", 1, 10, 4, UPL_RC_INFO_READ_OK, "Taxi", ""},
        {"international, buffer of 2 x 4 - 1", 4, 10, 7, UPL_RC_INFO_READ_OK, "SOS", "+44332"},
        {"... one less: no number", 4, 10, 6, UPL_RC_INFO_READ_OK, "SOS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t name[32];
        char number[32];
        std::memset(name, 0xEE, sizeof name);
        std::memset(number, 0xEE, sizeof number);
        std::uint8_t name_length = static_cast<std::uint8_t>(c.name_size < 0 ? 0 : c.name_size);
        std::uint8_t number_length = static_cast<std::uint8_t>(c.number_size < 0 ? 0 : c.number_size);
        EXPECT_EQ(upl_info_number_read(c.entry, &name_length, c.name_size < 0 ? nullptr : name, &number_length,
                                       c.number_size < 0 ? nullptr : number),
                  c.result);
        if (c.result != UPL_RC_INFO_READ_OK) continue;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name), name_length), c.name);
        // Built from the returned length, so this also checks that the count leaves out the
        // terminator and that a refused number gives 0.
        EXPECT_EQ(std::string(number, number_length), c.number);
        // Nothing written beyond the buffers.
        EXPECT_EQ(name[c.name_size], 0xEE);
        // The cast is needed where char is signed: 0xEE would be read as -18 and would not equal
        // the constant.
        EXPECT_EQ(static_cast<std::uint8_t>(number[c.number_size]), 0xEE);
    }
    // The card refuses the read.
    card.read_fails.insert({UPL_EF_INFO_NUM, 1});
    std::uint8_t name_length = 10, number_length = 10, name[10];
    char number[10];
    EXPECT_EQ(upl_info_number_read(1, &name_length, name, &number_length, number), UPL_RC_INFO_READ_FAILED);
    gsm_alphabet_table_set(before);
}

}  // namespace

}  // namespace upl_number_test
