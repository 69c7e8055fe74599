/*
 * Takes arbitrary page bytes through loading, layout and drawing. Run initializes the page,
 * answers a few of the loads it started, then hangs the box tree into a test layout tree to format
 * and render it. Nothing is compared: the run only has to get through without crashing.
 */
#include "xhtml_fuzz.h"

#include <cstring>
#include <string>

#include "rz_imagech_contenthandler.h"
#include "layout_test_support.h"
#include "rz_xhtml_contenthandler.h"
#include "rzx_buffer.h"
#include "test_loader_client.h"
#include "xhtml_fuzz_page.h"

namespace {

using xhtml_fuzz::Body;

// An answer may itself start new loads, so the number of rounds is bounded.
constexpr int kMaxAnswers = 2;

void Run(const std::uint8_t* data, std::size_t size, RZ_Uint16 charset) {
    const xhtml_fuzz::Page page = xhtml_fuzz::PageOpen("http://fuzz.test/dir/page.html", data, size, charset);
    if (!page.root) return;
    RZ_HED_DocumentRoot_t* root = page.root;
    RZ_XHTML_ContentHandler_t* handler = page.handler;
    RZ_HED_UrlResponse_t* response = page.response;
    RZ_HED_DocumentNode_t* node = &handler->super.super.super;
    if (RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response) == RZ_STAT_SUCCESS) {
        // Linked sheets and images get the same bytes.
        for (int i = 0; i < kMaxAnswers; ++i) {
            // The list is read afresh each round, because the last answer may have changed it.
            const std::vector<ht::LoaderLoad> loads = ht::Running(root->loader);
            if (loads.empty()) break;
            ht::LoaderAnswer answer;
            answer.body.assign(reinterpret_cast<const char*>(data), size);
            // A load that the root lists under the same transaction is answered as an image;
            // others keep the default answer type.
            if (!hr::Loads(root).empty() && hr::Loads(root).front().entry->transactionId == loads.front().transactionId) {
                answer.contentType = 0x21;  // an image the page asked for
                answer.contentTypeText = "image/vnd.wap.wbmp";
            }
            ht::Answer(root->loader, loads.front().transactionId, answer);
        }
        RZ_LMgr_Box_t* tree = nullptr;
        if (RZ_HED_DocumentNode_CallGetBoxTree(node, &tree) == RZ_STAT_SUCCESS && tree) {
            lt::Tree view;
            lt::MakeTree(&view);
            if (view.root && RZ_LMgr_ContainerBox_AddChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view.root), tree) ==
                                 RZ_STAT_SUCCESS) {
                if (lt::Format(&view) == RZ_STAT_SUCCESS) lt::Render(&view);
                RZ_LMgr_RootBox_Reset(view.root);
                // The tree is only lent to the view and must be taken out before the view is
                // deleted.
                RZ_LMgr_ContainerBox_RemoveChild(reinterpret_cast<RZ_LMgr_ContainerBox_t*>(view.root), tree);
            }
            lt::DeleteTree(&view);
        }
    }
    RZ_Object_Delete(root);
}

}  // namespace

void xhtml_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Run(data, size, 4);
    Run(data, size, 106);
}
