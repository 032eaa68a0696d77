// Command line and option record.
#include "update_cmdline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "update_log.h"
#include "update_shared.h"
#include "update_types.h"

const char *const g_apszUpdateFileNames[12] = {
    "uImage.bin",  "Program.bin", "Uboot.bin",      "Config.bin",      "Bootlog.bin",
    "Activex.bin", "Update.bin",  "Oem.bin",        "SlaveUboot.bin",  "SlaveKernel.bin",
    "SlaveProgram.bin", "TvConfig.bin",
};

#define UPDATE_VERSION_TEXT "v2.01"

// Copies at most ulSize - 1 characters; the rest of the field, its last byte
// included, is zeroed.
static void UPDATE_CopyField(char *pszField, size_t ulSize, const char *pszValue)
{
    size_t ulLen = strnlen(pszValue, ulSize - 1);
    std::memcpy(pszField, pszValue, ulLen);
    std::memset(pszField + ulLen, 0, ulSize - ulLen);
}

// Component words and their bits, before the board's mask.
struct UPDATE_WORD_BITS_S {
    const char *pszWord;
    uint16_t usBits;
};

static const UPDATE_WORD_BITS_S s_astComponentWords[] = {
    {"program", UPDATE_TYPE_PROGRAM},   {"program.img", UPDATE_TYPE_PROGRAM},
    {"u-boot", UPDATE_TYPE_UBOOT},      {"u-boot.bin", UPDATE_TYPE_UBOOT},
    {"uboot", UPDATE_TYPE_UBOOT},       {"uImage", UPDATE_TYPE_UIMAGE},
    {"config", UPDATE_TYPE_CONFIG},     {"config.img", UPDATE_TYPE_CONFIG},
    {"activex", UPDATE_TYPE_ACTIVEX},   {"activex.img", UPDATE_TYPE_ACTIVEX},
    {"tvconfig", UPDATE_TYPE_TVCONFIG}, {"tvconfig.img", UPDATE_TYPE_TVCONFIG},
    {"slaveuboot", UPDATE_TYPE_SLAVE_UBOOT},
    {"slavekernel", UPDATE_TYPE_SLAVE_KERNEL},
    {"slaveprogram", UPDATE_TYPE_SLAVE_PROGRAM},
    {"all", UPDATE_TYPE_ALL},
};

// Bits of a component word, or -1 for any other word.
static int UPDATE_ComponentBits(const char *pszWord)
{
    for (const UPDATE_WORD_BITS_S &stRow : s_astComponentWords) {
        if (std::strcmp(pszWord, stRow.pszWord) == 0) {
            return stRow.usBits;
        }
    }
    return -1;
}

// Argument-count windows of the protocol words (the count includes the
// applet's name); -1 stands for no upper bound.
struct UPDATE_ARGC_WINDOW_S {
    const char *pszWord;
    int iMin;
    int iMax;
};

static const UPDATE_ARGC_WINDOW_S s_astArgcWindows[] = {
    {"-tftp", 4, 10}, {"-ftp", 4, 14},    {"-web", 3, -1},
    {"-local", 3, -1}, {"-netpull", 4, 10}, {"-fix", 3, 3},
};

static bool UPDATE_IsWord(const char *pszWord, const char *pszA, const char *pszB = nullptr,
                          const char *pszC = nullptr)
{
    return std::strcmp(pszWord, pszA) == 0 || (pszB != nullptr && std::strcmp(pszWord, pszB) == 0) ||
           (pszC != nullptr && std::strcmp(pszWord, pszC) == 0);
}

int UPDATE_ParseParam(int argc, char **argv, UPDATE_PARAM_S *pstParam, char *pszUnknown)
{
    pstParam->usUpdateType = 0;
    pstParam->usInfoType = UPDATE_INFO_USAGE;
    pstParam->usTransType = UPDATE_TRANS_TFTP;
    pstParam->usPathGiven = 0;
    pstParam->usCheck = 0;
    pstParam->usReboot = 1;
    pstParam->usDebug = 0;
    UPDATE_CopyField(pstParam->szUser, sizeof(pstParam->szUser), UPDATE_FTP_LOGIN);
    UPDATE_CopyField(pstParam->szPassword, sizeof(pstParam->szPassword), UPDATE_FTP_LOGIN);
    std::memset(pstParam->szRemote, 0, sizeof(pstParam->szRemote));
    std::memset(pstParam->szLocalPath, 0, sizeof(pstParam->szLocalPath));

    if (argc >= 2) {
        for (const UPDATE_ARGC_WINDOW_S &stWin : s_astArgcWindows) {
            if (std::strcmp(argv[1], stWin.pszWord) == 0 &&
                (argc < stWin.iMin || (stWin.iMax >= 0 && argc > stWin.iMax))) {
                return -1;
            }
        }
    }

    const uint16_t usMask = (g_pstBoardInfo != nullptr) ? (uint16_t)g_pstBoardInfo->ulSupportMask : 0;
    bool bNoHandOver = false;
    bool bUnknown = false;
    size_t ulUnknownLen = std::strlen(pszUnknown);

    for (int i = 1; i < argc; ++i) {
        const char *pszWord = argv[i];
        // Field that takes the next word as its value, if any.
        char *pszField = nullptr;
        size_t ulField = 0;
        int iBits;

        if (UPDATE_IsWord(pszWord, "-version", "-ver", "-v")) {
            pstParam->usUpdateType = 0;
            pstParam->usInfoType = UPDATE_INFO_VERSION;
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-i", "-innerversion")) {
            pstParam->usUpdateType = 0;
            pstParam->usInfoType = UPDATE_INFO_INNER;
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-d", "-debug")) {
            pstParam->usDebug = 1;
        } else if (UPDATE_IsWord(pszWord, "-help", "-h")) {
            pstParam->usUpdateType = 0;
            pstParam->usInfoType = UPDATE_INFO_USAGE;
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-tftp")) {
            pstParam->usTransType = UPDATE_TRANS_TFTP;
            pszField = pstParam->szRemote;
            ulField = sizeof(pstParam->szRemote);
        } else if (UPDATE_IsWord(pszWord, "-ftp")) {
            pstParam->usTransType = UPDATE_TRANS_FTP;
            pszField = pstParam->szRemote;
            ulField = sizeof(pstParam->szRemote);
        } else if (UPDATE_IsWord(pszWord, "-local")) {
            pstParam->usTransType = UPDATE_TRANS_LOCAL;
            pstParam->usReboot = 1;
            pstParam->usPathGiven = 1;
            pszField = pstParam->szLocalPath;
            ulField = sizeof(pstParam->szLocalPath);
        } else if (UPDATE_IsWord(pszWord, "-netpull")) {
            pstParam->usTransType = UPDATE_TRANS_URL;
            pszField = pstParam->szUrl;
            ulField = sizeof(pstParam->szUrl);
        } else if (UPDATE_IsWord(pszWord, "-check", "-c")) {
            pstParam->usCheck = 1;
        } else if (UPDATE_IsWord(pszWord, "-reboot", "-r")) {
            pstParam->usReboot = 1;
        } else if (UPDATE_IsWord(pszWord, "-wait", "-w")) {
            pstParam->usReboot = 0;
        } else if (UPDATE_IsWord(pszWord, "-force", "-f")) {
            pstParam->usForceFlag = 1;
        } else if (UPDATE_IsWord(pszWord, "-path", "-P")) {
            pstParam->usPathGiven = 1;
            pszField = pstParam->szLocalPath;
            ulField = sizeof(pstParam->szLocalPath);
        } else if ((iBits = UPDATE_ComponentBits(pszWord)) >= 0) {
            pstParam->usUpdateType |= (uint16_t)((uint16_t)iBits & usMask);
        } else if (UPDATE_IsWord(pszWord, "-loop")) {
            bNoHandOver = true;
        } else if (UPDATE_IsWord(pszWord, "-u", "-username")) {
            pszField = pstParam->szUser;
            ulField = sizeof(pstParam->szUser);
        } else if (UPDATE_IsWord(pszWord, "-p", "-password")) {
            pszField = pstParam->szPassword;
            ulField = sizeof(pstParam->szPassword);
        } else if (UPDATE_IsWord(pszWord, "-fix")) {
            pstParam->usFix = 1;
        } else if (UPDATE_IsWord(pszWord, "0")) {
            pstParam->usFixValue = 0;
        } else if (UPDATE_IsWord(pszWord, "1")) {
            pstParam->usFixValue = 1;
        } else {
            // Kept for the package's updater while the word and its blank fit.
            size_t ulLen = std::strlen(pszWord);
            if (ulUnknownLen + ulLen + 1 <= 511) {
                std::memcpy(pszUnknown + ulUnknownLen, pszWord, ulLen);
                pszUnknown[ulUnknownLen + ulLen] = ' ';
                ulUnknownLen += ulLen + 1;
                pszUnknown[ulUnknownLen] = '\0';
            }
            bUnknown = true;
        }

        if (pszField != nullptr) {
            if (i + 1 >= argc) {
                break;
            }
            ++i;
            UPDATE_CopyField(pszField, ulField, argv[i]);
        }
    }

    if (!bNoHandOver) {
        pstParam->usUpdateType |= UPDATE_TYPE_UPDATE;
    }
    return bUnknown ? -1 : 0;
}

void UPDATE_Usage(void)
{
    const uint32_t ulMask = (g_pstBoardInfo != nullptr) ? g_pstBoardInfo->ulSupportMask : 0;
    std::printf("Update %s\n", UPDATE_VERSION_TEXT);
    std::printf("%s\n", "update software of device.\n");
    std::printf("%s\n", "Usage: update PROTOCOL [remote ip/local path] FILE [OPTION]\n");
    std::printf("%s\n", "Usage: update PROTOCOL [remote ip/local path/url] FILE [OPTION]\n");
    std::printf("%s\n", "PROTOCOL:");
    std::printf("%s\n", "        -tftp           load remote file with tftp protocol");
    std::printf("%s\n", "        -ftp            load remote file with  ftp protocol");
    std::printf("%s\n", "        -local          load file from local path");
    std::printf("%s\n", "        -netpull        load file from cloud");
    std::printf("%s\n", "FILE:");
    std::printf("%s\n", "        all             update uImage, program and webctrl of device");
    std::printf("%s\n", "        uImage          update uImage  of device");
    std::printf("%s\n", "        program         update program of device");
    std::printf("%s\n", "        config          update config of device");
    std::printf("%s\n", "        u-boot          update u-boot  of device");
    std::printf("%s\n", "        activex         update activex and logo of device");
    if (ulMask & UPDATE_TYPE_SLAVE_UBOOT) {
        std::printf("%s\n", "        slaveuboot      update slave uboot of device");
    }
    if (ulMask & UPDATE_TYPE_SLAVE_KERNEL) {
        std::printf("%s\n", "        slavekernel     update slave kernel of device");
    }
    if (ulMask & UPDATE_TYPE_SLAVE_PROGRAM) {
        std::printf("%s\n", "        slaveprogram    update slave program of device");
    }
    std::printf("%s\n", "OPTION:");
    std::printf("%s\n", "        -username ftp username to be used");
    std::printf("%s\n", "        -password ftp password to be used");
    std::printf("%s\n", "        -reboot   reboot  device after update");
    std::printf("%s\n", "        -wait     not reboot device after update");
    std::printf("%s\n", "        -force    force update and ignore version");
    std::printf("%s\n", "        -path     path of files in tftp or ftp server");
    std::printf("%s\n", "        -help     print help");
    std::fflush(stdout);
}

int UPDATE_CheckParam(const UPDATE_PARAM_S *pstParam)
{
    if (pstParam->usTransType == UPDATE_TRANS_LOCAL || pstParam->usTransType == UPDATE_TRANS_URL) {
        return 0;
    }
    if (pstParam->szRemote[0] == '\0') {
        UPDATE_Usage();
        return -1;
    }
    if (UPDATE_CheckIpAddr(pstParam->szRemote) != 0) {
        UPDATE_LOG_OUT("invalid remote address: %s\n", pstParam->szRemote);
        return -1;
    }
    return 0;
}

int UPDATE_CheckIpAddr(const char *pszAddr)
{
    int iDots = 0;
    int iDigits = 0;
    for (const char *p = pszAddr; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            ++iDigits;
        } else if (*p == '.') {
            if (iDigits < 1 || iDigits > 3) {
                UPDATE_LOG_OUT("ip address  error(j)\n");
                return -1;
            }
            ++iDots;
            iDigits = 0;
        } else {
            return -1;
        }
    }
    if (iDots != 3 || iDigits < 1 || iDigits > 3) {
        UPDATE_LOG_OUT("ip address  error(i)\n");
        return -1;
    }
    return 0;
}
