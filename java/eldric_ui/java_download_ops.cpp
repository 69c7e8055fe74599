// The download operations (bodies follow).
#include "java_download_ops.h"

void* java_download_deleg_loader = nullptr;
std::uint16_t java_download_deleg_error_text[JAVA_DOWNLOAD_TEXT_UNITS] = {};

int java_download_deleg_Decode_Request(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Check_mime_and_save(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Find_JAD_and_extract_data(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void SetParam_SettValidDeleg(java_download_delegApplication* /*me*/) {}
void java_download_deleg_Set_SettValid_Responsed(java_download_delegApplication* /*me*/) {}
int java_download_deleg_Check_if_SettValid_Done(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_SettValidDeleg_ExitInfo(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Find_JAD_URL_and_file_id(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Find_JAR_URL_and_file_id(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Issue_HTTP_Load_Request(java_download_delegApplication* /*me*/) {}
void java_download_deleg_Loader_Response(java_download_delegApplication* /*me*/, JavaLoaderResponse* /*response*/) {}
void Check_java_loader_response_and_save(java_download_delegApplication* /*me*/) {}
void java_download_deleg_Loader_Error(java_download_delegApplication* /*me*/, const std::uint16_t* /*url*/, std::uint32_t /*code*/) {}
void Decode_error(java_download_delegApplication* /*me*/) {}
int java_download_deleg_Check_for_completion(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Cancel_HTTP_Load_Request(java_download_delegApplication* /*me*/) {}
int java_download_deleg_Check_URL_Loader_Created(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Save_JAD_loaded(java_download_delegApplication* /*me*/) {}
void Set_JAR_loaded(java_download_delegApplication* /*me*/) {}
void Save_Current_JAD_attribs(java_download_delegApplication* /*me*/) {}
void Free_Current_JAD_attrib_table(java_download_delegApplication* /*me*/) {}
int java_download_deleg_JAD_Validation(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Check_JADs_match(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Create_JAD_from_JAR(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Check_latest_already_installed(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_check_already_installed_app(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Set_Conf_Query_For_Two(java_download_delegApplication* /*me*/) {}
void Check_JAR_to_load(java_download_delegApplication* /*me*/) {}
void Create_Run_Confirm(java_download_delegApplication* /*me*/) {}
int java_download_deleg_Decode_Conf_Query_Exit(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Create_Check_Memory_Start(java_download_delegApplication* /*me*/) {}
void java_download_deleg_Set_Installer_Responsed(java_download_delegApplication* /*me*/) {}
int java_download_deleg_Check_If_Installer_Done(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Check_Installer_check_exit(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Check_Already_Have_JAR(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_JAR_Validation(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Save_application(java_download_delegApplication* /*me*/) {}
int java_download_deleg_Check_Save_Exit_Reason(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_post_load_status(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Run_application(java_download_delegApplication* /*me*/) {}
int java_download_deleg_Check_launcher_response(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Decode_Note_Exit_Reason(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
int java_download_deleg_Set_Exit_Reason_for_END(java_download_delegApplication* /*me*/) { return ActEx__FAIL; }
void Free_download_memory(java_download_delegApplication* /*me*/) {}
std::uint16_t* java_download_jar_url(const JadAttributeTable* /*table*/) { return nullptr; }
std::uint16_t* java_download_notify_target(const JadAttributeTable* /*table*/) { return nullptr; }
bool java_download_is_file_url(const std::uint16_t* /*url*/) { return false; }
bool java_download_host_files_allowed(const java_download_delegApplication* /*me*/) { return false; }
