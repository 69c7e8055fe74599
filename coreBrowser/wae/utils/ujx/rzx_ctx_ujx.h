// The component context table: 30 pointer slots that hold the browser's
// module singletons in place of global variables. The table is allocated on
// the browser heap at its first use and never goes away; it does not own
// what its slots point to.
#pragma once

#include "rz_status.h"
#include "rz_types.h"

constexpr int RZ_CTX_COMPONENT_COUNT = 30;

// Component ids in use.
constexpr int RZ_CTX_MSG_ADDRESSES = 4;
constexpr int RZ_CTX_MSG_DISPATCHERS = 5;
constexpr int RZ_CTX_OSU_CRITICAL_SECTION = 6;
constexpr int RZ_CTX_WAE_USER_AGENT = 8;
constexpr int RZ_CTX_WMLS_MESSAGES = 14;
constexpr int RZ_CTX_WMLS_ENGINE = 15;
constexpr int RZ_CTX_WMLS_ENGINE2 = 17;
constexpr int RZ_CTX_MATH = 23;
constexpr int RZ_CTX_VIEW_WIDGET = 28;

// 1 when the table exists or was created, 10 when out of memory.
RZ_Status_t RZ_Ctx_CreateTable();
// Whether the table was created (nothing is made).
bool RZ_Ctx_HasTable();
// `instance` is ignored (callers pass 0).
RZ_Status_t RZ_Ctx_Set(int component, int instance, void* value);
// The slot's value; null when unset or when the table cannot be created.
void* RZ_Ctx_Get(int component, int instance);

// Test hook: forgets the table (its memory is not freed: the OS heap of a
// test may have been set up again).
void RZ_Ctx_ResetForTest();
