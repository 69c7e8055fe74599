// The dial string parser: classification at its limits, the SS requests it
// builds, and strings that end where their memory ends.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ss_server_net.h"
#include "gsm_dial_string.h"
#include "os_mem.h"

namespace {

// The three outcomes the tests tell apart. The parser's result separates only numbers from the
// rest; whether it handed out a record separates kSs from kUssd.
enum Kind { kNumber, kUssd, kSs };

const char* KindName(int k) { return k == kNumber ? "number" : k == kUssd ? "USSD" : "SS"; }

// One parse outcome held by value. The record is a copy, so it outlives the block the parser
// allocated; without a record r stays all zero and has_record is false.
struct Parsed {
    std::uint8_t result = 0xEE;
    bool has_record = false;
    SsRequest r{};
    // The number result is tested first, so a record is looked at only for strings that are not
    // numbers.
    Kind kind() const { return result == DIAL_STRING_NUMBER ? kNumber : has_record ? kSs : kUssd; }
};

// Parses a terminated string with a place for the record. The caller owns the returned block, so
// it is copied and given back here, and tests can call this in loops without leaving blocks
// behind.
Parsed Parse(const std::string& s) {
    // The pointer starts out non-null, so has_record can be false only if the parser itself wrote
    // null. A parser that left it untouched for a number or USSD string would show up as having a
    // record.
    SsRequest* r = reinterpret_cast<SsRequest*>(&r);  // must be set to null first
    Parsed p;
    p.result = gsm_dial_string_parse(s.c_str(), &r);
    p.has_record = r != nullptr;
    if (r) {
        p.r = *r;
        os_block_dealloc(r);
    }
    return p;
}

// The short-string setting and ss_call_count are global state that the classification depends on.
// Resetting both after each test keeps, for example, a last row with calls = 2 from turning "12"
// into USSD in the next test.
class DialStringParse : public ::testing::Test {
protected:
    void TearDown() override {
        gsm_short_string_setting_set(false);
        ss_call_count = 0;
    }
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Declared ahead of the tests that change the setting, so in the default order it sees the initial
// value and not the one TearDown writes back.
TEST_F(DialStringParse, ShortStringSettingStartsOff) { EXPECT_FALSE(gsm_short_string_setting_get()); }

// The classification, with the short-string setting and the SS server's
// call count the row gives.
TEST_F(DialStringParse, Classification) {
    // One string with the global state it is parsed under. Among the forwarding rows, a no-reply
    // time passes with code 61 at 20, 25 and 30 but not at 7 or 35, and with code 21 not at all,
    // so "**21*0201**15#" falls back to USSD while "*002*0201**15#" is SS.
    struct Row {
        std::string text;
        bool short_setting;
        std::uint8_t calls;
        Kind kind;
    };
    // 38 digits are the most a forwarded-to number may have. A leading '+' is not counted among
    // them: "*21*+" with 38 digits is still SS, and one digit more makes it USSD with or without
    // the '+'.
    const std::string n38 = Repeat('1', 38);
    // The first rows pin the short strings. With the setting off, two characters make a number
    // only if they start with '1' and no call exists: "12" is a number with 0 calls and USSD with
    // 1, "21" is USSD even with 0. With the setting on, "12" stays a number during a call and "21"
    // becomes one. A single "0" is a number only with the setting on, while "5" is USSD either
    // way.
    const Row rows[] = {
        // The empty string, one and two characters.
        {"", false, 0, kNumber},
        {"0", true, 0, kNumber},
        {"0", false, 0, kUssd},
        {"5", true, 0, kUssd},
        {"5", false, 0, kUssd},
        {"#", false, 0, kUssd},
        {"12", false, 0, kNumber},
        {"12", false, 1, kUssd},
        {"12", true, 1, kNumber},
        {"21", false, 0, kUssd},
        {"21", true, 0, kNumber},
        {"1#", false, 0, kNumber},
        {"1#", false, 2, kUssd},
        // No final '#'; the length limits of an SS string (4 to 48).
        {"123", false, 0, kNumber},
        {"*21#0", false, 0, kNumber},
        {"12#", false, 0, kUssd},
        {"*2#", false, 0, kUssd},
        {"*21#", false, 0, kSs},
        {"#21#", false, 0, kSs},
        {"**61*+" + Repeat('1', 37) + "*11*#", false, 0, kSs},  // 48
        {"**61*+" + n38 + "*11*#", false, 0, kUssd},                // 49
        {"**61*+" + n38 + "*11#", false, 0, kSs},                   // 48
        {"*" + Repeat('9', 47) + "#", false, 0, kUssd},
        // The procedures and the code.
        {"*#21#", false, 0, kSs},
        {"##21#", false, 0, kSs},
        {"**21*0201#", false, 0, kSs},
        {"*x21#", false, 0, kUssd},
        {"x*21#", false, 0, kUssd},
        {"#*21#", false, 0, kUssd},
        {"*2#1#", false, 0, kUssd},
        {"*#300#", false, 0, kSs},
        {"*#3001#", false, 0, kUssd},
        {"*#30+#", false, 0, kUssd},
        {"*2345#", false, 0, kUssd},
        {"*99#", false, 0, kUssd},
        {"*21#9#", false, 0, kUssd},
        {"*21*11#9#", false, 0, kUssd},
        // Forwarding.
        {"*21**11#", false, 0, kSs},
        {"*21*#", false, 0, kUssd},
        {"*21**14#", false, 0, kUssd},
        {"*21***11#", false, 0, kUssd},
        {"#21**11**#", false, 0, kSs},
        {"*21*+#", false, 0, kSs},
        {"*21*0201#", false, 0, kSs},
        {"*21*0201*11#", false, 0, kSs},
        {"*21*0201*11*20#", false, 0, kUssd},
        {"*21*0201**20#", false, 0, kUssd},
        {"*21*" + n38 + "#", false, 0, kSs},
        {"*21*+" + n38 + "#", false, 0, kSs},
        {"*21*" + n38 + "1#", false, 0, kUssd},
        {"**21*" + n38 + "#", false, 0, kSs},
        {"**21*" + n38 + "1#", false, 0, kUssd},
        {"*21*" + Repeat('1', 42) + "#", false, 0, kUssd},
        {"*21*" + Repeat('1', 43) + "#", false, 0, kUssd},
        {"*21*12a4#", false, 0, kUssd},
        {"*21*+" + n38 + "1#", false, 0, kUssd},
        {"**61*0201**25#", false, 0, kSs},
        {"**61*0201**7#", false, 0, kUssd},
        {"**61*0201**35#", false, 0, kUssd},
        {"**61*0201*11*30#", false, 0, kSs},
        {"**61*0201*11*#", false, 0, kSs},
        {"**61*0201*14*30#", false, 0, kUssd},
        {"**61*+4420*11*20#", false, 0, kSs},
        {"*#21**11#", false, 0, kSs},
        {"*#002#", false, 0, kUssd},
        {"**002*0201#", false, 0, kSs},
        {"*002*0201**15#", false, 0, kSs},
        {"**21*0201**15#", false, 0, kUssd},
        // Barring.
        {"*33#", false, 0, kSs},
        {"*33**11#", false, 0, kSs},
        {"*33*1234*11#", false, 0, kSs},
        {"*33*1234#", false, 0, kSs},
        {"*33*123#", false, 0, kUssd},
        {"*33*12345#", false, 0, kUssd},
        {"*33*1234*14#", false, 0, kUssd},
        {"*33*1234*11*#", false, 0, kSs},  // three read, two filled: neither B nor A is checked
        {"*#33#", false, 0, kSs},
        {"*#33**11#", false, 0, kUssd},
        {"**33*1234#", false, 0, kUssd},
        {"#330*1234#", false, 0, kSs},
        {"*330*1234#", false, 0, kUssd},
        // Waiting and line identification.
        {"*43#", false, 0, kSs},
        {"*43*11#", false, 0, kSs},
        {"*43**11#", false, 0, kUssd},
        {"*#43#", false, 0, kSs},
        {"*#30#", false, 0, kSs},
        {"*31#", false, 0, kUssd},
        {"*#31*#", false, 0, kUssd},
        // The password change.
        {"**03*330*1111*2222*2222#", false, 0, kSs},
        {"*03*330*1111*2222*2222#", false, 0, kSs},
        {"**03**1111*2222*2222#", false, 0, kSs},
        {"*03**1111*2222*2222#", false, 0, kSs},
        {"**03*331*1111*2222*2222#", false, 0, kUssd},
        {"##03*1111*2222*2222#", false, 0, kUssd},
        {"##03**1111*2222*2222#", false, 0, kUssd},
        {"**03*330*1111*2222*2222*9#", false, 0, kSs},
        {"**03*330*1111*2222*2222*9#9#", false, 0, kSs},
        {"**03*330*111*2222*2222#", false, 0, kUssd},
        {"**03*330*1111*22222*2222#", false, 0, kUssd},
        {"**03*330*1111*2222#", false, 0, kUssd},
        // A field holds 39 characters: one not checked at the limit and one
        // step past it.
        {"*33*" + Repeat('7', 39) + "**#", false, 0, kSs},
        {"*33*" + Repeat('7', 40) + "**#", false, 0, kUssd},
    };
    // Both globals are set for every row, because the values of the row before would otherwise
    // carry over.
    for (const Row& row : rows) {
        gsm_short_string_setting_set(row.short_setting);
        ss_call_count = row.calls;
        const Parsed p = Parse(row.text);
        // Names are compared instead of enum values so that a failure prints words. The
        // std::string on one side makes this a comparison of text, not of pointers.
        EXPECT_EQ(KindName(p.kind()), std::string(KindName(row.kind)))
            << "'" << row.text << "' (" << row.text.size() << " characters, setting " << row.short_setting
            << ", calls " << int(row.calls) << ")";
        // Three kinds share the results 0 and 1, so USSD and SS strings return the same value and
        // the record alone tells them apart.
        EXPECT_LE(p.result, 1);
    }
}

// The records: operation, SS code, basic service, info kind and the info
// bytes the kind uses.
TEST_F(DialStringParse, Records) {
    // The expected record for one SS string. The length of info also sets how many info bytes are
    // compared, so a row with an empty info checks the kind but no bytes.
    struct Row {
        std::string text;
        std::uint8_t operation;
        std::uint16_t ss_code;
        std::uint8_t basic_service;
        std::uint8_t info_kind;
        std::vector<std::uint8_t> info;  // kind 1: number bytes; kinds 2 and 3: the passwords
        std::uint8_t number_length;      // kind 1
        std::uint8_t noreply;            // kind 1
    };
    using V = std::vector<std::uint8_t>;
    // Takes the characters without the terminator, so "1234" gives four bytes.
    const auto Ascii = [](const char* s) { return V(s, s + std::strlen(s)); };
    // A number starts with a type byte, 0x91 after a '+' and 0x81 otherwise, followed by two
    // digits per byte with the first digit in the low half. "12345" becomes 0x21, 0x43, 0xF5,
    // where F fills the odd place. The length counts the type byte: 4 here, and 1 for a lone '+'.
    // A single '*' with a number registers, as in "*21*0201#", while "*21#" without one activates.
    const Row rows[] = {
        {"*21#", SS_REQ_OP_ACTIVATE, 21, 0, SS_INFO_NONE, {}, 0, 0},
        {"*21**11#", SS_REQ_OP_ACTIVATE, 21, 11, SS_INFO_NONE, {}, 0, 0},
        {"#002#", SS_REQ_OP_DEACTIVATE, 2, 0, SS_INFO_NONE, {}, 0, 0},
        {"##004**89#", SS_REQ_OP_ERASE, 4, 89, SS_INFO_NONE, {}, 0, 0},
        {"*#21**11#", SS_REQ_OP_INTERROGATE, 21, 11, SS_INFO_NONE, {}, 0, 0},
        {"*21*0201#", SS_REQ_OP_REGISTER, 21, 0, SS_INFO_FORWARDING, {0x81, 0x20, 0x10}, 3, 0},
        {"*21*+#", SS_REQ_OP_REGISTER, 21, 0, SS_INFO_FORWARDING, {0x91}, 1, 0},
        {"**67*12345*24#", SS_REQ_OP_REGISTER, 67, 24, SS_INFO_FORWARDING, {0x81, 0x21, 0x43, 0xF5}, 4, 0},
        {"**61*+4420*11*20#", SS_REQ_OP_REGISTER, 61, 11, SS_INFO_FORWARDING, {0x91, 0x44, 0x02}, 3, 20},
        {"**61*0201**25#", SS_REQ_OP_REGISTER, 61, 0, SS_INFO_FORWARDING, {0x81, 0x20, 0x10}, 3, 25},
        {"**004*0201*11*5#", SS_REQ_OP_REGISTER, 4, 11, SS_INFO_FORWARDING, {0x81, 0x20, 0x10}, 3, 5},
        {"*33#", SS_REQ_OP_ACTIVATE, 33, 0, SS_INFO_PASSWORD, {0, 0, 0, 0}, 0, 0},
        {"*33**11#", SS_REQ_OP_ACTIVATE, 33, 11, SS_INFO_PASSWORD, {0, 0, 0, 0}, 0, 0},
        {"*33*1234*11#", SS_REQ_OP_ACTIVATE, 33, 11, SS_INFO_PASSWORD, Ascii("1234"), 0, 0},
        {"#351*9876#", SS_REQ_OP_DEACTIVATE, 351, 0, SS_INFO_PASSWORD, Ascii("9876"), 0, 0},
        {"*#331#", SS_REQ_OP_INTERROGATE, 331, 0, SS_INFO_NONE, {}, 0, 0},
        {"*43*11#", SS_REQ_OP_ACTIVATE, 43, 11, SS_INFO_NONE, {}, 0, 0},
        {"*#30#", SS_REQ_OP_INTERROGATE, 30, 0, SS_INFO_NONE, {}, 0, 0},
        {"*#300#", SS_REQ_OP_INTERROGATE, 300, 0, SS_INFO_NONE, {}, 0, 0},
        {"**03*330*1111*2222*2223#", SS_REQ_OP_REGISTER_PASSWORD, 330, 0, SS_INFO_PASSWORD_CHANGE,
         Ascii("111122222223"), 0, 0},
        {"*03**1111*2222*2223#", SS_REQ_OP_REGISTER_PASSWORD, 0, 0, SS_INFO_PASSWORD_CHANGE, Ascii("111122222223"),
         0, 0},
        {"**03*330*1111*2222*2222*9#9#", SS_REQ_OP_REGISTER_PASSWORD, 330, 0, SS_INFO_PASSWORD_CHANGE,
         Ascii("111122222222"), 0, 0},
    };
    for (const Row& row : rows) {
        const Parsed p = Parse(row.text);
        // Without a record the fields below would be compared with zeros, so the test stops at the
        // first such row instead of going on.
        ASSERT_EQ(p.result, DIAL_STRING_SS) << row.text;
        ASSERT_TRUE(p.has_record) << row.text;
        EXPECT_EQ(p.r.operation, row.operation) << row.text;
        EXPECT_EQ(p.r.ss_code, row.ss_code) << row.text;
        EXPECT_EQ(p.r.basic_service, row.basic_service) << row.text;
        EXPECT_EQ(p.r.info_kind, row.info_kind) << row.text;
        // Barring without a password still has the password kind, with four zero bytes. A password
        // change holds the old password and both entries of the new one, 12 characters in a row.
        // The entries are not compared by the parser: 2222 and 2223 still make a record, and the
        // check is left to whoever uses it.
        EXPECT_EQ(V(p.r.info, p.r.info + row.info.size()), row.info) << row.text;
        // Forwarding info is laid out at fixed offsets: the number bytes, one length byte, the
        // subaddress with its own length at +22, and the no-reply time in the last byte. The time
        // is 0 when the string gives none, and 20 for "**61*+4420*11*20#".
        if (row.info_kind == SS_INFO_FORWARDING) {
            EXPECT_EQ(p.r.info[GSM_SS_NUMBER_BYTES], row.number_length) << row.text;
            EXPECT_EQ(p.r.info[GSM_SS_NUMBER_BYTES + 1], 0) << row.text << ": the subaddress is empty";
            EXPECT_EQ(p.r.info[GSM_SS_NUMBER_BYTES + 22], 0) << row.text << ": its length is 0";
            EXPECT_EQ(p.r.info[SS_INFO_SIZE - 1], row.noreply) << row.text;
        }
    }
}

// The longest number fills the 20 address bytes.
TEST_F(DialStringParse, TheLongestForwardedToNumber) {
    // 38 digits pack into 19 bytes, which with the type byte make exactly 20. The length stored
    // right behind them must still read 20, so the packing may not run one byte over.
    const Parsed p = Parse("*21*+" + Repeat('9', 38) + "#");
    ASSERT_TRUE(p.has_record);
    EXPECT_EQ(p.r.info[GSM_SS_NUMBER_BYTES], 20);
    EXPECT_EQ(p.r.info[0], 0x91);
    for (std::size_t i = 1; i < GSM_SS_NUMBER_BYTES; ++i) EXPECT_EQ(p.r.info[i], 0x99) << i;
}

// Without a place for the record the classification is the same and no
// block is left behind.
TEST_F(DialStringParse, WithoutARecordOut) {
    // Counts the blocks of the record's size before and after. "*21#" is the case that matters, as
    // it would produce a record if there were a place for it.
    const std::uint16_t before = os_block_count_read(sizeof(SsRequest));
    EXPECT_EQ(gsm_dial_string_parse("*21#", nullptr), DIAL_STRING_SS);
    EXPECT_EQ(gsm_dial_string_parse("*2345#", nullptr), DIAL_STRING_USSD);
    EXPECT_EQ(gsm_dial_string_parse("0123", nullptr), DIAL_STRING_NUMBER);
    // A null string is classified like the empty one.
    EXPECT_EQ(gsm_dial_string_parse(nullptr, nullptr), DIAL_STRING_NUMBER);
    EXPECT_EQ(os_block_count_read(sizeof(SsRequest)), before);
}

// Strings from the card, pages and the host come with their length: the
// parser reads no character past it, whether or not a terminator follows.
// Each string lies at the very end of a block of its own size, so a read
// past its length is a heap overflow.
TEST_F(DialStringParse, StringsWithTheirLengthAreReadWithinIt) {
    // Besides complete requests, the list has strings that break off inside a field, such as
    // "*21*" and "**61*0201**25", and ones past the 48-character limit: 49, 50 and 200 characters.
    const std::vector<std::string> strings = {
        "*21#", "**61*+4420*11*20#", "**03*330*1111*2222*2222*9#", "*33*" + Repeat('7', 39) + "**#",
        "*" + Repeat('1', 47) + "#", "*" + Repeat('1', 48) + "#", Repeat('*', 200), "*21*", "12", "0", "*21*0201",
        "**61*0201**25", "#", "*#",
    };
    for (const std::string& s : strings) {
        std::unique_ptr<char[]> exact(new char[s.size()]);
        std::memcpy(exact.get(), s.data(), s.size());
        SsRequest* r = nullptr;
        const std::uint8_t got = gsm_dial_string_parse_n(exact.get(), s.size(), &r);
        // The terminated form of the same string serves as the reference, so both entry points
        // must agree on the result and on the record.
        const Parsed want = Parse(s);
        EXPECT_EQ(got, want.result) << s;
        EXPECT_EQ(r != nullptr, want.has_record) << s;
        if (r) {
            // Compares the whole record, including info bytes its kind does not use, so those need
            // the same content on every parse and cannot be left as the allocator returned them.
            EXPECT_EQ(std::memcmp(r, &want.r, sizeof want.r), 0) << s;
            os_block_dealloc(r);
        }
    }
    // The length ends the string, and so does an earlier zero.
    SsRequest* r = nullptr;
    // Cut to three characters the final '#' is gone, which leaves a short string without '#',
    // hence a number.
    EXPECT_EQ(gsm_dial_string_parse_n("*21#", 3, &r), DIAL_STRING_NUMBER);  // "*21"
    EXPECT_EQ(r, nullptr);
    // The digits behind the fourth character would make this a number, so SS shows that the length
    // is obeyed.
    EXPECT_EQ(gsm_dial_string_parse_n("*21#1234", 4, &r), DIAL_STRING_SS);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ss_code, 21);
    os_block_dealloc(r);
    // The zero at index 4 ends the string at "*21#" although the length given is 7.
    const char zero[] = {'*', '2', '1', '#', 0, '*', '#'};
    EXPECT_EQ(gsm_dial_string_parse_n(zero, sizeof zero, &r), DIAL_STRING_SS);
    ASSERT_NE(r, nullptr);
    os_block_dealloc(r);
    EXPECT_EQ(gsm_dial_string_parse_n("*21#", 0, &r), DIAL_STRING_NUMBER);
    EXPECT_EQ(gsm_dial_string_parse_n(nullptr, 10, &r), DIAL_STRING_NUMBER);
    // Here r still held the address of the block freed above, so null shows that the parser
    // cleared it and did not just leave it alone.
    EXPECT_EQ(r, nullptr);
}

}  // namespace
