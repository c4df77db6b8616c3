# Installs the build into a fresh prefix, then builds and runs the outside consumers against it:
# CMake with the core only, CMake with Glintrail::qt (a widget shown offscreen), the README's Qt
# example as written, and a Makefile with pkg-config. Arguments: BUILD_DIR, SOURCE_DIR, WORK_DIR,
# QT (1 when the Qt library was built).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
endfunction()
run("installing" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

set(consumers core)
if(QT)
  list(APPEND consumers qt example)
endif()
set(example "${SOURCE_DIR}/../../examples/selection_view.cpp")
set(example_args_core "")
set(example_args_qt "")
set(example_args_example "${SOURCE_DIR}/../data/core-30x20.bmp" "${WORK_DIR}/cut.png" --quit)
foreach(consumer ${consumers})
  set(build "${WORK_DIR}/${consumer}")
  run("configuring the ${consumer} consumer" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/${consumer}"
      -B "${build}" "-DCMAKE_PREFIX_PATH=${prefix}" "-DEXAMPLE_SOURCE=${example}")
  run("building the ${consumer} consumer" "${CMAKE_COMMAND}" --build "${build}")
  run("running the ${consumer} consumer" "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
      "${build}/consumer" ${example_args_${consumer}})
endforeach()
if(QT AND NOT EXISTS "${WORK_DIR}/cut.png")
  message(FATAL_ERROR "the guide's example wrote no PNG")
endif()

# A component that is not there is named in the error, with what to do about it.
function(expect_not_found what prefix components says)
  set(dir "${WORK_DIR}/missing-${what}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)\n"
       "project(Missing LANGUAGES CXX)\n"
       "find_package(Glintrail 1.0 REQUIRED COMPONENTS ${components})\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}" -B "${dir}/build"
                          "-DCMAKE_PREFIX_PATH=${prefix}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if(NOT rc OR NOT flat MATCHES "${says}")
    message(FATAL_ERROR "asking for ${what} did not say \"${says}\":\n${out}")
  endif()
endfunction()
expect_not_found(unknown "${prefix}" "qt frobnicate" "has no component 'frobnicate'")
set(noqt "${WORK_DIR}/prefix-without-qt")
file(COPY "${prefix}/" DESTINATION "${noqt}")
file(GLOB qt_targets "${noqt}/*/cmake/Glintrail/GlintrailQtTargets*.cmake"
     "${noqt}/*/*/cmake/Glintrail/GlintrailQtTargets*.cmake")
if(qt_targets)
  file(REMOVE ${qt_targets})
endif()
expect_not_found(qt "${noqt}" "qt" "component 'qt' was not built .* -DGLINTRAIL_BUILD_QT=ON")

# pkg-config files, found where they were installed, point into that prefix.
file(GLOB_RECURSE pc_files "${prefix}/*/glintrail.pc")
list(LENGTH pc_files found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "glintrail.pc not installed")
endif()
file(READ "${pc_files}" pc)
if(NOT pc MATCHES "Description: Tamberlyn Glintrail")
  message(FATAL_ERROR "glintrail.pc lacks the description")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
if(QT AND NOT EXISTS "${pc_dir}/glintrail-qt.pc")
  message(FATAL_ERROR "glintrail-qt.pc not installed")
endif()
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}" "${PKG_CONFIG}"
                        --variable=includedir glintrail
                OUTPUT_VARIABLE includedir OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${includedir}/glintrail/geometry/uGLRoutines.h")
  message(FATAL_ERROR "glintrail.pc points to '${includedir}', not the installed headers")
endif()
get_filename_component(libdir "${pc_dir}" DIRECTORY)
file(COPY "${SOURCE_DIR}/make/Makefile" "${SOURCE_DIR}/core/main.cpp" DESTINATION "${WORK_DIR}/make")
run("building the make consumer" "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}"
    make -s -C "${WORK_DIR}/make" consumer)
run("running the make consumer" "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}"
    "${WORK_DIR}/make/consumer")
run("building the make consumer with an rpath" "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}"
    make -s -C "${WORK_DIR}/make" consumer_rpath)
run("running the make consumer by its rpath" "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH
    "${WORK_DIR}/make/consumer_rpath")
if(QT)
  file(COPY "${example}" "${SOURCE_DIR}/make/Makefile.qt" DESTINATION "${WORK_DIR}/make")
  run("building the make Qt consumer" "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}"
      make -s -C "${WORK_DIR}/make" -f Makefile.qt qt_consumer)
  run("running the make Qt consumer" "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}"
      QT_QPA_PLATFORM=offscreen "${WORK_DIR}/make/qt_consumer"
      "${SOURCE_DIR}/../data/core-30x20.bmp" "${WORK_DIR}/make-cut.png" --quit)
  if(NOT EXISTS "${WORK_DIR}/make-cut.png")
    message(FATAL_ERROR "the Qt example built with pkg-config wrote no PNG")
  endif()
  if(NOT EXISTS "${includedir}/glintrail/widgets/selection_view.h"
     OR EXISTS "${includedir}/glintrail/widgets/selection_view_p.h")
    message(FATAL_ERROR "the widget headers are not installed as they should be")
  endif()
endif()
file(GLOB_RECURSE private_headers "${includedir}/*_p.h")
if(private_headers)
  message(FATAL_ERROR "private headers installed: ${private_headers}")
endif()

# The installed command-line tool finds the installed library by itself.
execute_process(COMMAND "${prefix}/bin/glintrail-trace" "${SOURCE_DIR}/../data/mask-alpha.png"
                RESULT_VARIABLE rc OUTPUT_VARIABLE svg ERROR_VARIABLE err)
if(rc OR NOT svg MATCHES "d=\"M2 2H8V6H2ZM4 3V5H6V3Z\"")
  message(FATAL_ERROR "the installed glintrail-trace failed (${rc}): ${err}${svg}")
endif()
