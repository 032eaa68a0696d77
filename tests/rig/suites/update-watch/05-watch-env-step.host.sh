# the boot-loader package of the time-out scenarios
. ./01-watch-answer.host.sh
