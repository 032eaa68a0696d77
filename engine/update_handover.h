// Hand-over to the package's updater.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update_types.h"

// Bounds of the parameter text and of the launch command.
#define UPDATE_PARA_LEN 512
#define UPDATE_LAUNCH_CMD_LEN 512
// 1 when the path lies on tmpfs or ramfs, else 0.
int UPDATE_CheckFileFs(const char *pszPath);
// 1 when the package must be copied to "/tmp/Program.bin" first, else 0.
int UPDATE_NeedRelocate(const char *pszBinFile);
int UPDATE_GetBinDir(const char *pszBinFile, char *pszDir, uint32_t ulSize);
// The directory of the package for the launch command: 0, or -1 with a
// message.
int UPDATE_GetPackageDir(const char *pszBinFile, char *pszDir, uint32_t ulSize);
int UPDATE_ReplaceUpdate(const UPDATE_FILE_STRUCT_S *pstRow, const char *pszBinFile);
void UPDATE_AppendTypeName(uint32_t ulType, int bStrict, char *pszUpdatePara);
void UPDATE_AppendOptions(uint16_t usForceFlag, uint16_t usReboot, char *pszUpdatePara);
void UPDATE_BuildRelocatePara(const UPDATE_PARAM_S *pstParam, const char *pszUnknown,
                              char *pszUpdatePara);
int UPDATE_LaunchUpdate(const char *pszDir, const char *pszUpdatePara);
// The launch command into a buffer of ulSize bytes: 0, or -1 with a message
// when a word cannot be quoted or the line does not fit.
int UPDATE_FormatLaunchCmd(const char *pszDir, const char *pszUpdatePara, char *pszCmd,
                           size_t ulSize);
int RelocateUpdate(UPDATE_PARAM_S *pstParam, const char *pszUnknown);

// Makes the link that keeps the package's name while the handed-over updater
// removes it: 0, or -1 (an existing name is never replaced).
int UPDATE_CreateHardLink(HARD_LINK_INFO_S *pstLink);
