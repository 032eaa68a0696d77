// Customization archive: its listing and the checks before and after unpacking.
// 64-bit directory offsets and inode numbers also on the 32-bit board: the
// walk of the unpacked tree must not fail with EOVERFLOW on a large file
// system. Nothing of this file's interface carries an off_t.
#define _FILE_OFFSET_BITS 64
#include "update_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "file_io.h"
#include "shell_cmd.h"

int CustomWord(const char *pszValue, char *pszOut, size_t ulSize)
{
    const char *const pszPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-";
    if (*pszValue != '\0' && pszValue[std::strspn(pszValue, pszPlain)] == '\0') {
        return FUNC_FormatCmd(pszOut, ulSize, "%s", pszValue);
    }
    return FUNC_QuoteWord(pszValue, pszOut, ulSize);
}

// The archive is read from its central directory; every entry is checked
// against its local header, and the entries must lie one after the other from
// the start of the file up to the central directory. Info-ZIP's unzip takes
// the names from the central directory and busybox's from the local headers
// as it walks the file: so both find the same members, and nothing else.
// The unzip tools take the last end record in the file's tail, this lister
// the one whose comment reaches the end of the file: another end record after
// the central directory is refused, so that the two are always the same.

#define ZIP_EOCD_SIG 0x06054b50U
#define ZIP_CENTRAL_SIG 0x02014b50U
#define ZIP_LOCAL_SIG 0x04034b50U
#define ZIP_DESCRIPTOR_SIG 0x08074b50U
#define ZIP64_LOCATOR_SIG 0x07064b50U
#define ZIP64_LOCATOR_LEN 20U
#define ZIP_EOCD_LEN 22U
#define ZIP_CENTRAL_LEN 46U
#define ZIP_LOCAL_LEN 30U
#define ZIP_COMMENT_MAX 65535U
#define ZIP_FLAG_ENCRYPTED 0x0001U
#define ZIP_FLAG_DESCRIPTOR 0x0008U
#define ZIP_EXTRA_UNICODE_PATH 0x7075U
// Unix file type in the upper half of the external attributes.
#define ZIP_MODE_TYPE 0170000U
#define ZIP_MODE_DIR 0040000U
#define ZIP_MODE_REG 0100000U

// Left free in "/tmp" after unpacking, beside the copies of the resource
// archive and the manufacturing lines: the language file, the progress and
// download state files.
#define CUSTOM_TMP_RESERVE (1024U * 1024U)
// File entries left free in "/tmp" after unpacking, for the same files.
#define CUSTOM_TMP_ENTRIES 64U

namespace {

uint32_t ZipLe16(const uint8_t *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
uint32_t ZipLe32(const uint8_t *p) { return ZipLe16(p) | (ZipLe16(p + 2) << 16); }

// True when a signature lies at an offset from ulFrom on other than ulSkip.
bool ZipOtherSig(const std::vector<uint8_t> &vecBuf, uint32_t ulSig, size_t ulFrom, size_t ulSkip)
{
    for (size_t i = ulFrom; i + 4 <= vecBuf.size(); ++i) {
        if (i != ulSkip && ZipLe32(vecBuf.data() + i) == ulSig) {
            return true;
        }
    }
    return false;
}

bool ZipRead(int iFd, uint64_t ullOffset, size_t ulLen, std::vector<uint8_t> &vecBuf)
{
    vecBuf.resize(ulLen);
    return lseek(iFd, (off_t)ullOffset, SEEK_SET) == (off_t)ullOffset &&
           UPDATE_ReadFull(iFd, vecBuf.data(), ulLen) == (ssize_t)ulLen;
}

// Whether the ulLen bytes at ullOffset hold a local header's signature: a
// reader that walks the local headers and ends compressed data where its
// stream ends would take one there as the next member. 0 no, 1 yes, -1 the
// bytes cannot be read.
int ZipHoldsLocalSig(int iFd, uint64_t ullOffset, uint64_t ullLen)
{
    const size_t ulChunk = 64U * 1024U;
    std::vector<uint8_t> vecBuf;
    for (uint64_t ullAt = 0; ullAt < ullLen;) {
        // Chunks overlap by three bytes, so that no signature falls between two.
        const size_t ulPart = (size_t)std::min<uint64_t>(ulChunk, ullLen - ullAt);
        if (!ZipRead(iFd, ullOffset + ullAt, ulPart, vecBuf)) {
            return -1;
        }
        if (ZipOtherSig(vecBuf, ZIP_LOCAL_SIG, 0, (size_t)-1)) {
            return 1;
        }
        if (ullAt + ulPart >= ullLen) {
            break;
        }
        ullAt += ulPart - 3;
    }
    return 0;
}

// A member's name as a log line may show it.
std::string ZipShowName(const std::string &strName)
{
    std::string strShow = "\"";
    for (size_t i = 0; i < strName.size() && i < 128; ++i) {
        const unsigned char ucChar = (unsigned char)strName[i];
        strShow += ucChar >= 32 && ucChar < 127 ? (char)ucChar : '?';
    }
    return strShow + (strName.size() > 128 ? "...\"" : "\"");
}

// Why a member's name or type is refused, or nullptr.
const char *ZipCheckMember(const std::string &strName, uint32_t ulAttr)
{
    if (strName.empty() || strName.find('\0') != std::string::npos) {
        return "an empty or cut name";
    }
    // Info-ZIP reads '\' as '/' in the names of some archives, busybox never.
    if (strName.find('\\') != std::string::npos) {
        return "a '\\' in its name";
    }
    if (strName[0] == '/') {
        return "an absolute name";
    }
    for (size_t ulAt = 0; ulAt <= strName.size();) {
        size_t ulEnd = strName.find('/', ulAt);
        if (ulEnd == std::string::npos) {
            ulEnd = strName.size();
        }
        if (strName.compare(ulAt, ulEnd - ulAt, "..") == 0) {
            return "a \"..\" in its name";
        }
        ulAt = ulEnd + 1;
    }
    // A type of 0 is an archive that keeps none (made on another system).
    const uint32_t ulType = (ulAttr >> 16) & ZIP_MODE_TYPE;
    const bool bDir = strName.back() == '/';
    if (ulType != 0 && ulType != (bDir ? ZIP_MODE_DIR : ZIP_MODE_REG)) {
        return "a link or other file that is not a regular file";
    }
    return nullptr;
}

// Info-ZIP unpacks under the name of this extra field where it is present.
bool ZipOtherName(const uint8_t *pucExtra, uint32_t ulLen, const std::string &strName)
{
    uint32_t ulAt = 0;
    while (ulAt + 4 <= ulLen) {
        const uint32_t ulId = ZipLe16(pucExtra + ulAt);
        const uint32_t ulSize = ZipLe16(pucExtra + ulAt + 2);
        if (ulAt + 4 + ulSize > ulLen) {
            return false;
        }
        if (ulId == ZIP_EXTRA_UNICODE_PATH &&
            (ulSize < 5 || std::string((const char *)pucExtra + ulAt + 9, ulSize - 5) != strName)) {
            return true;
        }
        ulAt += 4 + ulSize;
    }
    return false;
}

// A member at or below "oem/NAME/" where NAME is a file that the loaders
// take (or make) as a file: a folder there would be moved or packed instead.
bool CustomUnderFixedName(const std::string &strName)
{
    for (const char *pszFixed : {CUSTOM_MANUINFO_NAME, "manuinfoTmp.txt", "cfginfo.txt",
                                 CUSTOM_LOGO_NAME, CUSTOM_RES_NAME}) {
        const std::string strDir = std::string(CUSTOM_MEMBER_PREFIX) + pszFixed + "/";
        if (strName.compare(0, strDir.size(), strDir) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string CustomListArchive(const char *pszFile, std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    // Neither a link nor a FIFO: what unzip reads is what is listed here.
    UPDATE_FD_GUARD_S stFd{open(pszFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat stInfo;
    if (stFd.iFd < 0 || fstat(stFd.iFd, &stInfo) != 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    const uint64_t ullSize = (uint64_t)stInfo.st_size;
    if (!S_ISREG(stInfo.st_mode) || ullSize < ZIP_EOCD_LEN || ullSize > UINT32_MAX) {
        return "not a zip archive of a usable size";
    }

    // The end record: the last one whose comment reaches the end of the file.
    std::vector<uint8_t> vecBuf;
    const size_t ulTail = (size_t)std::min<uint64_t>(ullSize, ZIP_EOCD_LEN + ZIP_COMMENT_MAX);
    if (!ZipRead(stFd.iFd, ullSize - ulTail, ulTail, vecBuf)) {
        return "cannot be read";
    }
    size_t ulEocd = ulTail - ZIP_EOCD_LEN + 1;
    while (ulEocd-- > 0) {
        const uint8_t *p = vecBuf.data() + ulEocd;
        if (ZipLe32(p) == ZIP_EOCD_SIG && ulEocd + ZIP_EOCD_LEN + ZipLe16(p + 20) == ulTail) {
            break;
        }
    }
    if (ulEocd == (size_t)-1) {
        return "no end of central directory";
    }
    const uint8_t *pucEnd = vecBuf.data() + ulEocd;
    const uint64_t ullEocdAt = ullSize - ulTail + ulEocd;
    const uint32_t ulCount = ZipLe16(pucEnd + 10);
    const uint32_t ulCentralLen = ZipLe32(pucEnd + 12);
    const uint32_t ulCentralAt = ZipLe32(pucEnd + 16);
    // One disk, no zip64 records: the central directory ends at the end record.
    if (ZipLe16(pucEnd + 4) != 0 || ZipLe16(pucEnd + 6) != 0 || ZipLe16(pucEnd + 8) != ulCount ||
        (uint64_t)ulCentralAt + ulCentralLen != ullEocdAt) {
        return "a central directory that does not end at its end record";
    }
    // From the central directory on, the end record's signature is its own.
    // Members' data before it may hold others (a stored zip archive does):
    // the tools, searching back from the end, meet this one first.
    const size_t ulCentralInTail =
        ulCentralAt > ullSize - ulTail ? (size_t)(ulCentralAt - (ullSize - ulTail)) : 0;
    if (ZipOtherSig(vecBuf, ZIP_EOCD_SIG, ulCentralInTail, ulEocd)) {
        return "more than one end of central directory";
    }
    // A zip64 locator in front of it would make some readers take another
    // central directory.
    if (ulEocd >= ZIP64_LOCATOR_LEN &&
        ZipLe32(vecBuf.data() + ulEocd - ZIP64_LOCATOR_LEN) == ZIP64_LOCATOR_SIG) {
        return "a zip64 end record";
    }

    std::vector<uint8_t> vecCentral;
    if (!ZipRead(stFd.iFd, ulCentralAt, ulCentralLen, vecCentral)) {
        return "cannot be read";
    }
    uint64_t ullCentralPos = 0;
    uint64_t ullLocalPos = 0;
    vecMembers.clear();
    for (uint32_t ulIndex = 0; ulIndex < ulCount; ++ulIndex) {
        const std::string strAt = "member " + std::to_string(ulIndex + 1) + " ";
        if (ullCentralPos + ZIP_CENTRAL_LEN > ulCentralLen) {
            return strAt + "beyond the central directory";
        }
        const uint8_t *p = vecCentral.data() + ullCentralPos;
        const uint32_t ulFlags = ZipLe16(p + 8);
        const uint32_t ulMethod = ZipLe16(p + 10);
        const uint32_t ulPacked = ZipLe32(p + 20);
        const uint32_t ulSize = ZipLe32(p + 24);
        const uint32_t ulNameLen = ZipLe16(p + 28);
        const uint32_t ulExtraLen = ZipLe16(p + 30);
        const uint64_t ullEntryLen =
            (uint64_t)ZIP_CENTRAL_LEN + ulNameLen + ulExtraLen + ZipLe16(p + 32);
        if (ZipLe32(p) != ZIP_CENTRAL_SIG || ullCentralPos + ullEntryLen > ulCentralLen) {
            return strAt + "with a broken central directory entry";
        }
        const std::string strName((const char *)p + ZIP_CENTRAL_LEN, ulNameLen);
        const std::string strShow = strAt + ZipShowName(strName) + " ";
        const char *pszWhy = ZipCheckMember(strName, ZipLe32(p + 38));
        if (pszWhy != nullptr) {
            return strShow + "has " + pszWhy;
        }
        if (CustomUnderFixedName(strName)) {
            return strShow + "makes a folder of a file that the loaders take";
        }
        if ((ulFlags & ZIP_FLAG_ENCRYPTED) != 0) {
            return strShow + "is encrypted";
        }
        // busybox copies the listed size of a stored member, Info-ZIP its data.
        if (ulMethod == 0 && ulPacked != ulSize) {
            return strShow + "is stored with two sizes";
        }
        if (ZipOtherName(p + ZIP_CENTRAL_LEN + ulNameLen, ulExtraLen, strName)) {
            return strShow + "has another name in its extra field";
        }
        // Stored data of no listed size ends only where a reader that does not
        // use the central directory finds a signature.
        if (ulMethod == 0 && (ulFlags & ZIP_FLAG_DESCRIPTOR) != 0) {
            return strShow + "is stored with its sizes after the data";
        }

        // Its local header and data come next in the file.
        std::vector<uint8_t> vecLocal;
        if (ZipLe32(p + 42) != ullLocalPos || ZipLe16(p + 34) != 0 ||
            ullLocalPos + ZIP_LOCAL_LEN + ulNameLen > ulCentralAt ||
            !ZipRead(stFd.iFd, ullLocalPos, ZIP_LOCAL_LEN + ulNameLen, vecLocal)) {
            return strShow + "does not follow the member before it";
        }
        const uint8_t *q = vecLocal.data();
        const uint32_t ulLocalFlags = ZipLe16(q + 6);
        const uint32_t ulCrc = ZipLe32(p + 16);
        const bool bDescriptor = (ulLocalFlags & ZIP_FLAG_DESCRIPTOR) != 0;
        const std::string strDiffers = strShow + "has a local header that differs from its central entry";
        if (ZipLe32(q) != ZIP_LOCAL_SIG || ZipLe16(q + 26) != ulNameLen ||
            std::memcmp(q + ZIP_LOCAL_LEN, strName.data(), ulNameLen) != 0 ||
            ZipLe16(q + 8) != ulMethod || (ulLocalFlags & ZIP_FLAG_ENCRYPTED) != 0 ||
            bDescriptor != ((ulFlags & ZIP_FLAG_DESCRIPTOR) != 0) ||
            (!bDescriptor && (ZipLe32(q + 14) != ulCrc || ZipLe32(q + 18) != ulPacked ||
                              ZipLe32(q + 22) != ulSize))) {
            return strDiffers;
        }
        const uint64_t ullDataAt = ullLocalPos + ZIP_LOCAL_LEN + ulNameLen + ZipLe16(q + 28);
        ullLocalPos = ullDataAt + ulPacked;
        if (ullLocalPos > ulCentralAt) {
            return strShow + "runs into the central directory";
        }
        if (bDescriptor) {
            // CRC and sizes after the data, with or without their signature.
            std::vector<uint8_t> vecDesc;
            const size_t ulDescLen = (size_t)std::min<uint64_t>(16, ulCentralAt - ullLocalPos);
            if (ulDescLen < 12 || !ZipRead(stFd.iFd, ullLocalPos, ulDescLen, vecDesc)) {
                return strShow + "runs into the central directory";
            }
            const bool bSig = vecDesc.size() == 16 && ZipLe32(vecDesc.data()) == ZIP_DESCRIPTOR_SIG;
            const uint8_t *d = vecDesc.data() + (bSig ? 4 : 0);
            if (ZipLe32(d) != ulCrc || ZipLe32(d + 4) != ulPacked || ZipLe32(d + 8) != ulSize) {
                return strDiffers;
            }
            ullLocalPos += bSig ? 16 : 12;
        }
        if (ullLocalPos > ulCentralAt) {
            return strShow + "runs into the central directory";
        }
        // Stored data ends at its listed size for every reader; compressed
        // data where its stream ends, which need not be there.
        if (ulMethod != 0) {
            const int iHolds = ZipHoldsLocalSig(stFd.iFd, ullDataAt, ulPacked);
            if (iHolds < 0) {
                return "cannot be read";
            }
            if (iHolds > 0) {
                return strShow + "holds a local header in its data";
            }
        }
        vecMembers.push_back({strName, ulSize, strName.back() == '/'});
        ullCentralPos += ullEntryLen;
    }
    if (ullCentralPos != ulCentralLen || ullLocalPos != ulCentralAt) {
        return "data between its members or after them";
    }
    return "";
}

bool CustomIsUnpacked(const CUSTOM_MEMBER_S &stMember)
{
    return stMember.strName.compare(0, std::strlen(CUSTOM_MEMBER_PREFIX),
                                    CUSTOM_MEMBER_PREFIX) == 0;
}

// Each file takes whole blocks and a file entry (the folders that unpacking
// makes too); the resource archive is packed once more into "/tmp" and the
// manufacturing lines are copied.
std::string CustomCheckRoom(const std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    struct statfs stFs;
    if (statfs(CUSTOM_UNPACK_DIR, &stFs) != 0) {
        return std::string("no free space of " CUSTOM_UNPACK_DIR ": ") + std::strerror(errno);
    }
    const uint64_t ullBlock = stFs.f_bsize > 0 ? (uint64_t)stFs.f_bsize : 4096;
    const auto Blocks = [ullBlock](uint64_t ullSize) {
        return (ullSize + ullBlock - 1) / ullBlock * ullBlock;
    };
    const std::string strRes = CUSTOM_MEMBER_PREFIX CUSTOM_RES_NAME;
    const std::string strManu = CUSTOM_MEMBER_PREFIX CUSTOM_MANUINFO_NAME;
    uint64_t ullUnpacked = 0;
    uint64_t ullKeep = CUSTOM_TMP_RESERVE;
    std::unordered_set<std::string> setEntries;
    for (const CUSTOM_MEMBER_S &stMember : vecMembers) {
        if (!CustomIsUnpacked(stMember)) {
            continue;
        }
        ullUnpacked += stMember.bDir ? ullBlock : Blocks(stMember.ulSize);
        if (stMember.strName == strRes || stMember.strName == strManu) {
            ullKeep += Blocks(stMember.ulSize);
        }
        for (size_t ulAt = stMember.strName.find('/'); ulAt != std::string::npos;
             ulAt = stMember.strName.find('/', ulAt + 1)) {
            setEntries.insert(stMember.strName.substr(0, ulAt));
        }
        setEntries.insert(stMember.strName);
    }
    const uint64_t ullFree = (uint64_t)stFs.f_bavail * (uint64_t)stFs.f_bsize;
    if (ullUnpacked + ullKeep > ullFree) {
        return std::to_string(ullUnpacked) + " bytes to unpack and " + std::to_string(ullKeep) +
               " more to keep free, " + std::to_string(ullFree) + " free in " CUSTOM_UNPACK_DIR;
    }
    // A file system that counts its file entries (tmpfs does) must keep some.
    if (stFs.f_files != 0 && (uint64_t)setEntries.size() + CUSTOM_TMP_ENTRIES > stFs.f_ffree) {
        return std::to_string(setEntries.size()) + " file entries to unpack, " +
               std::to_string((uint64_t)stFs.f_ffree) + " free in " CUSTOM_UNPACK_DIR;
    }
    return "";
}

// The unpacking tools write what the data holds, so a listing that
// understates it could fill "/tmp": the data is inflated into a pipe and
// counted, at most one byte past the listed total.
std::string CustomCheckInflated(const char *pszFile, const std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    uint64_t ullListed = 0;
    for (const CUSTOM_MEMBER_S &stMember : vecMembers) {
        if (CustomIsUnpacked(stMember)) {
            ullListed += stMember.ulSize;
        }
    }
    char szWord[CUSTOM_CMD_LEN];
    char szCmd[CUSTOM_CMD_LEN];
    if (CustomWord(pszFile, szWord, sizeof(szWord)) != 0 ||
        FUNC_FormatCmd(szCmd, sizeof(szCmd),
                       "unzip -p %s '" CUSTOM_MEMBER_PREFIX "*' </dev/null 2>/dev/null | "
                       "head -c %llu | wc -c",
                       szWord, (unsigned long long)(ullListed + 1)) != 0) {
        return "no command to count its data";
    }
    unsigned long long ullGot = 0;
    int iGot = 0;
    {
        StdioPipe pstPipe(popen(szCmd, "r"));
        if (!pstPipe) {
            return std::string("its data cannot be counted: ") + std::strerror(errno);
        }
        iGot = std::fscanf(pstPipe.get(), "%llu", &ullGot);
    }
    if (iGot != 1) {
        return "its data cannot be counted";
    }
    if (ullGot > ullListed) {
        return "its members hold more data than the " + std::to_string(ullListed) +
               " bytes that it lists";
    }
    return "";
}

namespace {

// What unpacking should have left under one name below "/tmp".
struct CUSTOM_WANT_S {
    bool bDir;
    bool bClash; // listed as a file and as a folder
    uint32_t ulSize;
    bool bSeen;
};
using CustomWantMap = std::map<std::string, CUSTOM_WANT_S>;

// Deeper than this, a tree is not the archive's.
#define CUSTOM_WALK_DEPTH 32

void CustomWant(CustomWantMap &mapWant, const std::string &strName, bool bDir, uint32_t ulSize)
{
    auto [it, bNew] = mapWant.try_emplace(strName, CUSTOM_WANT_S{bDir, false, ulSize, false});
    if (!bNew && it->second.bDir != bDir) {
        it->second.bClash = true;
    }
}

// Walks the folder iDirFd (named strDir below "/tmp", closed here) without
// following a link: every entry must be wanted, as a folder or as a regular
// file of its listed size and no other name. The set-user-id, set-group-id
// and sticky bits are cleared.
std::string CustomWalk(int iDirFd, const std::string &strDir, CustomWantMap &mapWant, int iDepth)
{
    DIR *pstDir = fdopendir(iDirFd);
    if (pstDir == nullptr) {
        close(iDirFd);
        return ZipShowName(strDir) + " cannot be read";
    }
    std::unique_ptr<DIR, int (*)(DIR *)> pstGuard(pstDir, closedir);
    if (iDepth > CUSTOM_WALK_DEPTH) {
        return ZipShowName(strDir) + " lies too deep";
    }
    errno = 0;
    for (struct dirent *pstEnt; (pstEnt = readdir(pstDir)) != nullptr; errno = 0) {
        const char *pszName = pstEnt->d_name;
        if (std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0) {
            continue;
        }
        const std::string strName = strDir + "/" + pszName;
        const auto it = mapWant.find(strName);
        if (it == mapWant.end()) {
            return ZipShowName(strName) + " unpacked but not listed";
        }
        CUSTOM_WANT_S &stWant = it->second;
        const std::string strOther = ZipShowName(strName) + " unpacked as other than listed";
        struct stat stInfo;
        if (stWant.bClash || fstatat(dirfd(pstDir), pszName, &stInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
            (stWant.bDir ? !S_ISDIR(stInfo.st_mode) : !S_ISREG(stInfo.st_mode))) {
            return strOther;
        }
        const int iFd = openat(dirfd(pstDir), pszName,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                   (stWant.bDir ? O_DIRECTORY : 0));
        if (iFd < 0) {
            return strOther;
        }
        UPDATE_FD_GUARD_S stFd{iFd};
        if (fstat(iFd, &stInfo) != 0 ||
            (stWant.bDir ? !S_ISDIR(stInfo.st_mode)
                         : !S_ISREG(stInfo.st_mode) || stInfo.st_nlink != 1 ||
                               (uint64_t)stInfo.st_size != stWant.ulSize)) {
            return strOther;
        }
        if ((stInfo.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) != 0 &&
            fchmod(iFd, stInfo.st_mode & 0777) != 0) {
            return ZipShowName(strName) + " keeps a set-id bit";
        }
        stWant.bSeen = true;
        if (stWant.bDir) {
            stFd.iFd = -1;
            std::string strWhy = CustomWalk(iFd, strName, mapWant, iDepth + 1);
            if (!strWhy.empty()) {
                return strWhy;
            }
        }
    }
    if (errno != 0) {
        return ZipShowName(strDir) + " cannot be read";
    }
    return "";
}

} // namespace

// Of members of one name, the last counts; each folder above a member is
// made too. The unpacking tools write what the data holds, whatever size the
// listing gives, and a second listing that only they read could add entries.
std::string CustomCheckUnpacked(const std::vector<CUSTOM_MEMBER_S> &vecMembers)
{
    const std::string strTop = CUSTOM_OEM_DIR + std::strlen(CUSTOM_UNPACK_DIR "/");
    CustomWantMap mapWant;
    std::unordered_set<std::string> setLater;
    for (size_t i = vecMembers.size(); i-- > 0;) {
        const CUSTOM_MEMBER_S &stMember = vecMembers[i];
        if (!CustomIsUnpacked(stMember) || !setLater.insert(stMember.strName).second) {
            continue;
        }
        std::string strName = stMember.strName;
        if (stMember.bDir) {
            strName.pop_back();
        }
        if (strName != strTop) {
            CustomWant(mapWant, strName, stMember.bDir, stMember.ulSize);
        }
        for (size_t ulAt = strName.find('/', strTop.size() + 1); ulAt != std::string::npos;
             ulAt = strName.find('/', ulAt + 1)) {
            CustomWant(mapWant, strName.substr(0, ulAt), true, 0);
        }
    }
    // The folder itself, not a link that "mkdir -p" would have taken.
    struct stat stInfo;
    const int iFd = open(CUSTOM_OEM_DIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (iFd < 0 || fstat(iFd, &stInfo) != 0 || !S_ISDIR(stInfo.st_mode)) {
        if (iFd >= 0) {
            close(iFd);
        }
        return ZipShowName(strTop) + " unpacked as other than a folder";
    }
    std::string strWhy = CustomWalk(iFd, strTop, mapWant, 1);
    if (!strWhy.empty()) {
        return strWhy;
    }
    for (const auto &[strName, stWant] : mapWant) {
        if (!stWant.bSeen) {
            return ZipShowName(strName) + " unpacked as other than listed";
        }
    }
    return "";
}
