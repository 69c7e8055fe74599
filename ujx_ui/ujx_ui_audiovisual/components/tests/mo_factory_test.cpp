// The media object factory's choice of class over sources in memory and
// entries of the file services, and the unsupported, folder and
// unrecognised objects: icons, verbs, the folder query, and an unrecognised
// object that waits for more data on a task and then passes requests on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MO_base.h"
#include "cm_source.h"
#include "fs.h"
#include "fw_test_support.h"
#include "mo_factory_fuzz_entry.h"
#include "host/fatal.h"
#include "mo_objects.h"
#include "mo_sound.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "ram_source.h"
#include "test_png.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An object that records the notifications it gets.
struct Heard {
    std::uint16_t event;
    OocWord a1, a2, a3;
};
struct Listener {
    const OocClass* cls;
    std::vector<Heard>* heard;
};
OocWord Hear(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<Listener*>(o)->heard->push_back({id, a1, a2, a3});
    return 0;
}
const OocEvent kHearEvents[] = {{OOC_DEFAULT, Hear}, {0, nullptr}};
const OocClass Listener_Class = {&Listener_Class, &Object_Class, kHearEvents, 1, sizeof(Listener), "Listener"};

// The sources of file system entries (category 1) as the file services give
// them: a folder's carries the folder status byte, a file's serves the file.
OocWord FileSourceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
const OocEvent kFileSourceEvents[] = {{OOC_CONSTRUCT, FileSourceConstruct}, {0, nullptr}};
const OocClass TestFileSource_Class = {&TestFileSource_Class, &CM_Source_Class, kFileSourceEvents, 1,
                                       sizeof(CM_Source), "Test File Source"};
OocWord FileSourceConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&TestFileSource_Class, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_record_read(static_cast<fs_id>(s->id.number), FS_RECORD_ENTRY, &block, &size) != FS_OK || !block)
        return ooc_ptr(o);
    fs_entry e{};
    std::memcpy(&e, block, sizeof e);
    fs_free(block);
    if (e.type == FS_TYPE_FOLDER) {
        CM_Source_SetStatus(s, 0x82);
    } else if (e.size) {
        auto* data = static_cast<std::uint8_t*>(os_block_alloc(e.size));
        fs_file_data_get(static_cast<fs_id>(s->id.number), 0, e.size, data);
        CM_Source_SetLength(s, e.size);
        CM_Source_Write(s, CM_Fragment_Init(nullptr, data, e.size, 0, nullptr));
        CM_Source_EndOfData(s);
    }
    return ooc_ptr(o);
}

MediaObject* M(void* o) { return static_cast<MediaObject*>(o); }

Bytes Png() { return test_png::Rgb(12, 9); }
Bytes Prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

class MediaObjectFactory : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        fs_content_preload();
        CM_Source_RegisterCategory(1, &TestFileSource_Class);
        client_.cls = &Listener_Class;
        client_.heard = &heard_;
        asserts_ = host::assert_report_count();
    }
    void TearDown() override {
        for (void* o : made_) ooc_send0(o, OOC_DELETE);
        for (CM_Source* s : keep_) ooc_send0(s, OOC_DELETE);
        CM_Source_RegisterCategory(1, nullptr);
        EXPECT_EQ(RAM_Source_live_descriptors(), 0u);
        fs_stop();
        pmm_stop();
        EXPECT_EQ(host::assert_report_count(), asserts_);
    }

    fs_id Create(fs_id folder, const char* name, std::uint32_t type, const Bytes& data = {}) {
        fs_entry e{};
        for (unsigned i = 0; name[i]; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = type;
        fs_id id = FS_NO_FILE;
        Bytes copy = data;
        const std::uint8_t r = type == FS_TYPE_FOLDER
                                   ? fs_folder_create(&id, folder, &e)
                                   : fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(copy.size()),
                                                    copy.empty() ? nullptr : copy.data());
        EXPECT_EQ(r, FS_OK) << name;
        return id;
    }
    // The content id of a memory buffer holding the bytes; a source the test
    // holds open keeps the descriptor alive until the test ends.
    CM_SourceId InMemory(const Bytes& bytes) {
        auto* copy = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(bytes.size()) + 1));
        if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
        RAM_SOURCE_DESC* d =
            RAM_Source_describe_buffer(copy, static_cast<std::uint32_t>(bytes.size()), RAM_Source_free_buffer);
        EXPECT_NE(d, nullptr);
        keep_.push_back(CM_Source_Create(&d->id));
        return d->id;
    }
    MediaObject* Made(void* o) {
        if (o) made_.push_back(o);
        return M(o);
    }
    MediaObject* New(const OocClass* cls, CM_Source* source, OocWord type) {
        return Made(ooc_new(cls, nullptr, ooc_ptr(source), type));
    }
    // The verb list's entries and count.
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> Verbs(MediaObject* m, OocWord kind, OocWord* count) {
        MO_VERB* list = reinterpret_cast<MO_VERB*>(1);
        *count = ooc_send2(m, MO_GET_VERBS, ooc_ptr(&list), kind);
        std::vector<std::pair<std::uint32_t, std::uintptr_t>> out;
        if (!list) return out;
        for (OocWord i = 0; i <= *count; ++i) out.emplace_back(list[i].verb, list[i].label);
        os_block_dealloc(list);
        return out;
    }

    std::vector<Heard> heard_;
    Listener client_{};
    std::vector<void*> made_;
    std::vector<CM_Source*> keep_;
    unsigned long asserts_ = 0;
    PmmTestFolder folder_;
};

// ---- The factory ----

TEST_F(MediaObjectFactory, ChoosesTheClassThatTakesTheSource) {
    const Bytes png = Png();
    ASSERT_GT(png.size(), 24u);
    const fs_id folder = Create(FS_RECEIVED, "trip", FS_TYPE_FOLDER);
    const fs_id file = Create(FS_RECEIVED, "beach.png", FS_TYPE_IMAGE, png);
    const fs_id text = Create(FS_RECEIVED, "notes.txt", FS_TYPE_MEDIA, Bytes(40, 'a'));
    // An id of a buffer released already: its source fails with the status
    // byte that a folder's has too, and the folder class refuses it.
    const CM_SourceId gone = RAM_Source_describe_buffer(png.data(), 8, nullptr)->id;
    ooc_send0(CM_Source_Create(&gone), OOC_DELETE);

    const struct {
        const char* name;
        CM_SourceId id;
        std::uint32_t type;
        const OocClass* cls;
        bool has_source;
        std::uint16_t stored;
    } cases[] = {
        {"no category", {1, CM_SOURCE_NONE}, 7, &MediaObjectUnSup_Class, false, 7},
        {"a category without sources", {1, 3}, 7, &MediaObjectUnSup_Class, false, 7},
        {"a category out of range", {1, 200}, 7, &MediaObjectUnSup_Class, false, 7},
        {"a folder", {folder, 1}, 7, &MediaObjectFolder_Class, true, 7},
        {"a released buffer", gone, 7, &MediaObjectUnSup_Class, true, 7},
        // The class's answer is its construct argument, not the caller's code.
        {"a picture file", {file, 1}, 7, &ZivovOvuvudUVOD_Class, true, 2},
        {"a picture in memory", InMemory(png), 0, &ZivovOvuvudUVOD_Class, true, 2},
        // The picture class answers "not yet", the sound class no.
        {"a picture's first 4 bytes", InMemory(Prefix(png, 4)), 7, &MediaObjectUnRec_Class, true, 7},
        {"a text file", {text, 1}, 9, &MediaObjectUnSup_Class, true, 9},
        {"text in memory", InMemory(Bytes(40, 'a')), 9, &MediaObjectUnSup_Class, true, 9},
        {"nothing in memory", InMemory(Bytes{}), 9, &MediaObjectUnRec_Class, true, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaObject* m = Made(MO_create_for_source(c.type, &c.id));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ooc_class_of(m), c.cls) << ooc_class_of(m)->name;
        EXPECT_EQ(m->source != nullptr, c.has_source);
        EXPECT_EQ(m->type_code, c.stored);
    }
    MediaObject* none = Made(MO_create_for_source(5, nullptr));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ooc_class_of(none), &MediaObjectUnSup_Class);
    EXPECT_EQ(none->source, nullptr);
}

TEST_F(MediaObjectFactory, TheSecondStepAsksTheTableForAnySource) {
    // A folder's source that reaches the table is no folder to it.
    const fs_id folder = Create(FS_RECEIVED, "trip", FS_TYPE_FOLDER);
    const CM_SourceId id{folder, 1};
    MediaObject* m = Made(MO_find_class_for_source(4, CM_Source_Create(&id)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ooc_class_of(m), &MediaObjectUnRec_Class);  // no data at all: not yet
    EXPECT_EQ(m->type_code, 4);
}

// ---- The unsupported, folder and unrecognised objects ----

TEST_F(MediaObjectFactory, TheClassesAnswerTheirQueries) {
    const fs_id folder = Create(FS_RECEIVED, "trip", FS_TYPE_FOLDER);
    const fs_id file = Create(FS_RECEIVED, "beach.png", FS_TYPE_IMAGE, Png());
    const CM_SourceId folder_id{folder, 1}, file_id{file, 1}, missing_id{0x1003F, 1};
    CM_Source* folder_source = CM_Source_Create(&folder_id);
    CM_Source* file_source = CM_Source_Create(&file_id);
    CM_Source* missing = CM_Source_Create(&missing_id);
    // The folder's number, but of another category.
    const CM_SourceId other_id{folder, 5};
    CM_Source* in_memory = CM_Source_New(nullptr, 0, &other_id);
    keep_.insert(keep_.end(), {folder_source, file_source, missing, in_memory});
    const struct {
        const char* name;
        const OocClass* cls;
        CM_Source* source;
        OocWord answer;
    } cases[] = {
        {"folder: a folder", &MediaObjectFolder_Class, folder_source, 13},
        {"folder: a file", &MediaObjectFolder_Class, file_source, 0},
        {"folder: no entry", &MediaObjectFolder_Class, missing, 0},
        {"folder: category 5", &MediaObjectFolder_Class, in_memory, 0},
        {"folder: no source", &MediaObjectFolder_Class, nullptr, 0},
        {"unsupported", &MediaObjectUnSup_Class, file_source, 12},
        {"unrecognised", &MediaObjectUnRec_Class, file_source, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ooc_send2(const_cast<OocClass*>(c.cls), MO_ACCEPT_SOURCE, ooc_ptr(c.source), 0), c.answer) << c.name;
}

TEST_F(MediaObjectFactory, AnUnsupportedObjectWithoutASourceHasTheBasesVerbsAndDetails) {
    const CM_SourceId none{0, CM_SOURCE_NONE};
    MediaObject* m = Made(MO_create_for_source(0, &none));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->source, nullptr);
    EXPECT_EQ(m->icon_id, 0x8000008Au);
    EXPECT_EQ(m->self_drawing, 1);
    OocWord count = -1;
    const auto verbs = Verbs(m, 0, &count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(verbs.size(), 2u);
    EXPECT_EQ(verbs[0], (std::pair<std::uint32_t, std::uintptr_t>{0xFFFFFFFFu, 0}));  // no default verb
    EXPECT_EQ(verbs[1], (std::pair<std::uint32_t, std::uintptr_t>{MO_VERB_DETAILS, MO_TEXT_VERB_DETAILS}));
    MO_DETAIL* details = reinterpret_cast<MO_DETAIL*>(1);
    EXPECT_EQ(ooc_send1(m, MO_GET_DETAILS, ooc_ptr(&details)), 4);
    EXPECT_EQ(details, nullptr);  // the base's: nothing to show without a source
    // Its client is told what it got, after the base's state values.
    ooc_send1(m, MO_ADD_CLIENT, ooc_ptr(&client_));
    ASSERT_FALSE(heard_.empty());
    EXPECT_EQ(heard_.back().event, MO_NOTIFY);
    EXPECT_EQ(heard_.back().a1, 291);
    EXPECT_EQ(heard_.back().a2, 0);
    EXPECT_EQ(heard_.back().a3, 0);
    EXPECT_EQ(m->client, &client_);
}

TEST_F(MediaObjectFactory, AKindWithoutBaseVerbsGivesNoList) {
    for (const OocClass* cls : {&MediaObjectUnSup_Class, &MediaObjectFolder_Class, &MediaObjectUnRec_Class}) {
        MediaObject* m = New(cls, nullptr, 0);
        for (OocWord kind : {0, 1, 2, 4}) {
            OocWord count = -1;
            EXPECT_EQ(Verbs(m, kind, &count).size(), 2u) << cls->name << " kind " << kind;
            EXPECT_EQ(count, 1);
        }
        OocWord count = -1;
        EXPECT_TRUE(Verbs(m, 3, &count).empty()) << cls->name;
        EXPECT_EQ(count, 0);
        // No list asked for: only the count.
        EXPECT_EQ(ooc_send2(m, MO_GET_VERBS, 0, 0), 1);
    }
}

TEST_F(MediaObjectFactory, Property2ChoosesTheIcon) {
    const struct {
        const OocClass* cls;
        std::uint32_t normal, marked;
    } cases[] = {
        {&MediaObjectUnSup_Class, 0x8000008A, 0x8000008C},
        {&MediaObjectFolder_Class, 0x8000007B, 0x8000008D},
        {&MediaObjectUnRec_Class, 0x8000008A, 0x8000008C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls->name);
        MediaObject* m = New(c.cls, nullptr, 0);
        EXPECT_EQ(m->icon_id, c.normal);
        EXPECT_EQ(m->self_drawing, 1);
        ooc_send2(m, MO_SET_PROPERTY, 2, 1);
        EXPECT_EQ(m->icon_id, c.marked);
        EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 2), 1);  // the base keeps it too
        ooc_send2(m, MO_SET_PROPERTY, 2, 0x100000000LL);  // a 32-bit value: 0
        EXPECT_EQ(m->icon_id, c.normal);
        ooc_send2(m, MO_SET_PROPERTY, 2, -1);
        EXPECT_EQ(m->icon_id, c.marked);
        ooc_send2(m, MO_SET_PROPERTY, 2, 0);
        EXPECT_EQ(m->icon_id, c.normal);
        ooc_send2(m, MO_SET_PROPERTY, 3, 1);  // other tags leave it
        EXPECT_EQ(m->icon_id, c.normal);
    }
}


// ---- The fuzz target's entry over seeds ----

TEST(MediaObjectFactoryFuzzEntry, TakesTheSeeds) {
    const Bytes png = Png();
    std::vector<Bytes> seeds = {
        {},
        {0},
        {7, 0},
        {0, 4, 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96},
        {0, 2, 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
        {0, 0, 0xFF, 0xD8, 0xFF, 0xE0},
    };
    for (std::size_t first : {0u, 4u, 8u, 30u, 255u}) {
        Bytes seed{14, static_cast<std::uint8_t>(first)};
        seed.insert(seed.end(), png.begin(), png.end());
        seeds.push_back(seed);
    }
    std::uint32_t x = 0x2545F491;
    for (int n = 0; n < 64; ++n) {
        Bytes seed(2 + static_cast<std::size_t>(n) * 5);
        for (auto& b : seed) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        seeds.push_back(seed);
    }
    for (const Bytes& seed : seeds) EXPECT_EQ(mo_factory_fuzz_one(seed.data(), seed.size()), 0);
}

// ---- An unrecognised object on a task: its source is registered and
// delivers the content in pieces ----

namespace unrec_task {

using namespace fwt;

CM_ComMgrDyn dyn;
CM_ComMgrRecord recs[6];
std::uint16_t numbers[] = {0x24, 0x25, 0x26, 0x27, 0};
const CM_StartEntry kStart[] = {{0, 0, nullptr}};
const CM_ComMgrInstance kInst = {&dyn, recs, kStart, numbers, "CM_U", 6, 0, kCmX};
const CM_TaskLoopConfig kLoop = {&kInst, nullptr, 0, nullptr, nullptr, nullptr};

// Appends bytes [from, from + n) of the content as a fragment of its own.
void Deliver(CM_Source* s, const Bytes& content, std::size_t from, std::size_t n) {
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    std::memcpy(data, content.data() + from, n);
    CM_Source_Write(s, CM_Fragment_Init(nullptr, data, static_cast<std::uint32_t>(n), 0, nullptr));
}

void PictureInPieces() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    std::vector<Heard> heard, heard2;
    Listener client{&Listener_Class, &heard}, client2{&Listener_Class, &heard2};
    const Bytes png = Png();
    const CM_SourceId id{0x51, 5};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    EXPECT_NE(CM_ComMgr_Register(s, 0, 0), 0);
    CM_ComMgr_SetReady(s);
    Deliver(s, png, 0, 4);
    // The factory gets the source as a parked one.
    const CM_SourceId parked = *CM_Source_Park(s);
    auto* m = M(MO_create_for_source(7, &parked));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ooc_class_of(m), &MediaObjectUnRec_Class);
    EXPECT_EQ(m->source, s);
    EXPECT_NE(s->cl.app_index, COMMMGR_NOT_REGISTERED_INDEX);
    ooc_send1(m, MO_ADD_CLIENT, ooc_ptr(&client));
    ooc_send2(m, MO_SET_PROPERTY, 30, 5);

    // Two more bytes are still too few: it goes on waiting and answers for
    // itself.
    Deliver(s, png, 4, 2);
    EXPECT_EQ(m->inner, nullptr);
    EXPECT_EQ(m->source, s);
    EXPECT_EQ(m->type_code, 7);
    EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 30), 5);
    EXPECT_EQ(dyn.ComMgr_Count, 1);  // the source, registered again

    // The rest: a picture object takes the source and the requests.
    Deliver(s, png, 6, png.size() - 6);
    MediaObject* inner = m->inner;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ooc_class_of(inner), &ZivovOvuvudUVOD_Class);
    EXPECT_EQ(m->source, nullptr);
    EXPECT_EQ(inner->source, s);
    EXPECT_EQ(inner->client, &client);
    EXPECT_EQ(inner->type_code, 2);
    EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 30), 0);  // the picture's own list
    ooc_send2(inner, MO_SET_PROPERTY, 30, 77);
    EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 30), 77);
    ooc_send1(m, MO_ADD_CLIENT, ooc_ptr(&client2));
    EXPECT_EQ(inner->client, &client2);
    EXPECT_EQ(m->client, &client);
    // Its own icon property and verbs stay its own.
    ooc_send2(m, MO_SET_PROPERTY, 2, 1);
    EXPECT_EQ(m->icon_id, 0x8000008Cu);
    MO_VERB* verbs = nullptr;
    EXPECT_EQ(ooc_send2(m, MO_GET_VERBS, ooc_ptr(&verbs), 0), 1);
    os_block_dealloc(verbs);

    // Deleting it deletes the picture object and the source.
    ooc_send0(m, OOC_DELETE);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(dyn.ComMgr_Count, 0);
    kt::finish();
}

TEST(UnrecognisedMediaObject, BecomesThePictureObjectOnceEnoughBytesHaveArrived) {
    kt::Tables t;
    t.task(kTaskX, "TASK_U", PictureInPieces, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

// A standard MIDI file of format 0 written by python3-mido (read before the
// phone runs).
Bytes g_song;

Bytes MidoSong() {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("mo_factory_mido_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string script =
        "import mido, sys\n"
        "song = mido.MidiFile(type=0, ticks_per_beat=96)\n"
        "t = mido.MidiTrack()\n"
        "song.tracks.append(t)\n"
        "t.append(mido.Message('note_on', note=69, velocity=100, time=0))\n"
        "t.append(mido.Message('note_off', note=69, velocity=0, time=96))\n"
        "song.save(sys.argv[1] + '/song.mid')\n";
    std::ofstream(dir + "/song.py") << script;
    const int rc = std::system((std::string(R740_DEBIAN_PYTHON) + " " + dir + "/song.py " + dir).c_str());
    EXPECT_EQ(rc, 0) << "python3-mido wrote the song";
    std::ifstream in(dir + "/song.mid", std::ios::binary);
    Bytes song{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(dir);
    return song;
}

// The producer's buffer has grown: its first fragment now holds the first n
// bytes.
void Grown(CM_Source* s, const Bytes& content, std::size_t n) {
    CM_Source_Flush(s);
    Deliver(s, content, 0, n);
}

void SongInPieces() {
    use_test_routes();
    zn_init();
    CM_TaskLoop_Init(kLoop);
    const unsigned long asserts = host::assert_report_count();
    std::vector<Heard> heard;
    Listener client{&Listener_Class, &heard};
    const CM_SourceId id{0x52, 5};
    CM_Source* s = CM_Source_New(nullptr, 0, &id);
    EXPECT_NE(CM_ComMgr_Register(s, 0, 0), 0);
    CM_ComMgr_SetReady(s);
    Deliver(s, g_song, 0, 4);
    const CM_SourceId parked = *CM_Source_Park(s);
    auto* m = M(MO_create_for_source(0, &parked));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ooc_class_of(m), &MediaObjectUnRec_Class);
    ooc_send1(m, MO_ADD_CLIENT, ooc_ptr(&client));
    // 9 bytes of the header: still waiting.
    Grown(s, g_song, 9);
    EXPECT_EQ(m->inner, nullptr);
    EXPECT_EQ(m->source, s);
    // 10 bytes: a sound object of a format 0 file.
    Grown(s, g_song, 10);
    MediaObject* inner = m->inner;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ooc_class_of(inner), &SoundMediaObject_Class);
    EXPECT_EQ(inner->type_code, MO_TYPE_MIDI_FORMAT0);
    EXPECT_EQ(inner->source, s);
    EXPECT_EQ(m->source, nullptr);
    EXPECT_EQ(inner->client, &client);
    // Requests reach the sound object.
    ooc_send2(inner, MO_SET_PROPERTY, 30, 41);
    EXPECT_EQ(ooc_send1(m, MO_GET_PROPERTY, 30), 41);
    std::vector<Heard> heard2;
    Listener client2{&Listener_Class, &heard2};
    ooc_send1(m, MO_ADD_CLIENT, ooc_ptr(&client2));
    EXPECT_EQ(inner->client, &client2);
    EXPECT_EQ(m->client, &client);
    // Deleting it deletes the sound object, which goes once the answer it
    // waits for has come (none comes here: no profile server runs).
    ooc_send0(m, OOC_DELETE);
    CM_ComMgr_DrainLocalQueue();
    EXPECT_EQ(reinterpret_cast<SoundMediaObject*>(inner)->state, MO_SOUND_DELETING);
    EXPECT_EQ(host::assert_report_count(), asserts);
    kt::finish();
}

TEST(UnrecognisedMediaObject, BecomesTheSoundObjectAt10BytesOfAMidiFile) {
    g_song = MidoSong();
    ASSERT_GT(g_song.size(), 14u);
    kt::Tables t;
    t.task(kTaskX, "TASK_U", SongInPieces, 10, 16, 4);
    kt::resume_order({kTaskX});
    EXPECT_EQ(kt::run_phone(t), 0);
}

}  // namespace unrec_task

}  // namespace
