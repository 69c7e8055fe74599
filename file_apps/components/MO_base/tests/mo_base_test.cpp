// The media object base: clients and attribute notifications, properties
// and their defaults, verbs, details (sizes, folders, dates), deletion with
// the details dialog open, the file details dialog the details verb opens,
// the locked context, and the detail texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FileDialogs.h"
#include "MO_base.h"
#include "fs.h"
#include "host/fatal.h"
#include "l_gdi_context.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ram_source.h"
#include "ime.h"
#include <algorithm>
#include "ppm_writer.h"
#include "text.h"
#include "texts_en.h"
#include "time_text.h"

namespace {

// SetUp builds the text record for this number and sets text_current_language to it; the two must
// stay equal for the texts of the record to be the ones looked up.
constexpr std::uint8_t kEnglish = 35;

// Copies up to the zero unit and frees nothing, so it also suits texts that belong to someone
// else. Null gives an empty string.
std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

// For texts that are the caller's, such as those of mo_size_text: the copy is made before the
// block is given back. Null is not freed and reads as empty, so a missing text fails the
// comparison instead of crashing the test.
std::u16string TakeText(ucs2_char* s) {
    std::u16string out = Text(s);
    if (s) os_block_dealloc(s);
    return out;
}

// An object that records what it gets.
struct Heard {
    std::uint16_t event;
    OocWord a1, a2, a3;
};
// The class pointer comes first, where the object framework expects it. That lets the fixture
// build client_ as a plain member by filling in cls, without ooc_new. heard must point to a live
// vector before a message reaches Hear, which uses it unchecked.
struct Listener {
    const OocClass* cls;
    std::vector<Heard>* heard;
};
OocWord Hear(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<Listener*>(o)->heard->push_back({id, a1, a2, a3});
    return 0;
}
// The OOC_DEFAULT entry brings events without an entry of their own to Hear, so the tests see the
// raw id and arguments. The count of 1 in the class leaves out the closing zero entry.
const OocEvent kHearEvents[] = {{OOC_DEFAULT, Hear}, {0, nullptr}};
const OocClass Listener_Class = {&Listener_Class, &Object_Class, kHearEvents, 1, sizeof(Listener), "Listener"};

// A subclass that counts its finalisations, as the real ones chain.
int g_finalised = 0;
OocWord CountFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kCountEvents[] = {{OOC_FINALIZE, CountFinalise}, {0, nullptr}};
const OocClass Counted_Class = {&Counted_Class, &MediaObject_Class, kCountEvents, 1, sizeof(MediaObject),
                                "Counted Media Object"};
// Counts first, then passes the event on to the media object class. Without the super call the
// source, the property list and the attachment to a lock would stay behind, and the ownership
// tests would fail.
OocWord CountFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ++g_finalised;
    return ooc_send_super(&Counted_Class, o, id, a1, a2, a3);
}

// The details dialog the verb opens: a listener.
std::vector<Heard>* g_dialog_heard = nullptr;
void* g_dialog = nullptr;
// Stands in for the details dialog without answering anything by itself, so the test plays the
// dialog's part by sending MO_DETAILS_RESULT. g_dialog_heard must be set before the verb runs. The
// caller deletes g_dialog, as the media object does not.
void* MakeDialog(void*) {
    auto* l = static_cast<Listener*>(ooc_new(&Listener_Class, nullptr, 0, 0));
    l->heard = g_dialog_heard;
    g_dialog = l;
    return l;
}

class MediaObjectBase : public ::testing::Test {
protected:
    // The block pools and heaps come first because the later steps and the tests allocate from
    // them. A test may call this again after changing english_: the record is then rebuilt and
    // registered anew.
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        // The record takes the texts from index kCommonCount on, while english_ is indexed by the
        // full text id. A change to a text below that index would not reach the record.
        record_ = ppmgen::text_record(kEnglish,
                                      std::vector<std::u16string>(english_.begin() + ppmgen::kCommonCount,
                                                                  english_.end()),
                                      {}, ppmgen::default_code_table());
        // list_ points into the storage of record_, so it has to be set again after each
        // assignment to record_.
        list_[0] = record_.data();
        text_records_use_for_test(list_, 1);
        text_code_table_set_for_test(nullptr);
        text_current_language = kEnglish;
        // client_ is a member and not an allocated object, so it must not be sent OOC_DELETE.
        client_.cls = &Listener_Class;
        client_.heard = &heard_;
        g_finalised = 0;
        // The report count runs on across tests; the value kept here lets Asserts() give the
        // reports of the current test alone.
        asserts_ = host::assert_report_count();
    }
    void TearDown() override {
        // The registered list points into record_, which goes with the fixture, so it is withdrawn
        // before that.
        text_records_use_for_test(nullptr, 0);
        // The program's own details dialog again (the file dialogs' stand-in
        // installs it).
        mo_details_dialog_factory_set(FileDetailsDelegApplication_create);
        file_dialogs_standin_reset();
    }

    // Makes the counting subclass, so that g_finalised shows each deletion. A source given here
    // passes to the object, which deletes it; the test must not delete it as well.
    MediaObject* Make(CM_Source* source = nullptr, OocWord type = 2) {
        return static_cast<MediaObject*>(ooc_new(&Counted_Class, nullptr, ooc_ptr(source), type));
    }
    unsigned long Asserts() const { return host::assert_report_count() - asserts_; }

    std::vector<std::u16string> english_ = ppmgen::english_texts();
    ppmgen::Bytes record_;
    const std::uint8_t* list_[1] = {};
    std::vector<Heard> heard_;
    Listener client_{};
    unsigned long asserts_ = 0;
};

// The unit changes at 0x100000 bytes and the value is rounded up: 102 bytes are 0.996 tenths of a
// kB and show as 0.1, 103 are 1.006 tenths and show as 0.2. One byte below the change still counts
// in kB and gives 1024.0. 410 MB is the first whole MB count whose byte count times ten no longer
// fits 32 bits, so that case and the last one catch an overflow in the rounding.
TEST_F(MediaObjectBase, SizeTextsRoundUpToATenthOfTheirUnit) {
    const struct {
        std::uint32_t bytes;
        const char16_t* text;
    } cases[] = {
        {0, u"0.0 kB"},         {1, u"0.1 kB"},        {102, u"0.1 kB"},         {103, u"0.2 kB"},
        {1024, u"1.0 kB"},      {0xFFFFF, u"1024.0 kB"}, {0x100000, u"1.0 MB"}, {0x100001, u"1.1 MB"},
        {0x280000, u"2.5 MB"},  {0x19A00000, u"410.0 MB"}, {0xFFFFFFFF, u"4096.0 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(TakeText(mo_size_text(c.bytes)), c.text) << c.bytes;
}

TEST_F(MediaObjectBase, SizeTextsTakeTheLanguagesSeparator) {
    english_[MO_TEXT_DECIMAL_SEPARATOR] = u",";
    // The record built before the test still holds the old separator. Running SetUp again builds a
    // new one from the changed english_.
    SetUp();
    EXPECT_EQ(TakeText(mo_size_text(1536)), u"1,5 kB");
}

// Each side is checked by itself: 9998 is the largest that gives a text, and one side of 9999 is
// enough for null. Zero is an ordinary size here and gives a text.
TEST_F(MediaObjectBase, ResolutionTextsStopBelow9999) {
    EXPECT_EQ(TakeText(mo_resolution_text(9998, 9998)), u"9998 x 9998");
    EXPECT_EQ(mo_resolution_text(9999, 1), nullptr);
    EXPECT_EQ(mo_resolution_text(1, 9999), nullptr);
    EXPECT_EQ(TakeText(mo_resolution_text(0, 0)), u"0 x 0");
}

TEST_F(MediaObjectBase, StatusClassesAndKindTexts) {
    const std::pair<std::uint32_t, int> classes[] = {{0, 2},  {1, 1},  {2, 2},  {3, 2},  {5, 2},  {6, 3},
                                                     {7, 2},  {8, 3},  {9, 3},  {10, 3}, {11, 2}, {12, 2},
                                                     {13, 1}, {14, 3}, {131, 3}};
    // The value 131 lies far beyond the small codes and falls into class 3 like 14, so a large
    // status is sorted too and not refused.
    for (const auto& [status, cls] : classes) EXPECT_EQ(mo_decode_status_class(status), cls) << status;
    // Kinds 0 and 4 have texts and 5 has none. The results are text ids, so they are compared as
    // pointers and not freed.
    EXPECT_EQ(mo_image_kind_text(0), TEXT_ID(0x24E));
    EXPECT_EQ(mo_image_kind_text(4), TEXT_ID(0x260));
    EXPECT_EQ(mo_image_kind_text(5), nullptr);
}

// Half of what is left over, rounded down: (40 - 20) / 2 = 10, and (41 - 20) / 2 = 10 as well. For
// 41 units in an area of 40 the difference is negative and the offset stays 0, so the icon starts
// inside the area.
TEST_F(MediaObjectBase, AnIconLargerThanTheAreaSitsAtOffsetZero) {
    EXPECT_EQ(mo_icon_offset(40, 20), 10);
    EXPECT_EQ(mo_icon_offset(40, 40), 0);
    EXPECT_EQ(mo_icon_offset(40, 41), 0);
    EXPECT_EQ(mo_icon_offset(41, 20), 10);
}

TEST_F(MediaObjectBase, ConstructionSetsTheFieldsAndDefaultProperties) {
    MediaObject* m = Make(nullptr, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type_code, 2);
    // The count is 1 before MO_GET_VERBS has been sent; a later query replaces it, as the mode 3
    // test shows.
    EXPECT_EQ(m->verb_count, 1);
    EXPECT_EQ(m->detail_count, 0);
    EXPECT_EQ(m->subclass_word[1], 1);
    EXPECT_EQ(m->cl.app_index, MO_NOT_REGISTERED);
    EXPECT_EQ(m->gc.clip_width, 0);
    EXPECT_EQ(m->gc.bg, gdi_rgb_to_color(gdi_lcd_disp.type, 255, 255, 255));
    // Read before a property has been set, so these are the built-in values: most are 0 or -1,
    // while tags 5 and 6 give 3 and 37 gives 1. Tag 38 lies past MO_PROPERTY_LAST_DEFAULT and
    // reads 0.
    const std::pair<OocWord, OocWord> defaults[] = {{1, 0},  {5, 3},  {6, 3},  {8, 0},  {9, -1}, {11, -1}, {12, 0},
                                                    {13, -1}, {14, 0}, {27, -1}, {28, 0}, {36, 0}, {37, 1},  {38, 0}};
    for (const auto& [tag, value] : defaults) EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, tag), value) << tag;
    EXPECT_NE(ooc_send2(m, MO_SET_PROPERTY, 9, 7), 0);
    EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 9), 7);
    // The pairs are applied in order, so the second value for tag 5 replaces the first and 2
    // remains. The pair with tag 0 ends the array and is not stored.
    const MO_PROPERTY pairs[] = {{5, 1}, {38, 4}, {5, 2}, {0, 0}};
    ooc_send1(m, MO_SET_PROPERTIES, ooc_ptr(pairs));
    EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 5), 2);
    EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 38), 4);
    // A null array is reported with one assert and the object stays usable.
    ooc_send1(m, MO_SET_PROPERTIES, 0);
    EXPECT_EQ(Asserts(), 1u);
    ooc_send0(m, OOC_DELETE);
    EXPECT_EQ(g_finalised, 1);
}

TEST_F(MediaObjectBase, AClientHearsTheAttributesWhenAddedAndOnEachChange) {
    MediaObject* m = Make();
    // Attributes set without a client are still stored; MO_ADD_CLIENT reports them below as 33 and
    // 1.
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_3, 33);  // no client yet: nothing heard
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_4, 1);
    EXPECT_TRUE(heard_.empty());
    // A new client is told the present state at once, four notes in the order of their ids, so it
    // need not ask for what it missed.
    ooc_send1(m, MO_ADD_CLIENT, ooc_ptr(&client_));
    ASSERT_EQ(heard_.size(), 4u);
    const OocWord want[4][3] = {{0x24, 1, 0}, {0x25, 33, 0}, {0x26, 0, 0}, {0x27, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(heard_[i].event, MO_NOTIFY);
        EXPECT_EQ(heard_[i].a1, want[i][0]) << i;
        EXPECT_EQ(heard_[i].a2, want[i][1]) << i;
        // The third argument is compared for two of the notes. For 0x27 it is 1 while the object
        // is not running and 0 after the attribute was set to 1.
        if (want[i][0] == 0x24 || want[i][0] == 0x27) EXPECT_EQ(heard_[i].a3, want[i][2]) << i;
    }
    heard_.clear();
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_RUNNING, 1);
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_5, 55);
    // Stopping goes through the same note as setting attribute 2: the client hears 0x27 with 0,
    // and running is cleared.
    ooc_send0(m, MO_STOP);
    // With no text given, the object picks one by the type: type 2 brings text id 0x3B3. The type
    // itself arrives as the third argument.
    ooc_send2(m, MO_REPORT_TEXT, 2, 0);
    ooc_send2(m, MO_REPORT_TEXT, 4, 0);
    ASSERT_EQ(heard_.size(), 5u);
    EXPECT_EQ(heard_[0].a1, 0x27);
    EXPECT_EQ(heard_[0].a2, 1);
    EXPECT_EQ(heard_[0].a3, 0);
    EXPECT_EQ(heard_[1].a1, 0x26);
    EXPECT_EQ(heard_[1].a2, 55);
    EXPECT_EQ(heard_[2].a1, 0x27);
    EXPECT_EQ(heard_[2].a2, 0);
    EXPECT_EQ(m->running, 0);
    EXPECT_EQ(heard_[3].a1, 0x2C);
    EXPECT_EQ(heard_[3].a2, ooc_ptr(TEXT_ID(0x3B3)));
    EXPECT_EQ(heard_[3].a3, 2);
    EXPECT_EQ(heard_[4].a2, 0);  // type 4 has no text of its own
    // Attribute 3 carries a status text: the whole pointer reaches the client.
    heard_.clear();
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_3, ooc_ptr(TEXT_ID(0x3B3)));
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].a2, ooc_ptr(TEXT_ID(0x3B3)));
    EXPECT_EQ(m->attr3, static_cast<std::intptr_t>(ooc_ptr(TEXT_ID(0x3B3))));
    // Has the same class and the same record vector as client_ but another address. Removal goes
    // by the address: this one is refused with an assert and the real client stays.
    Listener other{&Listener_Class, &heard_};
    ooc_send1(m, MO_REMOVE_CLIENT, ooc_ptr(&other));
    EXPECT_EQ(Asserts(), 1u);
    EXPECT_EQ(m->client, &client_);
    ooc_send1(m, MO_REMOVE_CLIENT, ooc_ptr(&client_));
    EXPECT_EQ(m->client, nullptr);
    // A null client is reported with an assert as well, the second of this test.
    ooc_send1(m, MO_ADD_CLIENT, 0);
    EXPECT_EQ(Asserts(), 2u);
    ooc_send0(m, OOC_DELETE);
}

TEST_F(MediaObjectBase, VerbsInMode3AreNone) {
    MediaObject* m = Make();
    // Starts as a non-null value so that the null checked below must have been written by the
    // call.
    MO_VERB* verbs = reinterpret_cast<MO_VERB*>(1);
    EXPECT_EQ(ooc_send2(m, MO_GET_VERBS, ooc_ptr(&verbs), 3), 0);
    EXPECT_EQ(verbs, nullptr);
    EXPECT_EQ(m->verb_count, 0);
    EXPECT_EQ(ooc_send2(m, MO_GET_VERBS, ooc_ptr(&verbs), 0), 1);
    ASSERT_NE(verbs, nullptr);
    EXPECT_EQ(verbs[0].verb, MO_VERB_DETAILS);
    EXPECT_EQ(verbs[0].label, 0x238u);
    // The verb list is a new block for each query that returns verbs, and the caller gives it
    // back.
    os_block_dealloc(verbs);
    ooc_send0(m, OOC_DELETE);
}

TEST_F(MediaObjectBase, DeletingWithTheDetailsDialogOpenWaitsForItsEnd) {
    std::vector<Heard> dialog_heard;
    g_dialog_heard = &dialog_heard;
    mo_details_dialog_factory_set(MakeDialog);
    MediaObject* m = Make();
    // client_ was not added with MO_ADD_CLIENT. It hears the outcome because the first argument
    // makes it the verb's requester.
    ooc_send2(m, MO_DO_VERB, ooc_ptr(&client_), MO_VERB_DETAILS);
    ASSERT_EQ(dialog_heard.size(), 1u);
    EXPECT_EQ(dialog_heard[0].event, MO_DETAILS_REQUEST);
    // The request carries a block of one word, the media object the dialog is to ask for its
    // details. The block becomes the dialog's, so the test frees it in the dialog's place.
    auto* block = reinterpret_cast<void**>(dialog_heard[0].a1);
    EXPECT_EQ(*block, m);
    os_block_dealloc(block);  // the dialog's
    EXPECT_EQ(m->details_dialog, g_dialog);

    // A nonzero result is handed to the requester as the note's value. The dialog still counts as
    // open after it, which the deletion below relies on.
    ooc_send1(m, MO_DETAILS_RESULT, 2);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0].a1, MO_NOTE_DETAILS);
    EXPECT_EQ(heard_[0].a2, 2);

    // With the dialog open, OOC_DELETE just asks it to close. m must stay valid here, because the
    // dialog still has to report its end to it.
    ooc_send0(m, OOC_DELETE);
    EXPECT_EQ(g_finalised, 0);
    ASSERT_EQ(dialog_heard.size(), 2u);
    EXPECT_EQ(dialog_heard[1].event, MO_DIALOG_CLOSE);
    // Result 0 carries out the deletion that was put off. m is gone after this line.
    ooc_send1(m, MO_DETAILS_RESULT, 0);  // the dialog has ended
    EXPECT_EQ(g_finalised, 1);
    // The listener does not delete itself when told to close, so the test does it.
    ooc_send0(g_dialog, OOC_DELETE);

    MediaObject* other = Make();
    // A verb the base does not know is reported with an assert and opens no dialog, so this object
    // is deleted at once.
    ooc_send2(other, MO_DO_VERB, ooc_ptr(&client_), 2);
    EXPECT_EQ(Asserts(), 1u);
    EXPECT_EQ(other->details_dialog, nullptr);
    ooc_send0(other, OOC_DELETE);
    EXPECT_EQ(g_finalised, 2);
}

TEST_F(MediaObjectBase, TheLockedContextIsAttachedAndGivesTheSurface) {
    int owner = 0;
    auto* lock = static_cast<LockGDIContext*>(ooc_new(&LockGDIContext_Class, nullptr, ooc_ptr(&owner), 0xFF));
    ASSERT_NE(lock, nullptr);
    const LGC_AREA area{0, 0, 16, 8};
    ooc_send1(lock, LGC_SET_AREA, ooc_ptr(&area));
    // The references are compared with this starting count, so the test does not depend on how
    // many the creation itself takes.
    const std::uint8_t refs = lock->refs;
    MediaObject* m = Make();
    // The surface is a buffer of the attached lock, so asking for it before a context is set gives
    // an assert and nothing else. MO_ATTR_CONTEXT has to come first.
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_SURFACE, 1);  // no context yet
    EXPECT_EQ(Asserts(), 1u);
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(lock));
    EXPECT_EQ(lock->refs, refs + 1);
    // Setting the same context again must not add a reference: the object detaches once when it is
    // deleted, and a second reference would keep the lock alive.
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(lock));  // the same: nothing
    EXPECT_EQ(lock->refs, refs + 1);
    // The buffer takes the size of the lock's area, here 16 x 8, so LGC_SET_AREA had to be sent
    // before.
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_SURFACE, 1);
    ASSERT_NE(m->surface, nullptr);
    EXPECT_EQ(m->surface->width, 16);
    EXPECT_EQ(m->surface->height, 8);
    EXPECT_EQ(lock->buffer_count, 1);
    GDI_CONTEXT given = gdi_default_context;
    given.clip_width = 5;
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_GDI_CONTEXT, ooc_ptr(&given));
    EXPECT_EQ(m->gc.clip_width, 5);
    // The object gives its buffer back and then its reference. After that the lock is as it was
    // before the object came, and the owner can detach.
    ooc_send0(m, OOC_DELETE);  // releases the buffers, detaches
    EXPECT_EQ(lock->buffer_count, 0);
    EXPECT_EQ(lock->refs, refs);
    ooc_send1(lock, LGC_DETACH, ooc_ptr(&owner));
}

TEST_F(MediaObjectBase, TheObjectOwnsItsSource) {
    const CM_SourceId id{7, 0xFFFF};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    ASSERT_NE(s, nullptr);
    MediaObject* m = Make(s);
    EXPECT_EQ(m->source, s);
    ooc_send0(m, OOC_DELETE);
    // Asks the block pool about the address and does not read the source, which has been freed by
    // now.
    EXPECT_FALSE(os_block_live(s));
}

// ---- Details over the file services ----

class MediaObjectDetails : public MediaObjectBase {
protected:
    // The base comes first because the file services need the block pools and heaps; the file
    // system comes last because it works on the storage that pmm_init brings up. TearDown goes the
    // opposite way.
    void SetUp() override {
        MediaObjectBase::SetUp();
        pmm_init();
        fs_content_preload();
    }
    void TearDown() override {
        fs_stop();
        pmm_stop();
        MediaObjectBase::TearDown();
    }
    // Makes a folder or a file filled with 0x5A. The name must fit e.name with a closing zero,
    // which the zero-filled entry supplies. The size is not used for a folder, and an empty file
    // passes null as its data.
    fs_id Create(fs_id folder, const char* name, std::uint32_t type, std::uint32_t size) {
        fs_entry e{};
        for (unsigned i = 0; name[i]; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = type;
        fs_id id = FS_NO_FILE;
        std::vector<std::uint8_t> data(size, 0x5A);
        const std::uint8_t r = type == FS_TYPE_FOLDER ? fs_folder_create(&id, folder, &e)
                                                      : fs_file_create(&id, folder, &e, size, size ? data.data() : nullptr);
        EXPECT_EQ(r, FS_OK) << name;
        return id;
    }
    // The four values of the object's details over a file source of `id`.
    std::vector<std::u16string> Details(fs_id id, std::uint32_t length) {
        // The path from a file to its details: a source for the id goes to a new object, the
        // object returns the list, and the values are copied out before the object is deleted.
        const CM_SourceId sid{id, 1};
        CM_Source* s = CM_Source_New(nullptr, 0, &sid);
        // An unknown length is not set on the source at all, so the object has to find the size by
        // itself or show none.
        if (length != CM_SOURCE_UNKNOWN) CM_Source_SetLength(s, length);
        MediaObject* m = Make(s);
        MO_DETAIL* list = nullptr;
        EXPECT_EQ(ooc_send1(m, MO_GET_DETAILS, ooc_ptr(&list)), 4);
        EXPECT_EQ(m->detail_count, 4);
        std::vector<std::u16string> out;
        if (list) {
            const std::uintptr_t labels[] = {0x24C, 0x25E, 0x248, 0x25F};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(list[i].label, labels[i]);
                // Each value is a block of its own and is freed before the list that points to it.
                // A null value becomes "(none)", which keeps it apart from an empty text.
                out.push_back(list[i].value ? TakeText(list[i].value) : u"(none)");
            }
            os_block_dealloc(list);
        }
        ooc_send0(m, OOC_DELETE);
        return out;
    }
    // Constructed with the fixture, so before SetUp starts the storage, and destroyed after
    // TearDown has stopped it.
    PmmTestFolder folder_;
};

TEST_F(MediaObjectDetails, AFileShowsItsNameSizeDateAndTime) {
    const fs_id f = Create(FS_RECEIVED, "beach.png", FS_TYPE_IMAGE, 2048);
    void* block = nullptr;
    std::uint32_t size = 0;
    // The test gave no date or time when it made the file, so it reads the stored entry and forms
    // the expected texts from that.
    ASSERT_EQ(fs_record_read(f, FS_RECORD_ENTRY, &block, &size), FS_OK);
    const fs_entry e = *static_cast<fs_entry*>(block);
    fs_free(block);
    const auto d = Details(f, 2048);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], u"beach.png");
    EXPECT_EQ(d[1], u"2.0 kB");
    std::uint8_t format[3] = {1, 3, 3};
    time_format_setting_read(format);
    // The year is in the upper 16 bits. When it is zero the whole date counts as missing, the same
    // rule as in mo_detail_date.
    const std::uint32_t date = (e.date >> 16) == 0 ? 0xFFFFFFFFu : e.date;
    EXPECT_EQ(d[2], TakeText(date_text_format(date, nullptr, format[1], format[2])));
    EXPECT_EQ(d[3], TakeText(time_text_format(e.time, nullptr, format[0], true, true)));
}

TEST_F(MediaObjectDetails, AFolderShowsTheSizeOfItsWholeTree) {
    const fs_id top = Create(FS_RECEIVED, "trip", FS_TYPE_FOLDER, 0);
    Create(top, "a", FS_TYPE_IMAGE, 1000);
    const fs_id sub = Create(top, "more", FS_TYPE_FOLDER, 0);
    Create(sub, "b", FS_TYPE_IMAGE, 1048);
    // The total is 1000 + 1048 = 2048 bytes, shown as 2.0 kB. The files directly in the folder
    // alone would give 1.0 kB, so the result proves that the subfolder was counted.
    const auto d = Details(top, CM_SOURCE_UNKNOWN);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], u"trip");
    EXPECT_EQ(d[1], u"2.0 kB");
    // A file of unknown length is no folder: no size.
    const fs_id file = Create(FS_RECEIVED, "c", FS_TYPE_IMAGE, 10);
    EXPECT_EQ(Details(file, CM_SOURCE_UNKNOWN)[1], u"(none)");
}

// The details verb opens the program's file details dialog, which asks the
// object for its details and reports back; the object hears its result.
TEST_F(MediaObjectDetails, TheDetailsVerbOpensTheFileDetailsDialog) {
    const fs_id f = Create(FS_RECEIVED, "beach.png", FS_TYPE_IMAGE, 2048);
    // Clears what was heard before, so notes() reports on the latest opening and not on those
    // before it.
    const auto open = [&](MediaObject* m) {
        heard_.clear();
        EXPECT_EQ(ooc_send2(m, MO_DO_VERB, ooc_ptr(&client_), MO_VERB_DETAILS), 0);
    };
    const auto notes = [&] {
        std::vector<OocWord> out;
        for (const Heard& h : heard_) {
            if (h.event == MO_NOTIFY && h.a1 == MO_NOTE_DETAILS) out.push_back(h.a2);
        }
        return out;
    };
    const auto file_object = [&] {
        const CM_SourceId sid{f, 1};
        CM_Source* s = CM_Source_New(nullptr, 0, &sid);
        CM_Source_SetLength(s, 2048);
        return Make(s);
    };
    // The dialog's answer and what the verb's requester hears of it; 0: the
    // dialog ends without a result of its own.
    const struct {
        std::uint32_t code;
        std::vector<OocWord> heard;
    } cases[] = {{FILE_DETAILS_CONFIRMED, {1}}, {FILE_DETAILS_BACK, {2}}, {FILE_DETAILS_EXIT, {1}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        file_dialogs_standin_reset();
        // The answer is queued before the verb runs, so the dialog opens, asks for the details,
        // answers and ends within MO_DO_VERB. That is why details_dialog is null again right after
        // open.
        file_details_standin_queue(c.code);
        MediaObject* m = file_object();
        open(m);
        EXPECT_EQ(notes(), c.heard);
        EXPECT_EQ(m->details_dialog, nullptr);
        EXPECT_FALSE(file_details_standin_running());
        EXPECT_EQ(file_dialogs_standin_live(), 0u);
        const auto requests = file_details_standin_requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].object, m);
        EXPECT_EQ(requests[0].count, 4u);
        ASSERT_EQ(requests[0].details.size(), 4u);
        EXPECT_EQ(requests[0].details[0].label, 0x24Cu);
        EXPECT_EQ(requests[0].details[0].value, u"beach.png");
        EXPECT_EQ(requests[0].details[1].label, 0x25Eu);
        EXPECT_EQ(requests[0].details[1].value, u"2.0 kB");
        EXPECT_TRUE(requests[0].details[2].has_value);
        EXPECT_TRUE(requests[0].details[3].has_value);
        ooc_send0(m, OOC_DELETE);
    }
    // One object for each of the four cases. The counts further down build on this one.
    EXPECT_EQ(g_finalised, 4);

    // Without an answer the dialog stays open until it gives one.
    file_dialogs_standin_reset();
    MediaObject* m = file_object();
    open(m);
    EXPECT_TRUE(file_details_standin_running());
    EXPECT_NE(m->details_dialog, nullptr);
    EXPECT_TRUE(notes().empty());
    EXPECT_TRUE(file_details_standin_answer(FILE_DETAILS_BACK));
    EXPECT_EQ(notes(), std::vector<OocWord>{2});
    EXPECT_EQ(m->details_dialog, nullptr);
    // The dialog has ended, so a second answer finds nothing to take it.
    EXPECT_FALSE(file_details_standin_answer(FILE_DETAILS_BACK));

    // Deleting the object while the dialog is open ends the dialog first;
    // the object is freed once, after it.
    open(m);
    ASSERT_TRUE(file_details_standin_running());
    // This dialog closes as soon as it is asked, so the deletion is finished when the call
    // returns. The requester gets no note, because no result was chosen.
    ooc_send0(m, OOC_DELETE);
    EXPECT_EQ(g_finalised, 5);
    EXPECT_FALSE(file_details_standin_running());
    EXPECT_EQ(file_dialogs_standin_live(), 0u);
    EXPECT_TRUE(notes().empty());

    // An object without a source has no details list: the dialog hears the
    // count alone.
    file_dialogs_standin_reset();
    file_details_standin_queue(FILE_DETAILS_BACK);
    MediaObject* bare = Make();
    open(bare);
    const auto requests = file_details_standin_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].count, 4u);
    EXPECT_FALSE(requests[0].has_list);
    EXPECT_TRUE(requests[0].details.empty());
    ooc_send0(bare, OOC_DELETE);
    EXPECT_EQ(g_finalised, 6);
}

TEST_F(MediaObjectBase, AFileWithoutADateShowsTheNoDateValue) {
    EXPECT_EQ(mo_detail_date(0x00000000u), 0xFFFFFFFFu);
    // The bytes are year, month and day from the top: here year 0, month 1, day 12. The last value
    // below is 2011, month 12, day 31, and passes unchanged, as does year 1.
    EXPECT_EQ(mo_detail_date(0x0000010Cu), 0xFFFFFFFFu);  // a month and day but no year
    EXPECT_EQ(mo_detail_date(0x00010101u), 0x00010101u);
    EXPECT_EQ(mo_detail_date(0x07DB0C1Fu), 0x07DB0C1Fu);
}

TEST_F(MediaObjectDetails, ASourceWithoutAnEntryShowsItsSizeOnly) {
    // A source that names no file: no name, no date, no time, the size only.
    const CM_SourceId sid{0x0FFFFFFE, 1};
    CM_Source* s = CM_Source_New(nullptr, 0, &sid);
    // Zero is a known length and gives 0.0 kB; it is not the same as CM_SOURCE_UNKNOWN, for which
    // no size is shown.
    CM_Source_SetLength(s, 0);
    MediaObject* m = Make(s);
    MO_DETAIL* list = nullptr;
    ooc_send1(m, MO_GET_DETAILS, ooc_ptr(&list));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].value, nullptr);
    EXPECT_EQ(TakeText(list[1].value), u"0.0 kB");
    EXPECT_EQ(list[2].value, nullptr);
    EXPECT_EQ(list[3].value, nullptr);
    os_block_dealloc(list);
    ooc_send0(m, OOC_DELETE);
    // Without a source there is no list.
    MediaObject* bare = Make();
    list = reinterpret_cast<MO_DETAIL*>(1);
    // The count is 4 although there is no list, so a caller has to test the pointer and not the
    // count before it reads an entry.
    EXPECT_EQ(ooc_send1(bare, MO_GET_DETAILS, ooc_ptr(&list)), 4);
    EXPECT_EQ(list, nullptr);
    ooc_send0(bare, OOC_DELETE);
}

}  // namespace

namespace {

// ---- The image type probe over in-memory sources ----

class ImageTypeProbe : public MediaObjectBase {
protected:
    // The probe's answer for the bytes, the source unread afterwards.
    std::uint32_t Probe(const std::vector<std::uint8_t>& bytes, std::uint32_t hint_class = 0) {
        // The descriptor gets no release function because the bytes belong to the caller, who must
        // keep them until the source is deleted.
        RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr);
        EXPECT_NE(d, nullptr);
        // A fatal gtest assertion cannot be used in a function that returns a value, so the
        // failure is recorded above and 0xDEAD, which no test here expects, is returned.
        if (!d) return 0xDEAD;
        CM_Source* s = CM_Source_Create(&d->id);
        EXPECT_NE(s, nullptr);
        if (!s) return 0xDEAD;
        // Request 7 gives the source its content class. With 0 nothing is posted and the bytes
        // decide.
        if (hint_class) CM_Source_PostRequest(s, 7, hint_class);
        const std::uint32_t type = mo_image_type_probe(s);
        std::uint8_t first = 0;
        if (!bytes.empty()) {
            EXPECT_EQ(CM_Source_Read(s, &first, 1), 1u);  // nothing was consumed
            EXPECT_EQ(first, bytes[0]);
        }
        // The descriptor goes with its last source, so the count of live descriptors must be back
        // at zero.
        ooc_send0(s, OOC_DELETE);
        EXPECT_EQ(RAM_Source_live_descriptors(), 0u);
        return type;
    }
};

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> head, std::size_t n = 20) {
    // Taking the larger of the two sizes keeps a head longer than n whole; a plain resize to n
    // would cut it.
    head.resize(std::max(head.size(), n), 0);
    return head;
}

TEST_F(ImageTypeProbe, SignaturesGiveTheEngineFormatPlus14) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    // The type is 14 above the format number that the decode context takes, so code that decodes
    // after a probe subtracts 14.
    EXPECT_EQ(Probe(Padded(png)), IME_SRC_PNG + 14u);
    EXPECT_EQ(Probe(Padded(gif)), IME_SRC_GIF + 14u);
    EXPECT_EQ(Probe(Padded(jpeg)), IME_SRC_JPEG + 14u);
    EXPECT_EQ(Probe(Padded({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'})), 0u);
    // The source's content class decides before the bytes: 3 and 5.
    EXPECT_EQ(Probe(Padded({'x'}), 3), 18u);
    EXPECT_EQ(Probe(Padded({'x'}), 5), 19u);
    // Content class 4 settles nothing by itself, so the signature is still looked at.
    EXPECT_EQ(Probe(Padded(png), 4), IME_SRC_PNG + 14u);
    EXPECT_EQ(mo_image_type_probe(nullptr), 0u);
}

}  // namespace

namespace {

// ---- The decode context's input over an in-memory source ----

class DecodeInput : public MediaObjectBase {
protected:
    void SetUp() override {
        MediaObjectBase::SetUp();
        // Each byte holds its own position, so the value of a byte that was read tells where the
        // read started.
        for (int i = 0; i < 100; ++i) bytes_.push_back(static_cast<std::uint8_t>(i));
        RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes_.data(), 100, nullptr);
        ASSERT_NE(d, nullptr);
        source_ = CM_Source_Create(&d->id);
        ASSERT_NE(source_, nullptr);
        ctx_ = mo_decode_ctx_new();
        ASSERT_NE(ctx_, nullptr);
        // The context borrows the source: it reads from it and does not delete it.
        ctx_->source = source_;
    }
    // The context is freed before the source because it may still hold a fragment of it. Both may
    // be null here, after a failed SetUp or when a test has freed the context itself.
    void TearDown() override {
        mo_decode_ctx_free(ctx_);
        if (source_) ooc_send0(source_, OOC_DELETE);
        EXPECT_EQ(RAM_Source_live_descriptors(), 0u);
        MediaObjectBase::TearDown();
    }
    // Reads to the end in pieces of at most `max`: the bytes, and the last result.
    std::vector<std::uint8_t> ReadAll(std::uint32_t max, int* last) {
        std::vector<std::uint8_t> out;
        MO_DecodeChunk chunk{};
        for (int i = 0; i < 1000; ++i) {
            *last = mo_decode_read(ctx_, &chunk, max);
            if (*last != MO_READ_DATA) break;
            EXPECT_LE(chunk.length, max);
            // Copied at once, since the chunk's data is valid just until the next read.
            out.insert(out.end(), chunk.data, chunk.data + chunk.length);
        }
        return out;
    }
    std::vector<std::uint8_t> bytes_;
    CM_Source* source_ = nullptr;
    MO_DecodeCtx* ctx_ = nullptr;
};

TEST_F(DecodeInput, ReadsInPiecesToTheEndAndSeeks) {
    int last = -1;
    EXPECT_EQ(ReadAll(30, &last), bytes_);
    EXPECT_NE(last, MO_READ_DATA);
    // Back to 10: the rest from there.
    ASSERT_EQ(mo_decode_seek(ctx_, 10), 1);
    EXPECT_EQ(ReadAll(30, &last), std::vector<std::uint8_t>(bytes_.begin() + 10, bytes_.end()));
    // The size itself is no position; with a status record the failure shows.
    MO_DecodeStatus status{1, 3, 0, nullptr};
    // The record must come from the block pool because freeing the context gives it back there. A
    // local one would not do. Its decoder is null, so there is no decoder to close.
    auto* record = static_cast<MO_DecodeStatus*>(os_block_alloc(sizeof status));
    *record = status;
    ctx_->status = record;
    // The positions of 100 bytes run from 0 to 99. After the failure the context can still be
    // used: the next seek succeeds and sets the status back to 3.
    EXPECT_EQ(mo_decode_seek(ctx_, 100), 0);
    EXPECT_EQ(record->status, 0u);
    EXPECT_EQ(record->detail, MO_DETAIL_SEEK_FAILED);
    EXPECT_EQ(mo_decode_seek(ctx_, 99), 1);
    EXPECT_EQ(record->status, 3u);
    MO_DecodeChunk chunk{};
    ASSERT_EQ(mo_decode_read(ctx_, &chunk, 30), MO_READ_DATA);
    // One byte is left at position 99, so the chunk is shorter than the 30 asked for.
    ASSERT_EQ(chunk.length, 1u);
    EXPECT_EQ(chunk.data[0], 99);
    // Freed with the context (ASan sees the status record go).
}

TEST_F(DecodeInput, ARewindStartsFromTheTopAndTheSourceOutlivesTheContext) {
    MO_DecodeChunk chunk{};
    ASSERT_EQ(mo_decode_read(ctx_, &chunk, 7), MO_READ_DATA);
    EXPECT_EQ(chunk.length, 7u);
    mo_decode_rewind(ctx_);
    ASSERT_EQ(mo_decode_seek(ctx_, 0), 1);
    ASSERT_EQ(mo_decode_read(ctx_, &chunk, 7), MO_READ_DATA);
    EXPECT_EQ(chunk.data[0], 0);
    mo_decode_ctx_free(ctx_);
    // Keeps TearDown from freeing the context a second time.
    ctx_ = nullptr;
    EXPECT_EQ(RAM_Source_live_descriptors(), 1u);  // the source is not the context's
    mo_decode_ctx_free(nullptr);
}

TEST_F(MediaObjectBase, BitmapsCopyAndThePixmapTypeFollowsTheContext) {
    std::vector<std::uint8_t> a(gdi_bitmap_size(GDI_TYPE_RGB444, 6, 3), 0x5A), b(a.size(), 0);
    GDI_DISPLAY src{a.data(), 6, 3, 6, 3, GDI_TYPE_RGB444};
    GDI_DISPLAY dst{b.data(), 6, 3, 6, 3, GDI_TYPE_RGB444};
    EXPECT_EQ(mo_bitmap_copy(&dst, &src), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(mo_bitmap_copy(nullptr, &src), 0);
    EXPECT_EQ(mo_bitmap_copy(&dst, nullptr), 0);
    // A zero-filled record on the stack is enough, as the test sets the display type itself and
    // sends the lock no messages.
    LockGDIContext lock{};
    // Pairs of a display type and the type to use when a mask is wanted: 0, 8 and 11 change, while
    // 3 stays as it is. Without a mask the type is returned unchanged.
    const std::pair<std::uint8_t, std::uint8_t> masked[] = {{0, 10}, {8, 9}, {11, 12}, {3, 3}};
    for (const auto& [type, with_mask] : masked) {
        lock.display_type = type;
        EXPECT_EQ(mo_context_pixmap_type(&lock, 0), type);
        EXPECT_EQ(mo_context_pixmap_type(&lock, 1), with_mask) << int(type);
    }
    // 0xFF names no type of its own; the type of the LCD display is taken in its place.
    lock.display_type = 0xFF;
    EXPECT_EQ(mo_context_pixmap_type(&lock, 0), gdi_lcd_disp.type);
}

}  // namespace

#include <zlib.h>

namespace {

// ---- Decoding a PNG written here with zlib ----

void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Highest byte first, the order PNG uses for its numbers.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
// The checksum covers the type and the data but not the length, so these two are joined in body
// first. type must have four characters.
void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    Be32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
// An 8-bit RGB PNG of the pixels (row by row, r g b).
std::vector<std::uint8_t> Png(int w, int h, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    // Bit depth 8 and colour type 2, which is RGB, then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // Each row starts with a filter byte; 0 means the bytes are stored as they are. A row of 5
        // pixels so takes 1 + 15 bytes.
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + y * w * 3, rgb.begin() + (y + 1) * w * 3);
    }
    // An upper limit for the buffer. compress then writes the real length into n, and the vector
    // is cut to it so that no unused bytes enter the chunk.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(n);
    compress(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(n);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

TEST_F(DecodeInput, APngDecodesIntoTheBitmapInSmallReads) {
    const int w = 5, h = 3;
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) {
        // The largest i is 14 and 14 * 17 = 238, so neither this value nor its complement wraps,
        // and the pixels all differ. A swapped row, column or colour would show.
        rgb.push_back(static_cast<std::uint8_t>(i * 17));
        rgb.push_back(static_cast<std::uint8_t>(255 - i * 17));
        rgb.push_back(static_cast<std::uint8_t>(i % 2 ? 255 : 0));
    }
    const std::vector<std::uint8_t> png = Png(w, h, rgb);
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(png.data(), static_cast<std::uint32_t>(png.size()), nullptr);
    ASSERT_NE(d, nullptr);
    CM_Source* s = CM_Source_Create(&d->id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mo_image_type_probe(s), IME_SRC_PNG + 14u);
    std::vector<std::uint8_t> pixels(gdi_bitmap_size(GDI_TYPE_RGB444, w, h), 0);
    GDI_DISPLAY out{pixels.data(), w, h, w, h, GDI_TYPE_RGB444};
    MO_DecodeCtx* ctx = mo_decode_ctx_new();
    ASSERT_NE(ctx, nullptr);
    ctx->source = s;
    // The engine's own format number, without the 14 that the probe adds.
    ctx->format = IME_SRC_PNG;
    ctx->output = &out;
    MO_DecodeResult r{};
    int runs = 0;
    bool imaged = false;
    for (; runs < 1000; ++runs) {
        r = mo_decode_run(ctx, 16, nullptr);
        // Remembered over the runs, because r is overwritten by the next one.
        if (r.status == IME_STEP_IMAGE) imaged = true;
        // The first run creates the status record and the close removes it, so null after a run
        // means that the decode is over, whether it succeeded or failed.
        if (!ctx->status) break;  // finished and closed
    }
    EXPECT_TRUE(imaged) << r.status << " " << r.detail;
    EXPECT_EQ(ctx->status, nullptr);
    for (int i = 0; i < w * h; ++i) {
        std::uint16_t v;
        std::memcpy(&v, pixels.data() + 2 * i, 2);
        // The colour in the low 12 bits; the engine marks decoded pixels opaque in the top four.
        EXPECT_EQ(v & 0x0FFF, gdi_rgb_to_color(GDI_TYPE_RGB444, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) << i;
    }
    mo_decode_ctx_free(ctx);
    ooc_send0(s, OOC_DELETE);
}

}  // namespace

namespace {

TEST_F(DecodeInput, ATruncatedOrBrokenPngEndsWithoutAnImage) {
    std::vector<std::uint8_t> rgb(4 * 4 * 3, 0x80);
    const std::vector<std::uint8_t> whole = Png(4, 4, rgb);
    std::vector<std::uint8_t> broken = whole;
    broken[40] ^= 0xFF;  // inside the compressed data
    // The 8 bytes are the signature alone. The 40 bytes also hold the header chunk of 25 bytes and
    // the first 7 bytes of the chunk after it, so the size of the image is known but none of its
    // data.
    const std::vector<std::uint8_t> cases[] = {
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + 8),
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40),
        broken,
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr);
        CM_Source* s = CM_Source_Create(&d->id);
        std::vector<std::uint8_t> pixels(gdi_bitmap_size(GDI_TYPE_RGB444, 4, 4), 0);
        GDI_DISPLAY out{pixels.data(), 4, 4, 4, 4, GDI_TYPE_RGB444};
        MO_DecodeCtx* ctx = mo_decode_ctx_new();
        ctx->source = s;
        ctx->format = IME_SRC_PNG;
        ctx->output = &out;
        MO_DecodeResult r{};
        int runs = 0;
        // The status record is null before the first run as well, so the test for runs == 0 is
        // needed to get the loop started.
        for (; runs < 1000 && (runs == 0 || ctx->status); ++runs) r = mo_decode_run(ctx, 16, nullptr);
        EXPECT_LT(runs, 1000);
        EXPECT_EQ(ctx->status, nullptr);
        // The length tells the cut inputs from the changed one, which is as long as the whole. For
        // that one the test asks just that the decode ends and closes.
        if (bytes.size() < whole.size()) EXPECT_NE(r.status, static_cast<std::uint32_t>(IME_STEP_IMAGE));
        mo_decode_ctx_free(ctx);
        ooc_send0(s, OOC_DELETE);
    }
}

}  // namespace

#include "ime_heap.h"

namespace {

TEST_F(MediaObjectBase, ImageInfoReadsTheHeaderOfTheSourceAnIdNames) {
    std::vector<std::uint8_t> rgb(7 * 2 * 3, 0x40);
    const std::vector<std::uint8_t> png = Png(7, 2, rgb);
    RAM_SOURCE_DESC* d = RAM_Source_describe_buffer(png.data(), static_cast<std::uint32_t>(png.size()), nullptr);
    ASSERT_NE(d, nullptr);
    // A copy, because the id is used again at the end, when the descriptor that held it has been
    // released.
    const CM_SourceId id = d->id;
    CM_Source* keep = CM_Source_Create(&id);  // the descriptor lives while this source does
    const MO_ImageInfo info = mo_image_info_get(&id);
    ASSERT_EQ(info.status, static_cast<std::uint32_t>(IME_STEP_INFO));
    // The detail is a pointer when the status is IME_STEP_INFO and a plain code otherwise, so the
    // status has to be checked before this cast.
    const auto* facts = reinterpret_cast<const IME_IMAGE_INFO*>(info.detail);
    EXPECT_EQ(facts->width, 7);
    EXPECT_EQ(facts->height, 2);
    // The record comes from the image engine's heap and goes back there, not to the block pool.
    ime_free(reinterpret_cast<void*>(info.detail));
    // Too few bytes for a header: the input ends.
    const std::vector<std::uint8_t> head(png.begin(), png.begin() + 12);
    RAM_SOURCE_DESC* short_one = RAM_Source_describe_buffer(head.data(), 12, nullptr);
    const CM_SourceId short_id = short_one->id;
    CM_Source* keep_short = CM_Source_Create(&short_id);
    const MO_ImageInfo none = mo_image_info_get(&short_id);
    EXPECT_EQ(none.status, 0u);
    EXPECT_EQ(none.detail, MO_DETAIL_INPUT_ENDED);
    ooc_send0(keep_short, OOC_DELETE);
    ooc_send0(keep, OOC_DELETE);
    EXPECT_EQ(RAM_Source_live_descriptors(), 0u);
    // A released descriptor's id: nothing found, nothing touched.
    const MO_ImageInfo stale = mo_image_info_get(&id);
    EXPECT_NE(stale.status, static_cast<std::uint32_t>(IME_STEP_INFO));
    EXPECT_EQ(mo_image_info_get(nullptr).detail, MO_DETAIL_INPUT_ENDED);
}

}  // namespace

#include "uilayout.h"

namespace {

// ---- Drawing the icon ----

void Le16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
    // Writes the low byte first into space that must already exist; the table is sized before it
    // is filled.
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void Le32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A subclass whose icon is animation 0x800000A2.
OocWord IconConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kIconEvents[] = {{OOC_CONSTRUCT, IconConstruct}, {0, nullptr}};
const OocClass Icon_Class = {&Icon_Class, &MediaObject_Class, kIconEvents, 1, sizeof(MediaObject), "Icon Object"};
OocWord IconConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base goes first because it sets up the fields of the object; an icon id set before it
    // could be overwritten.
    ooc_send_super(&Icon_Class, o, id, a1, a2, a3);
    static_cast<MediaObject*>(o)->icon_id = 0x800000A2u;
    return ooc_ptr(o);
}

TEST_F(MediaObjectBase, AnIconWiderThanTheAreaIsDrawnAtOffsetZeroAndCentredInHeight) {
    // A table of one animation: an end record with a 20 x 4 RGB444 picture.
    constexpr int pw = 20, ph = 4;
    const std::uint32_t bytes = gdi_bitmap_size(GDI_TYPE_RGB444, pw, ph);
    // The layout built below: the number of entries, the id and the record's offset in bytes 0 to
    // 11, the record from 12, the picture's header from 20 and its pixels from 28. With 20 x 4
    // pixels of two bytes, 160 in all, the table has 188 bytes.
    std::vector<std::uint8_t> table(20 + 8 + bytes, 0);
    Le32(table, 0, 1);
    Le32(table, 4, 0x800000A2u);
    Le32(table, 8, 12);
    Le16(table, 12, 2);  // end
    // Counted from the start of the record: 12 + 8 = 20, where the picture's width is stored.
    Le16(table, 14, 8);  // the picture 8 bytes on
    Le16(table, 16, 3);  // no mask
    Le16(table, 20, pw);
    Le16(table, 22, ph);
    Le16(table, 24, static_cast<std::uint16_t>(bytes));
    table[27] = GDI_TYPE_RGB444;
    const auto red = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, 255, 0, 0));
    for (std::uint32_t i = 0; i < bytes / 2; ++i) Le16(table, 28 + 2 * i, red);
    // The table is used where it lies, so the vector must live until the null at the end of the
    // test takes it out of use.
    uilayout_animation_test_table_set(table.data());

    int owner = 0;
    auto* lock = static_cast<LockGDIContext*>(ooc_new(&LockGDIContext_Class, nullptr, ooc_ptr(&owner), GDI_TYPE_RGB444));
    const LGC_AREA area{0, 0, 10, 10};
    ooc_send1(lock, LGC_SET_AREA, ooc_ptr(&area));
    auto* m = static_cast<MediaObject*>(ooc_new(&Icon_Class, nullptr, 0, 2));
    MO_ICON icon{};
    EXPECT_EQ(ooc_send2(m, MO_GET_ICON, 0x800000A2u, ooc_ptr(&icon)), 1);
    EXPECT_EQ(icon.mask, nullptr);
    // An id that is not in the table is answered with 0 and no icon.
    EXPECT_EQ(ooc_send2(m, MO_GET_ICON, 0x800000A3u, ooc_ptr(&icon)), 0);
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_CONTEXT, ooc_ptr(lock));
    ooc_send2(m, MO_SET_ATTRIBUTE, MO_ATTR_SURFACE, 1);
    ASSERT_NE(m->surface, nullptr);
    const auto white = static_cast<std::uint16_t>(gdi_rgb_to_color(GDI_TYPE_RGB444, 255, 255, 255));
    // Makes the surface white first, so that pixels the icon does not cover can be told from those
    // it does.
    for (int i = 0; i < 100; ++i) std::memcpy(m->surface->pixels + 2 * i, &white, 2);
    const MO_AREA a{0, 0, 10, 10};
    // The draw returns its first argument. The picture is 20 wide in an area of 10, so it starts
    // at column 0 and its right half is cut off. In height (10 - 4) / 2 = 3 rows stay free above
    // it.
    EXPECT_EQ(ooc_send(m, MO_DRAW, ooc_ptr(&a), ooc_ptr(&a), 0), ooc_ptr(&a));
    auto at = [&](int x, int y) {
        std::uint16_t v;
        // A row of the surface is 10 pixels of two bytes. The top four bits hold no colour and are
        // masked out before comparing.
        std::memcpy(&v, m->surface->pixels + 2 * (y * 10 + x), 2);
        return static_cast<std::uint16_t>(v & 0x0FFF);
    };
    // Rows 3 to 6 hold the picture from column 0; rows 2 and 7 stay white.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(at(x, 2), white & 0x0FFF) << x;
        EXPECT_EQ(at(x, 3), red & 0x0FFF) << x;
        EXPECT_EQ(at(x, 6), red & 0x0FFF) << x;
        EXPECT_EQ(at(x, 7), white & 0x0FFF) << x;
    }
    // The object returns its buffer and detaches while the lock still exists; the test's own
    // attachment ends after that.
    ooc_send0(m, OOC_DELETE);
    ooc_send1(lock, LGC_DETACH, ooc_ptr(&owner));
    uilayout_animation_test_table_set(nullptr);
}

}  // namespace
