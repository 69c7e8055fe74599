// The advice of charge application on a running UI task (the common
// dialogs' harness): recorders in the places of the menu server, the UI
// services and the charge server (resource 7), which each case answers as
// the server would; the harness's settings store (its stand-in) keeps the
// number format; the real panel server opens the entry panels, whose
// notifications the cases send as the panels do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "aoc_appl.h"
#include "aoc_server.h"
#include "blank_app.h"
#include "dialog_frame.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "ui_services.h"

namespace {

using namespace dialog_test;
namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;

// These numbers index the recorder's slots: the same value goes to rec::Register, rec::Object and
// rec::Messages. The charge server tests below add slots 3 and 4, so a new slot here must not take
// those numbers.
enum Slot { kMenu, kAoc, kCall };
constexpr std::uint16_t kAocObject = 0xEA, kCallObject = 0x30;

aoc_applApplication* App() { return aoc_appl_get(); }

// Puts the three recorders in place unless the menu recorder is already registered, so a case may
// call Make several times. It has to run in the UI task, because the routes are set to whichever
// task is running. A failed ASSERT here leaves only this function; Make looks for that itself.
void Recorders() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[kAocObject] = routes[kCallObject] = routes[AOC_APPL_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(nullptr, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, AOC_APPL_RES_MENU), 0);
    ASSERT_NE(rec::Register(kAoc, kAocObject, AOC_APPL_RES_SERVER), 0);
    ASSERT_NE(rec::Register(kCall, kCallObject, 0), 0);
}

// Sends `b` to the application as if it came from the object in `slot`. The bytes are the whole
// message: transaction, message id, then the message's own fields.
void ToApp(Slot slot, std::uint8_t resource, const Bytes& b) {
    InUi([&] { rec::SendFrom(rec::Object(slot), resource, AOC_APPL_OBJECT, b); });
}
void Answer(const Bytes& b) { ToApp(kAoc, AOC_APPL_RES_SERVER, b); }

// Byte 1 of a payload is the message id. The size is checked first, so an empty or one-byte
// payload is skipped instead of being read past its end.
std::vector<Bytes> Got(Slot slot, std::uint8_t id) {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(slot))
        if (m.payload.size() >= 2 && m.payload[1] == id) out.push_back(m.payload);
    return out;
}
std::vector<Bytes> ToServer() {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kAoc)) out.push_back(m.payload);
    return out;
}
// The first four bytes of each request to the server.
std::vector<Bytes> ServerHeads() {
    std::vector<Bytes> out;
    // A request shorter than four bytes is kept at its own length; taking four bytes regardless
    // would read past its end.
    for (const Bytes& b : ToServer()) out.emplace_back(b.begin(), b.begin() + std::min<std::size_t>(4, b.size()));
    return out;
}

// ---- The server's records ----

Bytes Text(const std::u16string& t) {
    Bytes b;
    // High byte first and no terminator: u"12" becomes 00 31 00 32.
    for (char16_t c : t) b.push_back(static_cast<std::uint8_t>(c >> 8)), b.push_back(static_cast<std::uint8_t>(c));
    return b;
}
// Adds n % 4 zero bytes, which reaches a multiple of four only for an even n. UCS-2 text has an
// even byte count: the 6 bytes of "EUR" get 2 zeros and make 8, the 4 bytes of "12" get none.
void Pad(Bytes& b, std::size_t n) { b.insert(b.end(), n % 4, 0); }
Bytes Sb(std::uint8_t id, const std::u16string& t) {
    const Bytes text = Text(t);
    // The length in byte 2 counts the text's bytes without the padding. Sb(0x21, u"12") is 21 00
    // 04 00 00 31 00 32, eight bytes in all.
    Bytes b{id, 0, static_cast<std::uint8_t>(text.size()), 0};
    b.insert(b.end(), text.begin(), text.end());
    Pad(b, text.size());
    return b;
}
Bytes Tariff(const std::u16string& currency, const std::u16string& price) {
    const Bytes c = Text(currency), p = Text(price);
    // This block holds two texts, so bytes 2 and 3 each carry a length. Both texts are padded on
    // their own, which puts the price on a four-byte boundary: "EUR" and "1.50" give 4 + (6 + 2) +
    // 8 = 20 bytes.
    Bytes b{0x23, 0, static_cast<std::uint8_t>(c.size()), static_cast<std::uint8_t>(p.size())};
    b.insert(b.end(), c.begin(), c.end());
    Pad(b, c.size());
    b.insert(b.end(), p.begin(), p.end());
    Pad(b, p.size());
    return b;
}
// Expects a head of three bytes and adds the number of sub-blocks as the fourth, so the first
// sub-block starts at offset 4. ValuesReadWithinTheMessage counts on that offset.
Bytes WithSbs(Bytes head, const std::vector<Bytes>& sbs) {
    head.push_back(static_cast<std::uint8_t>(sbs.size()));
    for (const Bytes& s : sbs) head.insert(head.end(), s.begin(), s.end());
    return head;
}
// Transaction 20 is the one the application uses in its value reads, {20, 0x01, ...}; the answer
// has to carry the same number.
Bytes Values(const std::vector<Bytes>& sbs) { return WithSbs({20, 0x14, 0}, sbs); }
// The indication is not an answer to a request, so its transaction is 0. Without sub-blocks it
// only reports the code, and the count byte is 0.
Bytes Change(std::uint8_t code, const std::vector<Bytes>& sbs = {}) { return WithSbs({0, 0x19, code}, sbs); }
// Eight bytes: the failure flag is byte 3 and the cause byte 7. The ids used with it are 0x15 for
// clearing, 0x16 and 0x17 for the limit and currency status and 0x18 for a write.
Bytes Status(std::uint8_t transaction, std::uint8_t id, bool failed, std::uint8_t cause = 0) {
    return {transaction, id, 0, static_cast<std::uint8_t>(failed ? 1 : 0), 0, 0, 0, cause};
}

// Units: meter 12, last call 5, no limit.
std::vector<Bytes> UnitValues() { return {Sb(0x21, u"12"), Sb(0x20, u"5"), Sb(0x22, u"0"), Sb(0x24, u"12")}; }
// Currency: the price 1.50 EUR, a limit of 30.
std::vector<Bytes> CurrencyValues(const std::u16string& limit = u"EUR 30") {
    // The tariff sub-block is what sets this apart from UnitValues: with it the application takes
    // the costs as currency, without it as units. The limit is a parameter so that a case can
    // answer with the limit it has just written.
    return {Sb(0x21, u"EUR 18"), Sb(0x20, u"EUR 7.5"), Sb(0x22, limit), Tariff(u"EUR", u"1.50"), Sb(0x24, u"EUR 12")};
}

// ---- The menu server's requests ----

struct ItemText {
    std::uint16_t item;
    std::uint8_t line;
    std::u16string text;  // the text, or "#N" for text id N
    bool operator==(const ItemText&) const = default;
};
// The word is either a text id in the form of a pointer or the address of a terminated text, so
// the id test must come before anything is read through it. A real text is read when the check
// runs, not when the request was sent, and so must still exist then.
std::u16string Named(OocWord v) {
    const auto* t = reinterpret_cast<const ucs2_char*>(v);
    if (!t) return u"(null)";
    if (text_is_id(t)) {
        const std::string n = "#" + std::to_string(t - TEXT_ID(0));
        return std::u16string(n.begin(), n.end());
    }
    return std::u16string(t, t + ucs2_strlen(t));
}
std::vector<ItemText> ItemTexts() {
    std::vector<ItemText> out;
    for (const Bytes& b : Got(kMenu, MENU_REQ_ITEM_VALUE)) {
        // A request too short to hold the whole structure is left out, since the copy below reads
        // at the offset of `value`.
        if (b.size() < sizeof(MENU_ITEM_VALUE_REQ)) continue;
        OocWord v = 0;
        // The payload is a plain byte buffer with no promise of alignment for an OocWord, hence
        // the copy instead of a cast. This word is in the machine's own order, while the item
        // number in bytes 2 and 3 has its high byte first.
        std::memcpy(&v, b.data() + offsetof(MENU_ITEM_VALUE_REQ, value), sizeof v);
        out.push_back({static_cast<std::uint16_t>(b[2] << 8 | b[3]), b[4], Named(v)});
    }
    return out;
}
// The items the application asked the menu server to show, in order, taken from its requests with
// id 0x04. Repeats are kept, so the comparisons also catch an item shown twice.
std::vector<std::uint16_t> Shown() {
    std::vector<std::uint16_t> out;
    for (const Bytes& b : Got(kMenu, 0x04)) out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
    return out;
}
// Gives the form Named uses for a text id, so expected and recorded texts compare as strings:
// Id(2186) is u"#2186".
std::u16string Id(std::uint16_t n) {
    const std::string s = "#" + std::to_string(n);
    return std::u16string(s.begin(), s.end());
}
// The menu server's message 0x00, an item chosen. The item number goes high byte first in bytes 2
// and 3 and the kind in byte 4.
void Select(std::uint16_t item, std::uint8_t kind = 2) {
    ToApp(kMenu, AOC_APPL_RES_MENU, {0, 0x00, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), kind, 0});
}
// The menu server's message 0x02, an item left. How it was left is in byte 5, where Select has a
// 0, and byte 4 stays 0.
void MenuLeft(std::uint16_t item, std::uint8_t how) {
    ToApp(kMenu, AOC_APPL_RES_MENU, {0, 0x02, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 0, how});
}

// ---- The UI services ----

std::uint16_t Code(const PANEL_MSG_SERVICE& m) { return static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]); }
// The soft indication requests: "add", "value" or "remove" and the
// definition's first item.
std::vector<std::string> SoftInds() {
    std::vector<std::string> out;
    for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS)) {
        // Only the add and value codes are tested for; a request with some other code is listed as
        // "remove".
        const char* what = Code(m) == SOFTIND_ADD ? "add" : Code(m) == SOFTIND_SET_VALUE ? "value" : "remove";
        // The definition is recognised by its address, so the request must point at the very
        // object soft_ind_definition returns. One that is neither of the two appears as "?" and
        // fails the comparison instead of dropping out.
        const std::string item = m.a1 == ooc_ptr(soft_ind_definition(0x78))   ? "78"
                                 : m.a1 == ooc_ptr(soft_ind_definition(0x9C)) ? "9C"
                                                                               : "?";
        out.push_back(std::string(what) + " " + item);
    }
    return out;
}
struct NoteSeen {
    // Compared by address: a case names the note's definition itself, as in &NOTE_PLAIN, and an
    // equal copy would not match.
    const void* definition;
    std::uint16_t text;
    bool operator==(const NoteSeen&) const = default;
};
std::vector<NoteSeen> Notes() {
    std::vector<NoteSeen> out;
    for (const rec::Note& n : rec::Notes()) out.push_back({n.definition, static_cast<std::uint16_t>(n.text)});
    return out;
}

// ---- Start ----

void Make() {
    InUi([] {
        Recorders();
        // An ASSERT that fails in Recorders returns from Recorders alone. Without this line the
        // application would be made with recorders missing.
        if (testing::Test::HasFatalFailure()) return;
        // Cleared before the application exists, so that the requests it sends while it is made
        // and started are still recorded for the case to check.
        rec::Clear();
        aoc_applApplication_create(AOC_APPL_OBJECT);
        ooc_send0(aoc_appl_get(), CL_START);
    });
}
// Takes down the application only. The recorders are left as they are, and Recorders accepts
// finding them at the next Make.
void Finish() {
    InUi([] { aoc_appl_destroy(); });
}

// Made, started and read: the server has values (`values` in the read).
void Started(const std::vector<Bytes>& values) {
    // The three answers take the application through AOC_ST_READ_ALL and AOC_ST_FULL_READ to
    // AOC_ST_MAIN. They must come in this order, since each one answers the request the one before
    // it set off.
    Make();
    Answer({1, 0x1D, 16, 26});
    Answer({0, 0x1A, 0});
    Answer(Values(values));
    ASSERT_EQ(App()->state, AOC_ST_MAIN);
    // From here the case sees only what it causes itself. This is why its lists of requests can be
    // compared whole, without those of the start.
    rec::Clear();
}

// The start: the start answer with 28 ends it; otherwise everything is
// read and the read-all indication's byte 2 decides whether the call
// costs (item 51) are shown.
void StartAndFullRead() {
    {
        SCOPED_TRACE("no values on the card");
        Make();
        // The only request so far. The full read waits for the answer, as the two later requests
        // in the cases below show.
        EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{1, 0x07, 0, 0}}));
        Answer({1, 0x1D, 28, 0});
        EXPECT_EQ(App()->state, AOC_ST_IDLE);
        EXPECT_EQ(ServerHeads().size(), 1u) << "nothing more after 28";
        EXPECT_TRUE(rec::Messages(kMenu).empty());
        Select(AOC_ITEM_LIMIT);
        EXPECT_EQ(ServerHeads().size(), 1u) << "the menus are not served";
        Finish();
    }
    struct Case {
        const char* name;
        std::uint8_t read_all;
        std::vector<Bytes> values;
        // Whether request 0x05 for item 51 is expected. It follows `read_all`: 0 shows the item, 1
        // does not.
        bool show_51;
        std::vector<ItemText> texts;
        std::vector<std::string> soft;
        std::u16string limit, currency, price;
    };
    // Item 86 gets text 1829 for units and 1828 for currency, and items 101 and 102 change their
    // labels with it. Item 84 is written only in the currency case. A limit of "0" removes the
    // soft indicators just as no limit does, and "EUR 30" adds them. The third case has a single
    // sub-block with an empty text and still expects the unit labels, with empty amounts.
    const Case cases[] = {
        {"units",
         0,
         UnitValues(),
         true,
         {{86, 1, Id(1829)}, {101, 0, Id(2186)}, {101, 1, u"5"}, {102, 0, Id(1474)}, {102, 1, u"12"}},
         {"remove 78", "remove 9C"},
         u"0", u"", u""},
        {"currency with a limit",
         0,
         CurrencyValues(),
         true,
         {{86, 1, Id(1828)},
          {84, 1, Id(2193)},
          {101, 0, Id(2184)},
          {101, 1, u"EUR 7.5"},
          {102, 0, Id(1472)},
          {102, 1, u"EUR 18"}},
         {"add 78", "add 9C", "value 78", "value 9C", "add 78", "add 9C", "value 78", "value 9C"},
         u"EUR 30", u"EUR", u"1.50"},
        {"no values, read-all failed",
         1,
         {{0x25, 0, 0, 0}},
         false,
         {{101, 0, Id(2186)}, {101, 1, u""}, {102, 0, Id(1474)}, {102, 1, u""}},
         {"remove 78", "remove 9C"},
         u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        Answer({1, 0x1D, 16, 26});
        EXPECT_EQ(App()->state, AOC_ST_READ_ALL);
        Answer({0, 0x1A, c.read_all});
        EXPECT_EQ(App()->state, AOC_ST_FULL_READ);
        // Nothing was cleared since Make, so this is the whole sequence: the start, the read-all
        // request sent on the start answer, and the value read sent on the read-all indication. A
        // read-all that failed does not stop the value read.
        EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{1, 0x07, 0, 0}, {1, 0x06, 0, 0}, {20, 0x01, 0x9F, 0}}));
        EXPECT_EQ(Got(kMenu, 0x05), c.show_51 ? (std::vector<Bytes>{{0, 0x05, 0, 51, 0, 0, 0, 0}}) : std::vector<Bytes>{});
        Answer(Values(c.values));
        EXPECT_EQ(App()->state, AOC_ST_MAIN);
        EXPECT_EQ(App()->menu_mode, AOC_MODE_MAIN);
        EXPECT_EQ(ItemTexts(), c.texts);
        EXPECT_EQ(SoftInds(), c.soft);
        // The limit is kept as it was sent, with its currency in front, while the tariff is split
        // into a currency and a price.
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_LIMIT), c.limit);
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_CURRENCY), c.currency);
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_PRICE), c.price);
        Finish();
    }
}

// Values from outside are read within the message: a sub-block longer than
// what is left, or of an unknown id, ends the reading; short messages are
// dropped.
void ValuesReadWithinTheMessage() {
    Make();
    Answer({1, 0x1D, 16, 26});
    Answer({0, 0x1A, 0});
    Bytes cut = Values({Sb(0x21, u"12"), Sb(0x20, u"5")});
    // The offset is the 4-byte head, the 8 bytes of Sb(0x21, u"12") and 2 more to the length byte
    // of the next sub-block. That block really has only 4 bytes after its own head.
    cut[4 + 8 + 2] = 60;  // the second sub-block claims 60 bytes
    Answer(cut);
    // What was read before the bad sub-block is kept; the message is not thrown away as a whole.
    EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_METER), u"12");
    EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_LAST_CALL), u"");
    Finish();

    Make();
    Answer({1, 0x1D, 16, 26});
    Answer({0, 0x1A, 0});
    // The sub-block 0x30 has a correct length of 4, so it could be stepped over. The case pins
    // down that reading stops there all the same and the valid 0x20 behind it is not taken.
    Answer(Values({Sb(0x21, u"12"), {0x30, 0, 4, 0, 0, '9', 0, '9'}, Sb(0x20, u"5")}));
    EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_METER), u"12");
    EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_LAST_CALL), u"") << "read past an unknown sub-block";
    Finish();

    Make();
    // Two bytes only, so the fields behind the id are missing. Had it been taken as the start
    // answer, the full one after it would have arrived in the wrong state.
    Answer({1, 0x1D});
    Answer({1, 0x1D, 16, 26});
    EXPECT_EQ(App()->state, AOC_ST_READ_ALL) << "the short answer was dropped, the next taken";
    Finish();
}

// The limit and currency status answers that failed, by cause.
void CauseMapping() {
    struct Case {
        std::uint8_t cause;
        std::vector<NoteSeen> notes;
        bool menu_leave;  // request 0x06 in place of the item
        // The same request is sent again and the application stays in its waiting state, with
        // nothing said to the menu server.
        bool retry;
    };
    const Case cases[] = {
        {0x36, {}, false, false},
        {0x3F, {{&NOTE_WARNING, 2387}}, false, false},
        {0x3C, {{&NOTE_NOTICE, 1672}}, false, false},
        {0x11, {{&NOTE_PLAIN, 2316}}, false, false},
        {0x3E, {}, true, false},
        {0x40, {}, false, true},
    };
    // What differs between the two guarded menus: the item chosen, the status request it sends,
    // the id of its answer and the state in between. The cause table holds for both, so it is run
    // once for each.
    struct Menu {
        std::uint16_t item;
        std::uint8_t request, answer, waiting;
    };
    for (const Menu menu : {Menu{AOC_ITEM_LIMIT, 0x03, 0x16, AOC_ST_LIMIT_STATUS},
                            Menu{AOC_ITEM_SHOW_IN, 0x04, 0x17, AOC_ST_CURRENCY_STATUS}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("item " + std::to_string(menu.item) + " cause " + std::to_string(c.cause));
            Started(UnitValues());
            Select(menu.item);
            EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{1, menu.request, 0, 0}}));
            EXPECT_EQ(App()->state, menu.waiting);
            // The first status request is dropped here, so that one found after the answer can
            // only be the retry.
            rec::Clear();
            Answer(Status(1, menu.answer, true, c.cause));
            EXPECT_EQ(Notes(), c.notes);
            if (c.retry) {
                EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{1, menu.request, 0, 0}}));
                EXPECT_EQ(App()->state, menu.waiting);
                EXPECT_TRUE(rec::Messages(kMenu).empty());
            } else {
                EXPECT_TRUE(ToServer().empty());
                EXPECT_EQ(App()->state, AOC_ST_MAIN);
                // The menu server gets one of the two: request 0x06 for cause 0x3E, otherwise
                // request 0x04 with the item that was chosen, which puts the user back on it.
                EXPECT_EQ(Got(kMenu, 0x06).size(), c.menu_leave ? 1u : 0u);
                EXPECT_EQ(Shown(), c.menu_leave ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{menu.item});
            }
            Finish();
        }
    }
    {
        SCOPED_TRACE("granted");
        Started(CurrencyValues());
        Select(AOC_ITEM_LIMIT);
        Answer(Status(1, 0x16, false));
        // Which item the limit menu opens on tells the present setting. Here the limit is "EUR
        // 30"; with a limit of 0, as in WithTheChargeServer, it opens on AOC_ITEM_LIMIT_OFF.
        EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{AOC_ITEM_LIMIT_ON})) << "the limit is set";
        EXPECT_EQ(App()->state, AOC_ST_LIMIT_MENU);
        EXPECT_EQ(App()->menu_mode, AOC_MODE_LIMIT);
        Finish();
        Started(UnitValues());
        Select(AOC_ITEM_SHOW_IN);
        Answer(Status(1, 0x17, false));
        EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{AOC_ITEM_UNITS})) << "costs in units";
        EXPECT_EQ(App()->state, AOC_ST_SHOW_IN_MENU);
        Finish();
    }
}

// ---- The editors ----

bool EditorOpen(std::uint8_t editor) {
    // An editor opens over several messages, so this waits instead of checking once. The panel
    // must be the right one, be open and have been sent commands. The commands are a running list:
    // clear it before an editor is to open again, or the old ones satisfy the last condition.
    return SettleUntil([editor] {
        return App()->panel_id == editor && App()->panel_state == SM_PANEL_OPEN_REPLACEABLE &&
               !aoc_appl_panel_commands().empty();
    });
}
void Notify(std::uint16_t code, const std::u16string& text = u"") {
    InUi([&] {
        // The length passed on counts the units without the terminator added here. The buffer is
        // gone when the lambda ends, so a later AOC_NTF_OK has to work on the text the application
        // kept for itself.
        std::vector<ucs2_char> t(text.begin(), text.end());
        t.push_back(0);
        ooc_send(App(), PANELAPP_NOTIFIED, code, ooc_ptr(t.data()), static_cast<OocWord>(text.size()));
    });
}
// The texts the application put into the panel, in order. The text that fills an editor when it
// opens is among them, so clear the commands first to see only the later ones.
std::vector<std::u16string> SentTexts() {
    std::vector<std::u16string> out;
    for (const AocPanelCommand& c : aoc_appl_panel_commands())
        if (c.code == AOC_CMD_TEXT) out.push_back(Named(c.value));
    return out;
}

// The limit menu granted and "set" chosen: the limit editor of `values`.
void LimitEditor(const std::vector<Bytes>& values, std::uint8_t editor) {
    Started(values);
    Select(AOC_ITEM_LIMIT);
    Answer(Status(1, 0x16, false));
    // Both clears come after the limit menu is open, so the commands and the request checked below
    // belong to the choice of AOC_ITEM_LIMIT_ON alone.
    InUi([] { aoc_appl_panel_commands_clear(); });
    rec::Clear();
    Select(AOC_ITEM_LIMIT_ON);
    // The blank screen covers the time until the values arrive; the editor opens only after they
    // are answered.
    EXPECT_NE(App()->blank, nullptr);
    EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{20, 0x01, 0x84, 0}}));
    Answer(Values(values));
    ASSERT_TRUE(EditorOpen(editor)) << "the limit editor never opened";
    // An editor's number is also the state in which the application waits for it, so one parameter
    // serves for both checks.
    EXPECT_EQ(App()->state, editor);
}

// In currency mode a limit below the price per unit is refused with note
// 2158 and the editor opens again; at the price and above it is written.
void LimitBelowThePriceRefused() {
    struct Case {
        std::u16string limit;
        bool refused;
    };
    // The price is 1.50. Both "1.5" and "1.50" have to pass, so the two are compared as amounts
    // and not as texts, and "0" gets no exception as a way to remove the limit.
    for (const Case& c : {Case{u"1.49", true}, Case{u"0", true}, Case{u"1.5", false}, Case{u"1.50", false},
                          Case{u"2", false}}) {
        SCOPED_TRACE(std::string(c.limit.begin(), c.limit.end()));
        LimitEditor(CurrencyValues(u"EUR 30"), AOC_EDITOR_LIMIT_CURRENCY);
        const std::vector<AocPanelCommand> first = aoc_appl_panel_commands();
        // Fatal, because the elements are read by index below.
        ASSERT_EQ(first.size(), 4u);
        EXPECT_EQ(first[0].code, AOC_CMD_PROMPT);
        EXPECT_EQ(Named(first[0].value), Id(1665));
        EXPECT_EQ(first[1].code, AOC_CMD_MAX_LENGTH);
        EXPECT_EQ(first[1].value, 12u);
        EXPECT_EQ(first[2].code, AOC_CMD_CLEAR_KEY);
        EXPECT_EQ(Named(first[3].value), u"30") << "the limit after its currency";
        rec::Clear();
        InUi([] { aoc_appl_panel_commands_clear(); });
        // The text comes first and OK carries none: OK acts on the last text reported.
        Notify(AOC_NTF_TEXT, c.limit);
        Notify(AOC_NTF_OK);
        if (c.refused) {
            EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_PLAIN, 2158}}));
            EXPECT_TRUE(ToServer().empty());
            EXPECT_TRUE(EditorOpen(AOC_EDITOR_LIMIT_CURRENCY)) << "the editor is not open again";
            EXPECT_EQ(App()->state, AOC_ST_LIMIT_CURRENCY_EDITOR);
        } else {
            EXPECT_TRUE(Notes().empty());
            // The write request is transaction 60, id 0x05, the field (3 is the limit) and the
            // byte count with the terminator: "1.5" gives 2 * 3 + 2 = 8. The text starts at byte 4
            // and the rest up to 66 bytes is zero.
            Bytes expect{60, 0x05, 3, static_cast<std::uint8_t>(2 * c.limit.size() + 2)};
            const Bytes text = Text(c.limit);
            expect.insert(expect.end(), text.begin(), text.end());
            expect.insert(expect.end(), {0, 0});
            expect.resize(66, 0);
            EXPECT_EQ(ToServer(), (std::vector<Bytes>{expect}));
            EXPECT_EQ(App()->state, AOC_ST_LIMIT_WRITTEN);
            Answer(Status(60, 0x18, false));
            // A successful write brings the note and closes the blank screen at once, but the
            // application goes back to the main menu only after the values have been read again.
            EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, 1663}}));
            EXPECT_EQ(App()->blank, nullptr);
            EXPECT_EQ(App()->state, AOC_ST_VALUES_AFTER_LIMIT);
            Answer(Values(CurrencyValues(u"EUR " + c.limit)));
            EXPECT_EQ(App()->state, AOC_ST_MAIN);
            EXPECT_EQ(Got(kMenu, 0x13).size(), 1u) << "the menu is closed";
        }
        Finish();
    }
}

// The write request has room for 29 units and the terminator in its
// 66 bytes: a longer text (the panel reports up to 30) is cut there.
void ALongTextIsCutToTheWriteRequest() {
    LimitEditor(UnitValues(), AOC_EDITOR_LIMIT_UNITS);
    rec::Clear();
    Notify(AOC_NTF_TEXT, std::u16string(30, u'9'));
    Notify(AOC_NTF_OK);
    const std::vector<Bytes> sent = ToServer();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 66u);
    // 2 * 29 + 2 = 60. The count must match the cut text and not the 30 units reported.
    EXPECT_EQ(sent[0][3], 60) << "29 units and the terminator";
    Bytes expect(66, 0);
    expect[0] = 60, expect[1] = 0x05, expect[2] = 3, expect[3] = 60;
    // Unit k takes bytes 4 + 2k and 5 + 2k, high byte first. The last digit is therefore at byte
    // 61 and the terminator at 62 and 63.
    for (unsigned k = 0; k < 29; ++k) expect[5 + 2 * k] = '9';
    EXPECT_EQ(sent[0], expect);
    Finish();
}

// The decimal key adds one separator, none to a text of 8 units (it is
// sent back as it is) and none to an empty price.
void TheDecimalKey() {
    struct Case {
        std::uint8_t editor;
        bool comma;
        std::u16string text;
        std::vector<std::u16string> sent;
        unsigned after_second;  // texts sent once the key is pressed again
    };
    // Seven units still have room for the separator and become eight; eight units come back
    // unchanged. On the second press "1234567." already has its separator and nothing is sent, so
    // the count stays 1. "12345678" still has none, so it is sent once more and the count is 2.
    const Case cases[] = {
        {AOC_EDITOR_LIMIT_UNITS, false, u"12", {u"12."}, 1},
        {AOC_EDITOR_LIMIT_UNITS, false, u"12.", {}, 0},
        {AOC_EDITOR_LIMIT_UNITS, false, u"1234567", {u"1234567."}, 1},
        {AOC_EDITOR_LIMIT_UNITS, false, u"12345678", {u"12345678"}, 2},
        {AOC_EDITOR_PRICE, false, u"3", {u"3."}, 1},
        {AOC_EDITOR_PRICE, true, u"3", {u"3,"}, 1},
        {AOC_EDITOR_PRICE, true, u"3,5", {}, 0},
        {AOC_EDITOR_PRICE, false, u"", {}, 0},
        {AOC_EDITOR_PRICE, false, u"1234567", {u"1234567."}, 1},
        {AOC_EDITOR_PRICE, false, u"12345678", {u"12345678"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.editor) + " " + std::string(c.text.begin(), c.text.end()) +
                     (c.comma ? " comma" : ""));
        if (c.editor == AOC_EDITOR_LIMIT_UNITS) {
            LimitEditor(UnitValues(), AOC_EDITOR_LIMIT_UNITS);
        } else {
            // The record's byte is 8 for the comma and 0 for the point. It has to be stored before
            // the editor opens, as `comma_separator` is expected to be set by then.
            settings_store_standin_item_set(AOC_APPL_RECORD_NUMBER_FORMAT, {static_cast<std::uint8_t>(c.comma ? 8 : 0)});
            Started(UnitValues());
            Select(AOC_ITEM_SHOW_IN);
            Answer(Status(1, 0x17, false));
            InUi([] { aoc_appl_panel_commands_clear(); });
            rec::Clear();
            Select(AOC_ITEM_CURRENCY);
            // The third byte chooses what is read: 0x88 for the price editor, 0x84 for the limit
            // editor and 0x9F for the full read.
            EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{20, 0x01, 0x88, 0}}));
            Answer(Values(CurrencyValues()));
            ASSERT_TRUE(EditorOpen(AOC_EDITOR_PRICE)) << "the price editor never opened";
            EXPECT_EQ(App()->comma_separator, c.comma ? 1 : 0);
        }
        // Removes the text that filled the editor on opening, which SentTexts would otherwise
        // count as an answer to the key.
        InUi([] { aoc_appl_panel_commands_clear(); });
        Notify(AOC_NTF_TEXT, c.text);
        Notify(AOC_NTF_DECIMAL);
        EXPECT_EQ(SentTexts(), c.sent);
        // No text is reported between the presses, so the second one shows that the application
        // put its own separator into the text it keeps.
        Notify(AOC_NTF_DECIMAL);
        EXPECT_EQ(SentTexts().size(), c.after_second) << "a second press adds nothing more";
        Finish();
        // The store outlives the application, so without the reset the number format of this case
        // would reach the next one.
        settings_store_standin_reset();
    }
}

// The price editor opened over the values of `values`.
void PriceEditor() {
    Started(UnitValues());
    Select(AOC_ITEM_SHOW_IN);
    Answer(Status(1, 0x17, false));
    Select(AOC_ITEM_CURRENCY);
    // The application started with units; these values bring the price of 1.50 and the limit of 30
    // that the price checks are made against.
    Answer(Values(CurrencyValues()));
    ASSERT_TRUE(EditorOpen(AOC_EDITOR_PRICE)) << "the price editor never opened";
    rec::Clear();
}

// A price of only zeros and separators, or with two separators, is
// refused when stored: note 2158, the values read again for the editor.
// A valid one goes on to the currency, then both are written.
void PriceStored() {
    struct Case {
        std::u16string price;
        bool refused;
    };
    for (const Case& c : {Case{u"0.00", true}, Case{u"0,0.", true}, Case{u"1.2.3", true}, Case{u"1,5,", true},
                          Case{u"0.05", false}, Case{u"2", false}}) {
        SCOPED_TRACE(std::string(c.price.begin(), c.price.end()));
        PriceEditor();
        InUi([] { aoc_appl_panel_commands_clear(); });
        // AOC_NTF_ACCEPT carries the price itself and stores it. The other way, AOC_NTF_TEXT
        // followed by AOC_NTF_OK, has its own checks in PriceCheckedOnOk.
        Notify(AOC_NTF_ACCEPT, c.price);
        if (c.refused) {
            EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_PLAIN, 2158}}));
            // Unlike a refusal on OK, this one asks the server for the values again, so the
            // application waits under the blank screen before it can open the editor.
            EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{20, 0x01, 0x88, 0}}));
            EXPECT_EQ(App()->state, AOC_ST_VALUES_FOR_PRICE);
            EXPECT_NE(App()->blank, nullptr);
            Finish();
            continue;
        }
        EXPECT_TRUE(Notes().empty());
        // An accepted price goes only into the cache. Nothing is written until the currency is
        // entered too, so the card is not left with a new price under the old currency if the user
        // stops here.
        EXPECT_TRUE(ToServer().empty());
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_PRICE), c.price);
        ASSERT_TRUE(EditorOpen(AOC_EDITOR_CURRENCY)) << "the currency editor never opened";
        const std::vector<AocPanelCommand> cmds = aoc_appl_panel_commands();
        std::vector<std::uint16_t> codes;
        for (const AocPanelCommand& k : cmds) codes.push_back(k.code);
        EXPECT_EQ(codes, (std::vector<std::uint16_t>{AOC_CMD_PROMPT, AOC_CMD_MAX_LENGTH, AOC_CMD_CLEAR_KEY, AOC_CMD_TEXT,
                                                     AOC_CMD_CASE, AOC_CMD_INPUT_MODE}));
        Notify(AOC_NTF_TEXT, u"GBP");
        Notify(AOC_NTF_OK);
        // The currency is field 6 and is written first; its count is 2 * 3 + 2 = 8. Only this
        // request may be out until it is answered.
        Bytes currency{60, 0x05, 6, 8, 0, 'G', 0, 'B', 0, 'P', 0, 0};
        currency.resize(66, 0);
        EXPECT_EQ(ToServer(), (std::vector<Bytes>{currency}));
        Answer(Status(60, 0x18, false));
        ASSERT_EQ(ToServer().size(), 2u);
        // The status answer to the currency sets off the price, field 4. For "0.05" the count is 2
        // * 4 + 2 = 10.
        EXPECT_EQ(ServerHeads()[1],
                  (Bytes{60, 0x05, 4, static_cast<std::uint8_t>(2 * c.price.size() + 2)}));
        Answer(Status(60, 0x18, false));
        EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, 1830}}));
        EXPECT_EQ(App()->state, AOC_ST_MAIN);
        // The labels are now the currency ones, although the application started with units and no
        // values were read after the writes.
        EXPECT_EQ(App()->label_101, ooc_ptr(TEXT_ID(2184)));
        EXPECT_EQ(App()->label_102, ooc_ptr(TEXT_ID(1472)));
        Finish();
    }
    {
        SCOPED_TRACE("OK without a text: refused");
        PriceEditor();
        Notify(AOC_NTF_OK);
        EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_PLAIN, 2158}}));
        // This refusal happens before the server is asked anything, and the editor opens again
        // from what the application already has.
        EXPECT_TRUE(ToServer().empty());
        EXPECT_TRUE(EditorOpen(AOC_EDITOR_PRICE));
        Finish();
    }
}

// The price on OK, against the limit of 30 units of currency: a price
// above a limit is refused (note 2158, the editor again), one at it taken;
// a price whose whole part is 0 only with a digit from 1 to 9 in it.
void PriceCheckedOnOk() {
    struct Case {
        std::u16string price;
        bool refused;
    };
    // The limit is 30, so "31" is above it and "30" still allowed. "0.5" passes because of the
    // digit 5 after the separator, while "0.0" has no digit but zeros.
    for (const Case& c : {Case{u"31", true}, Case{u"30", false}, Case{u"0", true}, Case{u"0.0", true},
                          Case{u"0.5", false}}) {
        SCOPED_TRACE(std::string(c.price.begin(), c.price.end()));
        PriceEditor();
        InUi([] { aoc_appl_panel_commands_clear(); });
        Notify(AOC_NTF_TEXT, c.price);
        Notify(AOC_NTF_OK);
        if (c.refused) {
            EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_PLAIN, 2158}}));
            EXPECT_TRUE(EditorOpen(AOC_EDITOR_PRICE)) << "the editor is not open again";
        } else {
            EXPECT_TRUE(Notes().empty());
            EXPECT_TRUE(EditorOpen(AOC_EDITOR_CURRENCY)) << "the currency editor never opened";
        }
        // Holds for both outcomes: a price that passes leads to the currency editor and not yet to
        // a write.
        EXPECT_TRUE(ToServer().empty());
        Finish();
    }
}

// Clearing the counters (item 105): the charge indicator and the blank
// screen while the server works; its answer by cause.
void ClearingTheCounters() {
    struct Case {
        const char* name;
        bool failed;
        std::uint8_t cause;
        std::vector<NoteSeen> notes;
        std::vector<Bytes> requests;  // to the server after the answer
        std::uint8_t state;
    };
    // Causes 0x36 and 0x3E go back to the main menu without a note or a read. Cause 0x40 sends the
    // clear request again and stays in AOC_ST_INFO. The others show a note and read the values,
    // even though the clearing failed.
    const Case cases[] = {
        {"done", false, 0, {{&NOTE_WAIT, 1809}}, {{20, 0x01, 0x9F, 0}}, AOC_ST_VALUES_AFTER_INFO},
        {"blocked", true, 0x3F, {{&NOTE_WARNING, 2387}}, {{20, 0x01, 0x9F, 0}}, AOC_ST_VALUES_AFTER_INFO},
        {"refused", true, 0x12, {{&NOTE_PLAIN, 2316}}, {{20, 0x01, 0x9F, 0}}, AOC_ST_VALUES_AFTER_INFO},
        {"cancelled", true, 0x36, {}, {}, AOC_ST_MAIN},
        {"again", true, 0x40, {}, {{50, 0x02, 5, 0}}, AOC_ST_INFO},
        {"menu left", true, 0x3E, {}, {}, AOC_ST_MAIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started(UnitValues());
        Select(AOC_ITEM_CLEAR);
        EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{50, 0x02, 5, 0}}));
        EXPECT_NE(App()->blank, nullptr);
        const std::vector<PANEL_MSG_SERVICE> shown = service_recorder::requests(UI_SERVICE_INDICATORS);
        ASSERT_EQ(shown.size(), 1u);
        // Code 1 puts the charge indicator up; code 3, expected further down, takes it away.
        EXPECT_EQ(Code(shown[0]), 1);
        // Forgets the request that showed the indicator, so that the single one expected at the
        // end is its removal.
        rec::Clear();
        Answer(Status(50, 0x15, c.failed, c.cause));
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(ServerHeads(), c.requests);
        EXPECT_EQ(App()->state, c.state);
        if (c.state == AOC_ST_VALUES_AFTER_INFO) {
            Answer(Values(UnitValues()));
            EXPECT_EQ(App()->state, AOC_ST_MAIN);
        }
        if (c.state == AOC_ST_MAIN) {
            const std::vector<PANEL_MSG_SERVICE> removed = service_recorder::requests(UI_SERVICE_INDICATORS);
            ASSERT_EQ(removed.size(), 1u);
            EXPECT_EQ(Code(removed[0]), 3) << "the charge indicator stays";
        }
        Finish();
    }
}

// The blank screen shown while the server works ends itself on a key;
// the answer that comes after it closes nothing that is gone.
void TheBlankScreenLeftMeanwhile() {
    Started(UnitValues());
    Select(AOC_ITEM_CLEAR);
    ASSERT_NE(App()->blank, nullptr);
    auto* blank = static_cast<blank_delegApplication*>(App()->blank);
    // The key must not be sent before the screen is open. The pointer is used only up to here;
    // after the key the screen may be gone, so the checks turn to App()->blank and the count of
    // live frames.
    ASSERT_TRUE(SettleUntil([blank] { return blank->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; }))
        << "the blank screen never opened";
    Key(0xE006);
    ASSERT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << "the back key left it open";
    EXPECT_EQ(App()->blank, nullptr);
    Answer(Status(50, 0x15, false));
    // The answer is still dealt with in full: the note is shown and the values are read, as in the
    // "done" case of ClearingTheCounters.
    EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, 1809}}));
    EXPECT_EQ(App()->state, AOC_ST_VALUES_AFTER_INFO);
    Finish();
}

// Indications 0x19: 22 removes both soft indicators, 21 shows them; each
// reads the values again and goes back where it was.
void ValueChanges() {
    struct Case {
        std::uint8_t code;
        std::vector<std::string> soft;
        std::uint8_t limit_flag;
    };
    for (const Case& c : {Case{22, {"remove 78", "remove 9C"}, 0}, Case{21, {"add 78", "add 9C"}, 1}}) {
        SCOPED_TRACE(std::to_string(c.code));
        Started(CurrencyValues());
        Answer(Change(c.code));
        EXPECT_EQ(SoftInds(), c.soft);
        // The flag follows the code at once, before the values are answered: it is 0 after 22
        // although the limit in the cache was "EUR 30".
        EXPECT_EQ(App()->cache[AOC_CACHE_LIMIT_FLAG], c.limit_flag);
        EXPECT_EQ(ServerHeads(), (std::vector<Bytes>{{20, 0x01, 0x9F, 0}}));
        EXPECT_EQ(App()->state, AOC_ST_VALUES_AFTER_CHANGE);
        Answer(Values(CurrencyValues()));
        EXPECT_EQ(App()->state, AOC_ST_MAIN);
        Finish();
    }
    {
        SCOPED_TRACE("17: new values");
        Started(UnitValues());
        // Code 17 brings the new values itself, so the state stays AOC_ST_MAIN. No limit or tariff
        // is among them: the soft indicators only get new values and the labels stay those for
        // units.
        Answer(Change(17, {Sb(0x21, u"13"), Sb(0x20, u"1"), Sb(0x24, u"13")}));
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_METER), u"13");
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_IDLE), u"13");
        EXPECT_EQ(SoftInds(), (std::vector<std::string>{"value 78", "value 9C"}));
        EXPECT_EQ(ItemTexts(), (std::vector<ItemText>{{101, 0, Id(2186)}, {101, 1, u"1"}, {102, 0, Id(1474)},
                                                      {102, 1, u"13"}}));
        EXPECT_EQ(App()->state, AOC_ST_MAIN);
        Finish();
    }
}

// Leaving the menus tells the server (write code 0x99) and ends every
// flow: from the limit menu (its item left, kind 3), and from the limit
// editor when a call ends; the server's answer brings the main menu back.
void LeavingTheMenus() {
    {
        SCOPED_TRACE("the limit menu left");
        Started(UnitValues());
        Select(AOC_ITEM_LIMIT);
        Answer(Status(1, 0x16, false));
        rec::Clear();
        MenuLeft(AOC_ITEM_LIMIT_OFF, 3);
        ASSERT_EQ(ToServer().size(), 1u);
        // Field 0x99 carries no text: the count of 2 is the terminator alone, and the request
        // still has its full 66 bytes.
        EXPECT_EQ(ServerHeads()[0], (Bytes{60, 0x05, 0x99, 2}));
        EXPECT_EQ(ToServer()[0].size(), 66u);
        EXPECT_EQ(App()->state, AOC_ST_MENUS_LEFT);
        Answer(Status(60, 0x18, false));
        EXPECT_EQ(App()->state, AOC_ST_MAIN);
        EXPECT_EQ(App()->menu_mode, AOC_MODE_MAIN);
        Finish();
    }
    {
        SCOPED_TRACE("a call ends under the limit editor");
        LimitEditor(UnitValues(), AOC_EDITOR_LIMIT_UNITS);
        rec::Clear();
        // The end of the call reaches the application as message 0x05 with a 1 in byte 2, from the
        // recorder standing for the call side.
        ToApp(kCall, AOC_APPL_RES_CALL, {0, 0x05, 1, 0});
        EXPECT_EQ(App()->blank, nullptr);
        EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{AOC_ITEM_LIMIT}));
        ASSERT_EQ(ServerHeads().size(), 1u);
        EXPECT_EQ(ServerHeads()[0][2], 0x99);
        EXPECT_EQ(App()->state, AOC_ST_MENUS_LEFT);
        // The states saved for the way back are dropped, so nothing returns to the editor when the
        // server's answer arrives.
        EXPECT_EQ(App()->stack.depth, 0);
        // The panel closes through messages of its own, so it may still be there when the state
        // has already changed; hence the wait.
        EXPECT_TRUE(SettleUntil([] { return App()->panel_state == SM_PANEL_NONE; })) << "the editor stayed";
        Finish();
    }
}

// ---- With the charge server ----

// The charge server of the phone in its place (resource 7), over a card of
// the test's in the SIM server's place (resource 9: a meter of 40 units,
// ACMmax as the case sets, no PUCT) and a security server's place that
// gives the PIN2 or not as the case sets.
enum Slot2 { kSim = 3, kSec = 4 };
// Object numbers for the two places behind the charge server. Their slots go on from kCall = 2, so
// the recorders of both set-ups have slots of their own.
constexpr std::uint16_t kSimObject = 0x32, kSecObject = 0x47;
struct Card {
    // A maximum of 0 stands for no limit: the application shows the limit as "0" and its menu
    // opens on AOC_ITEM_LIMIT_OFF.
    std::uint32_t meter = 40, max = 0;
    bool pin2_given = true;
    std::vector<Bytes> sim_requests, sec_requests;
};
// Global because CardHook is a plain function with no place for a case's own data. MakeWithServer
// replaces it, which also empties the request lists.
Card g_card;

// High byte first, as the card's counters are sent: 40 becomes 00 00 00 28.
Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}
// The card's answers as the SIM server gives them: the meter and ACMmax
// reads and the ACMmax write (0x16), the PUCT read refused (0x18).
void CardHook(int slot, void* self, OocWord, const std::uint8_t* p, std::uint32_t n) {
    // The code below reads bytes 0 to 2 without further checks, so anything shorter than four
    // bytes is ignored.
    if (n < 4) return;
    const Bytes m(p, p + n);
    if (slot == kSim) {
        g_card.sim_requests.push_back(m);
        // An answer repeats the transaction and the field, has the request's id plus one (0x15
        // gives 0x16, 0x17 gives 0x18) and starts out with 0x01, success, in byte 3.
        Bytes answer{p[0], static_cast<std::uint8_t>(p[1] + 1), p[2], 0x01};
        if (p[1] == 0x15 && p[2] == 0x14) {
            const Bytes v = Be32(g_card.meter);
            answer.insert(answer.end(), v.begin(), v.end());
        } else if (p[1] == 0x15 && p[2] == 0x16) {
            const Bytes v = Be32(g_card.max);
            answer.insert(answer.end(), v.begin(), v.end());
        } else if (p[1] == 0x15 && p[2] == 0x15 && n >= 8) {
            // The value is in bytes 4 to 7, high byte first, hence the length of 8 asked for
            // above: 00 00 00 64 sets the limit to 100. Later reads of field 0x16 return it, which
            // is how the new limit comes back to the application.
            g_card.max = static_cast<std::uint32_t>(p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7]);
        } else if (p[1] == 0x17 && p[2] == 0x14) {
            answer[3] = 0x02;  // no tariff on the card
        } else {
            // A request the card does not know gets no answer, but it was recorded above and still
            // counts in `sim_requests`.
            return;
        }
        rec::SendFrom(self, AOC_SIM_RESOURCE, AOC_SERVER_OBJECT, answer);
    } else if (slot == kSec) {
        g_card.sec_requests.push_back(m);
        // Only 0x0A is answered, with 0x0B when the PIN2 is given and 0x0C when it is not; other
        // requests are recorded and left at that.
        if (p[1] != 0x0A) return;
        rec::SendFrom(self, AOC_SECURITY_RESOURCE, AOC_SERVER_OBJECT,
                      g_card.pin2_given ? Bytes{p[0], 0x0B, 0, 0} : Bytes{p[0], 0x0C, 16, 0});
    }
}

void MakeWithServer(const Card& card) {
    g_card = card;
    InUi([] {
        // Looks at the menu recorder alone, as Recorders does. If Recorders had registered it
        // first, the SIM and security places would be missing here, so a case uses either Make or
        // this function, not both.
        if (!CM_ComMgr_Record(rec::Object(kMenu))) {
            const auto here = static_cast<std::uint8_t>(os_running_task_get());
            std::uint8_t* routes = rec::Routes();
            routes[MENU_SERVER_OBJECT] = routes[AOC_SERVER_OBJECT] = routes[kCallObject] = routes[AOC_APPL_OBJECT] =
                routes[kSimObject] = routes[kSecObject] = here;
            rec::UseRoutes();
            ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, AOC_APPL_RES_MENU), 0);
            ASSERT_NE(rec::Register(kCall, kCallObject, 0), 0);
            ASSERT_NE(rec::Register(kSim, kSimObject, AOC_SIM_RESOURCE), 0);
            ASSERT_NE(rec::Register(kSec, kSecObject, AOC_SECURITY_RESOURCE), 0);
        }
        // Outside the condition, because FinishWithServer takes the hook away and the second block
        // of a case finds the recorders already registered.
        rec::SetHooks(CardHook, nullptr);
        // The server is made before the application, whose start request would otherwise find
        // nobody to answer it.
        ASSERT_NE(AocServer_create(AOC_SERVER_OBJECT), nullptr);
        rec::Clear();
        aoc_applApplication_create(AOC_APPL_OBJECT);
        ooc_send0(aoc_appl_get(), CL_START);
    });
}
// The application goes first, while the server it talks to still exists; the hook goes last, so
// the card's place can answer until both are gone.
void FinishWithServer() {
    InUi([] {
        aoc_appl_destroy();
        aoc_server_delete();
        rec::SetHooks(nullptr, nullptr);
    });
}

// Against the charge server: the card's values in the menu; the limit set
// with the PIN2 given reaches the card as ACMmax and shows the soft
// indicators; with the PIN2 query left, the limit menu is not opened and
// no note is shown (cause 0x36), and nothing reaches the card.
void WithTheChargeServer() {
    {
        SCOPED_TRACE("the limit set");
        MakeWithServer(Card{});
        // Nobody calls Answer here: the replies come from the server and CardHook through the
        // message queue, so the case waits for a state instead of checking right after the action.
        ASSERT_TRUE(SettleUntil([] { return App()->state == AOC_ST_MAIN; })) << "the start never ended";
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_METER), u"40");
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_LIMIT), u"0");
        EXPECT_EQ(Got(kMenu, 0x05), (std::vector<Bytes>{{0, 0x05, 0, 51, 0, 0, 0, 0}})) << "the call costs shown";
        Select(AOC_ITEM_LIMIT);
        ASSERT_TRUE(SettleUntil([] { return App()->state == AOC_ST_LIMIT_MENU; })) << "the limit menu never opened";
        EXPECT_EQ(g_card.sec_requests.size(), 1u) << "the PIN2 asked";
        EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{AOC_ITEM_LIMIT_OFF}));
        InUi([] { aoc_appl_panel_commands_clear(); });
        Select(AOC_ITEM_LIMIT_ON);
        // The unit editor and not the currency one, since the card refused the tariff read.
        ASSERT_TRUE(EditorOpen(AOC_EDITOR_LIMIT_UNITS)) << "the limit editor never opened";
        rec::Clear();
        Notify(AOC_NTF_TEXT, u"100");
        Notify(AOC_NTF_OK);
        // Both conditions are needed: the card holds 100 as soon as the write arrives, while the
        // application must still get its answer and read the values again.
        ASSERT_TRUE(SettleUntil([] { return App()->state == AOC_ST_MAIN && g_card.max == 100; }))
            << "the limit never reached the card";
        EXPECT_EQ(Notes(), (std::vector<NoteSeen>{{&NOTE_WAIT, 1663}}));
        EXPECT_EQ(App()->cache[AOC_CACHE_LIMIT_FLAG], 1);
        EXPECT_EQ(aoc_appl_cache_text(AOC_CACHE_LIMIT), u"100");
        const std::vector<std::string> soft = SoftInds();
        // More soft indicator requests may follow once the values are read, so only the first two
        // are checked and the number has just a lower bound.
        ASSERT_GE(soft.size(), 2u);
        EXPECT_EQ(soft[0], "add 78");
        EXPECT_EQ(soft[1], "add 9C");
        FinishWithServer();
    }
    {
        SCOPED_TRACE("the PIN2 query left");
        Card card;
        card.pin2_given = false;
        MakeWithServer(card);
        ASSERT_TRUE(SettleUntil([] { return App()->state == AOC_ST_MAIN; })) << "the start never ended";
        // Counted after the start has finished, so the equality at the end covers reads as well as
        // writes: the refused PIN2 stops the request before the card.
        const std::size_t sim_before = g_card.sim_requests.size();
        rec::Clear();
        Select(AOC_ITEM_LIMIT);
        // Waiting for AOC_ST_MAIN would not do, because the application is in that state before
        // the choice as well. The item shown again is the sign that the refusal has come through.
        ASSERT_TRUE(SettleUntil([] { return !Shown().empty(); })) << "the menu never came back";
        EXPECT_EQ(Shown(), (std::vector<std::uint16_t>{AOC_ITEM_LIMIT}));
        EXPECT_TRUE(Notes().empty());
        EXPECT_EQ(App()->state, AOC_ST_MAIN);
        EXPECT_EQ(g_card.sim_requests.size(), sim_before) << "the card was written";
        FinishWithServer();
    }
}

}  // namespace

// A case is a plain function run by the harness through dialog_test::Run. A new one needs its own
// line here; without it the case compiles but is not run.
TEST(AocAppl, StartAndFullRead) { dialog_test::Run(StartAndFullRead); }
TEST(AocAppl, ValuesReadWithinTheMessage) { dialog_test::Run(ValuesReadWithinTheMessage); }
TEST(AocAppl, CauseMapping) { dialog_test::Run(CauseMapping); }
TEST(AocAppl, LimitBelowThePriceRefused) { dialog_test::Run(LimitBelowThePriceRefused); }
TEST(AocAppl, TheDecimalKey) { dialog_test::Run(TheDecimalKey); }
TEST(AocAppl, PriceStored) { dialog_test::Run(PriceStored); }
TEST(AocAppl, ValueChanges) { dialog_test::Run(ValueChanges); }
TEST(AocAppl, LeavingTheMenus) { dialog_test::Run(LeavingTheMenus); }
TEST(AocAppl, PriceCheckedOnOk) { dialog_test::Run(PriceCheckedOnOk); }
TEST(AocAppl, ClearingTheCounters) { dialog_test::Run(ClearingTheCounters); }
TEST(AocAppl, TheBlankScreenLeftMeanwhile) { dialog_test::Run(TheBlankScreenLeftMeanwhile); }
TEST(AocAppl, ALongTextIsCutToTheWriteRequest) { dialog_test::Run(ALongTextIsCutToTheWriteRequest); }
TEST(AocAppl, WithTheChargeServer) { dialog_test::Run(WithTheChargeServer); }
