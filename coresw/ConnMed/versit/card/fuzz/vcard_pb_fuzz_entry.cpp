// The phonebook reply readers under arbitrary received payloads: the bytes
// in a KMF message whose length field says their number, in a block with
// room to spare behind them (so that a read past the length would find
// bytes, which the address sanitizer's poisoning of the rest then catches
// only inside the block; the length check is the readers' own). Every
// reader gives a result of its range; an entry read from a reply has at
// most five texts of 60 and five numbers of 48 characters and a terminated
// name, maps back into at most eleven fields with running positions, and
// everything frees without leaks.
#include "vcard_pb_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "kmf_params.h"
#include "vcard_pb.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::uint8_t kIds[] = {0x08, 0x0C, 0x10, 0x26, 0x04};

void CheckEntry(PbEntry* e) {
    bool terminated = false;
    for (std::uint32_t i = 0; i < PB_ENTRY_NAME_UNITS; ++i)
        if (e->name[i] == 0) terminated = true;
    Check(terminated);
    unsigned n = 0;
    for (const PbTextItem* t = e->texts; t; t = t->next, ++n) {
        Check(t->length <= 60 && t->text != nullptr);
        Check(t->kind >= PB_TEXT_NOTE && t->kind <= PB_TEXT_ADDRESS);
    }
    Check(n <= VCARD_ITEMS_MAX);
    n = 0;
    for (const PbNumberItem* p = e->numbers; p; p = p->next, ++n) Check(p->length <= VCARD_NUMBER_MAX);
    Check(n <= VCARD_ITEMS_MAX);

    kmf_sb_node* seq = vcard_from_pb_entry(e, 0, 5, 1, 0);
    Check(e->texts == nullptr && e->numbers == nullptr);
    if (!seq) return;
    unsigned position = 1;
    for (kmf_sb_node* f = kmf_sb_seq_first(seq); f; f = f->next) Check(kmf_sb_bytes(f)[4] == position++);
    Check(position <= 12);
    kmf_sb_seq_free(seq);
}

}  // namespace

int vcard_pb_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4000) return 0;
    const std::uint8_t pick = data[0];
    const std::size_t n = size - 1;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n + 64));
    Check(m != nullptr);
    std::memset(m, 0x5A, n + 64);
    if (n) std::memcpy(m, data + 1, n);
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(n));
    if (pick < sizeof kIds && n >= 2) m[1] = kIds[pick];

    PbEntry e{};
    std::uint32_t value = 0;
    const int read = srvvcf_pb_read_resp(m, &e, &value);
    Check(read >= 0 && read <= 2);
    CheckEntry(&e);
    pb_entry_clear(&e);

    std::uint16_t location = 0;
    const int write = srvvcf_pb_write_resp(m, &value, &location);
    Check(write >= 0 && write <= 3);
    const int erase = srvvcf_pb_erase_resp(m);
    Check(erase >= 0 && erase <= 3);
    const int info = srvvcf_pb_field_info_resp(m);
    Check(info == 0 || info == 1);
    srvvcf_pb_used_get(m);
    srvvcf_pb_count_get(m);
    CM_KMFMes_Free(m);
    return 0;
}
