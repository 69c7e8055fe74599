#include "mms_url_loader.h"

#include <cstring>
#include <strings.h>

#include "engine_trace.h"
#include "http_delegate.h"
#include "http_header_fields.h"
#include "http_list.h"
#include "http_mem.h"
#include "os_mem.h"

namespace {

// The delegate's statuses that end a load as refused (beside an HTTP
// status outside 2xx); every other failure is 0x11.
bool RefusedStatus(std::uint8_t status) {
    switch (status) {
        case 3: case 5: case 6: case 7: case 9: case 26: case 27: case 40: case 43: case 50: case 60:
        case 70: case 72: case 73:
            return true;
        default:
            return false;
    }
}
constexpr std::uint8_t kDelegateDone = 1;
constexpr std::uint8_t kDelegateCancelled = 8;
// The delegate's bearer notice that the bearer is gone.
constexpr std::uint8_t kBearerDown = 0x20;
// Cache mode and flag byte of every load.
constexpr std::uint8_t kCacheMode = 3;
constexpr std::uint8_t kLoadFlag = 1;
// A URL longer than this is no URL of the MMS centre.
constexpr std::uint32_t kMaxUrl = 0x7FFF;

MmsUrlLoader* OwnerOf(void* o) { return static_cast<MMSURLLoader*>(o)->owner; }

void ReleaseResponse(HTTP_Delegate_Response* r) { http_delegate_response_free(r); }

OocWord LoaderConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<MMSURLLoader*>(o)->owner = ooc_as<MmsUrlLoader>(a2);
    ooc_send_super(&MMSURLLoader_Class, o, id, a1, a2, a3);
    return ooc_ptr(o);
}

OocWord LoaderFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    static_cast<MMSURLLoader*>(o)->owner = nullptr;
    return ooc_send_super(&MMSURLLoader_Class, o, id, a1, a2, a3);
}

OocWord LoaderShutdownDone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (MmsUrlLoader* owner = OwnerOf(o)) owner->shutdown_done();
    return 0;
}

OocWord LoaderIgnore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord LoaderLoadResponse(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    auto* response = ooc_as<HTTP_Delegate_Response>(a1);
    if (MmsUrlLoader* owner = OwnerOf(o)) {
        owner->load_response(response, static_cast<std::uint8_t>(a3));
    } else {
        ReleaseResponse(response);
    }
    return 0;
}

OocWord LoaderReleaseResponse(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    ReleaseResponse(ooc_as<HTTP_Delegate_Response>(a1));
    return 0;
}

// A record whose first word is a buffer: both are freed.
OocWord LoaderFreeRecord(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (auto* record = ooc_as<void*>(a1)) {
        if (record[0]) os_block_dealloc(record[0]);
        os_block_dealloc(record);
    }
    return 0;
}

OocWord LoaderBearerStatus(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (static_cast<std::uint8_t>(a1) != kBearerDown) return 0;
    if (MmsUrlLoader* owner = OwnerOf(o)) owner->bearer_notice();
    return 0;
}

OocWord LoaderCancelDone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (MmsUrlLoader* owner = OwnerOf(o)) owner->cancel_done();
    return 0;
}

const OocEvent kLoaderEvents[] = {
    {OOC_CONSTRUCT, LoaderConstruct},
    {OOC_FINALIZE, LoaderFinalize},
    {PM_HTTPDELEGATE_SHUTDOWN_RESP, LoaderShutdownDone},
    {PM_HTTPDELEGATE_LOAD_ACK, LoaderIgnore},
    {0xC022, LoaderIgnore},
    {PM_HTTPDELEGATE_LOAD_RESP, LoaderLoadResponse},
    {0xC024, LoaderReleaseResponse},
    {0xC025, LoaderFreeRecord},
    {PM_HTTPDELEGATE_BEARER_STATUS, LoaderBearerStatus},
    {PM_HTTPDELEGATE_CANCELALL_RESP, LoaderCancelDone},
    {PM_HTTPDELEGATE_CLEARCACHE_RESP, LoaderIgnore},
    {PM_HTTPDELEGATE_CLEARCOOKIE_RESP, LoaderIgnore},
    {0, nullptr},
};

}  // namespace

const OocClass MMSURLLoader_Class = {&MMSURLLoader_Class, &Object_Class, kLoaderEvents, 12, sizeof(MMSURLLoader),
                                     "MMSURLLoader"};

MmsUrlLoader::MmsUrlLoader() {
    loader_object_ = ooc_new(&MMSURLLoader_Class, nullptr, ooc_ptr(this), 0);
    if (!loader_object_) engine_debug_printf("URL LOADER : no memory for the loader object\n");
}

MmsUrlLoader::~MmsUrlLoader() {
    delete_delegate();
    if (loader_object_) ooc_send0(loader_object_, OOC_DELETE);
    loader_object_ = nullptr;
}

std::uint8_t MmsUrlLoader::set_listener(UrlLoaderListener* listener) {
    if (listener_) return 0;
    listener_ = listener;
    return 1;
}

void MmsUrlLoader::clear_listener(UrlLoaderListener*) { listener_ = nullptr; }

void MmsUrlLoader::create_delegate() {
    if (delegate_ || !loader_object_) return;
    auto* settings = static_cast<HTTP_Delegate_ClientSettings*>(HTTP_Mem_Alloc(sizeof(HTTP_Delegate_ClientSettings)));
    if (!settings) {
        engine_debug_printf("URL LOADER : no memory for the connection parameters\n");
        return;
    }
    // Connection type 1: the delegate registers with the settings server
    // as the MMS client.
    *settings = HTTP_Delegate_ClientSettings{2, 1, 0xFF, 0, 0, 2, 0, 2, 0, 2, 0};
    delegate_ = http_delegate_new(loader_object_, settings);
    if (!delegate_) engine_debug_printf("URL LOADER : no delegate\n");
    bearer_flag_ = 0;
    close_after_stop_ = 0;
    request_outstanding_ = 0;
}

void MmsUrlLoader::delete_delegate() {
    if (delegate_) ooc_send0(delegate_, OOC_DELETE);
    delegate_ = nullptr;
}

bool MmsUrlLoader::loadable_url(const char* url) {
    if (!url) return false;
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

std::uint8_t MmsUrlLoader::result_code(std::uint8_t delegate_status, std::uint32_t http_status) {
    if (delegate_status == kDelegateDone) return (http_status & 0xFFFF) / 100 == 2 ? kLoaded : kRefused;
    if (delegate_status == kDelegateCancelled) return kCancelled;
    return RefusedStatus(delegate_status) ? kRefused : kFailed;
}

void MmsUrlLoader::load(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t body_length,
                        const char* content_type) {
    create_delegate();
    const bool post = method == kPost;
    if (!url) {
        if (body) os_block_dealloc(body);
        return;
    }
    const std::uint32_t length = ucs2_strlen(url);
    char* text = length <= kMaxUrl ? static_cast<char*>(HTTP_Mem_Alloc(length + 1)) : nullptr;
    if (text) {
        ucs2_to_ascii(text, url, static_cast<std::int16_t>(length));
        text[length] = 0;
        // The fragment stays with the phone.
        if (char* hash = std::strchr(text, '#')) *hash = 0;
    }
    engine_free(url);
    if (!text || !loadable_url(text) || !delegate_) {
        engine_debug_printf("URL LOADER : %s, not loaded\n",
                            !text ? "no URL" : !delegate_ ? "no delegate" : "a URL neither http nor https");
        HTTP_Mem_Free(&text);
        if (body) os_block_dealloc(body);
        if (listener_) listener_->loaded(kFailed, nullptr, 0);
        return;
    }
    HTTP_Delegate_LoadRecord request{};
    request.url = text;
    request.method = post ? 1 : 0;
    request.headers = HTTP_List_New();
    request.body = body;
    request.bodyLength = body ? body_length : 0;
    request.loadType = kCacheMode;
    request.secondByte = kLoadFlag;
    bearer_flag_ = 0;
    if (post && request.headers && content_type &&
        HTTP_Headers_SetContentType(request.headers, content_type, kPostCharset) != 1)
        engine_debug_printf("URL LOADER : the POST's Content-Type not set\n");
    request_outstanding_ = 1;
    std::uint32_t load_id = 0;
    ooc_send(delegate_, PM_HTTPDELEGATE_LOAD, ooc_ptr(&request), 0, ooc_ptr(&load_id));
}

void MmsUrlLoader::load_response(HTTP_Delegate_Response* response, std::uint8_t delegate_status) {
    request_outstanding_ = 0;
    const std::uint8_t code = result_code(delegate_status, response ? response->httpStatus : 0);
    std::uint8_t* body = nullptr;
    std::uint32_t length = 0;
    if (response) {
        body = response->body;
        length = body ? response->bodyLength : 0;
        response->body = nullptr;
        response->bodyLength = 0;
    }
    ReleaseResponse(response);
    if (code == kCancelled || !listener_) {
        if (body) os_block_dealloc(body);
        return;
    }
    listener_->loaded(code, body, length);
}

void MmsUrlLoader::stop(std::uint8_t close_connection) {
    close_after_stop_ = close_connection;
    bearer_flag_ = 0;
    if (delegate_ && request_outstanding_) {
        ooc_send0(delegate_, PM_HTTPDELEGATE_CANCELALL);
    } else if (delegate_ && close_connection) {
        ooc_send0(delegate_, PM_HTTPDELEGATE_SHUTDOWN);
    } else if (listener_) {
        listener_->stopped();
    }
}

void MmsUrlLoader::cancel_done() {
    if (close_after_stop_ == 1 && delegate_) {
        ooc_send0(delegate_, PM_HTTPDELEGATE_SHUTDOWN);
    } else if (listener_) {
        listener_->stopped();
    }
}

void MmsUrlLoader::shutdown_done() {
    delete_delegate();
    if (listener_) listener_->stopped();
}

void MmsUrlLoader::bearer_notice() {
    if (bearer_flag_ == 1 && listener_) listener_->bearer_lost();
}
