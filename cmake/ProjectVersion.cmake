# The project's version as a header, for the programs that print it and for
# hosts (installed as vexa/version.h). Made at configure time from project().
set(VEXA_GENERATED_INCLUDE_DIR "${PROJECT_BINARY_DIR}/include")
configure_file("${CMAKE_CURRENT_LIST_DIR}/version.h.in" "${VEXA_GENERATED_INCLUDE_DIR}/vexa/version.h" @ONLY)

add_library(vexa_project_version INTERFACE)
add_library(Vexa::ProjectVersion ALIAS vexa_project_version)
target_include_directories(vexa_project_version INTERFACE "${VEXA_GENERATED_INCLUDE_DIR}")
