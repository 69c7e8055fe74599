// The test peer's own codec against hand-made byte tables, and its FCS
// against crcmod's "x-25" in Debian's python3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irda_peer.h"

namespace {

using irpeer::Bytes;

TEST(IrdaPeerSir, FcsOfTheCheckString) {
    // 0x906E is the well-known check value of CRC-16/X-25 for these nine digits, so fcs16 must
    // return the already complemented value. A wrong start value or bit order fails here first,
    // before the frame tables that rest on it.
    const std::string s = "123456789";
    EXPECT_EQ(irpeer::fcs16(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 0x906E);
}

// Frames and the line bytes they give: escapes in data and FCS, extra BOFs.
TEST(IrdaPeerSir, WrapTable) {
    const struct {
        const char* name;
        Bytes frame;
        unsigned xbofs;
        // The whole line image: xbofs bytes of 0xFF, one 0xC0, the escaped data and FCS (low byte
        // first), then 0xC1. An escaped byte becomes 0x7D and the byte XOR 0x20, so an FCS of
        // 0xC0C0 goes out as 7D E0 7D E0.
        Bytes raw;
    } cases[] = {
        {"RR command", {0x43, 0x11}, 0, {0xC0, 0x43, 0x11, 0x41, 0x62, 0xC1}},
        {"data 0x7D and an FCS of two 0xC0", {0x95, 0x7D}, 0, {0xC0, 0x95, 0x7D, 0x5D, 0x7D, 0xE0, 0x7D, 0xE0, 0xC1}},
        {"an FCS of two 0xC1", {0x0C, 0x24}, 2, {0xFF, 0xFF, 0xC0, 0x0C, 0x24, 0x7D, 0xE1, 0x7D, 0xE1, 0xC1}},
        {"XID discovery slot 0",
         {0xFF, 0x3F, 0x01, 0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00},
         0,
         {0xC0, 0xFF, 0x3F, 0x01, 0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x58, 0xE9, 0xC1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(irpeer::sir_wrap(c.frame, c.xbofs), c.raw);
        irpeer::SirReader r;
        // The reader keeps the FCS in a finished frame, hence the comparison with with_fcs() below
        // rather than with the bare frame. The 0xFF bytes that lead the third row must not show up
        // in it.
        for (std::uint8_t b : c.raw) r.feed(b);
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_TRUE(irpeer::fcs_good(r.frames.front()));
        EXPECT_EQ(r.frames.front(), irpeer::with_fcs(c.frame));
    }
}

TEST(IrdaPeerSir, ReaderCutsAbortsAndChecks) {
    irpeer::SirReader r;
    // Noise, several BOFs, a frame cut short by a new BOF, a good frame.
    const Bytes raw = {0x11, 0xC0, 0xC0, 0xC0, 0x43, 0xC0, 0x43, 0x11, 0x41, 0x62, 0xC1};
    unsigned completed = 0;
    // 0x11 comes before any BOF and is dropped, and repeated 0xC0 bytes with nothing between them
    // count as no abort. The lone 0x43 cut by 0xC0 is the one abort; 43 11 41 62 then completes at
    // 0xC1.
    for (std::uint8_t b : raw) completed += r.feed(b) ? 1 : 0;
    EXPECT_EQ(completed, 1u);
    EXPECT_EQ(r.aborted, 1u);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_TRUE(irpeer::fcs_good(r.frames.front()));
    // One bit changed: the FCS no longer holds.
    Bytes bad = r.frames.front();
    bad[1] ^= 0x04;
    EXPECT_FALSE(irpeer::fcs_good(bad));
    EXPECT_FALSE(irpeer::fcs_good({0x43, 0x11}));
}

TEST(IrdaPeerSir, FcsAgreesWithCrcmod) {
    std::vector<Bytes> frames;
    // Nine frames of 1, 38, 75 and so on up to 297 data bytes.
    for (unsigned n = 1; n < 300; n += 37) {
        Bytes f;
        for (unsigned i = 0; i < n; ++i) f.push_back(static_cast<std::uint8_t>(i * 73 + n));
        frames.push_back(irpeer::with_fcs(f));
    }
    ASSERT_EQ(irpeer::crcmod_mismatches(frames), 0);
    // The third frame has 75 data bytes, so index 3 lies inside its data; the first frame is only
    // 3 bytes long with its FCS and has no such index. One mismatch shows that the helper does not
    // simply answer 0.
    frames[2][3] ^= 1;
    EXPECT_EQ(irpeer::crcmod_mismatches(frames), 1);
}

TEST(IrdaPeerLap, ParseTable) {
    const struct {
        Bytes frame;
        irpeer::LapKind kind;
        bool command, pf;
        std::uint8_t address, nr, ns, s_type, u;
    } cases[] = {
        {{0x43, 0x11}, irpeer::LapKind::S, true, true, 0x42, 0, 0, irpeer::S_RR, 0},
        {{0x42, 0x95}, irpeer::LapKind::S, false, true, 0x42, 4, 0, irpeer::S_RNR, 0},
        {{0x43, 0xB6, 0x02}, irpeer::LapKind::I, true, true, 0x42, 5, 3, 0, 0},
        {{0x42, 0x73}, irpeer::LapKind::U, false, true, 0x42, 0, 0, 0, irpeer::U_UA},
        {{0xFF, 0x93}, irpeer::LapKind::U, true, true, 0xFE, 0, 0, 0, irpeer::U_SNRM},
        {{0xFE, 0xBF}, irpeer::LapKind::U, false, true, 0xFE, 0, 0, 0, irpeer::U_XID_RSP},
    };
    for (const auto& c : cases) {
        const auto f = irpeer::lap_parse(c.frame);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->command, c.command);
        EXPECT_EQ(f->pf, c.pf);
        EXPECT_EQ(f->address, c.address);
        EXPECT_EQ(f->nr, c.nr);
        EXPECT_EQ(f->ns, c.ns);
        // s_type and u mean something only in rows of their own kind; the zeros elsewhere are
        // fillers and are not compared.
        if (c.kind == irpeer::LapKind::S) EXPECT_EQ(f->s_type, c.s_type);
        if (c.kind == irpeer::LapKind::U) EXPECT_EQ(f->u, c.u);
    }
    EXPECT_FALSE(irpeer::lap_parse({0x43}));
    EXPECT_EQ(irpeer::lap_s(0x42, true, irpeer::S_RR, 0, true), (Bytes{0x43, 0x11}));
    // The builder takes nr before ns: 5 << 5, pf as 0x10 and 3 << 1 make 0xB6. Swapped, they would
    // make 0x7A.
    EXPECT_EQ(irpeer::lap_i(0x42, true, 5, 3, true, {0x02}), (Bytes{0x43, 0xB6, 0x02}));
    EXPECT_EQ(irpeer::lap_u(0x42, true, irpeer::U_DISC, true), (Bytes{0x43, 0x53}));
}

TEST(IrdaPeerLap, XidAndDiscoveryInformation) {
    // An XID response: source 0x0A0B0C0D, destination 0x11223344, 6 slots,
    // slot 3, hints 0x82 0x04 (chained), charset 0, "R740".
    const Bytes info = {0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x44, 0x33, 0x22, 0x11, 0x01, 0x03,
                        0x00, 0x82, 0x04, 0x00, 'R',  '7',  '4',  '0'};
    const auto x = irpeer::xid_parse(info);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->source, 0x0A0B0C0Du);
    EXPECT_EQ(x->destination, 0x11223344u);
    EXPECT_EQ(x->flags, 1);
    EXPECT_EQ(x->slot, 3);
    // Bit 7 of a hint byte announces another one. It is set in 0x82 and clear in 0x04, so the list
    // ends there and the next 0x00 is the charset.
    EXPECT_EQ(x->hints, (Bytes{0x82, 0x04}));
    EXPECT_EQ(x->charset, 0);
    EXPECT_EQ(x->nickname, "R740");
    EXPECT_EQ(irpeer::xid_info(0x0A0B0C0D, 0x11223344, 1, 3, irpeer::discovery_info({0x82, 0x04}, 0, "R740")), info);
    // Too short, or another format.
    EXPECT_FALSE(irpeer::xid_parse(Bytes(info.begin(), info.begin() + 11)));
    Bytes other = info;
    // The first byte names the format, so the otherwise unchanged information must now be refused.
    other[0] = 0x02;
    EXPECT_FALSE(irpeer::xid_parse(other));
    // The number of slots travels as a code: the flags value 1 above stands for 6 slots.
    EXPECT_EQ(irpeer::slot_code(6), 1);
    EXPECT_EQ(irpeer::slot_code(16), 3);
}

TEST(IrdaPeerLap, Parameters) {
    irpeer::Params p;
    p.baud = 0x3E;
    p.max_turnaround = 0x01;
    p.data_size = 0x07;
    p.window = 0x01;
    p.add_bofs = 0x80;
    p.min_turnaround = 0x80;
    p.disconnect = 0x01;
    const Bytes want = {0x01, 0x01, 0x3E, 0x82, 0x01, 0x01, 0x83, 0x01, 0x07, 0x84, 0x01, 0x01,
                        0x85, 0x01, 0x80, 0x86, 0x01, 0x80, 0x08, 0x01, 0x01};
    EXPECT_EQ(irpeer::params_encode(p), want);
    // A two-byte baud value (low byte first) and an unknown PI skipped.
    const Bytes two = {0x01, 0x02, 0xBE, 0x01, 0x99, 0x02, 0xAA, 0xBB, 0x83, 0x01, 0x0F};
    // The unknown 0x99 has to be skipped by its own length of 2, past AA BB; otherwise the data
    // size behind it would be missed.
    const auto q = irpeer::params_parse(two.data(), two.size());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->baud, 0x01BE);
    EXPECT_EQ(q->data_size, 0x0F);
    // A length past the end.
    const Bytes cut = {0x01, 0x02, 0xBE};
    EXPECT_FALSE(irpeer::params_parse(cut.data(), cut.size()));
    // 0x3E is 0011 1110, so the highest rate on offer is bit 0x20.
    EXPECT_EQ(irpeer::top_bit(0x3E), 0x20);
    EXPECT_EQ(irpeer::baud_bps(0x20), 115200u);

    const Bytes snrm = irpeer::snrm_info(0x11223344, 0x0A0B0C0D, 0x42, p);
    const auto s = irpeer::snrm_parse(snrm);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->source, 0x11223344u);
    EXPECT_EQ(s->destination, 0x0A0B0C0Du);
    EXPECT_EQ(s->conn, 0x42);
    EXPECT_EQ(s->params.baud, 0x3E);
    const auto ua = irpeer::ua_parse(irpeer::ua_info(1, 2, p));
    ASSERT_TRUE(ua && ua->params);
    EXPECT_EQ(ua->params->max_turnaround, 0x01);
}

TEST(IrdaPeerLmp, PdusIasAndTinyTp) {
    // The destination comes first, with bit 7 set for a control PDU: 0x02 becomes 0x82. Source,
    // opcode, one parameter byte and the data follow.
    EXPECT_EQ(irpeer::lm_control(0x02, 0x21, irpeer::LM_CONNECT, 0, {0x05}), (Bytes{0x82, 0x21, 0x01, 0x00, 0x05}));
    const auto m = irpeer::lm_parse({0xA1, 0x02, 0x81, 0x00, 0x03});
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->control);
    EXPECT_EQ(m->dlsap, 0x21);
    EXPECT_EQ(m->slsap, 0x02);
    EXPECT_EQ(m->opcode, irpeer::LM_CONNECT_CONFIRM);
    EXPECT_EQ(m->data, (Bytes{0x03}));
    // With bit 7 clear there is no opcode or parameter, so the data starts at the third byte.
    const auto d = irpeer::lm_parse({0x21, 0x02, 'x'});
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->control);
    EXPECT_EQ(d->data, (Bytes{'x'}));

    const Bytes q = irpeer::ias_query("IrDA:OBEX", "IrDA:TinyTP:LsapSel");
    // Opcode, a length and 9 characters, a length and 19 characters: 31 bytes, with the second
    // length at index 2 + 9 = 11.
    ASSERT_EQ(q.size(), 1u + 1 + 9 + 1 + 19);
    EXPECT_EQ(q[0], 0x84);
    EXPECT_EQ(q[1], 9);
    EXPECT_EQ(q[11], 19);
    const auto qp = irpeer::ias_query_parse(q);
    ASSERT_TRUE(qp);
    EXPECT_EQ(qp->cls, "IrDA:OBEX");
    EXPECT_EQ(qp->attr, "IrDA:TinyTP:LsapSel");
    Bytes q_cut(q.begin(), q.end() - 1);
    EXPECT_FALSE(irpeer::ias_query_parse(q_cut));

    // Answers: integer 2, a user string, an octet sequence, no such class.
    const struct {
        // Opcode, return code, a two-byte count, a two-byte object id, the type and the value. An
        // integer (type 1) has four bytes, high byte first; an octet sequence (2) has a two-byte
        // length; a string (3) has a charset byte and a one-byte length. After return code 1
        // nothing follows.
        Bytes bytes;
        bool ok;
        std::uint8_t rc, type;
        std::uint32_t integer;
        Bytes octets;
    } answers[] = {
        {{0x84, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02}, true, 0, 1, 2, {}},
        {{0x84, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x02, 'A', 'B'}, true, 0, 3, 0, {'A', 'B'}},
        {{0x84, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00}, true, 0, 2, 0, {0x01, 0x00}},
        {{0x84, 0x01}, true, 1, 0, 0, {}},
        // Lengths that claim more than the answer holds.
        {{0x84, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x03, 'A', 'B'}, false, 0, 0, 0, {}},
        {{0x84, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x03, 0x01, 0x00}, false, 0, 0, 0, {}},
        {{0x84, 0x00, 0x00, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00}, false, 0, 0, 0, {}},
    };
    for (const auto& a : answers) {
        const auto p = irpeer::ias_answer_parse(a.bytes);
        ASSERT_EQ(p.has_value(), a.ok);
        if (!p) continue;
        EXPECT_EQ(p->rc, a.rc);
        EXPECT_EQ(p->type, a.type);
        EXPECT_EQ(p->integer, a.integer);
        EXPECT_EQ(p->octets, a.octets);
        // Encoding must give back the very same bytes, so the parsed answer has to keep the object
        // id too, 3 in the first row and 0 in the next two.
        EXPECT_EQ(irpeer::ias_answer(*p), a.bytes);
    }

    EXPECT_EQ(irpeer::ttp_connect(3), (Bytes{0x03}));
    EXPECT_EQ(irpeer::ttp_connect(7, 0x0200), (Bytes{0x87, 0x04, 0x01, 0x02, 0x02, 0x00}));
    const struct {
        // Bit 7 of the first byte says that parameters follow, the low seven bits are the credit:
        // 0x87 is credit 7. The next byte is the length of the parameter block, and user data
        // starts after that block.
        Bytes bytes;
        bool ok;
        std::uint8_t credit;
        std::uint32_t max_sdu;
        Bytes user;
    } connects[] = {
        {{0x03, 'u'}, true, 3, 0, {'u'}},
        {{0x87, 0x04, 0x01, 0x02, 0x02, 0x00, 'u'}, true, 7, 0x200, {'u'}},
        {{0x81, 0x03, 0x01, 0x01, 0xFF}, true, 1, 0xFF, {}},
        // PL 5, PL 0, and a parameter block running past the PDU.
        {{0x81, 0x07, 0x01, 0x05, 1, 2, 3, 4, 5}, false, 0, 0, {}},
        {{0x81, 0x02, 0x01, 0x00}, false, 0, 0, {}},
        {{0x81, 0x06, 0x01, 0x02, 0x02}, false, 0, 0, {}},
    };
    for (const auto& c : connects) {
        const auto p = irpeer::ttp_connect_parse(c.bytes);
        ASSERT_EQ(p.has_value(), c.ok);
        if (!p) continue;
        EXPECT_EQ(p->credit, c.credit);
        // A connect without the parameter has no max_sdu at all; the table writes that as 0.
        EXPECT_EQ(p->max_sdu.value_or(0), c.max_sdu);
        EXPECT_EQ(p->user, c.user);
    }
    const auto td = irpeer::ttp_data_parse({0x85, 'a'});
    ASSERT_TRUE(td);
    EXPECT_TRUE(td->more);
    EXPECT_EQ(td->credit, 5);
    EXPECT_EQ(td->data, (Bytes{'a'}));
    // 127 is the largest credit that fits beside the "more" bit.
    EXPECT_EQ(irpeer::ttp_data(127, {}), (Bytes{0x7F}));
}

}  // namespace
