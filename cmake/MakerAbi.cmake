# VEXA_MAKER_ABI: the compiler whose names the library imports the maker's
# log and lock libraries under.
#   gnu    GCC's names (_ZN3Log12writeMessageExjPKcz): log and lock libraries
#          built with MinGW, as our stand-ins are in every other build
#   msvc   MSVC's names of the architecture (?writeMessage@Log@@SAX_JIPBDZZ):
#          libraries built with Visual Studio
# A build with MSVC itself always imports MSVC's names. A MinGW build with
# msvc imports through import libraries that dlltool makes from the .def
# files of stand-ins/msvc-abi, each line "GCC's name == MSVC's name", so the
# code is compiled as always and only the names it binds to change.
#
# The default is the building compiler's own names. For MinGW that is gnu:
# a MinGW build of this package is made, tested and shipped beside log and
# lock libraries that GCC built (our stand-ins, or a maker's MinGW build),
# and a product built with Visual Studio would build the library with
# Visual Studio too (the MSVC preset), where msvc is the only choice. A
# MinGW build with msvc serves the case between: a MinGW toolchain for a
# product whose libraries Visual Studio built; it must be asked for, since
# the wrong names fail only when the library loads beside those libraries.
if(MSVC)
    set(vexa_default_maker_abi msvc)
else()
    set(vexa_default_maker_abi gnu)
endif()
set(VEXA_MAKER_ABI ${vexa_default_maker_abi} CACHE STRING "Names the library imports the maker's log and lock libraries under: gnu or msvc")
set_property(CACHE VEXA_MAKER_ABI PROPERTY STRINGS gnu msvc)
if(NOT VEXA_MAKER_ABI MATCHES "^(gnu|msvc)$")
    message(FATAL_ERROR "VEXA_MAKER_ABI is '${VEXA_MAKER_ABI}'; it takes gnu or msvc")
endif()
if(MSVC)
    if(VEXA_MAKER_ABI STREQUAL "gnu")
        message(FATAL_ERROR "An MSVC build imports MSVC's names: VEXA_MAKER_ABI=gnu needs a MinGW build")
    endif()
elseif(WIN32 AND NOT MINGW AND VEXA_MAKER_ABI STREQUAL "msvc")
    message(FATAL_ERROR "VEXA_MAKER_ABI=msvc needs a MinGW or an MSVC build")
endif()

# What the version resources, VexaHost --version and the package say.
if(VEXA_MAKER_ABI STREQUAL "msvc")
    set(VEXA_MAKER_NAMES_TEXT "MSVC")
else()
    set(VEXA_MAKER_NAMES_TEXT "GCC")
endif()
