// Version comparison.
#pragma once

// Parsed version: value of 9 characters, type of 5, each preset to "0".
#define VER_VALUE_LEN 9
#define VER_TYPE_LEN 5

// 1 when the image version is newer (or either text ends in "T"); 0 when both
// are equal or either cannot be parsed; -1 when the image is older, the types
// differ, or a text is missing.
int VER_Compare(const char *pszImgVer, const char *pszBoardVer);

// Parses a version into its value (10-byte buffer), type (6-byte buffer) and
// custom flag (set to 1 on a custom section, never cleared). 1 valid, 0 not.
int VER_Parse(const char *pszVer, char *pszValue, char *pszType, int *piCustom);

// The five characters after a "C": custom type and custom number. 1 when they
// are all there, 0 otherwise.
int VER_ParseCustom(const char *pszText, char *pszValue, char *pszType);

// The text after an "L" pair: 1 when empty or a complete custom section
// (which sets the flag), 0 otherwise.
int VER_ParseTail(const char *pszText, char *pszValue, char *pszType, int *piCustom);

// -1 when the types differ within ulTypeLen; otherwise 1, 0 or -1 as the image
// value compares with the board value within ulValueLen (by character code).
int VER_CompareFields(const char *pszImgType, const char *pszBoardType, const char *pszImgValue,
                      const char *pszBoardValue, unsigned ulTypeLen, unsigned ulValueLen);
