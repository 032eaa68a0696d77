. ./ver-files.inc
