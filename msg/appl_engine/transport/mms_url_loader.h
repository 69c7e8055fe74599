// MmsUrlLoader: the transport engine's HTTP loads (fetching MMS messages
// from the MMS centre, posting MMS messages to it). It owns a framework
// object of the class MMSURLLoader, which is the client of an HTTP loader
// delegate made on the first load; the delegate's answers come back as
// framework events to that object and from it as calls on the loader,
// which reports them to one listener. One load is outstanding at a time.
//
// Only http and https URLs are loaded: any other scheme (a location pushed
// from outside could name a local file) is answered loaded(0x11, none, 0)
// at once and nothing is sent.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "ooc.h"
#include "ucs2.h"

struct HTTPLoaderDelegate;
struct HTTP_Delegate_Response;

// What the loader tells its listener.
class UrlLoaderListener {
public:
    virtual ~UrlLoaderListener() = default;
    virtual void stopped() = 0;
    // body: the response body (a phone memory block the listener frees with
    // os_block_dealloc), or null; it passes to the listener.
    virtual void loaded(std::uint8_t code, std::uint8_t* body, std::uint32_t length) = 0;
    virtual void bearer_lost() = 0;
};

class UrlLoaderInterface : public EngineObject {
public:
    virtual void stop(std::uint8_t close_connection) = 0;
    // url: a UCS-2 text on the engine heap, taken over (freed by the
    // loader); body: a phone memory block (os_block_alloc) the delegate
    // takes over, or null; content_type: the POST's Content-Type, read for
    // the call only.
    virtual void load(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t body_length,
                      const char* content_type) = 0;
    // 1 when the listener was set, 0 when one is set already.
    virtual std::uint8_t set_listener(UrlLoaderListener* listener) = 0;
    // Clears the listener, whichever is given.
    virtual void clear_listener(UrlLoaderListener* listener) = 0;
};

class MmsUrlLoader final : public UrlLoaderInterface {
public:
    // Method byte of a POST; any other is a GET.
    static constexpr std::uint8_t kPost = 8;
    // Result codes of loaded().
    static constexpr std::uint8_t kLoaded = 0x10;
    static constexpr std::uint8_t kFailed = 0x11;
    static constexpr std::uint8_t kRefused = 0x12;
    static constexpr std::uint8_t kCancelled = 0x18;
    // The charset named in a POST's Content-Type.
    static constexpr const char* kPostCharset = "US_ASCII";

    MmsUrlLoader();
    // Deletes the delegate (when there is one) and the framework object.
    ~MmsUrlLoader() override;

    void stop(std::uint8_t close_connection) override;
    void load(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t body_length,
              const char* content_type) override;
    std::uint8_t set_listener(UrlLoaderListener* listener) override;
    void clear_listener(UrlLoaderListener* listener) override;

    // The framework object's handlers call these.
    void load_response(HTTP_Delegate_Response* response, std::uint8_t delegate_status);
    void cancel_done();
    void shutdown_done();
    void bearer_notice();

    // The result code of a delegate status and an HTTP status.
    static std::uint8_t result_code(std::uint8_t delegate_status, std::uint32_t http_status);
    // Whether an 8-bit URL names an http or https resource.
    static bool loadable_url(const char* url);

    void* loader_object() const { return loader_object_; }
    HTTPLoaderDelegate* delegate() const { return delegate_; }
    UrlLoaderListener* listener() const { return listener_; }
    bool bearer_flag() const { return bearer_flag_ != 0; }
    bool close_after_stop() const { return close_after_stop_ != 0; }
    bool request_outstanding() const { return request_outstanding_ != 0; }

private:
    void create_delegate();
    void delete_delegate();

    void* loader_object_ = nullptr;
    HTTPLoaderDelegate* delegate_ = nullptr;
    UrlLoaderListener* listener_ = nullptr;
    std::uint8_t bearer_flag_ = 0;
    std::uint8_t close_after_stop_ = 0;
    std::uint8_t request_outstanding_ = 0;
};

// The framework class of the loader's object: the class descriptor pointer
// and the owning MmsUrlLoader.
struct MMSURLLoader {
    const OocClass* cls;
    MmsUrlLoader* owner;
};
extern const OocClass MMSURLLoader_Class;
