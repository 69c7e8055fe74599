// The suite list's steps on suites stored in the phone's file system: the
// query, the JAD and JAR search, the checks kept in the Java headers, the
// item block with names and icons, and the list after a deletion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "dialog_harness.h"
#include "fs.h"
#include "jam_jad.h"
#include "java_explorer.h"
#include "java_explorer_support.h"
#include "java_suite_list.h"
#include "os_mem.h"

namespace java_suite_list_test {

namespace {

using namespace explorer_test;
using dialog_test::InUi;

// A bare explorer record: the steps read and write only its list data.
struct Bare {
    java_explorer_delegApplication* e;
    Bare() {
        e = static_cast<java_explorer_delegApplication*>(std::calloc(1, sizeof(java_explorer_delegApplication)));
    }
    ~Bare() {
        InUi([this] {
            java_explorer_deleg_ACT_DeallocateApplicationsListItems(e);
            SM_Free(e->pApplicationsList);
            ACT_DeallocateFmanIdList(e);
        });
        std::free(e);
    }
};

// Query, fetch, check and format as the explorer's list building does; the
// step results.
std::vector<std::uint32_t> BuildList(java_explorer_delegApplication* e, std::uint8_t start = 0) {
    std::vector<std::uint32_t> r;
    InUi([&] {
        e->startParam = start;
        java_explorer_deleg_ACT_DeallocateApplicationsListItems(e);
        SM_Free(e->pApplicationsList);
        r.push_back(java_explorer_deleg_ACT_QueryMidletFolders(e));
        if (r.back() != JAVA_SUITE_FOUND) return;
        r.push_back(java_explorer_deleg_ACT_FetchJadAndJar(e));
        if (r.back() != JAVA_SUITE_OK) return;
        e->pApplicationsList = SM_AllocZeroed<OptionsListParams>();
        r.push_back(java_explorer_deleg_ACT_ValidateMidlet(e));
        if (r.back() != JAVA_SUITE_OK) return;
        r.push_back(java_explorer_deleg_ACT_FormatApplicationsList(e));
    });
    return r;
}

void Clear() {
    InUi([] {
        ClearFolder(FS_APPLICATIONS);
        ClearFolder(FS_GAMES);
    });
}

const std::vector<std::uint32_t> kListed = {JAVA_SUITE_FOUND, JAVA_SUITE_OK, JAVA_SUITE_OK, JAVA_SUITE_OK};

void ThirtyOneFoldersListThirty() {
    Clear();
    InUi([] {
        for (int i = 0; i < 31; ++i) StoreSuite(FS_APPLICATIONS, "Suite " + std::to_string(100 + i), nullptr, nullptr);
    });
    Bare b;
    EXPECT_EQ(BuildList(b.e), kListed);
    EXPECT_EQ(b.e->header.count, 30u);
    EXPECT_EQ(b.e->entryCount, 31u) << "every child gets an entry";
    const OptionsListParams* l = b.e->pApplicationsList;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 30);
    EXPECT_EQ(l->flags, JAVA_SUITE_LIST_FLAGS);
    EXPECT_EQ(TextOf(l->title), u"#747");
    EXPECT_EQ(TextOf(l->texts[0]), u"#2767");
    EXPECT_EQ(TextOf(l->texts[1]), u"#2731");
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(b.e->entries[i].code, JAVA_LIST_CODE_NO_FILES);
        EXPECT_EQ(l->icons[i], JAVA_SUITE_IMAGE_INVALID);
        EXPECT_EQ(l->item_flags[i], 0);
        EXPECT_FALSE(TextOf(l->items[i]).empty()) << "the folder's default name";
    }
    Clear();
}

void GamesAndBadStartParameter() {
    Clear();
    InUi([] { StoreSuite(FS_GAMES, "Game", nullptr, nullptr); });
    Bare b;
    EXPECT_EQ(BuildList(b.e, JAVA_EXPLORER_APPLICATIONS), (std::vector<std::uint32_t>{JAVA_SUITE_NONE}))
        << "no applications";
    EXPECT_EQ(BuildList(b.e, JAVA_EXPLORER_GAMES), kListed);
    EXPECT_EQ(b.e->header.kind, 1);
    EXPECT_EQ(TextOf(b.e->pApplicationsList->title), u"#2057");
    EXPECT_EQ(BuildList(b.e, 3), (std::vector<std::uint32_t>{JAVA_SUITE_NONE}));
    InUi([&] {
        b.e->pApplicationsList = SM_AllocZeroed<OptionsListParams>();
        EXPECT_EQ(java_explorer_deleg_ACT_FormatEmptyList(b.e), JAVA_SUITE_OK);
    });
    const OptionsListParams* l = b.e->pApplicationsList;
    EXPECT_EQ(l->count, 1);
    EXPECT_EQ(l->flags, JAVA_SUITE_EMPTY_FLAGS);
    EXPECT_EQ(TextOf(l->items[0]), u"#1959");
    EXPECT_EQ(l->icons[0], 1u);
    EXPECT_EQ(l->item_flags[0], 2);
    EXPECT_EQ(l->texts[0], nullptr);
    Clear();
}

// A JAR without JAD gets a JAD made from its manifest, then both are
// checked and the outcome kept in the new JAD's header; an empty JAR gives
// code 4 and nothing is stored; a JAD without JAR is listed invalid; a JAD
// without "MIDlet-Name" fails its check and shows the folder's default name.
void ChecksOfStoredSuites() {
    Clear();
    const Bytes jar = MakeJar(Manifest("Alone"));
    ASSERT_FALSE(jar.empty());
    const Bytes emptyJad = BytesOf(Descriptor("Unfinished", 0));
    const Bytes noFile;
    const Bytes lonelyJad = BytesOf(Descriptor("Lonely", 100));
    const Bytes namelessJar = MakeJar(Manifest("Nameless"));
    const Bytes namelessJad = BytesOf("MIDlet-Version: 1.0.1\r\nMIDlet-Vendor: Tester\r\nMIDlet-Jar-URL: s.jar\r\n"
                                      "MIDlet-Jar-Size: " + std::to_string(namelessJar.size()) + "\r\n");
    std::uint32_t alone = 0, unfinished = 0, lonely = 0, nameless = 0;
    InUi([&] {
        nameless = StoreSuite(FS_APPLICATIONS, "nameless", &namelessJad, &namelessJar);
        alone = StoreSuite(FS_APPLICATIONS, "alone", nullptr, &jar);
        unfinished = StoreSuite(FS_APPLICATIONS, "unfinished", &emptyJad, &noFile);
        lonely = StoreSuite(FS_APPLICATIONS, "lonely", &lonelyJad, nullptr);
    });
    Bare b;
    EXPECT_EQ(BuildList(b.e), kListed);
    ASSERT_EQ(b.e->header.count, 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const JavaSuiteEntry& s = b.e->entries[i];
        const OptionsListParams* l = b.e->pApplicationsList;
        SCOPED_TRACE(i);
        if (s.folder == alone) {
            EXPECT_NE(s.jad, JAVA_SUITE_NO_FILE) << "a JAD was made";
            EXPECT_EQ(s.code, JAVA_LIST_CODE_VALID);
            EXPECT_EQ(s.iconStatus, 3) << "the suite names no icon";
            InUi([&] { EXPECT_EQ(HeaderOf(s.jad), (Bytes{1, 3, 1, 0, 0xFF, 0, 0, 0})); });
            EXPECT_EQ(TextOf(l->items[i]), u"Alone");
            EXPECT_EQ(l->icons[i], JAVA_SUITE_IMAGE_NO_ICON);
        } else if (s.folder == unfinished) {
            EXPECT_EQ(s.code, JAVA_LIST_CODE_EMPTY);
            InUi([&] {
                EXPECT_TRUE(HeaderOf(s.jad).empty()) << "checked again at the next listing";
                EXPECT_TRUE(HeaderOf(s.jar).empty());
            });
            EXPECT_EQ(l->icons[i], JAVA_SUITE_IMAGE_INVALID);
        } else if (s.folder == nameless) {
            EXPECT_EQ(s.code, JAM_JAD_INCOMPLETE);
            InUi([&] { EXPECT_EQ(HeaderOf(s.jad), (Bytes{JAM_JAD_INCOMPLETE, 0, 1, 0, 0xFF, 0, 0, 0})); });
            EXPECT_EQ(TextOf(l->items[i]), u"Jar") << "the archive's name";
            EXPECT_EQ(l->icons[i], JAVA_SUITE_IMAGE_INVALID);
        } else {
            EXPECT_EQ(s.folder, lonely);
            EXPECT_EQ(s.code, JAVA_LIST_CODE_NO_JAR);
            InUi([&] { EXPECT_TRUE(HeaderOf(s.jad).empty()) << "no header for a missing JAR"; });
            EXPECT_EQ(TextOf(l->items[i]), u"Lonely");
            EXPECT_EQ(l->icons[i], JAVA_SUITE_IMAGE_INVALID);
        }
    }
    Clear();
}

// A second listing takes code and icon status from the header: a suite
// whose header says valid with icon status 2 is neither checked nor its
// icon loaded again, though its JAR is no archive at all.
void SecondListingReadsTheHeader() {
    Clear();
    const Bytes garbage = BytesOf("not a zip file");
    const Bytes jad = BytesOf(Descriptor("Kept", garbage.size(), "MIDlet-Icon: /i.png\r\n"));
    std::uint32_t jadId = 0;
    InUi([&] {
        const std::uint32_t folder = StoreSuite(FS_APPLICATIONS, "kept", &jad, &garbage);
        JavaSuiteEntry s{folder, JAVA_SUITE_NO_FILE, JAVA_SUITE_NO_FILE, 0, 0};
        ASSERT_EQ(java_suite_entry_fetch(&s), FS_OK);
        jadId = s.jad;
    });
    Bare b;
    EXPECT_EQ(BuildList(b.e), kListed);
    EXPECT_EQ(b.e->entries[0].code, JAM_JAR_INVALID) << "the first listing checks";
    InUi([&] {
        EXPECT_EQ(HeaderOf(jadId), (Bytes{JAM_JAR_INVALID, 0, 1, 0, 0xFF, 0, 0, 0}));
        const std::uint8_t kept[JAVA_HEADER_BYTES] = {1, 2, 2, 0, 7, 0, 0, 0};
        ASSERT_EQ(java_header_write(jadId, kept), JAM_STATUS_OK);
    });
    EXPECT_EQ(BuildList(b.e), kListed);
    EXPECT_EQ(b.e->entries[0].code, 1);
    EXPECT_EQ(b.e->entries[0].iconStatus, 2);
    EXPECT_EQ(b.e->pApplicationsList->icons[0], JAVA_SUITE_IMAGE_NO_ICON) << "no icon load at status 2";
    InUi([&] { EXPECT_EQ(HeaderOf(jadId), (Bytes{1, 2, 2, 0, 7, 0, 0, 0})) << "left as it was"; });
    Clear();
}

// A valid suite's icon drawn by Pillow is loaded once: item flag 4 and a
// 17 x 17 pixmap; the icon status 1 goes into the header.
void IconOfAValidSuite() {
    Clear();
    const Bytes png = MakePng(32, 32);
    ASSERT_FALSE(png.empty());
    const Bytes jar = MakeJar(Manifest("Pictured", "MIDlet-Icon: /icons/a.png\r\n"), {{"icons/a.png", png}});
    const Bytes jad = BytesOf(Descriptor("Pictured", jar.size(), "MIDlet-Icon: /icons/a.png\r\n"));
    InUi([&] { StoreSuite(FS_APPLICATIONS, "pictured", &jad, &jar); });
    Bare b;
    EXPECT_EQ(BuildList(b.e), kListed);
    const JavaSuiteEntry& s = b.e->entries[0];
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.iconStatus, 1);
    const OptionsListParams* l = b.e->pApplicationsList;
    ASSERT_EQ(l->item_flags[0], OPT_ITEM_ICON_KIND);
    const auto* pixmap = ooc_as<const GDI_PIXMAP>(l->icons[0]);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->width, 17);
    EXPECT_EQ(pixmap->height, 17);
    InUi([&] { EXPECT_EQ(HeaderOf(s.jad), (Bytes{1, 1, 1, 0, 0xFF, 0, 0, 0})); });
    Clear();
}

// The selection after a deletion, and the first shown item afterwards.
void DeletingFromTheList() {
    Clear();
    InUi([] {
        for (const char* n : {"a", "b", "c"}) StoreSuite(FS_APPLICATIONS, n, nullptr, nullptr);
    });
    Bare b;
    EXPECT_EQ(BuildList(b.e), kListed);
    const std::uint32_t second = b.e->entries[1].folder, third = b.e->entries[2].folder;
    const std::u16string thirdName = TextOf(b.e->pApplicationsList->items[2]);
    InUi([&] {
        EXPECT_EQ(java_explorer_deleg_ACT_CheckApplicationSelected(b.e, 2, OPT_DELEG_SOFTKEY_A, 0),
                  JAVA_SUITE_OPTIONS_KEY);
        EXPECT_EQ(b.e->chosenFolder, third);
        EXPECT_EQ(b.e->keyFlag, 0u);
        EXPECT_EQ(java_explorer_deleg_ACT_ReformatList(b.e), JAVA_SUITE_FOUND);
    });
    const OptionsListParams* l = b.e->pApplicationsList;
    EXPECT_EQ(l->count, 2);
    EXPECT_EQ(l->selected, 1) << "the new last item";
    EXPECT_EQ(b.e->header.count, 2u);
    EXPECT_EQ(l->items[2], nullptr);
    InUi([&] { ACT_CheckFirstItemInList(b.e); });
    EXPECT_EQ(l->selected, 1);
    EXPECT_EQ(l->first_row, 0);

    // Deleting the first moves the rest up.
    InUi([&] {
        EXPECT_EQ(java_explorer_deleg_ACT_CheckApplicationSelected(b.e, 0, OPT_DELEG_SEND_KEY, 0), JAVA_SUITE_SEND_KEY);
        EXPECT_EQ(b.e->keyFlag, 1u);
        EXPECT_EQ(java_explorer_deleg_ACT_CheckApplicationSelected(b.e, 0, 5, 0), JAVA_SUITE_FAILED);
        EXPECT_EQ(java_explorer_deleg_ACT_ReformatList(b.e), JAVA_SUITE_FOUND);
    });
    EXPECT_EQ(b.e->entries[0].folder, second);
    EXPECT_EQ(b.e->entries[2].folder, JAVA_SUITE_NO_FILE);
    InUi([&] { EXPECT_EQ(java_explorer_deleg_ACT_ReformatList(b.e), JAVA_SUITE_NONE) << "the last one"; });
    (void)thirdName;
    Clear();
}

// The first shown item restored after the list came back.
void FirstShownItem() {
    struct Case {
        std::uint8_t n, m, s, t;
        std::uint8_t selected, first;
    };
    const Case cases[] = {
        {5, 5, 2, 3, 2, 3},  // unchanged count: the reported first item
        {4, 5, 3, 4, 0, 0},  // the last deleted, the list had scrolled past it
        {4, 5, 3, 0, 3, 0},
        {4, 5, 3, 2, 0, 2},
        {4, 5, 1, 2, 1, 2},  // not the last: the reported first item
    };
    Bare b;
    InUi([&] { b.e->pApplicationsList = SM_AllocZeroed<OptionsListParams>(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.n) << " " << int(c.m) << " " << int(c.s) << " " << int(c.t));
        OptionsListParams* l = b.e->pApplicationsList;
        l->count = c.n;
        l->selected = c.s;
        b.e->rememberedCount = c.m;
        b.e->reportedFirst = c.t;
        ACT_CheckFirstItemInList(b.e);
        EXPECT_EQ(l->selected, c.selected);
        EXPECT_EQ(l->first_row, c.first);
    }
}

TEST(JavaSuiteList, ThirtyOneFoldersListThirty) { dialog_test::Run(ThirtyOneFoldersListThirty); }
TEST(JavaSuiteList, GamesAndBadStartParameter) { dialog_test::Run(GamesAndBadStartParameter); }
TEST(JavaSuiteList, ChecksOfStoredSuites) { dialog_test::Run(ChecksOfStoredSuites); }
TEST(JavaSuiteList, SecondListingReadsTheHeader) { dialog_test::Run(SecondListingReadsTheHeader); }
TEST(JavaSuiteList, IconOfAValidSuite) { dialog_test::Run(IconOfAValidSuite); }
TEST(JavaSuiteList, DeletingFromTheList) { dialog_test::Run(DeletingFromTheList); }
TEST(JavaSuiteList, FirstShownItem) { dialog_test::Run(FirstShownItem); }

}  // namespace

}  // namespace java_suite_list_test
