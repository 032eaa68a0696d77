// Unit update.
#include "update.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "update_log.h"

int UPDATE_NotBuilt(const char *pszWhat)
{
    std::fprintf(stderr, "update: %s not built\n", pszWhat);
    return -1;
}

// ==== Log line and shell-command helpers ====

FILE *g_pstLogFile = nullptr;

void UPDATE_LogLine(const char *, int, const char *, ...) {}
void UPDATE_LogClose(void) {}
int FUNC_System(const char *) { return UPDATE_NotBuilt("FUNC_System"); }
int FUNC_ExecWait(char *const[]) { return UPDATE_NotBuilt("FUNC_ExecWait"); }

// ==== Update driver ====

int UPDATE_Main(int, char **) { return UPDATE_NotBuilt("UPDATE_Main"); }

// ==== Command line and option record ====

// ==== Run end and reboot ====

void UPDATE_Reboot(void) { UPDATE_NotBuilt("UPDATE_Reboot"); }
void UPDATE_RemoveTmpFiles(void) { UPDATE_NotBuilt("UPDATE_RemoveTmpFiles"); }
void UPDATE_RemovePackage(void) { UPDATE_NotBuilt("UPDATE_RemovePackage"); }

// ==== Worker road ====

void *UPDATE_LoadUpdate(void *)
{
    UPDATE_NotBuilt("UPDATE_LoadUpdate");
    return nullptr;
}

// ==== Boot-loader confirmation prompt ====

// ==== Single-image debug road ====

int UPDATE_UpdateImage(UPDATE_PARAM_S *) { return UPDATE_NotBuilt("UPDATE_UpdateImage"); }

// ==== Progress record and watch loop ====

UPDATE_PROGRESS_S g_stUpdateProgress;
int UPDATE_InitProgressMutex(void) { return UPDATE_NotBuilt("UPDATE_InitProgressMutex"); }
int UPDATE_StartThread(void *(*)(void *), void *) { return UPDATE_NotBuilt("UPDATE_StartThread"); }
int UPDATE_WatchProgress(void) { return UPDATE_NotBuilt("UPDATE_WatchProgress"); }

// ==== Package fetch ====

// ==== URL download and download state ====

DOWNLOAD_STAT_S g_stDownloadStat;

// ==== Package format and sub-image table ====

// ==== Hand-over to the package's updater ====

int RelocateUpdate(UPDATE_PARAM_S *, const char *) { return UPDATE_NotBuilt("RelocateUpdate"); }

// ==== Version file and device probes ====

void UPDATE_ShowVersion(int) { UPDATE_NotBuilt("UPDATE_ShowVersion"); }

// ==== Compatibility and version check ====

// ==== Component pass ====

// ==== Slave-chip parts ====

// ==== Customization data ====

// ==== Language configuration ====
