// Worker road.
#pragma once

// 1 once the main application has been stopped in this process.
extern int g_iCoreKilled;
void UPDATE_KillCore(void);
void *UPDATE_LoadUpdate(void *pvParam);
