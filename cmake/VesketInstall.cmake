# `cmake --install`: the static libraries, the public headers under
# include/vesket/, the CMake package Vesket (lib/cmake/Vesket) and the
# pkg-config files vesket-core and vesket-widgets. Every installed path is
# relative to the prefix, so `cmake --install build --prefix DIR` may choose it.

include(CMakePackageConfigHelpers)

set(VESKET_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vesket
    CACHE STRING "Where the CMake package Vesket is installed, relative to the prefix")
mark_as_advanced(VESKET_INSTALL_CMAKEDIR)

install(TARGETS vesket_platform vesket_pictures vesket_engine vesket_control vesket_core
        EXPORT VesketCoreTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT VesketCoreTargets NAMESPACE Vesket:: DESTINATION ${VESKET_INSTALL_CMAKEDIR})

# The headers of every layer; the Qt layers' only where they are built.
set(header_excludes "")
if(NOT VESKET_QT)
  set(header_excludes PATTERN qt EXCLUDE PATTERN widgets EXCLUDE)
endif()
# The QML module and the Designer plugin are plugins: nothing to include.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/vesket/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vesket
        FILES_MATCHING PATTERN "*.h" PATTERN quick EXCLUDE PATTERN designer EXCLUDE ${header_excludes})
install(FILES ${PROJECT_BINARY_DIR}/generated/vesket/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vesket)

set(VESKET_PACKAGE_WIDGETS "")
if(VESKET_QT)
  set(VESKET_PACKAGE_WIDGETS Widgets)
  install(TARGETS vesket_qt vesket_widgets EXPORT VesketWidgetsTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT VesketWidgetsTargets NAMESPACE Vesket:: DESTINATION ${VESKET_INSTALL_CMAKEDIR})
  if(TARGET vesket-render)
    install(TARGETS vesket-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endif()

# The QML module Vesket and the Designer plugin go where Qt keeps its own
# under the same prefix (Debian: /usr/lib/x86_64-linux-gnu/qt6/qml and
# .../qt6/plugins/designer), so that with the prefix /usr the QML engine and
# Designer find them as they are; under another prefix QML_IMPORT_PATH and
# QT_PLUGIN_PATH name these folders (docs/qml.md).
set(VESKET_INSTALL_QMLDIR ${CMAKE_INSTALL_LIBDIR}/qt6/qml
    CACHE STRING "Where the QML module Vesket (its folder Vesket/) is installed, relative to the prefix")
set(VESKET_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/qt6/plugins
    CACHE STRING "The Qt plugin folder the Designer plugin is installed in (under designer/), relative to the prefix")
mark_as_advanced(VESKET_INSTALL_QMLDIR VESKET_INSTALL_PLUGINDIR)
if(TARGET vesket_quickplugin)
  install(TARGETS vesket_quickplugin LIBRARY DESTINATION ${VESKET_INSTALL_QMLDIR}/Vesket)
  install(FILES ${PROJECT_BINARY_DIR}/qml/Vesket/qmldir ${PROJECT_BINARY_DIR}/qml/Vesket/vesket_quickplugin.qmltypes
          DESTINATION ${VESKET_INSTALL_QMLDIR}/Vesket)
endif()
if(TARGET vesket_designer)
  install(TARGETS vesket_designer LIBRARY DESTINATION ${VESKET_INSTALL_PLUGINDIR}/designer)
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VesketConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/VesketConfig.cmake
                              INSTALL_DESTINATION ${VESKET_INSTALL_CMAKEDIR} NO_SET_AND_CHECK_MACRO)
# Before 1.0 every minor version may break the interface: 0.2.x satisfies a
# request for 0.2 but not one for 0.1 or 0.3. From 1.0 on, the major version.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(compatibility SameMinorVersion)
else()
  set(compatibility SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/VesketConfigVersion.cmake
                                 COMPATIBILITY ${compatibility})
install(FILES ${PROJECT_BINARY_DIR}/package/VesketConfig.cmake ${PROJECT_BINARY_DIR}/package/VesketConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/VesketResources.cmake
        DESTINATION ${VESKET_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the .pc file's own folder.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VESKET_PC_TO_PREFIX /${pc_dir} /)
string(REGEX REPLACE "/$" "" VESKET_PC_TO_PREFIX "${VESKET_PC_TO_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(VESKET_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(VESKET_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
# Static libraries bring their own needs into the program's link.
set(VESKET_PC_EXTRA_LIBS "${CMAKE_THREAD_LIBS_INIT}")
if(VESKET_SANITIZE)
  string(APPEND VESKET_PC_EXTRA_LIBS " -fsanitize=address,undefined")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vesket-core.pc.in ${PROJECT_BINARY_DIR}/package/vesket-core.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/vesket-core.pc DESTINATION ${pc_dir})
if(VESKET_QT)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vesket-widgets.pc.in ${PROJECT_BINARY_DIR}/package/vesket-widgets.pc
                 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/vesket-widgets.pc DESTINATION ${pc_dir})
endif()
