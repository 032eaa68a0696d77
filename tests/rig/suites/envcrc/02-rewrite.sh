# Both copies rewritten for 128 KiB and 512 KiB: bytes 0-3 the CRC-32 of the
# rest (little-endian), the rest and everything after it unchanged.
. $RIG_FILES/ver-gtest.inc
export UPDATE_TEST_ENV_MTD=/dev/mtd2 UPDATE_TEST_BAKENV_MTD=/dev/mtd7
ver_gtest "env and backenv, both sizes" ver_env_test EnvRewriteRig.BothCopiesBothSizes
# Killed at moments spread over the rewrite: one copy always stays valid.
ver_gtest "killed amid the rewrite: a valid copy left" ver_env_test \
	EnvRewriteRig.KilledAtAnyMomentLeavesAValidCopy
