// The reading flows of the cell broadcast application: the read list, the
// notifications' openings, the reader with its options and use details.
#include "cb_read.h"

#include <cstring>

#include "cb_read_internal.h"
#include "opt_app.h"
#include "os_mem.h"
#include "smsread.h"
#include "sms_ui_params.h"
#include "text.h"
#include "udd.h"

namespace {

using App = cbApplication;

constexpr std::uint16_t kTxtListTitle = 2031;
constexpr std::uint16_t kTxtSelect = 2776;
constexpr std::uint16_t kTxtBack = 2731;
constexpr std::uint16_t kTxtExit = 2746;
constexpr std::uint16_t kTxtNoMessages = 1057;
constexpr std::uint16_t kTxtLabelA = 2768;
constexpr std::uint16_t kTxtUseDetails = 1034;
constexpr std::uint16_t kTxtStop = 1729;
constexpr std::uint16_t kOptionsBack = 0x9052, kOptionsChosen = 0x9054;
constexpr std::uint16_t kReaderResult = 0x8848, kReaderPosition = 0x8845;
constexpr std::uint16_t kUddBack = 0x6126, kUddExit = 0x6127;

// One mark for each item of the reader's list, by item index. The array is shared by the whole
// program and filled anew on each reader start, so it describes the latest reader only.
CbReadMark g_marks[CB_READ_MARKS];

// Null until cb_read_state_new and again after cb_read_free. cb_read_event tests it once, and the
// handlers it calls rely on that.
CbBrowseState* B(App* a) { return a->browse; }

std::uint16_t TopicOf(const CbBrowseState* b, std::uint16_t message) {
    // For class 0 the two lists run in parallel: message i belongs to topic i. In the other kinds
    // all listed messages belong to the current topic. An index out of range gives 0, which is
    // also a real topic number.
    if (b->list_kind == CB_LIST_CLASS0) return message < b->topics.count ? b->topics.ids[message] : 0;
    return b->current_topic < b->topics.count ? b->topics.ids[b->current_topic] : 0;
}
std::uint16_t CurrentTopic(const CbBrowseState* b) { return TopicOf(b, b->current_message); }

void ClearMarks() {
    // Code -1 means that the item has no message; a real code is not negative here.
    for (CbReadMark& m : g_marks) m = CbReadMark{-1, 0};
}

void FreeReaderRequest(CbBrowseState* b) {
    // The request points into the item list, so both are dropped together.
    udd_item_list_free(b->item_list);
    b->item_list = nullptr;
    b->request = SmsreadListParams{};
}

// The message list of the current topic (for list kinds 0 and 1 without the
// messages read).
void Messages(CbBrowseState* b) {
    // Emptied first, so that a topic index out of range leaves no messages of the topic before.
    b->messages.count = 0;
    if (b->current_topic >= b->topics.count) return;
    cbmm_codes_list(b->topics.ids[b->current_topic], b->list_kind != CB_LIST_ALL, &b->messages);
}

// The topic list of the list kind.
void Topics(CbBrowseState* b) {
    b->topics.count = 0;
    cbmm_topics_list(b->list_kind != CB_LIST_ALL, &b->topics);
}

void ShowReadList(App* a);

// After a choice of the read list or the one topic: the index browser for
// topic 0 with its index message, else the reader.
void OpenTopic(App* a, std::uint8_t context) {
    CbBrowseState* b = B(a);
    Messages(b);
    const std::uint16_t topic = b->topics.ids[b->current_topic];
    bool index = false;
    if (topic == 0 && cb_index_valid(0, CB_INDEX_CODE)) {
        if (b->list_kind == CB_LIST_ALL) {
            // In the full list the index browser opens only when the index message is the topic's
            // sole message. If topic 0 holds another one as well, the reader shows them both. In
            // the unread list a valid index message is enough.
            index = b->messages.count == 1 && b->messages.ids[0] == CB_INDEX_CODE;
        } else {
            index = true;
        }
    }
    if (index) return cb_index_browse_start(a, context);
    // ReaderEnd later decides by this value whether going back leads to the list again.
    b->read_from = context == CB_INDEX_FROM_LIST ? CB_READ_FROM_LIST : CB_READ_FROM_OTHER;
    b->current_message = 0;
    cb_read_reader_start(a, 0);
}

void ShowReadList(App* a) {
    CbBrowseState* b = B(a);
    // The full list ends without a note when it is empty; the other kinds tell the user that there
    // are no messages.
    if (b->topics.count == 0) {
        if (b->list_kind != CB_LIST_ALL) cb_app_note(a, CB_NOTE_INFORMATION, kTxtNoMessages);
        return cb_read_end(a);
    }
    // The slots are overwritten below, so names left from an earlier showing are freed first.
    cb_read_list_texts_free(b);
    OptListDelegStart& r = a->options_request;
    r = OptListDelegStart{};
    r.title = TEXT_ID(kTxtListTitle);
    r.texts[0] = TEXT_ID(kTxtSelect);
    r.texts[1] = TEXT_ID(b->list_kind == CB_LIST_ALL ? kTxtBack : kTxtExit);
    // Topics beyond the option list's limit are not offered. An item number equals the topic
    // index, which OptionsDone relies on.
    const std::uint16_t n = b->topics.count < OPT_DELEG_ITEMS_MAX_COUNT ? b->topics.count : OPT_DELEG_ITEMS_MAX_COUNT;
    for (std::uint16_t i = 0; i < n; ++i) {
        // The browse state owns the name and the request only points to it, so the names have to
        // live until the list is answered.
        b->list_texts[i] = cb_topic_name(b->topics.ids[i]);
        r.items[i] = b->list_texts[i];
    }
    b->list_count = static_cast<std::uint8_t>(n);
    r.count = static_cast<std::uint8_t>(n);
    r.selected = static_cast<std::uint8_t>(b->current_topic < n ? b->current_topic : 0);
    b->options_kind = CB_OPTS_READ_LIST;
    if (!cb_app_options_start(a)) cb_read_end(a);
}

// The reader's options.
void ShowReaderOptions(App* a) {
    CbBrowseState* b = B(a);
    const std::uint16_t topic = CurrentTopic(b);
    // Stop is offered only for a subscribed topic that is not on the SIM. OptionsDone tests the
    // same flag before it takes item 1 as Stop.
    a->topic_subscribed = cb_topic_subscribed(topic) && !cbmm_sim_topic_has(topic) ? 1 : 0;
    OptListDelegStart& r = a->options_request;
    r = OptListDelegStart{};
    r.title = b->title;
    r.texts[0] = TEXT_ID(kTxtSelect);
    r.texts[1] = TEXT_ID(kTxtBack);
    r.items[0] = TEXT_ID(kTxtUseDetails);
    r.count = 1;
    if (a->topic_subscribed) {
        r.items[1] = TEXT_ID(kTxtStop);
        r.count = 2;
    }
    r.selected = 0;
    b->options_kind = CB_OPTS_READER;
    if (!cb_app_options_start(a)) cb_read_end(a);
}

void UseDetails(App* a, bool from_options) {
    CbBrowseState* b = B(a);
    // Remembers where the details were opened from, so that going back returns to the options or
    // to the reader.
    b->udd_from_options = from_options ? 1 : 0;
    const CbAppDelegates* d = cb_app_delegates();
    a->use_details = d && d->use_details ? d->use_details(0, a) : uddApplication_create(0, a);
    if (!a->use_details) {
        cb_app_log("no use details");
        // If the details cannot be created, the user lands where the request came from, with the
        // reader at its last position.
        return from_options ? ShowReaderOptions(a) : cb_read_reader_start(a, b->reader_position);
    }
    // The state is set before the start event, so that an answer arriving during the send already
    // finds it.
    cb_app_wait(a, CB_ST_USE_DETAILS);
    ooc_send1(a->use_details, UDD_START, 0);
}

// The reader's leave, or back by the context.
void ReaderEnd(App* a, bool leave) {
    CbBrowseState* b = B(a);
    FreeReaderRequest(b);
    // From the list, back shows the list again and only a leave ends the flow. From elsewhere both
    // end it, but back from class-0 pages first offers the notification for other unread messages.
    if (b->read_from == CB_READ_FROM_LIST) {
        if (leave) return cb_read_end(a);
        return cb_read_list_again(a);
    }
    if (b->read_from == CB_READ_FROM_CLASS0 && !leave && cbmm_unread_count(false)) cb_app_new_notification(a);
    cb_read_end(a);
}

// Stop receiving the current topic.
void StopTopic(App* a) {
    CbBrowseState* b = B(a);
    const std::uint16_t topic = CurrentTopic(b);
    CbTopicRecord record{};
    std::uint16_t index = CB_RECORD_NONE;
    // Only the selected mark is cleared; the record itself stays. A failed write is logged and the
    // flow goes on.
    if (cb_record_find(topic, &record, &index) && index != CB_RECORD_NONE) {
        record.selected = 0;
        if (!cb_topic_write(index, &record, 0)) cb_app_log("the topic could not be written");
    }
    // The network routing changes only if it covers this topic: in mode ON, or in index mode for
    // topic 0. In index mode nothing is then left to receive, hence CB_MODE_OFF.
    if (a->mode == CB_MODE_ON || (a->mode == CB_MODE_INDEX && topic == 0)) {
        // Set before the request, so that a completion reported at once is still recognised. The
        // options come back with CB_EV_ROUTING_DONE.
        b->waiting_routing = 1;
        cb_app_routing_update(a, a->mode == CB_MODE_ON ? CB_MODE_ON : CB_MODE_OFF, CB_CTX_STOP_TOPIC);
        return;
    }
    cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_STOPPED);
    ShowReaderOptions(a);
}

void OptionsDone(App* a, std::uint16_t how, std::uint8_t item) {
    CbBrowseState* b = B(a);
    switch (b->options_kind) {
    case CB_OPTS_READ_LIST:
        cb_read_list_texts_free(b);
        // The chosen item is checked against the topic list, because OpenTopic uses it as an index
        // without a test.
        if (how == kOptionsChosen && item < b->topics.count) {
            b->current_topic = item;
            return OpenTopic(a, CB_INDEX_FROM_LIST);
        }
        // Only going back returns to the menu, and only if the flow came from there; the exit key
        // ends without telling it.
        if (b->from_menu && how == kOptionsBack) cb_app_menu_notify(a, CB_ITEM_READ);
        return cb_read_end(a);
    case CB_OPTS_READER:
        if (how == kOptionsChosen) {
            if (item == 0) return UseDetails(a, true);
            if (item == 1 && a->topic_subscribed) return StopTopic(a);
            return ShowReaderOptions(a);
        }
        if (how == kOptionsBack) return cb_read_reader_start(a, b->reader_position);
        return ReaderEnd(a, true);
    default: return;
    }
}

void ReaderResult(App* a, OocWord x1) {
    CbBrowseState* b = B(a);
    std::uint8_t answer = 2;
    if (auto* r = ooc_as<SmsreadOutcome>(x1)) {
        answer = r->answer;
        // The outcome block is freed here once its answer has been copied out.
        udd_buf_free(r);
    }
    // Dismissed here, so that a new reader can start as soon as it is gone.
    if (a->reader) ooc_send0(a->reader, SMSREAD_END);
    a->reader = nullptr;
    switch (answer) {
    case SMSREAD_EXIT_A: return ShowReaderOptions(a);
    case SMSREAD_EXIT_NOTIFY:
    case SMSREAD_EXIT_C: return UseDetails(a, false);
    case SMSREAD_EXIT_BACK: return ReaderEnd(a, true);
    default: (void)b; return ReaderEnd(a, false);
    }
}

void ReaderPosition(App* a, OocWord x1) {
    CbBrowseState* b = B(a);
    const auto i = static_cast<std::uint16_t>(x1);
    // The position comes from the reader and indexes both the marks and item_message, so it has to
    // be inside both.
    if (i >= CB_READ_MARKS || i >= b->item_count) return;
    b->reader_position = static_cast<std::uint8_t>(i);
    // Item and message numbers can differ, since messages without pages get no item: if message 1
    // was skipped, item 1 is message 2.
    b->current_message = b->item_message[i];
    b->current_page = 0;
    // The shown flag keeps a message from being marked read again when the user scrolls back to
    // it.
    if (g_marks[i].code >= 0 && !g_marks[i].shown) {
        g_marks[i].shown = 1;
        cbmm_message_mark_read(TopicOf(b, b->item_message[i]), static_cast<std::uint16_t>(g_marks[i].code));
    }
}

}  // namespace

CbReadMark* cb_read_marks() { return g_marks; }

CbBrowseState* cb_read_state_new(cbApplication* a) {
    // A state that already exists is reused with its contents; only a new one is cleared.
    if (!a->browse) {
        a->browse = static_cast<CbBrowseState*>(os_block_alloc(sizeof(CbBrowseState)));
        if (a->browse) std::memset(static_cast<void*>(a->browse), 0, sizeof(CbBrowseState));
    }
    return a->browse;
}

void cb_read_list_texts_free(CbBrowseState* b) {
    for (ucs2_char*& t : b->list_texts) {
        if (t) os_block_dealloc(t);
        t = nullptr;
    }
    b->list_count = 0;
}

void* cb_read_reader_create(cbApplication* a) {
    const CbAppDelegates* d = cb_app_delegates();
    return d && d->reader ? d->reader(0, a) : smsreadApplication_create(0, a);
}

// Rebuilds title, item list and marks from the message list on each start, so coming back from the
// options or the use details needs only a position.
void cb_read_reader_start(cbApplication* a, std::uint8_t position) {
    CbBrowseState* b = B(a);
    FreeReaderRequest(b);
    ClearMarks();
    if (b->title) os_block_dealloc(b->title);
    b->title = cb_topic_label(CurrentTopic(b));
    b->item_list = udd_item_list_new(0);
    b->item_count = 0;
    for (std::uint16_t m = 0; m < b->messages.count && b->item_count < CB_TOPIC_LIST_MAX; ++m) {
        const std::uint16_t topic = TopicOf(b, m);
        const std::uint16_t code = b->messages.ids[m];
        // A message that has no stored pages any more is left out, while the message list itself
        // stays unchanged.
        if (!cbmm_message_page_count(topic, code)) continue;
        // Two lists of one entry each narrow the join to this single message, whichever list kind
        // is being read.
        CbTopicList one{1, {topic}};
        CbTopicList codes{1, {code}};
        CbReadingState s{&one, &codes, 0, 0, 0, 0};
        ucs2_char* text = cb_message_text_join(&s, false);
        static const ucs2_char kEmpty[] = {0};
        // A message whose text cannot be built still gets an item, which keeps the item numbers in
        // step with the marks and item_message.
        b->item_list = udd_item_list_add_text(b->item_list, text ? text : kEmpty, 1, 0);
        if (text) os_block_dealloc(text);
        g_marks[b->item_count] = CbReadMark{static_cast<std::int16_t>(code), 0};
        b->item_message[b->item_count] = static_cast<std::uint8_t>(m);
        ++b->item_count;
    }
    if (b->item_count == 0 || !b->item_list) {
        cb_app_log("no stored message to read");
        FreeReaderRequest(b);
        return ReaderEnd(a, true);
    }
    // There may be fewer items than when the position was noted: position 4 with 3 items starts at
    // item 2.
    std::uint8_t start = position < b->item_count ? position : static_cast<std::uint8_t>(b->item_count - 1);
    if (g_marks[start].code < 0) start = 0;
    b->reader_position = start;
    b->current_message = b->item_message[start];
    // The message shown first is read.
    g_marks[start].shown = 1;
    cbmm_message_mark_read(TopicOf(b, b->item_message[start]), static_cast<std::uint16_t>(g_marks[start].code));
    // The request lives in the browse state and not on the stack, because the reader is given its
    // address. FreeReaderRequest may run only when the reader is done with it.
    b->request = SmsreadListParams{0, 1, 1, start, 0, b->item_list, ooc_ptr(TEXT_ID(kTxtLabelA)),
                                   ooc_ptr(TEXT_ID(kTxtBack)), 0, ooc_ptr(b->title)};
    a->reader = cb_read_reader_create(a);
    if (!a->reader) {
        cb_app_log("no reader");
        FreeReaderRequest(b);
        return cb_read_end(a);
    }
    cb_app_wait(a, CB_ST_READER);
    ooc_send1(a->reader, SMSREAD_START_LIST, ooc_ptr(&b->request));
}

void cb_read_list_again(cbApplication* a) {
    CbBrowseState* b = B(a);
    // The topic number is saved before the lists are read again, since its index may mean another
    // topic afterwards.
    const std::uint16_t was = b->current_topic < b->topics.count ? b->topics.ids[b->current_topic] : 0;
    Topics(b);
    b->current_topic = 0;
    if (b->topics.count) {
        // Finds the first topic not below the old one, which takes ascending numbers for granted.
        // With 10, 50, 60 and 50 gone the selection moves to 60; with 60 gone the search runs off
        // the end and the last topic, 50, is taken.
        std::uint16_t i = 0;
        while (i < b->topics.count && b->topics.ids[i] < was) ++i;
        b->current_topic = i < b->topics.count ? i : static_cast<std::uint16_t>(b->topics.count - 1);
    }
    ShowReadList(a);
}

void cb_read_end(cbApplication* a) {
    // The browse state goes first, so neither the refresh nor the idle state meets leftovers of
    // this flow.
    cb_read_free(a);
    cb_app_refresh_notifications(a);
    cb_app_idle(a);
}

void cb_read_list_start(cbApplication* a) {
    CbBrowseState* b = cb_read_state_new(a);
    if (!b) {
        cb_app_menu_notify(a, CB_ITEM_READ);
        return cb_app_idle(a);
    }
    b->list_kind = CB_LIST_ALL;
    b->from_menu = 1;
    Topics(b);
    // The menu is told here, because ShowReadList ends silently for an empty full list.
    if (b->topics.count == 0) cb_app_menu_notify(a, CB_ITEM_READ);
    ShowReadList(a);
}

void cb_read_new_open(cbApplication* a) {
    a->new_shown = 0;
    cbmm_mark_unread_seen(0);
    CbBrowseState* b = cb_read_state_new(a);
    if (!b) return cb_app_idle(a);
    b->list_kind = CB_LIST_UNREAD;
    Topics(b);
    // A single topic needs no choice, so the list is skipped. No topic at all also goes to
    // ShowReadList, which shows the note.
    if (b->topics.count == 1) {
        b->current_topic = 0;
        return OpenTopic(a, CB_INDEX_FROM_TOPIC);
    }
    ShowReadList(a);
}

void cb_read_class0_open(cbApplication* a) {
    a->class0_shown = 0;
    cbmm_mark_unread_seen(1);
    cb_app_text_free(a->class0_note_text);
    CbBrowseState* b = cb_read_state_new(a);
    if (!b) return cb_app_idle(a);
    b->list_kind = CB_LIST_CLASS0;
    // Fills both lists in step, one topic for each message, so Messages must not run for this
    // kind: it would replace the message list with that of one topic.
    cbmm_class0_unread_list(&b->topics, &b->messages);
    // The class-0 pages may be gone by now; other unread messages then still get their
    // notification.
    if (b->topics.count == 0) {
        if (cbmm_unread_count(false)) cb_app_new_notification(a);
        return cb_read_end(a);
    }
    b->read_from = CB_READ_FROM_CLASS0;
    b->current_message = 0;
    cb_read_reader_start(a, 0);
}

void cb_read_index_start(cbApplication* a) {
    CbBrowseState* b = cb_read_state_new(a);
    if (!b) return cb_app_idle(a);
    b->list_kind = CB_LIST_ALL;
    if (cb_index_valid(0, CB_INDEX_CODE)) return cb_index_browse_start(a, CB_INDEX_FROM_ITEM);
    // With no valid index message, a topic list holding only topic 0 is made by hand, so that
    // Messages and the reader work as they do after a choice.
    b->topics.count = 1;
    b->topics.ids[0] = 0;
    b->current_topic = 0;
    Messages(b);
    b->read_from = CB_READ_FROM_OTHER;
    cb_read_reader_start(a, 0);
}

void cb_read_event(cbApplication* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    CbBrowseState* b = B(a);
    if (!b) return cb_app_idle(a);
    // The index browser sees events first; those it does not take go on to the switch below.
    if (b->index_running && cb_index_browse_event(a, event, x1, x2, x3)) return;
    switch (event) {
    case CB_EV_OPTIONS_DONE: return OptionsDone(a, static_cast<std::uint16_t>(x1), static_cast<std::uint8_t>(x2));
    case kReaderResult: return ReaderResult(a, x1);
    case kReaderPosition: return ReaderPosition(a, x1);
    case kUddBack:
        // Cleared before the next screen starts, so that cb_read_use_details_text no longer sends
        // to the finished instance.
        a->use_details = nullptr;
        if (b->udd_from_options) return ShowReaderOptions(a);
        return cb_read_reader_start(a, b->reader_position);
    case kUddExit:
        a->use_details = nullptr;
        return ReaderEnd(a, true);
    case CB_EV_ROUTING_DONE:
        // Routings also end for other reasons; only the one StopTopic asked for brings the options
        // back.
        if (!b->waiting_routing) return;
        b->waiting_routing = 0;
        return ShowReaderOptions(a);
    default: return;
    }
}

void cb_read_use_details_text(cbApplication* a) {
    CbBrowseState* b = B(a);
    if (!b || !a->use_details) return;
    const std::uint16_t topic = CurrentTopic(b);
    const std::uint16_t code = b->current_message < b->messages.count ? b->messages.ids[b->current_message] : 0;
    const std::uint8_t count = cbmm_message_page_count(topic, code);
    void* u = a->use_details;
    // The parts begin with the page being read and wrap round: with 3 pages and current page 1 the
    // order is 1, 2, 0. The test for 0 pages also avoids a division by zero.
    const std::uint8_t start = count ? static_cast<std::uint8_t>(b->current_page % count) : 0;
    // Starting at page 0, or having no pages, puts one extra part end in front of the texts.
    if (start == 0) ooc_send0(u, UDD_PART_END);
    for (std::uint8_t k = 0; k < count; ++k) {
        const auto p = static_cast<std::uint8_t>((start + k) % count);
        ucs2_char* text = cb_page_read_text(topic, code, p, false);
        if (text) {
            ooc_send1(u, UDD_TEXT_PART, ooc_ptr(text_get(text, text_current_language)));
            os_block_dealloc(text);
        } else {
            // A page without text still sends its part end, so it keeps its place in the sequence.
            ooc_send0(u, UDD_PART_END);
        }
    }
    ooc_send0(u, UDD_PART_END);
    ooc_send0(u, UDD_TEXT_END);
}

void cb_read_free(cbApplication* a) {
    // Runs before the null test, so the index browser is released even when there is no browse
    // state, and while an existing one is still valid.
    cb_index_browse_free(a);
    CbBrowseState* b = a->browse;
    if (!b) return;
    FreeReaderRequest(b);
    cb_read_list_texts_free(b);
    if (b->title) os_block_dealloc(b->title);
    os_block_dealloc(b);
    a->browse = nullptr;
}
