# A bad block in env: the call fails before anything is erased; the good
# blocks of env and all of backenv keep their contents.
. $RIG_FILES/ver-gtest.inc
check_eq "block 1 of env is bad" bad "$(rigbox mtd isbad /dev/mtd2 0x20000)"
export UPDATE_TEST_ENV_BAD_MTD=/dev/mtd2 UPDATE_TEST_BAKENV_MTD=/dev/mtd7
ver_gtest "bad block in env, nothing erased" ver_env_test EnvRewriteRig.BadBlockInPrimary
