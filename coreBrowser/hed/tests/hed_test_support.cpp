#include "hed_test_support.h"

#include <cstring>
#include <mutex>

#include "host_bridge_fake.h"
#include "http_list.h"
#include "rzx_mem_ujx.h"

namespace ht {

RZ_Text_Abstract_t* NewText(const std::string& utf8) {
    const std::u16string text = bt::U(utf8);
    const std::size_t bytes = (text.size() + 1) * sizeof(RZ_Ucs2);
    auto* storage = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(bytes)));
    std::memcpy(storage, text.c_str(), bytes);
    return RZ_Text_UCS2_New(storage, static_cast<RZ_Text_Length_t>(text.size()), 1);
}

HTTP_Headers* NewList(const std::vector<std::string>& lines) {
    HTTP_Headers* list = HTTP_List_New();
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        HTTP_Headers_AddField(list, line.substr(0, colon).c_str(), value.c_str(), nullptr);
    }
    return list;
}

std::vector<std::string> Lines(RZ_HED_Header_t* header) {
    std::vector<std::string> out;
    HTTP_Headers* list = nullptr;
    RZ_HED_Header_GetHeaderList(header, &list);
    for (HTTP_ListNode* n = list ? HTTP_List_Head(list) : nullptr; n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        out.emplace_back(reinterpret_cast<const char*>(line->data), line->length);
    }
    return out;
}

std::string Text(RZ_Text_Abstract_t* text) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_TERMINATED | RZ_TEXT_BUFFER_ALIGNED, &count,
                                                    &mustFree);
    std::string out = bt::S(chars);
    if (mustFree) RZ_Mem_Free(chars);
    return out;
}

std::vector<std::string> HostTold(FakeHostBridge& bridge) {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(bridge.lock);
    for (const FakeHostBridge::Queued& q : bridge.queued) {
        switch (q.callback) {
            case SimHostCallback::BrowserHistoryPushed:
                out.push_back("pushed " + dynamic_cast<const SimTextRecord*>(q.record.get())->text);
                break;
            case SimHostCallback::BrowserHistoryBack: out.push_back("back"); break;
            case SimHostCallback::BrowserHistoryTrimmed: out.push_back("trimmed"); break;
            case SimHostCallback::BrowserHistoryCleared: out.push_back("cleared"); break;
            case SimHostCallback::ContextVariablesCleared: out.push_back("vars cleared"); break;
            default: break;
        }
    }
    bridge.queued.clear();
    return out;
}

}  // namespace ht
