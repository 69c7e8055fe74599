// The WIM manager on a running UI task with the panel server and the real
// dialogs, beside the real WIM server (with the phone's certificate store on
// a fresh permanent memory) and the real card reader server, which refuses
// every open: the certificate settings with a stored root's label, its
// details (validity, fingerprint), its deletion down to the empty list, the
// end key's report to the caller, and a hashed CA certificate stored by the
// verification code of its fingerprint. Certificates are made at test time
// by openssl and python3-cryptography (make_store_certs.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "cardread_server.h"
#include "confq_test_keys.h"
#include "cont_disp_test_support.h"
#include "cryptolib.h"
#include "dialog_harness.h"
#include "note_app.h"
#include "ui_services.h"
#include "opt_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_deleg_driver.h"
#include "sett_list.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ui_scenario.h"
#include "wim_cert_store.h"
#include "wim_cert_test_support.h"
#include "wim_manager.h"
#include "wim_manager_code.h"
#include "wim_pemba.h"
#include "wim_msg.h"
#include "wim_server.h"
#include "wimui_common.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

using dialog_test::InUi;
using dialog_test::Key;
using dialog_test::SettleUntil;
using wim_cert_test::Bytes;
using wim_cert_test::File;

constexpr std::uint16_t kLeftKey = 0xE003, kRightKey = 0xE004, kDownKey = 0xE008, kEndKey = 0xE802;

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string Shown(const ucs2_char* t) {
    const ucs2_char* s = text_get(t, text_current_language);
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}
std::u16string TextOf(std::uint16_t id) { return Shown(TEXT_ID(id)); }
std::u16string Formatted(std::uint16_t id, const std::u16string& arg) {
    const ucs2_char* t = text_format(TEXT_ID(id), reinterpret_cast<const ucs2_char*>(arg.c_str()));
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : std::u16string();
}

// The options list that shows (null when none), read in the UI task.
opt_delegApplication* Options() {
    return static_cast<opt_delegApplication*>(dialog_test::DialogOfClass(&opt_delegApplication_Class));
}
// The items of the options list that shows, as shown.
std::vector<std::u16string> OptionItems(std::u16string* title = nullptr, std::uint8_t* firstFlags = nullptr) {
    std::vector<std::u16string> items;
    InUi([&] {
        opt_delegApplication* o = Options();
        if (!o || !o->work) return;
        for (unsigned i = 0; i < o->work->count; ++i) items.push_back(Shown(o->work->items[i]));
        if (title) *title = Shown(o->work->title);
        if (firstFlags) *firstFlags = o->work->item_flags[0];
    });
    return items;
}
bool OptionsShow(const std::vector<std::u16string>& items) {
    return SettleUntil([&] { return OptionItems() == items; });
}
std::uint32_t State() {
    std::uint32_t s = 0;
    InUi([&] { s = WimManager_StateForTest(); });
    return s;
}
std::vector<std::uint16_t> Notes() {
    std::vector<std::uint16_t> n;
    InUi([&] { n = WimManager_NotesForTest(); });
    return n;
}
// Waits for the note `id` to be shown, then ends it with a key.
void EndNote(std::uint16_t id) {
    ASSERT_TRUE(SettleUntil([&] {
        const auto n = Notes();
        return !n.empty() && n.back() == id;
    })) << "note " << id;
    unsigned ended = 0;
    InUi([&] { ended = WimManager_NoteEndsForTest(); });
    Key(kLeftKey);
    // The note ends (by the key, or by its time).
    ASSERT_TRUE(SettleUntil([&] {
        unsigned now = 0;
        InUi([&] { now = WimManager_NoteEndsForTest(); });
        return now > ended;
    }));
}
// The reports 0x43CB the harness's caller got.
std::vector<OocWord> Reports() {
    std::vector<OocWord> r;
    for (const auto& e : dialog_test::Results())
        if (e.event == WIM_MANAGER_ANSWER) r.push_back(e.a1);
    return r;
}

// A fresh permanent memory with `certificate` stored as a trusted root
// under `label`.
bool g_withServer = true;
void FreshStore() {
    InUi([] {
        pmm_test_folder_anew();
        pmm_init();
        // The servers made (on demand) and the manager.
        for (std::uint16_t o : {std::uint16_t{0x3E}, CARDREAD_SERVER_OBJECT, WIM_MANAGER_OBJECT})
            if (g_withServer || o == WIM_MANAGER_OBJECT) ASSERT_NE(CM_ComMgr_Record(CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, o))), nullptr) << o;
        WimManager_NotesForTest().clear();
    });
}
void StoreRoot(const Bytes& certificate, const std::string& label) {
    InUi([&] {
        auto* r = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
        ASSERT_NE(r, nullptr);
        r->type = 1;
        r->length = static_cast<std::uint16_t>(certificate.size());
        r->data = static_cast<std::uint8_t*>(wim_pemba_memdup(certificate.data(), certificate.size()));
        r->labelLength = static_cast<std::uint8_t>(label.size());
        r->label = static_cast<std::uint8_t*>(wim_pemba_memdup(label.c_str(), label.size() + 1));
        r->reference = static_cast<std::uint8_t*>(wim_pemba_calloc(22));
        r->reference[1] = 1;
        EXPECT_EQ(wim_ds_cert_save(r, 0, nullptr), 0);
    });
}

Bytes Sha1(const Bytes& data) {
    Bytes out(20);
    wimui_cert_fingerprint(data.data(), static_cast<std::uint32_t>(data.size()), out.data());
    return out;
}
std::u16string HexColons(const Bytes& b) {
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s.push_back(static_cast<char16_t>(kHex[b[i] >> 4]));
        s.push_back(static_cast<char16_t>(kHex[b[i] & 15]));
        s.push_back(i + 1 < b.size() ? u':' : u' ');
    }
    return s;
}

void RunPhone(void (*scenario)(), bool withServer = true) {
    dialog_test::PhoneExtras x;
    // The content dispatcher and a producer of the test's live in the UI
    // task too.
    x.routes.push_back({cdt::ServerObject(), ui_scenario::kUi});
    x.routes.push_back({cdt::kTestProducer, ui_scenario::kUi});
    // Made on demand (flag 1) on this phone, whose UI task starts only the
    // harness's own group.
    // The real notes service in the recorder's place.
    x.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}, {WIM_MANAGER_OBJECT, 1, WimManager_create}};
    if (withServer) {
        x.ui_start.push_back({0x3E, 1, wim_server_create});
        x.ui_start.push_back({CARDREAD_SERVER_OBJECT, 1, cardread_create});
    }
    x.routes.push_back({0x3E, ui_scenario::kUi});
    x.routes.push_back({CARDREAD_SERVER_OBJECT, ui_scenario::kUi});
    x.routes.push_back({WIM_MANAGER_OBJECT, ui_scenario::kUi});
    g_withServer = withServer;
    dialog_test::UsePhoneExtras(x);
    dialog_test::Run(scenario);
}

// ---- The certificate settings ----

void CertificateListScenario() {
    ASSERT_EQ(TextOf(3112), u"(empty)") << "the language pack with our texts";
    FreshStore();
    const Bytes& root = File("ca.der");
    StoreRoot(root, "Test Root");
    dialog_test::ClearResults();
    InUi([] {
        SettListDeleg_Shown().clear();
        ASSERT_NE(WimManager_Get(), nullptr);
        ASSERT_EQ(ooc_class_of(WimManager_Get()), &WimManager_Class);
        ooc_send2(WimManager_Get(), WIM_MANAGER_CERT_SETTINGS, ooc_ptr(dialog_test::Caller()), 1);
        EXPECT_EQ(WimManager_StateForTest(), WIMMGR_CERT_SETTINGS_1);
    });
    // The settings screen of kind 1: the list and the WIM choice.
    ASSERT_TRUE(SettleUntil([] {
        bool shown = false;
        InUi([&] { shown = !SettListDeleg_Shown().empty(); });
        return shown;
    }));
    InUi([] {
        const SettListBlock& b = SettListDeleg_Shown().back().block;
        EXPECT_EQ(b.title, TEXT_ID(3103));
        EXPECT_EQ(b.items[0].text, TEXT_ID(1279));
        EXPECT_EQ(b.items[1].text, TEXT_ID(1334));
        EXPECT_EQ(b.items[1].second, TEXT_ID(1311)) << "no WIM chosen";
        EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_CHOSEN, 0));
    });

    // The list: the stored root's label.
    ASSERT_TRUE(OptionsShow({u"Test Root"}));
    std::u16string title;
    OptionItems(&title);
    EXPECT_EQ(title, TextOf(3103));
    Key(kLeftKey);
    ASSERT_TRUE(OptionsShow({TextOf(3135), TextOf(3123)}));
    OptionItems(&title);
    EXPECT_EQ(title, u"Test Root");

    // Its details: the validity and the fingerprint (SHA-1 of the DER).
    Key(kLeftKey);
    std::u16string body;
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] {
            auto* v = dialog_test::DialogOfClass(&text_viewer_delegApplication_Class);
            body = v ? WimManager_ViewerTextForTest() : std::u16string();
        });
        return !body.empty();
    }));
    EXPECT_NE(body.find(TextOf(3050)), std::u16string::npos) << "valid from";
    EXPECT_NE(body.find(TextOf(3051)), std::u16string::npos) << "valid until";
    EXPECT_NE(body.find(HexColons(Sha1(root))), std::u16string::npos) << "fingerprint";
    EXPECT_NE(body.find(u"Store Test CA"), std::u16string::npos) << "subject";
    // Back to the certificate options.
    Key(kRightKey);
    ASSERT_TRUE(OptionsShow({TextOf(3135), TextOf(3123)}));

    // Delete, confirmed: the note, then the empty list with the dimmed item.
    Key(kDownKey);
    Key(kLeftKey);
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::WaitShowing(&q));
    EXPECT_EQ(q.prompt, TextOf(3021));
    ASSERT_TRUE(confq_test::AnswerKeyB());
    EndNote(3022);
    ASSERT_TRUE(OptionsShow({TextOf(3112)}));
    std::uint8_t flags = 0;
    OptionItems(&title, &flags);
    EXPECT_EQ(flags, OPT_ITEM_STYLE) << "dimmed";

    // The end key reports 0 to the caller.
    EXPECT_TRUE(Reports().empty());
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil([] { return !Reports().empty(); }));
    EXPECT_EQ(Reports(), std::vector<OocWord>{0});
    EXPECT_EQ(State(), WIMMGR_IDLE);
}

TEST(WimManager, CertificateListDetailsDeleteAndEndKey) { RunPhone(CertificateListScenario); }

// ---- A hashed CA certificate downloaded ----

void DownloadScenario() {
    FreshStore();
    wim_cert_test::Hashed hashed;
    hashed.name = wim_cert_test::Text("Download CA");
    hashed.certificate = File("other.der");
    const Bytes content = hashed.Build();
    InUi([&] {
        dialog_test::ClearResults();
        auto* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(content.data(), content.size()));
        ooc_send(WimManager_Get(), WIM_MANAGER_DOWNLOAD, 240, ooc_ptr(copy), content.size());
    });
    // The phone's clock starts in 2002: the certificate made today is not
    // valid yet, which a note says before the save question.
    EndNote(3016);
    // The save question, then the download menu's save: the code asked.
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::WaitShowing(&q));
    EXPECT_NE(q.prompt.find(u"Download CA"), std::u16string::npos) << std::string(q.prompt.begin(), q.prompt.end());
    ASSERT_TRUE(confq_test::AnswerKeyB());
    ASSERT_TRUE(OptionsShow({TextOf(3133), TextOf(3135), TextOf(1305)}));
    Key(kLeftKey);

    char code[WIMUI_CODE_LENGTH + 1];
    const Bytes print = Sha1(content);
    wimui_verification_code_make(print.data(), code);
    const std::u16string good = U(code);
    std::u16string wrongGroup3 = good;
    wrongGroup3[17] = static_cast<char16_t>(u'0' + (wrongGroup3[17] - u'0' + 1) % 10);
    struct Attempt {
        std::u16string entry;
        std::uint16_t note;
    };
    for (const Attempt& a : {Attempt{good.substr(0, 29), 1304}, Attempt{wrongGroup3, 1297}}) {
        ASSERT_TRUE(SettleUntil([] {
            bool shown = false;
            InUi([&] { shown = query_driver::Open() != nullptr; });
            return shown;
        }));
        InUi([&] {
            EXPECT_EQ(query_driver::Params()->max_length, WIMUI_CODE_LENGTH);
            EXPECT_TRUE(query_driver::Accept(a.entry));
        });
        EndNote(a.note);
    }
    ASSERT_TRUE(SettleUntil([] {
        bool shown = false;
        InUi([&] { shown = query_driver::Open() != nullptr; });
        return shown;
    }));
    InUi([&] { EXPECT_TRUE(query_driver::Accept(good)); });
    EndNote(1266);
    EXPECT_EQ(State(), WIMMGR_IDLE);
    EXPECT_TRUE(Reports().empty()) << "a download reports nothing";

    // Stored: the CA list shows it.
    InUi([] { ooc_send2(WimManager_Get(), WIM_MANAGER_CERT_SETTINGS, ooc_ptr(dialog_test::Caller()), 1); });
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_CERT_SETTINGS_1; }));
    InUi([] { EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_CHOSEN, 0)); });
    EXPECT_TRUE(OptionsShow({u"Download CA"}));
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_IDLE; }));
}

TEST(WimManager, HashedCertificateStoredByItsVerificationCode) { RunPhone(DownloadScenario); }

// ---- The WIM settings and other downloads ----

// The WIM settings on this phone, whose card reader refuses the card: the
// WIM interface's start ended with no WIM, the WIM list answers 5, the
// note of no WIM says so and the flow ends with report 1.
void WimSettingsScenario() {
    FreshStore();
    dialog_test::ClearResults();
    InUi([] { ooc_send1(WimManager_Get(), WIM_MANAGER_WIM_SETTINGS, ooc_ptr(dialog_test::Caller())); });
    ASSERT_TRUE(SettleUntil([] { return !Notes().empty(); }));
    // The refused card: the interface is ready without a WIM, which the
    // WIM list answers (5): the note 1232.
    EXPECT_EQ(Notes().back(), 1232);
    EndNote(1232);
    ASSERT_TRUE(SettleUntil([] { return !Reports().empty(); }));
    EXPECT_EQ(Reports(), std::vector<OocWord>{1});
    EXPECT_EQ(State(), WIMMGR_IDLE);
}

TEST(WimManager, WimSettingsEndWithNoWim) { RunPhone(WimSettingsScenario); }

// A WTLS CA certificate (download type 0) is refused with note 1211; the
// WIM choice of the CA kind offers the phone memory only (no WIM), whose
// choice is kept and noted.
void WtlsDownloadAndWimChoiceScenario() {
    FreshStore();
    const Bytes& wtls = File("wtls_ca.bin");
    InUi([&] {
        auto* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(wtls.data(), wtls.size()));
        ooc_send(WimManager_Get(), WIM_MANAGER_DOWNLOAD, 0, ooc_ptr(copy), wtls.size());
    });
    EndNote(1211);
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_IDLE; }));

    dialog_test::ClearResults();
    InUi([] { ooc_send2(WimManager_Get(), WIM_MANAGER_CERT_SETTINGS, ooc_ptr(dialog_test::Caller()), 1); });
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_CERT_SETTINGS_1; }));
    InUi([] { EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_CHOSEN, 1)); });
    ASSERT_TRUE(OptionsShow({TextOf(1311)}));
    std::u16string title;
    OptionItems(&title);
    EXPECT_EQ(title, TextOf(1283));
    Key(kLeftKey);
    EndNote(1268);
    // Back on the settings screen, the second item highlighted.
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_CERT_SETTINGS_1; }));
    InUi([] {
        const SettListBlock& b = SettListDeleg_Shown().back().block;
        EXPECT_EQ(b.selected, 1);
        EXPECT_EQ(b.items[1].second, TEXT_ID(1311));
        EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_BACK));
    });
    ASSERT_TRUE(SettleUntil([] { return !Reports().empty(); }));
    EXPECT_EQ(Reports(), std::vector<OocWord>{1});
}

TEST(WimManager, WtlsDownloadRefusedAndWimChoiceOfThePhone) { RunPhone(WtlsDownloadAndWimChoiceScenario); }

// A hashed certificate offered by the content dispatcher with its URL as
// the content's name starts the download (its first note); one without a
// name, and a type of none of ours, start nothing.
void DispatchedScenario() {
    FreshStore();
    wim_cert_test::Hashed hashed;
    hashed.certificate = File("other.der");
    const Bytes bytes = hashed.Build();
    cdt::Content offer;
    offer.mimeType = "application/vnd.wap.hashed-certificate";
    offer.data.assign(bytes.begin(), bytes.end());
    cdt::Client* producer = nullptr;
    InUi([&] {
        cdt::StartServer();
        producer = new cdt::Client(cdt::kTestProducer);
    });
    cdt::Content unnamed = offer;
    cdt::Content other = offer;
    other.mimeType = "application/x-other";
    other.name = "http://127.0.0.1:8000/other";
    for (const cdt::Content* c : {&unnamed, &other}) {
        InUi([&] { EXPECT_TRUE(producer->OfferTo(WIM_MANAGER_OBJECT, *c)); });
        dialog_test::Settle();
        EXPECT_EQ(State(), WIMMGR_IDLE) << c->mimeType << " " << c->name;
        EXPECT_TRUE(Notes().empty());
    }
    offer.name = "http://127.0.0.1:8000/ca.hsh";
    InUi([&] { EXPECT_TRUE(producer->OfferTo(WIM_MANAGER_OBJECT, offer)); });
    EndNote(3016);
    InUi([] { EXPECT_EQ(WimManager_ModeForTest(), 2u); });
    ASSERT_TRUE(confq_test::AnswerEnd());
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_IDLE; }));
    InUi([&] {
        delete producer;
        cdt::StopServer();
    });
}

TEST(WimManager, DispatchedCertificateWithAName) { RunPhone(DispatchedScenario); }

// ---- The PIN settings, with the card's answers played by the test ----

// A WIM answer as the WIM server gives it, delivered to the manager.
template <class T>
void Answer(std::uint8_t id, const std::function<void(T&)>& fill) {
    auto* m = CM_KMFMes_Alloc(sizeof(T));
    std::memset(m, 0, sizeof(T));
    T* t = reinterpret_cast<T*>(m);
    m[1] = id;
    fill(*t);
    ooc_send(WimManager_Get(), CL_MESSAGE_IN, 0, ooc_ptr(m), static_cast<std::uint16_t>(WIM_RESOURCE << 8 | id));
}
std::uint8_t* Dup(const std::string& s) {
    return static_cast<std::uint8_t*>(wim_pemba_memdup(s.data(), static_cast<std::uint32_t>(s.size())));
}
std::uint8_t* Ref(std::uint8_t tag) {
    auto* r = static_cast<std::uint8_t*>(wim_pemba_calloc(22));
    r[0] = 2, r[1] = 2, r[2] = tag;
    return r;
}
bool QueryOpen() {
    return SettleUntil([] {
        bool open = false;
        InUi([&] { open = query_driver::Open() != nullptr; });
        return open;
    });
}
std::u16string QueryPrompt() {
    std::u16string p;
    InUi([&] { p = query_driver::Params() ? Shown(query_driver::Params()->prompt) : u""; });
    return p;
}
void Enter(const std::u16string& pin) {
    ASSERT_TRUE(QueryOpen());
    InUi([&] { EXPECT_TRUE(query_driver::Accept(pin)); });
}

// The WIM's answers up to its main menu: one WIM, its PIN list with one
// PIN, its general PIN's reference and a PIN status whose request can be
// switched (on).
void PinChangeScenario() {
    FreshStore();
    dialog_test::ClearResults();
    InUi([] {
        SettListDeleg_Shown().clear();
        ooc_send1(WimManager_Get(), WIM_MANAGER_WIM_SETTINGS, ooc_ptr(dialog_test::Caller()));
        Answer<WimListResp>(WIM_LIST_RESP, [](WimListResp& r) {
            auto* node = static_cast<WimWimListNode*>(wim_pemba_calloc(sizeof(WimWimListNode)));
            node->labelLength = 4;
            node->label = Dup("Card");
            node->reference = Ref(1);
            r.count = 1;
            r.list = node;
        });
        Answer<WimPinListResp>(WIM_PIN_LIST_RESP, [](WimPinListResp& r) {
            auto* record = static_cast<WimPinListRecord*>(wim_pemba_calloc(sizeof(WimPinListRecord)));
            record->labelLength = 6;
            record->label = Dup("My WIM");
            auto* pin = static_cast<WimListNode*>(wim_pemba_calloc(sizeof(WimListNode)));
            pin->labelLength = 8;
            pin->label = Dup("Sign PIN");
            pin->reference = Ref(2);
            record->pins = pin;
            r.count = 1;
            r.list = record;
        });
        Answer<WimDetailsResp>(WIM_DETAILS_RESP, [](WimDetailsResp& r) { r.buffer = Ref(3); });
        Answer<WimPinStatusResp>(WIM_PIN_STATUS_RESP, [](WimPinStatusResp& r) { r.state = 0x90; });
        ASSERT_FALSE(SettListDeleg_Shown().empty());
        const SettListBlock& b = SettListDeleg_Shown().back().block;
        EXPECT_EQ(b.title, TEXT_ID(1231));
        const std::uint32_t ids[] = {0, 1, 2, 5};
        const std::uint16_t titles[] = {1224, 1249, 1223, 1222};
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(b.items[i].value, ids[i]);
            EXPECT_EQ(b.items[i].text, TEXT_ID(titles[i]));
        }
        EXPECT_EQ(b.items[1].second, TEXT_ID(1240)) << "bit 7: on";
        EXPECT_EQ(b.items[4].text, nullptr);
    });
    dialog_test::Settle();
    InUi([] { EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_CHOSEN, 2)); });
    EXPECT_TRUE(SettleUntil([] { return State() == WIMMGR_PIN_CHANGE; })) << State();
    // A new PIN of 3 characters: 1214, and the old PIN asked again.
    ASSERT_TRUE(QueryOpen());
    EXPECT_NE(QueryPrompt().find(u"My WIM"), std::u16string::npos);
    InUi([] { EXPECT_EQ(query_driver::Params()->editor_kind, QUERY_EDITOR_PASSWORD) << "a PIN shows masked"; });
    Enter(u"1234");
    Enter(u"123");
    Enter(u"123");
    EndNote(1214);
    ASSERT_TRUE(QueryOpen());
    EXPECT_EQ(QueryPrompt(), Formatted(1244, u"My WIM"));
    // A confirmation that differs: 1213.
    Enter(u"1234");
    Enter(u"12345");
    Enter(u"12346");
    EndNote(1213);
    // Back from the old PIN's query: the main menu, the third item
    // highlighted; its end reports 0.
    ASSERT_TRUE(QueryOpen());
    const std::size_t menus = [] {
        std::size_t n = 0;
        InUi([&] { n = SettListDeleg_Shown().size(); });
        return n;
    }();
    InUi([] { EXPECT_TRUE(query_driver::Cancel(QUERY_BACK)); });
    ASSERT_TRUE(SettleUntil([&] {
        std::size_t n = 0;
        InUi([&] { n = SettListDeleg_Shown().size(); });
        return n > menus;
    }));
    InUi([] {
        EXPECT_EQ(SettListDeleg_Shown().back().block.selected, 2);
        EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_EXIT));
    });
    ASSERT_TRUE(SettleUntil([] { return !Reports().empty(); }));
    EXPECT_EQ(Reports(), std::vector<OocWord>{0});
}

TEST(WimManager, PinChangeRefusesAShortOrUnconfirmedNewPin) { RunPhone(PinChangeScenario, false); }

// An answer shorter than its record is dropped (its pointer is never
// read); the full answer that follows is taken.
void ShortAnswerScenario() {
    FreshStore();
    InUi([] { ooc_send2(WimManager_Get(), WIM_MANAGER_CERT_SETTINGS, ooc_ptr(dialog_test::Caller()), 0); });
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_CERT_SETTINGS_0; }));
    InUi([] { EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_CHOSEN, 0)); });
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_LIST_0; }));
    InUi([] {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        std::memset(m, 0, 4);
        m[1] = WIM_CERT_LIST_RESP;
        ooc_send(WimManager_Get(), CL_MESSAGE_IN, 0, ooc_ptr(m), WIM_RESOURCE << 8 | WIM_CERT_LIST_RESP);
    });
    dialog_test::Settle();
    EXPECT_EQ(State(), WIMMGR_LIST_0);
    EXPECT_TRUE(OptionItems().empty());
    InUi([] { Answer<WimCertListResp>(WIM_CERT_LIST_RESP, [](WimCertListResp&) {}); });
    EXPECT_TRUE(OptionsShow({TextOf(3112)}));
    std::u16string title;
    OptionItems(&title);
    EXPECT_EQ(title, TextOf(1229));
    // A download arriving meanwhile takes the manager: the settings' caller
    // hears report 0 first.
    InUi([] {
        dialog_test::ClearResults();
        auto* content = static_cast<std::uint8_t*>(wim_pemba_calloc(8));
        ooc_send(WimManager_Get(), WIM_MANAGER_DOWNLOAD, 240, ooc_ptr(content), 8);
    });
    ASSERT_TRUE(SettleUntil([] { return !Reports().empty(); }));
    EXPECT_EQ(Reports(), std::vector<OocWord>{0});
    EXPECT_EQ(State(), WIMMGR_DOWNLOAD_CHECK);
}

TEST(WimManager, ShortAnswerDropped) { RunPhone(ShortAnswerScenario, false); }

// ---- A full store ----

// Fills the CA group (83) to `room` free bytes with records outside the
// store's index, which its lists never meet.
void FillCaGroup(std::uint32_t room) {
    InUi([&] {
        std::uint32_t free = 0;
        ASSERT_EQ(pmm_group_free_get(WIM_DS_GROUP_CERTS, &free), PMM_OK);
        std::vector<std::uint8_t> filler(65535, 0xEE);
        while (free > room + PMM_HEADER_SIZE) {
            const std::uint32_t n = std::min<std::uint32_t>(65535, free - room - PMM_HEADER_SIZE);
            std::uint16_t index = 0;
            ASSERT_EQ(pmm_record_create(WIM_DS_GROUP_CERTS, filler.data(), static_cast<std::int32_t>(n), &index),
                      PMM_OK);
            ASSERT_EQ(pmm_group_free_get(WIM_DS_GROUP_CERTS, &free), PMM_OK);
        }
    });
}
std::uint32_t CaGroupFree() {
    std::uint32_t free = 0;
    InUi([&] { EXPECT_EQ(pmm_group_free_get(WIM_DS_GROUP_CERTS, &free), PMM_OK); });
    return free;
}

// The stored root "Test Root" and a CA group too full for the download
// "Download CA" but not once the root has gone; the download started, up
// to its code query. Returns the good code.
std::u16string FullStoreDownload(std::uint32_t* room) {
    FreshStore();
    const std::uint32_t before = CaGroupFree();
    StoreRoot(File("ca.der"), "Test Root");
    const std::uint32_t rootCost = before - CaGroupFree();
    wim_cert_test::Hashed hashed;
    hashed.name = wim_cert_test::Text("Download CA");
    hashed.certificate = File("other.der");
    const Bytes content = hashed.Build();
    // The download's record takes the root's bytes, the longer certificate
    // and label; 40 bytes short of it are left.
    const std::uint32_t cost = rootCost + static_cast<std::uint32_t>(File("other.der").size()) -
                               static_cast<std::uint32_t>(File("ca.der").size()) + 2;
    *room = cost - 40;
    FillCaGroup(*room);
    InUi([&] {
        dialog_test::ClearResults();
        auto* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(content.data(), content.size()));
        ooc_send(WimManager_Get(), WIM_MANAGER_DOWNLOAD, 240, ooc_ptr(copy), content.size());
    });
    char code[WIMUI_CODE_LENGTH + 1];
    const Bytes print = Sha1(content);
    wimui_verification_code_make(print.data(), code);
    return U(code);
}

// The save question's options, the download menu's save, the code.
void SaveByCode(const std::u16string& code, bool fromQuestion) {
    if (fromQuestion) {
        EndNote(3016);
        ASSERT_TRUE(confq_test::AnswerKeyB());
    }
    ASSERT_TRUE(OptionsShow({TextOf(3133), TextOf(3135), TextOf(1305)}));
    Key(kLeftKey);
    Enter(code);
}

// Without a WIM the full store offers deleting a stored certificate, each
// time: declined, the download menu; accepted, the CA list, where the
// root's details show and its deletion makes room: the download is stored
// in its place.
void StoreFullScenario() {
    std::uint32_t room = 0;
    const std::u16string code = FullStoreDownload(&room);
    for (bool decline : {true, false}) {
        SaveByCode(code, decline);
        confq_test::Shown q;
        ASSERT_TRUE(confq_test::WaitShowing(&q));
        EXPECT_EQ(q.prompt, TextOf(3023));
        EXPECT_EQ(State(), WIMMGR_STORE_FULL);
        EXPECT_EQ(CaGroupFree(), room) << "nothing stored";
        ASSERT_TRUE(decline ? confq_test::AnswerKeyA() : confq_test::AnswerKeyB());
    }
    // The CA list, the root's options.
    ASSERT_TRUE(OptionsShow({u"Test Root"}));
    std::u16string title;
    OptionItems(&title);
    EXPECT_EQ(title, TextOf(3103));
    EXPECT_EQ(State(), WIMMGR_STORE_LIST);
    Key(kLeftKey);
    ASSERT_TRUE(OptionsShow({TextOf(3135), TextOf(3123)}));
    OptionItems(&title);
    EXPECT_EQ(title, u"Test Root");
    // Its details, then back to the options.
    Key(kLeftKey);
    std::u16string body;
    ASSERT_TRUE(SettleUntil([&] {
        InUi([&] {
            auto* v = dialog_test::DialogOfClass(&text_viewer_delegApplication_Class);
            body = v ? WimManager_ViewerTextForTest() : std::u16string();
        });
        return !body.empty();
    }));
    EXPECT_NE(body.find(u"Store Test CA"), std::u16string::npos) << "subject";
    EXPECT_EQ(State(), WIMMGR_STORE_DETAILS);
    Key(kRightKey);
    ASSERT_TRUE(OptionsShow({TextOf(3135), TextOf(3123)}));
    EXPECT_EQ(State(), WIMMGR_STORE_OPTIONS);
    // Delete: declined, the list again; confirmed, the root goes and the
    // download is stored.
    for (bool confirm : {false, true}) {
        Key(kDownKey);
        Key(kLeftKey);
        confq_test::Shown q;
        ASSERT_TRUE(confq_test::WaitShowing(&q));
        EXPECT_EQ(q.prompt, TextOf(3021));
        EXPECT_EQ(State(), WIMMGR_STORE_DELETE);
        ASSERT_TRUE(confirm ? confq_test::AnswerKeyB() : confq_test::AnswerKeyA());
        if (confirm) break;
        ASSERT_TRUE(OptionsShow({u"Test Root"}));
        Key(kLeftKey);
        ASSERT_TRUE(OptionsShow({TextOf(3135), TextOf(3123)}));
    }
    EndNote(1266);
    EXPECT_EQ(State(), WIMMGR_IDLE);
    InUi([] { ooc_send2(WimManager_Get(), WIM_MANAGER_CERT_SETTINGS, ooc_ptr(dialog_test::Caller()), 1); });
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_CERT_SETTINGS_1; }));
    InUi([] { EXPECT_TRUE(SettListDeleg_AnswerForTest(SETTLIST_CHOSEN, 0)); });
    EXPECT_TRUE(OptionsShow({u"Download CA"}));
    Key(kEndKey);
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_IDLE; }));
}

TEST(WimManager, FullStoreMakesRoomByDeletingAStoredCertificate) { RunPhone(StoreFullScenario); }

// With one WIM the first full store offers the WIM (the download's target
// names none); declined, deleting a stored certificate is asked, whose No
// gives the download menu; the next full store asks 3023 at once.
void StoreFullOneWimScenario() {
    std::uint32_t room = 0;
    const std::u16string code = FullStoreDownload(&room);
    EndNote(3016);
    ASSERT_TRUE(confq_test::WaitShowing());
    // The WIM list as a phone with one WIM answers it.
    InUi([] {
        Answer<WimListResp>(WIM_LIST_RESP, [](WimListResp& r) {
            auto* node = static_cast<WimWimListNode*>(wim_pemba_calloc(sizeof(WimWimListNode)));
            node->labelLength = 4;
            node->label = Dup("Card");
            node->reference = Ref(1);
            r.count = 1;
            r.list = node;
        });
    });
    ASSERT_TRUE(confq_test::AnswerKeyB());
    SaveByCode(code, false);
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::WaitShowing(&q));
    EXPECT_EQ(q.prompt, TextOf(1330));
    EXPECT_EQ(State(), WIMMGR_STORE_WIM);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    ASSERT_TRUE(confq_test::WaitShowing(&q));
    EXPECT_EQ(q.prompt, TextOf(1327));
    EXPECT_EQ(State(), WIMMGR_STORE_FULL);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    SaveByCode(code, false);
    ASSERT_TRUE(confq_test::WaitShowing(&q));
    EXPECT_EQ(q.prompt, TextOf(3023));
    EXPECT_EQ(CaGroupFree(), room) << "nothing stored";
    ASSERT_TRUE(confq_test::AnswerEnd());
    ASSERT_TRUE(SettleUntil([] { return State() == WIMMGR_IDLE; }));
}

TEST(WimManager, FullStoreWithOneWimOffersItFirst) { RunPhone(StoreFullOneWimScenario); }

}  // namespace
