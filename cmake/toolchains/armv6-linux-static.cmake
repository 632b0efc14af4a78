# Cross build for the Raspberry Pi 1 and Zero (ARMv6, the ARM1176JZF-S with VFPv2),
# which also runs on every later 32-bit ARM Linux: Raspberry Pi OS 32-bit and
# Debian armhf. Debian's armhf libraries are ARMv7 (Thumb-2) down to the dynamic
# loader, so a program linked against them dies at its first instruction there.
# Debian's armel port (ARMv5TE) has libraries that an ARMv6 runs; zorva is built
# with its compiler for ARMv6 with VFP and linked statically, so that it needs no
# armel library on the Pi: the soft-float calling convention of armel matters only
# between libraries, and a static program has none. Debian package
# g++-arm-linux-gnueabi; the tests run under qemu-user as that CPU:
#   cmake -S . -B build-armv6 -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchains/armv6-linux-static.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv6 -mfpu=vfp -mfloat-abi=softfp -marm -mtune=arm1176jzf-s")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Read by cmake/install.cmake: the package depends on no library.
set(ZORVA_STATIC ON)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The CPU of the Raspberry Pi 1 and Zero: an ARMv7 instruction anywhere in the
# program stops it.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176)
