# A primary whose erase fails, whose write fails, or whose read-back differs
# from what was written: each call fails and the backup keeps its contents.
. $RIG_FILES/ver-gtest.inc
F=$(mtd_by_name rig-faulty)
P=/sys/module/rig_faulty/parameters
check "fault device present" test -n "$F"
export UPDATE_TEST_ENV_FAULT_MTD=$F UPDATE_TEST_BAKENV_MTD=/dev/mtd7
for fault in "erase_fail_block 0 erase fails" "write_fail_block 0 write fails" \
	"flip_offset 100 read-back differs"; do
	set -- $fault
	param=$1 value=$2
	shift 2
	echo "$value" > "$P/$param"
	ver_gtest "$*, backenv intact" ver_env_test EnvRewriteRig.FailingPrimary
	echo -1 > "$P/$param"
done
