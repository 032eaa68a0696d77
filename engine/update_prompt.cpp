// Boot-loader confirmation prompt.
#include "update_prompt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "update_log.h"

char g_szConfirmAnswer[512];

#define UPDATE_ANSWER_MAX 511

// The attributes to put back while the prompt holds the terminal in raw mode,
// also when the process ends meanwhile (the watch loop may end the run).
static struct termios s_stPromptSaved;
static std::atomic<int> s_iPromptRaw{0};

// The signals whose default action ends the process and that can be caught:
// while the terminal is raw, each puts it back first. Their former actions,
// and whether the prompt's handler holds each, by signal number.
static const int s_aiPromptSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
static struct sigaction s_astPromptOldAct[NSIG];
static std::atomic<int> s_aiPromptHeld[NSIG];

// 1 for a signal of the table and for the real-time signals (their default
// ends the process too), else 0.
static int UPDATE_IsPromptSignal(int iSig)
{
    for (int iTable : s_aiPromptSignals) {
        if (iTable == iSig) {
            return 1;
        }
    }
    return (iSig >= SIGRTMIN && iSig <= SIGRTMAX) ? 1 : 0;
}

// Async-signal-safe: puts the terminal back, gives the signal its former
// action and raises it again, to be taken when the handler returns.
static void UPDATE_PromptSignal(int iSig)
{
    const int iErrno = errno;
    if (s_iPromptRaw.exchange(0, std::memory_order_acq_rel) != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &s_stPromptSaved);
    }
    if (iSig > 0 && iSig < NSIG && s_aiPromptHeld[iSig].exchange(0) != 0) {
        (void)sigaction(iSig, &s_astPromptOldAct[iSig], nullptr);
    }
    (void)raise(iSig);
    errno = iErrno;
}

// An ignored signal stays ignored: it ends nothing.
static void UPDATE_HoldPromptSignals(void)
{
    for (int iSig = 1; iSig < NSIG; ++iSig) {
        if (UPDATE_IsPromptSignal(iSig) == 0) {
            continue;
        }
        struct sigaction *pstOld = &s_astPromptOldAct[iSig];
        if (s_aiPromptHeld[iSig].load() != 0 || sigaction(iSig, nullptr, pstOld) != 0 ||
            ((pstOld->sa_flags & SA_SIGINFO) == 0 && pstOld->sa_handler == SIG_IGN)) {
            continue;
        }
        struct sigaction stAct;
        std::memset(&stAct, 0, sizeof(stAct));
        stAct.sa_handler = UPDATE_PromptSignal;
        // Taken once: a copy of the handler that something put back later
        // (system() restores what it saw) ends the process as the default.
        stAct.sa_flags = SA_RESETHAND;
        sigemptyset(&stAct.sa_mask);
        s_aiPromptHeld[iSig].store(1);
        (void)sigaction(iSig, &stAct, nullptr);
    }
}

static void UPDATE_RestorePrompt(void)
{
    // The flag is cleared only once the terminal is back: a signal taken
    // meanwhile restores it too.
    if (s_iPromptRaw.load(std::memory_order_acquire) != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &s_stPromptSaved);
        s_iPromptRaw.store(0, std::memory_order_release);
    }
    for (int iSig = 1; iSig < NSIG; ++iSig) {
        if (s_aiPromptHeld[iSig].exchange(0) != 0) {
            (void)sigaction(iSig, &s_astPromptOldAct[iSig], nullptr);
        }
    }
}

int UPDATE_ConfirmUboot(void)
{
    static std::atomic<int> s_iAtExit{0};
    if (s_iAtExit.exchange(1) == 0) {
        (void)std::atexit(UPDATE_RestorePrompt);
    }

    struct termios stSaved;
    std::memset(&stSaved, 0, sizeof(stSaved));
    const bool bSaved = tcgetattr(STDIN_FILENO, &stSaved) == 0;
    struct termios stWork = stSaved;
    stWork.c_lflag &= ~(tcflag_t)(ECHO | ECHONL);

    std::printf("%s", "\r\nplease make sure the device will not be powered off or rebooted while updating!");
    std::printf("%s", "\r\nplease confirm (y/n):");
    std::fflush(stdout);

    if (bSaved) {
        s_stPromptSaved = stSaved;
        s_iPromptRaw.store(1, std::memory_order_release);
        UPDATE_HoldPromptSignals();
    }
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &stWork) != 0) {
        UPDATE_LOG("Set Attributes First Failed!\n");
    }
    cfmakeraw(&stWork);
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &stWork) != 0) {
        UPDATE_LOG("Set Attributes Second Failed!\n");
    }
    (void)UPDATE_ReadAnswer(g_szConfirmAnswer);
    UPDATE_RestorePrompt();

    return (std::strcmp(g_szConfirmAnswer, "yes") == 0 || std::strcmp(g_szConfirmAnswer, "y") == 0)
               ? 0
               : -1;
}

int UPDATE_ReadAnswer(char *pszAnswer)
{
    size_t ulLen = 0;
    bool bEscape = false;
    bool bBracket = false;
    for (;;) {
        // What was echoed reaches the terminal before the next key is read.
        std::fflush(stdout);
        unsigned char ucByte = 0;
        ssize_t iGot = read(STDIN_FILENO, &ucByte, 1);
        if (iGot < 0 && errno == EINTR) {
            continue;
        }
        if (iGot != 1 || ucByte == '\r') {
            break;
        }
        if (bBracket && ucByte >= 'A' && ucByte <= 'D') {
            // Last byte of an arrow key.
            bEscape = false;
            bBracket = false;
        } else if (ucByte == '\b') {
            if (ulLen > 0) {
                --ulLen;
                std::fputs("\b \b", stdout);
            }
        } else if (ucByte == 27) {
            bEscape = true;
        } else if (ucByte == '[') {
            if (bEscape) {
                bBracket = true;
            }
        } else if (ucByte >= 32 && ucByte <= 126) {
            if (ulLen < UPDATE_ANSWER_MAX) {
                std::putchar(ucByte);
                pszAnswer[ulLen++] = (char)ucByte;
            }
        }
    }
    pszAnswer[ulLen] = '\0';
    std::fflush(stdout);
    return 0;
}
