// The dialogs' parameter blocks, the fetch result, the save to contacts,
// the item list and the message details list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "gdi.h"
#include "kmf_params.h"
#include "mfetch_deleg.h"
#include "msave_wrapper.h"
#include "opt_app.h"
#include "os_mem.h"
#include "query_deleg.h"
#include "sms_email.h"
#include "sms_msg.h"
#include "sms_test_support.h"
#include "sms_ui_params.h"
#include "time_text.h"

namespace sms_ui_params_test {

namespace {

using sms_test::Of;
using sms_test::U;

std::size_t LiveBlocks() { return os_live_blocks_for_test().size(); }

// ---- Dialog blocks ----

TEST(SmsUiParams, TheOptionsListTakesTheItemsInOrderAndTheListSoftKeys) {
    const ucs2_char* items[32];
    for (int i = 0; i < 31; ++i) items[i] = TEXT_ID(static_cast<std::uint16_t>(500 + i));
    items[31] = nullptr;
    for (int n : {0, 3, 30, 31}) {
        const ucs2_char* saved = items[n];
        items[n] = nullptr;
        OptListDelegStart* p = sms_optlist_params_new(TEXT_ID(77), items, 2, 5);
        items[n] = saved;
        ASSERT_NE(p, nullptr);
        const int kept = std::min(n, 30);
        EXPECT_EQ(p->count, kept);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(p->items[i], i < kept ? items[i] : nullptr) << i;
            EXPECT_EQ(p->icons[i], 1u) << "no picture";
            EXPECT_EQ(p->item_flags[i], 0);
        }
        EXPECT_EQ(p->title, TEXT_ID(77));
        EXPECT_EQ(p->texts[0], TEXT_ID(2776));
        EXPECT_EQ(p->texts[1], TEXT_ID(2731));
        EXPECT_EQ(p->texts[2], nullptr);
        EXPECT_EQ(p->flags, 0u);
        EXPECT_EQ(p->selected, 2);
        EXPECT_EQ(p->first_row, 5);
        os_block_dealloc(p);
    }
    OptListDelegStart* empty = sms_optlist_params_new(nullptr, nullptr, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    os_block_dealloc(empty);
}

TEST(SmsUiParams, TheConfirmationQueryHoldsThePromptAndTheTwoValues) {
    ConfQueryStruct* p = sms_confq_params_new(TEXT_ID(10), TEXT_ID(44), TEXT_ID(33));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->question, TEXT_ID(10));
    EXPECT_EQ(p->zero, 0u);
    EXPECT_EQ(p->first, TEXT_ID(33)) << "word 3";
    EXPECT_EQ(p->second, TEXT_ID(44)) << "word 4";
    EXPECT_EQ(p->reserved[0], 0u);
    EXPECT_EQ(p->reserved[1], 0u);
    os_block_dealloc(p);
}

TEST(SmsUiParams, QueriesTakeTheirHeaderEditorAndModes) {
    ucs2_char buffer[20] = {};
    struct Case {
        int which;  // 0 text, 1 number
        std::uint8_t kind;
        std::uint16_t header;  // 0: none
        std::uint8_t editor, number, input, empty_fetches;
    } cases[] = {
        {0, 1, 2748, 2, 0, 3, 1}, {0, 2, 2765, 2, 0, 3, 0}, {0, 0, 0, 2, 0, 3, 0},
        {1, 1, 2748, 11, 1, 0, 1}, {1, 2, 2765, 11, 1, 0, 0}, {1, 7, 0, 11, 1, 0, 0},
    };
    for (const Case& c : cases) {
        QueryParams* q = c.which == 0 ? sms_query_params_new(TEXT_ID(900), 0, buffer, 19, c.kind)
                                      : sms_number_query_params_new(TEXT_ID(900), 0, buffer, 19, c.kind);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(900));
        EXPECT_EQ(q->header, c.header ? TEXT_ID(c.header) : nullptr);
        EXPECT_EQ(q->second_label, TEXT_ID(2765));
        EXPECT_EQ(q->third_value, 0u);
        EXPECT_EQ(q->buffer, buffer);
        EXPECT_EQ(q->max_length, 19);
        EXPECT_EQ(q->editor_kind, c.editor);
        EXPECT_EQ(q->number_flag, c.number);
        EXPECT_EQ(q->input_mode, c.input);
        EXPECT_EQ(q->extra_flag, 0);
        EXPECT_EQ(q->empty_opens_phonebook, c.empty_fetches);
        EXPECT_EQ(q->fetch_mode, QUERY_FETCH_NONE);
        EXPECT_EQ(q->counter_mode, QUERY_COUNTER_NONE);
        EXPECT_EQ(q->fetch, nullptr);
        os_block_dealloc(q);
    }
    // A prompt given as a string.
    const std::u16string prompt = u"Name:";
    QueryParams* q = sms_query_params_new(U(prompt.c_str()), 0, buffer, 19, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->prompt, U(prompt.c_str()));
    os_block_dealloc(q);
}

TEST(SmsUiParams, TheEmailQueryCarriesAnEmailAddressFetch) {
    ucs2_char buffer[61] = {};
    MfetchStart* f = nullptr;
    QueryParams* q = sms_email_query_params_new(TEXT_ID(901), 0, buffer, 60, &f);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(q->fetch, f);
    EXPECT_EQ(q->header, TEXT_ID(2748)) << "a kind-1 query";
    EXPECT_EQ(q->empty_opens_phonebook, 1);
    EXPECT_EQ(q->editor_kind, 6);
    EXPECT_EQ(q->input_mode, 0);
    EXPECT_EQ(q->number_flag, 0);
    EXPECT_EQ(f->browse_kind, 0xFE);
    EXPECT_EQ(f->unused2, 0xFFFF);
    EXPECT_EQ(f->start_kind, 0xFE);
    EXPECT_EQ(f->start_value, 0xFFFF);
    EXPECT_EQ(f->browse_value1, 0u);
    EXPECT_EQ(f->number_mode, 2u) << "e-mail addresses";
    EXPECT_EQ(f->browse_byte, 0);
    EXPECT_EQ(f->browse_flag, 0u);
    EXPECT_EQ(f->choice_policy, 0u);
    EXPECT_EQ(f->browse_value2, 0u);
    EXPECT_EQ(f->keep_data, 0);
    EXPECT_EQ(f->browse_values[0], nullptr);
    EXPECT_EQ(f->browse_values[1], TEXT_ID(2776));
    EXPECT_EQ(f->browse_values[2], TEXT_ID(2731));
    EXPECT_EQ(f->chooser_title, nullptr);
    os_block_dealloc(f);
    os_block_dealloc(q);
}

TEST(SmsUiParams, TheFetchBlockAsksForNumbersOrForAnyEntryWithMode16) {
    const std::u16string text = u"Recipient";
    for (std::uint8_t mode : {0, 16}) {
        MfetchStart* f = sms_fetch_params_new(0x1234, 7, U(text.c_str()), mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->browse_kind, 0xFE);
        EXPECT_EQ(f->unused2, 0x1234);
        EXPECT_EQ(f->start_kind, 7);
        EXPECT_EQ(f->start_value, 0x1234);
        EXPECT_EQ(f->browse_value1, 0u);
        EXPECT_EQ(f->number_mode, mode == 16 ? 0u : 1u);
        EXPECT_EQ(f->browse_byte, 0);
        EXPECT_EQ(f->browse_flag, 0u);
        EXPECT_EQ(f->choice_policy, mode == 16 ? 1u : 0u);
        EXPECT_EQ(f->browse_value2, 0u);
        EXPECT_EQ(f->keep_data, 1);
        EXPECT_EQ(f->browse_values[0], TEXT_ID(2086));
        EXPECT_EQ(f->browse_values[1], U(text.c_str()));
        EXPECT_EQ(f->browse_values[2], TEXT_ID(2731));
        EXPECT_EQ(f->chooser_title, U(text.c_str()));
        os_block_dealloc(f);
    }
}

// A fetch result: a contact "Pat" with the numbers of index 1 and 2, its
// header's location 0x0102 and memory type 7.
MfetchResult* FetchResult(std::uint32_t kind, std::uint16_t number_index, bool with_data = true) {
    auto* r = static_cast<MfetchResult*>(os_block_alloc(sizeof(MfetchResult)));
    std::memset(r, 0, sizeof *r);
    r->kind = kind;
    r->number_index = number_index;
    if (!with_data) return r;
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t* h = kmf_sb_bytes(seq);
    const std::uint16_t location = 0x0102;
    std::memcpy(h + MFETCH_SEQ_VALUE_AT, &location, sizeof location);
    h[MFETCH_SEQ_BYTE_AT] = 7;
    const auto put = [](kmf_sb_node* n, unsigned at, const std::u16string& s) {
        std::memcpy(kmf_sb_bytes(n) + at, s.data(), s.size() * 2);
    };
    kmf_sb_node* name = kmf_sb_new(7);
    put(name, 6, u"Pat");
    kmf_sb_seq_append(seq, name);
    for (std::uint8_t index : {1, 2}) {
        kmf_sb_node* number = kmf_sb_new(11);
        kmf_sb_bytes(number)[MFETCH_NUMBER_INDEX_AT] = index;
        put(number, 10, index == 1 ? u"+4470001" : u"0700002");
        kmf_sb_seq_append(seq, number);
    }
    r->contact_data = seq;
    return r;
}

TEST(SmsUiParams, TheFetchResultGivesTheNameAndTheChosenNumberAndIsFreed) {
    const std::size_t blocks = LiveBlocks();
    const std::uint16_t codes[4] = {10, 20, 30, 40};
    std::uint16_t location = 0;
    std::uint8_t type = 0;
    ucs2_char *name = nullptr, *number = nullptr;
    EXPECT_EQ(sms_fetch_result_read(FetchResult(0, 2), codes, &location, &type, &name, &number), 10);
    EXPECT_EQ(Of(name), u"Pat");
    EXPECT_EQ(Of(number), u"0700002");
    EXPECT_EQ(location, 0x0102);
    EXPECT_EQ(type, 7);
    sms_buf_free(name);
    sms_buf_free(number);

    // No number of that index.
    EXPECT_EQ(sms_fetch_result_read(FetchResult(0, 5), codes, &location, &type, &name, &number), 10);
    EXPECT_EQ(Of(name), u"Pat");
    EXPECT_EQ(number, nullptr);
    sms_buf_free(name);

    // The other kinds give their codes; their data are freed too.
    const std::pair<std::uint32_t, std::uint16_t> kinds[] = {{2, 20}, {3, 30}, {1, 40}, {4, 40}};
    for (auto [kind, code] : kinds) {
        EXPECT_EQ(sms_fetch_result_read(FetchResult(kind, 1), codes, nullptr, nullptr, &name, &number), code);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(number, nullptr);
    }
    EXPECT_EQ(sms_fetch_result_read(FetchResult(0, 1, false), codes, &location, &type, &name, &number), 10);
    EXPECT_EQ(sms_fetch_result_read(nullptr, codes, nullptr, nullptr, nullptr, nullptr), 40);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// ---- Save to contacts ----

// The save requests that reach the phonebook's save application, as it
// gets them: its class is exchanged for one that keeps what each request
// carries and frees the record and its texts as the application does (no
// UI task runs the save dialog here).
struct SeenSave {
    void* requester;
    bool has_name, has_number, has_other;
    std::u16string number, other;
    std::uint16_t location;
    std::uint8_t entry_header, memory, sub_type, field_index, kind, follow_up;
};
std::vector<SeenSave> g_saves;
std::u16string Text(const ucs2_char* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }
OocWord KeepSave(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* p = ooc_as<MemSaveParams>(a1);
    if (!p) return 0;
    g_saves.push_back({p->requester, p->name != nullptr, p->number != nullptr, p->other_text != nullptr,
                       Text(p->number), Text(p->other_text), p->location, p->entry_header, p->memory, p->sub_type,
                       p->field_index, p->kind, p->follow_up});
    msave_wrapper_free_params(p);
    return 0;
}
const OocEvent kKeepEvents[] = {{MEMSAVE_APP_SAVE, KeepSave}, {0, nullptr}};
const OocClass kKeepClass = {&kKeepClass, &Object_Class, kKeepEvents, 1, sizeof(MemSaveApplication),
                             "MemSaveApplication"};

TEST(SmsUiParams, ANumberOrAnAddressGoesToTheContactsSaveApplication) {
    g_saves.clear();
    const std::size_t blocks = LiveBlocks();
    MemSaveApplication_object()->cls = &kKeepClass;
    EXPECT_TRUE(sms_contact_save(SMS_CONTACT_NUMBER, U(u"+4470001"), nullptr));
    EXPECT_TRUE(sms_contact_save(SMS_CONTACT_EMAIL, U(u"pat@x.test"), nullptr));
    EXPECT_FALSE(sms_contact_save(0x22, U(u"x"), nullptr));
    EXPECT_FALSE(sms_contact_save(SMS_CONTACT_NUMBER, nullptr, nullptr));
    MemSaveApplication_object()->cls = &MemSaveApplication_Class;
    ASSERT_EQ(g_saves.size(), 2u);
    EXPECT_TRUE(g_saves[0].has_number);
    EXPECT_FALSE(g_saves[0].has_other);
    EXPECT_EQ(g_saves[0].number, u"+4470001");
    EXPECT_EQ(g_saves[0].sub_type, 10) << "the number's type";
    EXPECT_FALSE(g_saves[1].has_number);
    EXPECT_TRUE(g_saves[1].has_other) << "the e-mail address";
    EXPECT_EQ(g_saves[1].other, u"pat@x.test");
    EXPECT_EQ(g_saves[1].sub_type, 8) << "the e-mail field";
    for (const SeenSave& s : g_saves) {
        EXPECT_EQ(s.requester, nullptr);
        EXPECT_FALSE(s.has_name);
        EXPECT_EQ(s.location, 0xFFFF);
        EXPECT_EQ(s.entry_header, 0xFF);
        EXPECT_EQ(s.memory, 0xFE);
        EXPECT_EQ(s.field_index, 0x80);
        EXPECT_EQ(s.kind, MEMSAVE_KIND_NUMBER);
        EXPECT_EQ(s.follow_up, 0);
    }
    EXPECT_EQ(LiveBlocks(), blocks) << "the records and copies are the application's, which frees them";
}

TEST(SmsUiParams, TheContactEntryHoldsTheKindBytesAndSixtyCharacters) {
    const std::u16string text(70, u'9');
    std::uint8_t* n = sms_contact_entry_new(SMS_CONTACT_NUMBER, U(text.c_str()));
    std::uint8_t* e = sms_contact_entry_new(SMS_CONTACT_EMAIL, U(u"pat@x.test"));
    ASSERT_NE(n, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(n, n + 7), (std::vector<std::uint8_t>{11, 2, 5, 0, 0xFF, 0xFF, 0x80}));
    EXPECT_EQ(n[232], 10);
    EXPECT_EQ(n[233], 10);
    std::u16string kept(60, u'\0');
    std::memcpy(kept.data(), n + 110, 120);
    EXPECT_EQ(kept, std::u16string(60, u'9'));
    EXPECT_EQ(std::vector<std::uint8_t>(e, e + 7), (std::vector<std::uint8_t>{8, 0xFF, 0xFE, 0, 0xFF, 0xFF, 0x80}));
    EXPECT_EQ(e[232], 0);
    EXPECT_EQ(e[233], 12);
    std::u16string address(10, u'\0');
    std::memcpy(address.data(), e + 110, 20);
    EXPECT_EQ(address, u"pat@x.test");
    EXPECT_EQ(e[130], 0);
    os_block_dealloc(n);
    os_block_dealloc(e);
}

// ---- The item list ----

std::u16string TextOf(const UddItemHead* item) {
    if (!item || item->kind != UDD_ITEM_TEXT) return u"<none>";
    return Of(static_cast<const ucs2_char*>(reinterpret_cast<const UddTextItem*>(item)->text));
}

TEST(SmsItemList, AFullListOfTenGrowsToThirteenWithTheItemsInOrder) {
    const std::size_t blocks = LiveBlocks();
    ItemList* list = udd_item_list_new(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 10);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 14; ++i) {
        texts.push_back(u"item " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
        list = udd_item_list_add_text(list, U(texts.back().c_str()), static_cast<std::uint8_t>(i + 1), 0x55);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, i + 1);
        EXPECT_EQ(list->capacity, i < 10 ? 10 : i < 13 ? 13 : 16) << i;
    }
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(TextOf(list->items[i]), texts[i]);
        EXPECT_EQ(list->items[i]->id, i + 1);
        EXPECT_EQ(reinterpret_cast<const UddTextItem*>(list->items[i])->value, 0x55);
    }
    udd_item_list_free(list);
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(SmsItemList, ItemsAreFoundReplacedAndFreed) {
    const std::size_t blocks = LiveBlocks();
    ItemList* list = udd_item_list_new(2);
    list = udd_item_list_add_text(list, U(u"one"), 1, 0);
    list = udd_item_list_add_text(list, U(u"two"), 2, 0);
    list = udd_item_list_add_text(list, U(u"two again"), 2, 0);
    EXPECT_EQ(list->capacity, 5);
    EXPECT_EQ(TextOf(udd_item_list_find(list, 2)), u"two") << "the first with the id";
    EXPECT_EQ(udd_item_list_find(list, 9), nullptr);

    ucs2_char* text = static_cast<ucs2_char*>(os_block_alloc(8));
    std::memcpy(text, u"new", 8);
    UddTextItem* item = udd_text_item_new(text, 2, 7);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->head.size, sizeof(UddTextItem));
    EXPECT_TRUE(udd_item_list_replace(list, 2, &item->head));
    EXPECT_EQ(list->items[1], &item->head);
    EXPECT_EQ(TextOf(list->items[2]), u"two again");
    EXPECT_FALSE(udd_item_list_replace(list, 9, &item->head)) << "nothing with id 9";

    udd_item_list_free_item(list, 0);
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(TextOf(list->items[0]), u"new");
    EXPECT_EQ(TextOf(list->items[1]), u"two again");
    udd_item_list_free_item(list, 5);  // no such index
    EXPECT_EQ(list->count, 2);
    udd_item_list_free(list);
    udd_item_list_free(nullptr);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// ---- Message details ----

using LineList = std::vector<std::pair<int, std::u16string>>;

class SmsDetails : public ::testing::Test {
protected:
    static SmsMessage Message(std::uint8_t kind, const char16_t* address, const char16_t* text) {
        SmsMessage m{};
        m.kind = kind;
        for (std::size_t i = 0; address && address[i] && i + 1 < SMS_ADDRESS_LEN; ++i) m.address[i] = address[i];
        m.text = const_cast<ucs2_char*>(U(text));
        return m;
    }
    // The lines of a details list by item id, "" for a picture item;
    // {"<null>"} for no list.
    static LineList Lines(const SmsMessage& m, const SmsEmailFields* email,
                                                             const char* codes) {
        ItemList* list = sms_msg_details_build(&m, email, reinterpret_cast<const std::uint8_t*>(codes), 0, 0x77,
                                               DATE_ORDER_DMY | DATE_SEP_DOT, TIME_CLOCK_24);
        if (!list) return {{-1, u"<null>"}};
        LineList out;
        for (std::uint8_t i = 0; i < list->count; ++i) {
            const UddItemHead* item = list->items[i];
            if (item->kind == UDD_ITEM_TEXT) EXPECT_EQ(reinterpret_cast<const UddTextItem*>(item)->value, 0x77);
            out.emplace_back(item->id, item->kind == UDD_ITEM_TEXT ? TextOf(item) : u"");
        }
        udd_item_list_free(list);
        return out;
    }
    sms_test::EnglishTexts texts;
};

TEST_F(SmsDetails, AReceivedMessageListsItsTextSenderTimeCentreAndReplyPath) {
    SmsMessage m = Message(SMS_KIND_DELIVER, u"+4470001", u"Hello");
    m.hour = 9;
    m.minute = 5;
    m.year = 2003;
    m.month = 4;
    m.day = 17;
    m.first_octet = SMS_FO_REPLY_PATH;
    const std::u16string centre = u"+4470999";
    std::memcpy(m.smsc_address, centre.c_str(), (centre.size() + 1) * 2);
    EXPECT_EQ(Lines(m, nullptr, "\x01\x02\x03\x05\x06\x07\x08\x09\x0a\x63"),
              (LineList{{1, u"Hello"},
                     {2, u"From:\n+4470001"},
                     {3, u"Time:\n09:05\n17.04.2003"},
                     {6, u"Message centre:\n+4470999"},
                     {7, u"Reply via same centre"}}));
    // The time only with a date; the reply path only on a received message.
    m.day = 0;
    m.kind = SMS_KIND_SUBMIT;
    EXPECT_EQ(Lines(m, nullptr, "\x02\x03\x07"), (LineList{{2, u"To:\n+4470001"}}));
    m.day = 17;
    m.status = SMS_STATUS_NOT_SENT;
    EXPECT_EQ(Lines(m, nullptr, "\x03"), (LineList{{3, u"Saved:\n09:05\n17.04.2003"}}));
    m.status = SMS_STATUS_SENT;
    EXPECT_EQ(Lines(m, nullptr, "\x03"), (LineList{{3, u"Time:\n09:05\n17.04.2003"}}));
}

TEST_F(SmsDetails, AnEmailListsItsBodyAddressSubjectAndGateway) {
    const SmsMessage m = Message(SMS_KIND_DELIVER, u"700500", u"pat@x.test (Hi) See you");
    SmsEmailFields* email = sms_email_text_parse(m.text);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(Lines(m, email, "\x01\x02\x05\x09"), (LineList{{1, u"See you"},
                                                          {2, u"From:\npat@x.test"},
                                                          {5, u"Subject:\nHi"},
                                                          {9, u"Via e-mail gateway:\n700500"}}));
    sms_email_fields_free(email);
    EXPECT_EQ(Lines(m, nullptr, "\x05\x09"), LineList{}) << "neither without e-mail fields";
}

TEST_F(SmsDetails, StatusReportsByTheirClassAndAReservedStatusGivesNoList) {
    struct Case {
        std::uint8_t status;
        LineList lines;
    } cases[] = {
        {0x00, {{1, u"Report on \"Hello\""}, {2, u"Delivered to:\n+4470001"}}},
        {0x20, {{1, u"Report on \"Hello\""}, {2, u"Pending to:\n+4470001"}}},
        {0x41, {{1, u"Report on \"Hello\""}, {2, u"Failed to:\n+4470001"}}},
        {0x03, {{-1, u"<null>"}}},
    };
    for (const Case& c : cases) {
        SmsMessage m = Message(SMS_KIND_STATUS_REPORT, u"+4470001", u"Hello");
        m.report_status = c.status;
        EXPECT_EQ(Lines(m, nullptr, "\x01\x02"), c.lines) << int(c.status);
    }
    SmsMessage m = Message(SMS_KIND_STATUS_REPORT, u"+4470001", u"Hello");
    m.report_status = 0x03;
    EXPECT_EQ(Lines(m, nullptr, "\x01"), (LineList{{1, u"Report on \"Hello\""}})) << "the class matters to code 2 only";
}

TEST_F(SmsDetails, TheTextLineOfReturnCallsLongMessagesAndDataMessages) {
    SmsMessage m = Message(SMS_KIND_DELIVER, u"+4470001", u"Call me");
    m.pid = SMS_PID_RETURN_CALL;
    EXPECT_EQ(Lines(m, nullptr, "\x01"), (LineList{{1, u"Call back request:\nCall me\n+4470001"}}));
    m.text = nullptr;
    EXPECT_EQ(Lines(m, nullptr, "\x01"), (LineList{{1, u"Call back request:\n+4470001"}}));
    m.pid = 0;
    m.dcs = SMS_DCS_8BIT;
    EXPECT_EQ(Lines(m, nullptr, "\x01"), (LineList{{1, u"Data message"}}));
    m.dcs = SMS_DCS_GSM7;
    EXPECT_EQ(Lines(m, nullptr, "\x01"), LineList{});
    m.text = const_cast<ucs2_char*>(U(u"Part text"));
    m.part_count = 7;
    m.part_group = 1;
    EXPECT_EQ(Lines(m, nullptr, "\x01"), (LineList{{1, u"Part 2 of 3:\nPart text"}}));
    m.part_count = 3;
    EXPECT_EQ(Lines(m, nullptr, "\x01"), (LineList{{1, u"Part text"}}));
}

// A 1-bit row-major picture of width x height with a pattern of set pixels.
bool Pixel(unsigned x, unsigned y) { return (x * 3 + y * 7) % 5 == 0 || x == y; }
std::vector<std::uint8_t> Picture(unsigned width, unsigned height, unsigned left = 0, unsigned top = 0,
                                  unsigned source_width = 0) {
    std::vector<std::uint8_t> bits((width * height + 7) / 8, 0);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const unsigned sx = x + left, sy = y + top;
            if ((source_width == 0 || sx < source_width) && Pixel(sx, sy)) {
                const unsigned i = y * width + x;
                bits[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
            }
        }
    return bits;
}
std::vector<std::uint8_t> Vertical(std::vector<std::uint8_t> bits, std::uint16_t width, std::uint16_t height) {
    GDI_PICTURE picture{};
    std::uint8_t* v = bitmap_hor_to_ver_1bit(&picture, bits.data(), width, height);
    const std::vector<std::uint8_t> out(v, v + width * ((height + 7) / 8));
    os_block_dealloc(v);
    return out;
}

TEST_F(SmsDetails, APictureIsCutToItsCentral72By28PixelsInTheVerticalFormat) {
    struct Case {
        std::uint8_t width, height;
        std::uint16_t kept_width, kept_height;
        unsigned left, top;
    } cases[] = {
        {80, 30, 72, 28, 4, 1},  // cut in both directions
        {72, 28, 72, 28, 0, 0},  // at the limit: as it is
        {73, 28, 72, 28, 0, 0},  // one column over: the central 72
        {72, 29, 72, 28, 0, 0},  // one row over
        {16, 8, 16, 8, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> source = Picture(c.width, c.height);
        SmsMessage m = Message(SMS_KIND_DELIVER, u"1", nullptr);
        m.picture = source.data();
        m.picture_width = c.width;
        m.picture_height = c.height;
        m.picture_length = static_cast<std::uint16_t>(source.size());
        ItemList* list = sms_msg_details_build(&m, nullptr, reinterpret_cast<const std::uint8_t*>("\x04"), 0, 0, 0, 0);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 1);
        const auto* item = reinterpret_cast<const UddPictureItem*>(list->items[0]);
        EXPECT_EQ(item->head.kind, UDD_ITEM_PICTURE);
        EXPECT_EQ(item->head.id, 4);
        EXPECT_EQ(item->head.size, sizeof(UddPictureItem));
        EXPECT_EQ(item->width, c.kept_width);
        EXPECT_EQ(item->height, c.kept_height);
        const std::vector<std::uint8_t> expected =
            Vertical(Picture(c.kept_width, c.kept_height, c.left, c.top), c.kept_width, c.kept_height);
        EXPECT_EQ(std::vector<std::uint8_t>(item->bits, item->bits + expected.size()), expected)
            << int(c.width) << "x" << int(c.height);
        udd_item_list_free(list);
    }
    // A picture shorter than its size says is passed.
    std::vector<std::uint8_t> source = Picture(16, 8);
    SmsMessage m = Message(SMS_KIND_DELIVER, u"1", nullptr);
    m.picture = source.data();
    m.picture_width = 16;
    m.picture_height = 9;
    m.picture_length = static_cast<std::uint16_t>(source.size());
    EXPECT_EQ(Lines(m, nullptr, "\x04"), LineList{});
}

// ---- Holders ----

TEST(SmsHolders, HoldersFreeTheirBlockAndMessage) {
    const std::size_t blocks = LiveBlocks();
    auto* h = static_cast<SmsHolder*>(os_block_alloc(sizeof(SmsHolder)));
    *h = SmsHolder{1, os_block_alloc(10), sms_msg_new()};
    sms_msg_holder_free(h);
    SmsMessage* kept = sms_msg_new();
    h = static_cast<SmsHolder*>(os_block_alloc(sizeof(SmsHolder)));
    *h = SmsHolder{1, os_block_alloc(10), kept};
    sms_block_holder_free(h);
    sms_msg_free(kept);
    sms_msg_holder_free(nullptr);
    sms_block_holder_free(nullptr);
    sms_block_free_checked(nullptr);
    udd_buf_free(nullptr);
    sms_block_free_checked(os_block_alloc(4));
    udd_buf_free(os_block_alloc(4));
    EXPECT_EQ(LiveBlocks(), blocks);
}

}  // namespace

}  // namespace sms_ui_params_test
