# nlohmann's JSON library (header-only), for the host's machine-readable
# output: Vexa::NlohmannJson.
#
# A native build takes the installed package's target. A cross build takes
# the build machine's headers (Debian: nlohmann-json3-dev) as they are, for
# they are the same for every target, but copies them into the build tree
# first: their own folder, /usr/include, also holds the build machine's C
# library headers, which must not stand before MinGW's.
if(TARGET Vexa::NlohmannJson)
    return()
endif()
add_library(vexa_nlohmann_json INTERFACE)
add_library(Vexa::NlohmannJson ALIAS vexa_nlohmann_json)
if(NOT CMAKE_CROSSCOMPILING)
    find_package(nlohmann_json 3.9 CONFIG QUIET)
endif()
if(TARGET nlohmann_json::nlohmann_json)
    target_link_libraries(vexa_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
    return()
endif()
find_path(VEXA_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH)
if(NOT VEXA_NLOHMANN_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann's JSON library (Debian: nlohmann-json3-dev; "
        "tools/setup.sh does), or name its include folder with -DVEXA_NLOHMANN_JSON_INCLUDE_DIR=DIR")
endif()
set(vexa_json_copy "${CMAKE_BINARY_DIR}/third-party/nlohmann-json")
file(COPY "${VEXA_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann" DESTINATION "${vexa_json_copy}")
target_include_directories(vexa_nlohmann_json SYSTEM INTERFACE "${vexa_json_copy}")
