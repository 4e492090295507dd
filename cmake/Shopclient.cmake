# shopclient_library(<name> [DEPS <library>...] [LIBS <link item>...])
# A static library of every .cpp below src/<name>; headers sit beside the sources and are included as
# "<name>/<path>.h" from src/.
function(shopclient_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    # A library whose first sources are still to come.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_LIBS} Threads::Threads)
  if(SHOPCLIENT_UNITY)
    # SHOPCLIENT_LIBRARY_BATCH sources per batch (CMakeLists.txt): each batch parses the library's headers once.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SHOPCLIENT_LIBRARY_BATCH})
  endif()
endfunction()

# shopclient_tests(<library> [LIBS <link item>...] [SECONDS s])
# One test program, test_<library>, of every .cpp in tests/<library>, run by CTest in shards (shopclient_test_shards).
# Tests find their fixtures through SHOPCLIENT_SOURCE_DIR and write pictures below SHOPCLIENT_BINARY_DIR. Both
# expand to calls (support/BuildPaths.h, included first into every test source) answered by one small object
# per build, so no test object carries the checkout's path and the compiler cache shares them across checkouts.
function(shopclient_tests lib)
  cmake_parse_arguments(ARG "" "SECONDS" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  shopclient_build_paths()
  add_executable(test_${lib} ${sources})
  # The test programs are most of what a build compiles, and they run briefly: their own code (the libraries
  # keep the build's flags) compiles with SHOPCLIENT_TEST_FLAGS (CMakeLists.txt).
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    separate_arguments(test_flags UNIX_COMMAND "${SHOPCLIENT_TEST_FLAGS}")
    target_compile_options(test_${lib} PRIVATE ${test_flags})
  endif()
  target_link_libraries(test_${lib} PRIVATE ${lib} ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  # Support shared by the tests of several libraries: "support/TempDir.h" and the like.
  target_include_directories(test_${lib} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(test_${lib} PRIVATE -include support/BuildPaths.h)
  if(SHOPCLIENT_UNITY)
    # Test sources compile in batches too: a test source is mostly the same headers (gtest, the library) and
    # little code of its own, so a batch of eight costs about a fifth of the CPU of eight compilations, one of
    # sixteen about a fifth less than two of eight, and the default of 32 less again (docs/BUILDING.md). A batch is
    # one translation unit: file-local helpers need names of their own file (the anonymous namespace is shared;
    # scripts/check-file-locals names a helper overloaded across sources), and a file-scope `using namespace`
    # reaches the files after it. GCC's -Wsubobject-linkage takes the batched
    # sources for headers and would flag every test fixture holding a helper from an anonymous namespace.
    set_target_properties(test_${lib} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SHOPCLIENT_TEST_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(test_${lib} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_link_libraries(test_${lib} PRIVATE shopclient_build_paths)
  if(SHOPCLIENT_SANITIZE STREQUAL "thread")
    # Races inside uninstrumented system libraries that ThreadSanitizer cannot see ordered (reasons there).
    target_sources(test_${lib} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/TsanOptions.cpp)
    target_compile_definitions(test_${lib} PRIVATE
                               SHOPCLIENT_TSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/cmake/tsan-suppressions.txt")
  endif()
  shopclient_test_shards(test_${lib} SECONDS ${ARG_SECONDS})
endfunction()

# shopclient_test_shards(<program> [SECONDS s]): CTest runs a test program in shards of about ten seconds each
# (s: roughly how long the whole program runs on a quiet machine), each shard a process that runs every Nth test
# (googletest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), named <program>.shard_<i>_of_<n>. One process a test
# spent more time starting (the dynamic loader and the kernel mapping some fifty libraries, about 0.1 s of CPU)
# than most tests take, and CI's two cores spent more on that than on the tests. A shard's output names the
# test that failed; one test alone: <program> --gtest_filter=<Suite>.<Name>.
function(shopclient_test_shards program)
  cmake_parse_arguments(ARG "" "SECONDS" "" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 5)
  endif()
  math(EXPR shards "(${ARG_SECONDS} + 9) / 10")
  math(EXPR cost "${ARG_SECONDS} / ${shards}")
  foreach(index RANGE 1 ${shards})
    math(EXPR gtest_index "${index} - 1")
    set(name ${program}.shard_${index}_of_${shards})
    add_test(NAME ${name} COMMAND ${program} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # COST: CTest starts the long entries first (on a clean clone it has no measured times yet).
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 COST ${cost} ENVIRONMENT
        "SHOPCLIENT_SOURCE_DIR=${CMAKE_SOURCE_DIR};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${gtest_index}")
  endforeach()
endfunction()

# The checkout's and the build's directories, for the tests (support/BuildPaths.h).
function(shopclient_build_paths)
  if(TARGET shopclient_build_paths)
    return()
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/tests/support/BuildPaths.cpp.in ${CMAKE_BINARY_DIR}/BuildPaths.cpp @ONLY)
  add_library(shopclient_build_paths STATIC ${CMAKE_BINARY_DIR}/BuildPaths.cpp)
endfunction()
