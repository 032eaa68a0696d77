// Command line and option record.
#pragma once

#include "update_types.h"

// Component names by bit number, as the passes name them.
extern const char *const g_apszUpdateFileNames[12];
// Fills the option record from the command line. 0, or -1 when a protocol
// word lies outside its argument-count window or a word is not recognised
// (the words not recognised then stand in pszUnknown, 512 bytes, each
// followed by a blank).
int UPDATE_ParseParam(int argc, char **argv, UPDATE_PARAM_S *pstParam, char *pszUnknown);
// Prints the usage text.
void UPDATE_Usage(void);
// 0 when the record may run: a tftp or ftp source needs a dotted IPv4
// address (none: the usage text; a malformed one: a message); else -1.
int UPDATE_CheckParam(const UPDATE_PARAM_S *pstParam);
// 0 for four dot-separated groups of one to three digits, else -1.
int UPDATE_CheckIpAddr(const char *pszAddr);
