# Cross-compiling for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu,
# against the toolchain's C library under /usr/aarch64-linux-gnu and the
# multiarch arm64 libraries (libtbb-dev:arm64, libgtest-dev:arm64). Test
# programs run under qemu-user; programs the build itself looks for (node,
# the test oracle) are the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(QUILLBECK_ARM64_SYSROOT /usr/aarch64-linux-gnu)
# The programs run on the multiarch arm64 C library (libc6:arm64, which
# libtbb12:arm64 brings, at the host's own point release), not on the
# toolchain's older copy: with qemu's -L pointing there, the loader came from
# the toolchain and libc.so.6 from multiarch (through the host's ld.so.cache),
# and the first thread a program started never ran.
find_program(QUILLBECK_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLBECK_QEMU_AARCH64})

# Libraries and packages: the toolchain's directory, then the multiarch
# arm64 directories under /usr, never the host's x86-64 ones.
set(CMAKE_FIND_ROOT_PATH ${QUILLBECK_ARM64_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
