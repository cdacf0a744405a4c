# Helpers every module folder uses, so that adding a module never touches a file
# outside its own folder.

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

# dv_add_test(<name> SOURCES ... LIBS ... [ENV var=value ...] [TIMEOUT s] [LABELS ...])
# A GoogleTest executable run by CTest. GUI tests run offscreen, audio goes nowhere,
# and leaks inside system libraries we do not own are suppressed under the sanitizers.
function(dv_add_test name)
  if(NOT DV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/kernel/include)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock dv_test_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;DV_SOURCE_DIR=${PROJECT_SOURCE_DIR};DV_BINARY_DIR=${CMAKE_BINARY_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp;${T_ENV}"
    LABELS "${T_LABELS}")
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
