// Customization archive: its listing and the checks before and after
// unpacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the archive's members land, and the names that the loaders take.
#define CUSTOM_OEM_DIR "/tmp/oem"
#define CUSTOM_UNPACK_DIR "/tmp"
#define CUSTOM_MEMBER_PREFIX "oem/"
#define CUSTOM_MANUINFO_NAME "manuinfo.txt"
#define CUSTOM_MANUINFO_FILE CUSTOM_OEM_DIR "/" CUSTOM_MANUINFO_NAME
#define CUSTOM_MANUINFO_TMP CUSTOM_OEM_DIR "/manuinfoTmp.txt"
#define CUSTOM_CFGINFO_FILE CUSTOM_OEM_DIR "/cfginfo.txt"
#define CUSTOM_LOGO_NAME "bootlogo_non.gz"
#define CUSTOM_RES_NAME "res.zip"
#define CUSTOM_RES_PACK "res_compress.tar.gz"
// Command lines, manufacturing lines and their replacements.
#define CUSTOM_CMD_LEN 512
#define CUSTOM_LINE_LEN 512

// A member as the central directory lists it.
struct CUSTOM_MEMBER_S {
    std::string strName;
    uint32_t ulSize; // uncompressed, as listed
    bool bDir;
};

// A word of plain characters, as the program's own paths are, stands as it
// is on a command line; any other text is quoted.
int CustomWord(const char *pszValue, char *pszOut, size_t ulSize);
// The members of the archive; empty text, or why the archive is refused (an
// archive that an unzip tool could read otherwise among them).
std::string CustomListArchive(const char *pszFile, std::vector<CUSTOM_MEMBER_S> &vecMembers);
// True for a member that the unpacking takes (one under "oem/").
bool CustomIsUnpacked(const CUSTOM_MEMBER_S &stMember);
// Empty text when "/tmp" keeps room for the rest of the run after the
// members to unpack, or why it does not.
std::string CustomCheckRoom(const std::vector<CUSTOM_MEMBER_S> &vecMembers);
// Empty text when the members to unpack inflate to no more than the listing
// gives, or why not.
std::string CustomCheckInflated(const char *pszFile, const std::vector<CUSTOM_MEMBER_S> &vecMembers);
// Empty text when what unpacking left in "/tmp/oem", walked without
// following a link, is what the archive lists and nothing else: its folders
// and its regular files of their listed sizes. Clears the set-user-id,
// set-group-id and sticky bits of what it walks. Or why not.
std::string CustomCheckUnpacked(const std::vector<CUSTOM_MEMBER_S> &vecMembers);
