// The applet table of the multi-call program.
#include "applet.h"

#include <cstring>

#include "flash_eraseall.h"
#include "flashcp.h"
#include "update.h"

// Maps a command name to its entry function: the dispatcher first asks whether a word can be a
// name, then searches this table; a null result tells it that no row matched.
const APPLET_S g_astApplets[3] = {
    {"update", UPDATE_Main},
    {"flashcp", FLASHCP_Main},
    {"flash_eraseall", ERASEALL_Main},
};

int APPLET_IsName(const char *pszWord)
{
    if (pszWord == nullptr) {
        return 0;
    }
    return pszWord[0] != '-' ? 1 : 0;
}

int (*APPLET_Find(const char *pszName))(int, char **)
{
    if (pszName == nullptr) {
        return nullptr;
    }
    for (const APPLET_S &stApplet : g_astApplets) {
        if (std::strcmp(stApplet.pszName, pszName) == 0) {
            return stApplet.pfnMain;
        }
    }
    return nullptr;
}
