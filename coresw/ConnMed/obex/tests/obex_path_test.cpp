// Paths of the OBEX server: normalising a peer's Name, the parent of a
// folder, and a Name joined to the current folder, with the refusals of a
// Name that would leave the folder tree.
#include <gtest/gtest.h>

#include <string>

#include "obex_stk.h"
#include "os_mem.h"

namespace obex_path_test {

namespace {

ObexText* text(const std::u16string& s) {
    auto* t = static_cast<ObexText*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 2) * 2)));
    t[0] = static_cast<std::uint16_t>(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); ++i) t[1 + i] = s[i];
    t[1 + s.size()] = 0;
    return t;
}

// The units before the terminator; the count must include it.
std::u16string str(const ObexText* t) {
    if (!t) return u"<null>";
    std::u16string s(t + 1, t + t[0]);
    EXPECT_EQ(t[t[0]], 0) << "terminating zero counted";
    return s;
}

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
    std::u16string take(ObexText* t) {
        std::u16string s = str(t);
        os_block_dealloc(t);
        return s;
    }
};

struct NormaliseCase {
    std::u16string in;
    std::u16string out;  // u"<null>": refused
};

TEST_F(PathTest, Normalise) {
    const NormaliseCase cases[] = {
        {u"telecom", u"telecom"},
        {u"/telecom/pb.vcf", u"telecom/pb.vcf"},
        {u"\\\\telecom\\pb", u"telecom/pb"},
        {u"a//b\\/\\c", u"a/b/c"},
        {u"telecom/", u"telecom"},
        {u"///", u""},
        {u"", u""},
        {u"a..b/...", u"a..b/..."},  // only a whole ".." segment is refused
        {u"..", u"<null>"},
        {u"../telecom", u"<null>"},
        {u"a/../../x", u"<null>"},
        {u"a\\..\\x", u"<null>"},
        {u"a/..", u"<null>"},
    };
    for (const auto& c : cases) {
        ObexText* in = text(c.in);
        EXPECT_EQ(take(obex_path_normalise(in)), c.out) << std::string(c.in.begin(), c.in.end());
        os_block_dealloc(in);
    }
}

TEST_F(PathTest, Parent) {
    const NormaliseCase cases[] = {
        {u"/", u"/"},
        {u"/telecom", u"/"},
        {u"/telecom/pb", u"/telecom"},
        {u"/telecom/pb/", u"/telecom/pb"},
        {u"pb", u""},
    };
    for (const auto& c : cases) {
        ObexText* in = text(c.in);
        EXPECT_EQ(take(obex_path_parent(in)), c.out) << std::string(c.in.begin(), c.in.end());
        os_block_dealloc(in);
    }
}

struct SetCase {
    std::u16string name;
    std::u16string folder;
    std::uint8_t mode;
    std::uint8_t result;
    std::u16string joined;  // the Name afterwards
};

TEST_F(PathTest, JoinToTheCurrentFolderOrItsParent) {
    const SetCase cases[] = {
        {u"pb.vcf", u"/", 0, 0, u"/pb.vcf"},  // a plain file name gets a slash in front
        {u"telecom/devinfo.txt", u"/", 0, 0, u"/telecom/devinfo.txt"},
        {u"/telecom/devinfo.txt", u"/", 0, 0, u"/telecom/devinfo.txt"},
        {u"pb", u"/telecom", 0, 0, u"/telecom/pb"},
        {u"cal", u"/telecom", 1, 0, u"/cal"},  // one level up: directly below the root
        {u"x", u"/a/b", 1, 0, u"/a/x"},
        {u"/", u"/telecom", 0, 0, u"/telecom"},  // nothing to add: the base itself
        {u"x", u"", 0, 0, u"/x"},
        {u"", u"", 0, 1, u"<null>"},  // the joined path is empty: the Name cleared
        {u"../telecom", u"/", 0, 2, u"../telecom"},  // refused, the Name kept for the caller
        {u"a/../../x", u"/telecom", 0, 2, u"a/../../x"},
        {u"x", u"/", 1, 2, u"x"},  // backing up from the root
        {u"..", u"/telecom", 1, 2, u".."},
    };
    for (const auto& c : cases) {
        ObexText* name = text(c.name);
        ObexText* folder = text(c.folder);
        EXPECT_EQ(obex_path_set(&name, folder, c.mode), c.result) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(str(name), c.joined) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(str(folder), c.folder) << "the folder is not changed";
        os_block_dealloc(name);
        os_block_dealloc(folder);
    }
}

TEST_F(PathTest, NoNameGivesTheBase) {
    ObexText* folder = text(u"/telecom/pb");
    ObexText* name = nullptr;
    EXPECT_EQ(obex_path_set(&name, folder, 1), 0);
    EXPECT_EQ(take(name), u"/telecom");
    name = nullptr;
    EXPECT_EQ(obex_path_set(&name, folder, 0), 0);
    EXPECT_EQ(take(name), u"/telecom/pb");
    os_block_dealloc(folder);
}

// A joined path longer than a counted text can hold is refused, not cut.
TEST_F(PathTest, JoinAtTheCountLimit) {
    const std::u16string base = u"/" + std::u16string(40000, u'a');
    ObexText* folder = text(base);
    for (const std::size_t n : {std::size_t{65534 - 40002}, std::size_t{65534 - 40001}}) {
        ObexText* name = text(std::u16string(n, u'b'));
        const std::uint8_t r = obex_path_set(&name, folder, 0);
        if (40002 + n <= 65534) {
            EXPECT_EQ(r, 0) << n;
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name[0], 40002 + n + 1);
        } else {
            EXPECT_EQ(r, 2) << n;
        }
        os_block_dealloc(name);
    }
    os_block_dealloc(folder);
}

}  // namespace

}  // namespace obex_path_test
