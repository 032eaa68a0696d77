// URL download through the 30-second low-speed abort: a stalled transfer
// resumes where it stopped; one that stalls before its first byte fails.
#include "pkg_http_fixture.h"
#include "update_download.h"
#include "update_download_stat.h"
#include "update_package.h"
#include "update_progress.h"

namespace {

class PkgHttpSlow : public PkgHttp {};

TEST_F(PkgHttpSlow, StallAfterBytesResumes)
{
    // The remainder after the stall is under 10240 bytes: the size test
    // covers the whole file.
    std::vector<uint8_t> vecData = Serve("pkg.bin", 40000);
    ASSERT_EQ(UPDATE_UrlDownload(Url("/stall/32000/pkg.bin").c_str()), 0);
    EXPECT_TRUE(PkgReadFile(UPDATE_BIN_FILE) == vecData);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GET /stall/32000/pkg.bin HTTP/1.1 range=-",
                                                    "GET /stall/32000/pkg.bin HTTP/1.1 "
                                                    "range=bytes=32000-"}));
    const std::string strLog = Text("/tmp/pkg_http.log");
    EXPECT_NE(strLog.find("Http breakpoint transmission fails. err is 28/200\n"),
              std::string::npos);
    EXPECT_NE(strLog.find("Http breakpoint transmission fails. err is 0/206\n"),
              std::string::npos);
    EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:0,DownladRate:100");
    EXPECT_EQ(g_stUpdateProgress.lError, 0);
}

TEST_F(PkgHttpSlow, StallBeforeAnyByteFails)
{
    Serve("pkg.bin", 40000);
    EXPECT_EQ(UPDATE_UrlDownload(Url("/stall/0/pkg.bin").c_str()), 4);
    ExpectDropped();
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_NE(Text("/tmp/pkg_http.log").find("Fail to call curl_easy_perform, err:28"),
              std::string::npos);
}

} // namespace
