// The single-image road's fetch command and file size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "flash_test_util.h"
#include "update_debug.h"
#include "update_log.h"
#include "update_types.h"

namespace {

using flashtest::CaptureStdout;
using flashtest::TempDir;

// Checks the command text that UPDATE_FormatImageCmd builds for tftp and ftpget, and the number
// FUNC_GetFileSize returns for files of known size. The command tests fill a UPDATE_PARAM_S
// through Param, format into a local buffer and compare the text; no command is run. The size
// tests create their files and links in a TempDir and ask for the size by path.
UPDATE_PARAM_S Param(uint16_t usTrans, const char *pszRemote, const char *pszUser,
                     const char *pszPassword)
{
    UPDATE_PARAM_S stParam;
    // Fields not set below stay zero instead of holding stack garbage.
    std::memset(&stParam, 0, sizeof(stParam));
    stParam.usTransType = usTrans;
    std::snprintf(stParam.szRemote, sizeof(stParam.szRemote), "%s", pszRemote);
    std::snprintf(stParam.szUser, sizeof(stParam.szUser), "%s", pszUser);
    std::snprintf(stParam.szPassword, sizeof(stParam.szPassword), "%s", pszPassword);
    return stParam;
}

TEST(DebugImageTest, FetchCommandQuotesEveryValue)
{
    struct {
        const char *pszName;
        uint16_t usTrans;
        const char *pszRemote;
        const char *pszUser;
        const char *pszPassword;
        const char *pszSource;
        const char *pszLocal;
        // Full expected text. Each value stands in single quotes, so blanks, $, ; and backticks
        // stay literal. A single quote inside a value closes the quoting, adds an escaped quote
        // and reopens it: p'w becomes 'p'\''w'. Note that ftpget takes the local path before the
        // remote one, while tftp names them with -l and -r.
        const char *pszWant;
    } astCases[] = {
        {"tftp", UPDATE_TRANS_TFTP, "127.0.0.1", "u", "p", "uImage", "/tmp/uImage",
         "tftp -g -r 'uImage' -l '/tmp/uImage' '127.0.0.1' -b 8192"},
        {"tftp with a path", UPDATE_TRANS_TFTP, "127.0.0.1", "u", "p", "fw dir/uImage",
         "/tmp/uImage", "tftp -g -r 'fw dir/uImage' -l '/tmp/uImage' '127.0.0.1' -b 8192"},
        {"ftp", UPDATE_TRANS_FTP, "127.0.0.2", "pelqo", "pelqo", "program.img",
         "/tmp/program.img",
         "ftpget -u 'pelqo' -p 'pelqo' '127.0.0.2' '/tmp/program.img' 'program.img'"},
        {"ftp, shell characters", UPDATE_TRANS_FTP, "127.0.0.1", "a b;c", "p'w $(x)`y`",
         "d/$HOME/u-boot.bin", "/tmp/u-boot.bin",
         "ftpget -u 'a b;c' -p 'p'\\''w $(x)`y`' '127.0.0.1' '/tmp/u-boot.bin' "
         "'d/$HOME/u-boot.bin'"},
    };
    for (const auto &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        UPDATE_PARAM_S stParam =
            Param(stCase.usTrans, stCase.pszRemote, stCase.pszUser, stCase.pszPassword);
        char szCmd[UPDATE_IMAGE_NAME_LEN];
        ASSERT_EQ(0, UPDATE_FormatImageCmd(&stParam, stParam.szPassword, stCase.pszSource,
                                           stCase.pszLocal, szCmd, sizeof(szCmd)));
        EXPECT_STREQ(stCase.pszWant, szCmd);
    }
}

TEST(DebugImageTest, LoggedFetchCommandShowsTheMask)
{
    // The parameters hold the real password while the mask goes in as the separate password
    // argument, so the text has to take it from that argument.
    UPDATE_PARAM_S stParam = Param(UPDATE_TRANS_FTP, "127.0.0.1", "user", "s3cret");
    char szShown[2 * UPDATE_IMAGE_NAME_LEN];
    ASSERT_EQ(0, UPDATE_FormatImageCmd(&stParam, UPDATE_PASSWORD_MASK, "uImage", "/tmp/uImage",
                                       szShown, sizeof(szShown)));
    EXPECT_EQ(std::string("ftpget -u 'user' -p '") + UPDATE_PASSWORD_MASK +
                  "' '127.0.0.1' '/tmp/uImage' 'uImage'",
              szShown);
    EXPECT_EQ(nullptr, std::strstr(szShown, "s3cret"));
}

// A command that does not fit is refused whole, never cut.
TEST(DebugImageTest, FetchCommandTooLongIsRefused)
{
    UPDATE_PARAM_S stParam = Param(UPDATE_TRANS_TFTP, "127.0.0.1", "u", "p");
    // The fixed text is 50 characters, which leaves 461 for the name. The letter d needs no
    // escaping, so each one adds exactly one character; the command's 511 characters and the
    // closing NUL take 512 bytes.
    const std::string strFits(511 - std::strlen("tftp -g -r '' -l '/tmp/uImage' '127.0.0.1' -b 8192"),
                              'd');
    char szCmd[UPDATE_IMAGE_NAME_LEN];
    ASSERT_EQ(0, UPDATE_FormatImageCmd(&stParam, "p", strFits.c_str(), "/tmp/uImage", szCmd,
                                       sizeof(szCmd)));
    EXPECT_EQ(511U, std::strlen(szCmd));

    const std::string strLong = strFits + "d";
    // The filler proves that the empty string expected below was written by the call and was not
    // there before.
    std::memset(szCmd, 'x', sizeof(szCmd));
    int iRet = 0;
    std::string strOut = CaptureStdout([&] {
        iRet = UPDATE_FormatImageCmd(&stParam, "p", strLong.c_str(), "/tmp/uImage", szCmd,
                                     sizeof(szCmd));
    });
    EXPECT_EQ(-1, iRet);
    EXPECT_STREQ("", szCmd);
    EXPECT_NE(std::string::npos, strOut.find("too long")) << strOut;
}

TEST(DebugImageTest, FileSize)
{
    TempDir stDir;
    flashtest::WriteText(stDir / "image", std::string(1000, 'i'));
    flashtest::WriteText(stDir / "empty", "");
    // The link must report the 1000 bytes of its target, not the length of the path it stores.
    ASSERT_EQ(0, symlink((stDir / "image").c_str(), (stDir / "link").c_str()));
    // symlink() does not need an existing target, so this succeeds and leaves a link that leads
    // nowhere.
    ASSERT_EQ(0, symlink((stDir / "missing").c_str(), (stDir / "dangling").c_str()));
    struct {
        const char *pszName;
        // An empty file gives 0 and an unreachable one -1, so callers can tell them apart.
        int32_t lWant;
    } astCases[] = {
        {"image", 1000}, {"empty", 0}, {"link", 1000}, {"missing", -1}, {"dangling", -1},
    };
    for (const auto &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        EXPECT_EQ(stCase.lWant, FUNC_GetFileSize((stDir / stCase.pszName).c_str()));
    }
}

// Sizes at the edge of the signed 32-bit result (sparse files).
TEST(DebugImageTest, FileSizeBeyondTheResultIsRefused)
{
    TempDir stDir;
    struct {
        const char *pszName;
        // 64 bits wide, since two of the sizes exceed int32_t. Cut to 32 bits, 4 GiB and 1000
        // would look like a believable 1000.
        off64_t llSize;
        int32_t lWant;
    } astCases[] = {
        {"largest", 0x7fffffffLL, 0x7fffffff},
        {"2 GiB", 0x80000000LL, -1},
        {"4 GiB and 1000", 0x100000000LL + 1000, -1},
    };
    for (const auto &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        std::string strPath = stDir / stCase.pszName;
        int iFd = open64(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(iFd, 0);
        // Extends the file without writing data, so the sizes need hardly any disk space.
        int iTrunc = ftruncate64(iFd, stCase.llSize);
        // Closed before the result is checked, so the skip below leaks no descriptor.
        close(iFd);
        if (iTrunc != 0) {
            // Leaves the whole test, so the larger sizes after this one are not tried either.
            GTEST_SKIP() << "no sparse file of " << stCase.llSize << " bytes here";
        }
        EXPECT_EQ(stCase.lWant, FUNC_GetFileSize(strPath.c_str()));
    }
}

} // namespace
