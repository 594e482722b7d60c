# How the project's own sources are compiled. Options that every source of the
# build needs (the source encoding, the sanitizers) are set for the whole
# directory tree; the warnings belong to the interface target vexa_warnings,
# which only the project's own targets link (privately), so that GoogleTest
# and other outside sources are compiled as their authors intend.
if(MSVC)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:/utf-8> $<$<COMPILE_LANGUAGE:CXX>:/permissive->)
    # The register is read with the standard fopen on purpose; MSVC's advice
    # to use its own fopen_s variants would only be noise.
    add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
endif()

add_library(vexa_warnings INTERFACE)
add_library(Vexa::Warnings ALIAS vexa_warnings)
# The resource compiler shares the targets' options but knows none of these.
if(MSVC)
    set(vexa_warning_flags /W4 $<$<BOOL:${VEXA_WARNINGS_AS_ERRORS}>:/WX>)
else()
    set(vexa_warning_flags -Wall -Wextra -Wpedantic -Wshadow $<$<BOOL:${VEXA_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
target_compile_options(vexa_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${vexa_warning_flags}>")
unset(vexa_warning_flags)

# The Windows binaries of two checkouts of one commit are byte for byte the
# same, wherever the checkouts are and whenever they are built: the
# checkout's path (and the build folder's, when it lies elsewhere) is written
# as "." in the debug information and in __FILE__, and the linker leaves the
# PE header's time stamp zero (DebugInfo.cmake keeps it so). Only the GNU
# toolchains, which the release presets use, are covered.
if(WIN32 AND NOT MSVC)
    set(vexa_prefix_maps "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
    string(FIND "${PROJECT_BINARY_DIR}/" "${PROJECT_SOURCE_DIR}/" binary_dir_in_source)
    if(NOT binary_dir_in_source EQUAL 0)
        list(APPEND vexa_prefix_maps "-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build")
    endif()
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${vexa_prefix_maps}>")
    add_link_options(-Wl,--no-insert-timestamp)
    unset(vexa_prefix_maps)
    unset(binary_dir_in_source)
endif()

if(VEXA_SANITIZE)
    if(MSVC OR WIN32)
        message(FATAL_ERROR "VEXA_SANITIZE is for the native GCC/Clang build")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
