# What both MinGW-w64 cross toolchains share. The including toolchain file sets
# CMAKE_SYSTEM_PROCESSOR, VEXA_MINGW_PREFIX (the compilers' triplet) and
# VEXA_WINE_RUNNER (the script beside this file that runs its programs).
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# of GCC 12 lacks. The product itself starts no threads.
set(CMAKE_C_COMPILER ${VEXA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXA_MINGW_PREFIX}-windres)

# Packages for the target are found only under the root paths: MinGW's own,
# and any given on the command line (-DCMAKE_FIND_ROOT_PATH=PREFIX, such as
# the prefix the launcher's package was installed into).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VEXA_MINGW_PREFIX})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The binaries must run on a machine without MinGW's runtime DLLs: libgcc,
# libstdc++ and winpthread are linked in.
set(VEXA_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${VEXA_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${VEXA_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${VEXA_MINGW_STATIC_RUNTIME}")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/${VEXA_WINE_RUNNER}")
