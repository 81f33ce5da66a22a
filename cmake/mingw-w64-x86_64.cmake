# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads, so that std::thread
# and std::mutex work) on Linux:
#
#     cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Test programs run through wine, so ctest and test discovery work unchanged.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vardex_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vardex_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vardex_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${vardex_mingw_prefix}-windres)

# Libraries and headers come from the target's own root, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${vardex_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained exe: the C++ runtime, libgcc and winpthread are linked in, so the program
# imports system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# A release build ships without its symbol table.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")

# Through a small script that keeps wine's own helper processes away from ctest's pipes.
find_program(VARDEX_WINE wine)
if(VARDEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
