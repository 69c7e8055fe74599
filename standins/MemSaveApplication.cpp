#include "MemSaveApplication.h"

void* mem_save_application_object() { return nullptr; }
std::vector<MemSaveSeen> mem_save_standin_requests() { return {}; }
void mem_save_standin_script(bool, OocWord, std::uint8_t) {}
bool mem_save_standin_answer(OocWord, std::uint8_t) { return false; }
void mem_save_standin_reset() {}
