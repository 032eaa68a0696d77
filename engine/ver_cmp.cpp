// Version comparison.
#include "ver_cmp.h"

#include <cstring>

#include "update_log.h"

namespace {

// Rank digit of the leading letter, or 0 when the letter is not a version's.
char VerRank(char cLetter)
{
    // B and R share a rank, as do E and F, so these letters do not decide a comparison. D ranks as
    // the character '0', which differs from the '\0' of an unknown letter.
    switch (cLetter) {
    case 'A': return '1';
    case 'B': return '4';
    case 'C': return '3';
    case 'D': return '0';
    case 'E': return '5';
    case 'F': return '5';
    case 'R': return '4';
    case 'T': return '2';
    default: return '\0';
    }
}

// Copies two characters into pszDst; 0 when the text ends before them.
int VerTakePair(const char *pszSrc, char *pszDst)
{
    // The first character is tested before the second is read, so nothing beyond the terminator is
    // touched. The characters need not be digits.
    if (pszSrc[0] == '\0' || pszSrc[1] == '\0') {
        return 0;
    }
    pszDst[0] = pszSrc[0];
    pszDst[1] = pszSrc[1];
    return 1;
}

// "L" pair at pszText (just after the "L"), then the tail.
int VerParseL(const char *pszText, char *pszValue, char *pszType, int *piCustom)
{
    if (!VerTakePair(pszText, pszValue + 5)) {
        return 0;
    }
    return VER_ParseTail(pszText + 2, pszValue, pszType, piCustom);
}

// szValue holds the rank at 0, the main number at 1-2, "P" at 3-4, "L" at 5-6 and the custom
// number at 7-8. szType holds the type pair at 0-1 and the custom type at 2-4.
struct VerParsed {
    char szValue[VER_VALUE_LEN + 1];
    char szType[VER_TYPE_LEN + 1];
    int iCustom;
};

// Parses one side of the comparison; reports an invalid version.
bool VerParseOrReport(const char *pszVer, const char *pszSide, VerParsed *pstOut)
{
    // The parser only ever sets this flag to 1, so it is cleared here.
    pstOut->iCustom = 0;
    if (VER_Parse(pszVer, pstOut->szValue, pstOut->szType, &pstOut->iCustom) != 1) {
        UPDATE_LOG_OUT("Invalid %s version %s\n", pszSide, pszVer);
        return false;
    }
    return true;
}

} // namespace

int VER_ParseCustom(const char *pszText, char *pszValue, char *pszType)
{
    // All five characters are checked before either field is written. Text after the fifth is
    // ignored.
    for (int i = 0; i < 5; ++i) {
        if (pszText[i] == '\0') {
            return 0;
        }
    }
    std::memcpy(pszType + 2, pszText, 3);
    std::memcpy(pszValue + 7, pszText + 3, 2);
    return 1;
}

int VER_ParseTail(const char *pszText, char *pszValue, char *pszType, int *piCustom)
{
    // The end of the text is a valid tail; anything else must be a complete "C" part.
    if (pszText[0] == '\0') {
        return 1;
    }
    if (pszText[0] == 'C' && VER_ParseCustom(pszText + 1, pszValue, pszType)) {
        *piCustom = 1;
        return 1;
    }
    return 0;
}

// Returns 1 for a valid version. "R0016P03L05C00112" gives a value starting with "416030512" and a
// type starting with "00001".
int VER_Parse(const char *pszVer, char *pszValue, char *pszType, int *piCustom)
{
    // Filling with '0' makes an absent part compare like "00".
    std::memset(pszValue, '0', VER_VALUE_LEN);
    pszValue[VER_VALUE_LEN] = '\0';
    std::memset(pszType, '0', VER_TYPE_LEN);
    pszType[VER_TYPE_LEN] = '\0';

    char cRank = VerRank(pszVer[0]);
    if (cRank == '\0') {
        return 0;
    }
    pszValue[0] = cRank;
    // The order is needed: only when the first pair exists is the text at offset 3 known to be
    // readable.
    if (!VerTakePair(pszVer + 1, pszType) || !VerTakePair(pszVer + 3, pszValue + 1)) {
        return 0;
    }

    const char *p = pszVer + 5;
    // The parts are optional but their order is fixed: "P", then "L", then "C". A "P" after an "L"
    // is refused by the tail.
    switch (*p) {
    case '\0':
        return 1;
    case 'C':
        return VER_ParseTail(p, pszValue, pszType, piCustom);
    case 'L':
        return VerParseL(p + 1, pszValue, pszType, piCustom);
    case 'P':
        break;
    default:
        return 0;
    }

    if (!VerTakePair(p + 1, pszValue + 3)) {
        return 0;
    }
    p += 3;
    if (*p == 'L') {
        return VerParseL(p + 1, pszValue, pszType, piCustom);
    }
    return VER_ParseTail(p, pszValue, pszType, piCustom);
}

int VER_CompareFields(const char *pszImgType, const char *pszBoardType, const char *pszImgValue,
                      const char *pszBoardValue, unsigned ulTypeLen, unsigned ulValueLen)
{
    // Compared as unsigned character codes, so the order is the same where
    // char is signed (x86) and where it is not (ARM).
    for (unsigned i = 0; i < ulTypeLen; ++i) {
        // A different type gives -1 before any value is looked at, the same result as an older
        // image.
        if (pszImgType[i] != pszBoardType[i]) {
            return -1;
        }
    }
    // The first difference from the left decides, so the rank outweighs the main number, and that
    // outweighs "P" and "L".
    for (unsigned i = 0; i < ulValueLen; ++i) {
        unsigned char ucImg = (unsigned char)pszImgValue[i];
        unsigned char ucBoard = (unsigned char)pszBoardValue[i];
        if (ucImg != ucBoard) {
            return ucImg > ucBoard ? 1 : -1;
        }
    }
    return 0;
}

// Returns 1 for a newer image, 0 for equal versions and -1 otherwise. A version that cannot be
// parsed also gives 0.
int VER_Compare(const char *pszImgVer, const char *pszBoardVer)
{
    if (pszImgVer == nullptr || pszBoardVer == nullptr) {
        return -1;
    }
    size_t ulImgLen = std::strlen(pszImgVer);
    size_t ulBoardLen = std::strlen(pszBoardVer);
    // A final 'T' on either side gives 1 before any parsing, so the rest of the text need not be
    // valid. The length tests keep an empty text from being indexed at -1.
    if ((ulImgLen > 0 && pszImgVer[ulImgLen - 1] == 'T') ||
        (ulBoardLen > 0 && pszBoardVer[ulBoardLen - 1] == 'T')) {
        return 1;
    }

    VerParsed stImg;
    if (!VerParseOrReport(pszImgVer, "img", &stImg)) {
        return 0;
    }
    VerParsed stBoard;
    if (!VerParseOrReport(pszBoardVer, "board", &stBoard)) {
        return 0;
    }
    UPDATE_LOG_OUT("Image version %s (Type %s, Value %s, C %d), Board version %s (Type %s, Value %s, "
                   "C %d)\n",
                   pszImgVer, stImg.szType, stImg.szValue, stImg.iCustom, pszBoardVer,
                   stBoard.szType, stBoard.szValue, stBoard.iCustom);

    // Boards below rank 4, main number 16, "P" 00 and custom boards meeting a
    // plain image compare without the custom fields.
    bool bShort = std::strncmp(stBoard.szValue, "41600", 5) < 0 ||
                  (stBoard.iCustom != 0 && stImg.iCustom == 0);
    // Board "R0015P09" has the value "41509", below "41600", so only 2 type and 7 value characters
    // count; "R0016P00" is compared in full. For a custom board and a plain image, the full type
    // would usually differ and end in -1 before the values were reached.
    unsigned ulTypeLen = bShort ? 2 : VER_TYPE_LEN;
    unsigned ulValueLen = bShort ? 7 : VER_VALUE_LEN;
    return VER_CompareFields(stImg.szType, stBoard.szType, stImg.szValue, stBoard.szValue,
                             ulTypeLen, ulValueLen);
}
