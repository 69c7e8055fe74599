#include "eng_recorder.h"

#include <mutex>

#include "call_test_server.h"
#include "cm_commgr.h"
#include "os.h"
#include "pmm_test_folder.h"
#include "rz_browser_application.h"
#include "rzx_mem_ujx.h"
#include "zn.h"

namespace eng_test {

namespace {

// The stored-text server's resource has its fixed object.
constexpr std::uint16_t kStoreObject = 0x41;
constexpr std::uint16_t kCallObject = 0x46;

std::mutex g_lock;
std::u16string g_page;

// The browser's recorder answers the page-text request with a copy of the
// page text.
OocWord PageText(int who, std::uint16_t id, OocWord, OocWord, OocWord) {
    if (who != kBrowser || id != RZ_BROWSER_EV_PHONE_NUMBERS) return 0;
    std::u16string page;
    {
        // Held only while copying, so the allocation below runs without the lock.
        std::lock_guard<std::mutex> lock(g_lock);
        page = g_page;
    }
    // One unit more for the terminator: a page of 3 characters takes 4 units. Nothing here frees
    // the block.
    auto* text = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((page.size() + 1) * sizeof(RZ_Ucs2)));
    if (!text) return 0;
    for (std::size_t i = 0; i < page.size(); ++i) text[i] = page[i];
    text[page.size()] = 0;
    return ooc_ptr(text);
}

std::uint16_t NumberOf(Who who) {
    switch (who) {
        // The menu's number is looked up at run time and cut to its low 10 bits, 0 to 1023.
        case kMenu: return static_cast<std::uint16_t>(zn_name_query(0x18) & 0x3FF);
        case kBrowser: return RZ_BROWSER_APPLICATION_OBJECT;
        case kStore: return kStoreObject;
        default: return 0;
    }
}

std::uint8_t ResourceOf(Who who) {
    switch (who) {
        case kMenu: return 0x18;
        default: return 0;
    }
}

}  // namespace

void Setup() {
    pmm_test_folder_anew();
    pmm_init();
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = object_recorder::Routes();
    for (int w = 0; w < kWho; ++w) routes[NumberOf(static_cast<Who>(w))] = here;
    // The cast keeps the braced list all int; a uint16_t among the ints would stop its type from
    // being deduced.
    for (std::uint16_t o : {0x68, 0x6D, 0x90, static_cast<int>(kCallObject)}) routes[o] = here;
    object_recorder::UseRoutes();
    object_recorder::SetHooks(nullptr, PageText);
    // The index registered is the Who value itself, which PageText compares with kBrowser.
    for (int w = 0; w < kWho; ++w) object_recorder::Register(w, NumberOf(static_cast<Who>(w)), ResourceOf(static_cast<Who>(w)));
    call_test_server_reset();
    call_test_server_create(kCallObject);
    Clear();
}

void Begin() {
    if (!CM_ComMgr_Record(Object(kMenu))) {
        Setup();
        return;
    }
    call_test_server_reset();
    Clear();
}

void* Object(Who who) { return object_recorder::Object(who); }

std::vector<std::uint16_t> EventIds(Who who) { return object_recorder::EventIds(who); }

std::vector<Message> Messages(Who who) { return object_recorder::Messages(who); }

void Clear() { object_recorder::Clear(); }

void SetPageText(const std::u16string& text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_page = text;
}

void SendFrom(Who who, std::uint8_t resource, std::uint16_t object, const std::vector<std::uint8_t>& payload) {
    object_recorder::SendFrom(Object(who), resource, object, payload);
}

std::vector<Note> Notes() {
    std::vector<Note> out;
    for (const object_recorder::Note& seen : object_recorder::Notes()) {
        Note n{seen.text, {}};
        // A null string leaves the copy empty, and longer ones are cut at 200 units.
        for (const std::uint16_t* s = seen.string; s && *s && n.string.size() < 200; ++s)
            n.string += static_cast<char16_t>(*s);
        out.push_back(n);
    }
    return out;
}

}  // namespace eng_test
