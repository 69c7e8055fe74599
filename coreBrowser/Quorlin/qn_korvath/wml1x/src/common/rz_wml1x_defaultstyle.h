// The WML default style sheet: one rule per element kind.
#pragma once

#include "rz_status.h"

// Declares the rules that give a box its fixed look by element kind. Each rule changes the box it
// is given and returns a status; the link and image rules also depend on the box's place in the
// tree, so add the box first.
struct RZ_LMgr_Box_t;

RZ_Status_t RZ_Wml1x_DefaultStyle_Root(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Paragraph(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Bold(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Strong(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Big(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Small(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Italic(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Em(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Underline(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_Link(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_ImageInLink(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_InputBox(RZ_LMgr_Box_t* box);
RZ_Status_t RZ_Wml1x_DefaultStyle_SelectBox(RZ_LMgr_Box_t* box);
