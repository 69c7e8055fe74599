/*
 * Runs a WIM server inside the test and plays its two requesters, one local and one remote. A
 * request is copied into phone memory and sent to the server with the party as sender; the answer
 * comes back through the party's event table and is kept as plain bytes in its got list. Saving a
 * root, listing the store and verifying a chain are built on that path and decode the newest
 * answer. Live memory blocks are counted before the server exists and again after it is finalized,
 * so whatever an answer hands over must be released by then.
 */
#include "wim_chain_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "wim_core_state.h"
#include "cert.h"
#include "cryptolib.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "time_msg.h"
#include "time_srv.h"
#include "wim_pemba.h"
#include "wim_server.h"
#include "wim_request_internal.h"
#include "wim_sim_deleg_double.h"

namespace wim_chain_test {

namespace {

// One step is enough, because Duplicate links a new party to the resolved original, even when it
// is asked to duplicate a duplicate.
Party* Orig(void* o) {
    auto* p = static_cast<Party*>(o);
    return p->original ? p->original : p;
}
// The count is kept on the original, where TearDown expects 0. The duplicate's own local flag is
// just false; IsLocal reads the original's.
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Party* party = Orig(o);
    ++party->liveDuplicates;
    return ooc_ptr(new Party{party->cls, party, false, 0, {}});
}
// Releasing an original does nothing, since the originals are members of the fixture. A duplicate
// was made with new and is deleted here, after its original's count is lowered.
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Party*>(o);
    if (p->original) {
        --p->original->liveDuplicates;
        delete p;
    }
    return 0;
}
OocWord IsLocal(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Orig(o)->local ? 1 : 0; }
// The receiver owns the message, so its bytes are copied first and the message is then freed.
// Blocks that the message points to are not followed; the code that decodes the answer has to free
// them.
OocWord Answer(void* o, std::uint16_t, OocWord, OocWord, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a3);
    if (!m) return 0;
    Orig(o)->got.emplace_back(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
const OocEvent kPartyEvents[] = {{CL_DUPLICATE, Duplicate},
                                 {CL_RELEASE, Release},
                                 {CL_IS_LOCAL, IsLocal},
                                 {CL_SEND_WITH_RESOURCE, Answer},
                                 {0, nullptr}};

std::int64_t Secs(int y, int m, int d, int h) {
    return wim_pemba_time_to_secs(static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m),
                                  static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(h), 0, 0);
}

}  // namespace

// The 4 counts the handlers in kPartyEvents without the closing empty entry, so the table and this
// number must change together.
const OocClass kPartyClass = {&kPartyClass, &Object_Class, kPartyEvents, 4, sizeof(Party), "WimChainRequester"};

const Bytes& Cert(const std::string& name) {
    static const std::map<std::string, Bytes> files = [] {
        std::map<std::string, Bytes> out;
        char folder[] = "/tmp/wim-chain-certs-XXXXXX";
        if (!mkdtemp(folder)) return out;
        // Debian's python3: its python3-cryptography still signs with SHA-1,
        // the one hash of RSA signatures the certificate library and the
        // phone's peers share.
        const std::string command = std::string("/usr/bin/python3 ") + WIM_CHAIN_CERT_SCRIPT + " " + folder;
        // If the script fails the map stays empty and lookups report the missing name; the folder
        // is removed either way.
        if (std::system(command.c_str()) == 0) {
            for (const char* file :
                 {"root", "inter", "leaf", "expired", "other", "oldca", "eemid", "under", "self", "big", "v1root", "v1leaf", "wtlsroot", "wtlsleaf"}) {
                std::ifstream in(std::string(folder) + "/" + file, std::ios::binary);
                out[file] = Bytes(std::istreambuf_iterator<char>(in), {});
            }
        }
        std::system((std::string("rm -rf ") + folder).c_str());
        return out;
    }();
    static const Bytes none;
    const auto it = files.find(name);
    EXPECT_TRUE(it != files.end() && !it->second.empty()) << name << " was not made";
    return it == files.end() ? none : it->second;
}

// A fixed noon on 1 January 2027, counted in seconds from the start of 2002: 9131 days and 12
// hours, or 788961600. Certificate dates thus do not depend on the day the tests run.
std::uint32_t PhoneNow() { return static_cast<std::uint32_t>(Secs(2027, 1, 1, 12) - Secs(2002, 1, 1, 0)); }

// Seconds relative to the start of 2050, negative before it: midnight on 31 December 2049 is
// -86400. The signed 32-bit result reaches about 68 years either way.
std::int32_t Rel2050(int year, int month, int day, int hour) {
    return static_cast<std::int32_t>(Secs(year, month, day, hour) - Secs(2050, 1, 1, 0));
}

// Adds up the fixed-size block sets and the heap, so a block left over in either shows in the sum.
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// The block goes to whoever receives the request. There is no case for empty input; Verify sends a
// null pointer instead.
std::uint8_t* Block(const Bytes& bytes) {
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.size())));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Verify stores the pointers from the answer as they are, so this is the place that gives them up.
// The release calls take the address of a typed pointer, hence the local variables. A Verified
// must be gone before TearDown counts the blocks.
Verified::~Verified() {
    for (void* object : objects) {
        auto* cert = static_cast<CertObject*>(object);
        cert_release(&cert);
    }
    auto* rsa = static_cast<CryptolibRsaKey*>(key);
    cryptolib_rsa_key_free(&rsa);
}

// The clock and storage are ready before the server is made. The block count comes after pmm has
// started, so pmm's own blocks are part of the baseline, and before the server, so the server's
// are not.
void WimChain::SetUp() {
    wcs::reset();
    wim_sim_deleg_standin_reset();
    pmm_test_folder_anew();
    ASSERT_TRUE(pmm_test_start());
    time_srv_rtc_present_set(true);
    time_srv_time_flags = TIME_FLAG_RTC_SET;
    time_srv_work_seconds = 0;
    time_srv_clock_record.date = PhoneNow();
    local = Party{&kPartyClass, nullptr, true, 0, {}};
    remote = Party{&kPartyClass, nullptr, false, 0, {}};
    Cert("root");  // made before the blocks are counted
    blocksAtStart = LiveBlocks();
    server = wim_server_construct(0x3E);
    ASSERT_NE(server, nullptr);
    ooc_send0(server, CL_START);
}

// The server is deactivated and finalized before anything is compared, as the blocks and
// duplicates it holds would otherwise count as left over. pmm stops after the count because it was
// running when the baseline was taken.
void WimChain::TearDown() {
    ooc_send0(server, CL_DEACTIVATE);
    ooc_send0(server, OOC_FINALIZE);
    wim_server_object_set(nullptr);
    EXPECT_EQ(local.liveDuplicates, 0);
    EXPECT_EQ(remote.liveDuplicates, 0);
    EXPECT_EQ(LiveBlocks(), blocksAtStart) << "phone memory blocks left";
    pmm_stop();
    time_srv_rtc_present_set(false);
    time_srv_time_flags = 0;
    time_srv_clock_record = TimeClockRecord{};
    wcs::reset();
}

// Needs at least two bytes: the second one is the message id and is joined to 0x7100, so id 0x12
// would be sent as 0x7112. The message is not freed here, as it passes to the server.
void WimChain::SendBytes(Party& from, const Bytes& bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.data(), bytes.size());
    ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&from), ooc_ptr(m), 0x7100u | m[1]);
}

// Returns the status byte of the answer, or -1 when the answer has another size or id, which a
// status byte cannot be. The label and data blocks travel with the request.
int WimChain::SaveRoot(const Bytes& certificate, std::uint8_t type) {
    auto save = Message<WimCertSaveReq>(WIM_CERT_SAVE_REQ);
    save.operationId = 3;
    save.type = type;
    wim_be16_set(save.length, static_cast<std::uint16_t>(certificate.size()));
    save.labelLength = 4;
    save.label = Block({'R', 'o', 'o', 't'});
    save.data = Block(certificate);
    Send(local, save);
    const Bytes answer = Last(local);
    return answer.size() == 4 && answer[1] == WIM_CERT_SAVE_RESP ? answer[2] : -1;
}

// Returns the references of the listed certificates. An answer of unexpected size also gives an
// empty list, so an empty result alone does not prove an empty store.
std::vector<Bytes> WimChain::Stored() {
    auto m = Message<WimCertListReq>(WIM_CERT_LIST_REQ);
    auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
    Bytes reference(WIM_REFERENCE_SIZE, 0);
    reference[1] = 1;
    filter->reference = Block(reference);
    m.filter = filter;
    Send(local, m);
    WimCertListResp reply{};
    std::vector<Bytes> out;
    if (Last(local).size() != sizeof reply) return out;
    std::memcpy(&reply, Last(local).data(), sizeof reply);
    // The answer holds a pointer to the list, not the list itself, so the references are copied
    // out before the nodes are freed.
    for (WimListNode* n = reply.list; n; n = n->next) out.emplace_back(n->reference, n->reference + WIM_REFERENCE_SIZE);
    wim_pemba_free_store_list(reply.list);
    return out;
}

void WimChain::Verify(Verified* out, const Bytes& chain, std::uint8_t format, std::uint8_t flags,
                      const Bytes* trusted, std::uint8_t operationId) {
    auto m = Message<WimCertVerifyReq>(WIM_CERT_VERIFY_REQ);
    m.operationId = operationId;
    m.format = format;
    m.flags = flags;
    wim_be16_set(m.chainLength, static_cast<std::uint16_t>(chain.size()));
    m.chain = chain.empty() ? nullptr : Block(chain);
    if (trusted) {
        m.trustedType = CERT_TYPE_X509;
        wim_be16_set(m.trustedLength, static_cast<std::uint16_t>(trusted->size()));
        m.trusted = Block(*trusted);
    }
    // The answer is expected by the time Send returns, and exactly one, so a lost or doubled
    // answer fails here.
    const std::size_t before = local.got.size();
    Send(local, m);
    ASSERT_EQ(local.got.size(), before + 1) << "one answer";
    const Bytes a = Last(local);
    ASSERT_GE(a.size(), WIM_CERT_VERIFY_HEAD_BYTES);
    std::memcpy(&out->head, a.data(), WIM_CERT_VERIFY_HEAD_BYTES);
    ASSERT_EQ(out->head.id, WIM_CERT_VERIFY_RESP);
    // The reference block belongs to the receiver: it is copied and freed. The pointer left in
    // head can afterwards only tell whether there was one; read the bytes from out->rootReference.
    if (out->head.rootReference) {
        out->rootReference.assign(out->head.rootReference, out->head.rootReference + WIM_REFERENCE_SIZE);
        wim_pemba_free(out->head.rootReference);
    }
    std::size_t at = WIM_CERT_VERIFY_HEAD_BYTES;
    for (int i = 0; i < out->head.blocks; ++i) {
        ASSERT_LE(at + 4, a.size());
        const std::uint16_t id = wim_be16(&a[at]);
        const std::uint16_t length = wim_be16(&a[at + 2]);
        // The length includes the four header bytes. A sub-block of length 12 has 8 data bytes and
        // the next one starts 12 further on. Less than 4 would make the data range run backwards,
        // and 0 would stop the walk from moving.
        ASSERT_GE(length, 4);
        ASSERT_LE(at + length, a.size());
        Sub sub{id, Bytes(a.begin() + static_cast<long>(at) + 4, a.begin() + static_cast<long>(at + length))};
        if (id == WIM_CHAIN_BLOCK_OBJECT) {
            ASSERT_EQ(length, WIM_CHAIN_OBJECT_BLOCK_BYTES);
            void* object = nullptr;
            // Copied bytewise, since a pointer inside the packed answer need not be aligned. It is
            // put into out at once, so the destructor releases it even if a later check ends the
            // walk.
            std::memcpy(&object, &sub.data[4], sizeof object);
            out->objects.push_back(object);
        } else if (id == WIM_CHAIN_BLOCK_KEY) {
            ASSERT_EQ(length, WIM_CHAIN_KEY_BLOCK_BYTES);
            std::memcpy(&out->key, &sub.data[0], sizeof out->key);
        }
        out->blocks.push_back(sub);
        at += length;
    }
    EXPECT_EQ(at, a.size()) << "the sub-blocks fill the answer";
    // Set last: the ASSERTs above return early, so ok tells the caller that the whole answer was
    // decoded.
    out->ok = true;
}

// Puts the same three bytes before each certificate and writes no length or end mark, so two
// certificates of 700 and 500 bytes give 1206 bytes.
Bytes WimChain::List(const std::vector<Bytes>& certificates) {
    Bytes out;
    for (const Bytes& c : certificates) {
        out.insert(out.end(), {0x01, 0x02, 0x03});
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

}  // namespace wim_chain_test
