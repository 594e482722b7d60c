# clang-cl in MSVC mode and lld-link, for what must carry Visual Studio's
# names (the stand-ins of stand-ins/msvc-abi, the clients of
# tests/msvc-clients, the names the tests expect), with what each needs to
# know of the build's architecture:
#   VEXA_MSVC_TARGET        clang's triple of MSVC's ABI
#   VEXA_MSVC_MACHINE       lld-link's /machine
#   VEXA_MSVC_NAMES         the suffix of the .def files of that architecture
#   VEXA_MSVC_DEFINES       what MinGW-w64's headers expect predefined
#   VEXA_MSVC_LINK_OPTIONS  what lld-link needs with MinGW's import libraries
# Each folder that uses them includes this file, as they are not cached.

find_program(VEXA_CLANG_CL NAMES clang-cl-14 clang-cl REQUIRED)
find_program(VEXA_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VEXA_MSVC_TARGET x86_64-pc-windows-msvc)
    set(VEXA_MSVC_MACHINE x64)
    set(VEXA_MSVC_NAMES x64)
    set(VEXA_MSVC_DEFINES)
    set(VEXA_MSVC_LINK_OPTIONS)
else()
    set(VEXA_MSVC_TARGET i686-pc-windows-msvc)
    set(VEXA_MSVC_MACHINE x86)
    set(VEXA_MSVC_NAMES x86)
    # GCC predefines it for MinGW-w64's headers, clang-cl does not.
    set(VEXA_MSVC_DEFINES -D_X86_=1)
    # MinGW's import libraries carry no safe exception handler table; the
    # DLLs built here install no handler of their own.
    set(VEXA_MSVC_LINK_OPTIONS /safeseh:no)
endif()
