// The layout manager: every box class.
#pragma once

#include "rz_lmgr_bidi.h"
#include "rz_lmgr_box.h"
#include "rz_lmgr_container.h"
#include "rz_lmgr_flow.h"
#include "rz_lmgr_image.h"
#include "rz_lmgr_marquee.h"
#include "rz_lmgr_root.h"
#include "rz_lmgr_rule.h"
#include "rz_lmgr_text.h"
#include "rz_lmgr_visitor.h"
