// Reading records: by location, first and next, along the name list, by
// field filter, by name and number key, and by caller group.
#include "pb_permem_test_support.h"

namespace pb_permem_test {
namespace {

struct Got {
    std::uint8_t status;
    std::uint16_t location;  // of the record delivered into the key, 0 none
    std::u16string name;
    std::uint16_t at;        // the caller's iterator afterwards
    std::uint8_t wrapped;
};

class PermemRead : public PermemTest {
protected:
    void TearDown() override {
        for (Record* k : keys_) pb_record_delete(k);
        PermemTest::TearDown();
    }
    // A read with a key record (owned by the fixture) through an iterator.
    Got Read(std::uint8_t kind, std::uint8_t mode, std::uint16_t location, Record* key = nullptr) {
        if (!key) key = Key();
        PbIterator* c = pb_iterator_new(&mem.base, kind);
        Ev(c, PB_ITER_SET_MODE, mode);
        Ev(c, PB_ITER_SET_POSITION, location, 0);
        c->location = location;
        std::uint8_t s[3] = {0, 0xEE, 0};
        const std::uint16_t before = key->location;
        key->location = 0;
        Run(PB_MEM_READ_RECORD, ooc_ptr(c), ooc_ptr(key), ooc_ptr(s));
        Got g{s[1], key->location, u"", c->location, c->wrapped};
        if (s[1] == PB_STATUS_OK)
            if (auto* f = ooc_as<Field>(Ev(key, RECORD_FIELD_FIND, PB_FT_NAME, 0, 0))) g.name = S(pb_field_text(f));
        if (key->location == 0) key->location = before;
        pb_iterator_delete(c);
        return g;
    }
    Record* Key() {
        keys_.push_back(pb_record_new(15, mem.base.id));
        return keys_.back();
    }
    Record* NameKey(const std::u16string& name) {
        Record* k = Key();
        Ev(k, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NAME, 0, name)), 0, 0);
        return k;
    }
    void WriteAt(std::uint16_t location, const std::u16string& name, std::vector<std::u16string> numbers = {}) {
        ASSERT_EQ(WriteNew(name, std::move(numbers), location).first, PB_STATUS_OK);
    }
    std::vector<Record*> keys_;
};

TEST_F(PermemRead, ByLocation) {
    for (std::uint16_t l = 1; l <= 10; ++l) EXPECT_EQ(Read(PB_ORDER_LOCATION, PB_WALK_ONE, l).status, PB_STATUS_EMPTY);
    WriteAt(3, u"Cara");
    WriteAt(5, u"Eve");
    const struct {
        std::uint16_t location;
        std::uint8_t status;
    } cases[] = {{3, PB_STATUS_OK}, {5, PB_STATUS_OK}, {4, PB_STATUS_LOCATION_FREE}, {1, PB_STATUS_LOCATION_FREE},
                 {300, PB_STATUS_LOCATION_FREE}, {0, PB_STATUS_LOCATION_INVALID}, {301, PB_STATUS_LOCATION_INVALID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const Got g = Read(PB_ORDER_LOCATION, PB_WALK_ONE, c.location);
        EXPECT_EQ(g.status, c.status);
        if (c.status == PB_STATUS_OK) {
            EXPECT_EQ(g.location, c.location);
            EXPECT_EQ(g.name, c.location == 3 ? u"Cara" : u"Eve");
        }
    }
}

TEST_F(PermemRead, FirstRecordAndFieldFilterWalk) {
    WriteAt(4, u"Dora");
    WriteAt(2, u"Bert");
    WriteAt(9, u"Anna");
    // An empty key: the lowest used location, or the first of the list.
    Got g = Read(PB_ORDER_LOCATION, PB_WALK_FORWARD, 0xFFFF);
    EXPECT_EQ(g.status, PB_STATUS_OK);
    EXPECT_EQ(g.location, 2);
    g = Read(PB_ORDER_NAME, PB_WALK_FORWARD, 0xFFFF);
    EXPECT_EQ(g.location, 9);
    EXPECT_EQ(g.name, u"Anna");
    // A key of one name: walks on to the record whose name equals it.
    g = Read(PB_ORDER_LOCATION, PB_WALK_FORWARD, 0xFFFF, NameKey(u"Dora"));
    EXPECT_EQ(g.status, PB_STATUS_OK);
    EXPECT_EQ(g.location, 4);
    g = Read(PB_ORDER_LOCATION, PB_WALK_FORWARD, 0xFFFF, NameKey(u"Dor"));
    EXPECT_EQ(g.status, PB_STATUS_NO_MORE) << "a prefix is not equal without criteria";
    g = Read(PB_ORDER_LOCATION, PB_WALK_FORWARD, 0xFFFF, NameKey(u"Nobody"));
    EXPECT_EQ(g.status, PB_STATUS_NO_MORE);
}

TEST_F(PermemRead, CriteriaFieldMatchesNumbersStartingWithTheKey) {
    WriteAt(1, u"Exact", {u"0401"});
    WriteAt(2, u"Longer", {u"3580401"});  // the key's digits at its end: "starts with" for numbers
    WriteAt(3, u"Other", {u"0999"});
    WriteAt(4, u"Shorter", {u"040"});
    WriteAt(5, u"Front", {u"040123"});
    auto key = [&](bool criteria) {
        Record* k = Key();
        Field* n = Text(PB_FT_NUMBER, 0, u"0401");
        n->attr[0] = 7;  // a number type the stored numbers do not have
        Ev(k, RECORD_FIELD_ADD, ooc_ptr(n), 0, 0);
        if (criteria) {
            const std::uint8_t crit[3] = {PB_FT_NUMBER, 2, 255};
            Ev(k, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_BYTES3_32, 0, ooc_ptr(crit), 3)), 0, 0);
        }
        return k;
    };
    std::vector<std::uint16_t> found;
    std::uint16_t from = 0xFFFF;
    for (int i = 0; i < 4; ++i) {
        const Got g = Read(PB_ORDER_LOCATION, i == 0 ? PB_WALK_FORWARD : PB_WALK_NEXT_WRAP, from, key(true));
        if (g.status != PB_STATUS_OK || (!found.empty() && g.location == found.front())) break;
        found.push_back(g.location);
        from = g.location;
    }
    EXPECT_EQ(found, (std::vector<std::uint16_t>{1, 2}));
    // Without the criteria field the attributes count: nothing matches.
    EXPECT_EQ(Read(PB_ORDER_LOCATION, PB_WALK_FORWARD, 0xFFFF, key(false)).status, PB_STATUS_NO_MORE);
}

TEST_F(PermemRead, NameSearchForwardAndWrap) {
    std::uint16_t l = 1;
    for (auto n : {u"Bert", u"Anna", u"Dora", u"Carl"}) WriteAt(l++, n);
    struct Case {
        std::u16string text;
        std::uint8_t mode;
        std::uint8_t status;
        std::u16string name;
    };
    const Case cases[] = {
        {u"Car", PB_WALK_SEARCH_FORWARD, PB_STATUS_OK, u"Carl"},
        {u"Dora", PB_WALK_SEARCH_FORWARD, PB_STATUS_OK, u"Dora"},
        {u"Bz", PB_WALK_SEARCH_FORWARD, PB_STATUS_NO_MORE, u""},
        {u"Bz", PB_WALK_NEXT_WRAP, PB_STATUS_OK, u"Carl"},
        {u"Zed", PB_WALK_NEXT_WRAP, PB_STATUS_OK, u"Anna"},
        {u"A", PB_WALK_NEXT_WRAP, PB_STATUS_OK, u"Anna"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " mode " + std::to_string(c.mode));
        const Got g = Read(PB_ORDER_NAME, c.mode, 0xFFFF, NameKey(c.text));
        EXPECT_EQ(g.status, c.status);
        if (c.status == PB_STATUS_OK) EXPECT_EQ(g.name, c.name);
        if (c.text == u"Zed") EXPECT_EQ(g.wrapped, 1);
    }
}

TEST_F(PermemRead, NumberKeyWithServiceCodeIsNotSearched) {
    Configure(300, PB_MEM_PHONE, PbFieldTablePhone, true);
    WriteAt(1, u"Star", {u"*21#"});
    WriteAt(2, u"Plain", {u"0401"});
    for (auto [number, status] : std::vector<std::pair<std::u16string, std::uint8_t>>{
             {u"*21#", PB_STATUS_NO_MORE},
             {u"**21*0401#", PB_STATUS_NO_MORE},
             {u"#31#0401", PB_STATUS_OK},  // the withheld-number prefix is taken off the key
             {u"0401", PB_STATUS_OK}}) {
        SCOPED_TRACE(std::string(number.begin(), number.end()));
        Record* k = Key();
        Ev(k, RECORD_FIELD_ADD, ooc_ptr(Text(PB_FT_NUMBER, 0, number)), 0, 0);
        lagging.reads.clear();
        const Got g = Read(PB_ORDER_NUMBER, PB_WALK_ONE, 0xFFFF, k);
        EXPECT_EQ(g.status, status);
        if (status != PB_STATUS_OK) EXPECT_TRUE(lagging.reads.empty()) << "no record read";
        else EXPECT_EQ(g.location, 2);
    }
}

TEST_F(PermemRead, CallerGroupFilterFromALocation) {
    for (std::uint16_t l = 1; l <= 15; ++l) WriteAt(l, u"N" + std::u16string(1, static_cast<char16_t>(u'a' + l)));
    auto group_key = [&] {
        Record* k = Key();
        Field* g = pb_field_create(PB_FT_CALLER_GROUP, 0, 2, 0);
        g->attr[0] = 0;
        Ev(k, RECORD_FIELD_ADD, ooc_ptr(g), 0, 0);
        return k;
    };
    struct Case {
        const char* what;
        std::vector<std::uint16_t> in_group;
        std::uint8_t mode;
        std::uint8_t status;
        std::uint16_t location;
    };
    const Case cases[] = {
        {"next after 10", {5, 10, 12}, PB_WALK_NEXT_WRAP, PB_STATUS_OK, 12},
        {"wraps round", {5, 10}, PB_WALK_NEXT_WRAP, PB_STATUS_OK, 5},
        {"10 itself not tested", {10}, PB_WALK_NEXT_WRAP, PB_STATUS_NO_MORE, 0},
        {"backward before 10", {5, 10, 12}, PB_WALK_PREV_WRAP, PB_STATUS_OK, 5},
        {"backward: 10 tested last", {10}, PB_WALK_PREV_WRAP, PB_STATUS_OK, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ev(&cli, PB_CLI_RESET);
        for (std::uint16_t l = 1; l <= 15; ++l) Ev(&cli, PB_CLI_SET, l, 1);
        for (std::uint16_t l : c.in_group) Ev(&cli, PB_CLI_SET, l, 2);
        const Got g = Read(PB_ORDER_LOCATION, c.mode, 10, group_key());
        EXPECT_EQ(g.status, c.status);
        if (c.status == PB_STATUS_OK) EXPECT_EQ(g.location, c.location);
    }
}

// A name search with a group filter passes over matching records of other
// groups; when every match is of another group the search ends.
TEST_F(PermemRead, NameSearchWithGroupFilterPassesOverOtherGroups) {
    WriteAt(1, u"Anna");
    WriteAt(2, u"Anna");
    WriteAt(3, u"Bert");
    auto key = [&](std::uint16_t group) {
        Record* k = NameKey(u"Anna");
        Ev(k, RECORD_FIELD_ADD, ooc_ptr(pb_field_create(PB_FT_CALLER_GROUP, 0, group, 0)), 0, 0);
        return k;
    };
    Ev(&cli, PB_CLI_SET, 1, 1);
    Ev(&cli, PB_CLI_SET, 2, 2);
    Got g = Read(PB_ORDER_NAME, PB_WALK_SEARCH_FORWARD, 0xFFFF, key(2));
    EXPECT_EQ(g.status, PB_STATUS_OK);
    EXPECT_EQ(g.location, 2);
    Ev(&cli, PB_CLI_SET, 2, 1);
    g = Read(PB_ORDER_NAME, PB_WALK_SEARCH_FORWARD, 0xFFFF, key(2));
    EXPECT_EQ(g.status, PB_STATUS_NO_MORE);
    // Every record matches the name and none is of the group: the walk
    // round the list ends after one round.
    ASSERT_EQ(Erase(3), PB_STATUS_OK);
    g = Read(PB_ORDER_NAME, PB_WALK_SEARCH_FORWARD, 0xFFFF, key(2));
    EXPECT_EQ(g.status, PB_STATUS_NO_MORE);
}

}  // namespace
}  // namespace pb_permem_test
