// The application's readers of the toolkit messages, outside a task: each
// message id to its internal event, well-formed records, and malformed
// payloads (counts past the payload) refused with nothing kept.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "menu_server.h"
#include "simatk_app.h"
#include "srvms.h"
#include "text.h"
#include "srv_atk.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Read {
    std::uint16_t event = 0;
    void* record = nullptr;
    explicit Read(const Bytes& b) {
        record = simatk_app_record_read(b.empty() ? nullptr : b.data(), static_cast<std::uint32_t>(b.size()), &event);
    }
    ~Read() { simatk_app_record_free(event, record); }
    template <typename R>
    const R* As() const { return static_cast<const R*>(record); }
};

TEST(SimatkAppReaders, EachToolkitMessageGoesToItsEvent) {
    struct Case {
        std::uint8_t id;
        std::uint16_t event;
    };
    const Case cases[] = {
        {0x06, SIMATK_EV_LIST},         {0x10, SIMATK_EV_ALPHA},        {0x41, SIMATK_EV_DISPLAY_TEXT},
        {0x42, SIMATK_EV_GET_INKEY},    {0x43, SIMATK_EV_GET_INPUT},    {0x44, SIMATK_EV_PLAY_TONE},
        {0x45, SIMATK_EV_SELECT_ITEM},  {0x46, SIMATK_EV_SEND_SMS},     {0x47, SIMATK_EV_SEND_SS},
        {0x48, SIMATK_EV_SETUP_CALL},   {0x49, SIMATK_EV_SETUP_MENU},   {0x4A, SIMATK_EV_REFRESH},
        {0x56, SIMATK_EV_SESSION_END},  {0x67, SIMATK_EV_SEND_USSD},    {0x00, 0},
        {0x01, 0},                      {0x4B, 0},                      {0x57, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(simatk_app_event_of(c.id), c.event) << int(c.id);
}

TEST(SimatkAppReaders, WellFormedMessagesFillTheirRecords) {
    {
        // DISPLAY TEXT "Hi" (+ the terminator the card server counts), high priority, wait for the user.
        Read r({7, 0x41, 0xFA, 0x81, 3, 0, 0, 'H', 0, 'i', 0, 0});
        ASSERT_EQ(r.event, SIMATK_EV_DISPLAY_TEXT);
        const auto* d = r.As<SimatkAppDisplayText>();
        EXPECT_EQ(d->transaction, 7);
        EXPECT_EQ(d->count, 3);
        EXPECT_EQ(d->text[0], u'H');
        EXPECT_EQ(d->text[1], u'i');
        EXPECT_EQ(d->high_priority, 1);
        EXPECT_EQ(d->wait_for_user, 1);
    }
    {
        // GET INPUT: minimum 2, maximum 4, prompt "P", default "12", hidden and packed.
        Read r({1, 0x43, 0xFA, 0x0C, 2, 4, 1, 2, 0, 'P', 0, '1', 0, '2'});
        ASSERT_EQ(r.event, SIMATK_EV_GET_INPUT);
        const auto* g = r.As<SimatkAppGetInput>();
        EXPECT_EQ(g->min_length, 2);
        EXPECT_EQ(g->max_length, 4);
        EXPECT_EQ(g->text[0], u'P');
        EXPECT_EQ(g->default_text[1], u'2');
        EXPECT_EQ(g->hidden, 1);
        EXPECT_EQ(g->packed, 1);
        EXPECT_EQ(g->alphabet, 0);
    }
    {
        // SET UP MENU: alpha "M", three items, the second without text.
        Read r({2, 0x49, 0xFA, 0x80, 0, 1, 3, 0, 0, 'M', 1, 1, 0, 'A', 2, 0, 3, 1, 0, 'C'});
        ASSERT_EQ(r.event, SIMATK_EV_SETUP_MENU);
        const auto* m = r.As<SimatkAppItemList>();
        EXPECT_EQ(m->item_count, 3);
        EXPECT_EQ(m->help_available, 1);
        EXPECT_EQ(m->items[0].identifier, 1);
        EXPECT_EQ(m->items[1].count, 0);
        EXPECT_EQ(m->items[1].text, nullptr);
        EXPECT_EQ(m->items[2].text[0], u'C');
    }
    {
        // SEND SMS: alpha "S", address 2 bytes, TPDU 3 bytes.
        Read r({3, 0x46, 0xFA, 1, 1, 0x91, 1, 2, 3, 0, 0, 'S', 0x21, 0x43, 1, 2, 3});
        ASSERT_EQ(r.event, SIMATK_EV_SEND_SMS);
        const auto* s = r.As<SimatkAppSendSms>();
        EXPECT_EQ(s->packing, 1);
        EXPECT_EQ(s->address[1], 0x43);
        EXPECT_EQ(s->tpdu[2], 3);
    }
}

// A count one past the payload is refused; the same message with the
// count inside it is read (the check is at the limit).
TEST(SimatkAppReaders, CountsPastThePayloadAreRefused) {
    struct Case {
        const char* name;
        Bytes inside;   // read
        Bytes outside;  // the same with a count one too many
    };
    const Case cases[] = {
        {"display text", {0, 0x41, 0xFA, 0, 2, 0, 0, 'a', 0, 'b'}, {0, 0x41, 0xFA, 0, 3, 0, 0, 'a', 0, 'b'}},
        {"get inkey", {0, 0x42, 0xFA, 0, 1, 0, 0, 'a'}, {0, 0x42, 0xFA, 0, 2, 0, 0, 'a'}},
        {"get input default text", {0, 0x43, 0xFA, 0, 0, 4, 1, 1, 0, 'a', 0, 'b'},
         {0, 0x43, 0xFA, 0, 0, 4, 1, 2, 0, 'a', 0, 'b'}},
        {"play tone alpha", {0, 0x44, 0xFA, 0x10, 0, 0, 1, 0, 0, 'a'}, {0, 0x44, 0xFA, 0x10, 0, 0, 2, 0, 0, 'a'}},
        {"select item count", {0, 0x45, 0xFA, 0, 0, 0, 1, 0, 5, 1, 0, 'x'}, {0, 0x45, 0xFA, 0, 0, 0, 2, 0, 5, 1, 0, 'x'}},
        {"select item text", {0, 0x45, 0xFA, 0, 0, 0, 1, 0, 5, 1, 0, 'x'}, {0, 0x45, 0xFA, 0, 0, 0, 1, 0, 5, 2, 0, 'x'}},
        {"select item attributes", {0, 0x45, 0xFA, 0, 1, 0, 1, 0, 9, 5, 0},
         {0, 0x45, 0xFA, 0, 1, 0, 1, 0, 9}},
        {"set up menu alpha", {0, 0x49, 0xFA, 0, 0, 1, 0, 0, 0, 'M'}, {0, 0x49, 0xFA, 0, 0, 2, 0, 0, 0, 'M'}},
        {"send sms tpdu", {0, 0x46, 0xFA, 0, 0, 0, 0, 1, 1, 0, 9, 8}, {0, 0x46, 0xFA, 0, 0, 0, 0, 1, 2, 0, 9, 8}},
        {"refresh text", {0, 0x4A, 0xFA, 1, 1, 0, 0, 'r'}, {0, 0x4A, 0xFA, 1, 2, 0, 0, 'r'}},
        {"display text header", {0, 0x41, 0xFA, 0, 0, 0}, {0, 0x41, 0xFA, 0, 0}},
        {"session end", {0, 0x56}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read in(c.inside);
        EXPECT_NE(in.record, nullptr);
        Read out(c.outside);
        EXPECT_EQ(out.record, nullptr);
        EXPECT_EQ(out.event, 0);
    }
}

TEST(SimatkAppReaders, TextsEnterTheBufferCutToItsRoom) {
    std::vector<ucs2_char> text(SIMATK_TEXT_BUFFER_CHARS + 5, u'x');
    std::vector<ucs2_char> buffer(SIMATK_TEXT_BUFFER_CHARS + 1, 0xFFFF);
    EXPECT_EQ(simatk_app_text_to_buffer(buffer.data(), text.data(), SIMATK_TEXT_BUFFER_CHARS + 1),
              SIMATK_TEXT_BUFFER_CHARS);
    EXPECT_EQ(buffer[SIMATK_TEXT_BUFFER_CHARS], 0);
    EXPECT_EQ(simatk_app_text_to_buffer(buffer.data(), text.data(), SIMATK_TEXT_BUFFER_CHARS),
              SIMATK_TEXT_BUFFER_CHARS);
    EXPECT_EQ(simatk_app_text_to_buffer(buffer.data(), text.data(), SIMATK_TEXT_BUFFER_CHARS - 1),
              SIMATK_TEXT_BUFFER_CHARS - 1);
    EXPECT_EQ(buffer[SIMATK_TEXT_BUFFER_CHARS - 1], 0);
    text[2] = 0;
    EXPECT_EQ(simatk_app_text_to_buffer(buffer.data(), text.data(), 10), 2u) << "up to the card's terminator";
}

// The card menu's install message, as the menu server's run-time children
// take it under node 862 with a template child of four items: the items
// with text become the children 863 and 864 with the item text, text 2776
// and text 2731.
TEST(SimatkAppReaders, TheCardMenuInstallsAsRunTimeChildrenOf862) {
    SimatkAppItemList record;
    const Bytes setup = {2, 0x49, 0xFA, 0, 0, 2, 3, 0, 0, 'M', 0, 0, 1, 2, 0, 'A', 0, 0, 2, 0, 3, 2, 0, 'C', 0, 0};
    ASSERT_TRUE(simatk_app_read_item_list(setup.data(), static_cast<std::uint32_t>(setup.size()), &record));
    static ujx2_simatkApplication app;
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    ASSERT_TRUE(simatk_app_menu_build(&app, &record));
    ASSERT_NE(app.menu_submenu_msg, nullptr);
    EXPECT_EQ(app.single_item_menu, 0);
    ASSERT_NE(app.menu_title, nullptr);
    EXPECT_EQ(app.menu_title[0], u'M');

    MENU_ELEMENT_STATE states[2] = {};
    MENU_ITEM_DATA data[4] = {};
    MENU_ITEM items[4];
    for (int i = 0; i < 4; ++i)
        items[i] = MENU_ITEM{&data[i], static_cast<std::uint8_t>(i), 0, menu_item_kind_byte(1, 1, i == 3),
                             menu_item_type_byte(0, 1)};
    MENU_ELEMENT templ = {&states[1], items, menu_pack(870, 1, 0), nullptr, nullptr, nullptr, nullptr, 0};
    MENU_ELEMENT* constant[] = {&templ, nullptr};
    MENU_ELEMENT node = {&states[0], nullptr, menu_pack(SIMATK_ITEM_CARD_MENU, MENU_TYPE_RUNTIME, 0), constant,
                         nullptr, nullptr, nullptr, 0};
    const std::uint32_t n = kmf_payload_available(app.menu_submenu_msg);
    // The menu server keeps the message's entries; the message itself is
    // the sender's to free here.
    EXPECT_EQ(menu_runtime_children(&node, app.menu_submenu_msg, n) & 0x8001, 0x8001);
    ASSERT_EQ(menu_child_count(&node), 2u);
    for (unsigned i = 1; i <= 2; ++i) {
        MENU_ELEMENT* c = menu_runtime_child_at(&node, i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(menu_id(c), SIMATK_ITEM_CARD_MENU + i);
        EXPECT_EQ(ooc_as<const ucs2_char>(c->items[0].data->value)[0], i == 1 ? u'A' : u'C');
        EXPECT_EQ(ooc_as<const ucs2_char>(c->items[1].data->value), TEXT_ID(SIMATK_TXT_ITEM_SELECT));
        EXPECT_EQ(ooc_as<const ucs2_char>(c->items[2].data->value), TEXT_ID(SIMATK_TXT_ITEM_BACK));
    }
    EXPECT_EQ(app.item_ids[0], 863u << 16 | 1);
    EXPECT_EQ(app.item_ids[1], 864u << 16 | 3);
    EXPECT_EQ(app.item_ids[2], 0u);
    menu_restore_children(&node);
    CM_KMFMes_Free(app.menu_submenu_msg);
    SM_Free(app.item_ids);
    SM_Free(app.menu_title);
    simatk_app_free_item_list(&record);
}

}  // namespace
