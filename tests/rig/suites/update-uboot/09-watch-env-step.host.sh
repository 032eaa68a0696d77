# the boot-loader package of the time-out scenarios
. ./03-watch-answer.host.sh
