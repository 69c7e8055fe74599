// Fields of stored records, the free-location search, and finishing an
// interrupted write, erase or rebuild.
#include <algorithm>

#include "os_mem.h"
#include "pb_permem_test_support.h"

namespace pb_permem_test {
namespace {

using Entry = std::pair<std::uint16_t, std::uint8_t>;

class PermemField : public PermemTest {
protected:
    // {status, reply code} of erasing the field {type, id} at the location.
    std::pair<std::uint8_t, std::uint8_t> EraseField(std::uint16_t location, std::uint8_t type, std::uint8_t id) {
        Record* r = pb_record_new(15, mem.base.id);
        r->location = location;
        Field* f = pb_field_create(type, 0, 0, 0);
        f->id = id;
        r->fields[0] = f;
        r->count = 1;
        std::uint8_t s[3] = {0, 0xEE, 0xEE};
        Run(PB_MEM_ERASE_FIELD, ooc_ptr(r), ooc_ptr(s));
        pb_record_delete(r);
        return {s[1], s[2]};
    }
    std::uint16_t FindEmpty(std::uint16_t from, std::uint8_t mode, std::uint8_t* status) {
        Record* r = pb_record_new(0, mem.base.id);
        r->location = from;
        Run(PB_MEM_FIND_EMPTY_LOCATION, ooc_ptr(r), mode, ooc_ptr(status));
        const std::uint16_t l = r->location;
        pb_record_delete(r);
        return l;
    }
};

TEST_F(PermemField, ErasingTheOnlyNumberOfANamelessContactErasesIt) {
    ASSERT_EQ(WriteNew(u"Anna", {u"111"}).first, PB_STATUS_OK);  // 1
    ASSERT_EQ(WriteNew(u"", {u"222"}).first, PB_STATUS_OK);      // 2: one number, no name
    ASSERT_EQ(WriteNew(u"", {u"333", u"444"}).first, PB_STATUS_OK);  // 3: two numbers
    ASSERT_EQ(Entries(&names).size(), 3u);
    ASSERT_EQ(Entries(&numbers).size(), 4u);

    EXPECT_EQ(EraseField(2, PB_FT_NUMBER, 0), (std::pair<std::uint8_t, std::uint8_t>{PB_STATUS_OK, 4}));
    EXPECT_EQ(Stored(2), nullptr);
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 2), 1u);
    EXPECT_EQ(mem.base.used, 2);
    for (auto* list : {&names, &numbers})
        for (auto [l, f] : Entries(list)) EXPECT_NE(l, 2) << "still listed";
    ASSERT_FALSE(refs_seen.empty());
    EXPECT_EQ(refs_seen.back().location, 2);

    EXPECT_EQ(EraseField(3, PB_FT_NUMBER, 1), (std::pair<std::uint8_t, std::uint8_t>{PB_STATUS_OK, 3}));
    Record* kept = Stored(3);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->count, 1);
    EXPECT_EQ(S(pb_field_text(kept->fields[0])), u"444");
    pb_record_delete(kept);
    EXPECT_EQ(mem.base.used, 2);
    const auto nums = Entries(&numbers), nams = Entries(&names);
    EXPECT_EQ(std::count_if(nums.begin(), nums.end(), [](Entry e) { return e.first == 3; }), 1);
    EXPECT_EQ(std::count_if(nams.begin(), nams.end(), [](Entry e) { return e.first == 3; }), 1);
    // A field the record does not have.
    EXPECT_EQ(EraseField(1, PB_FT_EMAIL, 0).first, PB_STATUS_NO_FIELD);
}

TEST_F(PermemField, WriteAndReadOneField) {
    ASSERT_EQ(WriteNew(u"Anna", {u"111"}).first, PB_STATUS_OK);
    Record* r = pb_record_new(15, PB_MEM_PHONE);
    r->location = 1;
    r->fields[0] = Text(PB_FT_EMAIL, 0, u"anna@example.org");
    r->count = 1;
    std::uint8_t s = 0;
    Run(PB_MEM_WRITE_FIELD, ooc_ptr(r), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_OK);
    pb_record_delete(r);
    Record* back = Stored(1);
    ASSERT_NE(back, nullptr);
    auto* mail = ooc_as<Field>(Ev(back, RECORD_FIELD_FIND, PB_FT_EMAIL, 0, 0));
    ASSERT_NE(mail, nullptr);
    const std::uint8_t id = mail->id;
    pb_record_delete(back);

    Record* q = pb_record_new(15, PB_MEM_PHONE);
    q->location = 1;
    q->fields[0] = pb_field_create(PB_FT_EMAIL, 0, 0, 0);
    q->fields[0]->id = id;
    q->count = 1;
    Run(PB_MEM_READ_FIELD, ooc_ptr(q), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_OK);
    EXPECT_EQ(S(pb_field_text(q->fields[0])), u"anna@example.org");
    // Writing an empty text erases the field.
    Field* empty = Text(PB_FT_EMAIL, id, u"");
    pb_field_delete(q->fields[0]);
    q->fields[0] = empty;
    Run(PB_MEM_WRITE_FIELD, ooc_ptr(q), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_OK);
    pb_record_delete(q);
    back = Stored(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Ev(back, RECORD_FIELD_FIND, PB_FT_EMAIL, 0, 0), 0u);
    pb_record_delete(back);
}

TEST_F(PermemField, CallerGroupFieldFollowsTheTable) {
    ASSERT_EQ(WriteNew(u"Anna", {u"111"}).first, PB_STATUS_OK);
    Record* r = pb_record_new(15, PB_MEM_PHONE);
    r->location = 1;
    r->fields[0] = pb_field_create(PB_FT_CALLER_GROUP, 0, 3, 0);
    r->count = 1;
    std::uint8_t s = 0;
    Run(PB_MEM_WRITE_FIELD, ooc_ptr(r), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_OK);
    std::uint8_t g = 0;
    Ev(&cli, PB_CLI_GET, 1, ooc_ptr(&g));
    EXPECT_EQ(g, 3);
    // A second one is refused by the field table.
    r->fields[0]->id = 0;
    Run(PB_MEM_WRITE_FIELD, ooc_ptr(r), ooc_ptr(&s));
    EXPECT_EQ(s, 0x3E);
    pb_record_delete(r);
    EXPECT_EQ(EraseField(1, PB_FT_CALLER_GROUP, 0).first, PB_STATUS_OK);
    Ev(&cli, PB_CLI_GET, 1, ooc_ptr(&g));
    EXPECT_EQ(g, 0);
}

TEST_F(PermemField, DefaultFieldsOfAType) {
    ASSERT_EQ(WriteNew(u"Anna", {u"111", u"222"}).first, PB_STATUS_OK);
    auto numbers_request = [&](std::uint8_t id) {
        Record* r = pb_record_new(15, PB_MEM_PHONE);
        r->location = 1;
        r->fields[0] = pb_field_create(PB_FT_NUMBER, 0, 0, 0);
        r->fields[0]->id = id;
        r->count = 1;
        return r;
    };
    PbIterator* it = pb_iterator_new(&mem.base, PB_ORDER_LOCATION);
    it->location = 1;
    Record* d = numbers_request(0);
    std::uint8_t s = 0;
    Run(PB_MEM_GET_DEFAULT_FIELD, ooc_ptr(it), ooc_ptr(d), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_OK);
    EXPECT_EQ(d->fields[0]->id, 2) << "the name has id 1, the numbers 2 and 3";
    pb_record_delete(d);

    Record* set = numbers_request(3);
    Run(PB_MEM_SET_DEFAULT_FIELD, ooc_ptr(set), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_OK);
    pb_record_delete(set);
    d = numbers_request(0);
    Run(PB_MEM_GET_DEFAULT_FIELD, ooc_ptr(it), ooc_ptr(d), ooc_ptr(&s));
    EXPECT_EQ(d->fields[0]->id, 3);
    pb_record_delete(d);
    Record* back = Stored(1);
    ASSERT_NE(back, nullptr);
    auto* first = ooc_as<Field>(Ev(back, RECORD_FIELD_FIRST, PB_FT_NUMBER));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(S(pb_field_text(first)), u"222");
    pb_record_delete(back);

    set = numbers_request(9);
    Run(PB_MEM_SET_DEFAULT_FIELD, ooc_ptr(set), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_NO_PROPERTY) << "a field the record does not have";
    pb_record_delete(set);
    it->location = 2;
    d = numbers_request(0);
    Run(PB_MEM_GET_DEFAULT_FIELD, ooc_ptr(it), ooc_ptr(d), ooc_ptr(&s));
    EXPECT_EQ(s, PB_STATUS_LOCATION_FREE);
    pb_record_delete(d);
    pb_iterator_delete(it);
}

TEST_F(PermemField, FindEmptyLocationWrapsRound) {
    Configure(10);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(WriteNew(u"x", {u"1"}).first, PB_STATUS_OK);
    std::uint8_t st = 0;
    EXPECT_EQ(FindEmpty(0xFFFF, 2, &st), 0xFFFF);
    EXPECT_EQ(st, PB_STATUS_NO_SPACE);
    ASSERT_EQ(Erase(1), PB_STATUS_OK);
    ASSERT_EQ(Erase(10), PB_STATUS_OK);
    ASSERT_EQ(Erase(5), PB_STATUS_OK);
    struct Case {
        std::uint16_t from;
        std::uint8_t mode;
        std::uint16_t want;
        std::uint8_t status;
    };
    const Case two[] = {
        {10, 4, 1, PB_STATUS_OK},  {9, 4, 10, PB_STATUS_OK}, {6, 4, 10, PB_STATUS_OK},
        {1, 5, 10, PB_STATUS_OK},  {2, 5, 1, PB_STATUS_OK},  {0xFFFF, 5, 10, PB_STATUS_OK},
        {0xFFFF, 4, 1, PB_STATUS_OK}, {3, 2, 1, PB_STATUS_OK}, {3, 3, 10, PB_STATUS_OK},
        {5, 1, 5, PB_STATUS_OK},   {4, 1, 4, 0x32},          {11, 4, 11, PB_STATUS_LOCATION_INVALID},
        {0, 2, 0, PB_STATUS_LOCATION_INVALID}, {4, 6, 4, PB_STATUS_UNSUPPORTED},
    };
    for (const auto& c : two) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " mode " << int(c.mode));
        EXPECT_EQ(FindEmpty(c.from, c.mode, &st), c.want);
        EXPECT_EQ(st, c.status);
    }
    // One free location: both directions find it from anywhere else, and
    // keep the location that is itself the only free one.
    ASSERT_EQ(WriteNew(u"y", {u"2"}, 1).first, PB_STATUS_OK);
    ASSERT_EQ(WriteNew(u"y", {u"2"}, 10).first, PB_STATUS_OK);
    for (std::uint16_t from : {1, 4, 6, 10}) {
        EXPECT_EQ(FindEmpty(from, 4, &st), 5) << from;
        EXPECT_EQ(FindEmpty(from, 5, &st), 5) << from;
    }
    EXPECT_EQ(FindEmpty(5, 4, &st), 5);
    EXPECT_EQ(FindEmpty(5, 5, &st), 5);

    // The location check.
    Record* r = pb_record_new(0, PB_MEM_PHONE);
    for (auto [l, result, status] : std::vector<std::tuple<std::uint16_t, std::uint8_t, std::uint8_t>>{
             {5, 1, PB_STATUS_OK}, {4, 2, PB_STATUS_OK}, {11, 0xEE, PB_STATUS_LOCATION_INVALID}}) {
        r->location = l;
        std::uint8_t res = 0xEE;
        Run(PB_MEM_CHECK_LOCATION, ooc_ptr(r), ooc_ptr(&res), ooc_ptr(&st));
        EXPECT_EQ(res, result) << l;
        EXPECT_EQ(st, status) << l;
    }
    pb_record_delete(r);
}

TEST_F(PermemField, RecoverWriteListsTheRecordExactlyOnce) {
    ASSERT_EQ(WriteNew(u"Anna", {u"111"}).first, PB_STATUS_OK);
    // Cut after the physical write of a new record at 2 and the first list's
    // update: the record is stored, its location still free, the name list
    // has its entry, the number list not.
    Record* r = NewRecord(u"Bert", {u"222", u"333"}, 2);
    Ev(pb_physmem_pmm(), PB_PHYS_WRITE, ooc_ptr(r));
    pb_record_delete(r);
    PbOlEntryBuffer e{};
    e.location = 2;
    e.subfield = 1;
    std::uint16_t pos = PB_OL_APPEND;
    Ev(&names, PB_OL_INSERT, ooc_ptr(&e), ooc_ptr(&pos), 0);
    ASSERT_EQ(mem.base.used, 1);

    std::uint8_t st = 0;
    std::uint32_t key = 0xEEEE;
    Run(PB_MEM_RECOVER_WRITE, 2, ooc_ptr(&st), ooc_ptr(&key));
    EXPECT_EQ(st, PB_STATUS_OK);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(mem.base.used, 2);
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 2), 0u);
    auto count = [&](OrderList* l) {
        const auto v = Entries(l);
        return std::count_if(v.begin(), v.end(), [](Entry x) { return x.first == 2; });
    };
    EXPECT_EQ(count(&names), 1);
    EXPECT_EQ(count(&numbers), 2) << "one for each number";
    EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"Anna", u"Bert"}));
    // Nothing at the location: 0x3B.
    Run(PB_MEM_RECOVER_WRITE, 7, ooc_ptr(&st), ooc_ptr(&key));
    EXPECT_EQ(st, PB_STATUS_NO_MORE);
    EXPECT_EQ(mem.base.used, 2);
}

TEST_F(PermemField, RecoverEraseFinishesTheErase) {
    ASSERT_EQ(WriteNew(u"Anna", {u"111"}).first, PB_STATUS_OK);
    ASSERT_EQ(WriteNew(u"Bert", {u"222"}).first, PB_STATUS_OK);
    // Cut after the physical delete of 1: its entries and bitmap bit remain.
    Record* r = pb_record_new(0, PB_MEM_PHONE);
    r->location = 1;
    Ev(pb_physmem_pmm(), PB_PHYS_DELETE, ooc_ptr(r));
    pb_record_delete(r);
    std::uint8_t st = 0;
    std::uint32_t key = 0;
    Run(PB_MEM_RECOVER_ERASE, 1, ooc_ptr(&st), ooc_ptr(&key));
    EXPECT_EQ(st, PB_STATUS_OK);
    EXPECT_EQ(mem.base.used, 1);
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 1), 1u);
    EXPECT_EQ(Entries(&names), (std::vector<Entry>{{2, 1}}));
    EXPECT_EQ(Entries(&numbers).size(), 1u);
}

TEST_F(PermemField, RecoverAllYieldsEveryTwentyLocationsAndAppendsInLocationOrder) {
    Configure(45, PB_MEM_PHONE, PbFieldTablePhone, true);
    lagging.at_once = true;
    const std::vector<std::pair<std::uint16_t, std::u16string>> stored = {
        {1, u"Zoe"}, {19, u"Mia"}, {20, u"Anna"}, {21, u""}, {39, u"Carl"}, {40, u"Bob"}, {45, u"Eve"}};
    for (auto [l, n] : stored) ASSERT_EQ(WriteNew(n, {u"0" + std::u16string(1, static_cast<char16_t>(u'0' + l % 10))}, l).first,
                                         PB_STATUS_OK);
    // A location marked used without a record: it ends free.
    Ev(&elm, PB_ELM_SET_USED, 30);
    ++mem.base.used;
    Ev(&elm, PB_ELM_STORE, ooc_ptr(pb_physmem_pmm()), PB_MEM_PHONE, 1);
    Ev(&elm, PB_ELM_STORE, ooc_ptr(pb_physmem_pmm()), PB_MEM_PHONE, 0);
    pb_physmem_pmm()->result.record = nullptr;
    lagging.reads.clear();
    g_yield_watch = &lagging;
    server.yields.clear();

    std::uint8_t st = 0;
    EXPECT_EQ(Run(PB_MEM_RECOVER_ALL, ooc_ptr(&st)), 2);
    EXPECT_EQ(st, PB_STATUS_OK);
    ASSERT_EQ(server.yields.size(), 2u);
    for (auto [resource, id] : server.yields) {
        EXPECT_EQ(resource, 0x03);
        EXPECT_EQ(id, PB_CONTINUE_REQ);
    }
    // The first yield after location 19 was read (20 not yet), the second
    // after 39.
    ASSERT_EQ(server.yield_counters.size(), 2u);
    EXPECT_EQ(lagging.reads.at(server.yield_counters[0] - 1), 19);
    EXPECT_EQ(lagging.reads.at(server.yield_counters[0]), 20);
    EXPECT_EQ(lagging.reads.at(server.yield_counters[1] - 1), 39);
    EXPECT_EQ(lagging.reads.at(server.yield_counters[1]), 40);

    std::vector<std::uint16_t> in_names;
    for (auto [l, f] : Entries(&names)) in_names.push_back(l);
    EXPECT_EQ(in_names, (std::vector<std::uint16_t>{1, 19, 20, 21, 39, 40, 45}));
    EXPECT_EQ(Entries(&numbers).size(), 7u);
    EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 30), 1u);
    EXPECT_EQ(mem.base.used, 7);
    {
        // The freed location is free in the store too.
        Configure(45, PB_MEM_PHONE, PbFieldTablePhone, true);
        lagging.at_once = true;
        EXPECT_EQ(Ev(&elm, PB_ELM_IS_FREE, 30), 1u);
        EXPECT_EQ(mem.base.used, 7);
        Run(PB_MEM_RECOVER_ALL, ooc_ptr(&st));
    }

    // The re-sort afterwards puts the names in order.
    Run(PB_MEM_RESORT_ALL, 10, ooc_ptr(&st), 0);
    EXPECT_EQ(st, PB_STATUS_OK);
    EXPECT_EQ(NamesInOrder(),
              (std::vector<std::u16string>{u"Anna", u"Bob", u"Carl", u"Eve", u"Mia", u"Zoe", u"#01"}));
}

TEST_F(PermemField, FieldInfoFollowsTheTable) {
    std::uint8_t n = 0;
    auto* info = ooc_as<PbFieldInfo>(Ev(&mem, PB_MEM_GET_FIELD_INFO, ooc_ptr(&n)));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(info[0].type, PB_FT_NAME);
    EXPECT_EQ(info[0].flag, 1);
    EXPECT_EQ(info[1].type, PB_FT_NUMBER);
    EXPECT_EQ(info[1].max_count, 5);
    EXPECT_EQ(info[1].max_size, pb_field_max_size_get(PB_FT_NUMBER));
    EXPECT_EQ(info[7].type, PB_FT_BYTES8_51);
    os_block_dealloc(info);
    mem.fields = nullptr;
    EXPECT_EQ(Ev(&mem, PB_MEM_GET_FIELD_INFO, ooc_ptr(&n)), 0u);
    EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace pb_permem_test
