#include "srv_sms.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "kmf_msg.h"
#include "mon_trace.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "upl_files.h"
#include "upl_sms.h"

namespace {

using S = SimSrvSlot;

// ---- Events ----
constexpr std::uint16_t kParamRead = 0xC020, kParamReadDone = 0xC021, kParamWrite = 0xC022,
                        kParamWriteDone = 0xC023, kStatusRead = 0xC024, kStatusWrite = 0xC025,
                        kCbDownload = 0xC026, kCbDownloadDone = 0xC027, kCbmidRead = 0xC028;
constexpr std::uint16_t kPpDownload = 0xC0B0, kPpResult = 0xC0B1;
// Keys of the parked requests: the upper layer's answers.
constexpr std::uint16_t kParamReadKey = SIM_EV_SMS_RECORD, kParamWriteKey = SIM_EV_SMSP_WRITE,
                        kCbKey = UPL_ATK_EV_CB_DOWNLOAD;

constexpr std::uint8_t kOk = 0x01, kNotHeld = 0x24, kNotWritten = 0x10, kCbFailed = 0x1C;
constexpr std::uint8_t kServiceCbDownload = 25, kServicePpDownload = 26, kServiceProactive = 29;
constexpr std::uint8_t kPidDownload = 0x7F;
constexpr std::size_t kPpFirstBlock = 20;
constexpr std::size_t kTextAt = 36, kTextCount = 33;
constexpr std::size_t kTextMax = 64;  // characters of an alpha identifier taken from a request

std::uint8_t Byte(const std::uint8_t* p, std::uint32_t n, std::uint32_t i) { return i < n ? p[i] : 0; }

bool Park(Service* s, void* proxy, std::uint16_t key, std::uint8_t* message) {
    return s->queue && ooc_send(s->queue, REQMSGQUEUE_PARK, ooc_ptr(proxy), key, ooc_ptr(message));
}
std::uint8_t* Take(Service* s, std::uint16_t key, void** proxy) {
    std::uint8_t* m = nullptr;
    *proxy = s->queue ? ooc_as<void>(ooc_send2(s->queue, REQMSGQUEUE_TAKE, ooc_ptr(&m), key)) : nullptr;
    return m;
}

std::uint8_t AnswerId(const std::uint8_t* request) { return request[1] == SIM_SMS_CB_REQ ? 0xD1 : 0xBD; }

// A 4-byte answer with the status, sent to the requester (the request freed).
void Reply4(const SimSrvRequest& r, std::uint8_t status) {
    std::uint8_t* a = sim_srv_answer_new(r.bytes, 4, AnswerId(r.bytes));
    if (a) a[3] = status;
    sim_srv_request_reply(r, a, 4);
}

// The parked request's 4-byte answer.
void Answer4(Service* s, std::uint16_t key, std::uint8_t status) {
    void* proxy = nullptr;
    std::uint8_t* request = Take(s, key, &proxy);
    if (!request) {
        mon_trace_id(SRV_SMS_TRACE_NOTHING_PARKED);
        if (proxy) ooc_send0(proxy, CL_RELEASE);
        return;
    }
    std::uint8_t* a = sim_srv_answer_new(request, 4, AnswerId(request));
    if (a) a[3] = status;
    sim_srv_request_free(request);
    sim_srv_answer_send(s, proxy, a, 4);
}

// ---- The upper layer ----

int DefaultData(std::uint16_t id, const std::uint8_t* data, std::size_t n) {
    if (id != SIM_UPL_TR_66) return sim_upl_data_send(id, data, n);
    auto* m = static_cast<sim_upl_sms_tr_req*>(sim_upl_alloc(id, sizeof(sim_upl_sms_tr_req)));
    if (!m) return 0;
    std::memcpy(reinterpret_cast<std::uint8_t*>(m) + 2, data, std::min(n, sizeof *m - 2));
    sim_upl_send(m);
    return 1;
}
const SrvSmsUpl kDefaultUpl{DefaultData, sim_upl_pointer_send};
SrvSmsUpl g_upl = kDefaultUpl;

// ---- SimSMS ----

// The parameter images given to the upper layer, oldest first: the read's
// answer without data carries none back, and its image is then the oldest.
constexpr std::size_t kImagesInFlight = 8;
std::uint8_t* g_images[kImagesInFlight] = {};

bool ImageKeep(std::uint8_t* image) {
    for (auto& slot : g_images) {
        if (!slot) {
            slot = image;
            return true;
        }
    }
    return false;
}
// Frees `image` (null: the oldest one kept) and forgets it.
void ImageRelease(std::uint8_t* image) {
    std::size_t i = 0;
    if (image) {
        while (i < kImagesInFlight && g_images[i] != image) ++i;
    }
    if (i < kImagesInFlight && g_images[i]) {
        os_block_dealloc(g_images[i]);
        for (; i + 1 < kImagesInFlight; ++i) g_images[i] = g_images[i + 1];
        g_images[kImagesInFlight - 1] = nullptr;
    }
}

OocWord Sms_ParamRead(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 4, &r)) return 0;
    auto* image = static_cast<std::uint8_t*>(os_block_alloc(UPL_SMSP_IMAGE));
    if (!image) {
        Reply4(r, kNotHeld);
        return 0;
    }
    std::memset(image, 0, UPL_SMSP_IMAGE);
    image[upl_smsp_image::kRecord] = r.bytes[3];
    if (!ImageKeep(image)) {
        os_block_dealloc(image);
        Reply4(r, kNotHeld);
        return 0;
    }
    if (!Park(r.service, r.proxy, kParamReadKey, r.bytes)) {
        ImageRelease(image);
        Reply4(r, kNotHeld);
        return 0;
    }
    if (!g_upl.pointer(image)) {
        ImageRelease(image);
        Answer4(r.service, kParamReadKey, kNotHeld);
    }
    return 0;
}

OocWord Sms_ParamReadDone(void* o, std::uint16_t, OocWord, OocWord result, OocWord image_word) {
    auto* s = static_cast<Service*>(o);
    auto* image = ooc_as<std::uint8_t>(image_word);
    void* proxy = nullptr;
    std::uint8_t* request = Take(s, kParamReadKey, &proxy);
    std::uint16_t length = 0;
    std::uint8_t* a = nullptr;
    if (request) {
        std::uint8_t sizes[20];
        sim_cache_file_sizes_get(sizes);
        a = srv_smsp_read_answer(request, static_cast<std::uint8_t>(result), image, sizes[UPL_FS_SMSP_ALPHA],
                                 &length);
        sim_srv_request_free(request);
    } else {
        mon_trace_id(SRV_SMS_TRACE_NOTHING_PARKED);
    }
    // The image is one this service gave the upper layer.
    ImageRelease(image);
    sim_srv_answer_send(s, proxy, a, length);
    return 0;
}

OocWord Sms_ParamWrite(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 32, &r)) return 0;
    std::uint8_t sizes[20];
    sim_cache_file_sizes_get(sizes);
    if (sizes[UPL_FS_SMSP_COUNT] == 0) {
        Reply4(r, kNotWritten);
        return 0;
    }
    std::uint8_t image[UPL_SMSP_IMAGE];
    srv_smsp_image_from_request(r.bytes, r.size, image);
    if (!Park(r.service, r.proxy, kParamWriteKey, r.bytes)) {
        Reply4(r, kNotWritten);
        return 0;
    }
    if (!g_upl.data(SIM_UPL_SMSP_WRITE, image, sizeof image)) Answer4(r.service, kParamWriteKey, kNotWritten);
    return 0;
}

OocWord Sms_ParamWriteDone(void* o, std::uint16_t, OocWord, OocWord result, OocWord) {
    Answer4(static_cast<Service*>(o), kParamWriteKey, result == UI_SIM_SMS_PARAM_STORE_OK ? kOk : kNotWritten);
    return 0;
}

OocWord Sms_StatusRead(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 3, &r)) return 0;
    std::uint8_t* a = sim_srv_answer_new(r.bytes, 6, AnswerId(r.bytes));
    std::uint8_t smss[8];
    if (a) {
        if (sim_cache_smss_get(smss)) {
            a[3] = kOk;
            a[4] = smss[0];
            a[5] = smss[4] & 0x01;
        } else {
            a[3] = kNotHeld;
        }
    }
    sim_srv_request_reply(r, a, 6);
    return 0;
}

OocWord Sms_StatusWrite(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 5, &r)) return 0;
    std::uint8_t smss[8];
    if (!sim_cache_smss_get(smss)) {
        Reply4(r, kNotWritten);
        return 0;
    }
    smss[0] = r.bytes[3];
    smss[4] = static_cast<std::uint8_t>((smss[4] & ~0x01) | (r.bytes[4] & 0x01));
    sim_cache_smss_set(smss);
    Reply4(r, kOk);
    return 0;
}

OocWord Sms_CbDownload(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 94, &r)) return 0;
    if (!sim_cache_service_active(kServiceCbDownload)) {
        Reply4(r, kNotHeld);
        return 0;
    }
    if (!Park(r.service, r.proxy, kCbKey, r.bytes)) {
        Reply4(r, kCbFailed);
        return 0;
    }
    // Request byte 3, bytes 4 to 8, then the page's bytes 12 to 93.
    std::uint8_t page[6 + 82];
    std::memcpy(page, r.bytes + 3, 6);
    std::memcpy(page + 6, r.bytes + 12, 82);
    if (!g_upl.data(SIM_UPL_TR_66, page, sizeof page)) Answer4(r.service, kCbKey, kCbFailed);
    return 0;
}

OocWord Sms_CbDownloadDone(void* o, std::uint16_t, OocWord, OocWord result, OocWord) {
    Answer4(static_cast<Service*>(o), kCbKey, result == 1 ? kOk : kCbFailed);
    return 0;
}

OocWord Sms_CbmidRead(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    SimSrvRequest r;
    if (!sim_srv_request_accept(o, a1, a2, 3, &r)) return 0;
    std::uint8_t* a = sim_srv_answer_new(r.bytes, 18, AnswerId(r.bytes));
    std::uint8_t ids[10];
    if (a) {
        if (sim_cache_cbmid_get(ids)) {
            std::uint8_t sizes[20];
            sim_cache_file_sizes_get(sizes);
            a[3] = kOk;
            a[4] = sizes[UPL_FS_CBMID];
            for (unsigned i = 0; i < 5; ++i) {
                std::uint16_t id = 0;
                std::memcpy(&id, ids + 2 * i, 2);  // host order in the cache
                a[8 + 2 * i] = static_cast<std::uint8_t>(id >> 8);
                a[9 + 2 * i] = static_cast<std::uint8_t>(id);
            }
        } else {
            a[3] = kNotHeld;
            a[4] = 0;
        }
    }
    sim_srv_request_reply(r, a, 18);
    return 0;
}

const OocEvent kSmsEvents[] = {
    {kParamRead, Sms_ParamRead},     {kParamReadDone, Sms_ParamReadDone},
    {kParamWrite, Sms_ParamWrite},   {kParamWriteDone, Sms_ParamWriteDone},
    {kStatusRead, Sms_StatusRead},   {kStatusWrite, Sms_StatusWrite},
    {kCbDownload, Sms_CbDownload},   {kCbDownloadDone, Sms_CbDownloadDone},
    {kCbmidRead, Sms_CbmidRead},     {0, nullptr},
};

// ---- SMS_PP ----

// The coding scheme of the last download, for its acknowledgement.
std::uint8_t g_pp_dcs = 0;

std::uint8_t* NewMessage(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (m) std::memcpy(m, bytes, n);
    return m;
}

void ToSmsServer(Service* s, const std::uint8_t* bytes, std::size_t n) {
    if (std::uint8_t* m = NewMessage(bytes, n)) sim_srv_send_or_queue(s->server, 1, SIM_SMS_SERVER_RESOURCE, m);
}

OocWord Pp_Download(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* s = static_cast<Service*>(o);
    const auto* request = ooc_as<const std::uint8_t>(a2);
    if (!request) return 0;
    const std::uint32_t n = kmf_payload_available(request);
    const bool services =
        sim_cache_service_active(kServicePpDownload) && sim_cache_service_active(kServiceProactive);
    sim_sms_pp_record record{};
    if (srv_sms_pp_record_read(request, n, services, &record)) {
        g_pp_dcs = record.dcs;
        if (g_upl.data(SIM_UPL_SMS_PP, reinterpret_cast<const std::uint8_t*>(&record), sizeof record)) return 0;
    }
    const std::uint8_t answer[9] = {Byte(request, n, 0), SIM_SMS_DOWNLOAD_ANSWER, 1, SIM_SMS_PP_NOT_DOWNLOAD};
    ToSmsServer(s, answer, sizeof answer);
    return 0;
}

OocWord Pp_Result(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* s = static_cast<Service*>(o);
    auto* result = ooc_as<UplSmsPpResult>(a2);
    UplSmsPpResult failed{};
    std::uint8_t answer[SIM_SMS_PP_ANSWER_MAX];
    const std::size_t n = srv_sms_pp_answer_build(result ? *result : failed, g_pp_dcs, answer);
    if (result) os_block_dealloc(result);
    ToSmsServer(s, answer, n);
    return 0;
}

const OocEvent kPpEvents[] = {{kPpDownload, Pp_Download}, {kPpResult, Pp_Result}, {0, nullptr}};

}  // namespace

const OocClass SimSMS_Class = {&SimSMS_Class, &Service_Class, kSmsEvents, 0, sizeof(Service), "SimSMS"};
const OocClass SMS_PP_Class = {&SMS_PP_Class, &Service_Class, kPpEvents, 0, sizeof(Service), "SMS_PP"};

void srv_sms_upl_set(const SrvSmsUpl* senders) {
    g_upl = kDefaultUpl;
    if (senders && senders->data) g_upl.data = senders->data;
    if (senders && senders->pointer) g_upl.pointer = senders->pointer;
}

void srv_sms_install() {
    sim_srv_service_install(S::SimSMS, &SimSMS_Class);
    sim_srv_service_install(S::SMS_PP, &SMS_PP_Class);
}

// ---- The download request and its answer ----

bool srv_sms_pp_record_read(const std::uint8_t* p, std::uint32_t n, bool services, sim_sms_pp_record* out) {
    *out = sim_sms_pp_record{};
    if (!p || n < kPpFirstBlock || p[7] != kPidDownload || !services) return false;
    struct Block {
        const std::uint8_t* at;
        std::uint8_t length;
    };
    // A sub-block at `at`: its length and data length inside the payload.
    const auto block = [&](std::size_t at, Block* b) {
        if (at + 4 > n) return false;
        const std::uint8_t length = p[at + 1];
        if (length < 4 || at + length > n) return false;
        *b = {p + at, length};
        return true;
    };
    Block oa{}, sca{}, ud{};
    if (!block(kPpFirstBlock, &oa) || !block(kPpFirstBlock + oa.length, &sca)) {
        mon_trace_id(SRV_SMS_TRACE_BAD_DOWNLOAD);
        return false;
    }
    const bool with_ud = p[19] >= 3;
    if (with_ud && !block(kPpFirstBlock + oa.length + sca.length, &ud)) {
        mon_trace_id(SRV_SMS_TRACE_BAD_DOWNLOAD);
        return false;
    }
    if (oa.at[2] != 1 || sca.at[2] != 2) return false;
    // Data lengths beyond their sub-block are cut to it. The service
    // centre's address is in the RP form: the count byte is not the
    // envelope's.
    const std::size_t sca_data = std::min<std::size_t>(sca.at[3], sca.length - 4u);
    const std::size_t sca_n =
        sca_data == 0 ? 0 : std::min<std::size_t>({sca.at[4], sca_data - 1, sizeof out->sca});
    out->sca_length = static_cast<std::uint8_t>(sca_n);
    std::memcpy(out->sca, sca.at + 5, sca_n);
    out->first_octet = p[6];
    std::uint8_t address[12];
    std::memset(address, 0, sizeof address);
    std::memcpy(address, oa.at + 4, std::min<std::size_t>({oa.at[3], oa.length - 4u, sizeof address}));
    out->oa_digits = address[0];
    out->oa_type = address[1];
    std::memcpy(out->oa, address + 2, sizeof out->oa);
    out->pid = p[7];
    out->dcs = p[8];
    std::memcpy(out->scts, p + 9, sizeof out->scts);
    if (with_ud) {
        out->udl = ud.at[2];
        std::memcpy(out->ud, ud.at + 4, std::min<std::size_t>(ud.length - 4u, sizeof out->ud));
    }
    return true;
}

std::size_t srv_sms_pp_answer_build(const UplSmsPpResult& result, std::uint8_t dcs, std::uint8_t* out) {
    std::uint8_t report[20 + UPL_SMS_PP_DATA_MAX] = {};
    const std::size_t n = std::min<std::size_t>(result.length, UPL_SMS_PP_DATA_MAX);
    report[0] = 6;
    if (n > 0) {
        const std::uint8_t part[] = {0x09, 0x04, 0x01, 0x07, 0x0A, static_cast<std::uint8_t>(n + 8), 0x7F, dcs, 0x80,
                                     static_cast<std::uint8_t>(n + 4), static_cast<std::uint8_t>(n)};
        std::memcpy(report + 8, part, sizeof part);
        std::memcpy(report + 20, result.data, n);
        report[7] = 2;
        report[1] = static_cast<std::uint8_t>(n + 20);
    }
    std::memset(out, 0, SIM_SMS_PP_ANSWER_MAX);
    out[1] = SIM_SMS_DOWNLOAD_ANSWER;
    out[2] = 1;
    std::size_t report_length = report[1];
    switch (result.outcome) {
    case UPL_SMS_PP_DONE:
        out[3] = SIM_SMS_PP_ACK;
        if (n == 0) return 8;
        break;
    case UPL_SMS_PP_FAILED:
    case UPL_SMS_PP_ERROR_DATA:
        out[3] = SIM_SMS_PP_ERROR;
        report[3] = SIM_SMS_PP_FCS_ERROR;
        // Without response data the report carries only the failure cause,
        // in the form of the busy card's.
        if (n == 0) {
            report[1] = 8;
            report_length = 9;
        }
        break;
    case UPL_SMS_PP_BUSY:
        out[3] = SIM_SMS_PP_ERROR;
        report[1] = 8;
        report[3] = SIM_SMS_PP_FCS_BUSY;
        report_length = 9;
        break;
    default: return 8;
    }
    out[7] = 1;
    std::memcpy(out + 8, report, report_length);
    return report_length + 8;
}

// ---- Parameter records ----

void srv_smsp_image_from_request(const std::uint8_t* request, std::uint32_t n, std::uint8_t* image) {
    namespace pm = upl_smsp_image;
    std::memset(image, 0, UPL_SMSP_IMAGE);
    for (std::size_t i = 0; i < 29; ++i) image[i] = Byte(request, n, static_cast<std::uint32_t>(3 + i));
    // The alpha identifier: the request's text in the card's coding.
    ucs2_char text[kTextMax + 1] = {};
    std::size_t units = Byte(request, n, kTextCount);
    units = std::min<std::size_t>(units, n > kTextAt ? (n - kTextAt) / 2 : 0);
    units = std::min(units, kTextMax);
    sim_srv_ucs2_get_be(request + kTextAt, units, text);
    std::uint8_t alpha[2 * kTextMax + 8];
    std::memset(alpha, 0xFF, sizeof alpha);
    std::uint16_t length = 0;
    gsm_ucs2_to_alpha_id(text, alpha, &length);
    std::uint8_t copied[2 * kTextMax + 8];
    std::memset(copied, 0xFF, sizeof copied);
    gsm_alpha_id_copy(copied, alpha, 16);
    std::memcpy(image + pm::kAlpha, copied, 16);
    image[pm::kAlpha + 16] = 0xFF;
}

std::uint8_t* srv_smsp_read_answer(const std::uint8_t* request, std::uint8_t result, const std::uint8_t* image,
                                   std::uint8_t alpha_length, std::uint16_t* length) {
    namespace pm = upl_smsp_image;
    const bool read = result == UI_SIM_SMS_PARAM_READ_OK && image;
    ucs2_char text[pm::kAlphaRead + 2] = {};
    std::size_t n = 0;
    if (read) {
        // The image holds 17 alpha bytes whatever the card's field is.
        const auto field = static_cast<std::uint16_t>(std::min<std::size_t>(alpha_length, pm::kAlphaRead));
        gsm_alpha_id_to_ucs2(image + pm::kAlpha, field, text);
        while (n < pm::kAlphaRead && text[n] != 0) ++n;
        text[n] = 0;
        ++n;  // with the terminator
    }
    *length = static_cast<std::uint16_t>(38 + 2 * n);
    std::uint8_t* a = sim_srv_answer_new(request, *length, AnswerId(request));
    if (!a) return nullptr;
    if (!read) {
        a[3] = kNotHeld;
        a[33] = 0;
        return a;
    }
    a[3] = kOk;
    std::memcpy(a + 4, image, 4);
    a[32] = image[pm::kVp];
    std::memcpy(a + 8, image + pm::kDa, 12);
    std::memcpy(a + 20, image + pm::kSca, 12);
    a[33] = static_cast<std::uint8_t>(n);
    sim_srv_ucs2_put_be(a + kTextAt, text, n);
    return a;
}
