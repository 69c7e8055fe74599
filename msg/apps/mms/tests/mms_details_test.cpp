// The MMS details dialog on the running phone with the message engine's
// store: the header lines with the phonebook's names (the tests'
// phonebook), the time server's clock format (its stand-in) and the date
// format the real calendar server keeps (set through its own request
// first), the text viewer with its options list and the delete dialog, and
// the header lines handed back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pb_test_responder.h"
#include "confq_test_keys.h"
#include "dialog_frame.h"
#include "mms_deldet_phone.h"
#include "mms_delete_deleg.h"
#include "mms_details_deleg.h"
#include "mms_message_interface.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "time_text.h"

namespace details_test {

using deldet::Of;
using deldet::Text;
using deldet::U;
using deldet::W;
using dialog_test::InUi;
using dialog_test::SettleUntil;

mms_details_delegApplication* g_d = nullptr;
MmsDetailsStart g_start{};
MmsMessage* g_message = nullptr;

struct Header {
    std::u16string sender, recipients, date, subject;
    bool reserved_zero = false;
    int seen = 0;
};
Header g_header;
OocWord g_result = 0;
int g_results = 0;

void Watch() {
    g_header = Header{};
    g_result = 0;
    g_results = 0;
    dialog_test::OnResult([](const dialog_test::Result& r) {
        if (r.event == MMS_DETAILS_HEADER) {
            auto* h = ooc_as<MmsDetailsHeader>(r.a1);
            if (!h) return;
            g_header.sender = U(h->sender);
            g_header.recipients = U(h->recipients);
            g_header.date = U(h->date);
            g_header.subject = U(h->subject);
            g_header.reserved_zero = !h->reserved[0] && !h->reserved[1];
            ++g_header.seen;
            // The texts are the starter's.
            msgeng_wstr_free(&h->sender);
            msgeng_wstr_free(&h->recipients);
            msgeng_wstr_free(&h->date);
            msgeng_wstr_free(&h->subject);
        } else if (r.event == MMS_DETAILS_CODE) {
            g_result = r.a1;
            ++g_results;
        }
    });
}

void Start(std::uint16_t mode, MessageReference* reference, MmsMessage* message) {
    g_start = MmsDetailsStart{reference, message, mode};
    dialog_test::ClearResults();
    confq_test::Mark();
    Watch();
    InUi([] {
        g_d = static_cast<mms_details_delegApplication*>(mms_details_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_d, nullptr);
        ooc_send1(g_d, MMS_DETAILS_START, ooc_ptr(&g_start));
    });
}

// The final result, the closing report after it, and the instance gone.
void Ended(OocWord result) {
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_DETAILS_CLOSED).empty(); }));
    EXPECT_EQ(g_results, 1);
    EXPECT_EQ(g_result, result);
    std::vector<std::uint16_t> order;
    for (std::uint16_t e : dialog_test::Events())
        if (e == MMS_DETAILS_CODE || e == MMS_DETAILS_CLOSED) order.push_back(e);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{MMS_DETAILS_CODE, MMS_DETAILS_CLOSED}));
    EXPECT_EQ(mms_details_deleg_live(), 0u);
    g_d = nullptr;
}

// The text viewer shows the dialog's text.
void ViewerShown() {
    ASSERT_TRUE(SettleUntil([] {
        return g_d->g.state == MMS_DETAILS_VIEWER && g_d->viewer &&
               DialogFrame_Of(g_d->viewer)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
}

void OptionsShown() {
    ASSERT_TRUE(SettleUntil([] {
        return g_d->g.state == MMS_DETAILS_OPTIONS && g_d->options &&
               DialogFrame_Of(g_d->options)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
}

// The reference of the inbox whose time is `time`.
MessageReference* At(std::uint32_t time) {
    MessageReference* found = nullptr;
    for (MessageReference* r : deldet::References(2)) {
        std::uint32_t t = 0;
        InUi([&] { t = msgeng_ref_time(r); });
        if (t == time) found = r;
    }
    EXPECT_NE(found, nullptr);
    return found;
}

// A message of the MMS message functions; the caller's.
MmsMessage* Message(const char16_t* from, const std::vector<std::u16string>& to,
                    const std::vector<std::u16string>& cc, const char16_t* subject, const char16_t* text) {
    MmsMessage* m = nullptr;
    InUi([&] {
        m = mms_msg_new();
        ASSERT_NE(m, nullptr);
        if (from) EXPECT_TRUE(mms_msg_from_set(m, W(from)));
        std::vector<const ucs2_char*> list;
        for (const std::u16string& a : to) list.push_back(W(a.c_str()));
        list.push_back(nullptr);
        if (!to.empty()) EXPECT_TRUE(mms_msg_to_list_set(m, list.data()));
        list.clear();
        for (const std::u16string& a : cc) list.push_back(W(a.c_str()));
        list.push_back(nullptr);
        if (!cc.empty()) EXPECT_TRUE(mms_msg_cc_list_set(m, list.data()));
        if (subject) EXPECT_TRUE(mms_msg_subject_set(m, W(subject)));
        if (text) {
            const std::u16string t = text;
            mms_msg_text_set(m, W(t.c_str()), 2 * static_cast<std::uint32_t>(t.size()) + 2);
        }
    });
    return m;
}

void Drop(MmsMessage*& m) {
    InUi([&] { mms_msg_delete(m); });
    m = nullptr;
}

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

std::u16string Email(std::size_t length) {
    const std::u16string tail = u"@example.com";
    return Repeat(u'a', length - tail.size()) + tail;
}

std::u16string SizeLine(MmsMessage* m) {
    std::uint32_t kb = 0;
    InUi([&] { kb = msgeng_kbytes(mms_msg_encoded_size(m)); });
    std::u16string s = u"Size:\n";
    for (char c : std::to_string(kb)) s += static_cast<char16_t>(c);
    return s + u" kB";
}

// ---- The lines and the lookups ----

void LinesAndLookups() {
    deldet::ServersUp();
    pb_test_responder_reset();
    pb_test_responder_names({{u"+4912345678", u"Alice"}, {u"+4933333333", u"Carol"}});
    // Year-month-day with "/", stored by the calendar server.
    ASSERT_EQ(deldet::DateFormatSet(DATE_ORDER_YMD | DATE_SEP_SLASH), 0);
    const std::uint32_t t = deldet::Seconds(2004, 3, 7, 0, 5, 9);
    deldet::PutMessageAt(FS_INBOX, 0x300, t, 5);
    MessageReference* ref = At(t);

    // Numbers of 48 and 49 digits, e-mail addresses of 60 and 61
    // characters: the longer ones are not looked up; no phonebook memory
    // has the e-mail addresses' order kind, so they stay as they are.
    const std::u16string n48 = u"+" + Repeat(u'4', 47), n49 = u"+" + Repeat(u'4', 48);
    const std::u16string e60 = Email(60), e61 = Email(61);
    g_message = Message(u"+4912345678/TYPE=PLMN",
                        {u"+4933333333/TYPE=PLMN", n48 + u"/TYPE=PLMN", n49 + u"/TYPE=PLMN"}, {e60, e61}, u"Hello",
                        u"See you");
    Start(3, ref, g_message);
    ViewerShown();
    ASSERT_NE(g_d->details, nullptr);
    const std::u16string expected = u"From:\nAlice\n+4912345678\n"
                                    u"To:\nCarol\n+4933333333\n" +
                                    n48 + u"\n" + n49 + u"\n" + e60 + u"\n" + e61 +
                                    u"\nTime:\n00:05:09\n2004/03/07\n"
                                    u"Subject:\nHello\n" +
                                    SizeLine(g_message) + u"\nClass:\npersonal";
    EXPECT_EQ(U(g_d->details->body), expected);
    EXPECT_EQ(U(g_d->details->title), u"Hello");
    EXPECT_EQ(g_d->viewer_block->text, g_d->details->body);
    EXPECT_EQ(g_d->viewer_block->prompt, g_d->details->title);
    EXPECT_EQ(g_d->viewer_block->flags, 40);
    EXPECT_EQ(deldet::TimeRequests(), 1u);
    // One date-format read, answered with the stored format.
    EXPECT_EQ(deldet::DateFormatAnswers(),
              (std::vector<std::vector<std::uint8_t>>{{0, 0x26, DATE_ORDER_YMD | DATE_SEP_SLASH, 0}}));

    // The lookups: the sender, the number of 48 digits (not in the
    // table), the e-mail address of 60 characters by field type 8 and
    // order kind 9.
    struct Seen {
        std::uint8_t order, field;
        std::u16string text;
    };
    std::vector<Seen> seen;
    for (const PbTestRequestSeen& r : pb_test_responder_requests()) {
        if (r.id != PB_READ_REQ) continue;
        ASSERT_GE(r.header.size(), 14u);
        EXPECT_EQ(r.header[2], 1);
        EXPECT_EQ(r.header[5], 2);
        EXPECT_EQ(r.header[6], 0xFF);
        EXPECT_EQ(r.header[7], 0xFE);
        EXPECT_EQ(r.header[12], 0xFF);
        EXPECT_EQ(r.header[13], 0xFF);
        ASSERT_EQ(r.fields.size(), 1u);
        seen.push_back({r.header[3], r.fields[0].type, r.fields[0].text});
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].text, u"+4912345678");
    EXPECT_EQ(seen[1].text, u"+4933333333");
    EXPECT_EQ(seen[2].text, n48);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].order, 3) << i;
        EXPECT_EQ(seen[i].field, 11) << i;
    }
    EXPECT_EQ(seen[3].text, e60);
    EXPECT_EQ(seen[3].order, 9);
    EXPECT_EQ(seen[3].field, 8);

    // The viewer's right soft key: back.
    dialog_test::Key(0xE004);
    Ended(MMS_DETAILS_BACK);
    Drop(g_message);

    // Without a sender, subject, class or recipients in mode 1: the first
    // text part is the title; its End key exits.
    g_message = Message(nullptr, {}, {}, nullptr, u"First words");
    Start(1, ref, g_message);
    ViewerShown();
    EXPECT_EQ(U(g_d->details->title), u"First words");
    EXPECT_EQ(U(g_d->details->body), u"To:\nNone\nSubject:\nNone\n" + SizeLine(g_message));
    dialog_test::Key(0xE002);
    Ended(MMS_DETAILS_EXIT);
    Drop(g_message);

    // Modes 12 and 13 start the viewer without title and text and read no
    // "Cc"; its back key gives back in mode 12, exit in mode 13.
    g_message = Message(u"+4912345678/TYPE=PLMN", {u"+4933333333/TYPE=PLMN"}, {e60}, u"Report", nullptr);
    for (std::uint16_t mode : {12, 13}) {
        SCOPED_TRACE(mode);
        const std::size_t before = pb_test_responder_requests().size();
        Start(mode, ref, g_message);
        ViewerShown();
        EXPECT_EQ(g_d->viewer_block->prompt, nullptr);
        EXPECT_EQ(g_d->viewer_block->text, nullptr);
        EXPECT_EQ(U(g_d->details->date_line), u"Report time:\n00:05:09\n2004/03/07");
        EXPECT_EQ(pb_test_responder_requests().size(), before + 2) << "the sender and the To, no Cc";
        dialog_test::Key(0xE004);
        Ended(mode == 12 ? MMS_DETAILS_BACK : MMS_DETAILS_EXIT);
    }

    // Dismissed by its owner while the text viewer or the options list
    // shows: that one closes, then the dialog goes without a result.
    for (bool options : {false, true}) {
        SCOPED_TRACE(options);
        Start(3, ref, g_message);
        ViewerShown();
        if (options) {
            dialog_test::Key(0xE003);
            OptionsShown();
        }
        InUi([] {
            ooc_send0(g_d, GEN_APP_TERMINATE);
            EXPECT_EQ(mms_details_deleg_live(), 1u) << "kept until its delegate has gone";
        });
        ASSERT_TRUE(SettleUntil([] { return !Of(MMS_DETAILS_CLOSED).empty(); }));
        EXPECT_EQ(g_results, 0) << "no result";
        EXPECT_EQ(mms_details_deleg_live(), 0u);
        EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; })) << "the viewer and the list gone";
        g_d = nullptr;
    }
    Drop(g_message);
    deldet::ViewsDrop();
}

// ---- The clock and date formats (header modes) ----

void ClockAndDate() {
    deldet::ServersUp();
    // The date format the calendar server keeps: set through its request
    // before the dialog reads it, or no time settings record at all (the
    // server answers the read with status 1 and its default format 3).
    constexpr std::uint8_t kNotStored = 0xFF;
    struct Case {
        std::uint8_t hours, minutes;
        bool time_ok;
        std::uint16_t clock;
        std::uint8_t format;         // set on the server, or kNotStored
        std::uint8_t set_status;     // its answer 0x24
        std::uint8_t read_format, read_status;  // the server's answer 0x26
        std::u16string date;
    };
    constexpr std::uint8_t kYmdSlash = DATE_ORDER_YMD | DATE_SEP_SLASH;
    const Case cases[] = {
        // The twelve-hour clock as it stands: 13:00 and 12:00 after noon,
        // 00:30 before it.
        {13, 0, true, 3, kYmdSlash, 0, kYmdSlash, 0, u"01:00:00 pm\n2004/03/07"},
        {12, 0, true, 3, kYmdSlash, 0, kYmdSlash, 0, u"12:00:00 pm\n2004/03/07"},
        {0, 30, true, 3, kYmdSlash, 0, kYmdSlash, 0, u"00:30:00 am\n2004/03/07"},
        // Format 1 counts as twelve-hour with the "hh:mm" pattern.
        {13, 0, true, 1, kYmdSlash, 0, kYmdSlash, 0, u"01:00:00 pm\n2004/03/07"},
        // The 24-hour clock; without a good answer the clock stays 2.
        {13, 0, true, 2, kYmdSlash, 0, kYmdSlash, 0, u"13:00:00\n2004/03/07"},
        {13, 0, false, 3, kYmdSlash, 0, kYmdSlash, 0, u"13:00:00\n2004/03/07"},
        // The orders and separators.
        {9, 8, true, 2, DATE_ORDER_MDY | DATE_SEP_DOT, 0, DATE_ORDER_MDY | DATE_SEP_DOT, 0, u"09:08:00\n03.07.2004"},
        {9, 8, true, 2, DATE_ORDER_DMY | DATE_SEP_DASH, 0, DATE_ORDER_DMY | DATE_SEP_DASH, 0, u"09:08:00\n07-03-2004"},
        // A separator code outside the server's list is refused: the
        // format stored before stays (day-month-year with "-").
        {9, 8, true, 2, DATE_ORDER_DMY | 12, 1, DATE_ORDER_DMY | DATE_SEP_DASH, 0, u"09:08:00\n07-03-2004"},
        // No time settings record: a bad status gives day-month-year with
        // "-".
        {9, 8, true, 2, kNotStored, 0, 3, 1, u"09:08:00\n07-03-2004"},
    };
    std::uint32_t number = 0x400;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hours) + ":" + std::to_string(c.minutes) + " clock " + std::to_string(c.clock) +
                     " format " + std::to_string(c.format));
        deldet::TimeAnswerSet(c.time_ok, c.clock);
        if (c.format == kNotStored)
            deldet::TimeSettingsForget();
        else
            EXPECT_EQ(deldet::DateFormatSet(c.format), c.set_status);
        const std::size_t answers = deldet::DateFormatAnswers().size();
        const std::uint32_t t = deldet::Seconds(2004, 3, 7, c.hours, c.minutes, 0);
        deldet::PutMessageAt(FS_INBOX, number++, t, 5);
        MessageReference* ref = At(t);
        g_message = Message(u"+4912345678/TYPE=PLMN", {}, {}, nullptr, u"Text");
        Start(7, ref, g_message);
        Ended(MMS_DETAILS_BACK);
        ASSERT_EQ(g_header.seen, 1);
        EXPECT_EQ(g_header.date, u"Time:\n" + c.date);
        const auto read = deldet::DateFormatAnswers();
        ASSERT_EQ(read.size(), answers + 1) << "one date-format read";
        EXPECT_EQ(read.back(), (std::vector<std::uint8_t>{0, 0x26, c.read_format, c.read_status}));
        Drop(g_message);
        if (c.format == kNotStored) deldet::TimeSettingsRestore();
    }
    deldet::TimeAnswerSet(true, 2);
    ASSERT_EQ(deldet::DateFormatSet(DATE_ORDER_DMY | DATE_SEP_DOT), 0);

    // The header lines of modes 6, 9 and 7: the subject from the first
    // text part (1108 for mode 9 when empty, 863 for mode 6), or the
    // sender; mode 11 and no reference: no time (911).
    pb_test_responder_names({{u"+4912345678", u"Alice"}});
    const std::uint32_t t = deldet::Seconds(2005, 1, 2, 3, 4, 5);
    deldet::PutMessageAt(FS_INBOX, number++, t, 5);
    MessageReference* ref = At(t);
    struct HeaderCase {
        std::uint16_t mode;
        const char16_t* text;
        bool reference;
        std::u16string subject, date_label;
    };
    const HeaderCase headers[] = {
        {6, u"Hello there", true, u"Hello there", u"Saved:\n"},
        {6, nullptr, true, Text(863), u"Saved:\n"},
        {9, nullptr, true, Text(1108), u"Saved:\n"},
        {9, u"  ", true, Text(1108), u"Saved:\n"},
        {7, u"Hello there", true, u"Alice", u"Time:\n"},
        {11, nullptr, true, u"Alice", u"Time:\n"},
        {8, nullptr, false, u"Alice", u"Time:\n"},
    };
    for (const HeaderCase& h : headers) {
        SCOPED_TRACE(h.mode);
        g_message = Message(u"+4912345678/TYPE=PLMN", {u"+4912345678/TYPE=PLMN"}, {}, nullptr, h.text);
        Start(h.mode, h.reference ? ref : nullptr, g_message);
        Ended(MMS_DETAILS_BACK);
        ASSERT_EQ(g_header.seen, 1);
        EXPECT_EQ(g_header.subject, h.subject);
        EXPECT_EQ(g_header.sender, u"From:\nAlice\n+4912345678");
        EXPECT_EQ(g_header.recipients, u"To:\nAlice\n+4912345678");
        EXPECT_TRUE(g_header.reserved_zero);
        const bool no_time = !h.reference || h.mode == 11;
        EXPECT_EQ(g_header.date, h.date_label + (no_time ? Text(911) : u"03:04:05\n02.01.2005"));
        Drop(g_message);
    }
    deldet::ViewsDrop();
}

// ---- Loading, the note, the options list and the delete dialog ----

void LoadNoteAndDelete() {
    deldet::ServersUp();
    // Neither message nor reference: the information note; left by the End
    // key, exit.
    Start(3, nullptr, nullptr);
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == MMS_DETAILS_NOTE && NoteApp_state() == 2; }));
    ASSERT_NE(g_d->note, nullptr);
    EXPECT_EQ(g_d->note->text, ooc_ptr(TEXT_ID(MMS_DETAILS_TXT_NOT_DONE)));
    dialog_test::Key(0xE002);
    Ended(MMS_DETAILS_EXIT);

    // A reference whose file does not decode: loading fails, the note.
    const std::uint32_t bad = deldet::Seconds(2006, 6, 6, 6, 6, 6);
    deldet::PutMessageAt(FS_INBOX, 0x500, bad, 5);
    Start(3, At(bad), nullptr);
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == MMS_DETAILS_NOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE002);
    Ended(MMS_DETAILS_EXIT);

    // A stored message loaded by its reference: its lines; the options
    // key offers Delete; Back shows the text again.
    static MessageReference* stored = nullptr;
    constexpr std::uint16_t kStored = 0x3192, kStoreFailed = 0x3193;
    g_message = Message(u"+4912345678/TYPE=PLMN", {u"+4955555555/TYPE=PLMN"}, {}, u"Stored one", u"Body");
    // The folder lives until the store has answered.
    static Folder* inbox = nullptr;
    dialog_test::ClearResults();
    InUi([] {
        inbox = msgeng_inbox_folder(msgeng_storage_get());
        EXPECT_EQ(msgeng_folder_store(inbox, g_message, dialog_test::Caller(), kStored, kStoreFailed), 0);
    });
    g_message = nullptr;  // the store's now
    ASSERT_TRUE(SettleUntil([] { return !Of(kStored).empty() || !Of(kStoreFailed).empty(); }));
    ASSERT_FALSE(Of(kStored).empty());
    stored = ooc_as<MessageReference>(Of(kStored)[0].a1);
    static MmsMessage* handed_back = nullptr;
    handed_back = ooc_as<MmsMessage>(Of(kStored)[0].a2);  // the receiver's
    InUi([] {
        msgeng_folder_release(inbox);
        if (handed_back) mms_msg_delete(handed_back);
    });
    ASSERT_NE(stored, nullptr);
    const std::uint32_t files = deldet::Files(FS_INBOX);
    // Dismissed by its owner while the message loads: no result; freed
    // (with its closing report) once the store has answered.
    g_start = MmsDetailsStart{stored, nullptr, 3};
    dialog_test::ClearResults();
    Watch();
    InUi([] {
        g_d = static_cast<mms_details_delegApplication*>(mms_details_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_d, nullptr);
        ooc_send1(g_d, MMS_DETAILS_START, ooc_ptr(&g_start));
        ASSERT_EQ(g_d->g.state, MMS_DETAILS_LOADING);
        ooc_send0(g_d, GEN_APP_TERMINATE);
        EXPECT_EQ(mms_details_deleg_live(), 1u) << "kept for the store's answer";
    });
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_DETAILS_CLOSED).empty(); }));
    EXPECT_EQ(g_results, 0) << "no result";
    EXPECT_EQ(mms_details_deleg_live(), 0u);
    g_d = nullptr;

    Start(3, stored, nullptr);
    ViewerShown();
    EXPECT_NE(g_d->loaded, nullptr);
    EXPECT_EQ(U(g_d->details->title), u"Stored one");
    EXPECT_NE(U(g_d->details->body).find(u"From:\n+4912345678\nTo:\n+4955555555\nTime:\n"), std::u16string::npos)
        << "no names in the phonebook";
    dialog_test::Key(0xE003);
    OptionsShown();
    const OptListDelegStart* o = g_d->options_request;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->count, 1);
    EXPECT_EQ(o->items[0], TEXT_ID(MMS_DETAILS_TXT_DELETE));
    EXPECT_EQ(o->title, g_d->details->title);
    EXPECT_EQ(o->texts[0], TEXT_ID(MMS_DETAILS_TXT_SELECT));
    EXPECT_EQ(o->texts[1], TEXT_ID(MMS_DETAILS_TXT_BACK));
    dialog_test::Key(0xE004);
    ViewerShown();
    dialog_test::Key(0xE003);
    OptionsShown();
    // Delete: the delete dialog asks; its key A backs out to the options
    // list again.
    dialog_test::Key(0xE003);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    OptionsShown();
    EXPECT_EQ(deldet::Files(FS_INBOX), files);
    // Delete, confirmed: removed under the wait panel, then the note: the
    // dialog reports the message deleted.
    dialog_test::Key(0xE003);
    ASSERT_TRUE(confq_test::AnswerKeyB());
    static mms_delete_delegApplication* del = nullptr;
    del = static_cast<mms_delete_delegApplication*>(g_d->delete_dialog);
    ASSERT_NE(del, nullptr);
    ASSERT_TRUE(SettleUntil([] {
        return del->g.timer_purpose == MMS_DELETE_SINGLE && del->result == MMS_DELETE_DONE;
    }));
    deldet::FireTimer(del, del->g.timer);
    ASSERT_TRUE(SettleUntil([] { return del->g.state == MMS_DELETE_SHOWNOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    Ended(MMS_DETAILS_DELETED);
    EXPECT_EQ(deldet::Files(FS_INBOX), files - 1);
    EXPECT_EQ(mms_delete_deleg_live(), 0u);
    InUi([] { msgeng_ref_delete_object(stored); });
    stored = nullptr;
    deldet::ViewsDrop();
}

// The time text alone: the date order and separator bits at their edges.
void DateTextAlone() {
    struct Case {
        std::uint16_t clock;
        std::uint8_t order, separator;
        std::u16string text;
    };
    const Case cases[] = {
        {2, 2, 1, u"00:05:09\n2004/03/07"},
        {2, 1, 0, u"00:05:09\n03.07.2004"},
        {2, 0, 2, u"00:05:09\n07-03-2004"},
        {2, 3, 3, u"00:05:09\n07-03-2004"},
        {3, 2, 1, u"00:05:09 am\n2004/03/07"},
    };
    const std::uint32_t t = deldet::Seconds(2004, 3, 7, 0, 5, 9);
    for (const Case& c : cases) {
        std::u16string got;
        InUi([&] {
            ucs2_char* s = mms_details_date_text(t, c.clock, c.order, c.separator);
            got = U(s);
            msgeng_wstr_free(&s);
        });
        EXPECT_EQ(got, c.text) << c.order << " " << int(c.separator);
    }
    // Every text the dialogs name has its English wording.
    for (std::uint16_t id : {1120, 460, 1122, 461, 1065, 2776, 2731, 2765, 2763, 2795, 2579, 398, 1133, 879, 2603, 1068,
                             2602, 2624, 2317, 911, 2182, 2419, 2424, 2590, 1135, 2716, 2678, 890, 889, 892, 891,
                             1108, 863, 860, 2768}) {
        const std::u16string s = Text(id);
        EXPECT_FALSE(s.empty()) << id;
        EXPECT_EQ(s.find(u"[text"), std::u16string::npos) << id;
    }
}

}  // namespace details_test

using namespace details_test;

TEST(MmsDetailsPhone, LinesWithNamesOfShortAddressesAndTheFirstTextAsTitle) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    deldet::RunWithEngine(LinesAndLookups);
}

TEST(MmsDetailsPhone, ClockAndDateFormatsAndTheHeaderLinesOfTheHeaderModes) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    deldet::RunWithEngine(ClockAndDate);
}

TEST(MmsDetailsPhone, LoadsByReferenceNotesWhatCannotBeShownAndDeletesThroughTheOptions) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    deldet::RunWithEngine(LoadNoteAndDelete);
}

TEST(MmsDetailsPhone, TimeAndDateTextAndTheEnglishTexts) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    deldet::RunWithEngine(DateTextAlone);
}
