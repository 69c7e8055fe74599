// The toolkit's TERMINAL RESPONSE and ENVELOPE bodies built from contexts
// and requests written by hand, in this process: every body of the tables
// is decoded by tshark's etsi_cat dissector (one run per table, the bodies
// in a pcap of a user link type mapped to it) to what the row wrote, its
// addresses by libosmocore when installed; the 255-byte bound of the
// response; the call-control envelope's refusals; the call-control
// response parser's records and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "os_mem.h"
#include "upl_atk_decode.h"
#include "upl_atk_envelope.h"
#include "upl_atk_response.h"
#include "upl_atk_etsi_cat.h"
#include "upl_atk_test_bytes.h"

#ifdef SIM_SW_HAVE_OSMOGSM
extern "C" {
#include <osmocom/gsm/gsm48_ie.h>
}
#endif

namespace upl_atk_test {

namespace {

using atk_test::Bytes;

// Checks the builders of TERMINAL RESPONSE and ENVELOPE bodies and the parser of call-control
// answers against tables of expected bytes. A row's fill function sets up a zeroed context, Build
// encodes it, and the bytes are compared before tshark is looked for, so the byte checks run
// without it too. The envelope rows take the same path through small request helpers. The parser
// tests install hooks in shared state and empty them again at their end. The heap has to exist
// before a Block is allocated; the static local here sets it up once per process.
void HeapOnce() {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
}

using atk_test::Block;
using atk_test::Hex;
using atk_test::HexOf;

// The context is taken by reference because building changes it: the builder gives up the buffers
// it has used, and the tests look for the nulls afterwards. The array is 16 bytes longer than the
// largest body, so that out[n] is still inside it when n is UPL_TR_BLOCK.
Bytes Build(ProactiveCommandContext& c) {
    std::uint8_t out[UPL_TR_BLOCK + 16];
    std::memset(out, 0xEE, sizeof out);
    const std::size_t n = upl_terminal_response_build(c, out);
    EXPECT_LE(n, UPL_TR_BLOCK);
    // Nothing is written past the length.
    EXPECT_EQ(out[n], 0xEE);
    return Bytes(out, out + n);
}

bool TsharkAvailable() { return etsi_cat::tshark_available(); }

// Writes the bodies as the packets of one capture and returns one row per body, in the same order,
// with the columns in the order of `fields`. Callers match rows to their table by index, so they
// assert the row count before they read any. `name` becomes the file name in the test's temporary
// directory and has to differ between tables that should not overwrite each other.
std::vector<std::vector<std::string>> EtsiCat(const std::vector<Bytes>& bodies, const std::vector<std::string>& fields,
                                              const std::string& name) {
    const std::string path = ::testing::TempDir() + "/" + name + ".pcap";
    EXPECT_TRUE(etsi_cat::pcap_write(path, bodies));
    const auto rows = etsi_cat::fields(path, fields);
    EXPECT_EQ(rows.size(), bodies.size());
    return rows;
}

// ---- TERMINAL RESPONSE rows ----

struct Tr {
    const char* name;
    // A plain function pointer, so the lambdas of the table can't capture anything; whatever a row
    // needs has to be written in its body.
    void (*fill)(ProactiveCommandContext&);
    const char* bytes;   // the whole body (hex), or only its start when `length` is given
    std::size_t length;  // 0: `bytes` is the whole body
    // What etsi_cat finds: every object's value, the command type, the
    // (first) result, the text coding, the time unit and interval.
    const char* objects;  // null: not compared (long bodies)
    // This and the next four are the texts tshark prints, not numbers. An empty string demands
    // that the field is absent from the body, so it is a check as well and not a wildcard like the
    // null of `objects`.
    const char* type;
    // Compared with the first four characters of tshark's column. After call control a body has
    // two result objects and the column reads 0x05|0x00, of which 0x05 is the one given here.
    const char* result;
    const char* coding;
    const char* unit;
    const char* interval;
};

// Fills what the response repeats from the command. With type 21 and qualifier 80 the body starts
// 81 03 01 21 80; the device identities 02 02 82 81 follow, which makes the nine bytes that the
// length sums further down count as the head.
void Details(ProactiveCommandContext& c, std::uint8_t type, std::uint8_t qualifier = 0) {
    c.details_tag = 0x81;
    c.command_number = 1;
    c.command_type = type;
    c.qualifier = qualifier;
}

const Tr kResponses[] = {
    {"display text done", [](ProactiveCommandContext& c) { Details(c, UPL_ATK_DISPLAY_TEXT, 0x80); },
     "810301218002028281030100", 0, "012180|8281|00", "0x21", "0x00", "", "", ""},
    {"display text busy screen", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_DISPLAY_TEXT);
         // The tag of the command is sent back as it came: this row's body starts with 01 where
         // the others that go through Details start with 81. The dissector shows the same object
         // value for both.
         c.details_tag = 0x01;
         c.general_result = 0x20;
         // The flag, not the value, decides whether the additional byte is sent. With it the
         // result object grows from 03 01 20 to 03 02 20 01.
         c.additional_info_present = 1;
         c.additional_info = 0x01;
     },
     "01030121000202828103022001", 0, "012100|8281|2001", "0x21", "0x20", "", "", ""},
    {"get input empty text", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_GET_INPUT);
         // No text block but a coding: the body still ends in a text object, 0d 00, of length zero
         // and without the coding byte. That is how an empty entry differs from no entry, and
         // tshark shows it as <MISSING>.
         c.text_coding = 0x04;
     },
     "8103012300020282810301000d00", 0, "012300|8281|00|<MISSING>", "0x23", "0x00", "", "", ""},
    {"get input packed text", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_GET_INPUT, 0x01);
         // The text is already packed and goes out as it is. Its length counts octets: five
         // septets are 35 bits and take five octets, so the object length is 06, the coding byte
         // and the five.
         c.text = Block(Hex("c8329bfd06"));  // "Hello"
         c.text_length = 5;
         c.text_coding = 0x00;
     },
     "8103012301020282810301000d0600c8329bfd06", 0, "012301|8281|00|00c8329bfd06", "0x23", "0x00", "0x00", "", ""},
    {"get inkey ucs2 key", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_GET_INKEY, 0x03);
         c.general_result = 0x01;
         c.text = Block(Hex("0031"));
         c.text_length = 2;
         // The coding byte 08 precedes the two octets of the character, giving 0d 03 08 00 31.
         c.text_coding = 0x08;
     },
     "8103012203020282810301010d03080031", 0, "012203|8281|01|080031", "0x22", "0x01", "0x08", "", ""},
    {"get input backwards: no text", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_GET_INPUT);
         // The result decides whether the text is sent: with 11 the three octets set below stay
         // out and the body ends after 03 01 11.
         c.general_result = 0x11;
         c.text = Block(Hex("414243"));
         c.text_length = 3;
         c.text_coding = 0x04;
     },
     "810301230002028281030111", 0, "012300|8281|11", "0x23", "0x11", "", "", ""},
    {"select item 2", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_SELECT_ITEM);
         c.item_id_present = 1;
         c.item_id = 2;
     },
     "810301240002028281030100100102", 0, "012400|8281|00|02", "0x24", "0x00", "", "", ""},
    {"select item help 3", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_SELECT_ITEM);
         // A help request still needs the item it was made for, so the identifier object 10 01 03
         // follows this result just as it follows 00.
         c.general_result = 0x13;
         c.item_id_present = 1;
         c.item_id = 3;
     },
     "810301240002028281030113100103", 0, "012400|8281|13|03", "0x24", "0x13", "", "", ""},
    {"poll interval 10 s", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_POLL_INTERVAL);
         // Unit and interval go into one object in this order: 04 02 01 0a is ten of unit 01.
         c.duration_unit = 1;
         c.duration_interval = 10;
     },
     "8103010300020282810301000402010a", 0, "010300|8281|00|010a", "0x03", "0x00", "", "0x01", "10"},
    {"poll interval refused", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_POLL_INTERVAL);
         // The duration is filled in below as in the row before, but a refusal must not carry it,
         // so the body stops after the result.
         c.general_result = 0x32;
         c.duration_unit = 1;
         c.duration_interval = 10;
     },
     "810301030002028281030132", 0, "010300|8281|32", "0x03", "0x32", "", "", ""},
    {"more time", [](ProactiveCommandContext& c) { Details(c, UPL_ATK_MORE_TIME); }, "810301020002028281030100", 0,
     "010200|8281|00", "0x02", "0x00", "", "", ""},
    {"send ss with return data", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_SEND_SS);
         // Return data have no object of their own. They sit in the result object behind the
         // general result: 03 06, then 00, then these five bytes.
         c.ss_return = Block(Hex("a10302010a"));
         c.ss_return_present = 1;
         c.ss_return_length = 5;
     },
     "81030111000202828103060 0a10302010a", 0, "011100|8281|00a10302010a", "0x11", "0x00", "", "", ""},
    {"send ussd return data of 125", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_SEND_USSD);
         // 125 bytes and the general result make 126, or 7e, which takes one length byte. The
         // expected length adds the head of 9, tag and length, those 126, and the empty text
         // object 0d 00 that ends a SEND USSD response without text.
         c.ussd_return = Block(Bytes(125, 0x31));
         c.ussd_return_present = 1;
         c.ussd_return_length = 125;
     },
     "810301120002028281037e00313131", 9 + 2 + 126 + 2, nullptr, "0x12", "0x00", "", "", ""},
    {"send ussd return data of 126", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_SEND_USSD);
         // One byte more makes 127, and the length now takes two bytes, 81 7f. This pair of rows
         // pins the point where the coding changes. The last 7 of the expected length are the text
         // object: 0d 05, the coding and four octets.
         c.ussd_return = Block(Bytes(126, 0x32));
         c.ussd_return_present = 1;
         c.ussd_return_length = 126;
         c.text = Block(Hex("d4f29c0e"));
         c.text_length = 4;
         c.text_coding = 0x00;
     },
     "81030112000202828103817f00323232", 9 + 3 + 127 + 7, nullptr, "0x12", "0x00", "0x00", "", ""},
    {"local information: date and time", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_LOCAL_INFO, 3);
         c.date_time = Block(Hex("62211031200040"));
     },
     "81030126030202828103010026076221103120004 0", 0, "012603|8281|00|62211031200040", "0x26", "0x00", "", "", ""},
    {"local information refused", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_LOCAL_INFO, 3);
         // With a refusal the result object carries 20 04 and the date set below is left out of
         // the body. Its buffer must be given up all the same, which the null checks of the test
         // cover.
         c.general_result = 0x20;
         c.additional_info_present = 1;
         c.additional_info = 0x04;
         c.date_time = Block(Hex("62211031200040"));
     },
     "8103012603020282810302200 4", 0, "012603|8281|2004", "0x26", "0x20", "", "", ""},
    {"local information: IMEI", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_LOCAL_INFO, 1);
         c.imei = Block(Hex("3a21436587092143"));
     },
     "810301260102028281030100140 83a21436587092143", 0, "012601|8281|00|3a21436587092143", "0x26", "0x00", "", "",
     ""},
    {"local information: location", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_LOCAL_INFO, 0);
         c.location_info = Block(Hex("62f2100001002a"));
         c.location_info_length = 7;
     },
     "8103012600020282810301001307 62f2100001002a", 0, "012600|8281|00|62f2100001002a", "0x26", "0x00", "", "", ""},
    {"set up call after call control made it an SS string", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_SET_UP_CALL);
         // The type the response is shaped by is now SEND SS, while the command details still
         // repeat type 10 of the original command. Taking the wrong one of the two would change
         // either the first object or the layout of the rest.
         c.response_type = UPL_ATK_SEND_SS;
         c.cc_modified = 1;
         // Sent as the first result. The card's answer follows in an object of tag 27 without its
         // own result byte 02 and length 06, and the general result 00 closes the body in a second
         // result object: 03 01 05, 27 06 and six bytes, 03 01 00.
         c.cc_result = 0x05;
         c.general_result = 0x00;
         // The card's answer: allowed with modifications, an SS string.
         c.cc_response = Block(Hex("02 06 09 04 ff 2a 13 fb"));
     },
     "810301100002028281030105 2706 0904ff2a13fb 030100", 0, "011000|8281|05|0904ff2a13fb|00", "0x10", "0x05", "",
     "", ""},
    {"send ussd after call control", [](ProactiveCommandContext& c) {
         Details(c, UPL_ATK_SEND_USSD);
         // For SEND USSD each of the two results is followed by a text object, empty here. The
         // order is 03 01 05, 0d 00, the 27 object, 03 01 00, 0d 00.
         c.cc_modified = 1;
         c.cc_result = 0x05;
         c.cc_response = Block(Hex("02 05 06 03 81 10 32"));
     },
     "810301120002028281030105 0d00 2705 0603811032 030100 0d00", 0, "011200|8281|05|<MISSING>|0603811032|00|<MISSING>", "0x12",
     "0x05", "", "", ""},
    {"rejected command type", [](ProactiveCommandContext& c) {
         // A type the toolkit doesn't know is repeated in the details like a known one, so that
         // the card can tell which command result 31 rejects.
         Details(c, 0x40);
         c.general_result = 0x31;
     },
     "810301400002028281030131", 0, "014000|8281|31", "0x40", "0x31", "", "", ""},
    {"no command details", [](ProactiveCommandContext& c) {
         // Number, type and qualifier stay zero from the context's initialisation, and the details
         // object is sent with those zeros rather than left out.
         c.details_tag = 1;
         c.general_result = 0x32;
     },
     "010300000002028281030132", 0, "000000|8281|32", "0x00", "0x32", "", "", ""},
};

TEST(UplAtkResponse, BodiesOfTheTableAndWhatEtsiCatReadsInThem) {
    HeapOnce();
    std::vector<Bytes> bodies;
    for (const Tr& row : kResponses) {
        SCOPED_TRACE(row.name);
        // The empty braces matter: the rows set just the members they are about and count on null
        // buffers and zero flags for the rest.
        ProactiveCommandContext c{};
        row.fill(c);
        const Bytes body = Build(c);
        const Bytes want = Hex(row.bytes);
        if (row.length == 0) {
            EXPECT_EQ(HexOf(body), HexOf(want));
        } else {
            EXPECT_EQ(body.size(), row.length);
            // A body shorter than the expected start is compared over its own length, so the
            // mismatch is reported and the iterator can't run past the end.
            EXPECT_EQ(HexOf(Bytes(body.begin(), body.begin() + static_cast<long>(std::min(body.size(), want.size())))),
                      HexOf(want));
        }
        // Every buffer the response used is gone from the context.
        EXPECT_EQ(c.cc_response, nullptr);
        EXPECT_EQ(c.ss_return, nullptr);
        EXPECT_EQ(c.ussd_return, nullptr);
        EXPECT_EQ(c.date_time, nullptr);
        EXPECT_EQ(c.imei, nullptr);
        EXPECT_EQ(c.location_info, nullptr);
        EXPECT_EQ(c.cc_modified, 0);
        // The text is missing from the null checks above because not each row has it consumed.
        // What the builder left in the context is given back here, or the block would stay
        // allocated for the rest of the process.
        if (c.text) os_block_dealloc(c.text);
        bodies.push_back(body);
    }
    if (!TsharkAvailable()) GTEST_SKIP() << "tshark not installed";
    const auto rows = EtsiCat(bodies,
                              {"etsi_cat.comp_tlv", "etsi_cat.comp_tlv.cmd_type", "etsi_cat.comp_tlv.result",
                               "etsi_cat.comp_tlv.text_encoding", "etsi_cat.comp_tlv.time_unit",
                               "etsi_cat.comp_tlv.time_interval", "etsi_cat.comp_tlv.src_dev",
                               "etsi_cat.comp_tlv.dst_dev", "etsi_cat.comp_tlv.cmd_nr", "_ws.malformed"},
                              "tr_bodies");
    // Fatal, because the loop uses the same index for the table and for tshark's rows.
    ASSERT_EQ(rows.size(), std::size(kResponses));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Tr& row = kResponses[i];
        const auto& r = rows[i];
        SCOPED_TRACE(row.name);
        if (row.objects) EXPECT_EQ(r[0], row.objects);
        EXPECT_EQ(r[1], row.type);
        EXPECT_EQ(r[2].substr(0, 4), row.result);
        // A body may have several text objects, joined by a bar. Without a bar, find gives npos
        // and substr returns the whole column, so a single or empty value needs no case of its
        // own.
        EXPECT_EQ(r[3].substr(0, r[3].find('|')), row.coding);
        EXPECT_EQ(r[4], row.unit);
        EXPECT_EQ(r[5], row.interval);
        EXPECT_EQ(r[6], "0x82");
        EXPECT_EQ(r[7], "0x81");
        // The command number is 1 in the rows that use Details. The row without command details is
        // recognised by its objects starting with 00; a null `objects` counts as number 1.
        EXPECT_EQ(r[8], row.objects && std::string(row.objects).rfind("00", 0) == 0 ? "0x00" : "0x01");
        EXPECT_EQ(r[9], "");
    }
}

// ---- The 255-byte bound ----

TEST(UplAtkResponse, ReturnDataAndTextsAreCutToWholeCharactersThatFitTheBlock) {
    HeapOnce();
    // SEND SS: 9 bytes of head, 03 81 n + 1, the result: 242 bytes of
    // return data fill the block exactly; one more is cut.
    for (const std::size_t n : {std::size_t{242}, std::size_t{243}, std::size_t{250}}) {
        SCOPED_TRACE(n);
        ProactiveCommandContext c{};
        Details(c, UPL_ATK_SEND_SS);
        c.ss_return = Block(Bytes(n, 0x5A));
        c.ss_return_present = 1;
        // The record holds the length in one byte, so the trial lengths have to stay at 255 or
        // below.
        c.ss_return_length = static_cast<std::uint8_t>(n);
        const Bytes body = Build(c);
        // The same total is expected for all three: 9 of head, 3 for tag and length, 1 result and
        // 242 data bytes. From 250 bytes eight are dropped. Fatal, since the next lines index into
        // the body.
        ASSERT_EQ(body.size(), 255u);
        EXPECT_EQ(body[9], 0x03);
        EXPECT_EQ(body[10], 0x81);
        EXPECT_EQ(body[11], 243);  // the result and 242 bytes
    }
    // GET INPUT: 9 + 3 (result) + 0D 81 t + 1, the coding: 239 text bytes
    // fill it; 240 are cut to 239 in 8-bit coding and to 238 (whole UCS-2
    // characters) in UCS-2.
    struct Cut {
        std::size_t t;
        std::uint8_t coding;
        std::size_t kept;
    };
    // The room is 255 - 9 - 3 - 4 = 239 octets. For 8-bit text that is the limit itself; for UCS-2
    // it is rounded down to 238, so 240 and 239 octets both end there and 238 pass uncut.
    for (const Cut& k : {Cut{239, 0x04, 239}, Cut{240, 0x04, 239}, Cut{240, 0x08, 238}, Cut{239, 0x08, 238},
                         Cut{238, 0x08, 238}}) {
        SCOPED_TRACE(k.t);
        ProactiveCommandContext c{};
        Details(c, UPL_ATK_GET_INPUT);
        c.text = Block(Bytes(k.t, 0x41));
        c.text_length = static_cast<std::uint8_t>(k.t);
        c.text_coding = k.coding;
        const Bytes body = Build(c);
        // The 4 are the tag 0D, the two length bytes 81 and L, and the coding. With 239 octets
        // kept the sum is 255, with 238 it is 254.
        EXPECT_EQ(body.size(), 9 + 3 + 4 + k.kept);
        EXPECT_EQ(body[12], 0x0D);
        EXPECT_EQ(body[13], 0x81);
        EXPECT_EQ(body[14], k.kept + 1);
        EXPECT_EQ(body[15], k.coding);
        // A text that was cut is given up in the same way as one sent whole.
        EXPECT_EQ(c.text, nullptr);
    }
    // SEND USSD with both at their longest: the return data take their
    // room first, the text what is left (whole UCS-2 characters).
    ProactiveCommandContext c{};
    Details(c, UPL_ATK_SEND_USSD);
    c.ussd_return = Block(Bytes(200, 0x33));
    c.ussd_return_present = 1;
    c.ussd_return_length = 200;
    c.text = Block(Bytes(200, 0x00));
    c.text_length = 200;
    c.text_coding = 0x08;
    const Bytes body = Build(c);
    ASSERT_LE(body.size(), 255u);
    // 9 + 3 + 201, then 0D t + 1 08 and an even t.
    ASSERT_EQ(body[213], 0x0D);
    // The return data end at 9 + 3 + 201 = 213, which leaves 42 bytes. Tag, a single length byte
    // and the coding take 3, so 39 octets remain and 38 of them are used: body[214] is 39 and the
    // body is 254 long.
    EXPECT_EQ(body[215], 0x08);
    EXPECT_EQ((body[214] - 1) % 2, 0);
    EXPECT_EQ(body.size(), 216u + body[214] - 1);
    // Rounding to whole characters may cost one byte of the block and no more.
    EXPECT_GE(body.size(), 254u);
}

// ---- ENVELOPE rows ----

struct Env {
    const char* name;
    // Built while the table is initialised, so an expectation that fails inside a helper is
    // reported without the row's name.
    Bytes body;
    const char* start;  // the envelope's first bytes (hex)
    std::size_t length;
    const char* objects;  // null: not compared
    const char* src;
    const char* dst;
    const char* address;  // the address object's number (libosmocore), or ""
};

// The buffer has the size of the longest form. An item alone takes 9 bytes; the help request adds
// the two bytes 15 00.
Bytes MenuSelection(std::uint8_t item, bool help) {
    std::uint8_t out[11];
    return Bytes(out, out + upl_menu_selection_build(item, help, out));
}

Bytes CbDownload() {
    std::uint8_t page[UPL_CB_PAGE];
    // Bytes that equal their own index make a shifted or swapped copy visible in the first bytes
    // already. The page is 88 long: 2 for the envelope head, 4 for the devices, 2 for tag and
    // length 0c 58 and the page give 96.
    for (std::size_t i = 0; i < sizeof page; ++i) page[i] = static_cast<std::uint8_t>(i);
    std::uint8_t out[96];
    return Bytes(out, out + upl_cb_download_build(page, out));
}

// Makes the request record from byte vectors. An empty capability configuration counts as absent
// and leaves its flag at zero; the second one is sent behind the location, the first one before
// it.
Bytes CallControl(std::uint8_t type, const Bytes& value, const Bytes& ccp1 = {}, const Bytes& ccp2 = {}) {
    UplCallControlRequest r{};
    // The record keeps pointers to modifiable bytes, so the constant arguments are copied. The
    // copies must live until the build call below has returned.
    Bytes v = value, c1 = ccp1, c2 = ccp2;
    r.value = v.data();
    r.value_length = static_cast<std::uint8_t>(v.size());
    if (!c1.empty()) {
        r.ccp1 = c1.data();
        r.ccp1_present = 1;
        r.ccp1_length = static_cast<std::uint8_t>(c1.size());
    }
    if (!c2.empty()) {
        r.ccp2 = c2.data();
        r.ccp2_present = 1;
        r.ccp2_length = static_cast<std::uint8_t>(c2.size());
    }
    const std::uint8_t location[7] = {0x62, 0xF2, 0x10, 0x00, 0x01, 0x00, 0x2A};
    std::memcpy(r.location, location, 7);
    r.type = type;
    std::uint8_t out[256];
    // A build that succeeds must leave the outcome alone. EE is a marker that the check after the
    // call expects to find unchanged.
    std::uint8_t outcome = 0xEE;
    const std::size_t n = upl_call_control_build(r, true, out, &outcome);
    EXPECT_EQ(outcome, 0xEE);
    return Bytes(out, out + n);
}

// One TON/NPI byte and then the digits, so 130 octets give a value of 131 bytes, 83 in hex. That
// is above 127 and makes both the address object and the envelope use the two-byte length.
Bytes LongNumber(std::size_t octets) {
    Bytes b{0x81};
    for (std::size_t i = 0; i < octets; ++i) b.push_back(0x21);
    return b;
}

TEST(UplAtkEnvelope, BodiesOfTheTableAndWhatEtsiCatReadsInThem) {
    const Env rows[] = {
        {"menu selection", MenuSelection(2, false), "d30702020181100102", 9, "0181|02", "0x01", "0x81", ""},
        {"menu selection with help", MenuSelection(5, true), "d3090202018110010515 00", 11, "0181|05|<MISSING>", "0x01",
         "0x81", ""},
        {"cell broadcast page", CbDownload(), "d25e020283810c580001020304", 96, nullptr, "0x83", "0x81", ""},
        {"call control: address", CallControl(UPL_CC_ADDRESS, Hex("81 10 32")), "d412 02028281 0603811032 1307 62f210",
         20, "8281|811032|62f2100001002a", "0x82", "0x81", "0123"},
        {"call control: address and both capability configurations",
         CallControl(UPL_CC_ADDRESS, Hex("91 44 77 28 01 f9"), Hex("04 60 04 01"), Hex("a0")),
         "d41e 02028281 060691447728 01f9 070404600401 1307 62f2100001002a 0701a0", 32,
         "8281|9144772801f9|04600401|62f2100001002a|a0", "0x82", "0x81", "+447782109"},
        {"call control: SS string", CallControl(UPL_CC_SS_STRING, Hex("ff 2a 13 fb")), "d413 02028281 0904ff2a13fb 1307",
         21, "8281|ff2a13fb|62f2100001002a", "0x82", "0x81", ""},
        {"call control: USSD string", CallControl(UPL_CC_USSD_STRING, Hex("0f aa 18 0c 36 02")),
         "d415 02028281 0a060faa180c3602 1307", 23, "8281|0faa180c3602|62f2100001002a", "0x82", "0x81", ""},
        {"call control: a long address", CallControl(UPL_CC_ADDRESS, LongNumber(130)), "d48193 02028281 06818381", 150,
         nullptr, "0x82", "0x81", ""},
    };
    std::vector<Bytes> inner;
    for (const Env& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes start = Hex(row.start);
        ASSERT_EQ(row.body.size(), row.length);
        EXPECT_EQ(HexOf(Bytes(row.body.begin(), row.body.begin() + static_cast<long>(start.size()))), HexOf(start));
        // The BER-TLV length counts what follows it.
        const std::size_t head = row.body[1] == 0x81 ? 3 : 2;
        EXPECT_EQ(row.body.size() - head, head == 3 ? row.body[2] : row.body[1]);
        // The dissector reads a plain sequence of objects, so the envelope's own tag and length
        // are taken off first.
        inner.emplace_back(row.body.begin() + static_cast<long>(head), row.body.end());
#ifdef SIM_SW_HAVE_OSMOGSM
        if (*row.address) {
            // The address object: tag 06, length, TON/NPI and the digits,
            // as libosmocore reads an LV.
            const Bytes& b = inner.back();
            ASSERT_EQ(b[4], 0x06);
            char number[64] = {};
            // The last argument skips the TON/NPI byte inside the value. The function gives digits
            // without a plus sign, so the plus is taken off the expected text and the type of
            // number is checked on its own: 91 masked with 70 is 10, international.
            ASSERT_EQ(gsm48_decode_bcd_number2(number, sizeof number, &b[5], static_cast<std::size_t>(b[5]) + 1, 1), 0);
            const std::string want = row.address[0] == '+' ? row.address + 1 : row.address;
            EXPECT_EQ(std::string(number), want);
            EXPECT_EQ(b[6] & 0x70, row.address[0] == '+' ? 0x10 : 0x00);
        }
#endif
    }
    if (!TsharkAvailable()) GTEST_SKIP() << "tshark not installed";
    const auto got = EtsiCat(inner,
                             {"etsi_cat.comp_tlv", "etsi_cat.comp_tlv.src_dev", "etsi_cat.comp_tlv.dst_dev",
                              "_ws.malformed"},
                             "envelope_bodies");
    ASSERT_EQ(got.size(), std::size(rows));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        if (rows[i].objects) EXPECT_EQ(got[i][0], rows[i].objects);
        EXPECT_EQ(got[i][1], rows[i].src);
        EXPECT_EQ(got[i][2], rows[i].dst);
        EXPECT_EQ(got[i][3], "");
    }
}

TEST(UplAtkEnvelope, CallControlEnvelopesThatAreNotSent) {
    UplCallControlRequest r{};
    Bytes v = Hex("0f aa 18");
    r.value = v.data();
    r.value_length = 3;
    std::uint8_t out[256];
    struct Case {
        std::uint8_t type;
        // Whether USSD strings may go through call control. The first two cases differ in this
        // flag alone: without it the string is refused, with it 2 + 4 + 5 + 9 = 20 bytes are
        // built.
        bool ussd_in_cc;
        std::size_t value;
        std::size_t length;  // 0: refused
        std::uint8_t outcome;
    };
    // D4 81 L, devices 4, value tag and 81 length, location 9: a value of
    // 236 bytes makes 255 bytes, one more 256.
    Bytes big(237, 0x21);
    for (const Case& c : {Case{UPL_CC_USSD_STRING, false, 3, 0, UPL_CC_USSD_REFUSED},
                          Case{UPL_CC_USSD_STRING, true, 3, 20, 0xEE}, Case{0, true, 3, 0, UPL_CC_TOO_LONG},
                          Case{4, true, 3, 0, UPL_CC_TOO_LONG}, Case{UPL_CC_ADDRESS, true, 236, 255, 0xEE},
                          Case{UPL_CC_ADDRESS, true, 237, 0, UPL_CC_TOO_LONG}}) {
        // Type and length in one number, such as 4003, tell which case failed.
        SCOPED_TRACE(static_cast<int>(c.type) * 1000 + static_cast<int>(c.value));
        r.type = c.type;
        // The three-byte string serves the short cases and the long buffer the two at the limit.
        r.value = c.value > 3 ? big.data() : v.data();
        r.value_length = static_cast<std::uint8_t>(c.value);
        // Reset for each case, since a refusal writes it and a successful build is recognised by
        // its being untouched.
        std::uint8_t outcome = 0xEE;
        EXPECT_EQ(upl_call_control_build(r, c.ussd_in_cc, out, &outcome), c.length);
        EXPECT_EQ(outcome, c.outcome);
    }
}

// ---- The call-control response parser ----

struct Parse {
    const char* name;
    const char* response;
    // The kind of string that was asked about. An answer that carries no string of its own is
    // reported with this kind.
    std::uint8_t requested;
    bool dial_parsed;  // the dial-string parser knows the SS string
    std::uint8_t outcome;
    std::uint8_t kind;
    const char* value;  // hex
    // An int and not a byte, so that -1 for absent stays apart from FF, which the row with the
    // kept SS string expects as a real value.
    int ton;            // -1 none
    const char* ccp1;
    const char* subaddress;
    const char* alpha;
    int bc_repeat;  // -1 none
    const char* ccp2;
};

// In the full row the length 1c counts 28 bytes. Tag 86 is 06 with the comprehension bit, the
// first 07 object fills ccp1 and the one after the repeat indicator ccp2, and the unknown 33 is
// skipped because it lacks that bit. In the USSD row ff 1a 00 fb reads as *100#, which is packed
// to aa 18 0c 36 02 behind a coding byte 0f.
const Parse kParses[] = {
    {"allowed, no data", "00 00", UPL_CC_KIND_ADDRESS, true, UPL_CC_ALLOWED, UPL_CC_KIND_ADDRESS, "", -1, "", "", "", -1,
     ""},
    {"not allowed", "01 00", UPL_CC_KIND_SS, true, UPL_CC_NOT_ALLOWED, UPL_CC_KIND_SS, "", -1, "", "", "", -1, ""},
    {"busy", "16 00", UPL_CC_KIND_ADDRESS, true, UPL_CC_BUSY, UPL_CC_KIND_ADDRESS, "", -1, "", "", "", -1, ""},
    {"unknown result", "05 00", UPL_CC_KIND_ADDRESS, true, UPL_CC_FAILED, 0, "", -1, "", "", "", -1, ""},
    {"modified address with everything",
     "02 1c 86 03 81 10 32 07 02 a0 01 08 02 80 50 05 03 41 42 43 2a 01 03 07 01 b0 33 02 01 02",
     UPL_CC_KIND_ADDRESS, true, UPL_CC_MODIFIED, UPL_CC_KIND_ADDRESS, "811032", 0x81, "a001", "8050", "414243", 3,
     "b0"},
    {"an SS string that stays one", "02 06 09 04 ff 1a 00 fb", UPL_CC_KIND_ADDRESS, true, UPL_CC_MODIFIED,
     UPL_CC_KIND_SS, "ff1a00fb", 0xFF, "", "", "", -1, ""},
    {"an SS string the dial parser does not know goes on as USSD", "02 06 09 04 ff 1a 00 fb", UPL_CC_KIND_ADDRESS,
     false, UPL_CC_MODIFIED, UPL_CC_KIND_USSD, "0faa180c3602", -1, "", "", "", -1, ""},
    {"a USSD string", "02 05 0a 03 0f aa 18", UPL_CC_KIND_SS, true, UPL_CC_MODIFIED, UPL_CC_KIND_USSD, "0faa18", -1, "",
     "", "", -1, ""},
    {"long length form", "00 81 05 06 03 81 10 32", UPL_CC_KIND_ADDRESS, true, UPL_CC_ALLOWED, UPL_CC_KIND_ADDRESS,
     "811032", 0x81, "", "", "", -1, ""},
    {"no value: the requested kind", "02 04 05 02 41 42", UPL_CC_KIND_USSD, true, UPL_CC_MODIFIED, UPL_CC_KIND_USSD, "",
     -1, "", "", "4142", -1, ""},
    {"capability configuration cut to its room", "00 12 07 10 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f",
     UPL_CC_KIND_ADDRESS, true, UPL_CC_ALLOWED, UPL_CC_KIND_ADDRESS, "", -1, "000102030405060708090a0b0c0d0e", "", "",
     -1, ""},
    // Failures: the record is left empty with outcome 4.
    {"length beyond the response", "00 06 06 03 81 10 32", UPL_CC_KIND_ADDRESS, true, UPL_CC_FAILED, 0, "", -1, "", "",
     "", -1, ""},
    {"objects short of the length", "00 06 06 03 81 10 32 00", UPL_CC_KIND_ADDRESS, true, UPL_CC_FAILED, 0, "", -1, "",
     "", "", -1, ""},
    {"an object past the length", "02 05 06 04 81 10 32 00", UPL_CC_KIND_ADDRESS, true, UPL_CC_FAILED, 0, "", -1, "", "",
     "", -1, ""},
    {"bad length coding", "00 82 00 05", UPL_CC_KIND_ADDRESS, true, UPL_CC_FAILED, 0, "", -1, "", "", "", -1, ""},
    {"no length", "00", UPL_CC_KIND_ADDRESS, true, UPL_CC_FAILED, 0, "", -1, "", "", "", -1, ""},
    {"an unknown object the card insists on", "00 07 06 03 81 10 32 b3 00", UPL_CC_KIND_ADDRESS, true, UPL_CC_FAILED, 0,
     "", -1, "", "", "", -1, ""},
    {"an unknown object skipped", "00 07 06 03 81 10 32 33 00", UPL_CC_KIND_ADDRESS, true, UPL_CC_ALLOWED,
     UPL_CC_KIND_ADDRESS, "811032", 0x81, "", "", "", -1, ""},
    {"objects out of order", "00 09 05 02 41 42 06 03 81 10 32", UPL_CC_KIND_ADDRESS, true, UPL_CC_ALLOWED,
     UPL_CC_KIND_ADDRESS, "", -1, "", "", "4142", -1, ""},
};

// A null pointer gives the empty text, which is how the table writes a field that is absent.
std::string Field(const std::uint8_t* p, std::size_t n) { return p ? HexOf(Bytes(p, p + n)) : ""; }

// Read by the hook on each call, so the loop can change its answer from row to row without
// installing it again.
bool g_dial_parsed = true;

TEST(UplAtkCallControl, ResponsesParsedIntoTheResultRecord) {
    HeapOnce();
    UplCallControlCalls calls;
    calls.dial_string_parsed = [](const char*) { return g_dial_parsed; };
    upl_call_control_calls_set(calls);
    for (const Parse& p : kParses) {
        SCOPED_TRACE(p.name);
        g_dial_parsed = p.dial_parsed;
        const Bytes response = Hex(p.response);
        UplCallControlResult r{};
        upl_call_control_parse(response.data(), response.size(), p.requested, &r);
        EXPECT_EQ(r.outcome, p.outcome);
        // After a failure or a busy answer the kind is not compared; the table's entry for it is
        // then without effect.
        if (p.outcome != UPL_CC_FAILED && p.outcome != UPL_CC_BUSY) EXPECT_EQ(r.value_kind, p.kind);
        EXPECT_EQ(Field(r.value, r.value_length), p.value);
        // The flag must agree with the bytes: a value that is empty in the table has to be marked
        // as not present.
        EXPECT_EQ(r.value_present, *p.value ? 1 : 0);
        EXPECT_EQ(r.ton_npi_present ? r.ton_npi : -1, p.ton);
        EXPECT_EQ(Field(r.ccp1, r.ccp1_length), p.ccp1);
        EXPECT_EQ(Field(r.subaddress, r.subaddress_length), p.subaddress);
        EXPECT_EQ(Field(r.alpha, r.alpha_length), p.alpha);
        EXPECT_EQ(r.bc_repeat_present ? r.bc_repeat : -1, p.bc_repeat);
        EXPECT_EQ(Field(r.ccp2, r.ccp2_length), p.ccp2);
        upl_call_control_result_clear(&r);
    }
    // Without a dial-string parser an SS string stays one.
    upl_call_control_calls_set({});
    const Bytes ss = Hex("02 06 09 04 ff 1a 00 fb");
    UplCallControlResult r{};
    upl_call_control_parse(ss.data(), ss.size(), UPL_CC_KIND_ADDRESS, &r);
    EXPECT_EQ(r.value_kind, UPL_CC_KIND_SS);
    EXPECT_EQ(Field(r.value, r.value_length), "ff1a00fb");
    upl_call_control_result_clear(&r);
}

TEST(UplAtkCallControl, UssdStringsDecodedByTheirAlphabet) {
    HeapOnce();
    UplCallControlCalls calls;
    // Stands in for the real coding table by taking the high half of the byte as the alphabet. In
    // the cases below 0 is 7-bit, 1 the same with a language prefix, 2 UCS-2, 3 UCS-2 with a
    // prefix and 4 8-bit.
    calls.dcs_alphabet = [](std::uint8_t dcs) -> std::uint8_t { return dcs >> 4; };
    upl_call_control_calls_set(calls);
    struct Case {
        const char* name;
        const char* value;
        const char* text;
    };
    // Seven octets hold eight septets. In the second case the last octet 1a shifted right by one
    // is 0d, a carriage return, which is padding and not a character. A 7-bit prefix takes three
    // septets, so the two octets 65 36 can't hold one; the UCS-2 prefix takes two octets.
    const Case cases[] = {
        {"7-bit", "0f aa 18 0c 36 02", "*100#"},
        {"7-bit: a CR filling the eighth septet is dropped", "0f 31 d9 8c 56 b3 dd 1a", "1234567"},
        {"7-bit with a language prefix", "1f 65 77 43 15 83 c1 46", "*100#"},
        {"7-bit: a prefix and no more", "1f 65 36", ""},
        {"UCS-2", "20 00 2a 00 31 00 23", "*1#"},
        {"UCS-2 after a prefix", "30 65 6e 00 23", "#"},
        {"UCS-2: a prefix too short", "30 65", ""},
        {"8-bit: nothing", "40 31 32", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes v = Hex(c.value);
        std::uint16_t text[64];
        const std::size_t n = upl_cc_ussd_decode(v.data(), v.size(), text, 64);
        std::string s;
        // The expected texts are ASCII, so dropping the upper half of each unit loses nothing
        // here.
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(text[i]);
        EXPECT_EQ(s, c.text);
    }
    // The hooks are shared by the process, so the simplified alphabet is removed before another
    // test runs.
    upl_call_control_calls_set({});
}

}  // namespace

}  // namespace upl_atk_test
