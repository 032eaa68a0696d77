// Package fetch.
#pragma once

#include <cstdint>

#include "update_types.h"

// Size of the remote-name, local-path and fetch-command buffers.
#define UPDATE_BIN_NAME_LEN 512
#define UPDATE_GET_CMD_LEN 512
void UPDATE_GetBinFileName(const UPDATE_PARAM_S *pstParam, char *pszRemoteName, char *pszLocalFile);
int UPDATE_BuildGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                       const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                       char *pszCmd);
int UPDATE_GetRemoteFile(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                         const char *pszPassword, const char *pszRemoteName, const char *pszUrl);
int UPDATE_GetBinHead(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                      const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                      char *pszHead, char *pszCompatList);
