// The WTA manager server: "wtai://" URIs parsed, the common message, the UI
// client's registration, URL and script requests refused or handed to the
// library, and the packed string lists of the WTA messages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "os_mem.h"
#include "wta_fuzz.h"
#include "wta_fixture.h"
#include "wta_server.h"
#include "wta_sm.h"
#include "wtai_library.h"

namespace {

using namespace wta_test;

std::vector<ucs2_char> U(const std::u16string& s) {
    std::vector<ucs2_char> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}
std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

struct ParseCase {
    const char16_t* uri;
    bool ok;
    std::vector<std::u16string> components;
    bool hasName;
    std::u16string name;
};

void UriParsing() {
    const ParseCase cases[] = {
        {u"wtai://wp/mc;0800!res", true, {u"wp", u"mc", u"0800"}, true, u"res"},
        {u"WTAI://WP/MC;123", true, {u"WP", u"MC", u"123"}, false, u""},
        {u"wtai://wp", true, {u"wp"}, false, u""},
        {u"wtai://", true, {u""}, false, u""},
        {u"wtai://wp/sd;1;2", true, {u"wp", u"sd", u"1", u"2"}, false, u""},
        {u"wtai://wp/mc;1!", true, {u"wp", u"mc", u"1"}, true, u""},
        {u"wtai://wp/mc!r", true, {u"wp", u"mc"}, true, u"r"},
        // Escapes: %41 is A; a "%" within the last two characters stays.
        {u"wtai://wp/mc;%41b", true, {u"wp", u"mc", u"Ab"}, false, u""},
        {u"wtai://wp/mc;x%41", true, {u"wp", u"mc", u"xA"}, false, u""},
        {u"wtai://wp/mc;12%4", true, {u"wp", u"mc", u"12%4"}, false, u""},
        {u"wtai://wp/mc;%4", true, {u"wp", u"mc", u"%4"}, false, u""},
        {u"wtai://wp/mc;%zz1", true, {u"wp", u"mc", u"%zz1"}, false, u""},
        {u"wtai://wp/mc;1!r%42c", true, {u"wp", u"mc", u"1"}, true, u"rBc"},
        // Malformed.
        {u"wtai://wp/mc!x;1", false, {}, false, u""},
        {u"wtai://wp/mc!x!y", false, {}, false, u""},
        {u"wtai:/wp/mc", false, {}, false, u""},
        {u"wtai://wp/mc/1", false, {}, false, u""},
        {u"wtai://wp;mc", false, {}, false, u""},
        {u"wtai://wp!r", false, {}, false, u""},
        {u"wtai:/", false, {}, false, u""},
        {u"http://wp/mc;1", false, {}, false, u""},
    };
    dialog_test::InUi([&] {
        for (const ParseCase& c : cases) {
            SCOPED_TRACE(std::string(c.uri, c.uri + std::char_traits<char16_t>::length(c.uri)));
            ucs2_char* name = reinterpret_cast<ucs2_char*>(1);
            const std::vector<ucs2_char> uri = U(c.uri);
            ucs2_char** list = wtai_uri_parse(uri.data(), &name);
            ASSERT_EQ(list != nullptr, c.ok);
            if (!list) {
                EXPECT_EQ(name, nullptr);
                continue;
            }
            std::vector<std::u16string> got;
            for (ucs2_char** at = list; *at; ++at) got.push_back(S(*at));
            EXPECT_EQ(got, c.components);
            EXPECT_EQ(name != nullptr, c.hasName);
            EXPECT_EQ(S(name), c.name);
            wtai_string_list_free(list);
            if (name) os_block_dealloc(name);
        }
        const std::vector<ucs2_char> wp = U(u"Wp"), other = U(u"wq");
        EXPECT_EQ(wtai_library_id(wp.data()), WTAI_LIB_PUBLIC);
        EXPECT_EQ(wtai_library_id(other.data()), 0);
    });
}

void StringLists() {
    dialog_test::InUi([] {
        const std::vector<ucs2_char> a = U(u"ab"), b = U(u""), c = U(u"\u00e9x");
        const std::uint16_t* strings[] = {a.data(), b.data(), c.data()};
        const std::size_t size = ucs2_list_packed_size(strings, 3);
        EXPECT_EQ(size, 2u + 6 + 2 + 6);
        std::vector<std::uint8_t> packed(size + 1, 0xEE);
        EXPECT_EQ(ucs2_list_pack(packed.data() + 1, strings, 3), size);  // at an odd address
        std::uint16_t count;
        std::memcpy(&count, packed.data() + 1, 2);
        EXPECT_EQ(count, 3);  // host byte order
        ucs2_char* out[4];
        ASSERT_EQ(ucs2_list_unpack(packed.data() + 1, size, out, 3), 3);
        EXPECT_EQ(S(out[0]), u"ab");
        EXPECT_EQ(S(out[1]), u"");
        EXPECT_EQ(S(out[2]), u"\u00e9x");
        EXPECT_EQ(out[3], nullptr);
        for (int i = 0; i < 3; ++i) os_block_dealloc(out[i]);
        // More strings than room; the last string cut short; no count.
        EXPECT_EQ(ucs2_list_unpack(packed.data() + 1, size, out, 2), -1);
        EXPECT_EQ(ucs2_list_unpack(packed.data() + 1, size - 1, out, 3), -1);
        EXPECT_EQ(ucs2_list_unpack(packed.data() + 1, size - 2, out, 3), -1);
        EXPECT_EQ(ucs2_list_unpack(packed.data() + 1, 1, out, 3), -1);
        // The wrong count: one string more than the bytes hold.
        count = 4;
        std::memcpy(packed.data() + 1, &count, 2);
        EXPECT_EQ(ucs2_list_unpack(packed.data() + 1, size, out, 4), -1);
    });
}

void CommonMessage() {
    Start();
    // Sub-id 1 (an answer) is dropped.
    Send({3, 0xF0, 1, 0x44, 0, 0, 0, 0});
    // Sub-id 2: the version.
    Send({4, 0xF0, 2, 0, 0, 0, 0, 0});
    // Any other sub-id: not identified.
    Send({5, 0xF0, 7, 0, 0, 0, 0, 0});
    // A key of the server that nobody takes: not identified.
    Send({6, 0x09, 0x21, 0});
    ASSERT_TRUE(dialog_test::SettleUntil([] { return RequesterMessages().size() >= 3; }));
    for (int i = 0; i < 3; ++i) dialog_test::Settle();
    const std::vector<Raw> got = RequesterMessages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, 0x88F0);
    ASSERT_EQ(got[0].payload.size(), 137u);
    EXPECT_EQ(std::vector<std::uint8_t>(got[0].payload.begin(), got[0].payload.begin() + 10),
              (std::vector<std::uint8_t>{4, 0xF0, 3, 0, 0, 1, 1, 2, 9, 28}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].payload.data() + 10)).size(), 27u);
    EXPECT_EQ(got[0].payload[37], 0);
    EXPECT_EQ(got[1].payload, (std::vector<std::uint8_t>{5, 0xF0, 1, 0xF0, 0, 7, 0, 0}));
    EXPECT_EQ(got[2].payload, (std::vector<std::uint8_t>{6, 0xF0, 1, 0x09, 0, 0x21, 0, 0}));
}

// A refused URL request: the note of the dispatcher, then -200 with the
// request's name (none for a malformed URI).
void RefusedUrls() {
    Start();
    struct Case {
        std::vector<std::uint8_t> payload;
        std::u16string name;
    };
    auto url = [](const std::u16string& uri, bool terminated = true) {
        std::vector<std::uint8_t> p = {9, WTA_MSG_WTAI_URL_REQ};
        std::vector<std::uint8_t> u = Utf16Bytes(uri);
        if (!terminated) u.resize(u.size() - 2);
        p.insert(p.end(), u.begin(), u.end());
        return p;
    };
    const Case cases[] = {
        {url(u"wtai://wp/mc!x;1"), u""},
        {url(u"wtai:/wp/mc"), u""},
        {url(u"wtai://xx/mc;1!v"), u"v"},  // an unknown library keeps its name
        {url(u"wtai://wp/mc;1!v", false), u""},  // not terminated within the payload
        {{9, WTA_MSG_WTAI_URL_REQ}, u""},
        {{9, WTA_MSG_WTAI_URL_REQ, 'w'}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.size());
        Clear();
        Hold(WTA_UI_NOTE);
        Send(c.payload);
        ASSERT_TRUE(WaitUi(1));
        const std::vector<UiRequest> ui = UiRequests();
        ASSERT_EQ(ui.size(), 1u);
        EXPECT_EQ(ui[0].type, WTA_UI_NOTE);
        EXPECT_EQ(ui[0].context, ooc_ptr(Dispatcher()));
        EXPECT_EQ(ui[0].value, 0u);
        ASSERT_EQ(ui[0].strings.size(), 1u);
        EXPECT_EQ(ui[0].strings[0], Text(WTAI_TEXT_INVALID));
        // Nothing answered before the note ends.
        for (int i = 0; i < 3; ++i) dialog_test::Settle();
        EXPECT_TRUE(Answers().empty());
        Release(0);
        ASSERT_TRUE(WaitAnswers(1));
        const Answer a = Answers()[0];
        EXPECT_EQ(a.key, WTA_KEY_WTAI_URL_RESP);
        EXPECT_EQ(a.result, -200);
        EXPECT_EQ(a.name, c.name);
        EXPECT_EQ(a.size, 2 * c.name.size() + 6);
        EXPECT_EQ(RequesterMessages()[0].payload[0], 9);
    }
    // A second refused request while the first waits for its note is
    // answered at once; the first keeps its note.
    Clear();
    Hold(WTA_UI_NOTE);
    UrlRequest(u"wtai:/one!a", 1);
    ASSERT_TRUE(WaitUi(1));
    UrlRequest(u"wtai://zz!b", 2);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -200);
    EXPECT_EQ(RequesterMessages()[0].payload[0], 2);
    EXPECT_EQ(UiRequests().size(), 1u);
    Release(0);
    ASSERT_TRUE(WaitAnswers(2));
    EXPECT_EQ(RequesterMessages()[1].payload[0], 1);
}

// URIs the library takes: accepted ones start their machine (the browser
// goes to the background first); one without a function is the library's
// unknown function: -200 at once, then the library's own note.
void UrlsForTheLibrary() {
    Start();
    Hold(WTA_UI_BROWSER_TO_BACKGROUND);
    UrlRequest(u"WTAI://WP/MC;123");
    ASSERT_TRUE(WaitUi(1));
    EXPECT_EQ(UiTypes(), std::vector<std::uint32_t>{WTA_UI_BROWSER_TO_BACKGROUND});
    EXPECT_EQ(UiRequests()[0].context, ooc_ptr(Library()));
    EXPECT_EQ(wtai_library_machine_state(WTAI_FN_MAKE_CALL), 1u);
    // Declined at the question: the library ends.
    SetAnswer(WTA_UI_CONFIRM, 4);
    Release(0);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -200);
    Clear();
    Hold(WTA_UI_NOTE);
    UrlRequest(u"wtai://wp!r");  // malformed: the dispatcher's note
    ASSERT_TRUE(WaitUi(1));
    EXPECT_EQ(UiRequests()[0].context, ooc_ptr(Dispatcher()));
    Release(0);
    ASSERT_TRUE(WaitAnswers(1));
    Hold(WTA_UI_NOTE, false);
    Clear();
    UrlRequest(u"wtai://wp");
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -200);
    ASSERT_TRUE(WaitUi(1));
    const UiRequest note = UiRequests()[0];
    EXPECT_EQ(note.type, WTA_UI_NOTE);
    EXPECT_EQ(note.context, ooc_ptr(Library()));
    ASSERT_EQ(note.strings.size(), 1u);
    EXPECT_EQ(note.strings[0], Text(WTAI_TEXT_INVALID));
    ASSERT_TRUE(dialog_test::SettleUntil([] { return wtai_library_machine_state(3) == 0; }));
}

void ScriptRequests() {
    Start();
    // Another library: -2 at once, the library untouched.
    ScriptRequest(513, WTAI_FN_MAKE_CALL, {u"123"}, 7);
    ASSERT_TRUE(WaitAnswers(1));
    Answer a = Answers()[0];
    EXPECT_EQ(a.key, WTA_KEY_WTAI_SCRIPT_RESP);
    EXPECT_EQ(a.result, -2);
    EXPECT_EQ(a.size, 4u);
    EXPECT_EQ(RequesterMessages()[0].payload[0], 7);
    EXPECT_TRUE(UiRequests().empty());
    EXPECT_EQ(wtai_library_machine_state(WTAI_FN_MAKE_CALL), 0u);
    // Argument lists that do not fit their payload: -2.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0, 5, 0, 2, 0, 0, 0, 0, 2, 0, '1', 0, 0, 0},   // a count past the strings
        {0, 5, 0, 2, 0, 0, 0, 0, 1, 0, '1', 0, '2', 0},  // not terminated
        {0, 5, 0, 2, 0, 0, 0, 0, 1},                     // half a count
        {0, 5, 0, 2, 0, 0},                              // no list
        {0, 5, 0, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0},      // a count of 65535
    };
    for (const std::vector<std::uint8_t>& p : bad) {
        SCOPED_TRACE(p.size());
        Clear();
        Send(p);
        ASSERT_TRUE(WaitAnswers(1));
        EXPECT_EQ(Answers()[0].result, -2);
        EXPECT_TRUE(UiRequests().empty());
    }
    // The same list one step inside: terminated, the count right.
    Clear();
    Hold(WTA_UI_BROWSER_TO_BACKGROUND);
    Send({0, 5, 0, 2, 0, 0, 0, 0, 1, 0, '1', 0, 0, 0});
    ASSERT_TRUE(WaitUi(1));
    EXPECT_EQ(UiTypes(), std::vector<std::uint32_t>{WTA_UI_BROWSER_TO_BACKGROUND});
    SetAnswer(WTA_UI_CONFIRM, 1);
    Release(0);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -2);
}

// Registration: the client gets the library's requests; after its removal
// they end refused (result 1) and the client gets nothing more.
void Registration() {
    Start();
    Send({4, WTA_MSG_UI_UNREGISTER_REQ}, true);
    ASSERT_TRUE(dialog_test::SettleUntil([] { return !ClientMessages().empty(); }));
    EXPECT_EQ(ClientMessages()[0].key, WTA_KEY_UI_UNREGISTER_RESP);
    EXPECT_EQ(ClientMessages()[0].payload, (std::vector<std::uint8_t>{4, WTA_MSG_UI_UNREGISTER_RESP}));
    EXPECT_EQ(static_cast<WTA_Message_Dispatcher*>(Dispatcher())->uiClient, nullptr);
    Clear();
    // No client: the malformed URI's note completes refused; -200 follows.
    UrlRequest(u"wtai://zz/mc!n");
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(Answers()[0].result, -200);
    EXPECT_EQ(Answers()[0].name, u"n");
    // makeCall without a client ends as declined.
    ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_MAKE_CALL, {u"0123456"});
    ASSERT_TRUE(WaitAnswers(2));
    EXPECT_EQ(Answers()[1].result, -2);
    EXPECT_TRUE(ClientMessages().empty());
    ASSERT_TRUE(dialog_test::SettleUntil([] { return wtai_library_machine_state(WTAI_FN_MAKE_CALL) == 0; }));
    // Registered again, the client gets the next request.
    Send({0, WTA_MSG_UI_REGISTER_REQ}, true);
    Hold(WTA_UI_BROWSER_TO_BACKGROUND);
    ScriptRequest(WTAI_LIB_PUBLIC, WTAI_FN_SEND_DTMF, {u"1"});
    ASSERT_TRUE(WaitUi(1));
    SetAnswer(WTA_UI_CONFIRM, 1);
    Release(0);
    ASSERT_TRUE(WaitAnswers(3));
    EXPECT_EQ(Answers()[2].result, -2);
}

// The fuzz targets' seeds: what they promise holds and nothing stays
// allocated.
void FuzzSeeds() {
    const std::map<std::string, unsigned> expected = {
        {"uri/call", 1},          {"uri/upper", 1},         {"uri/bang_then_sep", 0}, {"uri/prefix", 0},
        {"uri/lib_only", 1},      {"script/one", 1},        {"script/two", 1},        {"script/empty", 1},
        {"script/count_past", 0}, {"script/unterminated", 0}, {"script/huge_count", 0},
    };
    unsigned seen = 0;
    for (const char* kind : {"uri", "script"}) {
        for (const auto& e : std::filesystem::directory_iterator(std::string(R740_WTA_SEED_DIR "/") + kind)) {
            std::ifstream file(e.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                                  std::istreambuf_iterator<char>());
            const std::string name = std::string(kind) + "/" + e.path().filename().string();
            SCOPED_TRACE(name);
            dialog_test::InUi([&] {
                const std::uint32_t before = wta_fuzz_live_blocks();
                const unsigned valid = std::string(kind) == "uri" ? wta_fuzz_uri(bytes.data(), bytes.size())
                                                                  : wta_fuzz_script(bytes.data(), bytes.size());
                EXPECT_EQ(wta_fuzz_live_blocks(), before);
                if (auto it = expected.find(name); it != expected.end()) {
                    EXPECT_EQ(valid, it->second);
                    ++seen;
                }
            });
        }
    }
    EXPECT_EQ(seen, expected.size());
}

TEST(WtaServer, FuzzSeeds) { dialog_test::Run(FuzzSeeds); }
TEST(WtaServer, UriParsing) { dialog_test::Run(UriParsing); }
TEST(WtaServer, PackedStringLists) { dialog_test::Run(StringLists); }
TEST(WtaServer, CommonMessage) { dialog_test::Run(CommonMessage); }
TEST(WtaServer, RefusedUrlRequestsAnswerAfterTheNote) { dialog_test::Run(RefusedUrls); }
TEST(WtaServer, UrlRequestsForTheLibrary) { dialog_test::Run(UrlsForTheLibrary); }
TEST(WtaServer, ScriptRequests) { dialog_test::Run(ScriptRequests); }
TEST(WtaServer, Registration) { dialog_test::Run(Registration); }

}  // namespace
