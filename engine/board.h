// Board records and partition tables.
#pragma once

#include <cstdint>

#include "update_types.h"

// Declares the board tables and their lookups by key; BOARD_COUNT sizes the tables and bounds the
// searches, and BOARD_KEY_SELECTED fixes at build time which record BOARD_Init completes and hands
// out.
#define BOARD_COUNT 10
#define BOARD_KEY_SELECTED 7

extern BOARD_INFO_S g_astBoardInfo[BOARD_COUNT];
extern const BOARD_ENTRY_S g_astBoardTable[BOARD_COUNT];
extern PART_INFO_S g_astPartInfo[BOARD_COUNT][PART_IDX_BUTT];
extern const PART_TABLE_ENTRY_S g_astPartTables[BOARD_COUNT];

int BOARD_Init(BOARD_INFO_S **ppstBoardInfo);
const BOARD_ENTRY_S *BOARD_FindInfo(uint32_t ulKey);
const PART_TABLE_ENTRY_S *BOARD_FindPartTable(uint32_t ulKey);
int BOARD_GetPartTable(uint32_t ulKey, PART_INFO_S **ppstTable);
const PART_TABLE_ENTRY_S *BOARD_GetPartTableIndex(void);
