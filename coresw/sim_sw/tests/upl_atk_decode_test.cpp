// The proactive command decoder in this process: commands as FETCH returns
// them, in blocks of exactly their size (so that the sanitizer sees every
// read past the data), the events it posts and the TERMINAL RESPONSEs it
// asks for kept by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sim_msg.h"
#include "upl_atk_decode.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace upl_atk_decode_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The id is the low 13 bits of the posted word and args its top two bits. a1 holds either a
// pointer to a record or a plain number, depending on the id; HasRecord tells the two apart.
struct Posted {
    std::uint16_t id;
    unsigned args;
    std::uintptr_t a1;
};

// What the TERMINAL RESPONSE would carry.
struct Response {
    // Field order matters: KeepResponse fills this by position from the command context.
    std::uint8_t details_tag, number, type, qualifier, result, unit, interval;
};

// The records behind a1 belong to the test once posted. Forget frees them and empties both lists,
// so the lists hold what the latest Decode produced.
std::vector<Posted> g_posted;
std::vector<Response> g_responses;
// KeepResponse returns this to the decoder. With UPL_RC_PROACTIVE_END the decoder also posts
// SIM_EV_PROACTIVE_SESSION_END; with 1 it posts no such event. Set it before Decode, since the
// responder runs inside the decode.
std::uint16_t g_response_status = 1;

// Stands in for the event queue. The word packs the number of arguments above the id: 0x4005 would
// be kept as id 5 with 1 argument. Bit 13 goes into neither field, and the second and third
// arguments are dropped.
int KeepEvent(std::uint16_t word, std::uintptr_t a1, std::uintptr_t, std::uintptr_t) {
    g_posted.push_back({static_cast<std::uint16_t>(word & 0x1FFF), static_cast<unsigned>(word >> 14), a1});
    return 1;
}

// Copies the fields out at the moment of the call, because the context is shared by all commands
// and the next decode overwrites it. The braces follow the member order of Response.
std::uint16_t KeepResponse(ProactiveCommandContext& c) {
    g_responses.push_back({c.details_tag, c.command_number, c.command_type, c.qualifier, c.general_result,
                           c.duration_unit, c.duration_interval});
    return g_response_status;
}

// A REFRESH event carries a number in a1 (0 or 1) and the session end carries no argument, so
// neither may reach upl_proactive_record_free as a pointer. A new event without a record must be
// added here, or Forget would try to free its argument.
bool HasRecord(std::uint16_t id) { return id != UPL_ATK_EV_REFRESH && id != SIM_EV_PROACTIVE_SESSION_END; }

class AtkDecode : public ::testing::Test {
protected:
    // The block pools and the heap are set up once for the whole suite, before the first decode
    // can allocate a record or a copy.
    static void SetUpTestSuite() {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
    // The hooks, the response status and the file-change flag are process-wide, so each test
    // starts by putting them back to known values; some tests change the status or remove the
    // responder.
    void SetUp() override {
        upl_proactive_poster_set(KeepEvent);
        upl_proactive_responder_set(KeepResponse);
        g_response_status = 1;
        upl_file_change_refresh_set(false);
    }
    // Records go first, while the list still holds their pointers, then the copies the context
    // keeps. The hooks are removed last so that nothing outside this suite posts into the lists.
    void TearDown() override {
        Forget();
        upl_proactive_context_clear(upl_proactive_context());
        upl_proactive_poster_set(nullptr);
        upl_proactive_responder_set(nullptr);
    }
    // Frees the records posted so far and forgets them and the responses.
    static void Forget() {
        // The records are freed before the list is cleared, since a1 is the test's handle on them.
        // A reference obtained from Record is dead after this.
        for (const Posted& p : g_posted)
            if (HasRecord(p.id)) upl_proactive_record_free(p.id, reinterpret_cast<void*>(p.a1));
        g_posted.clear();
        g_responses.clear();
    }
    // Decodes `bytes` from a block of exactly their size.
    static std::uint8_t Decode(const Bytes& bytes) {
        // Frees what the previous command left, so the checks after a Decode see that command
        // alone. It also ends the life of every reference Record returned earlier: finish with one
        // record before decoding the next command.
        Forget();
        // An empty command still gets a block of one byte but is passed with length 0. The copy is
        // skipped then, because data() of an empty vector may be null.
        auto* block = new std::uint8_t[bytes.empty() ? 1 : bytes.size()];
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        const std::uint8_t r = upl_proactive_decode(block, bytes.size());
        // The command is gone before the caller checks anything. A record or context field that
        // pointed into the command instead of at a copy would then be a read of freed memory,
        // which the sanitizer reports.
        delete[] block;
        return r;
    }
    // Returns the first event with the id, seen as T. Nothing ties T to the id, so the caller must
    // name the matching pair. When no such event exists the test is marked failed but goes on, and
    // the zeroed static record keeps the caller's next checks from following a bad pointer.
    template <typename T>
    static const T& Record(std::uint16_t id) {
        static const T none{};
        for (const Posted& p : g_posted)
            if (p.id == id) return *reinterpret_cast<const T*>(p.a1);
        ADD_FAILURE() << "no event 0x" << std::hex << id;
        return none;
    }
};

// ---- Building commands ----

Bytes Length(std::size_t n) {
    // 127 gives 7F and 128 gives 81 80. The precondition is n up to 255, since the cast keeps one
    // byte and 256 would be written as 81 00.
    return n > 0x7F ? Bytes{0x81, static_cast<std::uint8_t>(n)} : Bytes{static_cast<std::uint8_t>(n)};
}
// Tag, length, value: Obj(0x8D, {0x04, 'H', 'i'}) gives 8D 03 04 48 69. The top bit of the tag
// marks comprehension required, which is why the tests use pairs such as 0x1E and 0x9E.
Bytes Obj(std::uint8_t tag, const Bytes& value) {
    Bytes o{tag};
    const Bytes l = Length(value.size());
    o.insert(o.end(), l.begin(), l.end());
    o.insert(o.end(), value.begin(), value.end());
    return o;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// D0, the BER length (0x81 form from 128), command details (number 1),
// device identities SIM to terminal (81 82), the objects.
Bytes Cmd(std::uint8_t type, std::uint8_t qualifier, const Bytes& objects = {}) {
    // The fixed part is 9 bytes, so Text("Hi") with its 5 bytes makes a body of 14 and a command
    // D0 0E and so on, 16 bytes long. The type is at index 5 with a short length and at index 6
    // with the 0x81 form; other tests index the command that way.
    const Bytes body = Cat({{0x81, 0x03, 0x01, type, qualifier, 0x82, 0x02, 0x81, 0x82}, objects});
    return Cat({{0xD0}, Length(body.size()), body});
}
// The coding byte counts in the object's length but not in the record's text length: "Hi" is an
// object of length 3 and a text of length 2.
Bytes Text(const std::string& s, std::uint8_t coding = 0x04) {
    Bytes v{coding};
    v.insert(v.end(), s.begin(), s.end());
    return Obj(0x8D, v);
}
// Unlike Text, an alpha has no coding byte, so an empty string gives an object of length 0.
Bytes Alpha(const std::string& s) { return Obj(0x85, Bytes(s.begin(), s.end())); }
// The identifier comes first, so Item(7, "") is 8F 01 07, a real item with an empty text. The item
// of length 0 that removes a menu has to be built with Obj directly.
Bytes Item(std::uint8_t id, const std::string& s) {
    Bytes v{id};
    v.insert(v.end(), s.begin(), s.end());
    return Obj(0x8F, v);
}
// One TON/NPI byte, then bytes of two digits each. Address(127) is therefore 254 digits in a value
// of 128 bytes, which already needs the 0x81 length form.
Bytes Address(std::size_t digit_bytes) { return Obj(0x86, Cat({{0x91}, Bytes(digit_bytes, 0x21)})); }
// A null pointer gives an empty string, so an absent text can be compared without a crash. It also
// hides the difference between null and empty; tests that care check the pointer itself.
std::string Str(const std::uint8_t* p, std::size_t n) { return p ? std::string(p, p + n) : std::string(); }

// ---- The edge cases ----

struct EdgeCase {
    const char* what;
    Bytes command;
    std::uint8_t result;
    bool answered;           // a TERMINAL RESPONSE goes at once
    std::uint16_t event;     // the event posted (0: none)
    // Runs after the common checks and before the next Decode, so it may still read the responses,
    // the records and the context of this case. Cases without further checks leave it empty.
    std::function<void()> check = nullptr;
};

TEST_F(AtkDecode, EdgeCasesOfTheDecoder) {
    Bytes d1 = Cmd(0x21, 0x80, Text("Hi"));
    // Only the tag is changed; the details behind it stay well formed with number 1, type 0x21 and
    // qualifier 0x80. The zeros expected in the response thus show that nothing after the wrong
    // tag was taken over.
    d1[0] = 0xD1;
    Bytes one_more = Cmd(0x21, 0x80, Text("Hi"));
    // The length goes from 14 to 13 while all 16 bytes stay in the data, so the text ends past the
    // command but not past the block.
    one_more[1] -= 1;  // the objects add up to one byte more than the BER length
    const std::vector<EdgeCase> cases = {
        {"a first byte 0xD1: 0x36 with command details 01 03 00 00 00", d1, 0x36, true, 0,
         [] {
             // at() is used because this check also runs after a failed count; it throws on an
             // empty list instead of reading past it.
             const Response& r = g_responses.at(0);
             EXPECT_EQ(r.details_tag, 0x01);
             EXPECT_EQ(r.number, 0);
             EXPECT_EQ(r.type, 0);
             EXPECT_EQ(r.qualifier, 0);
         }},
        {"DISPLAY TEXT with an icon identifier 0x1E: partial comprehension",
         Cmd(0x21, 0x80, Cat({Text("Hi"), Obj(0x1E, {0x00, 0x01})})), 0x01, false, UPL_ATK_EV_DISPLAY_TEXT},
        {"DISPLAY TEXT with an icon identifier 0x9E: comprehension required",
         Cmd(0x21, 0x80, Cat({Text("Hi"), Obj(0x9E, {0x00, 0x01})})), 0x32, true, 0,
         [] { EXPECT_EQ(g_responses.at(0).details_tag, 0x81); }},
        {"SET UP MENU whose only item has length 0 removes the menu",
         Cmd(0x25, 0x00, Cat({Alpha("Menu"), Obj(0x8F, {})})), 0x00, false, UPL_ATK_EV_SET_UP_MENU,
         [] {
             // The alpha still arrives although the menu is being removed; the null item list is
             // what tells the receiver to remove it.
             const auto& m = Record<ProactiveSetUpMenu>(UPL_ATK_EV_SET_UP_MENU);
             EXPECT_EQ(m.item_list, nullptr);
             EXPECT_EQ(Str(m.alpha, m.alpha_length), "Menu");
         }},
        {"SET UP CALL with a subaddress: 0x30, nothing posted",
         Cmd(0x10, 0x00, Cat({Address(3), Obj(0x88, {0x80, 0x50})})), 0x30, true, 0},
        {"REFRESH 2 with EF IMSI in the file list: full initialisation",
         Cmd(0x01, 0x02, Obj(0x92, {0x02, 0x3F, 0x00, 0x6F, 0x05, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07})), 0x03, false,
         UPL_ATK_EV_REFRESH, [] { EXPECT_EQ(upl_proactive_context().full_init, 1); }},
        {"REFRESH 1 with the same list: no full initialisation",
         Cmd(0x01, 0x01, Obj(0x92, {0x02, 0x3F, 0x00, 0x6F, 0x05, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07})), 0x03, false,
         UPL_ATK_EV_REFRESH, [] {
             // The list holds EF IMSI as in the case before, so the qualifier decides: 2 looks for
             // the IMSI path, while 1 only leaves the file-change mark.
             EXPECT_EQ(upl_proactive_context().full_init, 0);
             EXPECT_TRUE(upl_file_change_refresh_pending());
         }},
        {"SEND DTMF (0x14)", Cmd(0x14, 0x00, Obj(0xAC, {0x21})), 0x31, true, 0},
        {"TIMER MANAGEMENT (0x27)", Cmd(0x27, 0x00, Obj(0xA4, {0x01})), 0x31, true, 0},
        {"objects one byte longer than the BER length", one_more, 0x32, true, 0},
        {"PROVIDE LOCAL INFORMATION 4", Cmd(0x26, 0x04), 0x31, true, 0},
        {"PROVIDE LOCAL INFORMATION 5", Cmd(0x26, 0x05), 0x31, true, 0},
        {"PROVIDE LOCAL INFORMATION 6", Cmd(0x26, 0x06), 0x30, true, 0},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.command), c.result);
        EXPECT_EQ(g_responses.size(), c.answered ? 1u : 0u);
        // The count above is a non-fatal check, so the list is tested again before it is indexed.
        // The event count below is fatal for the same reason: g_posted[0] follows it.
        if (c.answered && !g_responses.empty()) EXPECT_EQ(g_responses[0].result, c.result);
        ASSERT_EQ(g_posted.size(), c.event ? 1u : 0u);
        if (c.event) EXPECT_EQ(g_posted[0].id, c.event);
        if (c.check) c.check();
    }
}

// ---- Each command kind ----

TEST_F(AtkDecode, DisplayTextGetInkeyAndGetInputRecords) {
    // The qualifier is passed on whole, 0x81 here, and the coding byte is split from the text: 6
    // bytes of value become coding 0x04 and 5 characters.
    EXPECT_EQ(Decode(Cmd(0x21, 0x81, Text("Hello", 0x04))), 0);
    const auto& d = Record<ProactiveDisplayText>(UPL_ATK_EV_DISPLAY_TEXT);
    EXPECT_EQ(d.qualifier, 0x81);
    EXPECT_EQ(d.text_coding, 0x04);
    EXPECT_EQ(Str(d.text, d.text_length), "Hello");
    EXPECT_EQ(upl_proactive_context().text, nullptr);  // moved into the record

    EXPECT_EQ(Decode(Cmd(0x22, 0x01, Text("Key?", 0x08))), 0);
    const auto& k = Record<ProactiveGetInkey>(UPL_ATK_EV_GET_INKEY);
    EXPECT_EQ(k.qualifier, 0x01);
    EXPECT_EQ(k.text_coding, 0x08);
    EXPECT_EQ(Str(k.text, k.text_length), "Key?");

    // The default text is split like the main one: 17 03 04 4A 6F gives coding 0x04 and the two
    // characters "Jo". Tag 0x17 comes without the comprehension bit and 0x91 with it, and the
    // decoder knows both.
    EXPECT_EQ(Decode(Cmd(0x23, 0x04, Cat({Text("Name"), Obj(0x91, {1, 7}), Obj(0x17, {0x04, 'J', 'o'})}))), 0);
    const auto& i = Record<ProactiveGetInput>(UPL_ATK_EV_GET_INPUT);
    EXPECT_EQ(i.qualifier, 0x04);
    EXPECT_EQ(Str(i.text, i.text_length), "Name");
    EXPECT_EQ(i.response_min, 1);
    EXPECT_EQ(i.response_max, 7);
    EXPECT_EQ(i.default_text_coding, 0x04);
    EXPECT_EQ(Str(i.default_text, i.default_text_length), "Jo");

    // A text of length 1 (only the coding byte) and of length 0: no text.
    EXPECT_EQ(Decode(Cmd(0x21, 0x00, Obj(0x8D, {0x04}))), 0);
    // Both forms are accepted with result 0 and still post the event, unlike a command in which
    // the text object is missing, which is refused with 0x36. Receivers must therefore cope with a
    // null text.
    EXPECT_EQ(Record<ProactiveDisplayText>(UPL_ATK_EV_DISPLAY_TEXT).text_length, 0);
    EXPECT_EQ(Record<ProactiveDisplayText>(UPL_ATK_EV_DISPLAY_TEXT).text, nullptr);
    EXPECT_EQ(Decode(Cmd(0x21, 0x00, Obj(0x8D, {}))), 0);
    EXPECT_EQ(Record<ProactiveDisplayText>(UPL_ATK_EV_DISPLAY_TEXT).text_length, 0);
}

TEST_F(AtkDecode, MandatoryObjectsAndLengthsOfTheDialogCommands) {
    struct Case {
        const char* what;
        Bytes command;
        std::uint8_t result;
        std::uint8_t details_tag;
    };
    // The result depends on the kind of fault. A missing text, alpha, response length or address
    // is 0x36, a list without items is 0x32, and an address that is present but unusable is 0x30.
    // A tone or duration of the wrong size counts as 0x36 although both objects are optional.
    const std::vector<Case> cases = {
        {"DISPLAY TEXT without text", Cmd(0x21, 0x80), 0x36, 0x81},
        {"DISPLAY TEXT with an alpha in the text's place", Cmd(0x21, 0x80, Alpha("x")), 0x36, 0x81},
        {"GET INKEY without text", Cmd(0x22, 0x00, Obj(0x1E, {0, 1})), 0x36, 0x81},
        {"GET INPUT without response length", Cmd(0x23, 0x00, Text("Name")), 0x36, 0x81},
        {"GET INPUT with a response length of 3 bytes", Cmd(0x23, 0x00, Cat({Text("N"), Obj(0x91, {1, 2, 3})})),
         0x36, 0x81},
        {"a text string with the length byte 0x85 (and 0x85 bytes): details tag 1",
         Cmd(0x21, 0x00, Cat({{0x8D, 0x85}, Bytes(0x85, 0x04)})), 0x32, 0x01},
        {"a text string with the length byte 0x85 (and 2 bytes)", Cmd(0x21, 0x00, Bytes{0x8D, 0x85, 0x04, 'a'}),
         0x32, 0x81},
        {"SET UP MENU without alpha", Cmd(0x25, 0x00, Item(1, "A")), 0x36, 0x81},
        {"SET UP MENU without items", Cmd(0x25, 0x00, Alpha("Menu")), 0x32, 0x81},
        {"SELECT ITEM without items", Cmd(0x24, 0x00, Alpha("Pick")), 0x32, 0x81},
        {"SELECT ITEM with an item identifier of 2 bytes", Cmd(0x24, 0x00, Cat({Item(1, "A"), Obj(0x90, {1, 2})})),
         0x32, 0x81},
        {"SELECT ITEM with the next action indicator as 0x98",
         Cmd(0x24, 0x00, Cat({Item(1, "A"), Obj(0x98, {0x21})})), 0x32, 0x81},
        {"PLAY TONE with a tone of 2 bytes", Cmd(0x20, 0x00, Obj(0x0E, {1, 2})), 0x36, 0x81},
        {"PLAY TONE with a duration of 1 byte", Cmd(0x20, 0x00, Obj(0x84, {1})), 0x36, 0x81},
        {"SET UP CALL without address", Cmd(0x10, 0x00, Alpha("Call")), 0x36, 0x81},
        {"SET UP CALL with an address of TON/NPI only", Cmd(0x10, 0x00, Obj(0x86, {0x91})), 0x30, 0x81},
        {"SET UP CALL with 256 digits", Cmd(0x10, 0x00, Address(128)), 0x30, 0x81},
        {"SEND SHORT MESSAGE with an address of TON/NPI only", Cmd(0x13, 0x00, Obj(0x86, {0x91})), 0x30, 0x81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.command), c.result);
        // Fatal, because the following lines index the first response. A refusal must answer
        // exactly once and post nothing, or the card would get a response to a command the server
        // still works on.
        ASSERT_EQ(g_responses.size(), 1u);
        EXPECT_EQ(g_responses[0].result, c.result);
        EXPECT_EQ(g_responses[0].details_tag, c.details_tag);
        EXPECT_TRUE(g_posted.empty());
        // A rejected command's copies are freed at once.
        const ProactiveCommandContext& x = upl_proactive_context();
        EXPECT_EQ(x.text, nullptr);
        EXPECT_EQ(x.alpha, nullptr);
        EXPECT_EQ(x.item_list, nullptr);
        EXPECT_EQ(x.address, nullptr);
    }
    // 254 digits are the most a number may have.
    EXPECT_EQ(Decode(Cmd(0x10, 0x00, Address(127))), 0);
    // The record's length leaves out the TON/NPI byte: the object's 128 bytes become 127. With
    // Address(128) above, one byte more is refused with 0x30.
    EXPECT_EQ(Record<ProactiveSetUpCall>(UPL_ATK_EV_SET_UP_CALL).address_length, 127);
}

TEST_F(AtkDecode, SelectItemAndSetUpMenuPackTheirItems) {
    // The 0x18 object has one byte for each of the three items. It is a known object, so the
    // result stays 0 and does not become the 0x01 of partial comprehension. Item 7 has an
    // identifier and no text and must survive the packing.
    EXPECT_EQ(Decode(Cmd(0x24, 0x01, Cat({Alpha("Pick"), Item(1, "One"), Item(2, "Two"), Item(7, ""),
                                          Obj(0x18, {0x21, 0x21, 0x21}), Obj(0x90, {2})}))),
              0);
    const auto& s = Record<ProactiveSelectItem>(UPL_ATK_EV_SELECT_ITEM);
    EXPECT_EQ(s.qualifier, 0x01);
    EXPECT_EQ(s.default_item, 2);
    EXPECT_EQ(Str(s.alpha, s.alpha_length), "Pick");
    // The list is one block: the number of items, then identifier, text length and text for each.
    // Here that is 1 + 5 + 5 + 2 = 13 bytes. The record has no size field checked here, so a
    // reader walks it by the counts; the context keeps the total.
    const Bytes packed = {3, 1, 3, 'O', 'n', 'e', 2, 3, 'T', 'w', 'o', 7, 0};
    EXPECT_EQ(Bytes(s.item_list, s.item_list + packed.size()), packed);
    EXPECT_EQ(upl_proactive_context().item_list_size, packed.size());
    EXPECT_EQ(upl_proactive_context().item_id, 2);

    // No alpha and no default item.
    EXPECT_EQ(Decode(Cmd(0x24, 0x00, Item(4, "Z"))), 0);
    const auto& t = Record<ProactiveSelectItem>(UPL_ATK_EV_SELECT_ITEM);
    // 0 stands for no default item, as it does for an absent object elsewhere in these records.
    EXPECT_EQ(t.default_item, 0);
    EXPECT_EQ(t.alpha_length, 0);
    EXPECT_EQ(t.alpha, nullptr);
    EXPECT_EQ(Bytes(t.item_list, t.item_list + 4), (Bytes{1, 4, 1, 'Z'}));

    EXPECT_EQ(Decode(Cmd(0x25, 0x80, Cat({Alpha("Toolkit"), Item(1, "News"), Item(2, "Mail")}))), 0);
    const auto& m = Record<ProactiveSetUpMenu>(UPL_ATK_EV_SET_UP_MENU);
    EXPECT_EQ(m.qualifier, 0x80);
    EXPECT_EQ(m.zero, 0);
    EXPECT_EQ(Str(m.alpha, m.alpha_length), "Toolkit");
    // Same packing as SELECT ITEM: 1 + 6 + 6 = 13 bytes.
    EXPECT_EQ(Bytes(m.item_list, m.item_list + 13),
              (Bytes{2, 1, 4, 'N', 'e', 'w', 's', 2, 4, 'M', 'a', 'i', 'l'}));
}

TEST_F(AtkDecode, PlayToneSendAndSetUpCallRecords) {
    EXPECT_EQ(Decode(Cmd(0x20, 0x00, Cat({Alpha("Ring"), Obj(0x8E, {0x10}), Obj(0x84, {0x01, 0x05})}))), 0);
    const auto& p = Record<ProactivePlayTone>(UPL_ATK_EV_PLAY_TONE);
    EXPECT_EQ(p.zero, 0);
    EXPECT_EQ(Str(p.alpha, p.alpha_length), "Ring");
    EXPECT_EQ(p.tone, 0x10);
    EXPECT_EQ(p.duration_unit, 1);
    EXPECT_EQ(p.duration_interval, 5);
    // Alpha, tone and duration are all optional. Leaving them out gives null and zeros, not values
    // left over from the "Ring" command just decoded.
    EXPECT_EQ(Decode(Cmd(0x20, 0x00)), 0);
    const auto& q = Record<ProactivePlayTone>(UPL_ATK_EV_PLAY_TONE);
    EXPECT_EQ(q.alpha, nullptr);
    EXPECT_EQ(q.tone, 0);
    EXPECT_EQ(q.duration_unit, 0);

    // The first byte of the address, 0x91, goes to ton_npi and the other two to address, so
    // address_length is 2. The TPDU is passed on whole, all 6 bytes.
    EXPECT_EQ(Decode(Cmd(0x13, 0x01, Cat({Alpha("Send"), Obj(0x86, {0x91, 0x44, 0x77}),
                                          Obj(0x8B, {0x01, 0x00, 0x03, 0x81, 0x21, 0xF3})}))),
              0);
    const auto& m = Record<ProactiveSendSms>(UPL_ATK_EV_SEND_SMS);
    EXPECT_EQ(m.qualifier, 0x01);
    EXPECT_EQ(m.alpha_present, 1);
    EXPECT_EQ(Str(m.alpha, m.alpha_length), "Send");
    EXPECT_EQ(m.ton_npi, 0x91);
    EXPECT_EQ(Bytes(m.address, m.address + m.address_length), (Bytes{0x44, 0x77}));
    EXPECT_EQ(m.tpdu_length, 6);
    EXPECT_EQ(m.tpdu[5], 0xF3);
    // Without alpha and address.
    EXPECT_EQ(Decode(Cmd(0x13, 0x00, Obj(0x8B, {0x01}))), 0);
    // A missing address is accepted with a null pointer, whereas an address object with only the
    // TON/NPI byte is refused with 0x30.
    EXPECT_EQ(Record<ProactiveSendSms>(UPL_ATK_EV_SEND_SMS).alpha_present, 0);
    EXPECT_EQ(Record<ProactiveSendSms>(UPL_ATK_EV_SEND_SMS).address, nullptr);

    // The leading 0xFF is split off into ton_npi, leaving 3 of the 4 bytes as the SS string.
    EXPECT_EQ(Decode(Cmd(0x11, 0x00, Cat({Alpha("SS"), Obj(0x89, {0xFF, 0xBA, 0x13, 0xFB})}))), 0);
    const auto& s = Record<ProactiveSendSs>(UPL_ATK_EV_SEND_SS);
    EXPECT_EQ(s.alpha_present, 1);
    EXPECT_EQ(s.ton_npi, 0xFF);
    EXPECT_EQ(Bytes(s.ss, s.ss + s.ss_length), (Bytes{0xBA, 0x13, 0xFB}));
    EXPECT_EQ(Decode(Cmd(0x11, 0x00, Obj(0x89, {0xFF, 0x2A}))), 0);
    EXPECT_EQ(Record<ProactiveSendSs>(UPL_ATK_EV_SEND_SS).alpha_present, 0);
    EXPECT_EQ(Record<ProactiveSendSs>(UPL_ATK_EV_SEND_SS).alpha_length, 0);

    EXPECT_EQ(Decode(Cmd(0x12, 0x00, Cat({Alpha("U"), Obj(0x8A, {0x0F, 0xAA, 0x98, 0x0C})}))), 0);
    const auto& u = Record<ProactiveSendUssd>(UPL_ATK_EV_SEND_USSD);
    EXPECT_EQ(u.alpha_present, 1);
    EXPECT_EQ(u.ussd_coding, 0x0F);
    EXPECT_EQ(Bytes(u.ussd, u.ussd + u.ussd_length), (Bytes{0xAA, 0x98, 0x0C}));
    // The coding is kept in the context as well as in the record, so it is still there after the
    // record has been freed.
    EXPECT_EQ(upl_proactive_context().text_coding, 0x0F);

    EXPECT_EQ(Decode(Cmd(0x10, 0x02, Cat({Alpha("Call?"), Obj(0x86, {0x81, 0x10, 0x32, 0xF4}),
                                          Obj(0x87, {0xA0, 0x04}), Obj(0x84, {0x01, 0x14})}))),
              0);
    const auto& c = Record<ProactiveSetUpCall>(UPL_ATK_EV_SET_UP_CALL);
    EXPECT_EQ(c.qualifier, 0x02);
    EXPECT_EQ(Str(c.alpha, c.alpha_length), "Call?");
    EXPECT_EQ(c.ton_npi, 0x81);
    EXPECT_EQ(Bytes(c.address, c.address + c.address_length), (Bytes{0x10, 0x32, 0xF4}));
    EXPECT_EQ(c.duration_unit, 1);
    EXPECT_EQ(c.duration_interval, 0x14);
    EXPECT_EQ(c.zero, 0);
    EXPECT_EQ(Bytes(c.capability, c.capability + c.capability_length), (Bytes{0xA0, 0x04}));
    // The context keeps the length byte and the bytes for the response.
    const std::uint8_t* kept = upl_proactive_context().capability;
    ASSERT_NE(kept, nullptr);
    // Two separate copies are required. The record's copy is freed with the record, and the
    // context must still have its own after that. Their layouts differ: the record has a length
    // field beside A0 04, the context one block 02 A0 04.
    EXPECT_NE(kept, c.capability);
    EXPECT_EQ(Bytes(kept, kept + 3), (Bytes{2, 0xA0, 0x04}));
}

TEST_F(AtkDecode, ProvideLocalInformationAndRefusedCommands) {
    // Qualifiers 0 to 3 go to the server as an event and are not answered during the decode. The
    // edge cases cover the next ones: 4 and 5 give 0x31, 6 gives 0x30.
    for (std::uint8_t q = 0; q <= 3; ++q) {
        EXPECT_EQ(Decode(Cmd(0x26, q)), 0);
        EXPECT_TRUE(g_responses.empty());
        EXPECT_EQ(Record<ProactiveLocalInfo>(UPL_ATK_EV_LOCAL_INFO).qualifier, q);
    }
    // These types are refused with 0x30, those of the next loop with 0x31. Keep the two groups
    // apart when adding a command, since the result is what the card is told.
    for (std::uint8_t type : {0x05, 0x15, 0x28}) {
        EXPECT_EQ(Decode(Cmd(type, 0)), 0x30) << int(type);
        EXPECT_EQ(g_responses.size(), 1u);
        EXPECT_TRUE(g_posted.empty());
    }
    for (std::uint8_t type : {0x00, 0x06, 0x0F, 0x16, 0x1F, 0x29, 0xFF}) {
        EXPECT_EQ(Decode(Cmd(type, 0)), 0x31) << int(type);
        EXPECT_EQ(g_responses.size(), 1u);
        // The response names the refused type, so the details were read before the type was
        // judged.
        EXPECT_EQ(g_responses[0].type, type);
    }
}

TEST_F(AtkDecode, RefreshByQualifier) {
    // One path, 3F00 7F20 6F38, which is not EF IMSI. With qualifier 2 it must therefore leave
    // full_init at 0, where the list with 6F07 in the edge cases sets it.
    const Bytes list = Obj(0x12, {0x01, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x38});
    struct Case {
        std::uint8_t qualifier;
        bool with_list;
        std::uint8_t result;
        std::uintptr_t reset;  // the event's argument (-1: no event)
        bool full_init, file_change;
    };
    // Qualifiers 1 and 2 give 0x03 with a list and 0x02 without; 0, 3 and 4 give 0x00. Only 4 puts
    // 1 in the event, only 0 asks for full initialisation here and only 1 leaves the file-change
    // mark.
    const std::vector<Case> cases = {
        {0, false, 0x00, 0, true, false}, {0, true, 0x00, 0, true, false},   {1, true, 0x03, 0, false, true},
        {1, false, 0x02, 0, false, true}, {2, true, 0x03, 0, false, false},  {2, false, 0x02, 0, false, false},
        {3, false, 0x00, 0, false, false}, {4, false, 0x00, 1, false, false}, {5, false, 0x31, ~0u, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "qualifier " << int(c.qualifier) << (c.with_list ? " with list" : ""));
        // Set beforehand so that an expected false proves the decoder cleared the mark. That
        // includes the refused qualifier 5.
        upl_file_change_refresh_set(true);
        EXPECT_EQ(Decode(Cmd(0x01, c.qualifier, c.with_list ? list : Bytes{})), c.result);
        EXPECT_EQ(upl_proactive_context().full_init, c.full_init ? 1 : 0);
        EXPECT_EQ(upl_file_change_refresh_pending(), c.file_change);
        // The marker for no event is ~0u, widened to uintptr_t in the same way in the table and
        // here, so the comparison holds for 32-bit and 64-bit pointers.
        if (c.reset == ~0u) {
            EXPECT_TRUE(g_posted.empty());
            EXPECT_EQ(g_responses.size(), 1u);
        } else {
            ASSERT_EQ(g_posted.size(), 1u);
            EXPECT_EQ(g_posted[0].id, UPL_ATK_EV_REFRESH);
            EXPECT_EQ(g_posted[0].args, 1u);
            EXPECT_EQ(g_posted[0].a1, c.reset);
            EXPECT_TRUE(g_responses.empty());  // answered after the re-reading
        }
    }
    // A file list whose paths do not hold EF IMSI exactly (a longer path
    // ending in 6F07, the IMSI path cut short), an empty list, and an
    // unknown object after the list.
    EXPECT_EQ(Decode(Cmd(0x01, 0x02, Obj(0x12, {0x01, 0x3F, 0x00, 0x7F, 0x20, 0x5F, 0x01, 0x6F, 0x07}))), 0x03);
    // The path is compared as a whole: 3F00 7F20 5F01 6F07 ends in 6F07 but names another file. A
    // search for the last two bytes alone would force a needless full initialisation.
    EXPECT_EQ(upl_proactive_context().full_init, 0);
    EXPECT_EQ(Decode(Cmd(0x01, 0x02, Obj(0x12, {0x01, 0x3F, 0x00, 0x7F, 0x20, 0x6F}))), 0x03);
    EXPECT_EQ(upl_proactive_context().full_init, 0);
    // An empty list still counts as a list: 0x03, not the 0x02 of a REFRESH without one.
    EXPECT_EQ(Decode(Cmd(0x01, 0x02, Obj(0x12, {}))), 0x03);
    // Partial comprehension takes precedence over the 0x03 the list alone would give.
    EXPECT_EQ(Decode(Cmd(0x01, 0x02, Cat({list, Obj(0x1E, {0, 1})}))), 0x01);
    EXPECT_EQ(Decode(Cmd(0x01, 0x02, Cat({list, Obj(0x9E, {0, 1})}))), 0x32);
    // Covers the refused command just above; the events of the accepted ones were dropped when
    // Decode started.
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(AtkDecode, MoreTimePollIntervalAndPollingOffAnswerAtOnce) {
    struct Case {
        const char* what;
        Bytes command;
        std::uint8_t result, unit, interval;
        std::uint16_t ticks;  // the toolkit poll interval afterwards (0: unchanged)
    };
    // The interval is held between 10 and 25 seconds, at 200 ticks a second. 3 seconds become 10
    // (2000 ticks), 40 become 25 (5000) and 12 stay (2400). Tenths keep their unit and are held
    // between 100 and 250, so 255 becomes 250. A minute is answered as 25 seconds with unit 1. The
    // response carries the interval granted, not the one asked for; the refused unit 3 is reported
    // as it came.
    const std::vector<Case> cases = {
        {"MORE TIME", Cmd(0x02, 0x00), 0x00, 0, 0, 0},
        {"3 seconds", Cmd(0x03, 0x00, Obj(0x84, {0x01, 3})), 0x00, 1, 10, 2000},
        {"40 seconds", Cmd(0x03, 0x00, Obj(0x84, {0x01, 40})), 0x00, 1, 25, 5000},
        {"12 seconds", Cmd(0x03, 0x00, Obj(0x84, {0x01, 12})), 0x00, 1, 12, 2400},
        {"one minute", Cmd(0x03, 0x00, Obj(0x84, {0x00, 1})), 0x00, 1, 25, 5000},
        {"5 tenths", Cmd(0x03, 0x00, Obj(0x84, {0x02, 5})), 0x00, 2, 100, 2000},
        {"300 tenths", Cmd(0x03, 0x00, Obj(0x84, {0x02, 255})), 0x00, 2, 250, 5000},
        {"with an icon", Cmd(0x03, 0x00, Cat({Obj(0x84, {0x01, 20}), Obj(0x1E, {0, 1})})), 0x01, 1, 20, 4000},
        {"unit 3", Cmd(0x03, 0x00, Obj(0x84, {0x03, 20})), 0x32, 3, 20, 0},
        {"no duration", Cmd(0x03, 0x00), 0x36, 0, 0, 0},
        {"POLLING OFF", Cmd(0x04, 0x00), 0x00, 0, 0, 5000},
        {"POLLING OFF with a required unknown object", Cmd(0x04, 0x00, Obj(0xC0, {1})), 0x32, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1234 is a value no case produces, so finding it afterwards shows that the command left
        // the interval alone.
        upl_poll_period_set(1234, UPL_POLL_KIND_TOOLKIT);
        for (std::uint16_t status : {std::uint16_t{1}, UPL_RC_PROACTIVE_END}) {
            // Must come before Decode, which calls the responder. Each command runs with both
            // statuses, and the result, the duration and the interval may not depend on which one
            // is returned.
            g_response_status = status;
            EXPECT_EQ(Decode(c.command), c.result);
            ASSERT_EQ(g_responses.size(), 1u);
            EXPECT_EQ(g_responses[0].result, c.result);
            EXPECT_EQ(g_responses[0].unit, c.unit);
            EXPECT_EQ(g_responses[0].interval, c.interval);
            EXPECT_EQ(upl_poll_period_toolkit(), c.ticks ? c.ticks : 1234);
            // The session end the response reports goes to the server.
            if (status == UPL_RC_PROACTIVE_END) {
                ASSERT_EQ(g_posted.size(), 1u);
                EXPECT_EQ(g_posted[0].id, SIM_EV_PROACTIVE_SESSION_END);
                EXPECT_EQ(g_posted[0].args, 0u);
            } else {
                EXPECT_TRUE(g_posted.empty());
            }
        }
    }
    // The toolkit interval is process-wide and neither SetUp nor TearDown restores it, so the test
    // puts the default back itself.
    upl_poll_period_set(UPL_POLL_DEFAULT, UPL_POLL_KIND_TOOLKIT);
}

TEST_F(AtkDecode, HeaderFaults) {
    struct Case {
        const char* what;
        Bytes command;
        std::uint8_t result, details_tag, type;
    };
    // The lengths agree, 6 + 4 = 10 bytes, so the size of the details object is the only fault.
    // The expected tag 0x81 with type 0 shows that the tag is kept before the size is checked and
    // the contents are not.
    Bytes details_4 = {0xD0, 0x0A, 0x81, 0x04, 0x01, 0x21, 0x00, 0x00, 0x82, 0x02, 0x81, 0x82};
    // Until a details object is found the response uses tag 0x01 and type 0. The later rows carry
    // 0x01 in the command itself, and their type 0x21 shows that the details had been read when
    // the fault was met.
    const std::vector<Case> cases = {
        {"nothing", {}, 0x36, 0x01, 0},
        {"the tag alone", {0xD0}, 0x32, 0x01, 0},
        {"a length byte 0x82", {0xD0, 0x82, 0x00, 0x09}, 0x32, 0x01, 0},
        {"the 0x81 form without its byte", {0xD0, 0x81}, 0x32, 0x01, 0},
        {"no command details", {0xD0, 0x04, 0x82, 0x02, 0x81, 0x82}, 0x36, 0x01, 0},
        {"command details of 4 bytes", details_4, 0x32, 0x81, 0},
        {"no device identities", {0xD0, 0x05, 0x01, 0x03, 0x01, 0x21, 0x00}, 0x36, 0x01, 0x21},
        {"device identities of 3 bytes", {0xD0, 0x0A, 0x01, 0x03, 0x01, 0x21, 0x00, 0x02, 0x03, 0x81, 0x82, 0x00},
         0x32, 0x01, 0x21},
        {"a BER length below the header's", {0xD0, 0x05, 0x01, 0x03, 0x01, 0x21, 0x00, 0x02, 0x02, 0x81, 0x82}, 0x32,
         0x01, 0x21},
        {"an object past the BER length", Cat({{0xD0, 0x0D}, {0x01, 0x03, 0x01, 0x21, 0x00, 0x02, 0x02, 0x81, 0x82},
                                               Text("Hi")}),
         0x32, 0x01, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.command), c.result);
        ASSERT_EQ(g_responses.size(), 1u);
        EXPECT_EQ(g_responses[0].result, c.result);
        EXPECT_EQ(g_responses[0].details_tag, c.details_tag);
        EXPECT_EQ(g_responses[0].type, c.type);
        EXPECT_TRUE(g_posted.empty());
    }
    // The 0x81 form of the BER length, and bytes after the command that the
    // walk does not read.
    Bytes long_text = Cmd(0x21, 0x00, Text(std::string(150, 'x')));
    // Checks that the case really uses the long form: coding and text are 151 bytes, the object
    // 154 and the body 163, above the 127 of a short length.
    ASSERT_EQ(long_text[1], 0x81);
    EXPECT_EQ(Decode(long_text), 0);
    EXPECT_EQ(Record<ProactiveDisplayText>(UPL_ATK_EV_DISPLAY_TEXT).text_length, 150);
    // Taken as an object, FE 7F would be an unknown tag with the comprehension bit and 127 bytes
    // that are not there. Result 0 is possible only if the walk stops at the BER length.
    Bytes trailing = Cat({Cmd(0x21, 0x00, Text("Hi")), {0xFE, 0x7F}});
    EXPECT_EQ(Decode(trailing), 0);
}

// The last object against the command's end (the BER length), with the
// FETCH data one byte longer so that a walk past the end stays inside the
// data: ending on the command's last byte it is read; ending one byte past
// it the command is refused, in the short and the 0x81 form of both the
// command's and the object's length.
TEST_F(AtkDecode, LastObjectAtTheCommandsEnd) {
    struct Case {
        const char* what;
        Bytes command;
        std::size_t text;  // characters of the text string
    };
    // The sizes are picked to switch one length form at a time. 120 characters make a value of
    // 121, still a short object length, in a body of 132, which needs 0x81. 130 characters make a
    // value of 131, so the object's length takes that form too.
    const std::vector<Case> cases = {
        {"short lengths", Cmd(0x21, 0x80, Text("Hi")), 2},
        {"a 0x81 command length", Cmd(0x21, 0x80, Text(std::string(120, 'x'))), 120},
        {"a 0x81 object length", Cmd(0x21, 0x80, Text(std::string(130, 'y'))), 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Index of the byte that holds the length value: 1, or 2 behind a 0x81. The check below
        // confirms it, for "Hi" as 1 + 1 + 14 = 16 bytes, since the wrong byte would otherwise be
        // lowered later.
        const std::size_t length_at = c.command[1] == 0x81 ? 2 : 1;
        ASSERT_EQ(c.command.size(), length_at + 1 + c.command[length_at]);
        // One step inside: the object ends on the command's last byte.
        Bytes inside = Cat({c.command, {0x00}});
        EXPECT_EQ(Decode(inside), 0);
        ASSERT_EQ(g_posted.size(), 1u);
        EXPECT_EQ(Record<ProactiveDisplayText>(UPL_ATK_EV_DISPLAY_TEXT).text_length, c.text);
        EXPECT_TRUE(g_responses.empty());
        // One step outside: the command says one byte less.
        Bytes outside = inside;
        // Only the declared length shrinks, for "Hi" from 14 to 13, and the data keeps its size. A
        // decoder that compared objects with the size of the data instead of the command's end
        // would accept this.
        outside[length_at] -= 1;
        EXPECT_EQ(Decode(outside), 0x32);
        ASSERT_EQ(g_responses.size(), 1u);
        EXPECT_EQ(g_responses[0].result, 0x32);
        EXPECT_EQ(g_responses[0].type, 0x21);
        EXPECT_TRUE(g_posted.empty());
    }
}

// Every prefix of every command kind: refused (0x32, or 0x36 when cut
// before the command details), answered once, nothing posted, and never a
// read past the data (the blocks are exactly the prefix).
TEST_F(AtkDecode, EveryTruncationIsRefusedWithinTheData) {
    const std::vector<Bytes> commands = {
        Cmd(0x01, 0x02, Obj(0x12, {0x01, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07})),
        Cmd(0x03, 0x00, Obj(0x84, {0x01, 3})),
        Cmd(0x10, 0x00, Cat({Alpha("Call"), Address(4), Obj(0x87, {0xA0}), Obj(0x84, {1, 2})})),
        Cmd(0x11, 0x00, Cat({Alpha("SS"), Obj(0x89, {0xFF, 0xBA})})),
        Cmd(0x12, 0x00, Cat({Alpha("U"), Obj(0x8A, {0x0F, 0xAA})})),
        Cmd(0x13, 0x00, Cat({Alpha("S"), Address(2), Obj(0x8B, {1, 2, 3})})),
        Cmd(0x20, 0x00, Cat({Alpha("T"), Obj(0x8E, {1}), Obj(0x84, {1, 2})})),
        Cmd(0x21, 0x00, Text(std::string(140, 'y'))),
        Cmd(0x23, 0x00, Cat({Text("N"), Obj(0x91, {1, 4}), Obj(0x17, {4, 'a'})})),
        Cmd(0x24, 0x00, Cat({Alpha("P"), Item(1, "A"), Item(2, "B"), Obj(0x18, {0, 0}), Obj(0x90, {1})})),
        Cmd(0x25, 0x00, Cat({Alpha("M"), Item(1, "A"), Item(2, "B")})),
        Cmd(0x26, 0x01),
    };
    for (const Bytes& full : commands) {
        // The uncut command must be accepted first, with a result of 0x00 to 0x0F: the REFRESH
        // gives 0x03, for instance. Otherwise the refusals below could have a cause other than the
        // cut.
        ASSERT_EQ(Decode(full) & 0xF0, 0) << "type 0x" << std::hex << int(full[full[1] == 0x81 ? 6 : 5]);
        for (std::size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << int(full[full[1] == 0x81 ? 6 : 5])
                                            << std::dec << ", " << n << " of " << full.size() << " bytes");
            // The BER length is not adjusted, so a prefix that includes it promises more bytes
            // than the block has. Even a cut exactly between two objects must be refused for that
            // reason.
            const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            const std::uint8_t r = Decode(cut);
            EXPECT_TRUE(r == 0x32 || r == 0x36) << int(r);
            EXPECT_EQ(g_responses.size(), 1u);
            EXPECT_TRUE(g_posted.empty());
        }
    }
}

TEST_F(AtkDecode, ResponseStatusesOfARejection) {
    g_response_status = UPL_RC_PROACTIVE_END;
    EXPECT_EQ(Decode(Cmd(0x14, 0x00)), 0x31);
    // The session end is the only event: the refused command itself posts nothing, yet the status
    // its response returned still has to reach the server.
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].id, SIM_EV_PROACTIVE_SESSION_END);
    // Without a responder the rejection is dropped; nothing is posted.
    upl_proactive_responder_set(nullptr);
    EXPECT_EQ(Decode(Cmd(0x14, 0x00)), 0x31);
    // The status is still UPL_RC_PROACTIVE_END, but no responder returned it, so no session end is
    // posted either.
    EXPECT_TRUE(g_posted.empty());
}

// Below phase 2+ a pending command is never fetched.
TEST_F(AtkDecode, NoFetchBelowPhase2Plus) {
    // The service state is shared by the process, so the phase is saved here and put back after
    // the loop.
    const std::uint8_t phase = upl_service_state()->phase;
    for (std::uint8_t p : {UPL_PHASE_1, UPL_PHASE_2}) {
        upl_service_state()->phase = p;
        // UPL_RC_DONE together with two empty lists shows that the pending length 0x20 led to
        // neither a response nor an event. The lists are empty beforehand because TearDown clears
        // them after each test.
        EXPECT_EQ(upl_proactive_fetch(0x20), UPL_RC_DONE);
        EXPECT_TRUE(g_responses.empty());
        EXPECT_TRUE(g_posted.empty());
    }
    upl_service_state()->phase = phase;
}

}  // namespace

}  // namespace upl_atk_decode_test
