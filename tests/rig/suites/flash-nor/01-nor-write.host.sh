exec bash ../flash-writer/build-drv.bash
