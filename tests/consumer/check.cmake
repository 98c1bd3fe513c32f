# The package as an application meets it; run by CTest as
#   cmake -DMODE=<mode> -DVESKET_BUILD_DIR=... -DVESKET_SOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P check.cmake
# MODE install       installs the build into WORK_DIR/prefix (cmake --install)
# MODE cmake         configures, builds and runs tests/consumer against that prefix only, and
#                    checks which versions and components find_package accepts (tests/consumer/versions)
# MODE pkgconfig     compiles both consumer programs with a plain compiler command from
#                    `pkg-config --cflags --libs` over that prefix, and runs them
# MODE plugins       builds tests/consumer/plugins (Qt only) and runs a QML application that imports
#                    the installed module Vesket and a program that finds the installed Designer plugin
# MODE subdirectory  configures tests/consumer/subproject, a parent project that adds the source
#   / fetchcontent   tree (add_subdirectory or FetchContent), and checks what it left to the parent
# Other inputs: GENERATOR, LAUNCHER (compiler launcher, may be empty) and SANITIZER_FLAGS (the
# sanitizer compile flags of the tree under test, empty when it is not sanitized; the consumers
# are compiled with them, and the package adds the runtime's link flag itself).

cmake_minimum_required(VERSION 3.25)

foreach(var MODE VESKET_BUILD_DIR VESKET_SOURCE_DIR WORK_DIR CXX)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check.cmake: ${var} is not set")
  endif()
endforeach()
set(prefix ${WORK_DIR}/prefix)
set(consumer_dir ${VESKET_SOURCE_DIR}/tests/consumer)
string(REPLACE ";" " " sanitizer_flags "${SANITIZER_FLAGS}")

# Runs a command; any failure stops the test with its output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok\n${out}")
endfunction()

# The output of a command that must succeed, stripped.
function(output var what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

function(require_prefix)
  if(NOT EXISTS ${prefix}/include/vesket/version.h)
    message(FATAL_ERROR "no installation in ${prefix}: the consumer_install test must run first")
  endif()
endfunction()

set(generator_args "")
if(GENERATOR)
  set(generator_args -G "${GENERATOR}")
endif()

if(MODE STREQUAL "install")
  file(REMOVE_RECURSE ${prefix})
  run("cmake --install" ${CMAKE_COMMAND} --install ${VESKET_BUILD_DIR} --prefix ${prefix})
  foreach(file include/vesket/version.h include/vesket/widgets/vesket_widget.h include/vesket/engine/engine.h)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "cmake --install did not install ${file}")
    endif()
  endforeach()

elseif(MODE STREQUAL "cmake")
  require_prefix()
  set(build ${WORK_DIR}/cmake-build)
  file(REMOVE_RECURSE ${build})
  # Only the fresh prefix: no package registry, no system-wide Vesket.
  run("configure the consumer" ${CMAKE_COMMAND} -S ${consumer_dir} -B ${build} ${generator_args}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} "-DCMAKE_CXX_FLAGS=${sanitizer_flags}"
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
  file(STRINGS ${build}/CMakeCache.txt found REGEX "^Vesket_DIR:")
  string(FIND "${found}" "${prefix}/" at)
  if(NOT at GREATER 0)
    message(FATAL_ERROR "the consumer found Vesket outside the installation: ${found}")
  endif()
  file(REMOVE_RECURSE ${WORK_DIR}/versions-build)
  run("versions and components" ${CMAKE_COMMAND} -S ${consumer_dir}/versions -B ${WORK_DIR}/versions-build
      ${generator_args} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
  run("build the consumer" ${CMAKE_COMMAND} --build ${build})
  run("run consumer_core" ${build}/consumer_core)
  run("run consumer_widgets" ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${build}/consumer_widgets)

elseif(MODE STREQUAL "pkgconfig")
  require_prefix()
  find_program(PKG_CONFIG pkg-config REQUIRED)
  file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
  if(NOT pc_dirs)
    message(FATAL_ERROR "no pkgconfig folder in ${prefix}")
  endif()
  string(REPLACE ";" ":" pc_path "${pc_dirs}")
  set(ENV{PKG_CONFIG_PATH} "${pc_path}")
  set(build ${WORK_DIR}/pkgconfig-build)
  file(REMOVE_RECURSE ${build})
  file(MAKE_DIRECTORY ${build})
  separate_arguments(sanitizer_args UNIX_COMMAND "${sanitizer_flags}")
  foreach(program core widgets)
    output(version "pkg-config --modversion vesket-${program}" ${PKG_CONFIG} --modversion vesket-${program})
    output(flags "pkg-config --cflags --libs vesket-${program}" ${PKG_CONFIG} --cflags --libs vesket-${program})
    message(STATUS "vesket-${program} ${version}: ${flags}")
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run("compile consumer_${program} with pkg-config" ${LAUNCHER} ${CXX} -std=c++20 ${sanitizer_args}
        -DEXPECTED_VERSION="${version}" ${consumer_dir}/${program}_main.cpp ${flags} -o ${build}/consumer_${program})
    run("run consumer_${program}" ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${build}/consumer_${program})
  endforeach()

elseif(MODE STREQUAL "plugins")
  # The QML module and the Designer plugin, found where the documentation
  # says: QML_IMPORT_PATH=<prefix>/<libdir>/qt6/qml, QT_PLUGIN_PATH=<prefix>/<libdir>/qt6/plugins.
  require_prefix()
  file(GLOB qml_dirs ${prefix}/lib*/qt6/qml ${prefix}/lib/*/qt6/qml)
  file(GLOB plugin_dirs ${prefix}/lib*/qt6/plugins ${prefix}/lib/*/qt6/plugins)
  list(LENGTH qml_dirs qml_count)
  list(LENGTH plugin_dirs plugin_count)
  if(NOT qml_count EQUAL 1 OR NOT plugin_count EQUAL 1 OR NOT EXISTS ${qml_dirs}/Vesket/qmldir)
    message(FATAL_ERROR "the installation lacks qt6/qml/Vesket/qmldir or qt6/plugins: ${qml_dirs} ${plugin_dirs}")
  endif()
  set(build ${WORK_DIR}/plugins-build)
  file(REMOVE_RECURSE ${build})
  # They link no Vesket library to bring the sanitizer runtime that a
  # sanitized plugin needs: they link it themselves.
  run("configure the plugin consumers" ${CMAKE_COMMAND} -S ${consumer_dir}/plugins -B ${build} ${generator_args}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} "-DCMAKE_CXX_FLAGS=${sanitizer_flags}"
      "-DCMAKE_EXE_LINKER_FLAGS=${sanitizer_flags}")
  run("build the plugin consumers" ${CMAKE_COMMAND} --build ${build})
  set(offscreen QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software)
  run("run consumer_quick" ${CMAKE_COMMAND} -E env ${offscreen} QML_IMPORT_PATH=${qml_dirs} ${build}/consumer_quick)
  run("run consumer_designer" ${CMAKE_COMMAND} -E env ${offscreen} QT_PLUGIN_PATH=${plugin_dirs}
      ${build}/consumer_designer)
  # Without the paths neither is found: what passed above came from the prefix.
  foreach(program consumer_quick consumer_designer)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QML_IMPORT_PATH --unset=QT_PLUGIN_PATH ${offscreen}
                            ${build}/${program} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(FATAL_ERROR "${program} passed without the installation's paths: it did not test the installation")
    endif()
  endforeach()

elseif(MODE STREQUAL "subdirectory" OR MODE STREQUAL "fetchcontent")
  # Warnings as errors and the sanitizers are asked of Vesket, so that the
  # check sees them on Vesket's own files and their absence on the parent's.
  set(build ${WORK_DIR}/${MODE}-build)
  file(REMOVE_RECURSE ${build})
  run("configure a parent project (${MODE})" ${CMAKE_COMMAND} -S ${consumer_dir}/subproject -B ${build}
      ${generator_args} -DCMAKE_CXX_COMPILER=${CXX} -DVESKET_SOURCE_DIR=${VESKET_SOURCE_DIR} -DVIA=${MODE}
      -DVESKET_WERROR=ON -DVESKET_SANITIZE=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  file(READ ${build}/compile_commands.json commands)
  string(JSON count LENGTH "${commands}")
  math(EXPR last "${count} - 1")
  set(parent_seen FALSE)
  set(vesket_seen FALSE)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    string(JSON command GET "${commands}" ${i} command)
    file(RELATIVE_PATH source ${VESKET_SOURCE_DIR} ${file})
    if(file MATCHES "/subproject/parent\\.cpp$")
      set(parent_seen TRUE)
      foreach(flag -Wall -Wextra -Werror -fsanitize)
        string(FIND "${command}" "${flag}" at)
        if(at GREATER -1)
          message(FATAL_ERROR "${flag} leaked into the parent project's compile command:\n${command}")
        endif()
      endforeach()
    elseif(file MATCHES "/src/vesket/engine/")
      set(vesket_seen TRUE)
      foreach(flag -Wall -Wextra -Werror -fsanitize=address)
        string(FIND "${command}" "${flag}" at)
        if(at EQUAL -1)
          message(FATAL_ERROR "Vesket's own files lack ${flag}:\n${command}")
        endif()
      endforeach()
    elseif(source MATCHES "^(tests|tools|demo|bench)/")
      message(FATAL_ERROR "a subproject build compiles ${file}")
    endif()
  endforeach()
  # Nor does the parent's own installation take Vesket's files along.
  file(GLOB_RECURSE install_scripts ${build}/cmake_install.cmake)
  foreach(script IN LISTS install_scripts)
    file(STRINGS ${script} installs REGEX "libvesket_|/include/vesket|VesketConfig")
    if(installs)
      message(FATAL_ERROR "${script} installs Vesket's files into the parent's prefix:\n${installs}")
    endif()
  endforeach()
  if(NOT parent_seen OR NOT vesket_seen)
    message(FATAL_ERROR "compile_commands.json lacks the parent's file or Vesket's (parent ${parent_seen}, "
                        "Vesket ${vesket_seen})")
  endif()
  message(STATUS "${MODE}: nothing leaked into the parent project")

else()
  message(FATAL_ERROR "check.cmake: unknown MODE ${MODE}")
endif()
