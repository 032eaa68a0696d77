# needs: update
# "update -tftp 127.0.0.1 uImage -wait" of packages whose customization
# archive tries to reach outside /tmp/oem (links at the top and under oem/,
# "../" and absolute names), clashes with a file of the pass at the top level,
# lists a member too large for /tmp, holds more than it lists or is damaged,
# hides a link to the version file or to /dev/zero behind a second end
# record that only unzip takes, or unpacks under a name that it does not list.
# Only members under oem/ are unpacked, and only from an archive without such
# a member: a refused archive loads nothing and leaves nothing in /tmp/oem.
# Every run writes the kernel and ends with 0, nothing outside /tmp changes,
# the version file included, and unzip never asks. The current language is a
# pretty-printed empty element: no language, so no language file. Last, links
# left in /tmp under the names of the files that the pass writes are
# replaced, not written through.
rig_need_update
P=/srv/tftp/Program.bin
V=/program/.version
cp $V /tmp/.rig-version
cat > /var/devcap/devcap.xml <<'XML'
<DevCap>
  <ACustomCfg SupportLanguage="1,0,0,0"/>
  <CurLanguage>
  </CurLanguage>
</DevCap>
XML
# what the program itself leaves at the top of /tmp
own="bootlogo_non.gz busybox custom.zip download_stat.log memupdate oem res_compress.tar.gz update_rate.log"
while read c why; do
	rm -rf /tmp/oem /tmp/custom.zip /tmp/bootlogo_non.gz /tmp/res_compress.tar.gz
	cp /tmp/.rig-version $V
	sum_before=$(md5sum < $V)
	rig_clear_records
	cp $RIG_FILES/hostile-$c.bin $P
	before=$(ls -A /tmp | xargs)
	touch /tmp/.rig-mark
	lines=$(wc -l < /var/log/update.log 2>/dev/null || echo 0)
	rig_update -tftp 127.0.0.1 uImage -wait
	check_eq "$c: exit status" 0 "$RIG_STATUS"
	check_eq "$c: version file unchanged" "$sum_before" "$(md5sum < $V)"
	check_eq "$c: nothing changed on the root file system" "" \
		"$(find / -xdev -newer /tmp/.rig-mark ! -path /tmp ! -path /var \
			! -path '/rig/state*' ! -path '/srv/*' ! -path /srv 2>/dev/null)"
	new=""
	for n in $(ls -A /tmp); do
		case " $before $own .rig-mark " in *" $n "*) ;; *) new="$new $n" ;; esac
	done
	check_eq "$c: nothing else at the top of /tmp" "" "$new"
	check_nogrep "$c: unzip asked nothing" 'replace' $RIG_LAST_OUT
	check_eq "$c: package's boot logo written once" "flash_tool w /tmp/bootlogo_non.gz" "$(rig_calls flash_tool)"
	check_same "$c: the logo is the package's" $RIG_FILES/hostile-logo.gz $RIG_STATE/flash_tool/1-bootlogo_non.gz
	check_eq "$c: kernel written" 1 "$(rig_calls nandwrite | grep -c ' /dev/mtd4 ')"
	check_progress 100
	tail -n +$((lines + 1)) /var/log/update.log > /tmp/.rig-log
	check_grep "$c: no current language" 'Default language(255) is not in support language(1/0/0/0)\.' \
		/tmp/.rig-log
	if [ "$why" = loaded ]; then
		check_eq "$c: archive's configuration loaded" "loadtools /tmp/oem/cfginfo.txt CfgInfo" \
			"$(rig_calls loadtools)"
		check_same "$c: as the archive holds it" $RIG_FILES/hostile-cfginfo.txt $RIG_STATE/loadtools/1-CfgInfo
		check_eq "$c: only oem/ unpacked" "cfginfo.txt" "$(ls -A /tmp/oem | xargs)"
		check_nogrep "$c: no failure" 'failed' /tmp/.rig-log
		check_grep "$c: commands logged with their fixed paths as they are" \
			"\\]mkdir -p /tmp/oem;unzip -o /tmp/custom.zip 'oem/\\*' -d /tmp </dev/null \\.\$" /tmp/.rig-log
		check_grep "$c: the load too" '\]loadtools /tmp/oem/cfginfo.txt CfgInfo$' /tmp/.rig-log
	else
		check_eq "$c: nothing of the archive loaded" "" "$(rig_calls loadtools)"
		check_eq "$c: nothing left in /tmp/oem" "" "$(ls -A /tmp/oem 2>/dev/null)"
		[ "$why" = - ] || check_grep "$c: the reason" "refuse /tmp/custom.zip: .*$why" /tmp/.rig-log
		check_grep "$c: failed unpacking" 'tar file /tmp/custom.zip failed\.' /tmp/.rig-log
		check_grep "$c: and the pass goes on" 'load custom failed\.' /tmp/.rig-log
	fi
	case $c in two-ends-*)
		# what the lister refuses is what unzip would unpack
		mkdir /tmp/.rig-unzip
		unzip -o -q $RIG_FILES/hostile-$c.zip -d /tmp/.rig-unzip </dev/null
		check "$c: unzip takes the hidden link" [ -L /tmp/.rig-unzip/oem/manuinfo.txt ]
		rm -rf /tmp/.rig-unzip ;;
	esac
done <<'EOF'
link-top member 1 "res_compress.tar.gz" has a link or other file that is not a regular file
link-oem member 1 "oem/cfginfo.txt" has a link
dotdot member 2 "../x" has a ".." in its name
absolute member 2 "/rig-abs" has an absolute name
clash loaded
oversized bytes to unpack and [0-9]* more to keep free, [0-9]* free in /tmp
lying its members hold more data than the [0-9]* bytes that it lists
damaged -
two-ends-version more than one end of central directory
two-ends-zero more than one end of central directory
dot-name "oem/manuinfo.txt" unpacked but not listed
EOF

cp /tmp/.rig-version $V
sum_before=$(md5sum < $V)
rig_clear_records
for f in cfginfo.txt res_compress.tar.gz bootlogo_non.gz; do ln -sf $V /tmp/$f; done
cat > /var/devcap/devcap.xml <<'XML'
<DevCap><ACustomCfg SupportLanguage="3,0,0,0"/><CurLanguage>1</CurLanguage></DevCap>
XML
cp $RIG_FILES/hostile-leftover.bin $P
rig_update -tftp 127.0.0.1 uImage -wait
check_eq "links left: exit status" 0 "$RIG_STATUS"
check_eq "links left: version file unchanged" "$sum_before" "$(md5sum < $V)"
check_eq "links left: the tools, in order" \
"loadtools /tmp/cfginfo.txt CfgInfo
flash_tool w /tmp/bootlogo_non.gz
loadtools /tmp/oem/manuinfoTmp.txt ManuInfo
loadtools /tmp/oem/cfginfo.txt CfgInfo
flash_tool w /tmp/res_compress.tar.gz" "$(grep -v '^nandwrite' $RIG_STATE/calls.log)"
L=$RIG_STATE/loadtools F=$RIG_STATE/flash_tool
check_same "links left: language file written afresh" $RIG_FILES/hostile-lang.want $L/1-CfgInfo
check_same "links left: package's logo written afresh" $RIG_FILES/hostile-logo.gz $F/1-bootlogo_non.gz
check_same "links left: manufacturing copy written afresh" $RIG_FILES/hostile-manuinfo.txt $L/2-ManuInfo
mkdir -p /tmp/.rig-res && tar xzf $F/2-res_compress.tar.gz -C /tmp/.rig-res
check_eq "links left: resources packed afresh" "PK resources" "$(cat /tmp/.rig-res/res.zip)"
check "links left: no link under the fixed names" \
	sh -c '! [ -L /tmp/res_compress.tar.gz ] && ! [ -L /tmp/bootlogo_non.gz ] && ! [ -e /tmp/cfginfo.txt ]'
rm -rf /tmp/.rig-mark /tmp/.rig-log /tmp/.rig-version /tmp/.rig-res
