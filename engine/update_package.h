// Package format and sub-image table.
#pragma once

#include <cstdint>
#include <string>

#include "update_types.h"

// The package's name, and where a fetched package lies.
#define UPDATE_BIN_NAME "Program.bin"
#define UPDATE_BIN_FILE "/tmp/Program.bin"
// Where the package's own updater is extracted; the flash applets' program.
#define UPDATE_TMP_BUSYBOX "/tmp/busybox"

// Rows of the sub-image table kept in memory at the most; the board records
// and the rows found from them lie far below.
#define UPDATE_FILE_ROWS_MAX 1024U
// The sub-image table (rows and count), or nullptr; free it with
// UPDATE_FreeFileStruct.
UPDATE_FILE_TABLE_S *UPDATE_GetFileStruct(const char *pszBinFile);
void UPDATE_FreeFileStruct(UPDATE_FILE_TABLE_S *pstTable);
// Row ulIndex, or an all-zero row (absent sub-image) at or beyond the count.
UPDATE_FILE_STRUCT_S UPDATE_GetFileRow(const UPDATE_FILE_TABLE_S *pstTable, uint32_t ulIndex);
int UPDATE_UnpackFile(const char *pszBinFile, uint32_t ulOffset, uint32_t ulLength,
                      const char *pszUnpackFileName);
int UPDATE_CheckFileCrc(uint32_t ulCrcSum, const char *pszBinFile);
// The package CRC sum of a head's CRC field: its first 16 characters as a
// signed 64-bit decimal number (they cannot overflow it), of which the low 32
// bits count.
uint32_t UPDATE_CrcSumOfField(const std::string &strField);
