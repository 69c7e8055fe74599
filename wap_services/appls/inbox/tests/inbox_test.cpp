// The service inbox on a running UI task: arrivals announced with the tone
// and the soft notification, the list with its options, showing, opening
// and deleting messages, the busy flag and the waiting SI, and what it does
// not take. One phone per case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "cm_connlayer.h"
#include "host/fatal.h"
#include "inbox.h"
#include "inbox_fixture.h"
#include "os_mem.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "zn.h"

namespace inbox_test {

namespace {

using namespace dialog_test;
using namespace inbox_test;

// Messages enter the inbox either as the server's indications or as records already in the store,
// and keys and panel events then take it through list, options, viewer, query and notes. Cases run
// in the driving task and check what came out: requests to the server, links opened, tones, soft
// notifications, notes and events to the browser. Many also compare the number of live memory
// blocks before and after, which catches a record or text that was not freed. A key must find its
// dialog open, so ListShown, ViewerShown or DialogsGone stands between steps.
constexpr std::uint16_t kSoftKeyA = 0xE003, kBack = 0xE004, kSend = 0xE005, kDown = 0xE008;

InboxUI* App() { return InboxUI_Instance(); }

// The order is day, month, year, hour, minute, second; the last field does not appear in the date
// text. This one shows as 12:5:9 and 3.4.2004.
const InboxDate kCreated = {3, 4, 2004, 12, 5, 9, 0};
const InboxDate kExpires = {30, 12, 2004, 0, 0, 0, 0};

// Both dates stay zero, which the viewer treats as absent, and there is no message id.
InboxSiFields Si(std::uint8_t action, const std::u16string& text, const std::u16string& href = u"") {
    return InboxSiFields{action, text, href, u"", {}, {}};
}

// A stored value of 1 announces a message kept for the inbox, 0 one to be shown at once. The flag
// is all there is: this helper puts nothing in the store, so such a message is not found in the
// list. The record is made in the UI task and passes to the inbox.
void Arrive(const InboxSiFields& fields, std::uint8_t stored) {
    InUi([&] { IndicateNew(SiNew(fields), 0, stored, 0); });
}

// Plays the panel's part: the user's choice on the soft notification, or a note that has closed.
void Notify(OocWord code, OocWord value = 0) {
    InUi([&] { ooc_send(App(), PANELAPP_NOTIFIED, code, value, 0); });
}

// The requests since the start of the case in the order sent, so a repeated fetch appears as a
// second list request.
std::vector<std::uint8_t> RequestIds() {
    std::vector<std::uint8_t> out;
    for (const InboxRequestSeen& r : Requests()) out.push_back(r.id);
    return out;
}

std::u16string Notification() { return Str(App()->notifText); }

// The wording for two or more, as in "2 service messages received"; a single message has a text of
// its own. Digits are plain ASCII, so copying them one by one into 16-bit characters is enough.
std::u16string Count(unsigned n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end()) + u" service messages received";
}

// An entry can be a text id or a real string. An id is written as # and the id as one character,
// the form Id builds, so both kinds fit in one comparison. A null request gives an empty list.
std::vector<std::u16string> Items(const OptListDelegStart* r) {
    std::vector<std::u16string> out;
    for (unsigned i = 0; r && i < r->count; ++i)
        out.push_back(text_is_id(r->items[i]) ? u"#" + std::u16string(1, static_cast<char16_t>(*r->items[i]))
                                             : Str(r->items[i]));
    return out;
}
std::u16string Id(std::uint16_t id) { return u"#" + std::u16string(1, static_cast<char16_t>(id)); }

// A new message without link and a read one with a link, in the store: the
// new one is listed first.
std::uint16_t g_noLink = 0, g_withLink = 0;
const InboxDate kWithLinkCreated = {1, 2, 2005, 13, 4, 5, 0};
// The order matters to the keys in the cases: the list opens on the message without a link, and
// one Down reaches the one with a link. StoreSi is meant for the driving task, so it is not
// wrapped in InUi.
void TwoMessages() {
    g_noLink = StoreSi({INBOX_SI_SIGNAL_MEDIUM, u"No link", u"", u"", {}, {}}, true);
    g_withLink = StoreSi({INBOX_SI_SIGNAL_HIGH, u"With link", u"http://x", u"", kWithLinkCreated, {}}, false);
}

// Opens by the server's indication; MenuOpensTheInbox takes the other way in.
void OpenInbox() { InUi([] { IndicateOpen(); }); }

// The announcement's text and attribute record: the soft notification's
// label may show them after their removal was sent, so they stay with the
// inbox once made and serve every later announcement.
constexpr unsigned kAnnouncementBlocks = 2;

// ---- The cases ----

void ThreeArrivalsWhileClosed() {
    // Counted before the first arrival, so the two announcement blocks show up in the difference
    // at the end.
    const unsigned blocks = LiveBlocks();
    Arrive(Si(INBOX_SI_SIGNAL_MEDIUM, u"one"), 1);
    EXPECT_EQ(Notification(), Text(INBOX_TXT_ONE_NEW));
    Arrive(Si(INBOX_SI_SIGNAL_HIGH, u"two"), 1);
    EXPECT_EQ(Notification(), Count(2));
    // The last argument marks the record as an SL, which joins the same count as the SIs.
    InUi([] { IndicateNew(SlNew({INBOX_SL_EXECUTE_LOW, u"http://a", {}}), 0, 1, 1); });
    EXPECT_EQ(Notification(), Count(3)) << "a stored SL counts as new";
    // A kept signal-low message is not announced.
    Arrive(Si(INBOX_SI_SIGNAL_LOW, u"low"), 1);
    EXPECT_EQ(Notification(), Count(3));
    // Four messages arrived but three were announced: the first puts the notification up, the
    // later two change it in place.
    const auto shown = SoftNotifications();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].code, 0x7320) << "shown";
    EXPECT_EQ(shown[1].code, 0x7321) << "updated";
    EXPECT_EQ(shown[2].code, 0x7321);
    EXPECT_EQ(shown[0].a1, ooc_ptr(soft_notif_descriptor(INBOX_SOFT_NOTIF_PRIORITY)));
    const auto tones = srvtone_tunecontrol_requests();
    ASSERT_EQ(tones.size(), 3u) << "one tone per announced message";
    for (const auto& t : tones) {
        ASSERT_GE(t.size(), 9u);
        EXPECT_EQ(t[1], 1);
        // The value is 16 bits with the high byte first.
        EXPECT_EQ(t[2] << 8 | t[3], 0) << "kept for the inbox";
        EXPECT_EQ(t[4], 3);
        EXPECT_EQ(t[8], 255);
    }
    // Shown at once: value 12, tone 4.
    Arrive(Si(INBOX_SI_SIGNAL_HIGH, u"now", u"http://x"), 0);
    // The requests add up over the case, so the new one is at index 3, after the three above.
    const auto more = srvtone_tunecontrol_requests();
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(more[3][2] << 8 | more[3][3], 12);
    EXPECT_EQ(more[3][4], 4);
    EXPECT_TRUE(Requests().empty()) << "nothing asked of the server";
    // Dismissed: the note, the copy freed, and after the note the inbox closes.
    const auto* params = ooc_as<const AttrWord>(shown[0].a2);
    ASSERT_NE(params, nullptr);
    const auto* label = ooc_as<const ucs2_char>(params[2]);
    Notify(INBOX_NOTIF_DISMISS);
    EXPECT_EQ(App()->newCount, 0);
    EXPECT_EQ(SoftNotifications().back().code, 0x7322) << "removed";
    // The removal reaches the panel later: what its label shows stays.
    InUi([&] {
        // Asks whether the address is still an allocated block, so a freed record is noticed
        // without being read.
        EXPECT_TRUE(os_block_known(params)) << "the attribute record the label was given";
        EXPECT_TRUE(os_block_known(label)) << "the text the label was given";
    });
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(NoteText(Notes()[0]), INBOX_TXT_DISMISSED);
    EXPECT_TRUE(g_browser.empty());
    // The browser gets the screen when the note closes, not at the dismissal, hence the empty
    // recorder just before.
    Notify(INBOX_NOTE_CLOSED);
    ASSERT_EQ(g_browser.size(), 1u);
    EXPECT_EQ(g_browser[0].event, 0x421B) << "closing gives the browser the screen";
    EXPECT_EQ(LiveBlocks(), blocks + kAnnouncementBlocks) << "records, copies and buffers freed";
    // The next announcement writes the same two anew.
    Arrive(Si(INBOX_SI_SIGNAL_MEDIUM, u"again"), 1);
    EXPECT_EQ(Notification(), Text(INBOX_TXT_ONE_NEW));
    // The same address as in the first announcement: the record was written again, not allocated
    // again.
    EXPECT_EQ(ooc_as<const AttrWord>(SoftNotifications().back().a2), params);
    Notify(INBOX_NOTIF_DISMISS);
    Notify(INBOX_NOTE_CLOSED);
    // Still two blocks over the start, not four, so repeated announcements do not add up.
    EXPECT_EQ(LiveBlocks(), blocks + kAnnouncementBlocks);
}

void ListIconsSelectAndOptions() {
    TwoMessages();
    // Taken after the messages were stored, so they belong to the baseline. Nothing is announced
    // in this case, so the count must return to exactly this.
    const unsigned blocks = LiveBlocks();
    OpenInbox();
    const OptListDelegStart* r = ListShown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RequestIds(), std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ});
    EXPECT_EQ(Items(r), (std::vector<std::u16string>{u"No link", u"With link"}));
    EXPECT_EQ(r->icons[0], INBOX_ICON_UNREAD);
    EXPECT_EQ(r->icons[1], INBOX_ICON_READ);
    EXPECT_EQ(r->title, TEXT_ID(INBOX_TXT_TITLE));
    EXPECT_EQ(r->flags, 0x1400Cu);
    EXPECT_EQ(inboxUiBusy, 1) << "busy while the list is up";
    // The select key on a message without link: the list again, not fetched.
    Key(kSend);
    // Asked for again after each key, because the pointer belongs to the dialog that was open
    // before.
    r = ListShown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), (std::vector<std::u16string>{u"No link", u"With link"}));
    EXPECT_EQ(RequestIds(), std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ});
    // Key 14: its two options, titled with the message.
    Key(kSoftKeyA);
    r = ListShown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), (std::vector<std::u16string>{Id(INBOX_TXT_DETAILS), Id(INBOX_TXT_DELETE)}));
    EXPECT_EQ(Str(r->title), u"No link");
    // Back from the options fetches the list again; back from the list closes.
    Key(kBack);
    r = ListShown();
    ASSERT_NE(r, nullptr);
    // Leaving the options costs a second list request, unlike the select key above, which showed
    // the list already held.
    EXPECT_EQ(RequestIds(), (std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ, INBOX_MSG_LIST_REQ}));
    // A message with a link: its three options.
    Key(kDown);
    Key(kSoftKeyA);
    r = ListShown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), (std::vector<std::u16string>{Id(INBOX_TXT_OPEN_LINK), Id(INBOX_TXT_DETAILS),
                                                     Id(INBOX_TXT_DELETE)}));
    Key(kBack);
    r = ListShown();
    ASSERT_NE(r, nullptr);
    // The entry is remembered across the new fetch: the options were opened from entry 1, and the
    // list comes back on it.
    EXPECT_EQ(r->selected, 1) << "opened on the remembered entry";
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
    EXPECT_EQ(App()->state, INBOX_UI_IDLE);
    EXPECT_EQ(inboxUiBusy, 0);
    ASSERT_EQ(g_browser.size(), 1u);
    EXPECT_EQ(g_browser[0].event, 0x421B);
    EXPECT_EQ(LiveBlocks(), blocks);
}

// A listed message is opened by its store index and type, not by its link; the server finds the
// link in the record and passes it on.
void SelectOpensALink() {
    TwoMessages();
    OpenInbox();
    ASSERT_NE(ListShown(), nullptr);
    Key(kDown);
    Key(kSend);
    ASSERT_TRUE(DialogsGone());
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].id, INBOX_MSG_OPEN_REQ);
    EXPECT_FALSE(requests[1].hasUrl);
    EXPECT_EQ(requests[1].index, g_withLink);
    // Type 0 is an SI; an SL carries 1, as in DetailsOfAnSl.
    EXPECT_EQ(requests[1].type, 0);
    EXPECT_EQ(StartUrls(), std::vector<std::u16string>{u"http://x"}) << "the server opens its link";
    EXPECT_EQ(App()->state, INBOX_UI_IDLE) << "closed after the open answer";
    EXPECT_EQ(g_browser.size(), 1u);
}

void DeleteAsksThenFetchesAgain() {
    TwoMessages();
    OpenInbox();
    ASSERT_NE(ListShown(), nullptr);
    Key(kSoftKeyA);
    ASSERT_NE(ListShown(), nullptr);
    // A message without a link has two options, details and delete, so one Down reaches delete.
    Key(kDown);
    Key(kSoftKeyA);
    // The query is a dialog of its own and comes up later, so it is awaited before its texts are
    // read.
    ASSERT_TRUE(SettleUntil([] { return confq_test::Asked() == 1; }));
    const confq_test::Shown q = confq_test::Seen();
    EXPECT_EQ(q.prompt, confq_test::Text(INBOX_TXT_DELETE_QUESTION));
    // The plain query: its yes on key B, its no on key A.
    EXPECT_EQ(q.key_b, confq_test::Text(INBOX_TXT_YES));
    EXPECT_EQ(q.key_a, confq_test::Text(INBOX_TXT_NO));
    EXPECT_EQ(RequestIds(), std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ}) << "nothing deleted before the answer";
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_QUESTION_YES));
    EXPECT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; })) << "the query ended";
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].id, INBOX_MSG_DELETE_REQ);
    EXPECT_EQ(requests[1].index, g_noLink);
    EXPECT_EQ(requests[1].type, 0);
    EXPECT_EQ(StoredSiTexts(), std::vector<std::u16string>{u"With link"}) << "deleted from the store";
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(NoteText(Notes()[0]), INBOX_TXT_DELETED);
    // The note closed: the list is fetched again.
    Notify(INBOX_NOTE_CLOSED);
    EXPECT_EQ(RequestIds(),
              (std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ, INBOX_MSG_DELETE_REQ, INBOX_MSG_LIST_REQ}));
    ASSERT_NE(ListShown(), nullptr);
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
}

// Back in the query is not a no to the whole action: it returns to the message's options, still on
// delete, and the server is asked nothing.
void DeleteAnsweredBack() {
    TwoMessages();
    OpenInbox();
    ASSERT_NE(ListShown(), nullptr);
    Key(kSoftKeyA);
    ASSERT_NE(ListShown(), nullptr);
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_TRUE(SettleUntil([] { return confq_test::Asked() == 1; }));
    EXPECT_TRUE(confq_test::AnswerResult(CONFQ_QUESTION_BACK));
    const OptListDelegStart* r = ListShown();
    ASSERT_NE(r, nullptr) << "back to its options";
    EXPECT_EQ(r->selected, 1) << "on the option chosen last";
    EXPECT_EQ(RequestIds(), std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ});
    // The first Back leaves the options for the list, the second closes the list.
    Key(kBack);
    ASSERT_NE(ListShown(), nullptr);
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
}

void ShownAtOnceTitleFromLink() {
    // The announcement's two blocks stay with the inbox, so they are added to the expected count
    // beforehand.
    const unsigned blocks = LiveBlocks() + kAnnouncementBlocks;
    InboxSiFields fields = Si(INBOX_SI_SIGNAL_HIGH, u"", u"http://wap.example.com/news");
    fields.created = kCreated;
    fields.expires = kExpires;
    Arrive(fields, 0);
    // Set on arrival and cleared when the viewer is left; until then the announcement leads to
    // this one message and not to the list.
    EXPECT_EQ(App()->shownAtOnceFlag, 1);
    Notify(INBOX_NOTIF_OPEN);
    ASSERT_TRUE(ViewerShown());
    EXPECT_EQ(Str(App()->viewerTitle), u"wap.example.com/news");
    // The time stands before the date, and numbers have no leading zeros.
    EXPECT_EQ(Str(App()->viewerText),
              u"Link: http://wap.example.com/news\nCreated: 12:5:9\n3.4.2004\nExpires: 0:0:0\n30.12.2004");
    EXPECT_EQ(App()->viewer->soft_key_a, TEXT_ID(INBOX_TXT_GO)) << "a link to go to";
    EXPECT_EQ(App()->viewer->soft_key_c, TEXT_ID(INBOX_TXT_BACK));
    EXPECT_EQ(App()->viewer->flags, 16);
    EXPECT_EQ(inboxUiBusy, 1) << "busy while a message is shown";
    // Back: the message is not kept.
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(NoteText(Notes()[0]), INBOX_TXT_NOT_OPENED);
    EXPECT_EQ(App()->shownAtOnceFlag, 0);
    // The inbox counts as busy until the note has closed.
    Notify(INBOX_NOTE_CLOSED);
    EXPECT_EQ(inboxUiBusy, 0);
    EXPECT_EQ(g_browser.size(), 1u);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void ShownAtOnceOpened() {
    const unsigned blocks = LiveBlocks() + kAnnouncementBlocks;
    Arrive(Si(INBOX_SI_SIGNAL_HIGH, u"News", u"http://n.example/"), 0);
    Notify(INBOX_NOTIF_OPEN);
    ASSERT_TRUE(ViewerShown());
    EXPECT_EQ(Str(App()->viewerTitle), u"News");
    // The message text serves as the title and again as the first line. The line feed after the
    // link stays even though no date follows.
    EXPECT_EQ(Str(App()->viewerText), u"News\nLink: http://n.example/\n") << "no dates";
    Key(kSoftKeyA);
    ASSERT_TRUE(DialogsGone());
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, INBOX_MSG_OPEN_REQ);
    // This message has no place in the store, so the link travels in the request and the index
    // stays 0. A listed message is opened the other way round, by index without a link.
    EXPECT_TRUE(requests[0].hasUrl) << "the link itself passes to the server";
    EXPECT_EQ(requests[0].url, u"http://n.example/");
    EXPECT_EQ(requests[0].index, 0);
    EXPECT_EQ(StartUrls(), std::vector<std::u16string>{u"http://n.example/"});
    EXPECT_EQ(App()->state, INBOX_UI_IDLE);
    EXPECT_EQ(LiveBlocks(), blocks);
}

void DetailsOfListedMessages() {
    TwoMessages();
    OpenInbox();
    ASSERT_NE(ListShown(), nullptr);
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_NE(ListShown(), nullptr);
    // With a link the options are open, details, delete, so one Down selects details.
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_TRUE(ViewerShown());
    const auto requests = Requests();
    // The list held by the inbox lacks what the viewer needs, so the details are a second request
    // to the server.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].id, INBOX_MSG_DETAILS_REQ);
    EXPECT_EQ(requests[1].index, g_withLink);
    EXPECT_EQ(Str(App()->viewerTitle), u"With link");
    EXPECT_EQ(Str(App()->viewerText), u"With link\nLink: http://x\nCreated: 13:4:5\n1.2.2005")
        << "no line feed without an expiry date";
    EXPECT_EQ(App()->details, nullptr) << "the details record freed once shown";
    // Back to its options.
    Key(kBack);
    const OptListDelegStart* r = ListShown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 3);
    EXPECT_EQ(r->selected, 1);
    Key(kBack);
    ASSERT_NE(ListShown(), nullptr);
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
}

void DetailsOfAnSl() {
    // An SL holds a link and one date, with no text of its own.
    StoreSl({INBOX_SL_EXECUTE_LOW, u"http://sl.example/", {9, 10, 2006, 8, 7, 6, 0}}, true);
    const unsigned blocks = LiveBlocks();
    OpenInbox();
    ASSERT_NE(ListShown(), nullptr);
    Key(kSoftKeyA);
    ASSERT_NE(ListShown(), nullptr);
    Key(kDown);
    Key(kSoftKeyA);
    ASSERT_TRUE(ViewerShown());
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].type, 1) << "the SL's type";
    // The date is labelled as received, and an empty line separates it from the link.
    EXPECT_EQ(Str(App()->viewerText), u"Link: http://sl.example/\n\nReceived: 8:7:6\n9.10.2006");
    // Three steps back: from the viewer to the options, to the list, and out.
    Key(kBack);
    ASSERT_NE(ListShown(), nullptr);
    Key(kBack);
    ASSERT_NE(ListShown(), nullptr);
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
    EXPECT_EQ(LiveBlocks(), blocks);
}

// An empty store still gives a list of one entry, a text id saying so, with other flags and a
// state of its own. Back closes it as it does a filled list.
void EmptyList() {
    OpenInbox();
    const OptListDelegStart* r = ListShown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), std::vector<std::u16string>{Id(INBOX_TXT_EMPTY)});
    EXPECT_EQ(r->flags, 0x10581u);
    EXPECT_EQ(App()->state, INBOX_UI_EMPTY_SHOWN);
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
    EXPECT_EQ(App()->state, INBOX_UI_IDLE);
    EXPECT_EQ(g_browser.size(), 1u);
}

// A waiting SI is handed over at two moments: when the list is opened, and when the inbox returns
// to idle. Each time the pointer is cleared and the message is found in the store.
void PendingSiHandedOver() {
    InUi([] { pendingSi = SiNew(Si(INBOX_SI_SIGNAL_MEDIUM, u"first")); });
    OpenInbox();
    ASSERT_NE(ListShown(), nullptr);
    EXPECT_EQ(StoredSiTexts(), std::vector<std::u16string>{u"first"}) << "opening the list";
    EXPECT_EQ(pendingSi, nullptr);
    // Set while the list is up, so it has to wait for the closing below.
    InUi([] { pendingSi = SiNew(Si(INBOX_SI_SIGNAL_MEDIUM, u"second")); });
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
    EXPECT_EQ(StoredSiTexts(), (std::vector<std::u16string>{u"first", u"second"})) << "back to idle";
    EXPECT_EQ(pendingSi, nullptr);
    EXPECT_EQ(inboxUiBusy, 0);
}

void MenuOpensTheInbox() {
    InUi([] {
        // A raw message goes in as if received, without the fixture's indication; the single list
        // request shows that the inbox took it as an order to open.
        std::uint8_t* m = CM_KMFMes_Alloc(5);
        const std::uint8_t bytes[5] = {0, 0, 0, 0, 3};
        std::memcpy(m, bytes, sizeof bytes);
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(App()), ooc_ptr(m), 0x1800);
    });
    EXPECT_EQ(RequestIds(), std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ});
    ASSERT_NE(ListShown(), nullptr);
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
}

// Messages that carry pointers are taken from this device only; a short one
// is dropped.
void OnlyFromThisDevice() {
    // One record serves both rounds. The dropped message must leave it alone, since the second
    // round sends the same pointer and the inbox frees it then.
    static InboxSi* record = nullptr;
    InUi([] {
        record = SiNew(Si(INBOX_SI_SIGNAL_HIGH, u"far"));
        // The other device comes first, so a message wrongly taken from it would show in a count
        // that should still be 0.
        for (std::uint8_t device : {std::uint8_t{1 << 2}, std::uint8_t{ZN_DEV_OWN}}) {
            CLProxy sender;
            CLProxy_Init(&sender, &CLProxyAuto_Class, INBOX_SERVER_OBJECT, INBOX_SERVER_RESOURCE, 0, device);
            INBOX_NEW_IND ind{};
            ind.id = INBOX_MSG_NEW_IND;
            ind.record = record;
            ind.stored = 1;
            std::uint8_t* m = CM_KMFMes_Alloc(sizeof ind);
            // The whole structure is copied as bytes, pointer included, which is why the sender's
            // device matters: the address has no meaning elsewhere.
            std::memcpy(m, &ind, sizeof ind);
            ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(&sender), ooc_ptr(m), INBOX_KEY_NEW_IND);
            if (device != ZN_DEV_OWN) {
                EXPECT_EQ(App()->newCount, 0) << "from another device: dropped";
                EXPECT_TRUE(srvtone_tunecontrol_requests().empty());
            }
        }
        // A list reply shorter than its record.
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        // The id is that of a list reply, but the message ends after four bytes, before the record
        // is complete.
        const std::uint8_t bytes[4] = {0, INBOX_MSG_LIST_REPLY, 0, 0};
        std::memcpy(m, bytes, sizeof bytes);
        ooc_send(App(), CL_MESSAGE_IN, ooc_ptr(App()), ooc_ptr(m), INBOX_KEY_LIST_REPLY);
    });
    EXPECT_EQ(App()->newCount, 1) << "taken from this device (and the record freed)";
    EXPECT_EQ(App()->state, INBOX_UI_ANNOUNCE) << "the short reply changed nothing";
    EXPECT_EQ(App()->list, nullptr);
}

// With the inbox idle there is no list to choose from and no viewer to answer. Each of the two
// events brings one assertion report and nothing else.
void UnexpectedEventsChangeNothing() {
    const unsigned long before = host::assert_report_count();
    InUi([] {
        ooc_send(App(), OPT_DELEG_CHOSEN, 0, OPT_DELEG_SOFTKEY_A, 0);
        ooc_send(App(), TEXT_VIEWER_RESP, 1, 0, 0);
    });
    EXPECT_EQ(host::assert_report_count(), before + 2);
    EXPECT_EQ(App()->state, INBOX_UI_IDLE);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(g_browser.empty());
}

// A message that arrives while the list is up is announced; the list keeps
// working.
void ArrivalWhileTheListIsUp() {
    TwoMessages();
    OpenInbox();
    ASSERT_NE(ListShown(), nullptr);
    // Announced but not stored by this helper, so the list below still holds the two messages of
    // TwoMessages.
    Arrive(Si(INBOX_SI_SIGNAL_HIGH, u"late"), 1);
    EXPECT_EQ(Notification(), Text(INBOX_TXT_ONE_NEW));
    EXPECT_EQ(srvtone_tunecontrol_requests().size(), 1u);
    EXPECT_EQ(App()->state, INBOX_UI_LIST_SHOWN) << "the list's state kept";
    // A second order to open finds the list already up and must not fetch again.
    OpenInbox();
    EXPECT_EQ(RequestIds(), std::vector<std::uint8_t>{INBOX_MSG_LIST_REQ}) << "already open";
    Key(kSoftKeyA);
    const OptListDelegStart* r = ListShown();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Items(r), (std::vector<std::u16string>{Id(INBOX_TXT_DETAILS), Id(INBOX_TXT_DELETE)}));
    // Back from the options fetches the list anew, and this opening is what takes the announcement
    // down and resets the count.
    Key(kBack);
    ASSERT_NE(ListShown(), nullptr);
    EXPECT_EQ(SoftNotifications().back().code, 0x7322) << "opening the list removes the announcement";
    EXPECT_EQ(App()->newCount, 0);
    Key(kBack);
    ASSERT_TRUE(DialogsGone());
}

struct Case {
    const char* name;
    void (*run)();
};

const Case kCases[] = {
    {"ThreeArrivalsWhileClosed", ThreeArrivalsWhileClosed},
    {"ListIconsSelectAndOptions", ListIconsSelectAndOptions},
    {"SelectOpensALink", SelectOpensALink},
    {"DeleteAsksThenFetchesAgain", DeleteAsksThenFetchesAgain},
    {"DeleteAnsweredBack", DeleteAnsweredBack},
    {"ShownAtOnceTitleFromLink", ShownAtOnceTitleFromLink},
    {"ShownAtOnceOpened", ShownAtOnceOpened},
    {"DetailsOfListedMessages", DetailsOfListedMessages},
    {"DetailsOfAnSl", DetailsOfAnSl},
    {"EmptyList", EmptyList},
    {"ArrivalWhileTheListIsUp", ArrivalWhileTheListIsUp},
    {"PendingSiHandedOver", PendingSiHandedOver},
    {"MenuOpensTheInbox", MenuOpensTheInbox},
    {"OnlyFromThisDevice", OnlyFromThisDevice},
    {"UnexpectedEventsChangeNothing", UnexpectedEventsChangeNothing},
};

class InboxUiTest : public ::testing::TestWithParam<Case> {};

// The lambda given to dialog_test::Run captures nothing, so the chosen case reaches it through
// this pointer.
void (*g_run)() = nullptr;

TEST_P(InboxUiTest, OnTheUiTask) {
    g_run = GetParam().run;
    // The store on a fresh folder of its own.
    PmmTestFolder folder;
    // The memory is started before Start, because Start empties the store, which lives in it.
    dialog_test::Run([] {
        bool started = false;
        InUi([&] {
            pmm_init();
            started = pmm_started();
        });
        ASSERT_TRUE(started);
        Start();
        // An assertion that failed inside Start ends Start alone, so the flag is checked here. A
        // case that fails returns to this point too, and the memory is still stopped.
        if (!::testing::Test::HasFatalFailure()) g_run();
        InUi([] { pmm_stop(); });
    });
}

// Names must be unique and made of letters, digits or underscores, as they end up in the test
// names.
INSTANTIATE_TEST_SUITE_P(Inbox, InboxUiTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The date text is a plain function, so no UI task or store is needed.
TEST(InboxUiDates, PlainDecimalWithoutLeadingZeros) {
    EXPECT_EQ(InboxUI_DateText({1, 2, 2005, 3, 4, 5, 0}), u"3:4:5\n1.2.2005");
    EXPECT_EQ(InboxUI_DateText({31, 12, 1999, 23, 59, 59, 0}), u"23:59:59\n31.12.1999");
    // An all-zero date still gives a text; leaving an absent date out is therefore up to the code
    // that builds the viewer's text.
    EXPECT_EQ(InboxUI_DateText({0, 0, 0, 0, 0, 0, 0}), u"0:0:0\n0.0.0");
}

}  // namespace

}  // namespace inbox_test
