// The provisioning settings panel through the browser settings application
// on a running UI task: provisioning documents compiled by xml2wbxml at
// test time, their MACs made by Python's hmac, dispatched by a test
// producer through the content dispatcher; the real settings store on a
// fresh data folder,
// the real options list and text viewer driven by keys, the confirmation
// query stand-in and the query delegate answered by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "query_deleg_driver.h"
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "prov_entries.h"
#include "prov_browsing_doc.h"
#include "prov_parser.h"
#include "prov_test_support.h"
#include "brsett.h"
#include "cm_commgr.h"
#include "dialog_frame.h"
#include "dialog_harness.h"
#include "host/fatal.h"
#include "opt_app.h"
#include "pack_file.h"
#include "ota_settings.h"
#include "panel_app.h"
#include "settings_recorder.h"
#include "sm_runtime.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "http_delegate_settings.h"
#include "http_mem.h"
#include "wap_conn_server.h"
#include "wapsett_store.h"
#include "kmf_msg.h"
#include "zn.h"

namespace ota_panel_test {

namespace {

using namespace dialog_test;
namespace st = settings_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSoftKeyA = 0xE003, kBack = 0xE004, kDown = 0xE008;
constexpr int kNoteClosed = 65;

BrowserSett* App() { return BrowserSett_Get(); }
BrowserSettOta* Panel() {
    BrowserSettOta* p = nullptr;
    InUi([&] { p = BrowserSett_OTA_Instance(); });
    return p;
}

std::u16string Str(const ucs2_char* t) {
    std::u16string out;
    for (; t && *t; ++t) out += static_cast<char16_t>(*t);
    return out;
}
std::u16string TextOf(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }

// The notes seen so far (see Notes).
std::vector<int> g_notes;
std::size_t g_notesSeen = 0;

// ---- Documents ----

// A logical proxy on 127.0.0.1:8080 through a GPRS access point: one
// browsing entry named "Operator".
using prov_docs::kBrowsingDoc;

// Browsing (w2) and messaging (w4) applications through one proxy, over
// GPRS or a data call.
std::string TwoApplicationsDoc(bool gprs) {
    const std::string bearer = gprs ? R"(
    <parm name="BEARER" value="GSM-GPRS"/>
    <parm name="NAP-ADDRESS" value="internet"/>
    <parm name="NAP-ADDRTYPE" value="APN"/>)"
                                    : R"(
    <parm name="BEARER" value="GSM-CSD"/>
    <parm name="NAP-ADDRESS" value="+4912345"/>)";
    const std::string head = R"(<?xml version="1.0"?>
<!DOCTYPE wap-provisioningdoc PUBLIC "-//WAPFORUM//DTD PROV 1.0//EN" "http://www.wapforum.org/DTD/prov.dtd">
<wap-provisioningdoc version="1.0">
  <characteristic type="PXLOGICAL">
    <parm name="PROXY-ID" value="proxy1"/>
    <parm name="NAME" value="Operator"/>
    <characteristic type="PXPHYSICAL">
      <parm name="PHYSICAL-PROXY-ID" value="pp1"/>
      <parm name="PXADDR" value="127.0.0.1"/>
      <parm name="PXADDRTYPE" value="IPV4"/>
      <parm name="TO-NAPID" value="NAP1"/>
      <characteristic type="PORT">
        <parm name="PORTNBR" value="8080"/>
      </characteristic>
    </characteristic>
  </characteristic>
  <characteristic type="NAPDEF">
    <parm name="NAPID" value="NAP1"/>
    <parm name="NAME" value="Access"/>)";
    const std::string tail = R"(
  </characteristic>
  <characteristic type="APPLICATION">
    <parm name="APPID" value="w2"/>
    <parm name="TO-PROXY" value="proxy1"/>
  </characteristic>
  <characteristic type="APPLICATION">
    <parm name="APPID" value="w4"/>
    <parm name="TO-PROXY" value="proxy1"/>
    <parm name="ADDR" value="http://mms.example/"/>
  </characteristic>
</wap-provisioningdoc>
)";
    return head + bearer + tail;
}

// Headers whose content type is the provisioning type (well-known 0x36)
// with SEC and, when given, the MAC text.
std::string Headers(int sec, const std::string& mac) {
    Bytes value = {0xB6};
    if (sec >= 0) value.insert(value.end(), {0x91, static_cast<std::uint8_t>(0x80 | sec)});
    if (!mac.empty()) {
        value.push_back(0x92);
        value.insert(value.end(), mac.begin(), mac.end());
        value.push_back(0);
    }
    std::string out = value.size() <= 30 ? std::string(1, static_cast<char>(value.size()))
                                         : std::string{'\x1F', static_cast<char>(value.size())};
    out.append(value.begin(), value.end());
    return out;
}

// The document dispatched by the test producer through the dispatcher.
void Push(const Bytes& document, const std::string& headers) {
    cdt::Content o;
    o.mimeType = BROWSER_SETT_PROV_TYPE;
    o.binaryType = {0x36};
    o.headers = headers;
    o.data.assign(document.begin(), document.end());
    InUi([&] { ASSERT_TRUE(st::Producer().Dispatch(o)); });
}

// The card's EF IMSI (IMSI 234567890123456), whose identity after the
// length byte the SIM server gives, and the network-PIN key it makes.
const std::uint8_t kEfImsi[] = {0x08, 0x29, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65};
Bytes NetworkKey() {
    std::uint8_t key[16];
    const unsigned n = BrowserSett_NetworkPinKey(kEfImsi + 1, sizeof kEfImsi - 1, 0, key, sizeof key);
    return Bytes(key, key + n);
}

// ---- The phone ----

void Start() {
    // The texts of the language pack the build wrote.
    pack_test::PackFile::UseRunDirectoryPack();
    InUi([] {
        st::Setup();
        WapSett_Init();
        st::SimServerReady(kEfImsi);
        st::StartDispatcher();
        srvtone_tunecontrol_requests_reset();
        srvtone_tunecontrol_create(SRVTONE_OBJECT);
        confq_test::Mark();
        BrowserSett_Create(BROWSER_SETT_OBJECT);
        ooc_send1(App(), CL_LIFECYCLE, 0);
        // The text service's result buffers are made at their first use.
        text_format(TEXT_ID(OTA_TXT_REPLACE_SET), reinterpret_cast<const ucs2_char*>(u"x"));
    });
    InUi([] {
        cdt::Requests().clear();
        st::Clear();
    });
    g_notes.clear();
    g_notesSeen = 0;
}

void Notified(OocWord code, OocWord a2 = 0, OocWord a3 = 0) {
    InUi([=] { ooc_send(App(), PANELAPP_NOTIFIED, code, a2, a3); });
}

// The notes shown, in order. The owner's note service keeps one parameter
// block, so the recorder sees each note's text only while it is shown: the
// texts are taken as the notes come.
std::vector<int> Notes() {
    InUi([] {
        const std::vector<int> now = st::NoteTexts();
        for (; g_notesSeen < now.size(); ++g_notesSeen) g_notes.push_back(now.back());
    });
    return g_notes;
}
// Closes the shown note with its soft key (result 1).
void CloseNote() {
    Notes();
    Notified(kNoteClosed, 2, 0);
}

// The open options list of the panel: its items' text ids.
std::vector<int> ListShown() {
    std::vector<int> out;
    const bool shown = SettleUntil([&] {
        BrowserSettOta* p = BrowserSett_OTA_Instance();
        const auto* d = p ? static_cast<const opt_delegApplication*>(p->optionsDialog) : nullptr;
        return d && d->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && d->work;
    });
    if (!shown) return out;
    InUi([&] {
        const auto* d = static_cast<const opt_delegApplication*>(BrowserSett_OTA_Instance()->optionsDialog);
        for (unsigned i = 0; i < d->work->count; ++i)
            out.push_back(text_is_id(d->work->items[i]) ? *d->work->items[i] : -1);
    });
    return out;
}
// The open options list's item texts.
std::vector<std::u16string> ListTexts() {
    std::vector<std::u16string> out;
    if (ListShown().empty()) return out;
    InUi([&] {
        const auto* d = static_cast<const opt_delegApplication*>(BrowserSett_OTA_Instance()->optionsDialog);
        for (unsigned i = 0; i < d->work->count; ++i)
            out.push_back(text_is_id(d->work->items[i]) ? TextOf(*d->work->items[i]) : Str(d->work->items[i]));
    });
    return out;
}
void Choose(unsigned index) {
    for (unsigned i = 0; i < index; ++i) Key(kDown);
    Key(kSoftKeyA);
}

// The prompt of the query on the display.
std::u16string Confirmation() { return confq_test::Seen().prompt; }
void Answer(bool yes) { EXPECT_TRUE(confq_test::AnswerResult(yes ? CONFQ_ANSWER_YES : CONFQ_ANSWER_NO)); }

// A set as stored.
struct Stored {
    std::uint8_t flags = 0, noProxy = 0;
    std::u16string name, proxy;
    std::uint16_t port = 0;
};
Stored Read(std::uint8_t type, std::uint8_t set) {
    Stored s;
    InUi([&] {
        WapSettingSet* r = nullptr;
        ASSERT_EQ(WapSett_ReadSet(type, set, &r), WAPSETT_OK);
        const WapSettingSet record = *r;
        WapSett_Free(r);
        s.flags = record.flags;
        s.noProxy = record.noProxy;
        s.port = record.proxies[0].port;
        std::uint16_t* text = nullptr;
        WapSett_GetNameUcs2(type, set, &text);
        for (const std::uint16_t* c = text; c && *c; ++c) s.name += static_cast<char16_t>(*c);
        WapSett_Free(text);
        text = nullptr;
        WapSett_ReadStringUcs2(record.proxies[0].address, &text);
        for (const std::uint16_t* c = text; c && *c; ++c) s.proxy += static_cast<char16_t>(*c);
        WapSett_Free(text);
    });
    return s;
}

bool Reloaded() {
    for (const st::Event& e : st::Events(st::kBrowser))
        if (e.id == 0x4219) return true;
    return false;
}

// ---- Network PIN ----

void NetworkPinStoredSilently() {
    Start();
    const Bytes doc = prov_test::CompileXml(kBrowsingDoc);
    ASSERT_FALSE(doc.empty());
    const Stored before = Read(0, 0);
    Push(doc, Headers(0, prov_test::Hex(prov_test::Hmac(NetworkKey(), doc))));
    EXPECT_TRUE(SettleUntil([] { return BrowserSett_OTA_Instance() == nullptr && App()->pending == nullptr; }));
    EXPECT_TRUE(Notes().empty()) << "no note";
    EXPECT_EQ(confq_test::Asked(), 0) << "no question";
    EXPECT_TRUE(srvtone_tunecontrol_requests().empty()) << "no tone";
    EXPECT_FALSE(Reloaded()) << "the owner's result is 0";
    const Stored s = Read(0, 0);
    EXPECT_EQ(s.flags & 0x0B, 0x0B) << "in use, read-only, provisioned";
    EXPECT_EQ(s.name, u"Operator");
    EXPECT_EQ(s.proxy, u"127.0.0.1");
    EXPECT_EQ(s.port, 8080);
    EXPECT_EQ(s.noProxy, 0);
    EXPECT_NE(before.name, s.name);
    // The set that the next load reads: the active one.
    const Stored active = Read(0, 0xFF);
    EXPECT_EQ(active.proxy, u"127.0.0.1");
    EXPECT_EQ(active.port, 8080);
    EXPECT_EQ(active.noProxy, 0);
    // No messaging entry: set 0 of type 1 becomes an empty set named like
    // the document.
    EXPECT_EQ(Read(1, 0).name, u"Operator");
}

void NetworkPinWrongMac() {
    Start();
    const Bytes doc = prov_test::CompileXml(kBrowsingDoc);
    Bytes wrongKey = NetworkKey();
    wrongKey.back() ^= 1;
    const Stored before0 = Read(0, 0), before1 = Read(1, 0);
    Push(doc, Headers(0, prov_test::Hex(prov_test::Hmac(wrongKey, doc))));
    EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_REJECTED});
    ASSERT_NE(Panel(), nullptr) << "until the note is closed";
    CloseNote();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(App()->pending, nullptr);
    const Stored after0 = Read(0, 0), after1 = Read(1, 0);
    EXPECT_EQ(after0.name, before0.name);
    EXPECT_EQ(after0.flags, before0.flags);
    EXPECT_EQ(after0.proxy, before0.proxy);
    EXPECT_EQ(after1.name, before1.name);
}

// ---- User PIN ----

// Options, then save: the PIN query.
void ToThePinQuery() {
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_EQ(ListShown(), (std::vector<int>{OTA_TXT_VIEW, OTA_TXT_SAVE, OTA_TXT_DISCARD}));
    Choose(1);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
}

void ThreeWrongUserPins() {
    Start();
    const Bytes doc = prov_test::CompileXml(kBrowsingDoc);
    const Stored before = Read(0, 0);
    Push(doc, Headers(1, prov_test::Hex(prov_test::Hmac(Bytes{'4', '3', '2', '1'}, doc))));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(srvtone_tunecontrol_requests().size(), 1u) << "the tone of a document that asks";
    ToThePinQuery();
    InUi([] {
        const QueryParams* q = query_driver::Params();
        EXPECT_EQ(q->prompt, TEXT_ID(OTA_TXT_PIN_PROMPT));
        EXPECT_EQ(q->max_length, OTA_SETTINGS_PIN_MAX);
        EXPECT_EQ(q->editor_kind, QUERY_EDITOR_PASSWORD) << "the PIN shown masked";
    });
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        InUi([] { EXPECT_TRUE(query_driver::Accept(u"1234")); });
        EXPECT_EQ(Panel()->pinLength, 0) << "the PIN is wiped";
        EXPECT_EQ(std::u16string(Panel()->pin), u"");
        std::vector<int> expected(static_cast<std::size_t>(attempt), OTA_TXT_WRONG_PIN);
        if (attempt == 3) expected.back() = OTA_TXT_PIN_BLOCKED;
        EXPECT_EQ(Notes(), expected);
        CloseNote();
        if (attempt < 3) EXPECT_TRUE(query_driver::Shown()) << "asked again";
    }
    EXPECT_FALSE(query_driver::Shown()) << "not asked a fourth time";
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(Read(0, 0).name, before.name) << "nothing stored";
    EXPECT_EQ(Read(0, 0).flags, before.flags);
}

// The third PIN is still checked: the right one then stores the document
// into set 0.
void RightPinAtTheThirdAttempt() {
    Start();
    const Bytes doc = prov_test::CompileXml(kBrowsingDoc);
    Push(doc, Headers(1, prov_test::Hex(prov_test::Hmac(Bytes{'4', '3', '2', '1'}, doc))));
    ToThePinQuery();
    for (const char16_t* pin : {u"1111", u"2222"}) {
        InUi([=] { EXPECT_TRUE(query_driver::Accept(pin)); });
        CloseNote();
    }
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"4321")); });
    EXPECT_EQ(Notes(), (std::vector<int>{OTA_TXT_WRONG_PIN, OTA_TXT_WRONG_PIN, OTA_TXT_SAVED}));
    EXPECT_EQ(Read(0, 0).name, u"Operator");
    CloseNote();
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_ACTIVATE_QUESTION));
    Answer(false);
    EXPECT_EQ(Panel(), nullptr);
}

// ---- Unauthenticated documents ----

void BrowsingAloneWritesADefaultMmsSet() {
    Start();
    Push(prov_test::CompileXml(kBrowsingDoc), Headers(-1, ""));
    ASSERT_NE(Panel(), nullptr);
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_FALSE(ListShown().empty());
    Choose(1);
    // Sets 0 to 4 of type 0 are the defaults' and in use: 5 is the first free.
    EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_SAVED});
    const Stored browsing = Read(0, 5), messaging = Read(1, 5);
    EXPECT_EQ(browsing.name, u"Operator");
    EXPECT_EQ(browsing.proxy, u"127.0.0.1");
    EXPECT_EQ(browsing.flags & 0x01, 0x01);
    EXPECT_EQ(messaging.name, u"Operator") << "the default messaging set named like the document";
    CloseNote();
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_ACTIVATE_QUESTION));
    Answer(true);
    EXPECT_EQ(Notes(), (std::vector<int>{OTA_TXT_SAVED, OTA_TXT_ACTIVATED}));
    std::uint8_t active = 0;
    InUi([&] { WapSett_GetActiveSet(0, &active); });
    EXPECT_EQ(active, 5);
    CloseNote();
    EXPECT_EQ(Panel(), nullptr);
    InUi([] { EXPECT_TRUE(Reloaded()) << "the active settings changed"; });
}

void EverySetInUse() {
    Start();
    InUi([] {
        for (std::uint8_t set = 1; set < 10; ++set) WapSett_MarkDefined(0, set);
    });
    Push(prov_test::CompileXml(kBrowsingDoc), Headers(-1, ""));
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_FALSE(ListShown().empty());
    Choose(1);
    EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_ALL_USED});
    CloseNote();
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_ALL_USED_QUESTION));
    Answer(false);
    EXPECT_EQ(ListShown(), (std::vector<int>{OTA_TXT_VIEW, OTA_TXT_DISCARD})) << "the reduced menu";
    // Discard: the question, then the note.
    Choose(1);
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_DISCARD_QUESTION));
    Answer(true);
    EXPECT_EQ(Notes(), (std::vector<int>{OTA_TXT_ALL_USED, OTA_TXT_DISCARDED}));
    CloseNote();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_TRUE(SettleUntil([] { return DialogFrame_LiveCount() == 0; }));
}

void ASecondDocumentIsDiscarded() {
    Start();
    const Bytes doc = prov_test::CompileXml(kBrowsingDoc);
    Push(doc, Headers(-1, ""));
    BrowserSettOta* first = Panel();
    ASSERT_NE(first, nullptr);
    ProvSettingsEntry* list = first->list;
    Push(doc, Headers(-1, ""));
    EXPECT_EQ(Panel(), first);
    EXPECT_EQ(Panel()->list, list);
    EXPECT_EQ(Panel()->state, OTA_SETTINGS_NOTIFY);
    // Handed to the panel directly while it runs: freed.
    const unsigned blocks = LiveBlocks();
    InUi([&] {
        ProvConnDoc* parsed = WapParser_Parse(doc.data(), static_cast<std::uint32_t>(doc.size()));
        ProvSettingsEntry* second = nullptr;
        ASSERT_EQ(ProvSettings_FromDocument(parsed, &second), 1);
        WapParser_FreeDoc(parsed);
        BrowserSett_OTA_Start(App(), nullptr, 0, 0, second);
    });
    EXPECT_EQ(LiveBlocks(), blocks);
    EXPECT_EQ(Panel(), first);
    // The first goes on: back, discard.
    Notified(OTA_SETTINGS_KEY_BACK);
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_DISCARD_QUESTION));
    Answer(true);
    CloseNote();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(App()->pending, nullptr);
}


// ---- Replacing a set ----

// No index is free of both types: the user replaces browsing set 2, and
// the messaging set 2 in use that a default would replace is asked for.
void ReplacingASet() {
    Start();
    InUi([] {
        for (std::uint8_t set = 1; set < 10; ++set) WapSett_MarkDefined(1, set);
    });
    Push(prov_test::CompileXml(kBrowsingDoc), Headers(-1, ""));
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_FALSE(ListShown().empty());
    Choose(1);
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_REPLACE_QUESTION));
    Answer(true);
    const std::vector<std::u16string> sets = ListTexts();
    ASSERT_EQ(sets.size(), 9u) << "sets 1 to 9";
    EXPECT_EQ(sets[0], u"Default");
    EXPECT_EQ(sets[1], u"Set 2");
    EXPECT_EQ(sets[8], TextOf(OTA_TXT_NO_NAME)) << "an empty name";
    Choose(1);
    EXPECT_EQ(Confirmation(), Str(text_format(TEXT_ID(OTA_TXT_REPLACE_SET), reinterpret_cast<const ucs2_char*>(u"Set 2"))));
    Answer(true);
    EXPECT_EQ(Confirmation(), Str(text_format(TEXT_ID(OTA_TXT_OVERWRITE_MESSAGING), reinterpret_cast<const ucs2_char*>(u""))));
    EXPECT_EQ(Read(0, 2).name, u"Set 2") << "nothing stored before the last yes";
    Answer(true);
    EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_REPLACED});
    EXPECT_EQ(Read(0, 2).name, u"Operator");
    EXPECT_EQ(Read(0, 2).proxy, u"127.0.0.1");
    EXPECT_EQ(Read(1, 2).name, u"Operator");
    CloseNote();
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_ACTIVATE_QUESTION));
    Answer(false);
    EXPECT_EQ(Panel(), nullptr);
    std::uint8_t active = 9;
    InUi([&] { WapSett_GetActiveSet(0, &active); });
    EXPECT_EQ(active, 0) << "not activated";
    EXPECT_FALSE(Reloaded());
}

// Declining the messaging question goes back to the list of sets.
void DecliningTheOverwrite() {
    Start();
    InUi([] {
        for (std::uint8_t set = 1; set < 10; ++set) WapSett_MarkDefined(1, set);
    });
    Push(prov_test::CompileXml(kBrowsingDoc), Headers(-1, ""));
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_FALSE(ListShown().empty());
    Choose(1);
    Confirmation();
    Answer(true);
    ASSERT_FALSE(ListTexts().empty());
    Choose(0);
    Confirmation();
    Answer(true);
    Confirmation();
    Answer(false);
    EXPECT_EQ(ListTexts().size(), 9u) << "the sets again";
    EXPECT_EQ(Read(0, 1).name, u"Default");
    Key(kBack);
    EXPECT_EQ(ListShown(), (std::vector<int>{OTA_TXT_VIEW, OTA_TXT_SAVE, OTA_TXT_DISCARD}));
    Key(kBack);
    EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_DISCARD_QUESTION));
    Answer(true);
    CloseNote();
    EXPECT_EQ(Panel(), nullptr);
}

// ---- The details ----

void TheDetails() {
    Start();
    Push(prov_test::CompileXml(kBrowsingDoc), Headers(-1, ""));
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_FALSE(ListShown().empty());
    Choose(0);
    ASSERT_TRUE(SettleUntil([] {
        BrowserSettOta* p = BrowserSett_OTA_Instance();
        const auto* d = p ? static_cast<const DialogFrame*>(p->viewerDialog) : nullptr;
        return d && d->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    }));
    InUi([] {
        const BrowserSettOta* p = BrowserSett_OTA_Instance();
        EXPECT_EQ(Str(p->viewer->prompt), u"Operator");
        const std::u16string type = TextOf(OTA_TXT_TYPE_BROWSING);
        const std::u16string typeLine = Str(text_format(TEXT_ID(OTA_TXT_TYPE_LINE), reinterpret_cast<const ucs2_char*>(type.c_str())));
        const std::u16string nameLine = Str(text_format(TEXT_ID(OTA_TXT_NAME_LINE), reinterpret_cast<const ucs2_char*>(u"Operator")));
        EXPECT_FALSE(type.empty());
        EXPECT_EQ(Str(p->viewer->text), typeLine + u"\n" + nameLine + u"\n");
        EXPECT_EQ(p->viewer->soft_key_a, TEXT_ID(OTA_TXT_SAVE_KEY));
    });
    // Its save key: stored into the first free set.
    Key(kSoftKeyA);
    EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_SAVED});
    EXPECT_EQ(Read(0, 5).name, u"Operator");
    Notified(kNoteClosed, 1, 0);
    EXPECT_EQ(Panel(), nullptr) << "a note closed without its keys ends the panel";
}

// ---- Through the settings server ----

// The stored set as the connection settings server gives it to the loader
// delegate: the active set's number and the set answer, read by the
// delegate's own reader of that answer.
struct ServerView {
    std::uint8_t active = 0xFF;
    std::u16string name;
    std::uint8_t useProxy = 0;
    std::string proxy;
    std::uint16_t port = 0;
    // What the delegate takes from the answer.
    std::uint8_t delegateProxyInUse = 0;
    std::string delegateProxy;
    std::uint16_t delegatePort = 0;
};
std::vector<Bytes> g_answers;
void Answered(const std::uint8_t* p, std::uint32_t n, bool) { g_answers.emplace_back(p, p + n); }

ServerView ThroughTheServer() {
    ServerView v;
    InUi([&] {
        static WAP_CONNServer server;
        static CLProxy sender;
        WAP_CONNServer_InitDetached(&server, Answered);
        CLProxy_Init(&sender, &CLProxyBitBucket_Class, 0x40, 0, 0, 0);
        auto send = [&](const Bytes& payload) {
            g_answers.clear();
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(payload.size()));
            std::copy(payload.begin(), payload.end(), m);
            std::uint8_t* h = m - KMF_HEADER_SIZE;
            zn_resource_set(h, WAP_CONN_RESOURCE);
            zn_sender_set(h, zn_address_make(ZN_DEV_OWN, 0x40));
            WAP_CONNServer_Deliver(&server, &sender, m, static_cast<std::uint16_t>(WAP_CONN_RESOURCE << 8 | payload[1]));
            return g_answers.empty() ? Bytes{} : g_answers[0];
        };
        ASSERT_EQ(send({1, WAP_CONN_REGISTER_REQ, 0}), (Bytes{1, WAP_CONN_REGISTER_OK_RESP, WAP_CONN_REGISTER_BYTE}));
        const Bytes active = send({2, WAP_CONN_ACTIVE_SET_READ_REQ});
        ASSERT_EQ(active.size(), 3u);
        ASSERT_EQ(active[1], WAP_CONN_ACTIVE_SET_READ_OK_RESP);
        v.active = active[2];
        const Bytes set = send({3, WAP_CONN_SETTING_SET_READ_REQ, v.active});
        ASSERT_GE(set.size(), 4u);
        ASSERT_EQ(set[1], WAP_CONN_SETTING_SET_READ_OK_RESP);
        std::size_t at = 3;
        auto text = [&] {
            std::u16string t;
            const std::size_t n = set.at(at++);
            for (std::size_t i = 0; i < n; ++i, at += 2) t += static_cast<char16_t>(set.at(at) << 8 | set.at(at + 1));
            return t;
        };
        v.name = text();
        ++at;
        text();
        const std::uint8_t count = set.at(at + 4);
        at = (at + 5 + 3) & ~std::size_t{3};
        for (unsigned i = 0; i < count && at + 4 <= set.size(); ++i) {
            const std::size_t length = set.at(at + 2) << 8 | set.at(at + 3);
            if (length < 4) break;
            if (set[at] == WAP_CONN_SB_PROXIES) {
                v.useProxy = set.at(at + 1);
                const std::size_t n0 = set.at(at + 4);
                v.port = static_cast<std::uint16_t>(set.at(at + 6) << 8 | set.at(at + 7));
                v.proxy.assign(set.begin() + static_cast<long>(at + 10), set.begin() + static_cast<long>(at + 10 + n0));
            }
            at += length;
        }
        auto* d = static_cast<HttpDelegateSettings*>(HTTP_Mem_Alloc(sizeof(HttpDelegateSettings)));
        ASSERT_NE(d, nullptr);
        std::memset(d, 0, sizeof *d);
        EXPECT_TRUE(http_delegate_settings_read(d, set.data(), static_cast<std::uint32_t>(set.size())));
        v.delegateProxyInUse = d->proxyInUse;
        v.delegateProxy = d->proxyAddress[0] ? d->proxyAddress[0] : "";
        v.delegatePort = d->proxyPort[0];
        http_delegate_settings_free(&d);
        send({4, WAP_CONN_UNREGISTER_REQ});
    });
    return v;
}

void TheServerGivesTheProvisionedProxy() {
    Start();
    const Bytes doc = prov_test::CompileXml(kBrowsingDoc);
    const ServerView before = ThroughTheServer();
    EXPECT_NE(before.proxy, "127.0.0.1");
    Push(doc, Headers(0, prov_test::Hex(prov_test::Hmac(NetworkKey(), doc))));
    ASSERT_TRUE(SettleUntil([] { return BrowserSett_OTA_Instance() == nullptr; }));
    const ServerView after = ThroughTheServer();
    EXPECT_EQ(after.active, 0);
    EXPECT_EQ(after.name, u"Operator");
    EXPECT_EQ(after.useProxy, 1);
    EXPECT_EQ(after.proxy, "127.0.0.1");
    EXPECT_EQ(after.port, 8080);
    // The loader delegate's reading of that answer: its next load goes
    // through the provisioned proxy.
    EXPECT_EQ(after.delegateProxyInUse, 1);
    EXPECT_EQ(after.delegateProxy, "127.0.0.1");
    EXPECT_EQ(after.delegatePort, 8080);
    EXPECT_NE(before.delegateProxy, "127.0.0.1");
}

// ---- Messaging entries ----

// A messaging entry is stored only over GPRS: with both types in the
// document no default set is written; over a data call the document is
// not valid and only the reduced menu is left. Each bearer on a phone of
// its own (the start registers the application and the recorders).
void MessagingEntries(bool gprs) {
    SCOPED_TRACE(gprs ? "GPRS" : "data call");
    Start();
    const Bytes doc = prov_test::CompileXml(TwoApplicationsDoc(gprs));
    ASSERT_FALSE(doc.empty());
    Push(doc, Headers(-1, ""));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->counts[0], 1);
    EXPECT_EQ(Panel()->counts[1], 1);
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_FALSE(ListShown().empty());
    Choose(1);
    if (gprs) {
        EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_SAVED});
        EXPECT_EQ(Read(0, 5).name, u"Operator");
        EXPECT_EQ(Read(1, 5).name, u"Operator");
        EXPECT_EQ(Read(1, 5).proxy, u"127.0.0.1") << "the messaging entry's own set, not a default";
        CloseNote();
        Confirmation();
        Answer(false);
    } else {
        EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_INVALID});
        CloseNote();
        EXPECT_EQ(Confirmation(), confq_test::Text(OTA_TXT_INVALID_QUESTION));
        Answer(false);
        EXPECT_EQ(ListShown(), (std::vector<int>{OTA_TXT_VIEW, OTA_TXT_DISCARD}));
        EXPECT_EQ(Read(1, 5).name, u"") << "nothing stored";
        Key(kBack);
        Confirmation();
        Answer(true);
        CloseNote();
    }
    EXPECT_EQ(Panel(), nullptr);
}
void MessagingEntriesOverGprs() { MessagingEntries(true); }
void MessagingEntriesOverADataCall() { MessagingEntries(false); }

// ---- The settings lock ----

// While another change holds the settings lock nothing is stored: the
// settings are discarded with their note.
void SettingsBusy() {
    Start();
    InUi([] { ASSERT_EQ(WapSett_Lock(), 1); });
    Push(prov_test::CompileXml(kBrowsingDoc), Headers(-1, ""));
    Notified(OTA_SETTINGS_KEY_OPTIONS);
    ASSERT_FALSE(ListShown().empty());
    Choose(1);
    EXPECT_EQ(Notes(), std::vector<int>{OTA_TXT_DISCARDED});
    EXPECT_EQ(Read(0, 5).name, u"");
    EXPECT_EQ(Read(1, 5).name, u"");
    CloseNote();
    EXPECT_EQ(Panel(), nullptr);
    InUi([] {
        EXPECT_EQ(WapSett_Lock(), 0) << "the panel left the other's lock alone";
        WapSett_Unlock();
    });
}

TEST(OtaPanel, NetworkPinStoredSilently) { dialog_test::Run(NetworkPinStoredSilently); }
TEST(OtaPanel, NetworkPinWrongMac) { dialog_test::Run(NetworkPinWrongMac); }
TEST(OtaPanel, ThreeWrongUserPins) { dialog_test::Run(ThreeWrongUserPins); }
TEST(OtaPanel, RightPinAtTheThirdAttempt) { dialog_test::Run(RightPinAtTheThirdAttempt); }
TEST(OtaPanel, BrowsingAloneWritesADefaultMmsSet) { dialog_test::Run(BrowsingAloneWritesADefaultMmsSet); }
TEST(OtaPanel, EverySetInUse) { dialog_test::Run(EverySetInUse); }
TEST(OtaPanel, ASecondDocumentIsDiscarded) { dialog_test::Run(ASecondDocumentIsDiscarded); }
TEST(OtaPanel, ReplacingASet) { dialog_test::Run(ReplacingASet); }
TEST(OtaPanel, DecliningTheOverwrite) { dialog_test::Run(DecliningTheOverwrite); }
TEST(OtaPanel, TheDetails) { dialog_test::Run(TheDetails); }
TEST(OtaPanel, MessagingEntriesNeedGprs) {
    dialog_test::Run(MessagingEntriesOverGprs);
    dialog_test::Run(MessagingEntriesOverADataCall);
}
TEST(OtaPanel, SettingsBusy) { dialog_test::Run(SettingsBusy); }
TEST(OtaPanel, TheDelegateReadsTheProvisionedProxy) { dialog_test::Run(TheServerGivesTheProvisionedProxy); }

}  // namespace

}  // namespace ota_panel_test
