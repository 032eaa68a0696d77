exec bash ./build-drv.bash
