// The versit server in the started phone OS: start-up and the port
// binding, the router's table of resources, message ids and sessions, the
// root folder's answers and the answers on its own resource.
#include <cstring>
#include <string>
#include <vector>

#include "kernel_harness.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvvcf.h"
#include "srvvcs.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "versit_harness.h"
#include "wdp_messages.h"

namespace {

using vsh::Bytes;
using vsh::Who;

// ---- Stores that record what the router hands them ----

enum Store : std::uint8_t { kCard = 1, kNote = 2 };
struct Delivery {
    Store store;
    std::uint16_t key;
    Bytes payload;
};
std::vector<Delivery> g_deliveries;
// What a recording store does besides recording.
void (*g_card_act)(std::uint16_t key, std::uint8_t* p) = nullptr;
void (*g_note_act)(std::uint16_t key, std::uint8_t* p) = nullptr;

void Record(Store s, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    g_deliveries.push_back({s, static_cast<std::uint16_t>(key), Bytes(p, p + kmf_payload_available(p))});
}
OocWord CardRecorder(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    Record(kCard, payload, key);
    if (g_card_act) g_card_act(static_cast<std::uint16_t>(key), ooc_as<std::uint8_t>(payload));
    return 0;
}
OocWord NoteRecorder(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    Record(kNote, payload, key);
    if (g_note_act) g_note_act(static_cast<std::uint16_t>(key), ooc_as<std::uint8_t>(payload));
    return 0;
}

// The stores that got a message with `key`, in order.
std::vector<Store> Stores(std::uint16_t key) {
    std::vector<Store> out;
    for (const Delivery& d : g_deliveries)
        if (d.key == key) out.push_back(d.store);
    return out;
}

// The server alone, its stores recording.
void Start() {
    srvvxx_reset();
    g_deliveries.clear();
    g_card_act = g_note_act = nullptr;
    srvvxx_vcard_handler = CardRecorder;
    srvvxx_vcal_handler = NoteRecorder;
    vsh::start();
}

// A Name as the OBEX server hands it to its users: one byte per unit, the
// terminating zero included.
vsh::Item Name(const std::string& text) {
    vsh::Item i;
    i.id = 0x01;
    i.value.assign(text.begin(), text.end());
    i.value.push_back(0);
    return i;
}

Bytes Body(const vsh::Item* i) { return i ? i->value : Bytes(); }

// ---- Start-up and binding ----

std::uint16_t BoundPort(const vsh::Received& r) { return static_cast<std::uint16_t>(r.payload[6] << 8 | r.payload[7]); }

void Binding() {
    Start();
    // Other states and other messages of the state server start nothing.
    vsh::indicate(0x15, {0, 0xC0, 2, 4});
    vsh::indicate(0x15, {0, 0xC1, 1, 4});
    vsh::indicate(0x15, {0, 0xC0});
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Wdp).empty());
    EXPECT_EQ(srvvxx_state.started, 0);

    vsh::indicate(0x15, {0, 0xC0, 1, 4});
    for (unsigned i = 0; i < SRVVXX_PORTS; ++i) {
        SCOPED_TRACE(i);
        const auto r = vsh::take_key(Who::Wdp, 0x2601);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(srvvxx_state.started, 1);
        EXPECT_EQ(BoundPort(*r), versit_port_table[i].port);
        // Strictly one at a time: nothing more until this one is answered.
        vsh::settle();
        EXPECT_TRUE(vsh::received(Who::Wdp).empty());
        EXPECT_EQ(srvvxx_state.bound_count, i);
        WDP_HandleRespRecord a{r->payload[0], vsh::handle_of(i), 1, 0, 0};
        vsh::send(0x26, [&] {
            std::uint8_t* m = wdp_handle_ok_resp_pack(WDP_HANDLE_OK_RESP, &a);
            Bytes b(m, m + kmf_payload_available(m));
            CM_KMFMes_Free(m);
            return b;
        }());
    }
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Wdp).empty()) << "no eighth bind";
    EXPECT_EQ(srvvxx_state.bound_count, SRVVXX_PORTS);
    for (unsigned i = 0; i < SRVVXX_PORTS; ++i) EXPECT_EQ(srvvxx_state.handles[i], vsh::handle_of(i));
    // A stray answer after the last bind writes nothing and binds nothing.
    vsh::send(0x26, {0, 2, 0x77, 1, 0, 0, 0});
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Wdp).empty());
    EXPECT_EQ(srvvxx_state.bound_count, SRVVXX_PORTS);
}
TEST(Srvvxx, BindsThePortsOneAtATimeInTableOrder) { EXPECT_EQ(vsh::run(Binding), 0); }

void RefusedBind() {
    Start();
    vsh::start_stores(3);  // the fourth bind refused
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::Wdp).empty()) << "binding stops at a refusal";
    EXPECT_EQ(srvvxx_state.bound_count, 3);
    // A datagram for a port that was never bound reaches both stores: its
    // handle is not in the table (an unbound slot's 0 included).
    vsh::send(0x26, {0, WDP_UNITDATA_SENT_IND, 0, 0, 0, 0, 0});
    vsh::settle();
    EXPECT_EQ(Stores(0x260A), (std::vector<Store>{kCard, kNote}));
}
TEST(Srvvxx, ARefusedBindStopsBinding) { EXPECT_EQ(vsh::run(RefusedBind), 0); }

// Before the state server's start the stores do not exist: nothing reaches
// them.
void BeforeStart() {
    Start();
    const std::uint32_t blocks = kt::live_blocks();
    vsh::send(0x03, {0, 0x20, 1});
    vsh::send(0x13, {0, 0x7E, 1});
    vsh::send(0x5D, {0, 0x05, 1});
    vsh::send(0x5D, {0, 0x21, 1});
    vsh::obex(vsh::obex_std(0x1B, 3, {Name("/telecom"), vsh::type_item("x-obex/folder-listing")}));
    vsh::obex(vsh::obex_std(0x1D, 3));
    vsh::wdp_unitdata(0x99, "BEGIN:VCARD");
    vsh::settle();
    EXPECT_TRUE(g_deliveries.empty());
    EXPECT_TRUE(vsh::received(Who::Obex).empty());
    EXPECT_TRUE(vsh::received(Who::App).empty());
    EXPECT_EQ(kt::live_blocks(), blocks) << "the datagram's block is freed";
}
TEST(Srvvxx, NothingReachesTheStoresBeforeTheStart) { EXPECT_EQ(vsh::run(BeforeStart), 0); }

// ---- The routing table ----

struct Route {
    const char* what;
    std::uint8_t card_session, note_session;
    std::uint8_t resource;
    Bytes payload;
    std::vector<Store> to;
};

Bytes Std(std::uint8_t id, std::uint8_t session) { return vsh::obex_std(id, session); }

std::vector<Route> Routes() {
    using vsh::handle_of;
    const std::vector<Store> card{kCard}, note{kNote}, both{kCard, kNote}, none{};
    return {
        {"phonebook answer", 0, 0, 0x03, {0, 0x21, 0}, card},
        {"calendar answer", 0, 0, 0x13, {0, 0x9F, 0}, note},
        {"time answer", 0, 0, 0x19, {0, 0x0B, 0}, note},
        {"WDP sent, a card port", 0, 0, 0x26, {0, 10, handle_of(3), 0, 0, 0, 0}, card},
        {"WDP sent, a note port", 0, 0, 0x26, {0, 10, handle_of(5), 0, 0, 0, 0}, note},
        {"WDP error, a card port", 0, 0, 0x26, {0, 11, handle_of(0), 0, 0}, card},
        {"WDP accepted, the handle in byte 3", 0, 0, 0x26, {0, 8, handle_of(1), handle_of(4), 0, 0}, card},
        {"WDP failed, the handle in byte 3", 0, 0, 0x26, {0, 9, handle_of(4), handle_of(6), 0, 0}, note},
        {"WDP accepted, neither store's handle", 0, 0, 0x26, {0, 8, 0, 0x99, 0, 0}, both},
        {"WDP sent, neither store's handle", 0, 0, 0x26, {0, 10, 0x99, 0, 0, 0, 0}, both},
        {"WDP answer cut short", 0, 0, 0x26, {0, 8, handle_of(0)}, none},
        {"WDP hold answer", 0, 0, 0x26, {0, 0x10, 0, handle_of(0), 0}, none},
        {"WDP release answer", 0, 0, 0x26, {0, 0x12, 0, handle_of(0), 0}, none},
        {"WDP bind refused", 0, 0, 0x26, {0, 3, 1, 1, 1, 0, 0}, none},
        {"connect accepted, the card's connect", 0xFF, 0xFF, 0x36, Std(0x02, 9), card},
        {"connect accepted, the note's connect", 0, 0xFF, 0x36, Std(0x02, 9), note},
        {"connect accepted, nobody's", 3, 0, 0x36, Std(0x02, 9), none},
        {"put indication, both free", 0, 0, 0x36, Std(0x11, 4), both},
        {"get indication, the card store busy", 2, 0, 0x36, Std(0x1B, 4), note},
        {"object push, the note store busy", 0, 2, 0x36, Std(0x16, 4), card},
        {"put indication, both busy", 2, 3, 0x36, Std(0x11, 4), none},
        {"set path", 0, 0, 0x36, Std(0x24, 4), none},
        {"by session, the card's", 5, 6, 0x36, Std(0x1D, 5), card},
        {"by session, the note's", 5, 6, 0x36, Std(0x13, 6), note},
        {"by session, nobody's", 5, 6, 0x36, Std(0x1D, 7), none},
        {"by session 0 while both are free", 0, 0, 0x36, Std(0x27, 0), none},
        {"OBEX message cut short", 5, 5, 0x36, {0, 0x1D}, none},
        {"card request", 0, 0, 0x5D, {0, 0x05, 0}, card},
        {"card send while free", 0, 0, 0x5D, {0, 0x01, 0}, card},
        {"last card request", 0, 0, 0x5D, {0, 0x09, 0}, card},
        {"note request", 0, 0, 0x5D, {0, 0x2D, 0}, note},
        {"note send while free", 0, 0, 0x5D, {0, 0x20, 0}, note},
        {"last note request", 0, 0, 0x5D, {0, 0x30, 0}, note},
        {"between the ranges", 0, 0, 0x5D, {0, 0x0A, 0}, none},
        {"after the ranges", 0, 0, 0x5D, {0, 0x31, 0}, none},
        {"message id 0", 0, 0, 0x5D, {0, 0x00, 0}, none},
        {"own resource cut short", 0, 0, 0x5D, {0}, none},
    };
}

void Routing() {
    Start();
    vsh::start_stores(7);
    vsh::clear_all();
    for (const Route& r : Routes()) {
        SCOPED_TRACE(r.what);
        g_deliveries.clear();
        srvvcf_state.session = r.card_session;
        srvvcs_state.session = r.note_session;
        if (r.resource == 0x36)
            vsh::obex(r.payload);
        else
            vsh::send(r.resource, r.payload);
        vsh::settle();
        std::vector<Store> to;
        for (const Delivery& d : g_deliveries) {
            to.push_back(d.store);
            EXPECT_EQ(d.payload, r.payload) << "the message as it came";
            EXPECT_EQ(d.key, r.payload.size() > 1 ? (r.resource << 8 | r.payload[1]) : 0);
        }
        EXPECT_EQ(to, r.to);
    }
    srvvcf_state.session = srvvcs_state.session = 0;
    vsh::settle();
    EXPECT_TRUE(vsh::received(Who::App).empty());
    EXPECT_TRUE(vsh::received(Who::Obex).empty());
}
TEST(Srvvxx, RoutesByResourceMessageAndSession) { EXPECT_EQ(vsh::run(Routing), 0); }

// Datagrams: the owner of the port gets the indication; a handle of neither
// store reaches both, and each block is freed once whoever reads it.
void TakeData(std::uint16_t key, std::uint8_t* p) {
    if (key != 0x260E) return;
    VersitBuffer b{};
    std::uint8_t handle = 0;
    const int result = srvvxx_wdp_data_get(p, &b, &handle);
    g_deliveries.back().payload = Bytes(b.data, b.data + b.length);
    g_deliveries.back().payload.push_back(static_cast<std::uint8_t>(result));
    versit_buf_free(&b);
}

void Datagrams() {
    Start();
    vsh::start_stores(7);
    const std::uint32_t blocks = kt::live_blocks();
    // Stores that leave the data unread: the router frees the block.
    vsh::wdp_unitdata(vsh::handle_of(2), "BEGIN:VCARD");
    vsh::wdp_unitdata(vsh::handle_of(6), "BEGIN:VCALENDAR");
    vsh::wdp_unitdata(0x99, "BEGIN:VNOTE");
    vsh::settle();
    EXPECT_EQ(Stores(0x260E), (std::vector<Store>{kCard, kNote, kCard, kNote}));
    EXPECT_EQ(kt::live_blocks(), blocks);

    // Stores that read it: the first reader takes it, the second finds it
    // gone.
    g_deliveries.clear();
    g_card_act = TakeData;
    g_note_act = TakeData;
    vsh::wdp_unitdata(0x99, "BEGIN:VCARD");
    vsh::settle();
    ASSERT_EQ(g_deliveries.size(), 2u);
    const std::string card = std::string("BEGIN:VCARD") + '\0';
    EXPECT_EQ(g_deliveries[0].payload, Bytes(card.begin(), card.end()));
    EXPECT_EQ(g_deliveries[1].payload, Bytes{1});
    EXPECT_EQ(kt::live_blocks(), blocks);
}
TEST(Srvvxx, DatagramsReachTheirStoreAndAreFreedOnce) { EXPECT_EQ(vsh::run(Datagrams), 0); }

// ---- The double-held session ----

// A store that claims a session as the real ones do: the vCard store takes
// a PUT of its information log (and never answers it), the vCalendar store
// a GET of the whole calendar.
void CardClaims(std::uint16_t key, std::uint8_t* p) {
    if (key == 0x3611) srvvcf_state.session = p[2];
    if (key == 0x3627 && srvvcf_state.session == p[2]) srvvcf_state.session = 0;
}
void NoteClaims(std::uint16_t key, std::uint8_t* p) {
    if (key == 0x361B) srvvcs_state.session = p[2];
    if (key == 0x3627 && srvvcs_state.session == p[2]) srvvcs_state.session = 0;
}

void DoubleHeld() {
    Start();
    vsh::start_stores(7);
    g_card_act = CardClaims;
    g_note_act = NoteClaims;
    vsh::obex(vsh::obex_std(0x11, 4, {Name("/telecom/pb/info.log")}));
    vsh::settle();
    ASSERT_EQ(srvvcf_state.session, 4);
    vsh::obex(vsh::obex_std(0x1B, 4, {Name("/telecom/cal.vcs")}));
    vsh::settle();
    ASSERT_EQ(srvvcs_state.session, 4);
    // The calendar's data requests reach the vCalendar store.
    g_deliveries.clear();
    vsh::obex(vsh::obex_std(0x1D, 4));
    vsh::settle();
    EXPECT_EQ(Stores(0x361D), (std::vector<Store>{kCard, kNote}));
    // And so does the session's end: both stores are free again.
    vsh::obex(vsh::obex_short(0x27, 4));
    vsh::settle();
    EXPECT_EQ(Stores(0x3627), (std::vector<Store>{kCard, kNote}));
    EXPECT_EQ(srvvcf_state.session, 0);
    EXPECT_EQ(srvvcs_state.session, 0);
    // The root handler shares a session with a store in the same way.
    g_card_act = g_note_act = nullptr;
    vsh::obex(vsh::obex_std(0x1B, 8, {Name("/telecom"), vsh::type_item("x-obex/folder-listing")}));
    vsh::settle();
    srvvcf_state.session = 8;
    g_deliveries.clear();
    vsh::obex(vsh::obex_std(0x1D, 8));
    EXPECT_EQ(vsh::obex_next(0x1C).head[2], 8);
    EXPECT_EQ(vsh::obex_next(0x1E).head[2], 8);
    EXPECT_EQ(Stores(0x361D), (std::vector<Store>{kCard}));
}
TEST(Srvvxx, ASessionHeldByBothStoresReachesBoth) { EXPECT_EQ(vsh::run(DoubleHeld), 0); }

// With the real stores: a store that keeps a session (its PUT of the
// information log is never answered) still takes the next request of that
// session, and the session's end frees every store that held it.
void RealStoresKeepTheirSession() {
    srvvxx_reset();
    vsh::start();
    vsh::start_stores(7);
    vsh::settle();
    vsh::clear_all();
    vsh::obex(vsh::obex_std(0x11, 5, {Name("/telecom/pb/info.log")}));
    vsh::settle();
    ASSERT_EQ(srvvcf_state.session, 5);
    EXPECT_TRUE(vsh::received(Who::Obex).empty());
    // The next request of the session: location 0, an empty card.
    vsh::obex(vsh::obex_std(0x1B, 5, {Name("/telecom/pb/0.vcf")}));
    EXPECT_EQ(vsh::obex_next(0x1C).head[2], 5);
    vsh::obex(vsh::obex_std(0x1D, 5));
    const vsh::ObexSent data = vsh::obex_next(0x1E);
    EXPECT_EQ(data.head[2], 5);
    EXPECT_EQ(data.head[4], SRVVXX_GET_DATA);
    EXPECT_NE(data.text(SRVVXX_HI_BODY).find("BEGIN:VCARD"), std::string::npos);
    // A GET of the calendar in the same session: both stores hold it.
    vsh::obex(vsh::obex_std(0x1B, 5, {Name("/telecom/cal.vcs")}));
    vsh::settle();
    EXPECT_EQ(srvvcs_state.session, 5);
    vsh::obex(vsh::obex_short(0x27, 5));
    vsh::settle();
    EXPECT_EQ(srvvcf_state.session, 0);
    EXPECT_EQ(srvvcs_state.session, 0);
    EXPECT_EQ(srvvcf_state.state, SRVVCF_IDLE);
    EXPECT_EQ(srvvcs_state.state, SRVVCS_IDLE);
}
TEST(Srvvxx, RealStoresKeepTheirSessionForTheNextRequest) { EXPECT_EQ(vsh::run(RealStoresKeepTheirSession), 0); }

// A second create while the server is registered (the start-up group made
// anew) leaves the running server and its bound ports as they are.
void CreatedTwice() {
    srvvxx_reset();
    vsh::start();
    vsh::start_stores(7);
    vsh::settle();
    ASSERT_EQ(srvvxx_state.bound_count, 7);
    void* const self = srvvxx_self;
    srvvxx_create(VERSIT_OBJECT);
    EXPECT_EQ(srvvxx_self, self);
    EXPECT_EQ(srvvxx_state.started, 1);
    EXPECT_EQ(srvvxx_state.bound_count, 7);
    EXPECT_EQ(srvvxx_state.handles[6], vsh::handle_of(6));
}
TEST(Srvvxx, CreatedAgainWhileRegisteredKeepsRunning) { EXPECT_EQ(vsh::run(CreatedTwice), 0); }

// ---- The root folder ----

const std::string kListing =
    "<?xml version=\"1.0\" ?>\n<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n<folder-listing>\n"
    "<parent-folder/>\n"
    "<folder name=\"cal\" user-perm=\"R\"/>\n<folder name=\"pb\" user-perm=\"R\"/>\n"
    "<file name=\"cal.vcs\" user-perm=\"RW\"/>\n<file name=\"devinfo.txt\" user-perm=\"R\"/>\n"
    "<file name=\"pb.vcf\" user-perm=\"RW\"/>\n"
    "</folder-listing>\n";

void RootListing() {
    Start();
    vsh::start_stores(7);
    const std::uint32_t blocks = kt::live_blocks();
    for (const char* folder : {"/telecom", "\\telecom"}) {
        SCOPED_TRACE(folder);
        // As the OBEX server hands a Name: the 8-bit item, then its UCS-2 form.
        std::vector<vsh::Item> items = vsh::name_items(folder);
        items.insert(items.begin(), vsh::type_item("x-obex/folder-listing"));
        vsh::obex(vsh::obex_std(0x1B, 6, items));
        const vsh::ObexSent accepted = vsh::obex_next(0x1C);
        EXPECT_EQ(Bytes(accepted.head, accepted.head + 8), (Bytes{0, 0x1C, 6, 0, 0, 0, 0, 0}));
        EXPECT_EQ(srvvxx_state.root_session, 6);
        EXPECT_EQ(srvvxx_state.folder_listing, 1);
        vsh::obex(vsh::obex_std(0x1D, 6));
        const vsh::ObexSent data = vsh::obex_next(0x1E);
        EXPECT_EQ(Bytes(data.head, data.head + 8), (Bytes{0, 0x1E, 6, 1, 120, 0, 0, 1}));
        ASSERT_EQ(data.items.size(), 1u);
        EXPECT_EQ(data.items[0].id, 0x48);
        EXPECT_EQ(Body(&data.items[0]).size(), 319u);
        EXPECT_EQ(Body(&data.items[0]), Bytes(kListing.begin(), kListing.end()));
        vsh::obex(vsh::obex_std(0x1F, 6));
        vsh::settle();
        EXPECT_EQ(srvvxx_state.root_session, 0);
        EXPECT_TRUE(vsh::received(Who::Obex).empty()) << "one answer only";
        EXPECT_TRUE(vsh::received(Who::Wdp).empty()) << "the root session touches no port";
    }
    EXPECT_EQ(kt::live_blocks(), blocks);
}
TEST(Srvvxx, RootFolderListingInOneAnswer) { EXPECT_EQ(vsh::run(RootListing), 0); }

struct RootGetCase {
    const char* what;
    std::vector<vsh::Item> items;
};

void RootNotAnswered() {
    Start();
    vsh::start_stores(7);
    const auto listing = vsh::type_item("x-obex/folder-listing");
    const std::vector<RootGetCase> cases = {
        {"a slash after the folder", {Name("/telecom/"), listing}},
        {"no Type", {Name("/telecom")}},
        {"no Name", {listing}},
        {"another Type", {Name("/telecom"), vsh::type_item("x-obex/capability")}},
        {"a Type only beginning like the listing's", {Name("/telecom"), vsh::type_item("x-obex/folder")}},
        {"another folder of the same length", {Name("/telecox"), listing}},
        {"a store's folder", {Name("/telecom/pb"), listing}},
    };
    for (const RootGetCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_deliveries.clear();
        vsh::obex(vsh::obex_std(0x1B, 6, c.items));
        vsh::settle();
        EXPECT_EQ(srvvxx_state.root_session, 0);
        EXPECT_TRUE(vsh::received(Who::Obex).empty());
        // Left to the stores.
        EXPECT_EQ(Stores(0x361B), (std::vector<Store>{kCard, kNote}));
        // A later data request of that session is no root request.
        vsh::obex(vsh::obex_std(0x1D, 6));
        vsh::settle();
        EXPECT_TRUE(vsh::received(Who::Obex).empty());
    }
}
TEST(Srvvxx, RootGetOfAnythingElseIsLeftToTheStores) { EXPECT_EQ(vsh::run(RootNotAnswered), 0); }

void RootSetPath() {
    Start();
    vsh::start_stores(7);
    struct Case {
        const char* name;  // null: no Name item
        bool accepted;
    };
    for (const Case& c : {Case{"/telecom", true}, Case{"\\telecom", true}, Case{"/telecom/pb", true},
                          Case{"\\telecom\\pb", true}, Case{"/telecom/cal", true}, Case{"\\telecom\\cal", true},
                          Case{"/telecom/pb/", false}, Case{"/telecom/", false}, Case{"/telecom/pbx", false},
                          Case{"/telecom\\pb", false}, Case{"/TELECOM", false}, Case{"", false},
                          Case{nullptr, false}}) {
        SCOPED_TRACE(c.name ? c.name : "(no name)");
        std::vector<vsh::Item> items;
        if (c.name) items.push_back(Name(c.name));
        vsh::obex(vsh::obex_std(0x24, 7, items, 0, 0, 0xD7));
        vsh::settle();
        if (c.accepted) {
            const vsh::ObexSent s = vsh::obex_next(0x25);
            EXPECT_EQ(Bytes(s.head, s.head + 8), (Bytes{0, 0x25, 7, 0xDB, 0, 0, 0, 1}));
            ASSERT_EQ(s.items.size(), 1u);
            EXPECT_EQ(s.items[0].id, 0x01);
            EXPECT_EQ(s.items[0].value, Name(c.name).value);
            EXPECT_EQ(srvvxx_state.root_session, 7);
            // The OBEX server's acceptance ends the root session.
            vsh::obex(vsh::obex_std(0x26, 7));
            vsh::settle();
        } else {
            EXPECT_TRUE(vsh::received(Who::Obex).empty());
        }
        EXPECT_EQ(srvvxx_state.root_session, 0);
    }
    EXPECT_TRUE(g_deliveries.empty()) << "set paths are the root's";
    EXPECT_TRUE(vsh::received(Who::Wdp).empty());
}
TEST(Srvvxx, RootSetPathAcceptsOnlyItsFolders) { EXPECT_EQ(vsh::run(RootSetPath), 0); }

// A set path while a root request is open is dropped; the session's end or
// the peer's abort frees the root.
void RootSessionEnds() {
    Start();
    vsh::start_stores(7);
    for (const Bytes& end : {vsh::obex_short(0x27, 6), vsh::obex_std(0x23, 6), vsh::obex_std(0x1F, 6)}) {
        vsh::obex(vsh::obex_std(0x1B, 6, {Name("/telecom"), vsh::type_item("x-obex/folder-listing")}));
        vsh::obex_next(0x1C);
        vsh::obex(vsh::obex_std(0x24, 6, {Name("/telecom/pb")}));
        vsh::settle();
        EXPECT_TRUE(vsh::received(Who::Obex).empty());
        vsh::obex(end);
        vsh::settle();
        EXPECT_EQ(srvvxx_state.root_session, 0);
    }
    EXPECT_TRUE(vsh::received(Who::Wdp).empty());
}
TEST(Srvvxx, RootSessionEnds) { EXPECT_EQ(vsh::run(RootSessionEnds), 0); }

// ---- Answers on the server's own resource ----

void Busy() {
    Start();
    vsh::start_stores(7);
    srvvcf_state.session = 3;  // a vCard sync session
    vsh::app_send({0x33, 0x01, 0, 0, 0});
    const auto card = vsh::take_key(Who::App, 0x5D02);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->payload, (Bytes{0x33, 0x02, 1, 0}));
    EXPECT_FALSE(card->indication);
    srvvcs_state.session = 4;  // a vCalendar session
    vsh::app_send({0x44, 0x20, 0, 0});
    const auto note = vsh::take_key(Who::App, 0x5D29);
    ASSERT_TRUE(note.has_value());
    ASSERT_GE(note->payload.size(), 3u);
    EXPECT_EQ(note->payload[0], 0x44);
    EXPECT_EQ(note->payload[2], 1);
    vsh::settle();
    EXPECT_TRUE(g_deliveries.empty()) << "the sessions are not disturbed";
    EXPECT_EQ(srvvcf_state.session, 3);
    EXPECT_EQ(srvvcs_state.session, 4);
    // Other requests of a busy store still reach it.
    vsh::app_send({0x45, 0x05, 0});
    vsh::app_send({0x46, 0x2B, 0});
    vsh::settle();
    EXPECT_EQ(Stores(0x5D05), (std::vector<Store>{kCard}));
    EXPECT_EQ(Stores(0x5D2B), (std::vector<Store>{kNote}));
    EXPECT_TRUE(vsh::received(Who::App).empty());
    srvvcf_state.session = srvvcs_state.session = 0;
}
TEST(Srvvxx, SendRequestsDuringASessionAreAnsweredBusy) { EXPECT_EQ(vsh::run(Busy), 0); }

void Common() {
    Start();
    vsh::app_send({9, 0xF0, 2});
    const auto version = vsh::take_key(Who::App, 0x5DF0);
    ASSERT_TRUE(version.has_value());
    ASSERT_EQ(version->payload.size(), 137u);
    EXPECT_EQ(Bytes(version->payload.begin(), version->payload.begin() + 10),
              (Bytes{9, 0xF0, 3, 3, 11, 60, 3, 1, 17, 41}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(version->payload.data()) + 10, 41),
              std::string(srvvxx_banner, 41));
    EXPECT_EQ(std::strlen(srvvxx_banner), 40u);
    EXPECT_EQ(version->payload[50], 0);
    EXPECT_EQ(Bytes(version->payload.begin() + 51, version->payload.end()), Bytes(86, 0));

    struct Case {
        Bytes query;
        Bytes answer;  // empty: none
    };
    for (const Case& c : {Case{{10, 0xF0, 0x12}, {10, 0xF0, 0x13, 0, 10, 0, 0, 0}},
                          Case{{11, 0xF0, 0x55, 7}, {11, 0xF0, 1, 0, 0, 0, 0, 0}},
                          Case{{12, 0xF0, 0x03}, {12, 0xF0, 1, 0, 0, 0, 0, 0}},
                          Case{{13, 0xF0, 0x01}, {}}, Case{{14, 0xF0}, {}}}) {
        SCOPED_TRACE(static_cast<int>(c.query[0]));
        vsh::app_send(c.query);
        vsh::settle();
        const auto got = vsh::received(Who::App);
        vsh::clear(Who::App);
        if (c.answer.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].payload, c.answer);
            EXPECT_EQ(got[0].resource, 0x5D);
        }
    }
}
TEST(Srvvxx, CommonMessagesAnswered) { EXPECT_EQ(vsh::run(Common), 0); }

}  // namespace
