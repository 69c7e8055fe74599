// The card completion: the shells of the card's boxes become text, styles,
// tables, images, form boxes, options-list entries and links.
#pragma once

#include "rz_wml1x_contenthandler.h"

struct RZ_LMgr_Box_t;

// `nowrap` is the wrap mode carried from paragraph to paragraph; an empty
// paragraph becomes the removal mark (deleted once the walk has passed it).
RZ_Status_t RZ_Wml1x_CompleteParagraph(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box,
                                       RZ_Bool* nowrap, RZ_LMgr_Box_t** removalMark);
RZ_Status_t RZ_Wml1x_CompleteTableCell(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_NormalizeTable(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_AlignTableColumns(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box);
RZ_Bool RZ_Wml1x_GetImageAlt(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_Text_Abstract_t** alt);
RZ_Status_t RZ_Wml1x_LoadImage(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id);

// Do elements and link texts.
RZ_Status_t RZ_Wml1x_AddDoOption(RZ_Wml1x_ContentHandler_t* ch, RZ_Int16 id, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_CompleteLinkText(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_LMgr_Box_t* link);

// UI text ids of the do labels and the prev link text.
constexpr RZ_Uint16 RZ_WML1X_TEXT_ACCEPT = 3128;
constexpr RZ_Uint16 RZ_WML1X_TEXT_PREV = 3115;
constexpr RZ_Uint16 RZ_WML1X_TEXT_HELP = 3126;
constexpr RZ_Uint16 RZ_WML1X_TEXT_RESET = 3132;
constexpr RZ_Uint16 RZ_WML1X_TEXT_OPTIONS = 3130;
constexpr RZ_Uint16 RZ_WML1X_TEXT_DELETE = 3123;
constexpr RZ_Uint16 RZ_WML1X_TEXT_UNKNOWN = 3136;
constexpr RZ_Uint16 RZ_WML1X_TEXT_PREV_LINK = 2731;
