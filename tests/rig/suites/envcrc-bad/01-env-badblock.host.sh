. ../envcrc/ver-files.inc
