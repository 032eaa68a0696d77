# A device that does not support the bad-block query has no bad blocks: the
# rewrite goes on.
. $RIG_FILES/ver-gtest.inc
F=$(mtd_by_name rig-faulty)
check "fault device present" test -n "$F"
export UPDATE_TEST_ENV_MTD=$F UPDATE_TEST_BAKENV_MTD=/dev/mtd7
for err in 95 524; do
	echo $err > /sys/module/rig_faulty/parameters/isbad_err
	ver_gtest "rewrite with error $err from the bad-block query" ver_env_test \
		EnvRewriteRig.BothCopiesBothSizes
done
