# Cross-builds the Windows x64 client with Debian's mingw-w64 (posix threads) and runs what it
# builds under Wine: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NEBRISK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NEBRISK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NEBRISK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${NEBRISK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${NEBRISK_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${NEBRISK_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${NEBRISK_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${NEBRISK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would otherwise report the build machine's Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${NEBRISK_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# One self-contained .exe: no libstdc++/libgcc/winpthread DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
