// The versit server in the started phone OS, reached as an IrMC peer meets
// it: VERSIT_TASK runs its own entry, whose start table makes the server
// when the start-up group is created; the group is created and activated
// as the state control does, and the server stands under resource 0x5D.
// The test peer discovers the phone, connects IrLAP and TinyTP to LSAP 2,
// and OpenOBEX's client bytes travel as its TinyTP data to the OBEX
// server, whose user for "/telecom" is the versit server: Connect without
// Target, the phonebook's info.log, the whole phonebook of the fixture's
// three contacts (written through the phonebook server in PND_TASK) and one
// of its entries, the whole phonebook replaced by two cards; the whole
// calendar of the fixture's meetings (two with alarms) and to-do (written
// through the calendar server), vobject reading them, and entry 7 deleted
// by a Put without Body; Disconnect.
// A business card and a calendar note the applications send by short
// message reach the WDP party as datagrams to ports 9204 and 9205 that
// vobject reads; by infrared (the peer now secondary, OpenOBEX's server
// behind its "IrDA:OBEX" service) they arrive as Puts of Velto.vcf and
// Velto.vcs. Every send answered 0x02/0x03 (0x29/0x2A) with status 0.
//
// One boot carries every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "irda_link_support.h"
#include "irda_mm.h"
#include "irda_peer.h"
#include "kernel_harness.h"
#include "obex_bridge.h"
#include "obex_irda_support.h"
#include "obex_peer_server.h"
#include "irda_scenario_support.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_entry_data.h"
#include "pmm_test_folder.h"
#include "vcard_format.h"
#include "vcard_pb.h"
#include "srvvxx.h"
#include "vcs_cal_msg.h"
#include "versit_irmc_support.h"
#if VERSIT_IRMC_ICALVCAL
#include <libical/vcc.h>

#include "vobject_value.h"
#endif

namespace {

namespace ob = obexbridge;

constexpr std::uint32_t kPeerAddress = 0x0BE1C0DF;

// The phonebook's fixture: three contacts.
const std::vector<irmc::Contact> kContacts = {
    {u"Lovelace Ada", {{u"+447700900001", PB_NUM_CELL}, {u"+442079460002", PB_NUM_WORK}}},
    {u"Babbage Charles", {{u"+442079460003", PB_NUM_HOME}}},
    {u"Somerville Mary", {{u"+447700900004", PB_NUM_CELL}}},
};

// The calendar's fixture: two meetings with alarms and a to-do, and six
// more meetings so that the calendar holds entry 7: the calendar notes are
// numbered from 0, the to-do notes after a range of their own.
std::vector<irmc::Note> calendar_fixture() {
    std::vector<irmc::Note> notes;
    irmc::Note m1;
    m1.day = 10, m1.hour = 9, m1.end_hour = 10, m1.alarm_minutes_before = 15, m1.subject = u"Design review";
    irmc::Note m2;
    m2.day = 11, m2.hour = 14, m2.end_hour = 15, m2.alarm_minutes_before = 30, m2.subject = u"Supplier call";
    notes.push_back(m1);
    notes.push_back(m2);
    for (std::uint8_t i = 0; i < 6; ++i) {
        irmc::Note m;
        m.day = static_cast<std::uint8_t>(20 + i), m.hour = 11, m.end_hour = 12;
        m.subject = u"Meeting " + std::u16string(1, static_cast<char16_t>(u'1' + i));
        notes.push_back(m);
    }
    irmc::Note todo;
    todo.todo = true, todo.day = 31, todo.hour = 17, todo.subject = u"Send the report";
    notes.push_back(todo);
    return notes;
}

// vobject's reading of a calendar object: one line per entry, its kind,
// summary and whether it has an alarm (AALARM or DALARM).
std::string entries_of(const irpeer::Bytes& body) {
    return irmc::python(
        "import sys, vobject\n"
        "c = vobject.readOne(open(sys.argv[1], encoding='latin-1').read())\n"
        "for e in c.getChildren():\n"
        "    if e.name not in ('VEVENT', 'VTODO'):\n"
        "        continue\n"
        "    alarm = 'alarm' if ('aalarm' in e.contents or 'dalarm' in e.contents) else '-'\n"
        "    print(e.name + '|' + e.summary.value + '|' + alarm)\n",
        body);
}

#if VERSIT_IRMC_ICALVCAL
// libicalvcal's reading of a calendar object, in the form of entries_of.
std::string ical_entries_of(const irpeer::Bytes& body) {
    VObject* cal = Parse_MIME(reinterpret_cast<const char*>(body.data()), static_cast<unsigned long>(body.size()));
    if (!cal) return "unreadable\n";
    std::string out;
    VObjectIterator i;
    initPropIterator(&i, cal);
    while (moreIteration(&i)) {
        VObject* e = nextVObject(&i);
        const std::string name = vObjectName(e);
        if (name != VCEventProp && name != VCTodoProp) continue;
        const bool alarm = isAPropertyOf(e, VCAAlarmProp) || isAPropertyOf(e, VCDAlarmProp);
        out += name + "|" + versit_test::Value(isAPropertyOf(e, VCSummaryProp)) + "|" + (alarm ? "alarm" : "-") + "\n";
    }
    cleanVObject(cal);
    return out;
}
#endif

// vobject's reading of a phonebook object: one line per card, its
// numbers (sorted, comma-joined) and the words of its given and family
// names (sorted: the phonebook keeps one name text).
std::string cards_of(const irpeer::Bytes& body) {
    return irmc::python(
        "import sys, vobject\n"
        "for c in vobject.readComponents(open(sys.argv[1], encoding='latin-1').read()):\n"
        "    tels = sorted(t.value for t in c.contents.get('tel', []))\n"
        "    n = c.n.value\n"
        "    words = sorted(' '.join(x if isinstance(x, str) else ' '.join(x) for x in (n.given, n.family)).split())\n"
        "    print(','.join(tels) + '|' + ' '.join(words))\n",
        body);
}

// The lines cards_of gives for the contacts.
std::string fixture_lines(const std::vector<irmc::Contact>& contacts) {
    std::string out;
    for (const irmc::Contact& c : contacts) {
        std::vector<std::string> tels;
        for (const auto& [number, type] : c.numbers) tels.emplace_back(number.begin(), number.end());
        std::sort(tels.begin(), tels.end());
        std::string line;
        for (const std::string& t : tels) line += (line.empty() ? "" : ",") + t;
        std::vector<std::string> words;
        std::string word;
        for (char16_t u : c.name + u" ") {
            if (u != u' ') {
                word += static_cast<char>(u);
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        std::sort(words.begin(), words.end());
        line += "|";
        for (std::size_t i = 0; i < words.size(); ++i) line += (i ? " " : "") + words[i];
        out += line + "\n";
    }
    return out;
}


std::string as_text(const irpeer::Bytes& b) { return std::string(b.begin(), b.end()); }

ucs2_char* units(const char16_t* text) {
    const std::size_t n = std::char_traits<char16_t>::length(text);
    auto* p = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
    for (std::size_t i = 0; i <= n; ++i) p[i] = static_cast<ucs2_char>(text[i]);
    return p;
}

// A calendar application's send request 0x20 (packed on a phone task): a
// meeting on 2026-03-12 from 14:00 to 15:30, subject "Budget", description
// "Room 2", by `transport`; by short message to 0701234567 through the
// centre +46705008999.
irmc::Bytes note_send_request(std::uint8_t tid, std::uint8_t transport) {
    irmc::Bytes out;
    irmc::on_parties([&] {
        SrvvcsNote* r = srvvcs_note_msg_new();
        r->tid = tid;
        r->kind = transport;
        r->alarm = SRVVCS_NO_ALARM;
        r->category = 0x8000005E;
        r->start_year = 2026, r->start_month = 3, r->start_day = 12, r->start_hour = 14, r->start_minute = 0;
        r->end_year = 2026, r->end_month = 3, r->end_day = 12, r->end_hour = 15, r->end_minute = 30;
        r->birth_year = SRVVCS_NO_YEAR;
        r->priority = 2;
        r->todo_status = 1;
        r->note_type = 1;
        r->text1 = units(u"Room 2");
        r->length1 = 6;
        r->text2 = units(u"Budget");
        r->length2 = 6;
        if (transport == SRVVCS_KIND_SMS) {
            r->sms = srvvcs_sms_addr_new();
            const char16_t* centre = u"+46705008999";
            for (int i = 0; centre[i]; ++i) r->sms->number[i] = static_cast<ucs2_char>(centre[i]);
            r->sms->recipient = units(u"0701234567");
            r->sms->recipient_length = 20;
            r->block = 1;
        }
        std::uint8_t* m = srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, r);
        if (m != nullptr) {
            out.assign(m, m + kmf_payload_available(m));
            CM_KMFMes_Free(m);
        }
    });
    return out;
}

// vobject's reading of a vCalendar's first event: summary, description
// and start.
std::string vevent_oracle(const std::string& text) {
    return irmc::python(
        "import sys, vobject\n"
        "c = vobject.readOne(open(sys.argv[1]).read())\n"
        "e = c.vevent\n"
        "print(e.summary.value + '|' + e.description.value + '|' + e.dtstart.value.strftime('%Y%m%dT%H%M'))\n",
        irmc::Bytes(text.begin(), text.end()));
}

// A contacts application's send request 0x01 (packed on a phone task) of
// the fixture's first contact: by infrared (transport 0) or by short
// message (1) to 0701234567 through the centre +46705008999.
irmc::Bytes card_send_request(std::uint8_t tid, std::uint8_t transport) {
    irmc::Bytes out;
    irmc::on_parties([&] {
        const irmc::Contact& c = kContacts[0];
        PbEntry e{};
        for (std::size_t i = 0; i < c.name.size() && i + 1 < PB_ENTRY_NAME_UNITS; ++i)
            e.name[i] = static_cast<ucs2_char>(c.name[i]);
        for (const auto& [number, type] : c.numbers) {
            std::vector<ucs2_char> u(number.begin(), number.end());
            u.push_back(0);
            pb_entry_number_append(u.data(), type, &e.numbers, static_cast<std::uint8_t>(number.size()));
        }
        PbEntryData* r = pb_entry_data_new();
        r->tid = tid;
        r->byte2 = transport;
        r->byte3 = transport == 0 ? 1 : 2;
        r->sequence = vcard_from_pb_entry(&e, 0, 0, 0, 0);
        pb_entry_clear(&e);
        if (transport == PB_ENTRY_DATA_ADDRESS_SMS) {
            r->address = static_cast<PbEntryAddress*>(os_block_alloc(sizeof(PbEntryAddress)));
            std::memset(static_cast<void*>(r->address), 0, sizeof *r->address);
            const char16_t centre[] = u"+46705008999";
            for (std::size_t i = 0; centre[i]; ++i) r->address->centre[i] = static_cast<ucs2_char>(centre[i]);
            const std::u16string recipient = u"0701234567";
            r->address->recipientSize = static_cast<std::uint8_t>((recipient.size() + 1) * 2);
            r->address->recipient = static_cast<ucs2_char*>(os_block_alloc(r->address->recipientSize));
            for (std::size_t i = 0; i <= recipient.size(); ++i)
                r->address->recipient[i] = static_cast<ucs2_char>(i < recipient.size() ? recipient[i] : 0);
        }
        std::uint8_t* m = pb_entry_data_pack(PB_ENTRY_DATA_SEND, r);
        pb_entry_data_free(&r);
        if (m != nullptr) {
            out.assign(m, m + kmf_payload_available(m));
            CM_KMFMes_Free(m);
        }
    });
    return out;
}

// The answer 0x02 to the request `tid` and the result 0x03 (transaction
// 100), both with status 0, waited for after `before`.
void expect_card_sent(std::uint8_t tid, std::size_t before, bool polling) {
    const auto answer = irmc::wait_got(irmc::kAppObject, PB_ENTRY_DATA_KEY_SEND_ACCEPT, before, 60000, polling);
    ASSERT_TRUE(answer) << "no 0x02";
    EXPECT_EQ(answer->payload[0], tid);
    EXPECT_EQ(answer->payload[2], 0) << "0x02 status";
    const auto result = irmc::wait_got(irmc::kAppObject, PB_ENTRY_DATA_KEY_SEND_RESULT, before, 120000, polling);
    ASSERT_TRUE(result) << "no 0x03";
    EXPECT_EQ(result->payload[0], PB_ENTRY_DATA_RESULT_TID);
    EXPECT_EQ(result->payload[2], 0) << "0x03 status";
}

void card_by_short_message() {
    const std::size_t before = irmc::got().size();
    const std::size_t sent_before = irmc::datagrams().size();
    const irmc::Bytes request = card_send_request(0x43, PB_ENTRY_DATA_ADDRESS_SMS);
    ASSERT_FALSE(request.empty());
    irmc::app_send(request);
    expect_card_sent(0x43, before, false);
    const auto sent = irmc::datagrams();
    ASSERT_EQ(sent.size(), sent_before + 1) << "one datagram";
    EXPECT_EQ(sent.back().port, 9204);
    EXPECT_EQ(cards_of(irpeer::Bytes(sent.back().data.begin(), sent.back().data.end())), fixture_lines({kContacts[0]}))
        << sent.back().data;
}

void note_by_short_message() {
    const std::size_t before = irmc::got().size();
    const std::size_t sent_before = irmc::datagrams().size();
    const irmc::Bytes request = note_send_request(0x41, SRVVCS_KIND_SMS);
    ASSERT_FALSE(request.empty());
    irmc::app_send(request);
    // No infrared link yet: the peer stays quiet.
    const auto answer = irmc::wait_got(irmc::kAppObject, SRVVCS_KEY_NOTE_SEND_ANSWER, before, 30000, false);
    ASSERT_TRUE(answer) << "no 0x29";
    EXPECT_EQ(answer->payload[0], 0x41);
    EXPECT_EQ(answer->payload[2], 0) << "0x29 status";
    const auto result = irmc::wait_got(irmc::kAppObject, SRVVCS_KEY_NOTE_SEND_RESULT, before, 30000, false);
    ASSERT_TRUE(result) << "no 0x2A";
    EXPECT_EQ(result->payload[2], 0) << "0x2A status";
    const auto sent = irmc::datagrams();
    ASSERT_EQ(sent.size(), sent_before + 1) << "one datagram";
    EXPECT_EQ(sent.back().port, 9205);
    EXPECT_EQ(vevent_oracle(sent.back().data), "Budget|Room 2|20260312T1400\n") << sent.back().data;
}

// A final Put with only the Connection Id and the Name, no Length and no
// Body (the OpenOBEX client adds both to every Put), written as bytes on
// the link while the client rests; the response code, -1 without one.
int put_without_body(ob::TtpLink& link, std::uint32_t connection_id, const std::string& name, const ob::Bound& bound) {
    irpeer::Bytes p = {0x82, 0, 0, 0xCB};
    for (int shift = 24; shift >= 0; shift -= 8) p.push_back(static_cast<std::uint8_t>(connection_id >> shift));
    const irpeer::Bytes u = ob::ucs2(name);
    p.push_back(0x01);
    p.push_back(static_cast<std::uint8_t>((u.size() + 3) >> 8));
    p.push_back(static_cast<std::uint8_t>(u.size() + 3));
    p.insert(p.end(), u.begin(), u.end());
    p[1] = static_cast<std::uint8_t>(p.size() >> 8);
    p[2] = static_cast<std::uint8_t>(p.size());
    if (!link.write(p)) return -1;
    irpeer::Bytes got;
    while (bound()) {
        const irpeer::Bytes more = link.read();
        got.insert(got.end(), more.begin(), more.end());
        if (got.size() >= 3 && got.size() >= static_cast<std::size_t>(got[1] << 8 | got[2])) return got[0];
    }
    return -1;
}

void irmc_session(irpeer::Station& peer) {
    ASSERT_TRUE(obexirda::obex_link(peer));
    ob::TtpLink link(peer);
    ob::Client client(link, 1024);
    {
        SCOPED_TRACE("Connect without Target");
        const ob::Response r = client.connect({}, obexirda::phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Connect";
        EXPECT_EQ(r.code, 0xA0);
    }
    ASSERT_TRUE(irmc::vcard_store_made()) << "the versit server has no vCard store";
    {
        SCOPED_TRACE("GET telecom/pb/info.log");
        const ob::Response r = client.get("telecom/pb/info.log", "", obexirda::phone_bound(30000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        const std::string text = as_text(r.body);
        EXPECT_NE(text.find("Total-Records:3"), std::string::npos) << text;
        EXPECT_NE(text.find("Maximum-Records:300"), std::string::npos) << text;
    }
    {
        SCOPED_TRACE("GET telecom/pb.vcf");
        const ob::Response r = client.get("telecom/pb.vcf", "", obexirda::phone_bound(60000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        EXPECT_EQ(cards_of(r.body), fixture_lines(kContacts)) << as_text(r.body);
    }
    {
        SCOPED_TRACE("GET telecom/pb/2.vcf");
        const ob::Response r = client.get("telecom/pb/2.vcf", "", obexirda::phone_bound(30000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        // The fixture's second contact went to the second location.
        EXPECT_EQ(cards_of(r.body), fixture_lines({kContacts[1]})) << as_text(r.body);
    }
    {
        SCOPED_TRACE("PUT telecom/pb.vcf with two cards");
        const std::string two =
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Hopper;Grace\r\nTEL;CELL:+15550100001\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Noether;Emmy\r\nTEL;HOME:+4955100002\r\nEND:VCARD\r\n";
        const ob::Response r =
            client.put("telecom/pb.vcf", "", irpeer::Bytes(two.begin(), two.end()), obexirda::phone_bound(60000));
        ASSERT_TRUE(r.done) << "no answer to the Put";
        EXPECT_EQ(r.code, 0xA0);
        // Exactly those two, as the phonebook server counts and as the
        // whole phonebook reads back.
        EXPECT_EQ(irmc::phonebook_used(), 2u);
        const ob::Response back = client.get("telecom/pb.vcf", "", obexirda::phone_bound(60000));
        ASSERT_TRUE(back.done);
        EXPECT_EQ(cards_of(back.body), "+15550100001|Grace Hopper\n+4955100002|Emmy Noether\n") << as_text(back.body);
    }
    {
        SCOPED_TRACE("GET telecom/cal.vcs");
        const ob::Response r = client.get("telecom/cal.vcs", "", obexirda::phone_bound(60000));
        ASSERT_TRUE(r.done) << "no answer to the Get";
        EXPECT_EQ(r.code, 0xA0);
        EXPECT_EQ(entries_of(r.body),
                  "VEVENT|Design review|alarm\nVEVENT|Supplier call|alarm\nVEVENT|Meeting 1|-\nVEVENT|Meeting 2|-\n"
                  "VEVENT|Meeting 3|-\nVEVENT|Meeting 4|-\nVEVENT|Meeting 5|-\nVEVENT|Meeting 6|-\n"
                  "VTODO|Send the report|-\n")
            << as_text(r.body);
#if VERSIT_IRMC_ICALVCAL
        EXPECT_EQ(ical_entries_of(r.body), entries_of(r.body)) << as_text(r.body);
#endif
    }
    {
        SCOPED_TRACE("PUT telecom/cal/7.vcs without Body");
        const std::vector<std::uint32_t> before = irmc::calendar_ids();
        ASSERT_EQ(before.size(), 9u);
        EXPECT_EQ(put_without_body(link, client.connection_id, "telecom/cal/7.vcs", obexirda::phone_bound(30000)), 0xA0);
        // Entry 7, the sixth further meeting, is gone; the rest stays.
        std::vector<std::uint32_t> want = before;
        want.erase(want.begin() + 7);
        EXPECT_EQ(irmc::calendar_ids(), want) << "entry 7 not deleted";
        const ob::Response back = client.get("telecom/cal.vcs", "", obexirda::phone_bound(60000));
        ASSERT_TRUE(back.done);
        EXPECT_EQ(entries_of(back.body).find("Meeting 6"), std::string::npos) << as_text(back.body);
    }
    {
        SCOPED_TRACE("Disconnect");
        const ob::Response r = client.disconnect(obexirda::phone_bound(20000));
        ASSERT_TRUE(r.done) << "no answer to the Disconnect";
        EXPECT_EQ(r.code, 0xA0);
    }
    EXPECT_TRUE(peer.ttp_disconnect());
}

// The peer as secondary with OpenOBEX's server behind its TinyTP service
// "IrDA:OBEX": the phone, as OBEX client, finds it, connects and puts the
// card, then again the note.
void sent_by_infrared(irpeer::Station& peer) {
    // The IrMC session's link ends; the peer stops polling and serves.
    ASSERT_TRUE(peer.disconnect()) << "no UA to the DISC";
    irlink::peer_drop();
    obpeer::PeerServer server([&peer](const irpeer::Bytes& b) { peer.sdu_send(b); });
    peer.ttp_service("IrDA:OBEX", 0x0B);
    peer.on_sdu = [&server](const irpeer::Bytes& b) { server.feed(b); };
    irda_scenario::before_work_set([&peer] { peer.release(); });
    struct Reset {
        irpeer::Station& peer;
        ~Reset() {
            peer.stop_serving();
            peer.on_sdu = nullptr;
            irda_scenario::before_work_set(nullptr);
        }
    } reset{peer};
    peer.serve(1);

    {
        SCOPED_TRACE("a business card sent by infrared");
        const std::size_t before = irmc::got().size();
        const irmc::Bytes request = card_send_request(0x44, 0);
        ASSERT_FALSE(request.empty());
        irmc::app_send(request);
        expect_card_sent(0x44, before, false);
        ASSERT_TRUE(server.wait([](const obpeer::PeerServer::Record& r) { return !r.puts.empty() && r.puts[0].complete; },
                                60000))
            << "no Put reached the peer's OpenOBEX";
        const obpeer::PeerServer::Record r = server.record();
        ASSERT_EQ(r.puts.size(), 1u);
        EXPECT_EQ(r.puts[0].name, "Velto.vcf");
        EXPECT_EQ(cards_of(r.puts[0].body), fixture_lines({kContacts[0]})) << as_text(r.puts[0].body);
        EXPECT_TRUE(server.wait([](const obpeer::PeerServer::Record& rec) { return rec.disconnects >= 1; }, 60000))
            << "the phone did not disconnect";
    }
    SCOPED_TRACE("a calendar note sent by infrared");
    const std::size_t before = irmc::got().size();
    const irmc::Bytes request = note_send_request(0x42, SRVVCS_KIND_INFRARED);
    ASSERT_FALSE(request.empty());
    irmc::app_send(request);
    const auto answer = irmc::wait_got(irmc::kAppObject, SRVVCS_KEY_NOTE_SEND_ANSWER, before, 60000);
    ASSERT_TRUE(answer) << "no 0x29";
    EXPECT_EQ(answer->payload[0], 0x42);
    EXPECT_EQ(answer->payload[2], 0) << "0x29 status";
    const auto result = irmc::wait_got(irmc::kAppObject, SRVVCS_KEY_NOTE_SEND_RESULT, before, 120000);
    ASSERT_TRUE(result) << "no 0x2A";
    EXPECT_EQ(result->payload[2], 0) << "0x2A status";
    ASSERT_TRUE(server.wait([](const obpeer::PeerServer::Record& r) { return r.puts.size() >= 2 && r.puts[1].complete; },
                            60000))
        << "no second Put reached the peer's OpenOBEX";
    const obpeer::PeerServer::Record r = server.record();
    ASSERT_EQ(r.puts.size(), 2u);
    EXPECT_EQ(r.puts[1].name, "Velto.vcs");
    EXPECT_EQ(vevent_oracle(as_text(r.puts[1].body)), "Budget|Room 2|20260312T1400\n") << as_text(r.puts[1].body);
    EXPECT_TRUE(server.wait([](const obpeer::PeerServer::Record& rec) { return rec.disconnects >= 2; }, 60000))
        << "the phone did not disconnect";
}

void scenario() {
    irpeer::Station peer(kPeerAddress, "IrmcPeer", {0x84, 0x20});
    irlink::peer_use(peer);
    struct Reset {
        ~Reset() { irlink::peer_drop(); }
    } reset;
    {
        SCOPED_TRACE("start-up group of VERSIT_TASK");
        ASSERT_TRUE(irmc::start());
        const irmc::GroupResults g = irmc::versit_group_results();
        EXPECT_EQ(g.create, 0) << "the group's create";
        EXPECT_EQ(g.activate, 0) << "the group's activate";
        EXPECT_TRUE(irmc::server_made()) << "the start table did not make the versit server";
        EXPECT_EQ(irmc::versit_resource_object(), VERSIT_OBJECT) << "resource 0x5D does not name the server";
    }
    {
        SCOPED_TRACE("the phonebook's fixture");
        const std::uint16_t before = irmc::phonebook_used();
        ASSERT_TRUE(irmc::phonebook_write(kContacts));
        EXPECT_EQ(irmc::phonebook_used(), before + kContacts.size());
    }
    {
        SCOPED_TRACE("the calendar's fixture");
        ASSERT_TRUE(irmc::calendar_write(calendar_fixture()));
        EXPECT_EQ(irmc::calendar_ids().size(), 9u);
    }
    if (::testing::Test::HasFailure()) return;
    ASSERT_TRUE(irmc::stores_start()) << "no stores at the state control's started indication";
    {
        SCOPED_TRACE("the seven ports bound in the table's order");
        std::vector<std::uint16_t> want;
        for (const SrvvxxPort& p : versit_port_table) want.push_back(p.port);
        EXPECT_EQ(irmc::bound_ports(), want);
    }
    {
        SCOPED_TRACE("a business card sent by short message");
        card_by_short_message();
    }
    {
        SCOPED_TRACE("a calendar note sent by short message");
        note_by_short_message();
    }
    ASSERT_TRUE(obexirda::start_infrared(peer));
    irmc_session(peer);
    if (::testing::Test::HasFatalFailure()) return;
    {
        SCOPED_TRACE("a card and a note sent by infrared");
        sent_by_infrared(peer);
    }
}

TEST(VersitIrmc, StartedPhoneServesIrmcOverInfrared) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    kt::Tables t;
    irmc::tables(t, scenario);
    EXPECT_EQ(kt::run_phone(t, 280000), 0);
}

}  // namespace
