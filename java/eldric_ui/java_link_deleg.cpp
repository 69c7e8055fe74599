#include "java_link_deleg.h"

namespace {
LinkDelegSenderCreate g_sender_create;
int g_alive;
}  // namespace

void* LinkDelegApplication_Create(void*) { return nullptr; }

void LinkDeleg_SetSenderCreate(LinkDelegSenderCreate create) { g_sender_create = create; }

int LinkDeleg_AliveForTest() { return g_alive; }
