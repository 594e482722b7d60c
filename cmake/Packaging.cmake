# cmake --install and the CMake package. Every component installs into one
# relocatable prefix:
#   runtime      bin/VexaPluginLauncher.dll
#   host-dev     include/vexa/plugin_launcher.h (and what it includes, and
#                vexa/version.h), lib/VexaPluginLauncher.dll.a (MinGW) and
#                lib/VexaPluginLauncher.lib (Visual Studio, lld-link), and the package
#                (lib/cmake/VexaPluginLauncher/) with Vexa::PluginLauncher and
#                vexa_add_host
#   plugin-dev   include/vexa/contracts/, the package with Vexa::PluginContracts
#                and vexa_add_plugin
#   tools        bin/VexaHost.exe
#   stand-ins    bin/VexaLog.dll, bin/VexaLock.dll, bin/VexaRunTime.exe and the
#                import libraries, with Vexa::Log and Vexa::Lock in the package
#   sample       sample-install/, a complete install directory
#   debug-info   the .debug (or PDB) files beside the binaries
# The stand-ins and the sample are components of their own: on a real
# installation the maker's own log and lock libraries and runtime are there.
include(CMakePackageConfigHelpers)

set(VEXA_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME}")
set(VEXA_PUBLIC_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/vexa")

# The library: the DLL for hosts at run time, the import library and the
# header for those that build against it.
install(TARGETS vexa_launcher EXPORT VexaPluginLauncherTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT host-dev)
install(FILES
        "${PROJECT_SOURCE_DIR}/launcher/plugin_launcher.h"
        "${PROJECT_SOURCE_DIR}/launcher/run_plugin_arguments.h"
        "${VEXA_GENERATED_INCLUDE_DIR}/vexa/version.h"
    DESTINATION "${VEXA_PUBLIC_INCLUDE_DIR}" COMPONENT host-dev)
# Beside MinGW's import library, the one Visual Studio's linker reads.
if(VEXA_LAUNCHER_MSVC_IMPORT_LIBRARY)
    install(FILES "${VEXA_LAUNCHER_MSVC_IMPORT_LIBRARY}" DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT host-dev)
endif()
install(EXPORT VexaPluginLauncherTargets NAMESPACE Vexa::
    DESTINATION "${VEXA_PACKAGE_DIR}" COMPONENT host-dev)
# The function that builds host programs, and the import check it shares
# with vexa_add_plugin.
install(FILES
        "${PROJECT_SOURCE_DIR}/cmake/package/VexaAddHost.cmake"
        "${PROJECT_SOURCE_DIR}/cmake/package/VexaCheckPluginExports.cmake"
    DESTINATION "${VEXA_PACKAGE_DIR}" COMPONENT host-dev)

# The plugin contract and the function that builds plugin modules.
install(TARGETS vexa_plugin_contracts EXPORT VexaPluginContractsTargets)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/launcher/contracts"
    DESTINATION "${VEXA_PUBLIC_INCLUDE_DIR}" COMPONENT plugin-dev
    FILES_MATCHING PATTERN "*.h")
install(EXPORT VexaPluginContractsTargets NAMESPACE Vexa::
    DESTINATION "${VEXA_PACKAGE_DIR}" COMPONENT plugin-dev)
install(FILES
        "${PROJECT_SOURCE_DIR}/cmake/package/VexaAddPlugin.cmake"
        "${PROJECT_SOURCE_DIR}/cmake/package/VexaCheckPluginExports.cmake"
    DESTINATION "${VEXA_PACKAGE_DIR}" COMPONENT plugin-dev)

install(TARGETS vexa_host RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)

get_target_property(vexa_stand_ins_imported vexa_log IMPORTED)
if(vexa_stand_ins_imported)
    # clang-cl's stand-ins (VEXA_MAKER_ABI=msvc): files that no CMake target
    # of this build makes, so the package has no StandIns component.
    install(FILES "$<TARGET_FILE:vexa_log>" "$<TARGET_FILE:vexa_lock>"
        DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT stand-ins)
    install(FILES "$<TARGET_LINKER_FILE:vexa_log>" "$<TARGET_LINKER_FILE:vexa_lock>"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT stand-ins)
else()
    install(TARGETS vexa_log vexa_lock EXPORT VexaStandInsTargets
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT stand-ins
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT stand-ins)
    install(EXPORT VexaStandInsTargets NAMESPACE Vexa::
        DESTINATION "${VEXA_PACKAGE_DIR}" COMPONENT stand-ins)
endif()
install(TARGETS vexa_runtime RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT stand-ins)

# Never an empty name, which would install the whole file system.
if(NOT VEXA_SAMPLE_INSTALL_DIR MATCHES "/sample-install$")
    message(FATAL_ERROR "The sample install's folder is not known here")
endif()
# Its runtime's debug information installs with the runtime's in bin/.
install(DIRECTORY "${VEXA_SAMPLE_INSTALL_DIR}/" DESTINATION sample-install COMPONENT sample
    PATTERN "*.debug" EXCLUDE)
vexa_install_debug_info(vexa_greeting_plugin sample-install/Plugins)

foreach(binary vexa_launcher vexa_host vexa_log vexa_lock vexa_runtime)
    get_target_property(vexa_binary_imported ${binary} IMPORTED)
    if(NOT vexa_binary_imported)
        vexa_install_debug_info(${binary} "${CMAKE_INSTALL_BINDIR}")
    endif()
endforeach()

# The package's entry and its version: a host or plugin built against 1.x
# takes any later 1.x. Both development components bring them.
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/package/VexaPluginLauncherConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/package-config/VexaPluginLauncherConfig.cmake"
    INSTALL_DESTINATION "${VEXA_PACKAGE_DIR}"
    NO_SET_AND_CHECK_MACRO)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/package-config/VexaPluginLauncherConfigVersion.cmake"
    VERSION "${PROJECT_VERSION}"
    COMPATIBILITY SameMajorVersion)
foreach(component host-dev plugin-dev)
    install(FILES
            "${PROJECT_BINARY_DIR}/package-config/VexaPluginLauncherConfig.cmake"
            "${PROJECT_BINARY_DIR}/package-config/VexaPluginLauncherConfigVersion.cmake"
        DESTINATION "${VEXA_PACKAGE_DIR}" COMPONENT ${component})
endforeach()

# One ZIP of the whole install tree, named with the version and the
# architecture: VexaPluginLauncher-1.0.0-win32.zip.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(VEXA_PACKAGE_ARCHITECTURE win32)
else()
    set(VEXA_PACKAGE_ARCHITECTURE win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Starts registered plugins for a host application")
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${VEXA_PACKAGE_ARCHITECTURE}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_VERBATIM_VARIABLES ON)
# The same bytes from every build of a commit: the entries in the order of
# their names and dated with the commit's time.
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/ReproducibleZip.cmake")
set(CPACK_VEXA_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
include(CPack)
