// The applets' I/O wrappers: results, and the message and status 1 with
// which the checking ones end the process.
#include "flash_test_util.h"

#include "xio.h"

#include <termios.h>

using namespace flashtest;

namespace {

// The cases go through RunInChild because a wrapper that fails ends the process that called it.
// The test then compares the exit status and the complete error text, including its line end.
TEST(Xio, FailuresEndTheProcessWithTheirMessage)
{
    TempDir stDir;
    std::string strFile = stDir / "data";
    WriteText(strFile, "0123456789");
    std::string strMissing = stDir / "missing";
    struct {
        const char *pszName;
        std::function<int()> fn;
        std::string strErr;
    } const astCases[] = {
        {"open", [&] { return XIO_Open(strMissing.c_str(), O_RDONLY); },
         "update: can't open '" + strMissing + "' (error No such file or directory)\n"},
        {"read past the end",
         [&] {
             char ac[16];
             // The file holds 10 bytes and 11 are asked for, so the read falls one byte short
             // although the 16-byte buffer has room.
             XIO_Read(XIO_Open(strFile.c_str(), O_RDONLY), ac, 11);
             return 0;
         },
         "update: short read\n"},
        {"lseek from the start",
         [&] {
             int aiPipe[2];
             // A pipe cannot be positioned, so the seek fails with ESPIPE. The 9 stands for a
             // failed pipe() and cannot pass for the expected status 1.
             return pipe(aiPipe) == 0 ? (int)XIO_Lseek(aiPipe[0], 5, SEEK_SET) : 9;
         },
         "update: lseek(5) (error Illegal seek)\n"},
        {"lseek from elsewhere",
         [&] {
             int aiPipe[2];
             return pipe(aiPipe) == 0 ? (int)XIO_Lseek(aiPipe[0], 5, SEEK_CUR) : 9;
         },
         "update: lseek (error Illegal seek)\n"},
        {"ioctl",
         [&] {
             char ac[64];
             // TCGETS is a terminal request, which a regular file refuses with ENOTTY. The
             // expected text spells the request as 0x5401, its number on x86 and ARM Linux.
             return XIO_Ioctl(XIO_Open(strFile.c_str(), O_RDONLY), TCGETS, ac);
         },
         "update: ioctl 0x5401 failed (error Inappropriate ioctl for device)\n"},
    };
    for (const auto &c : astCases) {
        SCOPED_TRACE(c.pszName);
        RUN_S r = RunInChild(c.fn);
        EXPECT_EQ(r.iStatus, 1);
        EXPECT_EQ(r.strErr, c.strErr);
    }
}

TEST(Xio, FullReadAndWrite)
{
    TempDir stDir;
    std::string strFile = stDir / "data";
    WriteText(strFile, "0123456789");
    int iFd = XIO_Open(strFile.c_str(), O_RDWR);
    char ac[32] = {};
    // Up to the end of the file: the bytes that were there.
    EXPECT_EQ(XIO_FullRead(iFd, ac, sizeof(ac)), 10);
    EXPECT_STREQ(ac, "0123456789");
    EXPECT_EQ(XIO_FullRead(iFd, ac, sizeof(ac)), 0);
    XIO_Read(iFd, ac, 0); // nothing asked, nothing checked
    // From here the file offset carries over from call to call: the seek sets 2, reading 3 bytes
    // gives "234" and leaves 5, and "abc" then replaces bytes 5 to 7, which makes "01234abc89".
    EXPECT_EQ(XIO_Lseek(iFd, 2, SEEK_SET), 2);
    XIO_Read(iFd, ac, 3);
    EXPECT_EQ(std::string(ac, 3), "234");
    EXPECT_EQ(XIO_FullWrite(iFd, "abc", 3), 3);
    close(iFd);
    EXPECT_EQ(ReadText(strFile), "01234abc89");
    // On an invalid descriptor the full variants return a negative value, so these calls can run
    // in the test process itself.
    EXPECT_LT(XIO_FullRead(-1, ac, 4), 0);
    EXPECT_LT(XIO_FullWrite(-1, ac, 4), 0);
    void *p = XIO_Malloc(0); // no failure for size 0, whatever malloc gives
    std::free(p);
}

// Positions from 2 GiB on, also where off_t has 32 bits.
TEST(Xio, LseekBeyondTwoGiB)
{
    TempDir stDir;
    std::string strFile = stDir / "data";
    WriteText(strFile, "0123456789");
    int iFd = XIO_Open(strFile.c_str(), O_RDONLY);
    // The first position is one more than a signed 32-bit value can hold. Seeking past the end of
    // a regular file is allowed, so ten bytes of data are enough.
    for (int64_t llPos : {INT64_C(0x80000000), INT64_C(0xfffff000)}) {
        SCOPED_TRACE(llPos);
        EXPECT_EQ(XIO_Lseek(iFd, llPos, SEEK_SET), llPos);
        EXPECT_EQ(XIO_Lseek(iFd, 16, SEEK_CUR), llPos + 16);
    }
    close(iFd);
}

} // namespace
