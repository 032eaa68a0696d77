# needs: update
# A configuration pass in process under a kernel command line that names
# squashfs: remounted as jffs2, then erased; with /var/runtime the UBI volume
# ubi1_0, "remount nothing" and /var/runtime emptied instead.
rig_need_update
. $RIG_FILES/pass.inc
pass_config_variants squashfs squashfs-ubi
