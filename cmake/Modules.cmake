# Helpers every module folder uses, so that adding a module never touches a file
# outside its own folder.

include(GoogleTest)

# Adds each direct subfolder of the current folder that holds a CMakeLists.txt.
function(dv_add_subdirectories)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child STREQUAL "tests")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# dv_add_module(<name> KIND <common|kernel|platform|viewer|setup|tool> SOURCES ... [LIBS ...])
# A static library. Kernel modules are also folded into libdrumvane_nb.so; common
# modules into dv_common, which both programs link.
function(dv_add_module name)
  cmake_parse_arguments(M "" "KIND" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/kernel/include)
  target_link_libraries(${name} PUBLIC ${M_LIBS})
  if(M_KIND)
    set_property(GLOBAL APPEND PROPERTY DV_MODULES_${M_KIND} ${name})
  endif()
  if(M_KIND STREQUAL "kernel")
    # The kernel never sees Qt, so it needs no moc pass.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt AND DV_BUILD_TESTS)
    add_subdirectory(tests)
  endif()
endfunction()

# dv_add_test(<name> SOURCES ... LIBS ... [ENV var=value ...] [TIMEOUT s] [LABELS ...] [SERIAL])
# A GoogleTest executable; CTest runs each of its tests as a test of its own (listed from the
# binary when ctest starts, so a failure names the test, not the binary). Labels: `gui` for
# tests that need Qt (widgets or a Qt event loop, in the test or in a program it runs), `sim`
# for tests against the recorder simulator or the built programs, `unit` for the rest;
# LABELS replaces the guess.
# SERIAL: the binary's tests share something fixed (a port, a file) and never run side by side
# with each other. GUI tests run offscreen, audio goes nowhere, and leaks inside system
# libraries we do not own are suppressed under the sanitizers.
function(dv_add_test name)
  if(NOT DV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/kernel/include)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock dv_test_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    dv_guess_test_labels(T_LABELS ${T_LIBS})
  endif()
  if(NOT "gui" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY DV_QT_FREE_TESTS ${name})
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_SERIAL)
    # A lock named after the binary: its tests take turns, other binaries run beside them.
    list(APPEND props RESOURCE_LOCK ${name})
  endif()
  dv_write_test_environment()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    TEST_LIST ${name}_TESTS
    PROPERTIES ${props})
  # Labels and environment are lists, which PROPERTIES above would split: a file read after
  # the binary's list of tests gives them to every test of the binary.
  set(extra ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${extra}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${T_LABELS}]==])\n")
  if(T_ENV)
    file(APPEND ${extra} "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${T_ENV}]==])\n")
  endif()
  file(APPEND ${extra} "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${extra})
endfunction()

# Sets <out> to the labels of a test that links <libs...>.
function(dv_guess_test_labels out)
  set(labels "")
  foreach(lib IN LISTS ARGN)
    # The HTTP device simulator is a Qt event loop on a thread of its own.
    if(lib MATCHES "^Qt6::" OR lib MATCHES "^(viewer|setup)_" OR lib STREQUAL "simulator_devicehttp")
      list(APPEND labels gui)
    endif()
    if(lib MATCHES "^simulator_(recorder|program)$")
      list(APPEND labels sim)
    endif()
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^tools/simulator/")
    list(APPEND labels sim)
  endif()
  list(REMOVE_DUPLICATES labels)
  if(NOT labels)
    set(labels unit)
  endif()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# The environment every test runs in, set in ctest's own process by a file each test folder
# includes: listing a binary's tests runs the binary too, and needs it as much as the tests.
function(dv_write_test_environment)
  set(file ${CMAKE_BINARY_DIR}/dv_test_environment.cmake)
  get_property(written GLOBAL PROPERTY DV_TEST_ENVIRONMENT_WRITTEN)
  if(NOT written)
    file(WRITE ${file}
      "set(ENV{QT_QPA_PLATFORM} offscreen)\n"
      "set(ENV{SDL_AUDIODRIVER} dummy)\n"
      "set(ENV{DV_SOURCE_DIR} [==[${PROJECT_SOURCE_DIR}]==])\n"
      "set(ENV{DV_BINARY_DIR} [==[${CMAKE_BINARY_DIR}]==])\n"
      "if(NOT DEFINED ENV{LSAN_OPTIONS})\n"
      "  set(ENV{LSAN_OPTIONS} [==[suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp]==])\n"
      "endif()\n"
      "if(NOT DEFINED ENV{TSAN_OPTIONS})\n"
      "  set(ENV{TSAN_OPTIONS} [==[halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp]==])\n"
      "endif()\n")
    set_property(GLOBAL PROPERTY DV_TEST_ENVIRONMENT_WRITTEN TRUE)
  endif()
  get_property(included DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(NOT file IN_LIST included)
    # First in the folder, so it comes before the lists of tests.
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${file} ${included})
  endif()
endfunction()

# dv_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark executable under bench/.
function(dv_add_bench name)
  if(NOT DV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/kernel/include)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# dv_add_fuzz(<name> SOURCES ... LIBS ...): a libFuzzer target, built only with clang
# and DV_BUILD_FUZZ. CI runs each for a bounded time (scripts/fuzz.sh).
function(dv_add_fuzz name)
  if(NOT DV_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/kernel/include)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(dv_fuzz_all ${name})
endfunction()
