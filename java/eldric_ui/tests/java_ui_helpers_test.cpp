// The Java UI helpers: the text ids of loader errors and HTTP statuses, the
// download-link store through the non-volatile data server's list of sets,
// and the MIDlet icon loader on suites stored in the file services (PNGs
// written by Pillow and archives by Python's zipfile at test time), with the
// icon loader's fuzz seeds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NvdServer.h"
#include "SimJavaSuite.h"
#include "fs.h"
#include "jam_jad.h"
#include "jam_test_support.h"
#include "java_icon_fuzz.h"
#include "java_ui_helpers.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "seed_replay.h"
#include "texts_en.h"

namespace java_ui_helpers_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a zero-ended 16-bit text into a string that outlives its source. A null pointer gives an
// empty string, so a null text and an empty one compare equal here.
std::u16string U(const std::uint16_t* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}

using jam_test::FileBytes;
using jam_test::RunCommand;

// ---- Text ids ----

TEST(JavaUiTextIds, LoaderErrorsGiveTheirTextsOrNone) {
    struct Case {
        std::uint32_t code;
        std::uint16_t text;
    };
    // Two codes, 1 and 8, give JAVA_NO_TEXT_ID instead of the default text. That is why 0x10001 is
    // tried: cut to 16 bits it would be code 1 and give no text, but it must give the default
    // 0x0C07.
    const Case cases[] = {
        {1, JAVA_NO_TEXT_ID}, {8, JAVA_NO_TEXT_ID}, {0, 0x0C07},  {52, 0x0C07},  {2, 0x0C0B},  {4, 0x0C11},
        {18, 0x0C11},         {41, 0x0C11},         {53, 0x0C11}, {7, 0x0C09},   {21, 0x0C06}, {60, 0x0BEE},
        {61, 0x0BEE},         {70, 0x04D0},         {71, 0x04BC}, {72, 0x04BC},  {73, 0x04C5},
        // Not in the table: the default; the whole 32 bits are compared.
        {10, 0x0C07},         {74, 0x0C07},         {0x10001, 0x0C07},           {0xFFFFFFFFu, 0x0C07},
    };
    for (const Case& c : cases) EXPECT_EQ(java_loader_error_text_id(c.code), c.text) << c.code;
}

// Unlike the loader errors, a status is looked up by its low 16 bits: 0x80000000 | 404 finds 404's
// text 0x0C09, and 0x10000 | 503 finds 503's text 0x0C16.
TEST(JavaUiTextIds, HttpStatusesGiveTheirTexts) {
    struct Case {
        std::uint32_t status;
        std::uint16_t text;
    };
    const Case cases[] = {
        {200, 0x0C19}, {100, 0x0C19}, {206, 0x0C19}, {304, 0x0C19}, {505, 0x0C19}, {300, 0x0C17}, {303, 0x0C17},
        {400, 0x0C08}, {401, 0x0C08}, {407, 0x0C08}, {403, 0x0C10}, {405, 0x0C10}, {404, 0x0C09}, {406, 0x0C12},
        {409, 0x0C12}, {408, 0x0C15}, {410, 0x0C0A}, {413, 0x0C0B}, {414, 0x0C03}, {415, 0x0C18}, {417, 0x0C18},
        {500, 0x0C11}, {502, 0x0C0E}, {503, 0x0C16}, {504, 0x0C06},
        // Not in the table: the default; only the low 16 bits count.
        {599, 0x0C19}, {0, 0x0C19},   {0x80000000u | 404, 0x0C09}, {0x10000u | 503, 0x0C16},
    };
    for (const Case& c : cases) EXPECT_EQ(java_http_status_text_id(c.status), c.text) << c.status;
}

// Guards against an id that points past the text table or at an empty text. The two sweeps, 0 to
// 99 and 100 to 599, include codes without a row, so the default texts are checked as well.
TEST(JavaUiTextIds, EveryTextTheLookupsGiveHasAnEnglishText) {
    const std::vector<std::u16string> texts = ppmgen::english_texts();
    std::vector<std::uint16_t> ids;
    for (std::uint32_t code = 0; code < 100; ++code) ids.push_back(java_loader_error_text_id(code));
    for (std::uint32_t status = 100; status < 600; ++status) ids.push_back(java_http_status_text_id(status));
    for (std::uint16_t id : ids) {
        // Stands for "show nothing" and is no index into the texts, so it must be left out before
        // the range check.
        if (id == JAVA_NO_TEXT_ID) continue;
        // Fatal on purpose: the next line indexes the vector with this id.
        ASSERT_LT(id, texts.size());
        EXPECT_FALSE(texts[id].empty()) << std::hex << id;
    }
}

// ---- Download-link store ----

constexpr std::uint32_t Id(std::uint16_t record) { return std::uint32_t{JAVA_LINK_PMM_GROUP} << 16 | record; }

// A link record as written from outside: big-endian UCS-2 fields.
Bytes LinkRecord(const std::string& url, const std::string& title) {
    // The zero fill supplies both the high byte of each character and the end of each text. "ht"
    // becomes 0, 'h', 0, 't', with zeros after it. A URL has to stay shorter than its field of
    // JAVA_LINK_URL_BYTES, or the title loop would overwrite its tail.
    Bytes r(JAVA_LINK_RECORD_BYTES, 0);
    for (std::size_t i = 0; i < url.size(); ++i) r[2 * i + 1] = static_cast<std::uint8_t>(url[i]);
    for (std::size_t i = 0; i < title.size(); ++i) r[JAVA_LINK_URL_BYTES + 2 * i + 1] = static_cast<std::uint8_t>(title[i]);
    return r;
}

// Owns its strings, so a result can still be compared after the list it came from has been freed.
struct Link {
    std::u16string title, url;
    bool operator==(const Link&) const = default;
};
// Lets a failed comparison print the links readably. Each 16-bit unit is cut to a char, which
// suits the ASCII texts used here.
std::ostream& operator<<(std::ostream& os, const Link& l) {
    return os << std::string(l.title.begin(), l.title.end()) << " -> " << std::string(l.url.begin(), l.url.end());
}

// Copies the list and checks on the way that each entry carries the marks of a stored link: index
// and kind 0xFFFF, from_store and owned 1. Call it before java_link_list_free. With count 0 the
// pointer is not touched, so a null list is fine.
std::vector<Link> Links(const JavaLinkEntry* list, std::uint16_t count) {
    std::vector<Link> out;
    for (std::uint16_t i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].index, 0xFFFF);
        EXPECT_EQ(list[i].kind, 0xFFFF);
        EXPECT_EQ(list[i].from_store, 1);
        EXPECT_EQ(list[i].owned, 1);
        out.push_back({U(list[i].text), U(list[i].url)});
    }
    return out;
}

// Category 2's built-in links in position order; the tests compare whole lists, so the order
// matters.
const std::vector<Link> kApplicationLinks = {
    {u"Content service", u"http://content.example.invalid/applications"},
    {u"Software shop", u"http://shop.example.invalid/applications"},
};

// Each test gets its own folder and a running non-volatile store. The built defaults outlive a
// single test within the process, so they are dropped on both sides; otherwise a test would not
// see its own first access build them.
class JavaLinkStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pmm_test_start());
        java_link_store_defaults_forget();
    }
    void TearDown() override {
        java_link_store_defaults_forget();
        pmm_stop();
    }
    // Reads one category through the public call, copies the links and frees the list. A null list
    // must go together with count 0 and a real list with a count above 0.
    static std::vector<Link> Category(std::uint8_t category, std::uint8_t* status = nullptr) {
        // Both outputs start with values no correct answer leaves behind. The call has to set them
        // even when it refuses the category, since Links would otherwise walk a list at address 1.
        std::uint16_t count = 0xFF;
        JavaLinkEntry* list = reinterpret_cast<JavaLinkEntry*>(1);
        const std::uint8_t st = java_link_store_read_category(category, &count, &list);
        if (status) *status = st;
        EXPECT_EQ(count == 0, list == nullptr);
        std::vector<Link> out = Links(list, count);
        java_link_list_free(list, count);
        return out;
    }
    // Goes through the data server, as an outside writer would, and returns its answer: 0 for
    // done, 1 for a refused record or range.
    static std::uint8_t Write(std::uint16_t record, std::uint16_t offset, const Bytes& data) {
        return nvd_set_write(Id(record), 0, static_cast<std::uint16_t>(data.size()), offset, data.data());
    }
    static std::uint8_t Read(std::uint16_t record, std::uint16_t offset, std::uint16_t length, Bytes* out) {
        // The 0xEE fill makes bytes that the read left alone stand out in a comparison.
        out->assign(length, 0xEE);
        return nvd_set_read(Id(record), 0, length, offset, out->data());
    }
    // Built before SetUp and destroyed after TearDown, so the folder exists for as long as the
    // store runs.
    PmmTestFolder folder_;
};

TEST_F(JavaLinkStore, TheSetJoinsTheDataServersListOnce) {
    // In the list from the start; entered again it stays there once.
    auto entered = [] {
        // Counts entries by address: a second registration that appended the same set again would
        // give 2.
        unsigned found = 0;
        for (const pmm_defrec_set* s : nvd_sets()) found += s == java_link_store_set();
        return found;
    };
    EXPECT_EQ(entered(), 1u);
    java_link_store_nvd_register();
    EXPECT_EQ(entered(), 1u);
    const pmm_defrec_set* set = java_link_store_set();
    EXPECT_EQ(set->request_mask, 0u);
    EXPECT_EQ(set->access, &java_link_store_nvd_access);
    // Record 0 is the layout, which leaves 24 records for links: categories 0 to 3 with six
    // positions each.
    EXPECT_EQ(set->record_count, 25);
    EXPECT_EQ(set->marker_record, 0xFFFF);
    EXPECT_EQ(set->group, 0x7F);
    EXPECT_EQ(set->owner_object, 0x001C);
    EXPECT_EQ(set->owner_resource, 0x43);
    EXPECT_EQ(set->flags[0], 1);
    EXPECT_EQ(set->flags[1], 0);
    // Each default is as large as a full record, so a link that was never written can still be
    // read over its whole 614 bytes.
    for (std::uint16_t r = 0; r < 25; ++r) EXPECT_EQ(set->defaults[r].size, 614u) << r;
}

TEST_F(JavaLinkStore, RecordZeroIsTheLayoutAndIsNeverStored) {
    Bytes got;
    EXPECT_EQ(Read(0, 0, 10, &got), 0);
    EXPECT_EQ(got, (Bytes{0x00, 0x01, 0x00, 0x06, 0x00, 0x04, 0x02, 0x00, 0x00, 0x66}));
    // Pins the end of the ten bytes: offset 9 with length 1 is the last range allowed, while 0 +
    // 11 and 10 + 1 both end at 11 and are refused.
    EXPECT_EQ(Read(0, 9, 1, &got), 0);
    EXPECT_EQ(got, Bytes{0x66});
    EXPECT_EQ(Read(0, 0, 11, &got), 1);
    EXPECT_EQ(Read(0, 10, 1, &got), 1);
    // A write succeeds and changes nothing.
    EXPECT_EQ(Write(0, 0, Bytes(10, 0x55)), 0);
    EXPECT_EQ(Read(0, 0, 10, &got), 0);
    EXPECT_EQ(got[1], 0x01);
    // The successful write above must not have reached the store: record 0 is answered without a
    // stored record.
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(JAVA_LINK_PMM_GROUP, 0, &size), PMM_MISSING);
}

TEST_F(JavaLinkStore, ReadsAndWritesStayInsideTheRecord) {
    // Taken before any write, so that the refused writes below can be shown to have left all 614
    // bytes alone.
    const Bytes before = [] {
        Bytes b;
        EXPECT_EQ(Read(5, 0, 614, &b), 0);
        return b;
    }();
    struct Case {
        std::uint16_t offset, length;
        std::uint8_t answer;
    };
    // The rule is offset + length <= 614. 600 + 14 ends exactly there and passes; 600 + 15 and 614
    // + 1 both make 615 and fail, as does a length of 615 from offset 0.
    const Case cases[] = {{600, 100, 1}, {600, 15, 1}, {614, 1, 1}, {600, 14, 0}, {0, 614, 0}, {0, 615, 1}};
    for (const Case& c : cases) {
        Bytes got;
        EXPECT_EQ(Read(5, c.offset, c.length, &got), c.answer) << c.offset << "+" << c.length;
    }
    // A range that runs over is refused as a whole, not shortened to the 14 bytes that would fit.
    EXPECT_EQ(Write(5, 600, Bytes(100, 0x41)), 1);
    EXPECT_EQ(Write(5, 600, Bytes(15, 0x41)), 1);
    Bytes got;
    EXPECT_EQ(Read(5, 0, 614, &got), 0);
    EXPECT_EQ(got, before) << "a refused write changes nothing";
    EXPECT_EQ(Write(5, 600, Bytes(14, 0x41)), 0);
    EXPECT_EQ(Read(5, 600, 14, &got), 0);
    EXPECT_EQ(got, Bytes(14, 0x41));
    // Records beyond the set and unknown kinds are refused.
    EXPECT_EQ(Write(25, 0, Bytes(2, 0)), 1);
    EXPECT_EQ(Read(25, 0, 2, &got), 1);
    // A null data pointer is refused even for record 0, where a write with data succeeds without
    // storing anything.
    pmm_defrec_request no_data{Id(0), 0, 4, 0, nullptr};
    EXPECT_EQ(java_link_store_nvd_access(PMM_DEFREC_KIND_READ, &no_data), 1);
    EXPECT_EQ(java_link_store_nvd_access(PMM_DEFREC_KIND_WRITE, &no_data), 1);
    // These kinds come with a null request and must give their answers without reading it. An
    // unknown kind such as 9 gets the same answer 1 as a refused read.
    EXPECT_EQ(java_link_store_nvd_access(3, nullptr), 6);
    EXPECT_EQ(java_link_store_nvd_access(4, nullptr), 7);
    EXPECT_EQ(java_link_store_nvd_access(9, nullptr), 1);
    EXPECT_EQ(java_link_store_nvd_access(0, nullptr), 3);
}

TEST_F(JavaLinkStore, BuiltInLinksAreTheDefaultsUntilWrittenAndAfterAReset) {
    // The first access builds the defaults: the two built-in links of
    // category 2, empty links at its positions 2 to 5.
    Bytes got;
    EXPECT_EQ(Read(java_link_record(2, 2), 0, 614, &got), 0);
    EXPECT_EQ(got, Bytes(614, 0));
    EXPECT_EQ(Category(2), kApplicationLinks);
    // Stored texts are big-endian, high byte first, whatever the byte order of the machine running
    // the test.
    EXPECT_EQ(Read(java_link_record(2, 0), 0, 4, &got), 0);
    EXPECT_EQ(got, (Bytes{0, 'h', 0, 't'}));
    EXPECT_EQ(Category(0), (std::vector<Link>{{u"Content service", u"http://content.example.invalid/tones"}}));

    // Links written from outside: a third one, a new title for the first, and
    // one without a title (no link).
    EXPECT_EQ(Write(java_link_record(2, 2), 0, LinkRecord("http://x.test/a", "Mine")), 0);
    // Only the title field is written, so the URL must still come from the default. The eight
    // bytes are "New" and its end mark; the mark is needed because a longer title, "Content
    // service", stood there before.
    EXPECT_EQ(Write(java_link_record(2, 0), JAVA_LINK_URL_BYTES, Bytes{0, 'N', 0, 'e', 0, 'w', 0, 0}), 0);
    EXPECT_EQ(Write(java_link_record(2, 3), 0, LinkRecord("http://x.test/b", "")), 0);
    // Links come in position order: the changed one at 0, the untouched default at 1, the new one
    // at 2. Position 3 has a URL but no title and is left out.
    EXPECT_EQ(Category(2), (std::vector<Link>{{u"New", u"http://content.example.invalid/applications"},
                                              kApplicationLinks[1],
                                              {u"Mine", u"http://x.test/a"}}));

    // The reset clears the group: every link falls back to its default.
    EXPECT_EQ(nvd_set_reset(JAVA_LINK_PMM_GROUP), 0);
    // A value the call has to overwrite. The zero expected afterwards shows that a reset leaves
    // the defaults unstored; they are supplied when a link is read.
    std::uint16_t stored = 99;
    EXPECT_EQ(pmm_group_record_count_get(JAVA_LINK_PMM_GROUP, &stored), PMM_OK);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(Category(2), kApplicationLinks);
}

TEST_F(JavaLinkStore, ALinkStoredBeforePowerOnFallsBackToItsDefaultOnAReset) {
    // Stored by an earlier power-on, before this one built its defaults.
    Bytes mine = LinkRecord("http://x.test/old", "Old");
    // Written straight to the store, since going through the data server would already count as
    // the first access and build the defaults. The old link then has to win at position 1, yet
    // must not be taken over as that position's default, or the reset below would bring it back.
    ASSERT_EQ(pmm_record_write(JAVA_LINK_PMM_GROUP, java_link_record(2, 1), mine.data(), 614), PMM_OK);
    EXPECT_EQ(Category(2), (std::vector<Link>{kApplicationLinks[0], {u"Old", u"http://x.test/old"}}));
    EXPECT_EQ(nvd_set_reset(JAVA_LINK_PMM_GROUP), 0);
    std::uint8_t status = 0xFF;
    EXPECT_EQ(Category(2, &status), kApplicationLinks);
    EXPECT_EQ(status, 0);
}

TEST_F(JavaLinkStore, ACategoryWithoutLinksGivesNoList) {
    // Every record of category 3 written empty.
    for (std::uint8_t p = 0; p < 6; ++p) EXPECT_EQ(Write(java_link_record(3, p), 0, Bytes(614, 0)), 0);
    std::uint8_t status = 0xFF;
    EXPECT_TRUE(Category(3, &status).empty());
    EXPECT_EQ(status, 0);
    // Only the status matters here, but the helper still checks that count and list agree for a
    // refused category.
    Category(4, &status);
    EXPECT_NE(status, 0) << "no such category";
}

TEST(JavaLinkBuiltins, ListsAreSplitInStepAndCutAtSix) {
    // No fixture runs for this test, so the memory blocks are set up here, before the first list
    // is made.
    os_block_init(os_block_set_table);
    struct Case {
        const char* what;
        const char* urls;
        const char* titles;
        std::uint16_t count;
    };
    const Case cases[] = {
        {"the lists in step", "u1,u2", "t1,t2", 2},
        {"the shorter list ends it", "u1,u2,u3", "t1", 1},
        {"at most six", "1,2,3,4,5,6,7", "a,b,c,d,e,f,g", 6},
        {"empty lists", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces category 3's built-in texts for the whole process, not just for the next call,
        // so they have to be put back after the loop.
        java_link_store_builtin_texts_set(3, c.urls, c.titles);
        std::uint16_t count = 0xFF;
        JavaLinkEntry* list = nullptr;
        java_link_store_builtin_list(3, &count, &list);
        // Even with count 0 the built-in list is a real array that has to be freed, unlike an
        // empty category read from the store, which gives null.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(count, c.count);
        if (count) {
            // The text up to the first comma. Without a comma find gives npos and substr takes the
            // whole string, which covers a single link.
            const std::string first = std::string(c.urls).substr(0, std::string(c.urls).find(','));
            EXPECT_EQ(U(list[0].url), std::u16string(first.begin(), first.end()));
        }
        java_link_list_free(list, count);
    }
    // Two null pointers bring back the standard texts, which the comparison below confirms.
    java_link_store_builtin_texts_set(3, nullptr, nullptr);
    std::uint16_t count = 0;
    JavaLinkEntry* list = nullptr;
    java_link_store_builtin_list(3, &count, &list);
    EXPECT_EQ(Links(list, count), (std::vector<Link>{{u"Content service", u"http://content.example.invalid/games"},
                                                     {u"Software shop", u"http://shop.example.invalid/games"}}));
    java_link_list_free(list, count);
    // A category without a row: an empty array.
    java_link_store_builtin_list(7, &count, &list);
    EXPECT_EQ(count, 0);
    EXPECT_NE(list, nullptr);
    java_link_list_free(list, count);
}

// ---- MIDlet icons ----

class JavaMidletIconTest : public ::testing::Test {
protected:
    // Runs once for all icon tests, because starting Python for each would be slow. The process id
    // in the folder's name keeps test runs at the same time apart.
    static void SetUpTestSuite() {
        // The images and archives, made once: Pillow's PNGs, zipfile's JARs.
        dir_ = (std::filesystem::temp_directory_path() / ("r740-icons-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir_);
        // a.png is opaque red on the left and fully transparent blue on the right; b.png is one
        // plain colour; c.png has one half-transparent and one transparent pixel. The archive also
        // gets two entries that must fail to decode: a text, and the first 60 bytes of a.png.
        const std::string py =
            "import sys, zipfile\n"
            "from PIL import Image\n"
            "d = sys.argv[1]\n"
            "a = Image.new('RGBA', (32, 32), (0, 0, 255, 0))\n"
            "for y in range(32):\n"
            "    for x in range(16):\n"
            "        a.putpixel((x, y), (255, 0, 0, 255))\n"
            "a.save(d + '/a.png')\n"
            "Image.new('RGB', (5, 3), (0x12, 0x34, 0x56)).save(d + '/b.png')\n"
            "c = Image.new('RGBA', (2, 1))\n"
            "c.putpixel((0, 0), (0, 0, 0, 128))\n"
            "c.putpixel((1, 0), (0, 0, 255, 0))\n"
            "c.save(d + '/c.png')\n"
            "z = zipfile.ZipFile(d + '/suite.jar', 'w', zipfile.ZIP_DEFLATED)\n"
            "z.writestr('META-INF/MANIFEST.MF', 'MIDlet-Name: Icons\\nMIDlet-Vendor: V\\nMIDlet-Version: 1.0\\n')\n"
            "z.write(d + '/a.png', 'icons/a.png')\n"
            "z.write(d + '/b.png', 'b.png')\n"
            "z.write(d + '/c.png', 'c.png')\n"
            "z.writestr('notes.txt', 'not an image')\n"
            "z.writestr('half.png', open(d + '/a.png', 'rb').read()[:60])\n"
            "z.close()\n";
        // The unnamed stream is closed at the end of this statement, so the script is completely
        // on disk before the next line runs it.
        std::ofstream(dir_ + "/make.py") << py;
        made_ = RunCommand("/usr/bin/python3 " + dir_ + "/make.py " + dir_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    void SetUp() override {
        // A failed script stops each test here, before anything is started, instead of showing up
        // later as puzzling icon failures.
        ASSERT_EQ(made_, "");
        ASSERT_TRUE(pmm_test_start());
        fs_content_preload();
    }
    void TearDown() override {
        // Stopped in the reverse of the order in SetUp.
        fs_stop();
        pmm_stop();
    }

    // A suite of the test's archive (or of `jar`) whose descriptor has these
    // lines: its JAD and JAR file ids.
    struct Suite {
        std::uint32_t jad, jar;
    };
    // The three fixed lines name the suite; `lines` adds what a case is about, usually the icon.
    // The JAD and JAR ids are then looked up by file type in the folder the installer returned.
    static Suite Install(const std::string& lines, const Bytes* jar = nullptr) {
        const std::string jad = "MIDlet-Name: Icons\nMIDlet-Vendor: V\nMIDlet-Version: 1.0\n" + lines;
        const Bytes archive = jar ? *jar : FileBytes(dir_ + "/suite.jar");
        const std::uint32_t folder =
            jam_suite_install(FS_TEMP_MEMORY, reinterpret_cast<const std::uint8_t*>(jad.data()),
                              static_cast<std::uint32_t>(jad.size()), archive.data(),
                              static_cast<std::uint32_t>(archive.size()));
        EXPECT_NE(folder, JAM_NO_SUITE);
        return {SimFindFileOfType(JAM_FILE_JAD, folder), SimFindFileOfType(JAM_FILE_JAR, folder)};
    }
    static std::uint16_t Pixel(const JavaMidletIcon* icon, int x, int y) {
        // Two bytes per pixel, low byte first, rows without padding. Pixel (16, 16) of a 17 x 17
        // icon starts at 2 * (16 * 17 + 16) = 576, the last two of 578 bytes. The coordinates are
        // not checked.
        const std::uint8_t* p = icon->pixels + 2 * (y * icon->width + x);
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }

    PmmTestFolder folder_;
    // Shared by all tests of the suite, as SetUpTestSuite has no object to keep them in.
    static std::string dir_, made_;
};
std::string JavaMidletIconTest::dir_, JavaMidletIconTest::made_;

TEST_F(JavaMidletIconTest, ALargeIconBecomes17By17AndItsTransparentPartIsWhite) {
    // The name with a leading slash is looked up without it.
    const Suite s = Install("MIDlet-Icon: /icons/a.png\nMIDlet-1: Game,,game.Main\n");
    int status = 0;
    JavaMidletIcon* icon = java_midlet_icon_load(s.jad, s.jar, &status);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(status, JAVA_ICON_OK);
    EXPECT_EQ(icon->width, 17);
    EXPECT_EQ(icon->height, 17);
    EXPECT_EQ(icon->type, 9);
    // A pixel holds four bits each of alpha, red, green and blue, from the top down: 0xFF00 is
    // opaque red.
    EXPECT_EQ(Pixel(icon, 0, 0), 0xFF00) << "opaque red";
    // White with full alpha: the transparency is blended away and not handed on to whoever draws
    // the icon.
    EXPECT_EQ(Pixel(icon, 16, 16), 0xFFFF) << "transparent blue shows white";
    EXPECT_EQ(java_midlet_icon_free(icon), 1);
    // Null is accepted and only answered with a different code.
    EXPECT_EQ(java_midlet_icon_free(nullptr), 10);
}

TEST_F(JavaMidletIconTest, SmallIconsKeepTheirSizeAndBlendIntoWhite) {
    struct Case {
        const char* lines;
        std::uint16_t width, height;
        std::vector<std::uint16_t> first_row;
    };
    // Each colour keeps its upper four bits: 0x12, 0x34, 0x56 give 1, 3, 5 and with full alpha
    // 0xF135. Black at alpha 128 over white leaves 255 - 128 = 127 = 0x7F per colour, hence
    // 0xF777. The second case also names b.png under "MIDlet-1", so its 2 x 1 size shows that
    // "MIDlet-Icon" goes first.
    const Case cases[] = {
        // The icon of "MIDlet-1" when there is no "MIDlet-Icon".
        {"MIDlet-1: Game, b.png, game.Main\n", 5, 3, {0xF135, 0xF135, 0xF135, 0xF135, 0xF135}},
        // A backslash is dropped too; half-transparent black over white is
        // grey, fully transparent blue is white.
        {"MIDlet-Icon: \\c.png\nMIDlet-1: Game,b.png,game.Main\n", 2, 1, {0xF777, 0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const Suite s = Install(c.lines);
        int status = 0;
        JavaMidletIcon* icon = java_midlet_icon_load(s.jad, s.jar, &status);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(status, JAVA_ICON_OK);
        EXPECT_EQ(icon->width, c.width);
        EXPECT_EQ(icon->height, c.height);
        for (std::size_t x = 0; x < c.first_row.size(); ++x)
            EXPECT_EQ(Pixel(icon, static_cast<int>(x), 0), c.first_row[x]) << x;
        java_midlet_icon_free(icon);
    }
}

TEST_F(JavaMidletIconTest, FailuresGiveTheirStatusAndNoIcon) {
    // Begins like a zip file but holds no archive, so opening it has to fail.
    const Bytes not_a_zip = {'P', 'K', 1, 2, 3};
    struct Case {
        const char* what;
        const char* lines;
        const Bytes* jar;
        int status;
    };
    // The status tells how far the load came. JAVA_ICON_NONE means no icon is named,
    // JAVA_ICON_BAD_JAR covers an unreadable archive as well as an absent entry, and
    // JAVA_ICON_FAILED means the entry was found but did not decode. "//icons/a.png" loses one
    // slash and is looked up as "/icons/a.png", a name the archive does not have.
    const Case cases[] = {
        {"no icon named", "MIDlet-1: Game,,game.Main\n", nullptr, JAVA_ICON_NONE},
        {"no such entry", "MIDlet-Icon: missing.png\nMIDlet-1: Game,,game.Main\n", nullptr, JAVA_ICON_BAD_JAR},
        {"only one slash is dropped", "MIDlet-Icon: //icons/a.png\nMIDlet-1: G,,g.M\n", nullptr, JAVA_ICON_BAD_JAR},
        {"no readable archive", "MIDlet-Icon: b.png\nMIDlet-1: G,,g.M\n", &not_a_zip, JAVA_ICON_BAD_JAR},
        {"not an image", "MIDlet-Icon: notes.txt\nMIDlet-1: G,,g.M\n", nullptr, JAVA_ICON_FAILED},
        {"a cut image", "MIDlet-Icon: half.png\nMIDlet-1: G,,g.M\n", nullptr, JAVA_ICON_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Suite s = Install(c.lines, c.jar);
        int status = 0;
        EXPECT_EQ(java_midlet_icon_load(s.jad, s.jar, &status), nullptr);
        EXPECT_EQ(status, c.status);
    }
    // The descriptor's file id names the archive: not a JAD file.
    const Suite s = Install("MIDlet-Icon: b.png\nMIDlet-1: G,,g.M\n");
    int status = 0;
    // The same id serves as JAD and JAR: the first must be refused for its file type, although the
    // archive itself does hold b.png.
    EXPECT_EQ(java_midlet_icon_load(s.jar, s.jar, &status), nullptr);
    EXPECT_EQ(status, JAVA_ICON_NOT_JAD);
    EXPECT_EQ(java_midlet_icon_load(0x0FFFFFFF, s.jar, &status), nullptr);
    EXPECT_NE(status, JAVA_ICON_OK);
}

TEST_F(JavaMidletIconTest, FuzzSeedsRunClean) {
    const Bytes a = FileBytes(dir_ + "/a.png"), b = FileBytes(dir_ + "/b.png"), c = FileBytes(dir_ + "/c.png");
    // Builds a fuzz input: the first byte is `how`, the rest the icon entry's bytes. The braces
    // make a vector of one element with that value, not one of that length.
    auto seed = [](std::uint8_t how, const Bytes& entry) {
        Bytes s = {how};
        s.insert(s.end(), entry.begin(), entry.end());
        return s;
    };
    // Four whole images, then four inputs that must be turned down without harm: a.png cut at 60
    // bytes, b.png without its last 12 bytes (the PNG end chunk), a lone first byte, and no bytes
    // at all. Hence the 4 expected below.
    const std::vector<Bytes> seeds = {
        seed(0, a), seed(1, b), seed(2, c), seed(3, a),
        seed(0, Bytes(a.begin(), a.begin() + 60)), seed(1, Bytes(b.begin(), b.end() - 12)),
        seed(0, {}), {},
    };
    EXPECT_EQ(fuzz_seeds_replay(seeds, "java_icon", java_icon_fuzz_one), 4u) << "the whole images decode";
}

}  // namespace

}  // namespace java_ui_helpers_test
