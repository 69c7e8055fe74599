// The parts of IrLMP and the IAS that read what a peer sends, and the
// tables they answer from: the IAS lookup, the IAS answer parser, the LM-PDU
// classifier, the answer record and the product parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/fatal.h"
#include "irda_ias.h"
#include "irlmp.h"
#include "irlmp_phone.h"

namespace {

// A query in a heap block of exactly its size, so that a read past its end
// is one past the block.
std::vector<std::uint8_t> query(const std::string& cls, const std::string& attribute) {
    std::vector<std::uint8_t> q;
    // Each name goes in as one length byte followed by its characters, so query("PnP", "Name")
    // gives 1 + 3 + 1 + 4 = 9 bytes. The cast holds lengths up to 255; a longer name would wrap
    // and no longer match its length byte.
    q.push_back(static_cast<std::uint8_t>(cls.size()));
    q.insert(q.end(), cls.begin(), cls.end());
    q.push_back(static_cast<std::uint8_t>(attribute.size()));
    q.insert(q.end(), attribute.begin(), attribute.end());
    return q;
}

std::uint8_t lookup(const std::vector<std::uint8_t>& q) {
    // Growing by push_back and insert can leave spare capacity in q, and a read past the end would
    // then stay inside the same heap block and go unnoticed.
    std::vector<std::uint8_t> exact(q);  // capacity == size
    exact.shrink_to_fit();
    return irda_ias_lookup(exact.data(), static_cast<std::uint16_t>(exact.size()));
}

struct LookupCase {
    const char* cls;
    const char* attribute;
    // Either an answer identifier, the number irda_ias_answer turns into a record (12 becomes the
    // integer 2 there), or one of the IAS_ failure codes.
    std::uint8_t code;
};

TEST(IrdaIasLookup, ClassAndAttributeNamesMatchWholeAndByteForByte) {
    const LookupCase cases[] = {
        {"PnP", "Version", IAS_NO_SUCH_ATTRIBUTE},  // known class, unknown attribute
        {"IrDA:OBEX", "IrDA:TinyTP:LsapSel", 12},   // both attribute names give LSAP 2
        {"IrDA:OBEX", "IrDA:OBEX:LsapSel", 12},
        {"IrDA", "IrDA:TinyTP:LsapSel", IAS_NO_SUCH_CLASS},  // a prefix of a class
        {"IrDA:OBEXX", "IrDA:TinyTP:LsapSel", IAS_NO_SUCH_CLASS},
        {"irda:obex", "IrDA:TinyTP:LsapSel", IAS_NO_SUCH_CLASS},  // letter case counts
        {"IrDA:OBEX", "IrDA:TinyTP", IAS_NO_SUCH_ATTRIBUTE},
        {"", "", IAS_NO_SUCH_CLASS},
        {"PnP", "Name", 3},
        {"PnP", "Manufacturer", 4},
        {"Device", "DeviceName", 0},
        {"Device", "IrLMPSupport", 1},
        {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel", 14},
        {"IrDA:IrCOMM", "Parameters", 15},
        {"Velto:Zolari", "IrDA:IrLMP:LsapSel", 29},
        {"Velto:Zolari_Games", "IrDA:TinyTP:LsapSel", 25},
        {"IrDA:TELECOM", "IrDA:TinyTP:LsapSel", 8},
        {"IrModem", "IrDA:TinyTP:LsapSel", 16},
        {"IrDA:IrDIAL", "IrDA:TinyTP:LsapSel", IAS_NO_SUCH_CLASS},
    };
    for (const LookupCase& c : cases)
        EXPECT_EQ(lookup(query(c.cls, c.attribute)), c.code) << c.cls << " / " << c.attribute;
}

TEST(IrdaIasLookup, NameLengthsRunningPastTheQueryAreRefused) {
    // 1 + 9 + 1 + 19 = 30 bytes. The attribute starts at offset 11 and needs all 19 that remain,
    // so the cut to 29 bytes must fail, and the first 10 bytes end right after the class name.
    const std::vector<std::uint8_t> whole = query("IrDA:OBEX", "IrDA:TinyTP:LsapSel");
    EXPECT_EQ(lookup(whole), 12);
    // One byte short: the attribute claims a byte the query does not hold.
    EXPECT_EQ(lookup({whole.begin(), whole.end() - 1}), IAS_QUERY_MALFORMED);
    // Only the class with its length byte: no attribute length byte.
    EXPECT_EQ(lookup({whole.begin(), whole.begin() + 10}), IAS_QUERY_MALFORMED);
    // A class length beyond the query.
    EXPECT_EQ(lookup({0xF0, 'I', 'r'}), IAS_QUERY_MALFORMED);
    // The attribute's length byte is the last byte: an empty attribute fits.
    EXPECT_EQ(lookup({3, 'P', 'n', 'P', 0}), IAS_NO_SUCH_ATTRIBUTE);
    // The same five bytes as above but for the last: a length of 1 claims offset 5, which is
    // already past the end. The bounds check has to come before the attribute is looked up, or
    // this would be reported as an unknown attribute.
    EXPECT_EQ(lookup({3, 'P', 'n', 'P', 1}), IAS_QUERY_MALFORMED);
    EXPECT_EQ(irda_ias_lookup(nullptr, 0), IAS_QUERY_MALFORMED);
    // The pointer is valid here and the length is 0, so the refusal has to come from the length
    // and not from a null check.
    const std::uint8_t zero[1] = {0};
    EXPECT_EQ(irda_ias_lookup(zero, 0), IAS_QUERY_MALFORMED);
}

// ---- The answers ----

std::vector<std::uint8_t> value_bytes() {
    // The pointer is tested first, so value_length is not used with a null value. Rows that expect
    // an empty value compare equal whether the pointer is null or the length is 0.
    return ias_value.value ? std::vector<std::uint8_t>(ias_value.value, ias_value.value + ias_value.value_length)
                           : std::vector<std::uint8_t>{};
}

struct AnswerCase {
    std::uint8_t code;
    std::uint8_t return_code;
    std::uint16_t object_id;
    std::uint8_t type;
    std::uint32_t integer;
    // A std::string built with an explicit length, because octet values contain zero bytes: code
    // 15 starts with one, and a plain literal would end there.
    std::string value;
};

IRLMP_PHONE_TEST(IrdaIasAnswer, TheRecordOfEachResultCode) {
    const AnswerCase cases[] = {
        {0, 0, 0, IAS_TYPE_STRING, 0, "Outdoorphone"},
        {1, 0, 0, IAS_TYPE_OCTETS, 0, std::string("\x01\x00", 2)},  // IrLMPSupport: two octets
        {2, 0, 1, IAS_TYPE_STRING, 0, "TLK-6X"},
        {3, 0, 1, IAS_TYPE_STRING, 0, "Outdoorphone"},
        {4, 0, 1, IAS_TYPE_STRING, 0, "Velto Mobile Phones"},
        {5, 0, 1, IAS_TYPE_INTEGER, 2, ""},
        {6, 0, 1, IAS_TYPE_STRING, 0, "OXQVR740"},
        {7, 0, 1, IAS_TYPE_STRING, 0, "PNPC100"},
        {8, 0, 2, IAS_TYPE_INTEGER, 2, ""},
        {12, 0, 3, IAS_TYPE_INTEGER, 2, ""},
        {14, 0, 4, IAS_TYPE_INTEGER, 4, ""},
        {15, 0, 4, IAS_TYPE_OCTETS, 0, std::string("\x00\x01\x04\x01\x01\x01", 6)},
        {16, 0, 9, IAS_TYPE_INTEGER, 9, ""},
        {22, 0, 5, IAS_TYPE_INTEGER, 2, ""},
        {23, 0, 5, IAS_TYPE_INTEGER, 5, ""},
        {24, 0, 5, IAS_TYPE_STRING, 0, "Version 04.00"},
        {25, 0, 7, IAS_TYPE_INTEGER, 7, ""},
        {29, 0, 6, IAS_TYPE_INTEGER, 6, ""},
        {IAS_NO_SUCH_CLASS, 1, 0, 0, 0, ""},
        {IAS_NO_SUCH_ATTRIBUTE, 2, 0, 0, 0, ""},
    };
    for (const AnswerCase& c : cases) {
        // Every pass refills the one global ias_value, so the row order matters: code 6 follows
        // the integer 2 of code 5 and must show 0 again, and code 5 must drop the text left by
        // code 4.
        irda_ias_answer(c.code);
        // The control byte, the list length and the character set are the same for failures as for
        // values; a failure differs in its return code and in having no object, type or value.
        EXPECT_EQ(ias_value.control, 0x84) << int(c.code);
        EXPECT_EQ(ias_value.return_code, c.return_code) << int(c.code);
        EXPECT_EQ(ias_value.list_length, 1) << int(c.code);
        EXPECT_EQ(ias_value.object_id, c.object_id) << int(c.code);
        EXPECT_EQ(ias_value.type, c.type) << int(c.code);
        EXPECT_EQ(ias_value.integer, c.integer) << int(c.code);
        EXPECT_EQ(ias_value.charset, 0) << int(c.code);
        const std::vector<std::uint8_t> v = value_bytes();
        EXPECT_EQ(std::string(v.begin(), v.end()), c.value) << int(c.code);
    }
    // Code 26 has a long text, so its total length and its first 12 characters stand for the
    // whole; code 21 below is checked by length alone.
    irda_ias_answer(26);
    EXPECT_EQ(ias_value.value_length, 119);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ias_value.value), 12), "00,02,00,1E:");
    EXPECT_EQ(ias_value.object_id, 8);
    irda_ias_answer(21);
    EXPECT_EQ(ias_value.value_length, 20);
    // Release must also clear the pointer, since value_bytes() takes a non-null value as readable.
    ias_value_release();
    EXPECT_EQ(ias_value.value, nullptr);
}

TEST(IrdaIasAnswer, ValueFormOfEachAnswerIdentifier) {
    // The sweep goes past the highest identifier in the lists, 29, and covers the gaps between
    // them: 11, 17 or 35 is in no list, so form stays 0. A new identifier has to be added to the
    // list of its type here as well as to the answer table.
    for (unsigned id = 0; id < 40; ++id) {
        std::uint8_t form = 0;
        for (unsigned s : {0, 2, 3, 4, 6, 7, 24, 26})
            if (id == s) form = IAS_TYPE_STRING;
        for (unsigned o : {1, 9, 10, 15, 21})
            if (id == o) form = IAS_TYPE_OCTETS;
        for (unsigned i : {5, 8, 12, 13, 14, 16, 22, 23, 25, 29})
            if (id == i) form = IAS_TYPE_INTEGER;
        EXPECT_EQ(ias_answer_value_form(static_cast<std::uint8_t>(id)), form) << id;
    }
}

TEST(IrdaProductParam, TextsOfTheDeviceIdentity) {
    const char* text = nullptr;
    // The return value is the length of the text, and the comparisons use it instead of looking
    // for a terminator. Text 4 needs this: it has a zero as its third byte, and 3 bytes plus the
    // 10 of the name make 13.
    EXPECT_EQ(irda_product_param_get(1, &text), 12);
    EXPECT_EQ(std::string(text, 12), "Outdoorphone");
    EXPECT_EQ(irda_product_param_get(2, &text), 6);
    EXPECT_EQ(std::string(text, 6), "TLK-6X");
    EXPECT_EQ(irda_product_param_get(3, &text), 8);
    EXPECT_EQ(std::string(text, 8), "OXQVR740");
    // The discovery's device information: hints, character set and name.
    EXPECT_EQ(irda_product_param_get(4, &text), 13);
    EXPECT_EQ(std::string(text, 13), std::string("\xB1\x25\x00Velto R740", 13));
    // The report counter is cumulative, so the difference is taken: the identifiers on either side
    // of the range 1 to 4 must add one report each. text still points at text 4 here, so the null
    // seen after the first call was written by that call.
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(irda_product_param_get(0, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(irda_product_param_get(5, &text), 0);
    EXPECT_EQ(host::assert_report_count() - before, 2u);
}

// ---- The IAS client's answer parser ----

struct ParseCase {
    const char* name;
    // Return code, list length (2 bytes), object identifier (2 bytes), type, then the value.
    // Octets carry a two-byte length; a string carries a character set byte and a one-byte length.
    std::vector<std::uint8_t> answer;  // after the IAS control byte
    std::uint8_t result;
};

IRLMP_PHONE_TEST(IasAnswerParse, ReturnCodesTypesAndLengths) {
    // A non-zero return code decides the result before anything else is needed, so {1} alone is
    // enough, and code 3 fails despite the complete integer behind it. In "string one more than
    // held" 8 of the 11 bytes are headers, which leaves 3 for a claimed length of 4.
    const ParseCase cases[] = {
        {"no such class", {1}, IAS_NO_SUCH_CLASS},
        {"no such attribute", {2}, IAS_NO_SUCH_ATTRIBUTE},
        {"other return code", {3, 0, 1, 0, 3, 1, 0, 0, 0, 2}, IAS_NO_SUCH_CLASS},
        {"type 0", {0, 0, 1, 0, 3, 0}, IAS_NO_SUCH_ATTRIBUTE},
        {"type 4", {0, 0, 1, 0, 3, 4, 0, 0, 0, 0}, 5},
        {"integer", {0, 0, 1, 0, 3, 1, 0, 0, 0, 2}, 0},
        {"integer one byte short", {0, 0, 1, 0, 3, 1, 0, 0, 0}, IAS_ANSWER_TRUNCATED},
        {"octets whole", {0, 0, 1, 0, 0, 2, 0, 2, 1, 0}, 0},
        {"octets one more than held", {0, 0, 1, 0, 0, 2, 0, 3, 1, 0}, IAS_ANSWER_TRUNCATED},
        {"octets length past its end", {0, 0, 1, 0, 0, 2, 0xFF, 0xFF}, IAS_ANSWER_TRUNCATED},
        {"octets without length", {0, 0, 1, 0, 0, 2, 0}, IAS_ANSWER_TRUNCATED},
        {"empty octets", {0, 0, 1, 0, 0, 2, 0, 0}, 0},
        {"string whole", {0, 0, 1, 0, 0, 3, 0, 3, 'a', 'b', 'c'}, 0},
        {"string one more than held", {0, 0, 1, 0, 0, 3, 0, 4, 'a', 'b', 'c'}, IAS_ANSWER_TRUNCATED},
        {"string without length", {0, 0, 1, 0, 0, 3, 0}, IAS_ANSWER_TRUNCATED},
        {"no type byte", {0, 0, 1, 0, 0}, IAS_ANSWER_TRUNCATED},
    };
    for (const ParseCase& c : cases) {
        // The case is const, so a copy is trimmed to its exact size; a parser that believed the
        // length 0xFFFF would then read outside the block.
        std::vector<std::uint8_t> exact(c.answer);
        exact.shrink_to_fit();
        EXPECT_EQ(ias_answer_parse(exact.data(), static_cast<std::uint16_t>(exact.size())), c.result) << c.name;
    }
    EXPECT_EQ(ias_answer_parse(nullptr, 0), IAS_ANSWER_TRUNCATED);
    ias_value_release();
}

IRLMP_PHONE_TEST(IasAnswerParse, StoresTheValue) {
    const std::uint8_t integer[] = {0, 0, 1, 0, 3, 1, 0x12, 0x34, 0x56, 0x78};
    // A failed ASSERT leaves this body function early; irda_entry then still finishes the phone
    // run, but the release at the end is skipped.
    ASSERT_EQ(ias_answer_parse(integer, sizeof integer), 0);
    EXPECT_EQ(ias_value.list_length, 1);
    EXPECT_EQ(ias_value.object_id, 3);
    EXPECT_EQ(ias_value.type, IAS_TYPE_INTEGER);
    EXPECT_EQ(ias_value.integer, 0x12345678u);

    // A user string is kept zero-terminated; its character set is not kept.
    ias_value.charset = 0x55;
    // Multi-byte fields are read high byte first, so 0x01, 0x02 becomes 0x0102. The character set
    // 0x6A differs from the 0x55 planted above, which shows that the parser leaves the field
    // alone.
    const std::uint8_t string[] = {0, 0x01, 0x02, 0x03, 0x04, 3, 0x6A, 3, 'a', 'b', 'c'};
    ASSERT_EQ(ias_answer_parse(string, sizeof string), 0);
    EXPECT_EQ(ias_value.list_length, 0x0102);
    EXPECT_EQ(ias_value.object_id, 0x0304);
    EXPECT_EQ(ias_value.value_length, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(ias_value.value), "abc");
    EXPECT_EQ(ias_value.charset, 0x55);

    // Octets have no character set byte: the length 0x0006 follows the type directly. The string
    // "abc" is still held at this point, so the new value has to replace it.
    const std::uint8_t octets[] = {0, 0, 1, 0, 4, 2, 0, 6, 0, 1, 4, 1, 1, 1};
    ASSERT_EQ(ias_answer_parse(octets, sizeof octets), 0);
    EXPECT_EQ(value_bytes(), (std::vector<std::uint8_t>{0, 1, 4, 1, 1, 1}));
    ias_value_release();
}

// ---- LM-PDU classes ----

TEST(IrlmpPduClassify, ClassesAndTheLsapPairsOfConnectRequests) {
    struct Case {
        std::vector<std::uint8_t> info;
        std::uint8_t cls;
    };
    // The top bit of the first byte separates control PDUs from data, and the third byte then
    // gives the kind, with 0x80 marking a confirm. Two bytes are therefore enough for data but not
    // for a control PDU. 0x82, a disconnect with the confirm bit, counts as plain control.
    const Case cases[] = {
        {{0x02, 0x11, 0x00}, IRLMP_PDU_DATA},
        {{0x02, 0x11}, IRLMP_PDU_DATA},  // a data PDU without data
        {{0x82, 0x11, 0x01, 0x00}, IRLMP_PDU_CONNECT},
        {{0x82, 0x11, 0x02, 0x01}, IRLMP_PDU_DISCONNECT},
        {{0x82, 0x11, 0x03}, IRLMP_PDU_ACCESS},
        {{0x82, 0x11, 0x81, 0x00}, IRLMP_PDU_CONNECT_CONFIRM},
        {{0x82, 0x11, 0x83}, IRLMP_PDU_ACCESS_CONFIRM},
        {{0x82, 0x11, 0x04}, IRLMP_PDU_CONTROL},
        {{0x82, 0x11, 0x82}, IRLMP_PDU_CONTROL},
        // Too short for their header.
        {{0x82, 0x11}, 0},
        {{0x02}, 0},
        {{}, 0},
    };
    irlmp_state.service = 2;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> exact(c.info);
        exact.shrink_to_fit();
        // data() of an empty vector may or may not be null, so null is passed explicitly to make
        // the empty case the same everywhere.
        EXPECT_EQ(irlmp_pdu_classify(exact.empty() ? nullptr : exact.data(),
                                     static_cast<std::uint16_t>(exact.size())),
                  c.cls);
    }

    // The connect request in the table above has already recorded a pair. Filling all of them with
    // 0xEE, which no request below uses, makes sure the values checked next come from those
    // requests.
    const irlmp_lsap_pair none{0xEE, 0xEE};
    for (auto& p : irlmp_pairs) p = none;
    // The first byte is the control bit plus the own LSAP and the second is the peer's: 0x80, 0x21
    // gives own 0, peer 0x21, which goes to the IAS pair, while 0x82 gives own 2 and the service
    // pair.
    const std::uint8_t to_ias[] = {0x80, 0x21, 0x01, 0x00};
    EXPECT_EQ(irlmp_pdu_classify(to_ias), IRLMP_PDU_CONNECT);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_IAS].peer, 0x21);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_IAS].own, 0);
    const std::uint8_t to_obex[] = {0x82, 0x22, 0x01, 0x00};
    EXPECT_EQ(irlmp_pdu_classify(to_obex), IRLMP_PDU_CONNECT);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_SERVICE].peer, 0x22);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_SERVICE].own, 2);
    // While the service LSAP is connected every connect request is recorded
    // as the refusal pair.
    irlmp_state.service = 5;
    // Addressed to LSAP 0 like to_ias, yet it must not replace the IAS pair: the two pairs
    // recorded earlier still belong to the first requests.
    const std::uint8_t second[] = {0x80, 0x23, 0x01, 0x00};
    EXPECT_EQ(irlmp_pdu_classify(second), IRLMP_PDU_CONNECT);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_REFUSAL].peer, 0x23);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_REFUSAL].own, 0);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_IAS].peer, 0x21);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_SERVICE].peer, 0x22);
    // Other PDUs record nothing.
    const std::uint8_t confirm[] = {0x82, 0x24, 0x81, 0x00};
    EXPECT_EQ(irlmp_pdu_classify(confirm), IRLMP_PDU_CONNECT_CONFIRM);
    EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_REFUSAL].peer, 0x23);
    // irlmp_state is global and outlives the test, so the service state is put back for those that
    // follow.
    irlmp_state.service = 0;
}

// ---- Primitive arguments ----

struct ConnectCase {
    const char* name;
    std::uint8_t dest;
    std::uint8_t own;
    // Kept apart from length so that a row can combine a null pointer with a length, or data with
    // length 0; both are refused.
    bool with_data;
    std::uint16_t length;
    std::uint8_t result;
};

IRLMP_PHONE_TEST(IrlmpPrimitives, ConnectRequestArguments) {
    // One byte over the limit of 512, so that the row with 513 bytes still points at real memory.
    const std::uint8_t data[513] = {};
    // The rows sit on both sides of each limit: own LSAP 16 passes and 17 fails, destination 0x6F
    // passes and 0x70 fails.
    const ConnectCase cases[] = {
        {"own LSAP 0", 0x02, 0, false, 0, 1},
        {"own LSAP 17", 0x02, 17, false, 0, 1},
        {"destination 0x70", 0x70, 10, false, 0, 1},
        {"destination 0x6F, own 16", 0x6F, 16, false, 0, 0},
        {"destination 0", 0x00, 10, false, 0, 0},
        {"512 bytes", 0x02, 10, true, 512, 0},
        {"513 bytes", 0x02, 10, true, 513, 1},
        {"data without length", 0x02, 10, true, 0, 1},
        {"length without data", 0x02, 10, false, 3, 1},
    };
    for (const ConnectCase& c : cases) {
        // Reset for each row, or a refused request would be compared with the pair of the accepted
        // one before it.
        irlmp_pairs[IRLMP_PAIR_CLIENT] = {0xEE, 0xEE};
        EXPECT_EQ(irlmp_lsap_connect_request(0x1234, c.dest, c.own, c.with_data ? data : nullptr, c.length),
                  c.result)
            << c.name;
        // A refused request leaves the client pair as it was.
        const irlmp_lsap_pair expected = c.result == 0 ? irlmp_lsap_pair{c.dest, c.own} : irlmp_lsap_pair{0xEE, 0xEE};
        EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_CLIENT].peer, expected.peer) << c.name;
        EXPECT_EQ(irlmp_pairs[IRLMP_PAIR_CLIENT].own, expected.own) << c.name;
        if (c.result == 0) EXPECT_EQ(irlmp_pending.length, c.length) << c.name;
    }
    irlmp_lsap_disconnect_request(0, nullptr, 0, 10);  // forgets the pending data
    EXPECT_EQ(irlmp_pending.data, nullptr);
}

IRLMP_PHONE_TEST(IrlmpPrimitives, ConnectResponseAndDiscoveryArguments) {
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(irlmp_lsap_connect_response(0, 0x02, 1, nullptr, 0), 1);
    EXPECT_EQ(irlmp_lsap_connect_response(0, 0x02, 17, nullptr, 0), 1);
    EXPECT_EQ(irlmp_lsap_connect_response(0, 0x70, 10, nullptr, 0), 1);
    EXPECT_EQ(irlmp_lsap_connect_response(0, 0x02, 10, nullptr, 4), 1);
    // The array holds 4 bytes, so the length has to be refused before the data is touched.
    EXPECT_EQ(irlmp_lsap_connect_response(0, 0x02, 10, data, 513), 1);
    EXPECT_EQ(irlmp_lsap_connect_response(0, 0x6F, 16, data, 4), 0);
    EXPECT_EQ(irlmp_pending.length, 4);
    // An accepted response without data must also replace the length 4 left pending by the one
    // before.
    EXPECT_EQ(irlmp_lsap_connect_response(0, 0x02, 12, nullptr, 0), 0);
    EXPECT_EQ(irlmp_pending.length, 0);
    EXPECT_EQ(irlmp_discovery_request(5), 1);
    EXPECT_EQ(irlmp_discovery_request(8), 1);
}

IRLMP_PHONE_TEST(IrlmpPrimitives, DisconnectRequestForLsap7StoresOnly) {
    const std::uint8_t data[3] = {7, 8, 9};
    // Set to the connected state, so that an unchanged 5 after the request shows that LSAP 7
    // stores the reason and data without starting a disconnect.
    irlmp_state.service = 5;
    EXPECT_EQ(irlmp_lsap_disconnect_request(0x33, data, 3, 7), 0);
    EXPECT_EQ(irlmp_state.service, 5);
    EXPECT_EQ(irlmp_pending.reason, 0x33);
    ASSERT_EQ(irlmp_pending.length, 3);
    EXPECT_EQ(std::memcmp(irlmp_pending.data, data, 3), 0);
    irlmp_lsap_disconnect_request(0, nullptr, 0, 10);
    irlmp_state.service = 0;
}

TEST(IrlmpPrimitives, FastPollFlag) {
    irlmp_fast_poll_set();
    EXPECT_EQ(irlmp_fast_poll, 1);
    EXPECT_EQ(irlap_vars.continuous_fast_poll, 1);  // what IrLAP's primary polls by
    // Both copies of the flag have to change together; ending on clear also leaves them at 0 for
    // later tests.
    irlmp_fast_poll_clear();
    EXPECT_EQ(irlmp_fast_poll, 0);
    EXPECT_EQ(irlap_vars.continuous_fast_poll, 0);
}

}  // namespace
