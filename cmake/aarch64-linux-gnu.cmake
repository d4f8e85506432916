# Cross build for arm64 (the phone's CPU) on a Debian host: Debian's
# g++-aarch64-linux-gnu, and the arm64 libraries installed beside the host's
# through multiarch (libbullet-dev:arm64, ...; scripts/install-deps with
# RIDGEFLIP_FULL_DEPS=1). The programs run under qemu-aarch64-static: ctest
# starts every test through it.
#
#   cmake --preset arm64     (or -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# Multiarch keeps both architectures under one root: search it for arm64
# libraries and packages, never the host's; programs (pkg-config, python)
# are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
