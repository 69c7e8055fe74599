// The phonebook result notes, sub-block builders and type lookups. The
// notes go from a PanelApp on a running UI task (the dialog harness) to the
// note service's place, where a probe records them; a note is then opened
// as the note service opens it and compared with the picture the user sees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "kernel_harness.h"
#include "os_hw.h"
#include "golden.h"
#include "note_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "panel_server.h"
#include "pb_notes.h"
#include "service_recorder.h"
#include "text.h"
#include "ui_services.h"

namespace {

using namespace dialog_test;

// ---- Lookups ----

TEST(PbTypeTable, LookupsScanFromTheirStartRow) {
    // One row per call, with the function under test held as a pointer, so that the three graphic
    // lookups share a loop. Type 10 shows why the start row matters: pb_type_graphic must give
    // 0x8000009E for it and pb_field_type_graphic 0x8000009D. A type that is not found gives 0.
    struct Case {
        std::uint32_t (*lookup)(std::uint32_t);
        std::uint32_t type;
        std::uint32_t expected;
    } const cases[] = {
        {pb_type_graphic, 1, 0x8000009E},       {pb_type_graphic, 10, 0x8000009E},
        {pb_type_graphic, 4, 0x80000097},       {pb_type_graphic, 5, 0},
        {pb_type_graphic, 8, 0x80000096},  // no number type 8: the field row answers
        {pb_type_graphic_alt, 1, 0x8000009F},   {pb_type_graphic_alt, 10, 0x8000009F},
        {pb_type_graphic_alt, 6, 0x800000A1},   {pb_type_graphic_alt, 0, 0},
        {pb_field_type_graphic, 10, 0x8000009D}, {pb_field_type_graphic, 44, 0x80000085},
        {pb_field_type_graphic, 1, 0},          {pb_field_type_graphic, 0x109, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(c.type), c.expected) << "type " << c.type;
    // The text lookups return 16-bit ids and so need a table of their own. The last row checks
    // that the type is compared whole: 0x10A has the low byte 10, for which pb_type_text gives
    // 2329, yet 0 is expected.
    struct TextCase {
        std::uint16_t (*lookup)(std::uint32_t);
        std::uint32_t type;
        std::uint16_t expected;
    } const texts[] = {
        {pb_type_text, 10, 2329},       {pb_field_type_text, 10, 2879}, {pb_type_text, 2, 2326},
        {pb_type_text, 7, 2328},        {pb_type_text, 5, 0},           {pb_field_type_text, 9, 2880},
        {pb_field_type_text, 44, 909},  {pb_field_type_text, 3, 0},     {pb_type_text, 0x10A, 0},
    };
    for (const TextCase& c : texts) EXPECT_EQ(c.lookup(c.type), c.expected) << "type " << c.type;
}

// ---- The owner of the notes, and the note on the screen ----

struct Owner {
    // Stays the first member: the object system and the PanelApp calls are handed a pointer to the
    // Owner and use it as a PanelApp.
    PanelApp app;
};
Owner g_owner;
// Opened passes this on to the panel, so it has to be set before PANELAPP_OPEN is sent.
const void* g_open_params = nullptr;
bool g_shown = false, g_closed = false;
// The value each ended note reported, in order of arrival. Comparing the whole vector with a
// single element also catches a note that reports its end twice.
std::vector<OocWord> g_ends;

// The text does not travel with the open request; it goes to the panel as its first command once
// the panel exists. g_shown is set before that command is sent, so a test that sees the flag must
// still settle before it looks at the picture.
OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    g_shown = true;
    PanelApp_SendPanelCommand1(o, NOTE_COMMAND_FIRST, ooc_ptr(g_open_params));
    return 0;
}
// Only the low 16 bits of a1 are compared with the notification code; a2 is the value the note
// ended with. Every notification is answered with 1, whether it is recorded or not.
OocWord Notified(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    if ((a1 & 0xFFFF) == NOTE_FINISHED) g_ends.push_back(a2);
    return 1;
}
// Lets a test wait until the panel is gone before it opens the next one on the same owner.
OocWord Closed(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_closed = true;
    return 0;
}
const OocEvent kOwnerEvents[] = {
    {PANELAPP_OPENED, Opened}, {PANELAPP_NOTIFIED, Notified}, {PANELAPP_CLOSED, Closed}, {0, nullptr}};
// The 3 counts the handlers without the closing {0, nullptr} entry and has to change with the
// table above.
const OocClass kOwnerClass = {&kOwnerClass, &PanelApp_Class, kOwnerEvents, 3, sizeof(Owner), "PbNoteOwner"};

// Builds the owner in static storage, on the UI task. The not-registered index is written after
// the memset, which would otherwise wipe it, and the object is constructed before it is registered
// and marked ready.
void MakeOwner() {
    InUi([] {
        std::memset(static_cast<void*>(&g_owner), 0, sizeof g_owner);
        g_owner.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ooc_new(&kOwnerClass, &g_owner, 0, 0);
        CM_ComMgr_Register(&g_owner, 0, 0);
        CM_ComMgr_SetReady(&g_owner);
    });
}

// Requests recorded since the last service_recorder::reset(), returned as a copy. Their number is
// what the tests wait on.
std::vector<PANEL_MSG_SERVICE> NoteRequests() { return service_recorder::requests(UI_SERVICE_NOTES); }

const text_param* ParamOf(const PANEL_MSG_SERVICE& m) { return reinterpret_cast<const text_param*>(m.a2); }
// The text field holds either a text id or the address of a string. Comparing it as a pointer
// covers both, and for a caller's string it demands the very same string, not an equal copy.
const void* TextOf(const PANEL_MSG_SERVICE& m) { return reinterpret_cast<const void*>(ParamOf(m)->text); }

const ucs2_char kCallerText[] = {'C', 'a', 'r', 'd', ' ', 's', 'a', 'v', 'e', 'd', 0};
const text_param kCallerParam = text_param_make(kCallerText);

// Works in two stages: the table checks which request each status sends to the recorder, then one
// recorded request is opened twice as a real panel, ended once by key and once by its own timeout.
void StatusNotes() {
    MakeOwner();
    service_recorder::reset();
    struct Case {
        std::uint32_t status;
        const text_param* given;
        const PANEL_DEFINITION* note;  // null: no note
        const void* text;              // a text id or the caller's string
    } const cases[] = {
        {33, nullptr, &NOTE_NOTICE, TEXT_ID(2231)},
        {34, nullptr, &NOTE_WARNING, TEXT_ID(2535)},
        {35, nullptr, &NOTE_WARNING, TEXT_ID(928)},
        {37, nullptr, &NOTE_WARNING, TEXT_ID(2532)},
        {38, nullptr, &NOTE_NOTICE, TEXT_ID(2491)},
        {39, &kCallerParam, &NOTE_NOTICE, TEXT_ID(2491)},  // the caller's text is not read
        {40, nullptr, &NOTE_WARNING, TEXT_ID(928)},
        {47, &kCallerParam, &NOTE_NOTICE, kCallerText},
        {47, nullptr, &NOTE_NOTICE, TEXT_ID(1841)},
        {48, nullptr, &NOTE_WARNING, TEXT_ID(2468)},
        {51, nullptr, &NOTE_WARNING, TEXT_ID(2471)},
        {52, nullptr, &NOTE_WARNING, TEXT_ID(2471)},
        {53, nullptr, &NOTE_WARNING, TEXT_ID(2492)},
        {54, nullptr, nullptr, nullptr},
        {54, &kCallerParam, &NOTE_WARNING, kCallerText},
        {55, nullptr, &NOTE_WARNING, TEXT_ID(928)},
        {56, nullptr, &NOTE_WARNING, TEXT_ID(2492)},
        {57, nullptr, nullptr, nullptr},
        {57, &kCallerParam, &NOTE_WARNING, kCallerText},
        {59, nullptr, &NOTE_WARNING, TEXT_ID(2471)},
        {62, nullptr, &NOTE_NOTICE, TEXT_ID(1460)},
        {66, nullptr, &NOTE_WARNING, TEXT_ID(928)},
        {67, nullptr, &NOTE_WARNING, TEXT_ID(2157)},
        {68, nullptr, &NOTE_WARNING, TEXT_ID(928)},
        {32, nullptr, &NOTE_WARNING, TEXT_ID(928)},
        {0, nullptr, &NOTE_WARNING, TEXT_ID(928)},
        {300, nullptr, &NOTE_WARNING, TEXT_ID(928)},      // taken as 44
        {256 + 33, nullptr, &NOTE_NOTICE, TEXT_ID(2231)},  // taken as 33
        {256 + 54, nullptr, nullptr, nullptr},             // taken as 54
    };
    // A case without a note is followed by one with: the next request
    // recorded is that one's.
    std::size_t expected = 0;
    // expected grows only on rows with a note. The 13 rows up to status 53 bring it to 13; status
    // 54 without a text leaves it there, and the next row, 54 with the caller's text, must make it
    // exactly 14.
    for (const Case& c : cases) {
        InUi([&c] { pb_status_note_show(&g_owner, c.status, c.given); });
        if (!c.note) continue;
        ++expected;
        // Waiting for at least the expected number lets a surplus request end the wait too, so
        // that the exact comparison below reports it at once.
        ASSERT_TRUE(SettleUntil([&] { return NoteRequests().size() >= expected; })) << "status " << c.status;
        const std::vector<PANEL_MSG_SERVICE> seen = NoteRequests();
        ASSERT_EQ(seen.size(), expected) << "status " << c.status;
        const PANEL_MSG_SERVICE& m = seen.back();
        EXPECT_EQ(reinterpret_cast<const void*>(m.a1), c.note) << "status " << c.status;
        EXPECT_EQ(m.a3, 0u);
        const text_param* p = ParamOf(m);
        EXPECT_EQ(p->kind, 3u);
        EXPECT_EQ(p->property, 0x30040002u);
        EXPECT_EQ(TextOf(m), c.text) << "status " << c.status;
    }
    // The table's last row sends no note, so no later row would reveal a stray one. This extra
    // status 33 takes that part: the count must rise by exactly one and the newest text must be
    // its own.
    InUi([] { pb_status_note_show(&g_owner, 33, nullptr); });
    ASSERT_TRUE(SettleUntil([&] { return NoteRequests().size() == expected + 1; }));
    EXPECT_EQ(TextOf(NoteRequests().back()), TEXT_ID(2231)) << "a status without a note sent one";

    // Status 300 as the user meets it: the note service opens the warning
    // with the request's text. The phone's clock is held while it is shown,
    // so that its 3 s cannot end it before the end key, which ends it with 1.
    service_recorder::reset();
    InUi([] { pb_status_note_show(&g_owner, 300, nullptr); });
    ASSERT_TRUE(SettleUntil([] { return NoteRequests().size() == 1; }));
    // Kept as a copy because both openings below need its panel and text parameter.
    const PANEL_MSG_SERVICE shown = NoteRequests()[0];
    g_open_params = ParamOf(shown);
    // The flags and results are cleared before the open request goes out, so that the waits
    // afterwards cannot be met by what an earlier opening left behind.
    const auto open = [&shown] {
        g_shown = g_closed = false;
        g_ends.clear();
        InUi([&shown] { ooc_send(&g_owner, PANELAPP_OPEN, shown.a1, 3, 0); });
    };
    {
        // Taken before the note opens and given up at the end of the block, so the second opening
        // below runs against a moving clock.
        kt::ClockHold hold;
        open();
        ASSERT_TRUE(SettleUntil([] { return g_shown; }));
        // Gives the text command sent by Opened time to be handled and drawn before the screen is
        // compared.
        Settle();
        EXPECT_TRUE(golden::MatchesGolden("pb_note_status300", gdi_lcd_disp));
        Key(0xE002);
        ASSERT_TRUE(SettleUntil([] { return !g_ends.empty(); }));
        EXPECT_EQ(g_ends, std::vector<OocWord>{1});
    }
    // Both openings use g_owner, so the first panel has to be gone before the second is asked for.
    ASSERT_TRUE(SettleUntil([] { return g_closed; }));
    // Left alone, the warning ends itself after its 3 s of the phone's time
    // with 2; the time is taken before it opens.
    const std::uint32_t before = os_hw_time_ms_get();
    open();
    ASSERT_TRUE(SettleUntil([] { return !g_ends.empty(); })) << "the warning never ended by itself";
    // Only a lower bound: the measured span also contains the opening and the polling, which can
    // lengthen it but not shorten it.
    EXPECT_GE(os_hw_time_ms_get() - before, 3000u);
    EXPECT_EQ(g_ends, std::vector<OocWord>{2});
    ASSERT_TRUE(SettleUntil([] { return g_closed; }));
}
TEST(PbStatusNote, StatusTableOnTheUiTask) { dialog_test::Run(StatusNotes); }

// ---- Sub-blocks ----

std::vector<std::uint8_t> Bytes(const kmf_sb_node* n, std::size_t count) {
    // Counts from the node's first byte, its id, so offsets here match those passed to Text16. The
    // caller keeps count within the node's size.
    const std::uint8_t* b = kmf_sb_bytes(n);
    return {b, b + count};
}

// Reads 16-bit units from byte offset at up to the first zero unit; memcpy avoids relying on the
// alignment. There is no other bound, so the node's text must be terminated, and a completely
// filled node compares equal only if a zero follows its last character.
std::u16string Text16(const kmf_sb_node* n, std::size_t at) {
    std::u16string s;
    const std::uint8_t* b = kmf_sb_bytes(n) + at;
    for (std::uint16_t c; std::memcpy(&c, b, 2), c != 0; b += 2) s.push_back(static_cast<char16_t>(c));
    return s;
}

// Walks the list and checks the result against the count byte the sequence keeps at offset 15, so
// each use also tests that the two agree.
unsigned SeqCount(const kmf_sb_node* seq) {
    unsigned n = 0;
    for (const kmf_sb_node* e = kmf_sb_seq_first(seq); e; e = e->next) ++n;
    EXPECT_EQ(kmf_sb_bytes(seq)[15], n) << "the sequence's element count";
    return n;
}

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }
// The pointer is borrowed from the string, which must outlive its use; c_str() supplies the
// closing zero the builders' input needs.
const ucs2_char* U(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

void SubBlocks() {
    InUi([] {
        // Baseline for the leak checks, taken before the first node is made.
        const unsigned live = LiveBlocks();
        kmf_sb_node* seq = kmf_sb_seq_new();
        ASSERT_NE(seq, nullptr);
        const std::u16string name = u"Anna", number = u"+4930123", mail = u"a@b.c";
        const ucs2_char empty[] = {0};

        // Refused: nothing made, nothing linked.
        EXPECT_FALSE(pb_sb_name_to_seq(empty, seq, 128));
        EXPECT_FALSE(pb_sb_name_to_seq(nullptr, seq, 128));
        EXPECT_FALSE(pb_sb_number_to_seq(empty, 1, seq, 128));
        EXPECT_FALSE(pb_sb_text_to_seq(empty, 8, seq, 128));
        EXPECT_FALSE(pb_sb_text_to_seq(U(mail), 56, seq, 128)) << "id 56 has no node size";
        EXPECT_FALSE(pb_sb_value16_to_seq(seq, 0, 3, 128));
        EXPECT_FALSE(pb_sb_value16_to_seq(seq, 7, 0, 128));
        const std::uint8_t two[2] = {0xAB, 0xCD};
        EXPECT_FALSE(pb_sb_bytes2_to_seq(seq, nullptr, 3, 128));
        EXPECT_FALSE(pb_sb_bytes2_to_seq(seq, two, 0, 128));
        EXPECT_FALSE(pb_sb_name_to_seq(U(name), nullptr, 128));
        EXPECT_EQ(SeqCount(seq), 0u);
        // The one block above the baseline is the sequence itself.
        EXPECT_EQ(LiveBlocks(), live + 1) << "a refused node was left";

        // Made: the fields after the id and the library's length.
        ASSERT_TRUE(pb_sb_name_to_seq(U(name), seq, 128));
        ASSERT_TRUE(pb_sb_number_to_seq(U(number), 3, seq, 128));
        ASSERT_TRUE(pb_sb_text_to_seq(U(mail), 8, seq, 0x81));
        ASSERT_TRUE(pb_sb_text_to_seq(U(mail), 12, seq, 0x81)) << "another id: linked empty";
        ASSERT_TRUE(pb_sb_value16_to_seq(seq, 0x1234, 5, 128));
        ASSERT_TRUE(pb_sb_bytes2_to_seq(seq, two, 6, 128));
        ASSERT_EQ(SeqCount(seq), 6u);
        // The walk below relies on nodes being linked in the order of the builder calls above.
        const kmf_sb_node* n = kmf_sb_seq_first(seq);
        EXPECT_EQ(kmf_sb_id(n), 7);
        EXPECT_EQ(kmf_sb_bytes(n)[4], 128);
        EXPECT_EQ(Text16(n, 6), name);
        n = n->next;
        // A number node has four more bytes between its type and its text than a name node has
        // before its text, hence offset 10 here and 6 there.
        EXPECT_EQ(Bytes(n, 10), (std::vector<std::uint8_t>{11, 0, 0, 0, 128, 3, 0, 0, 0, 0}));
        EXPECT_EQ(Text16(n, 10), number);
        n = n->next;
        EXPECT_EQ(kmf_sb_id(n), 8);
        EXPECT_EQ(kmf_sb_bytes(n)[4], 0x81);
        EXPECT_EQ(Text16(n, 6), mail);
        n = n->next;
        EXPECT_EQ(kmf_sb_id(n), 12);
        // Success means that a node was linked, not that it was filled: for id 12 neither the text
        // nor the 0x81 is stored.
        EXPECT_EQ(Bytes(n, 8), (std::vector<std::uint8_t>{12, 0, 0, 0, 0, 0, 0, 0}));
        n = n->next;
        // The value is expected in the host's own byte order, so 0x1234 reads 0x34, 0x12 on a
        // little-endian one. The two-byte node after it keeps its bytes as given.
        std::uint16_t v16 = 0x1234;
        std::uint8_t v[2];
        std::memcpy(v, &v16, 2);
        EXPECT_EQ(Bytes(n, 8), (std::vector<std::uint8_t>{47, 0, 0, 0, 128, 5, v[0], v[1]}));
        n = n->next;
        EXPECT_EQ(Bytes(n, 8), (std::vector<std::uint8_t>{46, 0, 0, 0, 128, 6, 0xAB, 0xCD}));

        // Limits: a name of 50 characters, a text of 60 and a number of 48
        // fill their nodes; one more is cut there.
        struct Limit {
            // at is the byte offset of the text in the node, most the number of characters it
            // holds. For id 7, inputs of 50 and 51 characters must both read back as 50.
            std::uint8_t id;
            std::size_t at, most;
        } const limits[] = {{7, 6, 50}, {9, 6, 60}, {11, 10, 48}};
        for (const Limit& l : limits) {
            for (std::size_t len : {l.most, l.most + 1}) {
                const std::u16string s = Repeat(u'7', len);
                // A fresh sequence for each length makes its first node the one just built.
                kmf_sb_node* one = kmf_sb_seq_new();
                const bool made = l.id == 7    ? pb_sb_name_to_seq(U(s), one, 128)
                                  : l.id == 11 ? pb_sb_number_to_seq(U(s), 1, one, 128)
                                               : pb_sb_text_to_seq(U(s), l.id, one, 128);
                ASSERT_TRUE(made) << int(l.id) << " " << len;
                EXPECT_EQ(Text16(kmf_sb_seq_first(one), l.at), Repeat(u'7', l.most)) << int(l.id) << " " << len;
                kmf_sb_seq_free(one);
            }
        }

        // Into a message node: its sub-block count grows.
        kmf_msg_node* msg = kmf_msg_node_new(1);
        ASSERT_NE(msg, nullptr);
        EXPECT_FALSE(pb_sb_name_to_msg(empty, 128, msg));
        EXPECT_FALSE(pb_sb_text_to_msg(U(mail), 128, 56, msg));
        EXPECT_EQ(kmf_msg_sb_count_get(msg), 0);
        // The argument order differs from the sequence builders: here the 128 comes second and the
        // type or id after it, while pb_sb_number_to_seq and pb_sb_text_to_seq take the type or id
        // second and the 128 last. The check of byte 5 below would show a swap.
        EXPECT_TRUE(pb_sb_name_to_msg(U(name), 128, msg));
        EXPECT_TRUE(pb_sb_number_to_msg(U(number), 128, 2, msg));
        EXPECT_TRUE(pb_sb_text_to_msg(U(mail), 128, 44, msg));
        EXPECT_EQ(kmf_msg_sb_count_get(msg), 3);
        ASSERT_NE(kmf_sb_find(msg, 11, nullptr), nullptr);
        EXPECT_EQ(kmf_sb_bytes(kmf_sb_find(msg, 11, nullptr))[5], 2);
        EXPECT_EQ(Text16(kmf_sb_find(msg, 44, nullptr), 6), mail);
        // Built into a message and read back, the entry is the same.
        std::uint8_t* payload = nullptr;
        ASSERT_EQ(kmf_msg_build(msg, &payload), 1);
        kmf_msg_node* back = nullptr;
        ASSERT_EQ(kmf_msg_parse(payload, &back), 1);
        EXPECT_EQ(kmf_msg_sb_count_get(back), 3);
        EXPECT_EQ(Text16(kmf_sb_find(back, 7, nullptr), 6), name);
        EXPECT_EQ(Text16(kmf_sb_find(back, 11, nullptr), 10), number);
        // The parsed node, the payload and the original node are released separately; the final
        // block count fails if one of them stays behind.
        kmf_msg_node_free(back);
        CM_KMFMes_Free(payload);
        kmf_msg_node_free(msg);
        kmf_sb_seq_free(seq);
        EXPECT_EQ(LiveBlocks(), live);
    });
}
TEST(PbSubBlocks, BuildersOverTheMessageLibrary) { dialog_test::Run(SubBlocks); }

// ---- Kind texts ----

void KindTexts() {
    InUi([] {
        // The kinds are the caller groups, their texts the groups' default names.
        const char16_t* expected[] = {u"Family", u"VIP", u"Friends", u"Business", u"Other"};
        for (std::uint32_t kind = 1; kind <= 5; ++kind) {
            const ucs2_char* t = pb_kind_text_get(kind);
            ASSERT_NE(t, nullptr) << kind;
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(t)), expected[kind - 1]) << kind;
        }
        // 0 and 6 are the neighbours just outside the valid kinds 1 to 5.
        EXPECT_EQ(pb_kind_text_get(0), nullptr);
        EXPECT_EQ(pb_kind_text_get(6), nullptr);
        // 257 keeps only its low byte, 1, so it has a text although it lies far above 5.
        EXPECT_NE(pb_kind_text_get(256 + 1), nullptr) << "taken as kind 1";
    });
}
TEST(PbKindText, CurrentLanguage) { dialog_test::Run(KindTexts); }

}  // namespace
