// Package fetch.
#pragma once

#include <cstdint>

#include "update_types.h"

// Size of the remote-name, local-path and fetch-command buffers.
#define UPDATE_BIN_NAME_LEN 512
#define UPDATE_GET_CMD_LEN 512
// The package's remote name and local path; -1 (and a message) when the
// path's "DIR/Program.bin" does not fit, else 0.
int UPDATE_GetBinFileName(const UPDATE_PARAM_S *pstParam, char *pszRemoteName, char *pszLocalFile);
int UPDATE_BuildGetCmd(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                       const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                       char *pszCmd);
int UPDATE_GetRemoteFile(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                         const char *pszPassword, const char *pszRemoteName, const char *pszUrl);
int UPDATE_GetBinHead(uint16_t usTransType, const char *pszRemote, const char *pszUser,
                      const char *pszPassword, const char *pszRemoteName, const char *pszUrl,
                      char *pszHead, char *pszCompatList);
