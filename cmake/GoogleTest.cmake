# GoogleTest: the installed package for the native build; for a cross build the
# sources (Debian's googletest package puts them in /usr/src/googletest) are
# built with the cross toolchain, since no prebuilt library fits the target.
if(CMAKE_CROSSCOMPILING)
    set(VEXA_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources for cross builds")
    if(NOT EXISTS "${VEXA_GOOGLETEST_SOURCE}/CMakeLists.txt")
        message(FATAL_ERROR "GoogleTest sources not found in ${VEXA_GOOGLETEST_SOURCE}")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory("${VEXA_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
else()
    find_package(GTest REQUIRED)
endif()

# Registers a GoogleTest executable with CTest. In a cross build CTest runs it
# through CMAKE_CROSSCOMPILING_EMULATOR (Wine); those tests need the Wine prefix
# fixture so that the prefix is made once before them and its server stopped after.
# The tests are the project's own sources: its warnings, and its headers
# (tests/helpers/ among them) spelled from the source root.
function(vexa_add_gtest name)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE GTest::gtest_main Vexa::Warnings)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    # Each wait inside a test has its own bound; this one catches the code
    # under test hanging where a test cannot bound it.
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    endif()
endfunction()

if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME wine_prefix_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
    add_test(NAME wine_prefix_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
    set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine_prefix)
    set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
endif()
