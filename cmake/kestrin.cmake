# Shared compile settings for every target of the project.
add_library(kestrin_options INTERFACE)
target_compile_options(kestrin_options INTERFACE -Wall -Wextra -Wpedantic)
if(KESTRIN_WERROR)
  target_compile_options(kestrin_options INTERFACE -Werror)
endif()
if(KESTRIN_SANITIZE)
  target_compile_options(kestrin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Line tables are all a sanitizer report needs; full debug info made every test binary
  # half a gigabyte and filled the disk of a parallel build.
  target_compile_options(kestrin_options INTERFACE -g1)
  target_link_options(kestrin_options INTERFACE -fsanitize=address,undefined)
endif()

# kestrin_module(NAME SOURCES... [DEPS ...]) declares one static library of the project.
# Classes register themselves from static initialisers, so modules are linked whole
# (see kestrin_link_modules).
function(kestrin_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT M_SOURCES)
    # A module whose sources are still to come: keep the target so dependents link.
    set(M_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${M_SOURCES} "// no sources yet\n")
  endif()
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC kestrin_options ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY KESTRIN_MODULES ${name})
endfunction()

# Links the given modules into an executable keeping every object file, so that the
# static class registrations inside them run.
function(kestrin_link_modules target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE ${lib})
    # One option per library: CMake drops repeated identical options.
    target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:${lib}>,--no-whole-archive")
  endforeach()
endfunction()

# kestrin_test(NAME SOURCES... MODULES ...) adds one GoogleTest executable run by CTest.
# DISCOVER_PROPERTIES are test properties given to every test found in the program.
function(kestrin_test name)
  cmake_parse_arguments(T "" "" "SOURCES;MODULES;LIBS;DISCOVER_PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kestrin_options GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  kestrin_link_modules(${name} ${T_MODULES})
  target_compile_definitions(${name} PRIVATE
    KESTRIN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
    KESTRIN_TEST_GEN_DIR="${KESTRIN_GEN_DIR}"
    KESTRIN_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    KESTRIN_TEST_ROM="${CMAKE_BINARY_DIR}/kestrin-classic.nes")
  # Tests read the generated packaged tree.
  if(TARGET content)
    add_dependencies(${name} content)
  endif()
  if(T_DISCOVER_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_DISCOVER_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# kestrin_bench(NAME SOURCES... MODULES ...) adds one Google Benchmark program (not run by CTest).
function(kestrin_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;MODULES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE kestrin_options benchmark::benchmark ${B_LIBS})
  kestrin_link_modules(${name} ${B_MODULES})
endfunction()

# Includes every CMakeLists.txt found one level below DIR, in name order.
macro(kestrin_add_subdirs dir)
  file(GLOB _kestrin_children RELATIVE ${dir} ${dir}/*/CMakeLists.txt)
  list(SORT _kestrin_children)
  foreach(_child ${_kestrin_children})
    get_filename_component(_child_dir ${_child} DIRECTORY)
    add_subdirectory(${dir}/${_child_dir})
  endforeach()
endmacro()
