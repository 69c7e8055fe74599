// The box suites' fixture: a WML deck written as text is compiled by
// libwbxml2's xml2wbxml, decoded by the interpreter's decoder, and its first
// card reported element by element to the content handler's display table,
// the way the rendering walk reports it (shown elements in document order,
// the end of each container after its children); then the card ends. The
// content handler is a record of its own kind whose document-node slots
// record what reaches them (changes and reported errors).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rz_lmgr_container.h"
#include "rz_wml1x_contenthandler.h"

namespace bxt {

// The statuses of the card's steps: start, each add (0 when none failed,
// else the first failing status), end.
struct ShowResult {
    RZ_Status_t start = 0;
    RZ_Status_t add = 0;
    RZ_Status_t end = 0;
};

class Card {
public:
    // With `variables` the interpreter is set up with its variable store
    // (memory segments: only on the thread that made the first one).
    explicit Card(bool variables = true);
    ~Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // Compiles and loads the deck; false when xml2wbxml or the decoder
    // refused it. `body` goes inside <wml>; white space is kept. With
    // `text` the browser's own converter makes the deck from the text (for
    // the name-only attributes that xml2wbxml does not know: mode, emptyok,
    // multiple, ...).
    bool Load(const std::string& body, bool text = false);
    // Start, the card's elements, end (the end only when every add went).
    ShowResult Show();
    // Start and the card's elements only.
    ShowResult Build();
    // The interpreter's own rendering walk over its current card.
    RZ_Status_t Render();
    // Sets a variable of the interpreter.
    RZ_Status_t SetVar(const char* name, const char* value);

    RZ_Wml1x_ContentHandler_t* ch() { return ch_; }
    RZ_Wml_Interp_t* interp() { return &ch_->interp; }
    RZ_LMgr_ContainerBox_t* root() { return reinterpret_cast<RZ_LMgr_ContainerBox_t*>(ch_->super.super.boxTree); }

    // The element ids the display gave, in the order of the add calls.
    const std::vector<RZ_Int16>& ids() const { return ids_; }
    // What reached the handler's document-node slots.
    int changes() const;
    const std::vector<RZ_Uint32>& errors() const;

private:
    RZ_Status_t Walk(RZ_DOM_Node_t* parent);
    void Clean();

    RZ_Wml1x_ContentHandler_t* ch_;  // made by the object factory
    std::vector<std::unique_ptr<RZ_Wml_Element_t>> handles_;
    std::vector<RZ_Wml_Element_t*> table_;
    std::vector<RZ_Int16> ids_;
    RZ_Status_t firstAddFailure_ = 0;
};

// ---- Reading boxes ----

// An integer, token, pixel or colour property stored on the box itself
// (the value), or -1 when the box has none of that type.
RZ_Int32 Prop(RZ_LMgr_Box_t* box, RZ_Uint16 property, RZ_Uint8 type);
// Property 61, or -1.
RZ_Int32 Id(RZ_LMgr_Box_t* box);
// The box with property 61 equal to the id, null when none.
RZ_LMgr_Box_t* FindById(RZ_LMgr_Box_t* root, RZ_Int32 id);
RZ_LMgr_Box_t* Child(RZ_LMgr_Box_t* box, RZ_Uint16 index);
RZ_Uint16 ChildCount(RZ_LMgr_Box_t* box);
// The text of a text box as UTF-8 (a no-break space as "~"), "" for none.
std::string Text(RZ_LMgr_Box_t* box);
// A one-line picture of the subtree: kinds and texts, children in brackets.
std::string Shape(RZ_LMgr_Box_t* box);

}  // namespace bxt
