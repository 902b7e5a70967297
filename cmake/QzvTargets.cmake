# Helpers shared by every folder's CMakeLists.

# Warnings on for our own code; generated code is compiled without them.
function(qzv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(QZV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# AddressSanitizer and UndefinedBehaviorSanitizer on the server's code
# (QZV_SANITIZE, or QZV_FUZZ, which also adds libFuzzer's coverage hooks).
# Whatever links the target gets the runtimes.
function(qzv_sanitize target)
  if(NOT QZV_SANITIZE AND NOT QZV_FUZZ_ENABLED)
    return()
  endif()
  set(_checks address,undefined)
  if(QZV_FUZZ_ENABLED)
    set(_checks fuzzer-no-link,address,undefined)
  endif()
  target_compile_options(${target} PRIVATE -fsanitize=${_checks} -fno-omit-frame-pointer)
  target_link_options(${target} PUBLIC -fsanitize=address,undefined)
endfunction()

# jemalloc for the programs that serve or make a rush: glibc's allocator
# took a fifth of the server's CPU with many threads allocating at once.
# Never under the sanitizers, which bring their own.
function(qzv_rush_allocator target)
  if(QZV_SANITIZE OR QZV_FUZZ_ENABLED)
    return()
  endif()
  if(JEMALLOC_FOUND)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
  else()
    message(STATUS "jemalloc not found: ${target} uses glibc's allocator (scripts/setup installs libjemalloc-dev)")
  endif()
endfunction()

# Sources of a folder, picked up as files are added (no list to keep in step).
function(qzv_glob out)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# One test executable per test folder; every TEST() becomes a ctest case.
include(GoogleTest)
function(qzv_test_folder name folder)
  cmake_parse_arguments(T "" "" "LIBS;ENV" ${ARGN})
  file(GLOB _files CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT _files)
    return()
  endif()
  add_executable(${name} ${_files})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  qzv_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${T_ENV}" TIMEOUT 600
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
