# A bad block in backenv: a 512 KiB rewrite fails before anything is erased
# and env keeps its contents; a 128 KiB rewrite, which ends before the bad
# block, rewrites both copies.
. $RIG_FILES/ver-gtest.inc
check_eq "block 1 of backenv is bad" bad "$(rigbox mtd isbad /dev/mtd7 0x20000)"
check_eq "env has no bad block" good "$(rigbox mtd isbad /dev/mtd2 0x20000)"
export UPDATE_TEST_ENV_MTD=/dev/mtd2 UPDATE_TEST_BAKENV_BAD_MTD=/dev/mtd7
ver_gtest "bad block in backenv, env untouched" ver_env_test EnvRewriteRig.BadBlockInBackup
