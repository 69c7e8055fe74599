// The media options list on a running UI task: the owner's options merged
// with a media object's verbs in the real options list dialog, chosen by
// keys; the indexes reported back, the verbs run, the verb's progress, back,
// exit and the owner's end with the list open or a verb running; every
// block freed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MM_opt_list_deleg.h"
#include "MO_base.h"
#include "dialog_harness.h"
#include "gdi.h"
#include "golden.h"
#include "host/fatal.h"
#include "opt_app.h"
#include "os_mem.h"
#include "pnl_list.h"
#include "text.h"

namespace mm_opt_list_test {

namespace {

using namespace dialog_test;

const ucs2_char* U(const char16_t* s) { return reinterpret_cast<const ucs2_char*>(s); }
const char16_t kA[] = u"Alpha";
const char16_t kB[] = u"Bravo";
const char16_t kC[] = u"Charlie";
const char16_t kTitle[] = u"Picture";
constexpr std::uint16_t kV0Text = 0x2F9, kV1Text = 0x2FC;
constexpr std::uint32_t kV0 = 7, kV1 = 9;
constexpr std::uint16_t kDown = 0xE008, kSoftA = 0xE003, kBackKey = 0xE004;

// ---- The test media object: verbs as the case sets, the requests seen ----

struct VerbsSeen {
    std::vector<OocWord> stops;
    std::vector<OocWord> modes;
    std::vector<std::pair<void*, std::uint32_t>> runs;
};
VerbsSeen g_seen;
std::vector<MO_VERB> g_verbs;

OocWord TestStop(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g_seen.stops.push_back(a1);
    return 0;
}
OocWord TestGetVerbs(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_seen.modes.push_back(a2);
    auto** out = ooc_as<MO_VERB*>(a1);
    *out = nullptr;
    if (g_verbs.empty()) return 0;
    auto* list = static_cast<MO_VERB*>(os_block_alloc(g_verbs.size() * sizeof(MO_VERB)));
    std::memcpy(list, g_verbs.data(), g_verbs.size() * sizeof(MO_VERB));
    *out = list;
    // As the media objects count: an empty first entry without a default
    // verb (-1) is not counted.
    return g_verbs[0].verb == 0xFFFFFFFFu ? g_verbs.size() - 1 : g_verbs.size();
}
OocWord TestDoVerb(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_seen.runs.emplace_back(ooc_as<void>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}
const OocEvent kVerbsEvents[] = {
    {MO_STOP, TestStop}, {MO_GET_VERBS, TestGetVerbs}, {MO_DO_VERB, TestDoVerb}, {0, nullptr}};
const OocClass Verbs_Class = {&Verbs_Class, &MediaObject_Class, kVerbsEvents, 3, sizeof(MediaObject),
                              "Verbs Media Object"};

// A verb that answers inside its run, while the list it was chosen from is
// still going: the list comes again once the old one has gone.
OocWord AnsweringDoVerb(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_seen.runs.emplace_back(ooc_as<void>(a1), static_cast<std::uint32_t>(a2));
    ooc_send(ooc_as<void>(a1), MO_NOTIFY, MO_NOTE_DETAILS, 1, 0);
    (void)o;
    return 0;
}
const OocEvent kAnsweringEvents[] = {{MO_DO_VERB, AnsweringDoVerb}, {0, nullptr}};
const OocClass Answering_Class = {&Answering_Class, &Verbs_Class, kAnsweringEvents, 1, sizeof(MediaObject),
                                  "Answering Media Object"};

enum class Media { none, verbs, base, answering };

// ---- The owner's side ----

struct Outcome {
    OocWord code;
    int index, value;  // -1 without a record
    std::uint32_t word;
};
std::vector<Outcome> g_outcomes;
void* g_deleg = nullptr;
void* g_media = nullptr;

// Every result as the owner sees it; records freed as the owner must.
void TakeResults() {
    OnResult([](const Result& r) {
        if (r.event != MMOPT_RESULT) return;
        Outcome o{r.a1, -1, -1, 0};
        if (auto* rec = ooc_as<MMOptListResult>(r.a2)) {
            o.index = rec->index;
            o.value = rec->value;
            o.word = rec->word;
            os_block_dealloc(rec);
        }
        g_outcomes.push_back(o);
    });
}

std::vector<OocWord> Codes() {
    std::vector<OocWord> out;
    for (const Outcome& o : g_outcomes) out.push_back(o.code);
    return out;
}

struct Start {
    std::vector<const ucs2_char*> items;
    Media media = Media::none;
    std::uint8_t skip = 0;
    std::uint8_t focus = 0xFF;
    std::uint16_t flags = 0;
    std::uint8_t item_flag_1 = 0;  // the owner's flag byte 1
};

// The options list, found in the UI task.
opt_delegApplication* List() { return static_cast<opt_delegApplication*>(DialogOfClass(&opt_delegApplication_Class)); }
// No options list left (read between rounds, the UI task idle).
bool NoList() { return DialogFrame_LiveCount() == 0; }

// Waits for the one options list to be shown with its items.
bool ListShown() {
    if (!SettleUntil([] { return DialogFrame_LiveCount() == 1; })) return false;
    opt_delegApplication* l = nullptr;
    InUi([&] { l = List(); });
    if (!l) return false;
    return SettleUntil([l] {
        auto* panel = static_cast<ListPanel*>(ChildOf(l, OPT_CHILD_LIST));
        return l->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && panel && panel->valid.count > 0;
    });
}

// The texts the list shows: text ids as "#<hex id>".
std::vector<std::u16string> Shown() {
    std::vector<std::u16string> out;
    InUi([&] {
        opt_delegApplication* l = List();
        if (!l || !l->work) return;
        for (unsigned i = 0; i < l->item_count; ++i) {
            const ucs2_char* t = l->work->items[i];
            if (text_is_id(t)) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "#%X", static_cast<unsigned>(t - TEXT_ID(0)));
                out.emplace_back(buf, buf + std::strlen(buf));
            } else {
                out.emplace_back(t ? reinterpret_cast<const char16_t*>(t) : u"(null)");
            }
        }
    });
    return out;
}

int Focus() {
    int focus = -1;
    InUi([&] {
        if (opt_delegApplication* l = List()) focus = l->selected;
    });
    return focus;
}

// Creates the media object the case asks for, then the delegate with the
// request (phone memory, the delegate's), and waits for the list. False
// when no list comes.
bool Open(const Start& s, bool expect_list = true) {
    ClearResults();
    g_outcomes.clear();
    g_seen = VerbsSeen{};
    InUi([&] {
        g_media = nullptr;
        if (s.media == Media::verbs) g_media = ooc_new(&Verbs_Class, nullptr, 0, 2);
        if (s.media == Media::base) g_media = ooc_new(&MediaObject_Class, nullptr, 0, 2);
        if (s.media == Media::answering) g_media = ooc_new(&Answering_Class, nullptr, 0, 2);
        auto* r = static_cast<MMOptListRequest*>(os_block_alloc(sizeof(MMOptListRequest)));
        std::memset(r, 0, sizeof *r);
        for (std::size_t i = 0; i < s.items.size(); ++i) r->items[i] = s.items[i];
        r->count = static_cast<std::uint8_t>(s.items.size());
        r->title = U(kTitle);
        r->soft_key_1 = TEXT_ID(0xAD8);
        r->soft_key_2 = TEXT_ID(0xAAB);
        r->flags = s.flags;
        r->item_flags[1] = s.item_flag_1;
        r->focus = s.focus;
        r->media_object = g_media;
        r->verb_mode = 1;
        r->skip_first_verb = s.skip;
        g_deleg = MM_opt_list_DelegApplication_create(Caller());
        ASSERT_NE(g_deleg, nullptr);
        EXPECT_NE(CM_ComMgr_Record(g_deleg), nullptr) << "registered under an object number of its own";
        ooc_send1(g_deleg, MMOPT_REQUEST, ooc_ptr(r));
    });
    if (!expect_list) return false;
    return ListShown();
}

bool Ended() {
    return SettleUntil([] {
        for (const Outcome& o : g_outcomes)
            if (o.code == MMOPT_ENDED) return true;
        return false;
    });
}

void DropMedia() {
    InUi([] {
        if (g_media) ooc_send0(g_media, OOC_DELETE);
        g_media = nullptr;
    });
}

void Choose(int index) {
    for (int i = 0; i < index; ++i) Key(kDown);
    Key(kSoftA);
}

// The verb's progress as the media object reports it to its requester.
void Progress(OocWord value, OocWord second = 0, OocWord id = MO_NOTE_DETAILS) {
    InUi([&] { ooc_send(g_deleg, MO_NOTIFY, id, value, second); });
}

void UseVerbs(bool labelled_first = true, bool no_default = false) {
    g_verbs = {MO_VERB{kV0, labelled_first ? kV0Text : 0u}, MO_VERB{kV1, kV1Text}};
    if (no_default) g_verbs[0] = MO_VERB{0xFFFFFFFFu, 0};
}

const std::u16string kVA = u"#2F9", kVB = u"#2FC";

// ---- Cases ----

// What a choice does: runs the verb with this id, or reports this owner
// index.
struct Choice {
    int at;
    std::uint32_t verb;  // 0: an owner option
    int owner_index;
};
struct MappingCase {
    const char* name;
    Start start;
    bool labelled_first;
    std::vector<std::u16string> shown;
    std::vector<Choice> choices;
    bool no_default = false;  // the first entry {-1, none}, left out of the count
};

void Mapping() {
    const std::vector<MappingCase> cases = {
        {"verbs V0 labelled and V1 at the empty place",
         {{U(kA), nullptr, U(kB)}, Media::verbs, 0},
         true,
         {kVA, u"Alpha", kVB, u"Bravo"},
         {{2, kV1, 0}, {3, 0, 2}, {1, 0, 0}, {0, kV0, 0}}},
        {"the first verb skipped",
         {{U(kA), nullptr, U(kB)}, Media::verbs, 1},
         true,
         {u"Alpha", kVB, u"Bravo"},
         {{2, 0, 2}, {1, kV1, 0}, {0, 0, 0}}},
        {"a first verb without a label is left out",
         {{U(kA), nullptr, U(kB)}, Media::verbs, 0},
         false,
         {u"Alpha", kVB, u"Bravo"},
         {{1, kV1, 0}, {2, 0, 2}}},
        {"no default verb: its empty first entry is outside the count",
         {{U(kA), nullptr, U(kB)}, Media::verbs, 0},
         false,
         {u"Alpha", kVB, u"Bravo"},
         {{1, kV1, 0}, {2, 0, 2}},
         true},
        {"verbs without an empty place follow the owner's options",
         {{U(kA), U(kB)}, Media::verbs, 0},
         true,
         {kVA, u"Alpha", u"Bravo", kVB},
         {{3, kV1, 0}, {2, 0, 1}}},
        {"no media object", {{U(kA), nullptr, U(kB)}, Media::none, 0}, true, {u"Alpha", u"Bravo"}, {{1, 0, 2}, {0, 0, 0}}},
        {"no media object and no empty entry",
         {{U(kA), U(kB), U(kC)}, Media::none, 0},
         true,
         {u"Alpha", u"Bravo", u"Charlie"},
         {{2, 0, 2}, {0, 0, 0}, {1, 0, 1}}},
        {"two empty entries without a media object",
         {{U(kA), nullptr, U(kB), nullptr, U(kC)}, Media::none, 0},
         true,
         {u"Alpha", u"Bravo", u"Charlie"},
         {{2, 0, 4}, {1, 0, 2}}},
        {"the base class's details verb",
         {{U(kA), nullptr, U(kB)}, Media::base, 0},
         true,
         {u"#238", u"Alpha", u"Bravo"},
         {{2, 0, 2}}},
    };
    const unsigned blocks = LiveBlocks();
    for (const MappingCase& c : cases) {
        for (const Choice& ch : c.choices) {
            SCOPED_TRACE(testing::Message() << c.name << ", choosing " << ch.at);
            UseVerbs(c.labelled_first, c.no_default);
            ASSERT_TRUE(Open(c.start));
            EXPECT_EQ(Shown(), c.shown);
            if (c.start.media == Media::verbs) {
                EXPECT_EQ(g_seen.stops, std::vector<OocWord>{0}) << "the media object stopped first";
                EXPECT_EQ(g_seen.modes, std::vector<OocWord>{1}) << "the verbs of the request's mode";
            }
            Choose(ch.at);
            if (ch.verb == 0) {
                ASSERT_TRUE(Ended());
                ASSERT_EQ(g_outcomes.size(), 2u);
                EXPECT_EQ(g_outcomes[0].code, MMOPT_OWNER_OPTION);
                EXPECT_EQ(g_outcomes[0].index, ch.owner_index);
                EXPECT_EQ(g_outcomes[0].value, OPT_DELEG_SOFTKEY_A) << "the list's value for the choice";
                EXPECT_EQ(g_outcomes[0].word, 0u);
                EXPECT_TRUE(g_seen.runs.empty());
            } else {
                ASSERT_TRUE(SettleUntil([] { return !g_seen.runs.empty() && NoList(); }));
                EXPECT_TRUE(g_outcomes.empty()) << "a running verb reports nothing yet";
                EXPECT_EQ(g_seen.runs, (std::vector<std::pair<void*, std::uint32_t>>{{g_deleg, ch.verb}}));
                Progress(2);
                ASSERT_TRUE(Ended());
                EXPECT_EQ(Codes(), (std::vector<OocWord>{MMOPT_EXIT, MMOPT_ENDED}));
            }
            DropMedia();
            Settle();
            EXPECT_EQ(LiveBlocks(), blocks) << "the request, the verbs, the options and the results freed";
        }
    }
}

void FocusMapping() {
    struct Case {
        Start start;
        int focus;
    };
    const std::vector<Case> cases = {
        {{{U(kA), nullptr, U(kB)}, Media::verbs, 0, 2}, 3},
        {{{U(kA), nullptr, U(kB)}, Media::verbs, 0, 0}, 1},
        {{{U(kA), nullptr, U(kB)}, Media::verbs, 1, 2}, 2},
        {{{U(kA), nullptr, U(kB)}, Media::verbs, 0, 0xFF}, 0},
        {{{U(kA), nullptr, U(kB)}, Media::verbs, 0, 1}, 0},  // the empty place itself
        {{{U(kA), nullptr, U(kB)}, Media::none, 0, 2}, 1},
    };
    UseVerbs();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus " << int(c.start.focus) << " skip " << int(c.start.skip));
        ASSERT_TRUE(Open(c.start));
        EXPECT_EQ(Focus(), c.focus);
        InUi([] { ooc_send0(g_deleg, MMOPT_TERMINATE); });
        ASSERT_TRUE(Ended());
        DropMedia();
    }
}

// The title, the soft keys and the item flag bytes as the owner gave them;
// the flags word without bits 2 and 9: no icons and no focus reports.
void FlagsAndUnexpectedFocusReport() {
    UseVerbs();
    ASSERT_TRUE(Open({{U(kA), nullptr, U(kB)}, Media::none, 0, 0xFF, 0x0604, OPT_ITEM_MARKED}));
    InUi([] {
        const OptListDelegStart& w = *List()->work;
        EXPECT_EQ(w.flags, 0x0400u);
        EXPECT_EQ(w.title, U(kTitle));
        EXPECT_EQ(w.texts[0], TEXT_ID(0xAD8));
        EXPECT_EQ(w.texts[1], TEXT_ID(0xAAB));
        EXPECT_EQ(w.item_flags[1], OPT_ITEM_MARKED) << "copied as they are";
    });
    Key(kDown);
    EXPECT_TRUE(g_outcomes.empty()) << "no focus report reached the delegate";
    const unsigned long before = host::assert_report_count();
    InUi([] { ooc_send1(g_deleg, OPT_DELEG_FOCUS, 1); });
    EXPECT_EQ(host::assert_report_count() - before, 1u);
    EXPECT_TRUE(g_outcomes.empty());
    EXPECT_EQ(DialogFrame_LiveCount(), 1u) << "and nothing else happens";
    InUi([] { ooc_send0(g_deleg, MMOPT_TERMINATE); });
    ASSERT_TRUE(Ended());
}

void VerbProgress() {
    const unsigned blocks = LiveBlocks();
    UseVerbs();
    const Start start{{U(kA), nullptr, U(kB)}, Media::verbs, 0};

    // 1: the list again, focused on the verb; back then ends it.
    ASSERT_TRUE(Open(start));
    EXPECT_TRUE(golden::MatchesGolden("mm_optlist_merged", gdi_lcd_disp));
    Choose(2);
    ASSERT_TRUE(SettleUntil([] { return !g_seen.runs.empty() && NoList(); }));
    Progress(0x10, 1, MO_NOTE_RUNNING);
    Settle();
    EXPECT_TRUE(NoList()) << "another notification is not the verb's progress";
    Progress(1);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Shown(), (std::vector<std::u16string>{kVA, u"Alpha", kVB, u"Bravo"}));
    EXPECT_EQ(Focus(), 2);
    EXPECT_TRUE(golden::MatchesGolden("mm_optlist_reopened", gdi_lcd_disp));
    EXPECT_TRUE(g_outcomes.empty());
    Progress(1);
    Settle();
    EXPECT_EQ(DialogFrame_LiveCount(), 1u) << "progress without a running verb opens no second list";
    Key(kBackKey);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Codes(), (std::vector<OocWord>{MMOPT_BACK, MMOPT_ENDED}));
    DropMedia();

    // 2: exit and the end.
    ASSERT_TRUE(Open(start));
    Choose(0);
    ASSERT_TRUE(SettleUntil([] { return !g_seen.runs.empty() && NoList(); }));
    EXPECT_EQ(g_seen.runs[0].second, kV0);
    Progress(2);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Codes(), (std::vector<OocWord>{MMOPT_EXIT, MMOPT_ENDED}));
    DropMedia();

    // 3 and 4: the verb's result with the second value, then the end.
    for (OocWord value : {OocWord{3}, OocWord{4}}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(Open(start));
        Choose(2);
        ASSERT_TRUE(SettleUntil([] { return !g_seen.runs.empty() && NoList(); }));
        Progress(value, 0xCAFE0042);
        ASSERT_TRUE(Ended());
        ASSERT_EQ(g_outcomes.size(), 2u);
        EXPECT_EQ(g_outcomes[0].code, MMOPT_VERB_RESULT);
        EXPECT_EQ(g_outcomes[0].index, 0);
        EXPECT_EQ(g_outcomes[0].value, 0);
        EXPECT_EQ(g_outcomes[0].word, 0xCAFE0042u);
        EXPECT_EQ(g_outcomes[1].code, MMOPT_ENDED);
        DropMedia();
    }

    // Another value: nothing; the owner's end then ends it at once.
    ASSERT_TRUE(Open(start));
    Choose(2);
    ASSERT_TRUE(SettleUntil([] { return !g_seen.runs.empty() && NoList(); }));
    Progress(5);
    Settle();
    EXPECT_TRUE(g_outcomes.empty());
    EXPECT_TRUE(NoList());
    InUi([] { ooc_send0(g_deleg, MMOPT_TERMINATE); });
    EXPECT_EQ(Codes(), std::vector<OocWord>{MMOPT_ENDED});
    DropMedia();
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void VerbAnsweringAtOnce() {
    const unsigned blocks = LiveBlocks();
    UseVerbs();
    ASSERT_TRUE(Open({{U(kA), nullptr, U(kB)}, Media::answering, 0}));
    Choose(2);
    ASSERT_EQ(g_seen.runs.size(), 1u);
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(Focus(), 2);
    InUi([] { ooc_send0(g_deleg, MMOPT_TERMINATE); });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Codes(), std::vector<OocWord>{MMOPT_ENDED});
    DropMedia();
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void BackAndExit() {
    const unsigned blocks = LiveBlocks();
    // Back: 4, then 3 once the list has gone.
    ASSERT_TRUE(Open({{U(kA), U(kB)}, Media::none, 0}));
    bool list_there_at_back = false;
    OnResult([&](const Result& r) {
        if (r.event != MMOPT_RESULT) return;
        if (r.a1 == MMOPT_BACK) list_there_at_back = List() != nullptr;
        g_outcomes.push_back(Outcome{r.a1, -1, -1, 0});
    });
    Key(kBackKey);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Codes(), (std::vector<OocWord>{MMOPT_BACK, MMOPT_ENDED}));
    EXPECT_TRUE(list_there_at_back);
    TakeResults();

    // A key that ends the list: exit, then the end; an owner that answers
    // the end with another end request gets no second end.
    ASSERT_TRUE(Open({{U(kA), U(kB)}, Media::none, 0}));
    OnResult([](const Result& r) {
        if (r.event != MMOPT_RESULT) return;
        g_outcomes.push_back(Outcome{r.a1, -1, -1, 0});
        if (r.a1 == MMOPT_ENDED) ooc_send0(g_deleg, MMOPT_TERMINATE);
    });
    Key('#');
    ASSERT_TRUE(Ended());
    Settle();
    EXPECT_EQ(Codes(), (std::vector<OocWord>{MMOPT_EXIT, MMOPT_ENDED}));
    TakeResults();
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void TerminateWhileOpenOrRunning() {
    const unsigned blocks = LiveBlocks();
    UseVerbs();
    const Start start{{U(kA), nullptr, U(kB)}, Media::verbs, 0};

    // With the list open: the list is closed and the end waits for it.
    ASSERT_TRUE(Open(start));
    InUi([] {
        ooc_send0(g_deleg, MMOPT_TERMINATE);
        EXPECT_TRUE(g_outcomes.empty()) << "not ended before the list has gone";
        EXPECT_NE(List(), nullptr);
        ooc_send0(g_deleg, MMOPT_TERMINATE);  // a second one changes nothing
    });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Codes(), std::vector<OocWord>{MMOPT_ENDED});
    Settle();
    EXPECT_TRUE(NoList());
    DropMedia();

    // With a verb running: the end waits for the verb, which then reopens
    // nothing.
    for (OocWord value : {OocWord{1}, OocWord{3}}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(Open(start));
        Choose(2);
        ASSERT_TRUE(SettleUntil([] { return !g_seen.runs.empty() && NoList(); }));
        InUi([] { ooc_send0(g_deleg, MMOPT_TERMINATE); });
        Settle();
        EXPECT_TRUE(g_outcomes.empty()) << "waiting for the verb";
        Progress(value, 5);
        ASSERT_TRUE(Ended());
        Settle();
        EXPECT_TRUE(NoList()) << "no list after the owner's end";
        if (value == 1) {
            EXPECT_EQ(Codes(), std::vector<OocWord>{MMOPT_ENDED});
        } else {
            EXPECT_EQ(Codes(), (std::vector<OocWord>{MMOPT_VERB_RESULT, MMOPT_ENDED}));
        }
        DropMedia();
    }
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

// The merged list holds 1 to 30 items: 30 open; 31 are reported and cut
// to 30; none is reported and ends the delegate without a list.
void ItemCountLimits() {
    const unsigned blocks = LiveBlocks();
    UseVerbs();
    std::vector<const ucs2_char*> owner28(28, U(kA));
    owner28.push_back(nullptr);
    std::vector<const ucs2_char*> owner29(29, U(kB));
    owner29.push_back(nullptr);

    unsigned long before = host::assert_report_count();
    ASSERT_TRUE(Open({owner28, Media::verbs, 0}));
    EXPECT_EQ(Shown().size(), 30u);
    EXPECT_EQ(host::assert_report_count(), before) << "30 items are within the limit";
    Choose(29);
    ASSERT_TRUE(SettleUntil([] { return !g_seen.runs.empty(); }));
    EXPECT_EQ(g_seen.runs[0].second, kV1) << "the last place holds the second verb";
    Progress(2);
    ASSERT_TRUE(Ended());
    DropMedia();

    before = host::assert_report_count();
    ASSERT_TRUE(Open({owner29, Media::verbs, 0}));
    EXPECT_EQ(host::assert_report_count() - before, 1u) << "31 items";
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown[29], u"Bravo");
    InUi([] { ooc_send0(g_deleg, MMOPT_TERMINATE); });
    ASSERT_TRUE(Ended());
    DropMedia();

    // Only the empty place and no verbs: nothing to show.
    for (std::vector<const ucs2_char*> items : {std::vector<const ucs2_char*>{nullptr}, std::vector<const ucs2_char*>{}}) {
        before = host::assert_report_count();
        Open({items, Media::none, 0}, false);
        Settle();
        EXPECT_EQ(host::assert_report_count() - before, 1u);
        EXPECT_EQ(Codes(), std::vector<OocWord>{MMOPT_ENDED});
        EXPECT_TRUE(NoList());
    }
    Settle();
    EXPECT_EQ(LiveBlocks(), blocks);
}

void Scenario() {
    TakeResults();
    // A first list makes what the UI task keeps once made (the panel
    // server's and the texts' own blocks); the counts of blocks start after.
    UseVerbs();
    ASSERT_TRUE(Open({{U(kA), nullptr, U(kB)}, Media::verbs, 0}));
    InUi([] { ooc_send0(g_deleg, MMOPT_TERMINATE); });
    ASSERT_TRUE(Ended());
    DropMedia();
    Settle();
    Mapping();
    FocusMapping();
    FlagsAndUnexpectedFocusReport();
    VerbProgress();
    VerbAnsweringAtOnce();
    BackAndExit();
    TerminateWhileOpenOrRunning();
    ItemCountLimits();
    OnResult(nullptr);
}

TEST(MediaOptionsList, MergesVerbsMapsChoicesAndEndsOnTheUiTask) { dialog_test::Run(Scenario); }

}  // namespace

}  // namespace mm_opt_list_test
