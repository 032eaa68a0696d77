# needs: update
# A configuration pass in process remounts "/var/runtime" read-only as the
# kernel command line says (yaffs2, jffs2, squashfs without UBI: jffs2) or
# says "remount nothing", then erases the partition (or, with no file-system
# word or a UBI runtime, empties /var/runtime instead).
rig_need_update
. $RIG_FILES/pass.inc
pass_config_variants none yaffs2 jffs2
