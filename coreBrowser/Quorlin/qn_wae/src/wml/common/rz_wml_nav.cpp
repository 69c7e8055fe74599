// How the WML user agent moves: go and prev, jumps between the cards of the
// loaded deck, newly loaded decks, and the URL rules and request building
// behind them.
#include "rz_wml_nav.h"

#include "rz_hed_contenthandler.h"
#include "rz_hed_context.h"
#include "rz_hed_documentroot.h"
#include "rz_wae.h"
#include "rz_wml_agent.h"
#include "rz_wml_history.h"
#include "rz_wml_interp.h"
#include "rz_wml_render.h"
#include "rz_wml_task.h"
#include "rz_wml_timer.h"
#include "rzx_buffer.h"
#include "rzx_mem_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_url_utils.h"
#include "rzx_wml_access.h"

using namespace rz_wml_agent;

namespace {

// In the default arrangement the interpreter's browser_app is itself the document node, so the
// lookup is a plain cast.
RZ_HED_DocumentNode_t* HandlerNode(RZ_Wml_Interp_t* interp) {
    return static_cast<RZ_HED_DocumentNode_t*>(interp->browser_app);
}
// The null second member means that this owner keeps no saved variable context: with the default
// services NavigateInDeck saves nothing and a restore task brings no variables back.
const RZ_Wml_OwnerServices_t kHandlerOwner{HandlerNode, nullptr};
// One pointer for the whole program, shared by all interpreters. It starts at the default and
// RZ_Wml_SetOwnerServices never sets it to null.
const RZ_Wml_OwnerServices_t* g_ownerServices = &kHandlerOwner;

// Gives the address of the owner's slot and not the context in it, so that callers can replace or
// clear the context. Null means there is no slot; a slot that holds null means nothing is saved
// yet, so both have to be tested.
RZ_HED_Context_t** SavedContext(RZ_Wml_Interp_t* interp) {
    return g_ownerServices && g_ownerServices->savedContext && interp->browser_app
               ? g_ownerServices->savedContext(interp)
               : nullptr;
}

// A new copy of the text up to (not including) its last number sign.
RZ_Ucs2* WithoutFragment(const RZ_Ucs2* url) {
    // The last sign counts: "a#b#c" gives "a#b". The result is a new string in both cases, to be
    // deleted by the caller, and null when the copy fails.
    const RZ_Ucs2* hash = RZ_Str_Strrchr(url, '#');
    return hash ? RZ_Str_Substr(url, 0, static_cast<RZ_Uint32>(hash - url)) : RZ_Str_Strdup(url);
}

// base "#" name, or a copy of base without a name.
RZ_Ucs2* WithCardName(const RZ_Ucs2* base, const RZ_Ucs2* name) {
    if (!name || !*name) return RZ_Str_Strdup(base);
    // The 1 is for the number sign: a base of 10 characters and the name "c2" ask for 13.
    RZ_Ucs2* url = RZ_Str_New(RZ_Str_Strlen(base) + 1 + RZ_Str_Strlen(name));
    if (!url) return nullptr;
    RZ_Str_Strcpy(url, base);
    RZ_Str_StrcatConst(url, "#");
    RZ_Str_Strcat(url, name);
    return url;
}

// The URL without fragment followed by the current card's id.
RZ_Status_t CardUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Ucs2** out) {
    *out = nullptr;
    RZ_Ucs2* base = WithoutFragment(url);
    if (!base) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* name = nullptr;
    // The name comes from the decoder's current card and not from the URL's fragment, so the card
    // must be selected before this runs. With card "b" current, "d.wml#a" becomes "d.wml#b".
    // Without a decoder or a name, the URL is returned with no fragment.
    if (interp->decoder) RZ_Wml_Decoder_GetCardName(interp->decoder, &name);
    *out = WithCardName(base, name);
    RZ_Str_Delete(base);
    RZ_Str_Delete(name);
    return *out ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

bool StartsWith(const RZ_Ucs2* text, const char* prefix) {
    return RZ_Str_StrncmpConst(text, prefix, RZ_Str_AsciiStrlen(prefix)) == 0;
}

// The card of the fragment (none or empty: the first card); 143 when the
// deck has no such card.
RZ_Status_t SelectNamedCard(RZ_Wml_Interp_t* interp, const RZ_Ucs2* fragment) {
    // Strict, unlike RZ_Wml_SelectCard: a name the deck lacks is an error here and does not fall
    // back to the first card.
    if (!interp->decoder) return RZ_STAT_WML_CARD_NOT_FOUND;
    if (fragment && !*fragment) fragment = nullptr;
    return RZ_Wml_Decoder_SetCardByName(interp->decoder, fragment);
}

// Expects the target card to be selected already, because the response URL is built from the
// decoder's current card. Two URLs are made: the response URL from the deck, and the request URL
// from the current history entry with the new fragment. Both are freed here on the way out.
RZ_Status_t GoInDeckForward(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, bool history) {
    RZ_Ucs2* response = nullptr;
    RZ_Status_t status = CardUrl(interp, url ? url : interp->responseUrl, &response);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Ucs2* request = nullptr;
    status = RZ_Wml_PatchRequestUrl(interp, Fragment(url), &request);
    // The entry is pushed before the card is entered, so whatever entering the card starts finds
    // the new entry as the current one. If the push fails, the card is not entered. The response
    // URL stands in when no request URL came out.
    if (status == RZ_STAT_SUCCESS && history && HasTree(interp))
        status = RZ_Wml_History_Push(interp, request ? request : response, response);
    if (status == RZ_STAT_SUCCESS) {
        status = RZ_Wml_EnterCardForward(interp, response);
        // A plain failure from entering the card counts as a finished navigation, so
        // NavigateInDeck neither reports it nor throws the pending variables away. Other codes,
        // such as out of memory, pass through.
        if (status == RZ_STAT_FAILURE) status = RZ_STAT_SUCCESS;
    }
    RZ_Str_Delete(request);
    RZ_Str_Delete(response);
    return status;
}

RZ_Status_t RunTaskType(RZ_Wml_Interp_t* interp, bool history, const RZ_Ucs2* url) {
    // Loads still under way belong to the card being left, so they are cancelled before the new
    // card can start its own.
    RZ_Wml_CancelPendingLoads(interp);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    switch (interp->taskType) {
        case RZ_WML_TASK_GO: return GoInDeckForward(interp, url, history);
        case RZ_WML_TASK_PREV:
            // Going back pushes no history entry; RZ_Wml_Prev has already moved the history by the
            // time it gets here.
            status = RZ_Wml_EnterCardBackward(interp, url ? url : interp->responseUrl);
            return status == RZ_STAT_FAILURE ? RZ_STAT_SUCCESS : status;
        case RZ_WML_TASK_REFRESH:
            status = RZ_Wml_RefreshCard(interp);
            return status == RZ_STAT_FAILURE ? RZ_STAT_SUCCESS : status;
        case RZ_WML_TASK_RESTORE:
            // The saved variables are copied into the live list before the context is deleted, and
            // the slot is cleared so that the same context is neither restored nor deleted twice.
            // With nothing saved, the card is still shown again and its timer started.
            if (RZ_HED_Context_t** saved = SavedContext(interp); saved && *saved) {
                if (interp->var_list)
                    RZ_Wml_VarList_FromContext(*saved, interp->var_list, interp->mem_segment_general);
                RZ_Object_Delete(*saved);
                *saved = nullptr;
            }
            RZ_Wml_ShowCard(interp, false);
            RZ_Wml_StartCardTimer(interp);
            return RZ_STAT_SUCCESS;
        default: return RZ_STAT_SUCCESS;
    }
}

// The current history entry becomes the owner's associated entry.
RZ_Status_t AssociateCurrentEntry(RZ_Wml_Interp_t* interp) {
    RZ_HED_DocumentNode_t* node = OwnerNode(interp);
    RZ_HED_DocumentNode_t* root = OwnerRoot(interp);
    // An owner of another class has no place for an associated entry, so it is passed over as a
    // success. This check is also what permits the cast in the last line.
    if (!node || !root || !RZ_Object_IsInstanceOf(node, &RZ_HED_ContentHandler_Class)) return RZ_STAT_SUCCESS;
    RZ_HED_HistoryStack_t* stack = RZ_HED_DocumentRoot_GetHistoryStack(root);
    RZ_HED_HistoryEntry_t* entry = stack ? RZ_HED_HistoryStack_GetEntry(stack, RZ_HED_HISTORY_CURRENT) : nullptr;
    if (!entry) return RZ_STAT_SUCCESS;
    return RZ_HED_ContentHandler_SetAssociatedHistoryEntry(reinterpret_cast<RZ_HED_ContentHandler_t*>(node), entry);
}

}  // namespace

void RZ_Wml_SetOwnerServices(const RZ_Wml_OwnerServices_t* services) {
    // The table is kept by pointer and not copied, so it must live as long as it is installed.
    // Passing null brings the default back.
    g_ownerServices = services ? services : &kHandlerOwner;
}
const RZ_Wml_OwnerServices_t* RZ_Wml_GetOwnerServices() { return g_ownerServices; }

// ---- Go and prev ----

RZ_Status_t RZ_Wml_Go(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, const RZ_Wml_Element_t* go) {
    if (!interp || !url || !RZ_Url_ParseOnly(url)) return RZ_STAT_WML_BAD_URL;
    // The timer is stopped before the target is known, since its expiry during the navigation
    // would start a second one.
    RZ_Wml_SuspendTimerForNavigation(interp);
    const RZ_Status_t same = RZ_Wml_IsSameDeck(interp, url);
    if (same == RZ_STAT_OUT_OF_MEMORY) return same;
    // A post or a no-cache request must reach the server, so it is loaded even when the target is
    // a card of the deck already shown.
    const bool reload = go && (AttrIs(interp, go, RZ_WML_ATTR_METHOD, "post") ||
                               AttrIs(interp, go, RZ_WML_ATTR_CACHE_CONTROL, "no-cache"));
    RZ_Status_t status;
    if (same != RZ_STAT_SUCCESS || reload) {
        interp->taskType = RZ_WML_TASK_GO;
        // A newly requested deck starts a new chain of jumps, so the count behind the limit below
        // begins again.
        interp->entryEventCount = 0;
        RZ_Ucs2* patched = nullptr;
        status = RZ_STAT_SUCCESS;
        // For a reload of the same deck the address comes from the current history entry with the
        // new fragment, which may differ from the URL passed in. For another deck `patched` stays
        // null and the URL is used as it is.
        if (same == RZ_STAT_SUCCESS) status = RZ_Wml_PatchRequestUrl(interp, Fragment(url), &patched);
        if (status == RZ_STAT_SUCCESS) status = RZ_Wml_LoadUrlForGo(interp, patched ? patched : url, go);
        RZ_Str_Delete(patched);
    } else if (interp->entryEventCount > 15) {
        // The count field doubles as a marker: holding the bad-deck code, it tells
        // RZ_Wml_NavigateInDeck to return that code and RZ_Wml_EndProcessing to show nothing.
        interp->entryEventCount = RZ_STAT_WML_BAD_DECK;
        status = RZ_STAT_WML_BAD_DECK;
    } else {
        // The task type is passed on as it stands, so whoever starts an in-deck go must have set
        // it beforehand.
        status = RZ_Wml_NavigateInDeck(interp, interp->taskType, false, url);
    }
    if (status != RZ_STAT_SUCCESS) RZ_Wml_DiscardPendingVars(interp);
    return status;
}

// Takes the headers over in every case: they are deleted here unless they reach
// RZ_Wml_StartUrlLoad. The post fields are not freed here.
RZ_Status_t RZ_Wml_GoFromScript(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Bool post, RZ_HED_Header_t* headers,
                                RZ_NVPair_t* postFields, const RZ_Ucs2* contentType) {
    if (!interp || !url || !RZ_Url_ParseOnly(url)) {
        if (headers) RZ_Object_Delete(headers);
        return RZ_STAT_WML_BAD_URL;
    }
    RZ_Wml_SuspendTimerForNavigation(interp);
    const RZ_Status_t same = RZ_Wml_IsSameDeck(interp, url);
    if (same == RZ_STAT_OUT_OF_MEMORY) {
        if (headers) RZ_Object_Delete(headers);
        return same;
    }
    RZ_Status_t status;
    if (same == RZ_STAT_SUCCESS && !post) {
        // A jump inside the loaded deck sends no request, so there is nothing for the headers to
        // go with.
        if (headers) RZ_Object_Delete(headers);
        status = RZ_Wml_NavigateInDeck(interp, interp->taskType, false, url);
    } else {
        interp->taskType = RZ_WML_TASK_GO;
        RZ_Ucs2* patched = nullptr;
        status = RZ_STAT_SUCCESS;
        if (same == RZ_STAT_SUCCESS) status = RZ_Wml_PatchRequestUrl(interp, Fragment(url), &patched);
        // From this call on the headers belong to RZ_Wml_StartUrlLoad, which also deletes them
        // when it cannot load. Only when the address could not be built are they still this
        // function's to delete.
        if (status == RZ_STAT_SUCCESS)
            status = RZ_Wml_StartUrlLoad(interp, patched ? patched : url, post, nullptr, nullptr, headers, postFields,
                                         contentType, 0);
        else if (headers)
            RZ_Object_Delete(headers);
        RZ_Str_Delete(patched);
    }
    if (status != RZ_STAT_SUCCESS) RZ_Wml_DiscardPendingVars(interp);
    return status;
}

RZ_Status_t RZ_Wml_Prev(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Wml_SuspendTimerForNavigation(interp);
    RZ_Wml_StringHolder_t* holder = nullptr;
    // Without a document tree there is no history; the holder stays null and the call ends as a
    // plain failure below.
    RZ_Status_t status = HasTree(interp) ? RZ_Wml_History_GetPrevRequestUrl(interp, &holder) : RZ_STAT_FAILURE;
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    if (!holder || !holder->string) {
        if (holder) RZ_Wml_FreeStringHolder(holder);
        return RZ_STAT_FAILURE;
    }
    // Points into the holder, so the holder must not be freed before the last use of the URL at
    // the end of this function.
    const RZ_Ucs2* url = holder->string;
    const RZ_Status_t same = RZ_Wml_IsSameDeck(interp, url);
    if (same == RZ_STAT_OUT_OF_MEMORY) {
        status = same;
    } else if (same == RZ_STAT_SUCCESS) {
        // RZ_Wml_SelectCard moves the decoder's current card, so the present one is noted first;
        // otherwise the screen could not be put back when the selection fails.
        RZ_Wml_Element_t remembered{};
        const bool hadCard = CurrentCard(interp, &remembered);
        status = RZ_Wml_SelectCard(interp, Fragment(url));
        if (status == RZ_STAT_SUCCESS) {
            // The history steps back only once a card has been selected, so a failed selection
            // leaves it where it was. The navigation that follows is told to write no history.
            if (HasTree(interp)) RZ_Wml_History_Back(interp, nullptr);
            status = RZ_Wml_NavigateInDeck(interp, RZ_WML_TASK_PREV, true, url);
        } else if (status == RZ_STAT_WML_CARD_NOT_FOUND) {
            // No card could be selected, not even the first. The remembered card is made current
            // again and redrawn, so the user stays where they were.
            interp->taskType = RZ_WML_TASK_REFRESH;
            if (hadCard) RZ_Wml_Decoder_SetCardElement(interp->decoder, &remembered);
            status = RZ_Wml_ShowCard(interp, true);
        }
    } else {
        // The previous entry belongs to another deck, which has to be loaded. The task type is
        // left for RZ_Wml_ProcessDeckResponse, which reads it on arrival to enter the card
        // backward.
        interp->taskType = RZ_WML_TASK_PREV;
        status = RZ_Wml_HistoryPrevLoad(interp->browser_app);
    }
    RZ_Wml_FreeStringHolder(holder);
    if (status != RZ_STAT_SUCCESS) RZ_Wml_DiscardPendingVars(interp);
    return status;
}

RZ_Status_t RZ_Wml_NavigateInDeck(RZ_Wml_Interp_t* interp, RZ_Uint32 taskType, RZ_Bool noHistory,
                                  const RZ_Ucs2* url) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    interp->taskType = taskType;
    // The variables as they were before the navigation are saved for a later restore, replacing an
    // older copy. A restore itself must skip this, as it would overwrite the very context it is
    // about to read.
    if (taskType != RZ_WML_TASK_RESTORE) {
        if (RZ_HED_Context_t** saved = SavedContext(interp)) {
            if (*saved) {
                RZ_Object_Delete(*saved);
                *saved = nullptr;
            }
            *saved = RZ_Wml_VarContext_FromList(nullptr, interp->var_list);
        }
    }
    // Opened before the card is chosen; both ways out below close it with RZ_Wml_EndProcessing,
    // and a new return in between would have to do the same.
    RZ_Wml_BeginProcessing(interp);
    RZ_Status_t status = SelectNamedCard(interp, Fragment(url));
    if (status == RZ_STAT_SUCCESS) status = RunTaskType(interp, !noHistory, url);
    if (status == RZ_STAT_SUCCESS) {
        // A restore has started the card's timer afresh (the timer start
        // ends a timer still running first); it keeps running.
        RZ_Wml_EndProcessing(interp);
        // Done last, so that an entry pushed by a go is the one that gets associated.
        return AssociateCurrentEntry(interp);
    }
    // Assignments never outlive a failed navigation.
    RZ_Wml_DiscardPendingVars(interp);
    RZ_Wml_ReportNavigationError(interp, status);
    RZ_Wml_EndProcessing(interp);
    // The error has been reported and the variables discarded, so the caller sees success and does
    // not handle it again. Only a chain stopped by the jump limit is passed up.
    return interp->entryEventCount == RZ_STAT_WML_BAD_DECK ? RZ_STAT_WML_BAD_DECK : RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_SelectCard(RZ_Wml_Interp_t* interp, const RZ_Ucs2* fragment) {
    if (!interp || !interp->decoder) return RZ_STAT_WML_CARD_NOT_FOUND;
    if (fragment && !*fragment) fragment = nullptr;
    RZ_Status_t status = RZ_Wml_Decoder_SetCardByName(interp->decoder, fragment);
    // A fragment that names no card falls back to the first card: "deck.wml#gone" opens the deck
    // at its start. Not-found is still possible when there is no decoder or the deck has no first
    // card to give.
    if (status == RZ_STAT_WML_CARD_NOT_FOUND && fragment)
        status = RZ_Wml_Decoder_SetCardByName(interp->decoder, nullptr);
    return status;
}

// ---- Deck responses ----

RZ_Status_t RZ_Wml_ProcessDeckResponse(RZ_Wml_Interp_t* interp, RZ_Buffer* content, RZ_Uint8 textFlag,
                                       RZ_HED_UrlResponse_t* response) {
    if (!interp || !response) {
        if (content) RZ_Buffer_Free(content);
        return RZ_STAT_BAD_INPUT_PARAM;
    }
    const RZ_Uint32 charset = RZ_HED_UrlResponse_GetCharset(response);
    const RZ_Ucs2* rawUrl = RZ_HED_UrlResponse_GetRawUrl(response);
    RZ_Ucs2* deckUrl = rawUrl ? RZ_Str_Strdup(rawUrl) : nullptr;
    RZ_Wml_Decoder_t* fresh = RZ_Wml_Decoder_New();
    // A response without a URL is allowed and leaves deckUrl null; only a URL that could not be
    // copied counts as out of memory.
    if (!fresh || (rawUrl && !deckUrl)) {
        if (fresh) RZ_Wml_Decoder_Delete(fresh);
        RZ_Str_Delete(deckUrl);
        if (content) RZ_Buffer_Free(content);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The old deck is kept alive until the new one has been accepted, so a refused or broken deck
    // leaves the user on the card they had.
    RZ_Wml_Decoder_t* old = interp->decoder;
    // Undoes the step at whatever point it stopped: the old decoder goes back, the new one is
    // deleted and the old card is redrawn. It may be used only while `old` still exists and
    // deckUrl is still owned here.
    const auto fail = [&](RZ_Status_t status) {
        interp->decoder = old;
        RZ_Wml_Decoder_Delete(fresh);
        RZ_Wml_DiscardPendingVars(interp);
        if (old) RZ_Wml_ShowCard(interp, true);
        RZ_Str_Delete(deckUrl);
        return status;
    };
    // The content goes to the new decoder here, which is why `fail` does not free it, while the
    // earlier returns do.
    RZ_Status_t status = RZ_Wml_Decoder_SetDeck(fresh, content, charset, textFlag);
    if (status != RZ_STAT_SUCCESS) return fail(status);
    // Installed ahead of the checks because they, and the card selection, work on the interpreter
    // and so must find the new deck in it.
    interp->decoder = fresh;
    status = RZ_Wml_CheckDeckAccess(interp, deckUrl);
    if (status == RZ_STAT_OUT_OF_MEMORY) return fail(status);
    // Whatever the check objects to, apart from lack of memory, reaches the caller as access
    // denied.
    if (status != RZ_STAT_SUCCESS) return fail(RZ_STAT_WML_ACCESS_DENIED);
    if (RZ_Wml_ScanDeckMeta(interp) == RZ_STAT_OUT_OF_MEMORY) return fail(RZ_STAT_OUT_OF_MEMORY);
    // Only lack of memory stops the deck here; a card that was not found does not.
    if (RZ_Wml_SelectCard(interp, Fragment(deckUrl)) == RZ_STAT_OUT_OF_MEMORY) return fail(RZ_STAT_OUT_OF_MEMORY);
    if (deckUrl) {
        RZ_Ucs2* cardUrl = nullptr;
        // Must follow the selection, since it names the card really chosen: if "#gone" fell back
        // to a first card called "a", the URL now ends in "#a". On failure deckUrl still holds the
        // old string, which `fail` frees.
        if (CardUrl(interp, deckUrl, &cardUrl) != RZ_STAT_SUCCESS) return fail(RZ_STAT_OUT_OF_MEMORY);
        RZ_Str_Delete(deckUrl);
        deckUrl = cardUrl;
    }
    const RZ_Wml_DisplayApi_t* display = Display(interp);
    if (interp->taskType == RZ_WML_TASK_GO || interp->taskType == RZ_WML_TASK_PREV) {
        // The card being cleared belongs to the old deck, so that deck is made current for the
        // duration of the call and the new one is put back right after.
        interp->decoder = old;
        status = display->clearCard(interp->browser_app);
        interp->decoder = fresh;
        if (status != RZ_STAT_SUCCESS) return fail(status);
    }
    // Stays a failure for a task other than go or prev: no card is entered, and the block below
    // clears the display.
    RZ_Status_t result = RZ_STAT_FAILURE;
    if (interp->taskType == RZ_WML_TASK_GO)
        result = RZ_Wml_EnterCardForward(interp, deckUrl);
    else if (interp->taskType == RZ_WML_TASK_PREV)
        result = RZ_Wml_EnterCardBackward(interp, deckUrl);
    // From here there is no way back to the old deck, so an error below empties the display and
    // does not use `fail`.
    if (old) RZ_Wml_Decoder_Delete(old);
    if (result != RZ_STAT_SUCCESS) {
        display->clearCard(interp->browser_app);
        RZ_Wml_DiscardPendingVars(interp);
    }
    RZ_Str_Delete(deckUrl);
    return result;
}

// ---- URL rules ----

RZ_Status_t RZ_Wml_ResolveUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Ucs2** absolute) {
    *absolute = nullptr;
    if (!interp || !url) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Ucs2* base = nullptr;
    RZ_Status_t status = RZ_Wml_GetDeckUrl(interp, nullptr, &base);
    // A plain failure only means that no deck is loaded, and base stays null. An absolute http or
    // https URL can still be resolved then; the others fail further down.
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    // A working copy, because the file rules below rewrite the text and the caller's URL must stay
    // as it is.
    RZ_Ucs2* work = RZ_Str_Strdup(url);
    if (!work) {
        RZ_Str_Delete(base);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    const auto done = [&](RZ_Status_t result) {
        RZ_Str_Delete(base);
        RZ_Str_Delete(work);
        return result;
    };
    if (base) {
        int baseScheme = RZ_URL_SCHEME_NONE, ownScheme = RZ_URL_SCHEME_NONE;
        RZ_Url_GetSchemeQuick(base, &baseScheme);
        RZ_Url_GetSchemeQuick(work, &ownScheme);
        // Applies when a deck from a file refers to a file or gives no scheme: backslashes are
        // handled, then the text is escaped, but only if the escaped length differs from the
        // present one.
        if (baseScheme == RZ_URL_SCHEME_FILE && (ownScheme == RZ_URL_SCHEME_NONE || ownScheme == RZ_URL_SCHEME_FILE)) {
            FileBackslashes(interp, work);
            if (RZ_Url_GetEscapedLengthQuery(work) != RZ_Str_Strlen(work)) {
                RZ_Ucs2* escaped = RZ_Url_EscapeQueryDup(work);
                if (!escaped) return done(RZ_STAT_OUT_OF_MEMORY);
                RZ_Str_Delete(work);
                work = escaped;
            }
        }
    }
    if (!RZ_Url_ParseOnly(work)) return done(RZ_STAT_WML_BAD_URL);
    if (work[0] == '#') {
        if (!base) return done(RZ_STAT_FAILURE);
        *absolute = RZ_Str_Newcat(base, work);
        return done(*absolute ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY);
    }
    if (StartsWith(work, "http://") || StartsWith(work, "https://")) {
        *absolute = work;
        // The copy is now the caller's result; without this line `done` would free it.
        work = nullptr;
        return done(RZ_STAT_SUCCESS);
    }
    if (!base) return done(RZ_STAT_FAILURE);
    return done(RZ_Url_ResolveRelative(base, work, absolute));
}

RZ_Status_t RZ_Wml_GetDeckUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Ucs2** deckUrl) {
    *deckUrl = nullptr;
    // Without a URL of its own the call answers for the deck now loaded. With neither, it fails
    // and *deckUrl stays null.
    const RZ_Ucs2* source = url ? url : (interp ? interp->responseUrl : nullptr);
    if (!source) return RZ_STAT_FAILURE;
    *deckUrl = WithoutFragment(source);
    return *deckUrl ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// Three answers: success for the same deck, failure for another one or when nothing is loaded, and
// out of memory when the question could not be decided. Callers test the last one separately, so
// that it is not taken for "another deck".
RZ_Status_t RZ_Wml_IsSameDeck(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url) {
    if (!interp || !url || !interp->responseUrl) return RZ_STAT_FAILURE;
    RZ_Ucs2* target = WithoutFragment(url);
    RZ_Ucs2* current = WithoutFragment(interp->responseUrl);
    RZ_Status_t status = RZ_STAT_OUT_OF_MEMORY;
    // The comparison is of the text without fragments: "d.wml#a" and "d.wml#b" are one deck, while
    // "d.wml?x=1" and "d.wml" are two.
    if (target && current) status = RZ_Str_Strcmp(target, current) == 0 ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
    RZ_Str_Delete(target);
    RZ_Str_Delete(current);
    return status;
}

RZ_Status_t RZ_Wml_PatchRequestUrl(RZ_Wml_Interp_t* interp, const RZ_Ucs2* fragment, RZ_Ucs2** url) {
    *url = nullptr;
    RZ_Ucs2* current = nullptr;
    RZ_Status_t status = HasTree(interp) ? RZ_Wml_History_GetCurrentResponseUrl(interp, &current) : RZ_STAT_SUCCESS;
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    // Without a current entry the card's own URL stands for it.
    const RZ_Ucs2* base = current ? current : interp->responseUrl;
    if (!base) return RZ_STAT_FAILURE;
    // An empty fragment is treated as none, as in the card selection, so "deck.wml#" and
    // "deck.wml" lead to the same request.
    if (fragment && !*fragment) fragment = nullptr;
    status = RZ_Url_SetFragment(base, fragment, url);
    // Only the history's copy is owned here. The base may be the interpreter's own responseUrl,
    // which must not be freed.
    RZ_Str_Delete(current);
    return status;
}

namespace {

RZ_Status_t GetImgAttribute(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Uint16 attribute, RZ_Ucs2** url) {
    *url = nullptr;
    if (!interp || !interp->decoder) return RZ_STAT_BAD_INPUT_PARAM;
    // The id is translated to a position in the element table, and a negative position means that
    // the id is unknown. It has to be tested before the table is read.
    const RZ_Int32 index = RZ_Wml_ElementIndex(interp, id);
    if (index < 0) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Wml_Element_t* element = interp->elementTable[index];
    if (TypeOf(interp, element) != RZ_WML_ELEM_IMG) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Ucs2* raw = nullptr;
    const RZ_Status_t status = Attr(interp, element, attribute, &raw);
    if (status != RZ_STAT_SUCCESS) return status;
    // The attribute holds the URL as the deck wrote it, so it is resolved against the deck. The
    // caller owns the result.
    const RZ_Status_t resolved = RZ_Wml_ResolveUrl(interp, raw, url);
    RZ_Str_Delete(raw);
    return resolved;
}

}  // namespace

RZ_Status_t RZ_Wml_GetImgSrc(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Ucs2** url) {
    return GetImgAttribute(interp, id, RZ_WML_ATTR_SRC, url);
}

RZ_Status_t RZ_Wml_GetImgLocalSrc(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Ucs2** url) {
    return GetImgAttribute(interp, id, RZ_WML_ATTR_LOCALSRC, url);
}

// ---- Request building ----

RZ_Status_t RZ_Wml_LoadUrlForGo(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, const RZ_Wml_Element_t* go) {
    // A go without its element has no attributes to read: a plain load without post, referer or
    // fields, in cache mode 0.
    if (!go) return RZ_Wml_StartUrlLoad(interp, url, false, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    RZ_Ucs2 *referer = nullptr, *acceptCharset = nullptr, *enctype = nullptr;
    RZ_NVPair_t* fields = nullptr;
    const auto done = [&](RZ_Status_t result) {
        RZ_Str_Delete(referer);
        RZ_Str_Delete(acceptCharset);
        RZ_Str_Delete(enctype);
        if (fields) RZ_NVPair_Delete(fields);
        return result;
    };
    // The referer is sent only when the element asks for it. It is made relative to the target and
    // loses its fragment. If no relative form comes out, the request goes without a referer; only
    // lack of memory stops it.
    if (AttrIs(interp, go, RZ_WML_ATTR_SENDREFERER, "true") && interp->responseUrl) {
        RZ_Ucs2* relative = nullptr;
        const RZ_Status_t status = RZ_Url_MakeRelative(url, interp->responseUrl, &relative);
        if (status == RZ_STAT_OUT_OF_MEMORY) return done(status);
        if (relative) {
            referer = WithoutFragment(relative);
            RZ_Str_Delete(relative);
            if (!referer) return done(RZ_STAT_OUT_OF_MEMORY);
        }
    }
    bool post = AttrIs(interp, go, RZ_WML_ATTR_METHOD, "post");
    if (Attr(interp, go, RZ_WML_ATTR_ACCEPT_CHARSET, &acceptCharset) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);
    const RZ_Uint32 cacheMode = AttrIs(interp, go, RZ_WML_ATTR_CACHE_CONTROL, "no-cache") ? 3 : 0;
    const RZ_Status_t same = RZ_Wml_IsSameDeck(interp, url);
    if (same == RZ_STAT_OUT_OF_MEMORY) return done(same);
    // Fields are collected for a deck version below 2, for another deck, or for no-cache. In the
    // remaining case the request loses its post: a version 3 deck that posts to itself without
    // no-cache is loaded with post false and no fields.
    if (RZ_Wml_Decoder_GetVersion(interp->decoder) < 2 || same != RZ_STAT_SUCCESS || cacheMode == 3) {
        const RZ_Status_t status = RZ_Wml_Decoder_GetPostfields(interp->decoder, interp->var_list, go, &fields);
        if (status != RZ_STAT_SUCCESS) return done(status);
    } else {
        post = false;
    }
    if (Attr(interp, go, RZ_WML_ATTR_ENCTYPE, &enctype) == RZ_STAT_OUT_OF_MEMORY) return done(RZ_STAT_OUT_OF_MEMORY);
    // The strings and fields are deleted by `done` after the load has been started, so
    // RZ_Wml_StartUrlLoad does not take them over, unlike the headers, which are null here.
    return done(RZ_Wml_StartUrlLoad(interp, url, post, referer, acceptCharset, nullptr, fields, enctype, cacheMode));
}

RZ_Status_t RZ_Wml_StartUrlLoad(RZ_Wml_Interp_t* interp, const RZ_Ucs2* url, RZ_Bool post, const RZ_Ucs2* referer,
                                const RZ_Ucs2* acceptCharset, RZ_HED_Header_t* headers, RZ_NVPair_t* postFields,
                                const RZ_Ucs2* contentType, RZ_Uint32 cacheMode) {
    // Without a document tree there is nothing to load into.
    if (!HasTree(interp)) {
        if (headers) RZ_Object_Delete(headers);
        return RZ_STAT_FAILURE;
    }
    // One special part is enough to need the form request, which has room for it. Otherwise post
    // is false here, and the simpler load carries only the fields and the cache mode.
    if (post || referer || acceptCharset || contentType || headers) {
        // Filled by position, so the order must match the members of RZ_Wml_FormLoadRequest_t.
        RZ_Wml_FormLoadRequest_t request{interp->browser_app, url,        static_cast<RZ_Uint8>(post ? 1 : 0),
                                         referer,             acceptCharset, headers,
                                         postFields,          contentType,   cacheMode};
        return RZ_Wml_FormLoad(&request);
    }
    return RZ_Wml_UrlLoad(interp->browser_app, url, postFields, cacheMode);
}

// ---- Processing ----

RZ_Status_t RZ_Wml_CancelPendingLoads(RZ_Wml_Interp_t* interp) {
    RZ_HED_DocumentNode_t* root = OwnerRoot(interp);
    if (!root) return RZ_STAT_SUCCESS;
    RZ_HED_DocumentNode_t* owner = OwnerNode(interp);
    // A load cancelled here never answers, so the load key of an embedded
    // image (a block of the handler's holding the img element's id) goes
    // with it; every other load of the user agent carries the WMLScript
    // child key, which is no block.
    if (RZ_ADT_ResizableVector_t* loads = reinterpret_cast<RZ_HED_DocumentRoot_t*>(root)->loadList) {
        for (RZ_ADT_Vector_Metric_t i = 0; i < RZ_ADT_Vector_GetSize(loads); ++i) {
            RZ_HED_LoadListEntry_t* entry = nullptr;
            RZ_ADT_Vector_GetElementAt(loads, i, &entry);
            // Passes over loads of other owners, loads without a key, and the script child key,
            // which must not reach the free below.
            if (!entry || entry->owner != owner || !entry->clientData || entry->clientData == RZ_Wml_ScriptChildKey())
                continue;
            RZ_Mem_Free(reinterpret_cast<void*>(entry->clientData));
            // Cleared because the entry stays in the list until the cancel below, and the freed
            // block must not be reached through it.
            entry->clientData = 0;
        }
    }
    return RZ_HED_DocumentRoot_CancelLoads(root, owner);
}

RZ_Status_t RZ_Wml_BeginProcessing(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    // The count of image loads starts anew with each phase, and is reset even when there is no
    // document tree.
    interp->pendingImageLoads = 0;
    RZ_HED_DocumentNode_t* root = OwnerRoot(interp);
    if (!root) return RZ_STAT_SUCCESS;
    return RZ_HED_DocumentRoot_BeginProcessing(reinterpret_cast<RZ_HED_DocumentRoot_t*>(root));
}

RZ_Status_t RZ_Wml_EndProcessing(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_HED_DocumentNode_t* root = OwnerRoot(interp);
    if (!root) return RZ_STAT_SUCCESS;
    auto* documentRoot = reinterpret_cast<RZ_HED_DocumentRoot_t*>(root);
    // A chain stopped for too many jumps shows nothing: the phase only ends.
    if (interp->entryEventCount == RZ_STAT_WML_BAD_DECK) {
        // The depth is lowered by hand because the regular end of the phase is skipped. Without it
        // the depth raised by RZ_Wml_BeginProcessing would never come back down.
        --documentRoot->processingDepth;
        return RZ_STAT_SUCCESS;
    }
    return RZ_HED_DocumentRoot_EndProcessing(documentRoot);
}

RZ_Status_t RZ_Wml_SuspendTimerForNavigation(RZ_Wml_Interp_t* interp) {
    if (!interp || !TimerRunning(interp)) return RZ_STAT_SUCCESS;
    RZ_Uint16 remaining = 0;
    // Must be read before the timer is destroyed. The remainder is kept in pendingTimerValue, so
    // the time left survives the timer. If no timer is running, the function has returned already
    // and the earlier pending value stands.
    RZ_Wml_ReadCardTimer(interp, RZ_WML_TIMER_READ_REMAINING, &remaining);
    interp->pendingTimerValue = remaining;
    const RZ_Wml_TimerApi_t* timer = Timer(interp);
    timer->pause(interp->browser_app);
    timer->destroy(interp->browser_app);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_ReportNavigationError(RZ_Wml_Interp_t* interp, RZ_Status_t status) {
    RZ_HED_DocumentNode_t* node = OwnerNode(interp);
    if (!node) return RZ_STAT_SUCCESS;
    // The error goes through the class table of the owner's node, so each kind of owner handles it
    // in its own way. Without an owner there is nobody to tell, and the call counts as a success.
    return RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->handleError(node, nullptr, RZ_HED_ERROR_BROWSER, status);
}
