// URL download against a loopback HTTP server: whole files, sizes, redirects,
// refused protocols and connections, and the download state file.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pkg_http_fixture.h"
#include "update_download.h"
#include "update_download_stat.h"
#include "update_fetch.h"
#include "update_package.h"
#include "update_progress.h"
#include "update_types.h"

namespace {

// Follows one download through the package, the state file, the state structure and the progress
// value. The published progress is the mean of the caller's own percentage and the download's: 0
// and 100 give 50, and 60 and 100 give 80.
TEST_F(PkgHttp, WholeFile)
{
    std::vector<uint8_t> vecData = Serve("pkg.bin", 300000);
    const std::string strUrl = Url("/files/pkg.bin");
    ASSERT_EQ(UPDATE_UrlDownload(strUrl.c_str()), 0);
    EXPECT_TRUE(PkgReadFile(UPDATE_BIN_FILE) == vecData);
    EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:0,DownladRate:100");
    EXPECT_EQ(g_stDownloadStat.ulStat, (uint32_t)DOWNLOAD_STAT_OK);
    EXPECT_EQ(std::string(g_stDownloadStat.szUrl), strUrl);
    EXPECT_EQ(std::string(g_stDownloadStat.szFile), UPDATE_BIN_FILE);
    // The last publication mixed 0 with the download's 100.
    EXPECT_EQ(g_stUpdateProgress.lError, 0);
    EXPECT_EQ(g_stUpdateProgress.ulProgress, 50u);
    // One request without a range: a transfer that runs through is not asked for again.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GET /files/pkg.bin HTTP/1.1 range=-"}));
    // Later publications keep mixing in the finished download.
    UPDATE_SetProgress(60);
    EXPECT_EQ(Text(UPDATE_RATE_FILE), "80");
}

TEST_F(PkgHttp, FetchAndHeadThroughTheUrl)
{
    std::vector<uint8_t> vecData = Serve("pkg.bin", 30000);
    char szHead[UPDATE_HEAD_STR_LEN] = {0};
    char szList[UPDATE_COMPAT_LIST_LEN] = {0};
    // The type UPDATE_TRANS_URL makes this call download first and then read the head from the
    // package file. Host, user and password stay empty because the address carries all that is
    // needed.
    ASSERT_EQ(UPDATE_GetBinHead(UPDATE_TRANS_URL, "", "", "", UPDATE_BIN_FILE,
                                Url("/files/pkg.bin").c_str(), szHead, szList),
              0);
    EXPECT_EQ(std::memcmp(szHead, vecData.data(), sizeof(szHead)), 0);
    // The list follows the head directly, at offset 256.
    EXPECT_EQ(std::memcmp(szList, vecData.data() + 256, sizeof(szList)), 0);

    // A failed download: its code, and both fetch messages.
    unlink(UPDATE_BIN_FILE);
    // The package from the first half has to be gone before this call, since a regular file at
    // that name is used as it is and no request would be made. The result 2 is the download's own
    // code passed through.
    EXPECT_EQ(UPDATE_GetBinHead(UPDATE_TRANS_URL, "", "", "", UPDATE_BIN_FILE,
                                Url("/status/404").c_str(), szHead, szList),
              2);
    const std::string strLog = Text("/tmp/pkg_http.log");
    EXPECT_NE(strLog.find("]download version failed.\n"), std::string::npos);
    size_t ulFirst = strLog.find("]Get remote bin file failed.\n");
    ASSERT_NE(ulFirst, std::string::npos);
    // The second search starts one character past the first hit, so it succeeds only if the
    // message was logged twice.
    EXPECT_NE(strLog.find("]Get remote bin file failed.\n", ulFirst + 1), std::string::npos);
}

TEST_F(PkgHttp, ExistingPackageIsUsedWithoutARequest)
{
    // Three bytes are far below the size limit for downloads, yet the file is accepted: an
    // existing package is not measured here.
    PkgWriteFile(UPDATE_BIN_FILE, {'o', 'l', 'd'});
    EXPECT_EQ(UPDATE_UrlDownload(Url("/files/pkg.bin").c_str()), 0);
    EXPECT_TRUE(Requests().empty());
    // The early return comes before the state is set up, so neither the state file nor the address
    // in the structure is touched.
    EXPECT_FALSE(Exists(UPDATE_DOWNLOAD_STAT_FILE));
    EXPECT_EQ(g_stDownloadStat.szUrl[0], '\0');
    EXPECT_EQ(Text(UPDATE_BIN_FILE), "old");
}

// A link (to a file, or dangling) or a second name of another file planted at
// the package, the state file or the progress file is replaced, never written
// through; the download itself works. Only a regular file at the package's
// name counts as a package already there (above).
TEST_F(PkgHttp, NothingWrittenThroughPlantedNames)
{
    std::vector<uint8_t> vecData = Serve("pkg.bin", 30000);
    // pszPath is the name the download code writes to, pszTarget is what the planted link points
    // at or shares.
    struct Case {
        const char *pszName;
        const char *pszPath;
        bool bHardLink;
        const char *pszTarget;
    };
    const Case astCases[] = {
        {"package, link", UPDATE_BIN_FILE, false, "/tmp/victim"},
        {"package, dangling link", UPDATE_BIN_FILE, false, "/tmp/absent"},
        {"state file, link", UPDATE_DOWNLOAD_STAT_FILE, false, "/tmp/victim"},
        {"state file, dangling link", UPDATE_DOWNLOAD_STAT_FILE, false, "/tmp/absent"},
        {"state file, second name", UPDATE_DOWNLOAD_STAT_FILE, true, "/tmp/victim"},
        {"progress file, link", UPDATE_RATE_FILE, false, "/tmp/victim"},
        {"progress file, second name", UPDATE_RATE_FILE, true, "/tmp/victim"},
    };
    for (const Case &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        // All names are cleared, since link() and symlink() fail on an existing name and a package
        // left by the previous case would end the download early.
        for (const char *pszPath : {UPDATE_BIN_FILE, UPDATE_DOWNLOAD_STAT_FILE, UPDATE_RATE_FILE,
                                    "/tmp/absent"}) {
            unlink(pszPath);
        }
        // Written anew for each case, so that damage done in one case cannot show up in the next.
        PkgWriteFile("/tmp/victim", {'k', 'e', 'p', 't'});
        ASSERT_EQ(stCase.bHardLink ? link(stCase.pszTarget, stCase.pszPath)
                                   : symlink(stCase.pszTarget, stCase.pszPath),
                  0);
        ASSERT_EQ(UPDATE_UrlDownload(Url("/files/pkg.bin").c_str()), 0);
        EXPECT_EQ(Text("/tmp/victim"), "kept");
        EXPECT_FALSE(Exists("/tmp/absent"));
        EXPECT_TRUE(PkgReadFile(UPDATE_BIN_FILE) == vecData);
        EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:0,DownladRate:100");
        EXPECT_EQ(Text(UPDATE_RATE_FILE), "50");
        for (const char *pszPath : {UPDATE_BIN_FILE, UPDATE_DOWNLOAD_STAT_FILE, UPDATE_RATE_FILE}) {
            struct stat stFile;
            // lstat() looks at the name itself and does not follow a link. A link count of 1 shows
            // that the file no longer shares its data with the victim.
            ASSERT_EQ(lstat(pszPath, &stFile), 0) << pszPath;
            EXPECT_TRUE(S_ISREG(stFile.st_mode) && stFile.st_nlink == 1) << pszPath;
        }
    }
    unlink("/tmp/victim");
}

struct SizeCase {
    const char *pszName;
    const char *pszPath;
    int iResult;
};

// Below 10240 bytes a download is dropped with result 2. The 20000-byte file is dropped the same
// way when the server gives no content length, so the size test needs the announced length and not
// just enough bytes.
TEST_F(PkgHttp, SizeLimit)
{
    Serve("exact.bin", 10240);
    Serve("short.bin", 10239);
    Serve("nolen.bin", 20000);
    const SizeCase astCases[] = {
        {"exactly 10240", "/files/exact.bin", 0},
        {"10239", "/files/short.bin", 2},
        {"short error page", "/status/404", 2},
        {"no content length", "/nolen/nolen.bin", 2},
    };
    for (const SizeCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        // Without this, the package from the accepted case would be taken for a finished download
        // and the next request would not be sent.
        unlink(UPDATE_BIN_FILE);
        // Clears the error left by the previous case, so the checks see only this run's.
        std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
        EXPECT_EQ(UPDATE_UrlDownload(Url(stCase.pszPath).c_str()), stCase.iResult);
        if (stCase.iResult == 0) {
            EXPECT_EQ(PkgReadFile(UPDATE_BIN_FILE).size(), 10240u);
            EXPECT_EQ(g_stUpdateProgress.lError, 0);
        } else {
            // Removed, so that the next run does not take it for a package.
            ExpectDropped();
        }
    }
    EXPECT_NE(Text("/tmp/pkg_http.log").find("File too small, maybe no file on website."),
              std::string::npos);
    // The transfer of an error page succeeds as far as libcurl is concerned (code 0), with HTTP
    // status 404. It is the size test that turns it into a failure.
    EXPECT_NE(Text("/tmp/pkg_http.log").find("Http breakpoint transmission fails. err is 0/404\n"),
              std::string::npos);
}

// The address is a std::string because most rows build it at run time with Url().
struct FailCase {
    const char *pszName;
    std::string strUrl;
    int iResult;
};

TEST_F(PkgHttp, RedirectsAndRefusals)
{
    std::vector<uint8_t> vecData = Serve("pkg.bin", 50000);
    // Bytes that a redirect to file:// or ftp:// would fetch. libcurl follows
    // a redirect to ftp:// by default, so a live FTP server serves them.
    const std::vector<uint8_t> vecSecret = PkgPattern(20000, 1);
    // 20000 bytes is above the 10240 limit, so a wrongly followed redirect would return 0 and
    // could not hide behind the size test.
    PkgWriteFile("/tmp/secret.bin", vecSecret);
    ASSERT_EQ(std::system("rm -rf /tmp/ftproot /tmp/ftp.log; mkdir -p /tmp/ftproot"), 0);
    PkgWriteFile("/tmp/ftproot/secret.bin", vecSecret);
    PkgServer stFtp;
    ASSERT_TRUE(stFtp.Start({PKG_Python(), PKG_ServerScript("pkg_ftpd.py"), "/tmp/ftproot",
                             "/tmp/ftp.log", "21"},
                            21));
    const FailCase astCases[] = {
        {"3 redirects", Url("/redir/3/pkg.bin"), 0},
        {"4 redirects", Url("/redir/4/pkg.bin"), 4},
        {"ftp:// asked for itself", "ftp://127.0.0.1/secret.bin", 0},
        {"redirect to file://", Url("/to/file%3A%2F%2F%2Ftmp%2Fsecret.bin"), 4},
        {"redirect to ftp://", Url("/to/ftp%3A%2F%2F127.0.0.1%2Fsecret.bin"), 4},
        {"refused connection", "http://127.0.0.1:8081/files/pkg.bin", 4},
        {"unknown protocol", "nosuch://127.0.0.1/pkg.bin", 4},
    };
    for (const FailCase &stCase : astCases) {
        SCOPED_TRACE(stCase.pszName);
        // A package left by a successful case would make the following one return 0 without a
        // transfer.
        unlink(UPDATE_BIN_FILE);
        std::memset(&g_stUpdateProgress, 0, sizeof(g_stUpdateProgress));
        EXPECT_EQ(UPDATE_UrlDownload(stCase.strUrl.c_str()), stCase.iResult);
        if (stCase.iResult == 0) {
            // The two servers hold different bytes, so the comparison also tells which of them
            // delivered the file.
            EXPECT_TRUE(PkgReadFile(UPDATE_BIN_FILE) ==
                        (stCase.strUrl.starts_with("ftp:") ? vecSecret : vecData));
        } else {
            ExpectDropped();
        }
    }
    // Only the direct request reached the FTP server's file.
    const std::string strFtp = Text("/tmp/ftp.log");
    EXPECT_EQ(strFtp.find("RETR"), strFtp.rfind("RETR"));
}

TEST_F(PkgHttp, UntrustedCertificateIsRefused)
{
    if (access("/usr/bin/openssl", X_OK) != 0) {
        GTEST_SKIP() << "needs openssl to make a certificate";
    }
    ASSERT_EQ(std::system("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
                          "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
                          "-keyout /tmp/tls.pem -out /tmp/tls.crt 2>/dev/null && "
                          "cat /tmp/tls.crt >> /tmp/tls.pem"),
              0);
    Serve("pkg.bin", 50000);
    PkgServer stTls;
    ASSERT_TRUE(stTls.Start({PKG_Python(), PKG_ServerScript("pkg_httpd.py"), "/tmp/www",
                             "/tmp/http.log", "8443", "60", "/tmp/tls.pem"},
                            8443));
    // A self-signed certificate: verification (on by default) refuses it.
    EXPECT_EQ(UPDATE_UrlDownload("https://127.0.0.1:8443/files/pkg.bin"), 4);
    ExpectDropped();
    // Result 4 is also what a refused connection gives; libcurl's code 60, a failed peer
    // verification, shows that the certificate was the reason.
    EXPECT_NE(Text("/tmp/pkg_http.log").find("Fail to call curl_easy_perform, err:60"),
              std::string::npos);
}

// Checks the exact text of the state file and the progress file that is written along with it.
TEST_F(PkgHttp, StateFileTexts)
{
    ASSERT_EQ(UPDATE_InitDownloadStat(&g_stDownloadStat), 0);
    EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:1,DownladRate:0");
    EXPECT_EQ(g_stDownloadStat.ulStat, (uint32_t)DOWNLOAD_STAT_INIT);
    EXPECT_EQ(UPDATE_InitDownloadStat(nullptr), -1);
    EXPECT_EQ(UPDATE_HttpDownload(nullptr), -1);

    // A shorter text replaces a longer one whole.
    std::strcpy(g_stDownloadStat.szUrl, "http://127.0.0.1/");
    g_stDownloadStat.ulStat = DOWNLOAD_STAT_OK;
    g_stDownloadStat.ulDownloadRate = 45;
    ASSERT_EQ(UPDATE_WriteDownloadStat(), 0);
    EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:0,DownladRate:45");
    // Half of 45 in whole numbers: the caller's progress is 0, and the fraction is cut off.
    EXPECT_EQ(Text(UPDATE_RATE_FILE), "22");
    // One digit fewer than before. Writing over the old text without cutting it would leave
    // "DownladRate:55".
    g_stDownloadStat.ulDownloadRate = 5;
    ASSERT_EQ(UPDATE_WriteDownloadStat(), 0);
    EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:0,DownladRate:5");
}

TEST_F(PkgHttp, StateWriterHoldsTheLock)
{
    ASSERT_EQ(UPDATE_InitDownloadStat(&g_stDownloadStat), 0);
    // flock() locks belong to the open file description, so a lock held through this separate
    // open() blocks the writer even inside the same process.
    int iFd = open(UPDATE_DOWNLOAD_STAT_FILE, O_RDONLY);
    ASSERT_GE(iFd, 0);
    ASSERT_EQ(flock(iFd, LOCK_EX), 0);
    g_stDownloadStat.ulStat = DOWNLOAD_STAT_OK;
    g_stDownloadStat.ulDownloadRate = 77;
    // Runs in its own thread because the call has to wait for the lock, which this thread holds.
    std::thread stWriter([] { UPDATE_WriteDownloadStat(); });
    // Gives the writer time to reach the lock; without the pause the check below could pass merely
    // because the thread had not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Neither truncated nor written while another holder has the lock.
    EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:1,DownladRate:0");
    // The lock must be released before join(), or both threads would wait for each other.
    flock(iFd, LOCK_UN);
    stWriter.join();
    close(iFd);
    EXPECT_EQ(Text(UPDATE_DOWNLOAD_STAT_FILE), "Stat:0,DownladRate:77");
}

TEST_F(PkgHttp, TargetThatCannotBeOpened)
{
    DOWNLOAD_STAT_S stStat{};
    // The address points at the running server, so an empty request list shows that the target is
    // opened before anything is sent.
    std::strcpy(stStat.szUrl, Url("/files/x").c_str());
    std::strcpy(stStat.szFile, "/tmp/no/such/dir/Program.bin");
    EXPECT_EQ(UPDATE_HttpDownload(&stStat), -1);
    EXPECT_TRUE(Requests().empty());
}

} // namespace
