# Flags for the project's own targets. Determinism: no fast-math, no fused multiply-add
# contraction, no -march=native, so a run is bit-identical on every build of one binary.
add_library(voltrix_flags INTERFACE)
target_compile_options(voltrix_flags INTERFACE
  -Wall -Wextra -Werror -ffp-contract=off -fno-fast-math)
# g++ 12's -Wrestrict misfires inside std::string at -O3 (GCC bug 105329), so an optimised
# Release build would fail on correct code; keep the warning, only not as an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(voltrix_flags INTERFACE -Wno-error=restrict)
endif()
if(VOLTRIX_SANITIZE)
  target_compile_options(voltrix_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(voltrix_flags INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(voltrix_flags INTERFACE ${PROJECT_SOURCE_DIR})

# voltrix_library(NAME folder DEPS ...): a static library of every .cpp directly in the folder.
function(voltrix_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC voltrix_flags ${ARG_DEPS})
endfunction()

# voltrix_tests(NAME DEPS ...): one GoogleTest executable of every .cpp in the folder's tests/.
function(voltrix_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE voltrix_flags ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
