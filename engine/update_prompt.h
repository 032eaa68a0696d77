// Boot-loader confirmation prompt.
#pragma once

extern char g_szConfirmAnswer[512];
// 0 when the answer is "yes" or "y", else -1.
int UPDATE_ConfirmUboot(void);
int UPDATE_ReadAnswer(char *pszAnswer);
