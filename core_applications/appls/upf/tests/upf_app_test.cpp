// The user profiles application as an object: answers and indications in
// as the profile, time, tone and menu servers send them; its requests, the
// panel events (notes, indicators, panels), its timer and the stored
// timed-profile record recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "ooc.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "panel.h"
#include "panel_app.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "upf_app.h"
#include "upf_book_msgs.h"

namespace {

// Runs the application object against ports that record instead of act, and checks what it sent,
// what it showed and which state it reached. The base fixture installs the ports, empties the
// records and constructs the object; messages then go in under their keys, while panel, timer and
// dialog results go in as plain events. The derived fixtures bring the object further along: a
// running timed profile, an entered profile, tone lists, caller groups. The order of calls
// matters, since an answer is taken in the state that waits for it: start-up first, then the
// menus, then a choice. The searches look through everything recorded since the last clearing, so
// tests clear before the step they judge.
struct Sent {
    std::uint8_t resource;
    std::vector<std::uint8_t> bytes;
};
std::vector<Sent> g_sent;
std::vector<std::string> g_events;  // panel events, timer
std::uint8_t g_record[UPF_TIMED_RECORD_BYTES];
bool g_record_fails = false;
bool g_no_phonebook = false;  // sends to resource 3 fail
int g_record_writes = 0;
unsigned g_time_entries = 0;
// Ticks of the running timer, 0xFFFF once it is stopped. The tests' times make a tick 5 ms: 600 is
// three seconds, 200 one second and 100 half a second.
std::uint16_t g_timer_ticks = 0xFFFF;

std::uint16_t Register(void*, std::uint16_t) { return 1; }
void Subscribe(void*) {}
// The request is recorded before the result is chosen, so a refused phonebook read still shows up
// in g_sent and its tries can be counted.
int SendPort(void*, std::uint8_t resource, const std::uint8_t* bytes, std::uint32_t length) {
    g_sent.push_back({resource, std::vector<std::uint8_t>(bytes, bytes + length)});
    return g_no_phonebook && resource == UPF_RES_PHONEBOOK ? -6 : 0;
}
// A text word is either a text id dressed as a pointer or the address of a zero-terminated string
// of 16-bit units. Ids print as "#1752", strings in quotes as "'Home'", so a test can tell a
// default label from a real name. Units are narrowed to one byte, so the tests compare plain
// letters.
std::string TextOf(OocWord w) {
    const auto* t = reinterpret_cast<const std::uint16_t*>(w);
    if (text_is_id(t)) return "#" + std::to_string(t - TEXT_ID(0));
    std::string s;
    for (; t && *t; ++t) s += static_cast<char>(*t);
    return "'" + s + "'";
}
// The last text sent for each item (a text id as #id, else the letters).
std::map<std::uint16_t, std::string> g_item_text;
int ItemText(void*, std::uint16_t item, std::uint8_t kind, const void* text, std::uint8_t flag) {
    // The event line holds item, kind and flag but not the text, as in "text 539 9 2". The text
    // itself goes to g_item_text, where a later one for the same item replaces it.
    g_events.push_back("text " + std::to_string(item) + " " + std::to_string(kind) + " " + std::to_string(flag));
    g_item_text[item] = TextOf(reinterpret_cast<OocWord>(text));
    return 0;
}
void PanelEvent(void*, std::uint16_t ev, OocWord a1, OocWord a2, OocWord a3) {
    char b[64];
    switch (ev) {
        case PANELAPP_OPEN:
            std::snprintf(b, sizeof b, "open %u %lu", reinterpret_cast<const PANEL_DEFINITION*>(a1)->layout_id,
                          static_cast<unsigned long>(a3));
            g_events.emplace_back(b);
            break;
        case PANELAPP_CLOSE: g_events.emplace_back("close"); break;
        case PANELAPP_NOTE_1: {
            // The second argument points to a list of words: word 0 is printed as the count behind
            // "words", word 2 is the text. The count lets tests tell the forms of a note apart, 3
            // with a plain text id, 4 or 6 in others.
            const auto* v = reinterpret_cast<const AttrWord*>(a2);
            std::string s = "note " + TextOf(v[2]) + " words " + std::to_string(v[0]);
            g_events.push_back(s);
            break;
        }
        case PANELAPP_INDICATOR_1: g_events.emplace_back("silent on"); break;
        case PANELAPP_INDICATOR_3: g_events.emplace_back("silent off"); break;
        case PANELAPP_SOFT_IND_1: {
            const auto* v = reinterpret_cast<const AttrWord*>(a2);
            // Both soft indicators arrive under the same event and differ by the definition's
            // address in the first argument.
            const bool timed = a1 == ooc_ptr(soft_ind_definition(UPF_SOFT_IND_TIMED));
            // A list whose first word is 6 carries its text in word 4; otherwise the text is in
            // word 2.
            g_events.push_back(std::string(timed ? "timed " : "normal ") + TextOf(v[v[0] == 6 ? 4 : 2]));
            break;
        }
        case PANELAPP_SOFT_IND_3: {
            const bool timed = a1 == ooc_ptr(soft_ind_definition(UPF_SOFT_IND_TIMED));
            g_events.push_back(timed ? "hide timed" : "hide normal");
            break;
        }
        default: g_events.push_back("event " + std::to_string(ev)); break;
    }
}
std::uint32_t TimerCreate(void*) { return 7; }
void TimerStart(std::uint32_t, std::uint16_t ticks) {
    g_timer_ticks = ticks;
    g_events.push_back("timer " + std::to_string(ticks));
}
void TimerStop(std::uint32_t) { g_timer_ticks = 0xFFFF; }
// With g_record_fails set, the port answers 1 and touches neither buffer. Otherwise mode 2 reads
// and another mode writes; writes are counted, so a test can prove that a path stored the record
// once or not at all.
int Record(std::uint8_t mode, std::uint8_t* bytes) {
    if (g_record_fails) return 1;
    if (mode == 2) std::memcpy(bytes, g_record, sizeof g_record);
    else { std::memcpy(g_record, bytes, sizeof g_record); ++g_record_writes; }
    return 0;
}
OocWord DelegateNothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// The dialogs' events are answered with 0 and do nothing more, so the application can open a
// dialog that never replies by itself. The table ends at the entry with a null handler.
const OocEvent kDelegateEvents[] = {{0x7513, DelegateNothing}, {0x9A91, DelegateNothing}, {0x9082, DelegateNothing}, {0, nullptr}};
const OocClass kDelegateClass = {&kDelegateClass, nullptr, kDelegateEvents, 2, 16, "UpfTestDelegate"};
struct Delegate { const OocClass* cls; } g_delegate{&kDelegateClass};
void* TimeEntry(void*) { ++g_time_entries; return &g_delegate; }
// No clock dialog is offered, which is what InvalidTimeWithoutClockDialogReturnsToMenuIdle relies
// on.
void* Clock(void*) { return nullptr; }
// The argument is printed for codes 247, 248 and 253 alone, so the expected lists read "cmd 246"
// but "cmd 247 2". A code outside these three hides its argument from the tests.
void Command(void*, std::uint16_t code, OocWord a1, OocWord, OocWord) {
    g_events.push_back("cmd " + std::to_string(code) + (code == 247 || code == 253 || code == 248 ? " " + std::to_string(a1) : ""));
}
unsigned g_queries = 0;
void* Query(void*) { ++g_queries; return &g_delegate; }
const UpfPorts kPorts = {Register, Subscribe, SendPort, ItemText, PanelEvent, TimerCreate, TimerStart, TimerStop,
                         Record, TimeEntry, Clock, Query, Command};

// A text of the pack as the note shows it once formatted.
std::string Txt(std::uint16_t id) {
    // Quotes go around the letters just as in TextOf, so that a formatted note and the pack's own
    // text compare equal.
    std::string s = "'";
    for (const auto* t = text_get(TEXT_ID(id), 0xFF); t && *t; ++t) s += static_cast<char>(*t);
    return s + "'";
}

std::vector<std::uint8_t> TimeBlock(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s,
                                    std::uint8_t state = 1, std::uint8_t kind = 3, std::uint8_t id = 0x0B) {
    // Twenty bytes: a head of four, a 12-byte block with kind, date and time, and a 4-byte block
    // with the clock's state. The year is big-endian, so 2004 is 0x07, 0xD4 in bytes 8 and 9;
    // month to second follow in bytes 10 to 14. State, byte 18, is 1 for a usable time; the tests
    // pass 2 for an invalid one and 3 for one not yet available. The id in byte 1 turns the same
    // block into a read answer (0x0B) or an indication (0x05, 0x0F).
    return {0, id, 1, 2, 1, 12, 1, kind, std::uint8_t(y >> 8), std::uint8_t(y), std::uint8_t(mo), std::uint8_t(d),
            std::uint8_t(h), std::uint8_t(mi), std::uint8_t(s), 0, 4, 4, state, 0};
}

// The tone server's list of `count` built-in tones, ids 100, 101, ...
// named "T0", "T1", ...
std::vector<std::uint8_t> ToneList(unsigned count) {
    std::vector<std::uint8_t> m = {0, 0x08, std::uint8_t(count >> 8), std::uint8_t(count)};
    for (unsigned n = 0; n < count; ++n) {
        const std::uint16_t id = static_cast<std::uint16_t>(100 + n);
        const std::string name = "T" + std::to_string(n);
        // The block's length counts its eight head bytes and two bytes per letter: "T0" gives 8 +
        // 4 = 12, "T10" gives 14.
        const std::vector<std::uint8_t> head = {1, std::uint8_t(8 + 2 * name.size()), std::uint8_t(id >> 8),
                                                std::uint8_t(id), 12, 1, 0, std::uint8_t(name.size())};
        m.insert(m.end(), head.begin(), head.end());
        // Tone names travel high byte first, unlike the profile names built in Names, which are
        // copied in the machine's own order.
        for (char c : name) { m.push_back(0); m.push_back(static_cast<std::uint8_t>(c)); }
    }
    return m;
}

std::vector<std::uint8_t> BookAnswer(std::uint16_t group, const std::u16string& name,
                                     std::uint8_t status = PB_STATUS_EMPTY) {
    return upf_book::Answer(group, name, status);
}
std::vector<std::uint8_t> BookRequest(std::uint16_t group) { return upf_book::Request(group); }

struct Upf : ::testing::Test {
    upfApplication* app = upfApplication_get();
    std::vector<std::uint8_t> tone_list = {0, 0x08, 0, 0};
    // Tests with several cases call this again by hand to start each case afresh: the object is
    // constructed anew in the same storage. The fixture's own members tone_list and book are not
    // reset, so a test may set them once before such a loop.
    void SetUp() override {
        upf_ports_use(&kPorts);
        g_sent.clear();
        g_events.clear();
        std::memset(g_record, 0, sizeof g_record);
        // Byte 7 is the previous profile and byte 8 the mode, where 2 would mean timed. The record
        // thus starts as a plain one with profile 1 behind it, and start-up does not ask for the
        // time.
        g_record[7] = 1;
        g_record[8] = 1;
        g_record_fails = false;
        g_no_phonebook = false;
        g_record_writes = 0;
        g_time_entries = 0;
        g_queries = 0;
        g_item_text.clear();
        ooc_new(&upfApplication_Class, app, UPF_APP_OBJECT, 0);
    }
    void TearDown() override { upf_ports_use(nullptr); }
    // Copies the bytes into a message block and delivers it as the message-in event. The key's low
    // byte normally equals the message id in byte 1, as in 0x3908 with {0, 0x08}; a test that
    // breaks this does so on purpose. A failed ASSERT here leaves this helper only, not the test
    // that called it.
    void In(std::uint16_t key, std::vector<std::uint8_t> bytes) {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, bytes.data(), bytes.size());
        ooc_send(app, CL_MESSAGE_IN, 0, ooc_ptr(m), key);
    }
    void Clear() { g_sent.clear(); g_events.clear(); }
    // A tone-list answer taken in state 30.
    void Push_(const std::vector<std::uint8_t>& m) { In(0x1F08, m); }
    const Sent& Last() { return g_sent.back(); }
    // Compares resource and all bytes, at any position among the requests recorded since the last
    // Clear. It proves that a request was sent, not when it was sent or how often.
    bool SentTo(std::uint8_t res, std::vector<std::uint8_t> bytes) {
        for (const Sent& s : g_sent) if (s.resource == res && s.bytes == bytes) return true;
        return false;
    }
    bool Saw(const std::string& e) {
        for (const auto& x : g_events) if (x == e) return true;
        return false;
    }
    // A read answer of one-byte settings of `profile`.
    void Settings(std::vector<std::pair<std::uint8_t, std::uint8_t>> values, std::uint8_t profile = 1) {
        // The number of blocks is big-endian in bytes 2 and 3. Each block is 12 bytes: the setting
        // in byte 2, the profile in byte 4, the value's length 1 in byte 7, the value in byte 8,
        // then three bytes of padding.
        std::vector<std::uint8_t> m = {0, 0x02, 0, std::uint8_t(values.size())};
        for (auto [s, v] : values) {
            const std::vector<std::uint8_t> b = {2, 12, s, 1, profile, 0, 0, 1, v, 0, 0, 0};
            m.insert(m.end(), b.begin(), b.end());
        }
        In(0x3902, m);
    }
    void Names() {
        std::vector<std::uint8_t> m = {0, 0x02, 0, 4};
        const char* names[] = {"Silent", "Meeting", "Outdoor", "Pager"};
        for (std::uint8_t p = 2; p <= 5; ++p) {
            // Setting 12 is the name. The block's two lengths, bytes 1 and 7, are filled in
            // further down, once the letters are in place.
            std::vector<std::uint8_t> b = {2, 0, 12, 1, p, 0, 0, 0};
            const std::string n = names[p - 2];
            for (char c : n) {
                const std::uint16_t u = static_cast<std::uint8_t>(c);
                b.resize(b.size() + 2);
                std::memcpy(&b[b.size() - 2], &u, 2);
            }
            b.push_back(0); b.push_back(0);
            // The name's length counts the terminator but not the padding, so it must be taken
            // before the loop below pads to a multiple of four. "Silent" gives 12 + 2 = 14 here;
            // the block grows from 22 to 24 bytes, and 24 goes into byte 1.
            b[7] = static_cast<std::uint8_t>(b.size() - 8);
            while (b.size() % 4) b.push_back(0);
            b[1] = static_cast<std::uint8_t>(b.size());
            m.insert(m.end(), b.begin(), b.end());
        }
        In(0x3902, m);
    }
    // The phonebook's answers to the five group reads (empty: no name).
    std::vector<std::u16string> book;  // the phonebook's group names at start-up
    // The application asks for one group at a time and stays in state 27 until the last answer, so
    // the state and the index are checked before each answer. An empty list means "use book", not
    // "no names"; to answer without names whatever book holds, pass {u""}. Groups beyond the
    // list's end are answered with an empty name.
    void Groups(const std::vector<std::u16string>& given = {}) {
        const std::vector<std::u16string>& names = given.empty() ? book : given;
        for (std::uint16_t g = 1; g <= UPF_GROUP_COUNT; ++g) {
            ASSERT_EQ(app->state, 27) << "group " << g;
            ASSERT_EQ(app->group_index, g - 1);
            In(0x0308, BookAnswer(g, g <= names.size() ? names[g - 1] : u""));
        }
    }
    // Start-up up to Background, the active profile `active`.
    void Boot(std::uint8_t active = 1, const std::vector<std::u16string>& groups = {}) {
        ooc_send0(app, CL_START);
        ASSERT_EQ(app->state, 7);
        Names();
        ASSERT_EQ(app->state, 1);
        Settings({{5, 1}, {2, 0}, {8, 0xFF}}, active);
        Groups(groups);
        ASSERT_EQ(app->state, 35);
        In(0x3906, {0, 0x06, 1, active});
        // Answers are given only in the state that waits for them: 1 is the refresh reading the
        // active profile's settings, 30 the load of the tone list.
        if (app->state == 1) Settings({{5, 1}, {2, 0}, {8, 0xFF}}, active);
        if (app->state == 30) In(0x1F08, tone_list);
        // Reports the panel as opened. Tests that go on to another panel send the closed and
        // opened events themselves, because the application's next step waits for them.
        ooc_send0(app, PANELAPP_OPENED);
    }
    // The last byte of an 0x1802 message is its kind: 2 enters the menus, 1 enters an item, 9
    // moves the focus, 8 closes the menus. Bytes 2 and 3 hold the item, here none.
    void EnterMenu() { In(0x1802, {0, 2, 0, 0, 0, 2}); }
    // The item is big-endian and the last byte is the kind of choice: 743 goes out as 0x02, 0xE7
    // with kind 1. Kind 2 is used by UpfGroups::Done to confirm a marked list.
    void Choose(std::uint16_t item) { In(0x1800, {0, 0, std::uint8_t(item >> 8), std::uint8_t(item), 1}); }
    // Notification 65 ends a note. Several paths finish their work only after it, such as the
    // return to the menus in SilentActivatedFromTheMenuShowsNoteNameAndIcon.
    void NoteClosed() { ooc_send(app, PANELAPP_NOTIFIED, 65, 0, 0); }
};

TEST_F(Upf, StartUpReadsNamesSilentSettingsActiveProfileAndSettlesInBackground) {
    ooc_send0(app, CL_START);
    // Four blocks of {1, 4, profile, 12} ask for the names of profiles 2 to 5. Profile 1 is not
    // asked for.
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x01, 1, 4, 1, 4, 2, 12, 1, 4, 3, 12, 1, 4, 4, 12, 1, 4, 5, 12}));
    Names();
    EXPECT_TRUE(Saw("text 735 0 2"));
    EXPECT_TRUE(Saw("text 957 0 2"));
    // Settings 5, 2 and 8 decide the silent icon. They are asked for under profile number 0xFF,
    // because the active profile's own number is read later, by the request {0, 0x05}.
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x01, 1, 3, 1, 4, 0xFF, 5, 1, 4, 0xFF, 2, 1, 4, 0xFF, 8}));
    Settings({{5, 1}, {2, 0}, {8, 0xFF}});
    // The caller groups' names, one after the other, before the active
    // profile.
    EXPECT_FALSE(SentTo(UPF_RES_PROFILES, {0, 0x05}));
    EXPECT_TRUE(SentTo(UPF_RES_PHONEBOOK, BookRequest(1)));
    Groups();
    EXPECT_TRUE(SentTo(UPF_RES_PHONEBOOK, BookRequest(5)));
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x05}));
    Clear();
    In(0x3906, {0, 0x06, 1, 3});
    // The item of profile p is 733 + p, so active profile 3 gives 736, 0x02E0.
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0xE0, 0, 0, 0, 0}));  // item 736
    Settings({{5, 1}, {2, 0}, {8, 0xFF}}, 3);
    EXPECT_TRUE(SentTo(UPF_RES_TONE, {0, 0x07, 0, 0, 1, 0, 0, 0}));
    In(0x1F08, {0, 0x08, 0, 0});
    EXPECT_EQ(app->state, 14);
    EXPECT_TRUE(Saw("normal 'Meeting'"));
    EXPECT_TRUE(Saw("open 0 0"));
    EXPECT_EQ(app->menu_owner, 14);
}

TEST_F(Upf, SilentIconFollowsMessageToneRingingTypeAndAlertFor) {
    // The icon needs the message tone off (setting 5 is 0) together with either ringing type 5 or
    // an alert-for value of 0. In the third row setting 5 is 1, which outweighs both others; in
    // the fourth, type 1 and alert-for 3 leave something that can still ring.
    struct Case { std::vector<std::pair<std::uint8_t, std::uint8_t>> s; bool on; } cases[] = {
        {{{5, 0}, {2, 5}, {8, 0xFF}}, true},  {{{5, 0}, {2, 0}, {8, 0}}, true},
        {{{5, 1}, {2, 5}, {8, 0}}, false},    {{{5, 0}, {2, 1}, {8, 3}}, false},
    };
    for (const Case& c : cases) {
        SetUp();
        ooc_send0(app, CL_START);
        Names();
        Clear();
        Settings(c.s);
        EXPECT_EQ(Saw("silent on"), c.on);
        EXPECT_EQ(Saw("silent off"), !c.on);
    }
}

TEST_F(Upf, SilentActivatedFromTheMenuShowsNoteNameAndIcon) {
    Boot();
    EnterMenu();
    ASSERT_EQ(app->state, 11);
    Clear();
    Choose(743);  // activate profile 2, "Silent"
    // Byte 2 is the profile, byte 3 the manner of activation: 0 is plain, 1 timed, 3 the return to
    // the previous profile when a timed one ends.
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x07, 2, 0}));
    ASSERT_EQ(app->state, 17);
    In(0x3908, {0, 0x08, 1, 0});
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0xDF, 0, 0, 0, 0}));
    // The same item 735 is sent a second time, now with 0x0359 (857) in the field that was 0 in
    // the first request.
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0xDF, 0x03, 0x59, 0, 0}));
    ASSERT_EQ(app->state, 45);
    EXPECT_EQ(g_events.back().substr(0, 5), "note ");
    NoteClosed();
    // The menus are released by {0, 6, 0, 0}, and the new profile's settings are read for the icon
    // and the name shown in Background. Type 5 with setting 5 at 0 makes it silent.
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 6, 0, 0}));
    EXPECT_EQ(g_record[8], UPF_MODE_NORMAL);
    Clear();
    Settings({{5, 0}, {2, 5}, {8, 0xFF}}, 2);
    EXPECT_TRUE(Saw("silent on"));
    EXPECT_TRUE(Saw("normal 'Silent'"));
    EXPECT_EQ(app->state, 14);
    EXPECT_EQ(app->active, 2);
}

TEST_F(Upf, FailedActivationShowsThePlainNotDoneText) {
    Boot();
    EnterMenu();
    Choose(744);
    Clear();
    // The answer's byte 2 is the result: 1 is done, and the 2 given here leads to the failure
    // note.
    In(0x3908, {0, 0x08, 2, 0});
    EXPECT_TRUE(Saw("note " + Txt(UPF_TXT_NOT_DONE) + " words 4"));
}

TEST_F(Upf, OutsideSelectionOnlyForProfilesOneToFive) {
    // 0x0102 has a valid profile number in its low byte, so it catches a reader that looks at one
    // byte instead of the whole 258.
    for (std::uint16_t v : {0, 6, 0x0102, 1, 5}) {
        SetUp();
        Boot();
        Clear();
        In(0x4A06, {0, 0x06, std::uint8_t(v >> 8), std::uint8_t(v)});
        EXPECT_EQ(app->state == 17, v >= 1 && v <= 5) << v;
    }
}

TEST_F(Upf, QuickListOpensOnlyWithDisplayStatusAndStaysWithoutTimerWhenUntouched) {
    Boot();
    // Display status 0: notification 146 opens nothing.
    std::vector<std::uint8_t> display(52, 0);
    // Byte 10 of this 52-byte message becomes display_status, as the second sending shows. With 0
    // there, the key notification below must leave both state and requests alone.
    display[1] = 0x54;
    In(0x0E54, display);
    Clear();
    ooc_send(app, PANELAPP_NOTIFIED, 146, 0, 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(app->state, 14);
    display[10] = 1;
    In(0x0E54, display);
    ASSERT_EQ(app->display_status, 1);
    ooc_send(app, PANELAPP_NOTIFIED, 146, 0, 0);
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 0x11, 0x02, 0x93, 1, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(app->state, 4);
    // Zero ticks: the list's next step waits for a timer event that is due at once, not for a
    // delay.
    EXPECT_EQ(g_timer_ticks, 0);
    // The panel must be reported closed and opened between the steps; this pair comes before the
    // later timer events for the same reason.
    ooc_send0(app, PANELAPP_CLOSED);
    ooc_send0(app, PANELAPP_OPENED);
    Clear();
    ooc_send0(app, UPF_EV_TIMER);
    EXPECT_TRUE(SentTo(UPF_RES_TONE, {0, 0x01, 0, 0, 25, 0, 0, 0, 255, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 0x04, 0x02, 0x93}));
    EXPECT_EQ(app->state, 3);
    EXPECT_EQ(g_timer_ticks, 600);
    ooc_send0(app, PANELAPP_CLOSED);
    ooc_send0(app, PANELAPP_OPENED);
    ooc_send0(app, UPF_EV_TIMER);  // 3 seconds untouched
    // The first timer event showed the list and set 600 ticks. The second finds it untouched and
    // goes to state 5 without a timer, so the list then stays until the notification comes again.
    EXPECT_EQ(app->state, 5);
    EXPECT_EQ(g_timer_ticks, 0xFFFF);
    ooc_send0(app, PANELAPP_CLOSED);
    ooc_send0(app, PANELAPP_OPENED);
    Clear();
    ooc_send(app, PANELAPP_NOTIFIED, 146, 0, 0);
    EXPECT_EQ(app->state, 6);
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 0x04, 0x02, 0x93}));
    EXPECT_TRUE(SentTo(UPF_RES_TONE, {0, 0x01, 0, 0, 25, 0, 0, 0, 255, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Upf, SettingChangedWhileNamesAreReadIsIgnored) {
    ooc_send0(app, CL_START);
    ASSERT_EQ(app->state, 7);
    Clear();
    // The same message with profile 3 changes the active profile in
    // ProfileActivatedElsewhereEndsTheTimedOneWithNote897. Here it arrives in state 7, before
    // start-up has learned the active profile, and profile 4 must not be taken over.
    In(0x390B, {0, 0x0B, 4, 11, 0, 0, 0, 1, 4});
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(app->active, 1);
    EXPECT_EQ(app->state, 7);
}

TEST_F(Upf, ShortAndMalformedMessagesAreDropped) {
    Boot();
    for (std::uint16_t key : {0x3902, 0x3906, 0x3908, 0x390B, 0x4A06, 0x0E54, 0x190B, 0x1905, 0x1800, 0x1802, 0x7A01}) {
        // One byte lacks even the id; two bytes carry the right id but no content. Both must leave
        // the object in Background for every key listed.
        In(key, {0});
        In(key, {0, std::uint8_t(key)});
    }
    EXPECT_EQ(app->state, 14);
    // A name answer whose sub-block passes the message: the names stay.
    ooc_send0(app, CL_START);
    // The block claims 200 bytes in a message of 14. State 7 shows that the application still
    // waits for a proper answer.
    In(0x3902, {0, 0x02, 0, 1, 2, 200, 12, 1, 2, 1, 0, 4, 0, 'X'});
    EXPECT_EQ(app->state, 7);
}

// ---- Timed profiles ----

struct UpfTimed : Upf {
    // Timed activation of profile `p` at `now`, entry hour:minute.
    void Timed(std::uint8_t p, std::vector<std::uint8_t> now, std::uint8_t hour, std::uint8_t minute) {
        EnterMenu();
        ooc_send0(app, PANELAPP_CLOSED);
        // Timed activation items start at 748 for profile 1, so profile 4 is 751. Plain activation
        // uses 741 + p instead.
        Choose(static_cast<std::uint16_t>(747 + p));
        ASSERT_EQ(app->state, 44);
        EXPECT_TRUE(Saw("open 343 7"));
        // The time has to be read before the entry dialog opens: state 44 waits for it, 41 for the
        // answer under 0x1920, and 38 for the dialog. The check for exactly one opening means this
        // helper fits once per SetUp.
        In(0x190B, now);
        ASSERT_EQ(app->state, 41);
        In(0x1920, {0, 0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2});
        ASSERT_EQ(app->state, 38);
        EXPECT_EQ(g_time_entries, 1u);
        // Hour and minute are a time of day, not a duration: 15:00 entered at 12:00 expires at
        // 15:00 the same day, as UpfRunning shows.
        std::uint8_t result[5] = {hour, minute, 0, 0, 0};
        ooc_send(app, UPF_EV_TIME_ENTRY, ooc_ptr(result), 0, 0);
    }
};

TEST_F(UpfTimed, TimedActivationStoresTheRecordAndReportsItsStart) {
    Boot();
    // At 23:59:30 the entered 23:59 is already 30 seconds past, so the expiry moves to the next
    // day. That carries over month and year, and 2004-12-31 becomes 2005-01-01.
    Timed(4, TimeBlock(2004, 12, 31, 23, 59, 30), 23, 59);
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x07, 4, 1}));
    std::uint16_t year;
    // The year is stored in the machine's own byte order, hence the copy into a 16-bit value.
    std::memcpy(&year, g_record, 2);
    EXPECT_EQ(year, 2005);
    // Bytes 2 to 9 of the record: month 1, day 1, 23:59, a zero, previous profile 1, mode 2
    // (timed) and a closing zero.
    EXPECT_EQ(std::vector<std::uint8_t>(g_record + 2, g_record + 10), (std::vector<std::uint8_t>{1, 1, 23, 59, 0, 1, 2, 0}));
    In(0x3908, {0, 0x08, 1, 0});
    Clear();
    NoteClosed();
    // {6, 1} reports to the time server that a timed profile has started; {6, 2} reports that it
    // has ended. The menus are not released until its answer under 0x190D is in.
    EXPECT_TRUE(SentTo(UPF_RES_TIME, {0, 0x0C, 6, 1}));
    EXPECT_TRUE(Saw("timed 'Outdoor'"));
    EXPECT_EQ(app->state, 43);
    In(0x190D, {0, 0x0D, 1, 0});
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 6, 0, 0}));
}

TEST_F(UpfTimed, NotYetAvailableTimeIsAskedAgainAfterHalfASecond) {
    Boot();
    EnterMenu();
    Choose(750);
    // State 3 means that the clock has no time yet. The application waits 100 ticks in state 42
    // and repeats the read, rather than giving up as it does for state 2.
    In(0x190B, TimeBlock(0, 0, 0, 0, 0, 0, 3));
    EXPECT_EQ(app->state, 42);
    EXPECT_EQ(g_timer_ticks, 100);
    Clear();
    ooc_send0(app, UPF_EV_TIMER);
    EXPECT_TRUE(SentTo(UPF_RES_TIME, {0, 0x0A}));
    EXPECT_EQ(app->state, 44);
}

TEST_F(UpfTimed, InvalidTimeWithoutClockDialogReturnsToMenuIdle) {
    Boot();
    EnterMenu();
    Choose(750);
    In(0x190B, TimeBlock(2004, 1, 1, 0, 0, 0, 2));
    EXPECT_EQ(app->state, 11);
    // A depth of 0 proves that the abandoned activation left no return point behind, which a later
    // step could otherwise return to.
    EXPECT_EQ(app->stack.depth, 0);
}

// A running timed profile of profile 4, previous 1, until 2004-06-10 15:00.
struct UpfRunning : UpfTimed {
    // Goes through the whole activation, including the time server's acknowledgement and the
    // refresh, so the tests begin in Background. The closing Clear lets them use an empty g_sent
    // as proof that a clock message changed nothing.
    void Run() {
        Boot();
        Timed(4, TimeBlock(2004, 6, 10, 12, 0, 0), 15, 0);
        In(0x3908, {0, 0x08, 1, 0});
        NoteClosed();
        In(0x190D, {0, 0x0D, 1, 0});
        Settings({{5, 1}, {2, 0}, {8, 0xFF}}, 4);
        ASSERT_EQ(app->state, 14);
        ASSERT_EQ(app->mode, UPF_MODE_TIMED);
        Clear();
    }
};

TEST_F(UpfRunning, ExpiryIndicationBringsThePreviousProfileBack) {
    Run();
    // One second before the expiry nothing happens, and the exact moment already counts as
    // expired. Testing both sides pins the comparison to "at or after".
    In(0x190F, TimeBlock(2004, 6, 10, 14, 59, 59, 1, 3, 0x0F));
    EXPECT_TRUE(g_sent.empty());
    In(0x190F, TimeBlock(2004, 6, 10, 15, 0, 0, 1, 3, 0x0F));
    // The previous profile 1 is activated in manner 3, the return from a timed profile.
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x07, 1, 3}));
    In(0x3908, {0, 0x08, 1, 0});
    EXPECT_EQ(app->state, 45);
    EXPECT_TRUE(Saw("note " + Txt(UPF_TXT_TIMED_ENDED) + " words 4"));
    NoteClosed();
    // The stored mode and the one in memory differ here on purpose: the record says that the timed
    // profile has ended, while the object is back to normal.
    EXPECT_EQ(g_record[8], UPF_MODE_ENDS);
    EXPECT_EQ(app->mode, UPF_MODE_NORMAL);
    EXPECT_EQ(app->active, 1);
}

TEST_F(UpfRunning, ClockSetTwoDaysBackEndsTheTimedProfile) {
    Run();
    // Three hours before the expiry: nothing.
    In(0x1905, TimeBlock(2004, 6, 10, 12, 0, 0, 1, 3, 0x05));
    EXPECT_TRUE(g_sent.empty());
    // One day and a second before: still nothing; exactly a day before: ends.
    In(0x1905, TimeBlock(2004, 6, 9, 15, 0, 1, 1, 3, 0x05));
    EXPECT_TRUE(g_sent.empty());
    // Now the clock stands two days and three hours ahead of the expiry. No entry of a time of day
    // could lie that far off, so the timed profile is ended and the previous one activated.
    In(0x1905, TimeBlock(2004, 6, 8, 12, 0, 0, 1, 3, 0x05));
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x07, 1, 3}));
}

TEST_F(UpfRunning, ClockMovedPastTheExpiryEndsTheTimedProfile) {
    Run();
    // A clock set exactly to the expiry counts as having reached it, as it does for the expiry
    // indication.
    In(0x1905, TimeBlock(2004, 6, 10, 15, 0, 0, 1, 3, 0x05));
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x07, 1, 3}));
}

TEST_F(UpfRunning, ProfileActivatedElsewhereEndsTheTimedOneWithNote897) {
    Run();
    // Profile 3 is activated from elsewhere while profile 4 runs timed. The record is made normal
    // at once, but the note waits for the time server's answer under 0x190D.
    In(0x390B, {0, 0x0B, 4, 11, 0, 0, 0, 1, 3});
    EXPECT_TRUE(SentTo(UPF_RES_TIME, {0, 0x0C, 6, 2}));
    EXPECT_EQ(g_record[8], UPF_MODE_NORMAL);
    Clear();
    In(0x190D, {0, 0x0D, 1, 0});
    // Three words and a bare text id, against the four words and formatted text of the same
    // message after a regular expiry.
    EXPECT_TRUE(Saw("note #" + std::to_string(UPF_TXT_TIMED_ENDED) + " words 3"));
    EXPECT_EQ(app->active, 3);
}

TEST_F(Upf, RestartWithAPassedExpiryActivatesThePreviousProfileWithoutNote) {
    // The record is encoded after SetUp has built the object and before CL_START, so start-up
    // finds a timed profile that was running until 15:00 with profile 2 behind it.
    UpfTimedRecord r{};
    r.expiry.year = 2004; r.expiry.month = 6; r.expiry.day = 10; r.expiry.hour = 15;
    r.previous = 2;
    r.mode = UPF_MODE_TIMED;
    upf_timed_record_encode(r, g_record);
    ooc_send0(app, CL_START);
    Names();
    Settings({{5, 1}, {2, 0}, {8, 0xFF}});
    Groups();
    In(0x3906, {0, 0x06, 1, 4});
    // State 36 waits for the time. A timed record has to be compared with the clock before the
    // profile is either kept or replaced; a plain record goes straight to the refresh, state 1.
    ASSERT_EQ(app->state, 36);
    In(0x190B, TimeBlock(2004, 6, 10, 15, 0, 0));
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x07, 2, 3}));
    Clear();
    In(0x3908, {0, 0x08, 1, 0});
    // The same end during normal running shows a note; after a restart it must stay quiet, so
    // every recorded event is checked.
    for (const auto& e : g_events) EXPECT_NE(e.substr(0, 5), "note ");
    EXPECT_EQ(g_record[8], UPF_MODE_ENDS);
    EXPECT_EQ(app->active, 2);
}

TEST_F(Upf, RestartBeforeTheExpiryKeepsTheTimedProfileAndReportsIt) {
    UpfTimedRecord r{};
    r.expiry.year = 2004; r.expiry.month = 6; r.expiry.day = 10; r.expiry.hour = 15;
    r.previous = 2;
    r.mode = UPF_MODE_TIMED;
    upf_timed_record_encode(r, g_record);
    ooc_send0(app, CL_START);
    Names();
    Settings({{5, 1}, {2, 0}, {8, 0xFF}});
    Groups();
    In(0x3906, {0, 0x06, 1, 4});
    // One second before the expiry. The timed profile is kept, its start is reported to the time
    // server again, and the settings and tones are read only after that is acknowledged.
    In(0x190B, TimeBlock(2004, 6, 10, 14, 59, 59));
    EXPECT_TRUE(SentTo(UPF_RES_TIME, {0, 0x0C, 6, 1}));
    In(0x190D, {0, 0x0D, 1, 0});
    Settings({{5, 1}, {2, 0}, {8, 0xFF}}, 4);
    In(0x1F08, {0, 0x08, 0, 0});
    EXPECT_EQ(app->state, 14);
    EXPECT_TRUE(Saw("timed 'Outdoor'"));
}

TEST_F(Upf, AStoredRecordThatCannotBeOneCountsAsNone) {
    g_record[8] = 2;  // timed, but month 0
    ooc_send0(app, CL_START);
    Names();
    Settings({{5, 1}, {2, 0}, {8, 0xFF}});
    Groups();
    In(0x3906, {0, 0x06, 1, 1});
    EXPECT_EQ(app->mode, UPF_MODE_NORMAL);
    // Month 0 cannot be a date, so the record is taken as normal although its mode byte says
    // timed. State 1 instead of 36 shows that the clock was not asked.
    EXPECT_EQ(app->state, 1);  // the refresh, no time read
}

}  // namespace

// ---- Personalisation ----

namespace {

struct UpfPersonal : Upf {
    // Menu idle with profile `p` entered from the list and its settings read.
    void Enter(std::uint8_t p, std::vector<std::pair<std::uint8_t, std::uint8_t>> values) {
        // The application reads a profile in two rounds: settings 8, 2, 7, 4, 6 and 0 in state 12,
        // then 5 and 3 in state 33. Both must be answered before menu idle is reached, and the
        // profile is cached from then on.
        Boot();
        EnterMenu();
        Clear();
        In(0x1802, {0, 2, 0x02, std::uint8_t(0xDD + p), 0, 1});  // item 733 + p entered
        ASSERT_EQ(app->state, 12);
        Settings(values, p);
        ASSERT_EQ(app->state, 33);
        Settings({{5, 1}, {3, 0}}, p);
        ASSERT_EQ(app->state, 11);
    }
};

TEST_F(UpfPersonal, EnteringAProfileReadsItsSettingsIntoValueTextsAndCurrentItems) {
    Enter(3, {{8, 0xFF}, {2, 5}, {7, 0}, {4, 2}, {6, 1}, {0, 0}});
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x01, 1, 6, 1, 4, 3, 8, 1, 4, 3, 2, 1, 4, 3, 7, 1, 4, 3, 4, 1, 4, 3, 6,
                                          1, 4, 3, 0}));
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 5, 0x02, 0xF2, 0}));  // item 754 shown for profile 3
    EXPECT_TRUE(Saw("text 539 9 2"));
    EXPECT_TRUE(Saw("text 546 9 1"));
    EXPECT_TRUE(Saw("text 624 0 1"));
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0x27, 0, 0, 0, 0}));  // type 5: item 551
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0x72, 0, 0, 0, 0}));  // volume 2: item 626
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x01, 1, 2, 1, 4, 3, 5, 1, 4, 3, 3}));
    EXPECT_TRUE(Saw("text 754 9 2"));
    EXPECT_EQ(app->cached_profile, 3);
}

TEST_F(UpfPersonal, Item551WritesFiveWithNote1188) {
    Enter(1, {{8, 0xFF}, {2, 0}, {7, 0}, {4, 2}, {6, 0}, {0, 0}});
    Clear();
    Choose(551);
    // A write block holds its length 9, setting 2, profile 1, a value length of 1 and the value 5.
    // The note waits for the answer under 0x3904.
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 9, 2, 1, 1, 0, 0, 1, 5}));
    In(0x3904, {0, 0x04, 0, 1, 4, 8, 2, 1, 1, 0, 0, 0});
    EXPECT_TRUE(Saw("note #1188 words 3"));
    EXPECT_EQ(app->state, 2);
    NoteClosed();
    EXPECT_EQ(app->state, 11);
}

TEST_F(UpfPersonal, ConfirmationOfTheActiveProfileNamesIt) {
    Boot(2);
    EnterMenu();
    // Item 757 leads to the personal settings of whichever profile is active, so the answers below
    // carry profile 2.
    In(0x1802, {0, 2, 0x02, 0xF5, 0, 1});  // 757: the active profile
    Settings({{8, 0xFF}, {2, 0}, {7, 0}, {4, 2}, {6, 0}, {0, 0}}, 2);
    Settings({{5, 1}, {3, 0}}, 2);
    Clear();
    Choose(631);  // vibrating alert on
    In(0x3904, {0, 0x04, 0, 1, 4, 8, 6, 2, 1, 0, 0, 0});
    ASSERT_EQ(app->state, 2);
    // {text 896 with the name, slot 4, the two vibration words}.
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().substr(g_events.back().size() - 7), "words 6");
}

TEST_F(UpfPersonal, LoudestVolumeDeclinedWritesNothingAndKeepsTheStoredLevel) {
    Enter(1, {{8, 0xFF}, {2, 0}, {7, 0}, {4, 1}, {6, 0}, {0, 0}});
    Clear();
    // Items 624 to 628 stand for volume values 0 to 4. The loudest one is not written right away:
    // a query opens first, and state 20 waits for its result.
    Choose(628);
    EXPECT_EQ(g_queries, 1u);
    EXPECT_EQ(app->state, 20);
    ooc_send(app, UPF_EV_QUERY, 2, 0, 0);  // no
    for (const Sent& s : g_sent) EXPECT_NE(s.bytes[1], 0x03) << "no write";
    // The menu has already moved its mark to 628, so a refusal has to set it back to the stored
    // value: 624 + 1 = 625.
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0x71, 0, 0, 0, 0}));  // item 625 current again
    EXPECT_EQ(app->state, 11);
    // Yes: the write of level 5.
    Choose(628);
    ooc_send(app, UPF_EV_QUERY, 1, 0, 0);
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 9, 4, 1, 1, 0, 0, 1, 4}));
}

TEST_F(UpfPersonal, SettingChangedForSettingFourMakesTheNextEntryReadAgain) {
    Enter(1, {{8, 0xFF}, {2, 0}, {7, 0}, {4, 1}, {6, 0}, {0, 0}});
    Clear();
    In(0x1802, {0, 2, 0x02, 0xDE, 0, 1});
    EXPECT_EQ(app->state, 11) << "cached: no read";
    // The change concerns setting 4, one of those kept in the cache. Without dropping the cache,
    // the next entry would show the old volume; going back to state 12 proves a new read.
    In(0x390B, {0, 0x0B, 1, 4, 0, 0, 0, 1, 3});
    In(0x1802, {0, 2, 0x02, 0xDE, 0, 1});
    EXPECT_EQ(app->state, 12);
}

// Focus (kind 9) in menu idle: on the active profile's personal settings
// (757, 758) the rows belong to the active profile and the name's row is
// hidden; another item changes nothing.
TEST_F(UpfPersonal, FocusOnTheActiveProfilesSettingsHidesTheNameRow) {
    for (std::uint16_t item : {757, 758, 756}) {
        SetUp();
        Boot(3);
        EnterMenu();
        Clear();
        In(0x1802, {0, 2, std::uint8_t(item >> 8), std::uint8_t(item), 0, 9});
        // 757 and 758 are the active profile's own settings; 756 serves as the neighbour that must
        // change nothing.
        const bool active = item != 756;
        EXPECT_EQ(SentTo(UPF_RES_MENU, {0, 5, 0x02, 0xF2, 1}), active) << item;
        EXPECT_EQ(app->chosen_how, active ? 5 : 0) << item;
        EXPECT_EQ(app->state, 11) << item;
        if (active) EXPECT_EQ(app->profile, 3) << item;
    }
}

// Focus on items 618 to 622 in menu idle: the labels are locked (the read
// sets none of 642 to 644), the tone list is loaded when it is not, then
// the active profile's settings are read; cached, they are not read again.
TEST_F(UpfPersonal, FocusOnATextLockedItemReadsTheActiveProfile) {
    for (bool loaded : {true, false}) {
        SetUp();
        Boot(2);
        EnterMenu();
        // Boot has already loaded the list, so the flag is set by hand to reach the path where the
        // tones must be loaded before the settings are read.
        app->tones_loaded = loaded ? 1 : 0;
        Clear();
        In(0x1802, {0, 2, 0x02, 0x6C, 0, 9});  // 620
        EXPECT_EQ(app->text_lock, 1);
        if (!loaded) {
            ASSERT_EQ(app->state, 30);
            EXPECT_TRUE(SentTo(UPF_RES_TONE, {0, 0x07, 0, 0, 1, 0, 0, 0}));
            In(0x1F08, tone_list);
        }
        ASSERT_EQ(app->state, 12) << loaded;
        EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x01, 1, 6, 1, 4, 2, 8, 1, 4, 2, 2, 1, 4, 2, 7, 1, 4, 2, 4, 1, 4, 2, 6,
                                              1, 4, 2, 0}));
        EXPECT_TRUE(Saw("text 624 0 1"));
        EXPECT_FALSE(Saw("text 642 0 1")) << "locked";
        Settings({{8, 0xFF}, {2, 0}, {7, 0}, {4, 2}, {6, 0}, {0, 0}}, 2);
        Settings({{5, 1}, {3, 0}}, 2);
        ASSERT_EQ(app->state, 11);
        Clear();
        In(0x1802, {0, 2, 0x02, 0x6E, 0, 9});  // 622: cached
        EXPECT_EQ(app->state, 11);
        EXPECT_FALSE(SentTo(UPF_RES_PROFILES, {0, 0x01, 1, 6, 1, 4, 2, 8, 1, 4, 2, 2, 1, 4, 2, 7, 1, 4, 2, 4, 1, 4, 2,
                                               6, 1, 4, 2, 0}));
    }
}

TEST(UpfAlertFor, ValueTexts) {
    // The value is a set of bits, one for each of the five groups. 0xFF is all callers and 0 is
    // none; a single bit has its group's own text, so 16 gives 1751. Several bits share one text:
    // 3 and even 31, with all five groups set, give 2254 and not the text for all callers.
    EXPECT_EQ(upf_alert_for_text(0xFF), 2253);
    EXPECT_EQ(upf_alert_for_text(0), 2255);
    EXPECT_EQ(upf_alert_for_text(1), 1749);
    EXPECT_EQ(upf_alert_for_text(2), 1752);
    EXPECT_EQ(upf_alert_for_text(16), 1751);
    EXPECT_EQ(upf_alert_for_text(3), 2254);
    EXPECT_EQ(upf_alert_for_text(31), 2254);
}

}  // namespace

// ---- Tone lists and previews ----

namespace {

struct UpfTones : Upf {
    // Profile 1 entered with the given ringing type, volume, vibrating
    // alert and the tone settings' answer.
    void Enter(std::uint8_t type, std::uint8_t volume, std::vector<std::uint8_t> tones_answer) {
        // Must be set before Boot, which hands the list over during start-up. The tones are 100,
        // 101 and 102, shown as items 553, 554 and 555.
        tone_list = ToneList(3);
        Boot();
        EnterMenu();
        In(0x1802, {0, 2, 0x02, 0xDE, 0, 1});
        Settings({{8, 0xFF}, {2, type}, {7, 0}, {4, volume}, {6, 0}, {0, 0}}, 1);
        ASSERT_EQ(app->state, 33);
        Clear();
        In(0x3902, tones_answer);
    }
    // Settings 5 (one byte) and 3 (a tone reference).
    static std::vector<std::uint8_t> Tones(std::uint8_t message, std::uint32_t ringing, std::uint32_t kind) {
        // The tone reference takes eight bytes, the tone's number and its kind, both big-endian.
        // Kind 7 is a built-in tone and kind 1 a file, for which the application then asks the
        // file's name.
        return {0, 0x02, 0, 2, 2, 12, 5, 1, 1, 0, 0, 1, message, 0, 0, 0,
                2, 16, 3, 1, 1, 0, 0, 8, std::uint8_t(ringing >> 24), std::uint8_t(ringing >> 16),
                std::uint8_t(ringing >> 8), std::uint8_t(ringing), std::uint8_t(kind >> 24), std::uint8_t(kind >> 16),
                std::uint8_t(kind >> 8), std::uint8_t(kind)};
    }
    void Open(std::uint16_t item) { In(0x1802, {0, 2, std::uint8_t(item >> 8), std::uint8_t(item), 0, 1}); }
    void FocusOn(std::uint16_t item) { In(0x1802, {0, 2, std::uint8_t(item >> 8), std::uint8_t(item), 0, 9}); }
    std::vector<Sent> Plays() {
        std::vector<Sent> out;
        for (const Sent& x : g_sent)
            if (x.resource == UPF_RES_TONE && (x.bytes[1] == 0x01 || x.bytes[1] == 0x1A)) out.push_back(x);
        return out;
    }
};

TEST_F(Upf, SixtyFiveTonesAndMoreGiveTheFileToneItem618) {
    for (unsigned count : {64u, 65u, 70u}) {
        SetUp();
        tone_list = ToneList(count);
        Boot();
        EXPECT_EQ(app->tone_count_loaded, count < 65 ? count : 65u);
        // The file tone's item follows the last tone: 553 + 64 = 617 for 64 tones. The list is cut
        // at 65, so both 65 and 70 tones give 553 + 65 = 618.
        EXPECT_EQ(app->file_tone_item, count < 65 ? 553 + count : 618u) << count;
        EXPECT_EQ(SentTo(UPF_RES_MENU, {0, 5, 0x02, 0x69, 1}), count < 65) << "item 617 hidden";
    }
}

TEST_F(UpfTones, FirstFocusIsSilentTheSecondPlaysAfterOneSecond) {
    Enter(0, 2, Tones(1, 101, 7));
    Open(552);
    ASSERT_EQ(app->state, 9);
    // Opening the list puts the focus on an item by itself, so the first focus starts no timer.
    // The next one starts 200 ticks, and the tone is played when they run out, not at the move.
    FocusOn(554);
    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(app->state, 9);
    FocusOn(555);
    EXPECT_EQ(app->state, 10);
    EXPECT_EQ(g_timer_ticks, 200);
    EXPECT_TRUE(Plays().empty());
    ooc_send0(app, UPF_EV_TIMER);
    ASSERT_EQ(Plays().size(), 1u);
    // Item 555 is the third tone, so byte 3 holds 100 + 2 = 102. Byte 8 is the volume: stored
    // level 2 is played as 4.
    EXPECT_EQ(Plays()[0].bytes, (std::vector<std::uint8_t>{0, 0x01, 0, 102, 12, 0, 0x40, 0xB0, 4, 0, 0, 0, 0, 0, 0, 0,
                                                            0, 0, 0, 0}));
}

TEST_F(UpfTones, RingingTypeFivePlaysNothing) {
    Enter(5, 2, Tones(1, 101, 7));
    Open(552);
    FocusOn(553);
    FocusOn(554);
    // State 9 instead of 10 shows that no preview is even pending. The volume list below is silent
    // for the same reason, since type 5 makes no sound.
    EXPECT_EQ(app->state, 9);
    Open(623);
    FocusOn(624);
    FocusOn(625);
    EXPECT_TRUE(Plays().empty());
}

TEST_F(UpfTones, LoudestLevelWithAToneFilePlaysTheFileAtVolumeNine) {
    Enter(0, 2, Tones(1, 77, 1));
    // The ringing tone is a file: its name is asked for.
    ASSERT_EQ(app->state, 31);
    EXPECT_TRUE(SentTo(UPF_RES_FILES, {0, 0x14, 1, 0, 0, 0, 0, 77}));
    In(0x6D15, {0, 0x15, 1, 0, 0, 0, 0, 0, 0, 'R', 0, 0});
    ASSERT_EQ(app->state, 11);
    Clear();
    Open(623);
    FocusOn(624);
    // Item 628 is level 4. The preview follows the focused level, not the stored level 2, and uses
    // the file itself because that is the ringing tone.
    FocusOn(628);
    ooc_send0(app, UPF_EV_TIMER);
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].bytes, (std::vector<std::uint8_t>{0, 0x1A, 0, 1, 0, 0, 0, 77, 0, 0, 12, 1, 0x40, 0xB0, 9, 0,
                                                            0, 0, 0, 0}));
}

TEST_F(UpfTones, MessageTonesPreviewTheBuiltInFour) {
    Enter(0, 2, Tones(1, 101, 7));
    Open(633);
    FocusOn(634);  // first focus
    FocusOn(634);  // "off": no preview
    EXPECT_EQ(app->state, 9);
    FocusOn(638);
    ooc_send0(app, UPF_EV_TIMER);
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].bytes[3], 43);
    // Message tones are played with 0x40B2 in bytes 6 and 7, where ringing tones carry 0x40B0.
    EXPECT_EQ(Plays()[0].bytes[6] << 8 | Plays()[0].bytes[7], 0x40B2);
}

TEST_F(UpfTones, StoredToneFiftyIsShownAs99) {
    tone_list = ToneList(3);
    Boot();
    // A list holding tone 99 as its second entry.
    std::vector<std::uint8_t> m = {0, 0x08, 0, 2, 1, 12, 0, 98, 12, 1, 0, 2, 0, 'A', 0, 'a',
                                   1, 12, 0, 99, 12, 1, 0, 2, 0, 'B', 0, 'b'};
    // The loaded flag and, below, the state are set by hand: the list is taken in state 30 alone,
    // and 33 is then put back so that the tone settings' answer is expected again.
    app->tones_loaded = 0;
    EnterMenu();
    In(0x1802, {0, 2, 0x02, 0xDE, 0, 1});
    Settings({{8, 0xFF}, {2, 0}, {7, 0}, {4, 2}, {6, 0}, {0, 0}}, 1);
    // The tone table as the list gives it.
    app->state = 30;
    Push_(m);
    app->state = 33;
    Clear();
    In(0x3902, Tones(1, 50, 7));
    // The stored number 50 is turned into 99 before the list is searched. Tone 99 is the second
    // entry, hence item 553 + 1 = 554.
    EXPECT_EQ(app->ringing_tone, 99);
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0x2A, 0, 0, 0, 0}));  // item 554 current
}

TEST_F(UpfTones, ADeletedToneFileResetsSettingThreeAndReadsAgain) {
    Enter(0, 2, Tones(1, 77, 1));
    ASSERT_EQ(app->state, 31);
    Clear();
    // Byte 2 is 0 where a found file has 1. Setting 3 of profile 1 is reset and the second round
    // of settings is asked for again; the built-in tone in that answer ends the reading.
    In(0x6D15, {0, 0x15, 0, 0});
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x0C, 1, 3}));
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x01, 1, 2, 1, 4, 1, 5, 1, 4, 1, 3}));
    EXPECT_EQ(app->state, 33);
    In(0x3902, Tones(1, 101, 7));
    EXPECT_EQ(app->state, 11);
}

TEST_F(UpfTones, ChoosingARingingToneWritesItsReferenceAndConfirms) {
    Enter(0, 2, Tones(1, 101, 7));
    Open(552);
    Clear();
    Choose(555);
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 0x1D, 12, 1}));
    // Item 555 becomes tone 102 of kind 7, in the same eight-byte form in which the setting is
    // read.
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 16, 3, 1, 1, 0, 0, 8, 0, 0, 0, 102, 0, 0, 0, 7}));
    In(0x3904, {0, 0x04, 0, 1, 4, 8, 3, 1, 1, 0, 0, 0});
    EXPECT_TRUE(Saw("note #2458 words 3"));
}

TEST_F(UpfTones, AFilePlayReportedAfterThePreviewIsStopped) {
    Enter(0, 2, Tones(1, 101, 7));
    Clear();
    In(0x1F1C, {0, 0x1C, 0x12, 0x34});
    // The play report came after the preview was over, so the application stops it by the handle
    // it was given, 0x1234, instead of letting it sound on.
    EXPECT_TRUE(SentTo(UPF_RES_TONE, {0, 0x1E, 0x12, 0x34, 12, 0, 0, 0}));
}

}  // namespace

// ---- Alert-for groups, settings-store changes ----

namespace {

struct UpfGroups : UpfPersonal {
    // Hides the base fixture's Groups, which answers the phonebook reads; Boot still calls that
    // one, since it is a member of Upf. The argument here is the stored alert-for value.
    void Groups(std::uint8_t stored) {
        Enter(1, {{8, stored}, {2, 0}, {7, 0}, {4, 2}, {6, 0}, {0, 0}});
        Clear();
        In(0x1802, {0, 2, 0x02, 0x1B, 0, 1});  // item 539 entered
        ASSERT_EQ(app->state, 21);
    }
    void Toggle(std::uint16_t item) { In(0x1800, {0, 0, std::uint8_t(item >> 8), std::uint8_t(item), 1}); }
    void Done() { In(0x1800, {0, 0, 0x02, 0x1B, 2}); }
};

TEST_F(UpfGroups, FiveGroupsMarkedAndConfirmedWriteAllCallers) {
    Groups(0);
    // Items 541 to 545 set bits 0 to 4, which makes 31. With every group marked the application
    // asks first, and after a yes it writes 0xFF, all callers, rather than 31.
    for (std::uint16_t item = 541; item <= 545; ++item) Toggle(item);
    Done();
    ASSERT_EQ(app->state, 29);
    EXPECT_EQ(g_queries, 1u);
    ooc_send(app, UPF_EV_QUERY, 1, 0, 0);
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 9, 8, 1, 1, 0, 0, 1, 0xFF}));
    Clear();
    In(0x3904, {0, 0x04, 0, 1, 4, 8, 8, 1, 1, 0, 0, 0});
    EXPECT_TRUE(Saw("text 539 9 2"));
    EXPECT_EQ(upf_alert_for_text(app->values[8]), 2253);
    EXPECT_TRUE(Saw("note #2257 words 3"));
}

TEST_F(UpfGroups, LeftWithoutAToggleAsksNothingAndWritesNothing) {
    Groups(3);
    Done();
    EXPECT_EQ(app->state, 11);
    EXPECT_EQ(g_queries, 0u);
    for (const Sent& x : g_sent) EXPECT_NE(x.bytes[1], 0x03);
    // A toggle there and back is no change either.
    Groups(0xFF);
    // The comparison is made against the stored value when the list is left, so item 540 marked
    // and unmarked again must count as unchanged.
    Toggle(540);
    Toggle(540);
    Done();
    EXPECT_EQ(app->state, 11);
}

// The read request of groups 1 and 5 is the phonebook library's read of
// one record of memory 16 at the group's location.
TEST_F(Upf, CallerGroupReadRequestIsThePhonebooksReadOfOneGroup) {
    for (std::uint8_t group : {1, 5}) {
        std::uint8_t* m = upf_group_read_request(group);
        ASSERT_NE(m, nullptr);
        const std::vector<std::uint8_t> bytes(m, m + CM_KMFMes_GetLength(m));
        // The request belongs to the caller, who frees it once the bytes have been copied.
        CM_KMFMes_Free(m);
        EXPECT_EQ(bytes, BookRequest(group)) << +group;
        ASSERT_GE(bytes.size(), PB_READ_HDR_LOCATION + 2u);
        EXPECT_EQ(bytes[1], 0x07);
        EXPECT_EQ(bytes[PB_READ_HDR_WALK_MODE], 1);
        EXPECT_EQ(bytes[PB_READ_HDR_ORDER_KIND], 1);
        EXPECT_EQ(bytes[PB_READ_HDR_OPTIONS], 2);
        EXPECT_EQ(bytes[PB_READ_HDR_WANTED], 1);
        EXPECT_EQ(bytes[PB_READ_HDR_MEMORY], 16);
        EXPECT_EQ(pb_get16(&bytes[PB_READ_HDR_LOCATION]), group);
    }
}

TEST_F(UpfGroups, PhonebookNamesLabelTheGroupItemsAndASingleGroupsValue) {
    book = {u"Home", u"", u"", u"", u"Work"};
    struct Case {
        std::uint8_t value;
        // Values 1 and 16 are the named groups 1 and 5 and show the phonebook's names. 2 and 8 are
        // single groups without a name and show their default texts; with several groups the names
        // are not used.
        std::string text;
    } cases[] = {{1, "'Home'"}, {16, "'Work'"}, {2, Txt(1752)}, {8, Txt(1748)}, {3, Txt(2254)}, {0xFF, Txt(2253)}};
    for (const Case& c : cases) {
        SetUp();
        Groups(c.value);
        EXPECT_EQ(g_item_text[539], c.text) << +c.value;
        EXPECT_EQ(g_item_text[541], "'Home'");
        EXPECT_EQ(g_item_text[542], "#1752");
        EXPECT_EQ(g_item_text[543], "#1750");
        EXPECT_EQ(g_item_text[544], "#1748");
        EXPECT_EQ(g_item_text[545], "'Work'");
    }
}

// Without a phonebook to take the reads the start-up goes on: every group
// tried once, the default texts kept.
TEST_F(Upf, StartUpWithoutAPhonebookGoesOnToTheActiveProfile) {
    g_no_phonebook = true;
    ooc_send0(app, CL_START);
    Names();
    Settings({{5, 1}, {2, 0}, {8, 0xFF}});
    EXPECT_EQ(app->state, 35);
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x05}));
    unsigned reads = 0;
    for (const Sent& x : g_sent) reads += x.resource == UPF_RES_PHONEBOOK ? 1u : 0u;
    // Each refused read moves on to the next group at once, inside the same call. Five tries prove
    // that none is repeated, and the depth of 0 below that the failed reads left no return points.
    EXPECT_EQ(reads, UPF_GROUP_COUNT);
    EXPECT_EQ(app->group_index, 0);
    EXPECT_EQ(app->stack.depth, 0);
    EXPECT_EQ(upf_group_label(app, 4), TEXT_ID(1751));
}

// A read the phonebook could not take comes back as the undeliverable
// notice: the next group is read, a name read before stays.
TEST_F(Upf, UndeliverableGroupReadsGoOnToTheNextGroup) {
    Boot(1, {u"Home"});
    In(0x031E, {0, 0x1E, 0, 16});
    for (std::uint16_t g = 1; g <= UPF_GROUP_COUNT; ++g) {
        ASSERT_EQ(app->state, 27);
        // The notice repeats the id of the refused request, 0x07, in byte 3. Unlike an unreadable
        // answer, it says nothing about the group, so the name read earlier is kept.
        In(0x03F0, {0, 0xF0, 0x14, 0x07, 1, 0, 0, 0});
    }
    EXPECT_EQ(app->state, 14);
    EXPECT_EQ(TextOf(reinterpret_cast<OocWord>(upf_group_label(app, 0))), "'Home'");
    // Outside the reads the notice changes nothing.
    Clear();
    In(0x03F0, {0, 0xF0, 0x14, 0x07, 1, 0, 0, 0});
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(app->state, 14);
}

// A group whose answer holds no name, or cannot be read, shows its default
// text; a name read before does not stay.
TEST_F(Upf, AnEmptyOrUnreadableGroupAnswerKeepsTheDefaultText) {
    const std::vector<std::uint8_t> good = BookAnswer(1, u"Family");
    std::vector<std::uint8_t> wrong_id = good;
    // A well-formed answer under the right key but with a foreign id in byte 1 must be refused
    // like a damaged one.
    wrong_id[1] = 0x0A;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> answer;
    } cases[] = {
        {"location free", BookAnswer(1, u"", PB_STATUS_LOCATION_FREE)},
        {"status empty", BookAnswer(1, u"")},
        {"status end", BookAnswer(1, u"", PB_STATUS_END)},
        {"cut in the name", std::vector<std::uint8_t>(good.begin(), good.end() - 4)},
        {"cut in the record", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"two bytes", {0, 0x08}},
        {"another message", wrong_id},
        {"empty name", BookAnswer(1, std::u16string(u"\0", 1))},
    };
    for (const Case& c : cases) {
        SetUp();
        Boot(1, {u"Home"});
        // The label as the menu server keeps it: by its address.
        const std::uint16_t* held = upf_group_label(app, 0);
        ASSERT_EQ(TextOf(reinterpret_cast<OocWord>(held)), "'Home'");
        In(0x031E, {0, 0x1E, 0, 16});
        ASSERT_EQ(app->state, 27);
        In(0x0308, c.answer);
        // The other groups are answered without a name, so that the reading can end and Background
        // is reached again.
        for (std::uint16_t g = 2; g <= UPF_GROUP_COUNT; ++g) In(0x0308, BookAnswer(g, u""));
        EXPECT_EQ(app->state, 14) << c.what;
        // The name's storage is overwritten with the default text, since the menu may still hold
        // its address; a later call of upf_group_label gives the text id instead. Both views have
        // to agree.
        EXPECT_EQ(TextOf(reinterpret_cast<OocWord>(held)), Txt(1749)) << c.what << ": the held label reads the default";
        EXPECT_EQ(upf_group_label(app, 0), TEXT_ID(1749)) << c.what;
    }
}

// The decoder reads only what may be read: a length field beyond the
// bytes available gives no name, not the bytes behind.
TEST(UpfGroupNameDecode, ReadsOnlyWithinTheMessage) {
    const std::vector<std::uint8_t> good = BookAnswer(2, u"Club");
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(good.size()));
    ASSERT_NE(m, nullptr);
    std::memcpy(m, good.data(), good.size());
    std::uint16_t name[UPF_GROUP_NAME_UNITS];
    const auto n = static_cast<std::uint32_t>(good.size());
    EXPECT_EQ(upf_group_name_decode(m, n, name, std::size(name)), 4u);
    EXPECT_EQ(name[0], 'C');
    EXPECT_EQ(name[4], 0);
    // With one byte fewer available, the length field reaches past the end. The whole name is
    // given up, and an empty string is left instead of the four letters from the call before.
    EXPECT_EQ(upf_group_name_decode(m, n - 1, name, std::size(name)), 0u) << "one byte short of the length field";
    EXPECT_EQ(name[0], 0);
    // The room given bounds the copy: three units and the terminator.
    EXPECT_EQ(upf_group_name_decode(m, n, name, 4), 3u);
    EXPECT_EQ(name[3], 0);
    CM_KMFMes_Free(m);
    // The longest name a field holds: 50 units and its terminator, kept
    // whole.
    const std::u16string longest(50, u'x');
    const std::vector<std::uint8_t> l = BookAnswer(3, longest);
    m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(l.size()));
    std::memcpy(m, l.data(), l.size());
    EXPECT_EQ(upf_group_name_decode(m, static_cast<std::uint32_t>(l.size()), name, std::size(name)), 50u);
    EXPECT_EQ(name[50], 0);
    CM_KMFMes_Free(m);
}

// The phonebook's indication of a changed memory: only memory 16 reads
// the names again, from Background back to Background, from the menus
// back to menu idle.
TEST_F(Upf, PhonebookIndicationOfGroupsReadsTheNamesAgain) {
    Boot(1, {u"Family"});
    // 15 and 17 are the neighbours of 16, so a check that is off by one would show here.
    for (std::uint8_t other : {15, 17, 5, 0}) {
        Clear();
        In(0x031E, {0, 0x1E, 0, other});
        EXPECT_TRUE(g_sent.empty()) << +other;
        EXPECT_EQ(app->state, 14);
    }
    Clear();
    In(0x031E, {0, 0x1E, 0, 16});
    EXPECT_TRUE(SentTo(UPF_RES_PHONEBOOK, BookRequest(1)));
    Groups({u"Kin", u"Club"});
    EXPECT_EQ(app->state, 14);
    EXPECT_EQ(TextOf(reinterpret_cast<OocWord>(upf_group_label(app, 0))), "'Kin'");
    EXPECT_EQ(TextOf(reinterpret_cast<OocWord>(upf_group_label(app, 1))), "'Club'");
    EnterMenu();
    ASSERT_EQ(app->state, 11);
    In(0x031E, {0, 0x1E, 0, 16});
    Groups({u"", u"Club"});
    EXPECT_EQ(app->state, 11);
    EXPECT_EQ(upf_group_label(app, 0), TEXT_ID(1749));
    // A short indication is dropped.
    Clear();
    // The fourth byte, which names the memory, is missing.
    In(0x031E, {0, 0x1E, 0});
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Upf, LanguageChangeInMenuIdleReadsNamesAndTonesAgain) {
    Boot();
    EnterMenu();
    ASSERT_EQ(app->state, 11);
    Clear();
    // Item 6 is the one that reloads texts. The names are read first, then the tone list although
    // it was already loaded, because its names may change too; the way back leads to menu idle,
    // where it started.
    In(0x7A01, {0, 0x01, 6});
    ASSERT_EQ(app->state, 7);
    Names();
    EXPECT_TRUE(SentTo(UPF_RES_TONE, {0, 0x07, 0, 0, 1, 0, 0, 0}));
    In(0x1F08, ToneList(2));
    EXPECT_EQ(app->state, 11);
    // Any other item changes nothing in menu idle.
    Clear();
    In(0x7A01, {0, 0x01, 9});
    EXPECT_TRUE(g_sent.empty());
}

}  // namespace

// ---- Renaming ----

namespace {

TEST_F(UpfPersonal, EmptyRenameOfProfileThreeSendsTheTerminatorOnly) {
    Enter(3, {{8, 0xFF}, {2, 0}, {7, 0}, {4, 2}, {6, 0}, {0, 0}});
    Clear();
    In(0x1800, {0, 0, 0x02, 0xF2, 1});  // item 754, kind 1
    ASSERT_EQ(app->state, 16);
    EXPECT_EQ(app->edit_name[0], 0) << "own-name flag clear: the editor starts empty";
    // The editor's commands are sent once the old panel is reported closed and the new one opened,
    // not at the choice.
    ooc_send0(app, PANELAPP_CLOSED);
    ooc_send0(app, PANELAPP_OPENED);
    std::vector<std::string> cmds;
    for (const auto& e : g_events) if (e.rfind("cmd ", 0) == 0) cmds.push_back(e);
    // The whole sequence is compared, so both the order of the commands and their number are
    // fixed.
    EXPECT_EQ(cmds, (std::vector<std::string>{"cmd 246", "cmd 340", "cmd 247 2", "cmd 253 16", "cmd 245", "cmd 249",
                                              "cmd 248 2"}));
    static const std::uint16_t empty[1] = {0};
    ooc_send(app, PANELAPP_NOTIFIED, 255, ooc_ptr(empty), 0);
    // An empty name is still a value: length 2 for the terminator alone, which makes the block 8 +
    // 2 = 10 bytes. Setting 12 and profile 3 come before it.
    EXPECT_TRUE(SentTo(UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 10, 12, 3, 1, 0, 0, 2, 0, 0}));
    EXPECT_EQ(app->state, 26);
    In(0x3904, {0, 0x04, 0, 1, 4, 8, 12, 3, 1, 0, 0, 0});
    // The names are read again before the note appears, so that the texts shown afterwards come
    // from the profile server.
    ASSERT_EQ(app->state, 7);
    Names();
    EXPECT_EQ(app->state, 2);
    EXPECT_TRUE(Saw("note #2260 words 3"));
    NoteClosed();
    EXPECT_EQ(app->state, 11);
}

TEST_F(UpfPersonal, RenameKeepsAnOwnNameAndCutsAtSixteenCharacters) {
    Enter(2, {{8, 0xFF}, {2, 0}, {7, 0}, {4, 2}, {6, 0}, {0, 0}});
    // Bit 0 belongs to profile 2. With it set, the editor starts with the present name, "Silent";
    // with it clear, it starts empty, as in the test before.
    app->own_names = 1;  // profile 2's name is its own
    In(0x1800, {0, 0, 0x02, 0xF2, 1});
    ASSERT_EQ(app->state, 16);
    EXPECT_EQ(app->edit_name[0], 'S');
    static const std::uint16_t longer[21] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                                             'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 0};
    ooc_send0(app, PANELAPP_CLOSED);
    ooc_send0(app, PANELAPP_OPENED);
    Clear();
    ooc_send(app, PANELAPP_NOTIFIED, 255, ooc_ptr(longer), 0);
    ASSERT_FALSE(g_sent.empty());
    const Sent& w = g_sent.back();
    // Twenty letters are cut to 16 and a terminator: 17 units are 34 bytes, behind a head of 12.
    // The sixteenth letter, 'p', sits at offset 30 of the name and the terminator at 32.
    ASSERT_EQ(w.bytes.size(), 12u + 34u);
    EXPECT_EQ(w.bytes[11], 34);
    EXPECT_EQ(w.bytes[12 + 30], 'p');
    EXPECT_EQ(w.bytes[12 + 32], 0);
}

}  // namespace

namespace {

TEST_F(Upf, FactoryRestoreInBackgroundMakesProfileOneActiveAndStoresTheRecord) {
    Boot(3);
    Clear();
    In(0x3001, {0, 0x01});
    // The caller groups first, then the profile names, then profile 1.
    EXPECT_TRUE(SentTo(UPF_RES_PHONEBOOK, BookRequest(1)));
    // Profile 3 stays active while groups and names are read; the change to profile 1 and the
    // write of the record come together after the names.
    EXPECT_EQ(app->active, 3);
    Groups({u"", u"Club"});
    ASSERT_EQ(app->state, 7);
    EXPECT_EQ(g_record_writes, 0);
    Names();
    EXPECT_EQ(app->active, 1);
    EXPECT_TRUE(Saw("hide normal"));
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0xDE, 0, 0, 0, 0}));
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 12, 0x02, 0xDE, 0x03, 0x59, 0, 0}));
    EXPECT_EQ(g_record[8], UPF_MODE_NORMAL);
    // One write for the whole restore, counted from SetUp, since start-up with a plain record
    // writes none.
    EXPECT_EQ(g_record_writes, 1);
    EXPECT_EQ(app->state, 1) << "the refresh";
}

TEST_F(Upf, FactoryRestoreInMenuIdleReadsGroupsAndNamesThenStaysInTheMenus) {
    Boot(2, {u"Home"});
    EnterMenu();
    ASSERT_EQ(app->state, 11);
    Clear();
    In(0x3001, {0, 0x01});
    Groups({u""});
    ASSERT_EQ(app->state, 7);
    Names();
    EXPECT_EQ(app->active, 1);
    EXPECT_EQ(g_record_writes, 1);
    // In the menus the restore ends in menu idle without the refresh that follows it in
    // Background. The empty stack shows that no return point is left over.
    EXPECT_EQ(app->state, 11);
    EXPECT_EQ(app->stack.depth, 0);
    EXPECT_EQ(upf_group_label(app, 0), TEXT_ID(1749)) << "the restored phonebook has no name for group 1";
}

TEST_F(UpfTimed, MenusClosedDuringTheTimeEntryRefreshToBackground) {
    Boot();
    EnterMenu();
    Choose(749);
    In(0x190B, TimeBlock(2004, 6, 10, 12, 0, 0));
    In(0x1920, {0, 0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2});
    ASSERT_EQ(app->state, 38);
    Clear();
    // Kind 8 closes the menus while the time entry is still open. The pending activation is
    // dropped without storing a record, and the refresh starts on a stack that no longer holds the
    // dialog's return points.
    In(0x1802, {0, 2, 0, 0, 0, 8});
    EXPECT_TRUE(SentTo(UPF_RES_MENU, {0, 6, 0, 0}));
    EXPECT_EQ(app->state, 1);
    EXPECT_EQ(app->stack.depth, 2) << "the refresh's points only";
    EXPECT_EQ(g_record_writes, 0);
}

}  // namespace
