// The operator logo and name display as an object: the SIM server's, the
// non-volatile data server's and the network server's answers scripted,
// the requests, soft indications and notes recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cm_connlayer.h"
#include "colour_ond_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "ui_types.h"

namespace colour_ond_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are a copy, because the message itself is freed as soon as it has been recorded.
struct Sent {
    std::uint8_t resource;
    Bytes bytes;
};
std::vector<Sent> g_sent;
std::vector<std::string> g_ui;  // soft indications and notes
std::uint8_t g_language = 1;

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
// The port hands the message over, so this end owns it. The payload is copied first and the
// message freed afterwards; without the free each request would leak.
void Send(std::uint8_t resource, void*, std::uint8_t* m) {
    g_sent.push_back({resource, Bytes(m, m + kmf_payload_available(m))});
    CM_KMFMes_Free(m);
}
std::uint8_t Language() { return g_language; }
// The order is that of the fields of ColourOndPorts, as nothing here names them.
const ColourOndPorts kPorts = {Register, Subscribe, Send, Language};

// Narrows each character to one byte, so it suits only plain ASCII names. A null pointer gives an
// empty string, the same as an empty line.
std::string Text(const std::uint16_t* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(*s);
    return out;
}

// Serves two events: PANELAPP_SOFT_IND_1 is recorded as "show", the other one as "remove". The
// order in g_ui is the order of the calls, which the tests compare too.
OocWord SoftInd(void*, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    const auto* d = reinterpret_cast<const PANEL_CHILD_ENTRY*>(a1);
    g_ui.push_back(std::string(id == PANELAPP_SOFT_IND_1 ? "show " : "remove ") + std::to_string(d ? d->id : 0));
    return 0;
}
// The third word of the attribute record is the text pointer. Its distance from TEXT_ID(0) is the
// text's number, so COLOUR_OND_TXT_NO_LOGO is recorded as "note 916".
OocWord NoteShown(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    const auto* record = reinterpret_cast<const AttrWord*>(a2);
    const auto* text = reinterpret_cast<const ucs2_char*>(record[2]);
    g_ui.push_back("note " + std::to_string(text - TEXT_ID(0)));
    return 0;
}
// The zero entry ends the table and is not part of the count of 3 in kClass. Another handler needs
// both a row here and a higher count there.
const OocEvent kEvents[] = {
    {PANELAPP_SOFT_IND_1, SoftInd}, {PANELAPP_SOFT_IND_3, SoftInd}, {PANELAPP_NOTE_1, NoteShown}, {0, nullptr}};
// Puts the recording handlers in front of the application's own class. The size stays that of
// colour_ondApplication, so the fixture's plain struct can hold the object.
const OocClass kClass = {&kClass, &colour_ondApplication_Class, kEvents, 3, sizeof(colour_ondApplication),
                         "ColourOndTestApp"};

// Characters go out as 16 bits, high byte first: "L" becomes 0x00 0x4C.
void PutName(Bytes& b, const std::string& s) {
    for (char c : s) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
}

// The registration entry (type 0) with its status, long and short name.
Bytes RegEntry(std::uint8_t status, const std::string& long_name = "", const std::string& short_name = "") {
    // Byte 1, the length, is filled in at the end. Byte 4 tells whether a short name follows and
    // byte 5 counts the long name's characters, not its bytes. The short name brings its own count
    // byte after the long name's text.
    Bytes e = {0, 0, status, 0, static_cast<std::uint8_t>(short_name.empty() ? 0 : 1),
               static_cast<std::uint8_t>(long_name.size())};
    PutName(e, long_name);
    if (!short_name.empty()) {
        e.push_back(static_cast<std::uint8_t>(short_name.size()));
        PutName(e, short_name);
    }
    while (e.size() % 4) e.push_back(0);
    // Set after the padding, so that stepping by it lands on the next entry. "Long Net" with "LN"
    // takes 6 + 16 + 1 + 4 = 27 bytes, padded to 28. The length is one byte, so an entry must stay
    // below 256.
    e[1] = static_cast<std::uint8_t>(e.size());
    return e;
}
// A name entry (type 10) with its status.
Bytes NameEntry(std::uint8_t status, const std::string& name) {
    // The same six-byte head as the registration entry, with the character count in byte 5. "Test
    // Network" takes 6 + 24 = 30 bytes, padded to 32.
    Bytes e = {10, 0, status, 0, 0, static_cast<std::uint8_t>(name.size())};
    PutName(e, name);
    while (e.size() % 4) e.push_back(0);
    e[1] = static_cast<std::uint8_t>(e.size());
    return e;
}
Bytes Names(std::uint8_t id, std::uint8_t byte2, const std::vector<Bytes>& entries) {
    // Byte 3 counts the entries and the first one starts at byte 4. The id must agree with the low
    // byte of the key given to In: 0x01 with 0x0A01 for the answer, 0x02 with 0x0A02 for the
    // indication.
    Bytes m = {0, id, byte2, static_cast<std::uint8_t>(entries.size())};
    for (const Bytes& e : entries) m.insert(m.end(), e.begin(), e.end());
    return m;
}

// Option 231's answer: status, picture, on/off byte and stored code.
Bytes OptionAnswer(std::uint8_t status, std::uint32_t picture = 0, std::uint8_t on_off = 0,
                   Bytes code = {0x00, 0x01, 0x10}) {
    // The picture lies in bytes 16 to 19, high byte first, the on/off byte at 20 and the code at
    // 21 to 23. The default code matches Boot's home network although that is sent as 00 F1 10:
    // the high nibble F of the second byte counts as 0.
    Bytes m(24, 0);
    m[1] = 0x06;
    m[2] = status;
    m[16] = picture >> 24, m[17] = picture >> 16, m[18] = picture >> 8, m[19] = picture;
    m[20] = on_off;
    std::copy(code.begin(), code.end(), m.begin() + 21);
    return m;
}

Bytes ProviderAnswer(const std::string& name, std::uint8_t condition) {
    Bytes m(40, 0);
    m[1] = 0x22, m[2] = 0x2C, m[3] = 1;
    // Characters start at byte 4 with a zero high byte, so "Prov" fills bytes 5, 7, 9 and 11. The
    // name must stay within 15 characters, or it would run towards the condition at byte 38 and
    // then past the vector.
    for (std::size_t i = 0; i < name.size(); ++i) m[5 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    m[38] = condition;
    return m;
}

// The defaults give a start without provider name and without logo, as the option is answered with
// status 1, and with one additional name to show.
struct Script {
    std::string provider;  // empty: the SIM has no service provider name
    std::uint8_t condition = 0;
    Bytes option = OptionAnswer(1);
    Bytes names = Names(0x01, 0, {RegEntry(0), NameEntry(1, "Test Network")});
};

// The names an instance holds: the phone's instance keeps them for its
// life, a test's is made again.
void Forget(colour_ondApplication& a) {
    // Each pointer is cleared once its block is freed, so a second call on the same instance does
    // nothing.
    for (std::uint16_t** name : {&a.long_name, &a.short_name, &a.extra_name, &a.provider}) {
        if (*name) os_block_dealloc(*name);
        *name = nullptr;
    }
}

struct ColourOnd : ::testing::Test {
    // Must start zeroed: SetUp frees the four names before ooc_new has ever run on this memory.
    colour_ondApplication app{};
    void SetUp() override {
        // Tests with several cases call SetUp again without TearDown, so the names of the case
        // before are freed here. The two lines are globals and are emptied below, lest old text
        // pass for a new result.
        Forget(app);
        colour_ond_ports_use(&kPorts);
        g_sent.clear();
        g_ui.clear();
        g_language = 1;
        std::memset(colour_ond_line_a, 0, sizeof colour_ond_line_a);
        std::memset(colour_ond_line_b, 0, sizeof colour_ond_line_b);
    }
    void TearDown() override {
        Forget(app);
        colour_ond_ports_use(nullptr);
    }
    void In(std::uint16_t key, const Bytes& bytes) {
        // The application gets an allocated message of its own, as from a server. The key's high
        // byte is the server's resource and its low byte the message id: 0x4306 is resource 67, id
        // 6.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(&app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    // The start: each request answered as the script says.
    void Boot(const Script& s) {
        // The answers must come in this order, since the application waits for one at a time. An
        // answer's id is its request's plus one: request 25 is answered by 0x1A, request 19 by
        // 0x14. The provider's answer is fed only when the service table's last byte made the
        // application ask for it.
        ooc_new(&kClass, &app, COLOUR_OND_APP_OBJECT, 0);
        ooc_send0(&app, CL_START);
        In(0x091A, {0, 0x1A, 0, 0, 0x00, 0xF1, 0x10, 0});
        In(0x0914, {0, 0x14, 0x50, static_cast<std::uint8_t>(s.provider.empty() ? 0 : 1)});
        if (!s.provider.empty()) In(0x0922, ProviderAnswer(s.provider, s.condition));
        In(0x4306, s.option);
        In(0x0A01, s.names);
    }
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const Sent& s : g_sent) {
            // This request carries a text pointer, whose bytes are no fixed value to compare, so
            // it is written out field by field. The others are listed as decimal bytes, in which
            // an item is two numbers: 6 96 is 6 * 256 + 96 = 1632.
            if (s.resource == MENU_SERVER_RESOURCE && s.bytes.size() == sizeof(MENU_ITEM_VALUE_REQ) &&
                s.bytes[1] == MENU_REQ_ITEM_VALUE) {
                MENU_ITEM_VALUE_REQ m;
                std::memcpy(&m, s.bytes.data(), sizeof m);
                const auto* text = reinterpret_cast<const ucs2_char*>(m.value);
                out.push_back("24: value of " + std::to_string(m.item[0] << 8 | m.item[1]) + " slot " +
                              std::to_string(m.slot) + " text " + std::to_string(text - TEXT_ID(0)) + " type " +
                              std::to_string(m.value_type));
                continue;
            }
            std::string line = std::to_string(s.resource) + ":";
            for (std::uint8_t b : s.bytes) line += " " + std::to_string(b);
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(ColourOnd, StartReadsHomeServicesOptionAndNamesThenShowsTheNetworkName) {
    Boot({});
    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "9: 0 25 47 0",                                      // home network
                              "9: 0 19 19 0",                                      // service table
                              "67: 0 5 0 0 0 231 0 0 249 0 0 8 255 255 0 0",       // option 231
                              "24: value of 1632 slot 2 text 918 type 1",
                              "24: 0 12 6 98 6 96 0 0",                            // current choice 1634
                              "10: 0 0",                                           // operator names
                              "24: 0 5 6 96 36",                                   // item 1632 hidden
                          }));
    EXPECT_EQ(g_ui, (std::vector<std::string>{"remove 106", "show 100"}));
    EXPECT_EQ(Text(colour_ond_line_a), "Test Network");
    EXPECT_EQ(colour_ond_logo.flag, 0xFFFF);
    EXPECT_EQ(app.wait, COLOUR_OND_IDLE);
    // With the provider name the SIM is asked for it before the option.
    g_sent.clear();
    colour_ondApplication second{};
    ooc_new(&kClass, &second, COLOUR_OND_APP_OBJECT, 0);
    ooc_send0(&second, CL_START);
    // In sends to app, so the started second instance is moved there. The first one's names go to
    // second and are freed at once, because TearDown looks only at app.
    std::swap(app, second);
    Forget(second);
    In(0x091A, {0, 0x1A, 0, 0, 0x00, 0xF1, 0x10, 0});
    In(0x0914, {0, 0x14, 0x50, 1});
    ASSERT_EQ(Requests().back(), "9: 0 33 44 0");
}

// The home network answer while the SIM's card is not ready: too short for
// the code, which stays unknown (a stored logo does not match it); the start
// goes on to the service table, answered not ready too, and on.
TEST_F(ColourOnd, ANotReadyHomeNetworkAnswerLeavesTheCodeUnknownAndTheStartGoesOn) {
    ooc_new(&kClass, &app, COLOUR_OND_APP_OBJECT, 0);
    ooc_send0(&app, CL_START);
    // Six bytes end at byte 5, while the code takes bytes 4 to 6. The unknown code is FF FF FF
    // with the second byte's high nibble F turned to 0, hence FF 0F FF.
    In(0x091A, {0, 0x1A, 0x2F, 0xFB, 1, 1});
    EXPECT_EQ(Bytes(app.home, app.home + 3), (Bytes{0xFF, 0x0F, 0xFF}));
    ASSERT_EQ(Requests().back(), "9: 0 19 19 0");
    In(0x0914, {0, 0x14, 0x13, 0xFB, 1, 1});
    ASSERT_EQ(Requests().back(), "67: 0 5 0 0 0 231 0 0 249 0 0 8 255 255 0 0");
    // This logo would match the home network that Boot sends, so only the unknown code keeps it
    // away.
    In(0x4306, OptionAnswer(0, 0x1234, 0, {0x00, 0x01, 0x10}));
    In(0x0A01, Names(0x01, 0, {RegEntry(0), NameEntry(1, "Test Network")}));
    EXPECT_EQ(Text(colour_ond_line_a), "Test Network");
    EXPECT_EQ(colour_ond_logo.flag, 0xFFFF) << "the stored logo's network is not the unknown one";
    EXPECT_EQ(app.wait, COLOUR_OND_IDLE);
}

// The name-line rules 1 to 5 with the indications they lead to.
TEST_F(ColourOnd, NameLineRules) {
    struct Case {
        const char* what;
        std::string provider;
        std::uint8_t condition;
        std::uint8_t language;
        std::vector<Bytes> entries;
        std::string a, b;
        std::vector<std::string> ui;
    };
    // The short name is taken for language 22, not for language 1. With condition 0 the
    // registration status decides: 0 leaves the provider alone on line A, 1 puts the network on A
    // and the provider on B. Line B's indication comes before line A's, except when there is
    // nothing to show.
    const Case cases[] = {
        {"long name", "", 0, 1, {RegEntry(0, "Long Net")}, "Long Net", "", {"remove 106", "show 100"}},
        {"short name, language 1", "", 0, 1, {RegEntry(0, "Long Net", "LN")}, "Long Net", "",
         {"remove 106", "show 100"}},
        {"short name, language 22", "", 0, 22, {RegEntry(0, "Long Net", "LN")}, "LN", "",
         {"remove 106", "show 100"}},
        {"provider, condition 1", "Prov", 1, 1, {RegEntry(0, "Long Net")}, "Long Net", "Prov",
         {"show 106", "show 100"}},
        {"provider, condition 0, status 0", "Prov", 0, 1, {RegEntry(0, "Long Net")}, "Prov", "",
         {"remove 106", "show 100"}},
        {"provider, condition 0, status 1", "Prov", 0, 1, {RegEntry(1, "Long Net")}, "Long Net", "Prov",
         {"show 106", "show 100"}},
        {"additional name", "", 0, 1, {RegEntry(0, "Long Net"), NameEntry(0, "Extra")}, "Extra", "",
         {"remove 106", "show 100"}},
        {"status 1 name before status 0", "", 0, 1, {NameEntry(1, "First"), NameEntry(0, "Second")}, "First", "",
         {"remove 106", "show 100"}},
        {"status 0 names: the last", "", 0, 1, {NameEntry(0, "First"), NameEntry(0, "Second")}, "Second", "",
         {"remove 106", "show 100"}},
        {"nothing", "", 0, 1, {RegEntry(0)}, "", "", {"remove 100", "remove 106"}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Has to follow SetUp, which puts the language back to 1.
        g_language = c.language;
        Script s;
        s.provider = c.provider;
        s.condition = c.condition;
        s.names = Names(0x01, 0, c.entries);
        Boot(s);
        EXPECT_EQ(Text(colour_ond_line_a), c.a) << c.what;
        EXPECT_EQ(Text(colour_ond_line_b), c.b) << c.what;
        EXPECT_EQ(g_ui, c.ui) << c.what;
    }
}

TEST_F(ColourOnd, LogoShownOnlyForTheHomeNetworkAndWithoutAnAdditionalName) {
    Script s;
    s.option = OptionAnswer(0, 0x1234, 0);
    s.names = Names(0x01, 0, {RegEntry(0, "Long Net")});
    Boot(s);
    // Both lines are taken away before the logo appears, so the two are not on the screen
    // together.
    EXPECT_EQ(g_ui, (std::vector<std::string>{"remove 106", "remove 100", "show 102"}));
    EXPECT_EQ(colour_ond_logo.value, 0x1234u);
    EXPECT_EQ(colour_ond_logo.flag, 1);
    EXPECT_EQ(Requests().back(), "24: 0 5 6 96 0");

    SetUp();
    // An additional name wins over a logo that is on and matches.
    s.names = Names(0x01, 0, {RegEntry(0, "Long Net"), NameEntry(1, "Extra")});
    Boot(s);
    EXPECT_EQ(g_ui, (std::vector<std::string>{"remove 106", "show 100"}));
    EXPECT_EQ(Text(colour_ond_line_a), "Extra");

    // Stored for another network: hidden item, no logo, choosing 1632 tells so.
    SetUp();
    s.option = OptionAnswer(0, 0x1234, 0, {0x42, 0x04, 0x10});
    s.names = Names(0x01, 0, {RegEntry(0, "Long Net")});
    Boot(s);
    EXPECT_EQ(g_ui, (std::vector<std::string>{"remove 106", "show 100"}));
    EXPECT_EQ(colour_ond_logo.flag, 0xFFFF);
    EXPECT_EQ(Requests().back(), "24: 0 5 6 96 36");
    g_ui.clear();
    // Bytes 2 and 3 are the item, 0x0660 = 1632, and 3 in byte 4 marks the selection.
    In(0x1800, {0, 0, 0x06, 0x60, 3});
    EXPECT_EQ(g_ui, (std::vector<std::string>{"note 916"}));
    // Not a selection (byte 4 other than 3): nothing.
    g_ui.clear();
    In(0x1800, {0, 0, 0x06, 0x60, 2});
    EXPECT_TRUE(g_ui.empty());
}

TEST_F(ColourOnd, ChoosingLogoOnWritesTheOptionAndConfirms) {
    Script s;
    s.option = OptionAnswer(0, 0x01020304, 0xFF);
    Boot(s);
    g_sent.clear();
    g_ui.clear();
    In(0x1800, {0, 0, 0x06, 0x61, 3});
    EXPECT_EQ(g_ui, (std::vector<std::string>{"note 914"}));
    // The record written has the layout of the answer read: picture 1 2 3 4, on/off byte 0, code 0
    // 1 16. The note and the menu's new values come without waiting for an answer to the write.
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"67: 0 7 0 0 0 231 0 0 249 0 0 4 255 255 0 0 1 2 3 4 0 0 1 16 0 0 0 0",
                                        "24: value of 1632 slot 2 text 919 type 1", "24: 0 12 6 97 6 96 0 0"}));
    g_ui.clear();
    In(0x1800, {0, 0, 0x06, 0x62, 3});
    EXPECT_EQ(g_ui, (std::vector<std::string>{"note 915"}));
    EXPECT_EQ(app.on_off, 0xFF);
}

TEST_F(ColourOnd, NameIndicationsWhileIdle) {
    Boot({});
    g_ui.clear();
    // Not registered: the lines go.
    In(0x0A02, Names(0x02, 0, {RegEntry(8)}));
    // Only line A goes, as line B was not up after this start.
    EXPECT_EQ(g_ui, (std::vector<std::string>{"remove 100"}));
    EXPECT_EQ(app.wait, COLOUR_OND_IDLE);
    g_ui.clear();
    In(0x0A02, Names(0x02, 0, {RegEntry(0), NameEntry(1, "Other Net")}));
    EXPECT_EQ(g_ui, (std::vector<std::string>{"remove 106", "show 100"}));
    EXPECT_EQ(Text(colour_ond_line_a), "Other Net");
    // While the display state's byte 41 is set the indication is ignored.
    Bytes display(COLOUR_OND_DISPLAY_BYTES, 0);
    display[1] = 0x54;
    display[41] = 1;
    In(0x0E54, display);
    // Cleared after the display message, so that what is recorded next can come only from the
    // indication.
    g_ui.clear();
    In(0x0A02, Names(0x02, 0, {RegEntry(8)}));
    EXPECT_TRUE(g_ui.empty());
    // A language change shows the names again.
    display[41] = 0;
    // Byte 41 is cleared first. The language change then brings line A back with no further
    // message from the network server.
    In(0x0E54, display);
    In(0x7A01, {0, 1, 6});
    EXPECT_EQ(g_ui, (std::vector<std::string>{"remove 106", "show 100"}));
}

// Entries and names are read only within their entry and the payload.
TEST_F(ColourOnd, MalformedNamesStayInsideTheirEntries) {
    struct Case {
        const char* what;
        Bytes names;
        std::string a;
    };
    Bytes passing = NameEntry(1, "Test Network");
    // The entry is 32 bytes long and the last in the payload, so a length of 36 reaches 4 bytes
    // beyond the end.
    passing[1] = static_cast<std::uint8_t>(passing.size() + 4);  // past the payload
    Bytes long_count = NameEntry(1, "Test");
    // "Test" makes a 16-byte entry with 10 bytes after its head, room for 5 characters; 40 would
    // need 80 bytes.
    long_count[5] = 40;  // more characters than the entry holds
    Bytes zero = NameEntry(1, "Test");
    // A walk stepping by this length would stay on the same entry for ever. It has to stop
    // instead, so "After" is not reached.
    zero[1] = 0;
    const Case cases[] = {
        {"entry past the payload", Names(0x01, 0, {RegEntry(0, "Long"), passing}), "Long"},
        {"count past the entry", Names(0x01, 0, {RegEntry(0, "Long"), long_count}), "Long"},
        {"zero length ends the walk", Names(0x01, 0, {RegEntry(0, "Long"), zero, NameEntry(1, "After")}), "Long"},
        {"answer with a failure", Names(0x01, 1, {RegEntry(0, "Long")}), ""},
    };
    // In the first three cases the long name read before the bad entry is kept and shown; a failed
    // answer gives no name at all.
    for (const Case& c : cases) {
        SetUp();
        Script s;
        s.names = c.names;
        Boot(s);
        EXPECT_EQ(Text(colour_ond_line_a), c.a) << c.what;
    }
}

}  // namespace

}  // namespace colour_ond_test
