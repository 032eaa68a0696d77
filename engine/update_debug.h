// Single-image debug road.
#pragma once

#include <cstddef>
#include <cstdint>

#include "update_types.h"

// Bound of the image's source name, local file name and fetch command.
#define UPDATE_IMAGE_NAME_LEN 512
int UPDATE_UpdateImage(UPDATE_PARAM_S *pstParam);
// The tftp or ftpget command of the image (protocol, address and user from the
// record, the password given apart so that a mask can stand in its place),
// each value one quoted shell word; -1 with a message when it does not fit.
int UPDATE_FormatImageCmd(const UPDATE_PARAM_S *pstParam, const char *pszPassword,
                          const char *pszSource, const char *pszLocal, char *pszCmd, size_t ulSize);
// Size in bytes, or -1 when the file's status cannot be read.
int32_t FUNC_GetFileSize(const char *pszPath);
