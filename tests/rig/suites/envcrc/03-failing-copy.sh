# A primary whose read, erase or write fails, or whose read-back differs from
# what was written: each call fails with its report and the backup keeps its
# contents. The same faults in the backup: the primary is as it was, never
# touched (read) or put back after its rewrite (erase, write, read-back).
. $RIG_FILES/ver-gtest.inc
F=$(mtd_by_name rig-faulty)
P=/sys/module/rig_faulty/parameters
check "fault device present" test -n "$F"
for side in ENV BAKENV; do
	if [ $side = ENV ]; then
		export UPDATE_TEST_ENV_FAULT_MTD=$F UPDATE_TEST_BAKENV_MTD=/dev/mtd7
		unset UPDATE_TEST_ENV_MTD UPDATE_TEST_BAKENV_FAULT_MTD
		filter=EnvRewriteRig.FailingPrimary what="backenv intact"
	else
		export UPDATE_TEST_ENV_MTD=/dev/mtd2 UPDATE_TEST_BAKENV_FAULT_MTD=$F
		unset UPDATE_TEST_ENV_FAULT_MTD UPDATE_TEST_BAKENV_MTD
		filter=EnvRewriteRig.FailingBackup what="env as it was"
	fi
	for fault in "read_fail_block 0 read" "erase_fail_block 0 erase" \
		"write_fail_block 0 write" "flip_offset 100 verify"; do
		set -- $fault
		echo "$2" > "$P/$1"
		export UPDATE_TEST_ENV_FAULT=$3
		ver_gtest "$side: $3 fails, $what" ver_env_test $filter
		echo -1 > "$P/$1"
	done
done
