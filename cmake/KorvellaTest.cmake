# korvella_test(<name> SOURCES <files...> [LIBS <targets...>] [SERIAL] [PROPERTIES <name value...>])
# Builds one GoogleTest executable and registers each of its tests with CTest (PROPERTIES: further
# test properties of each, e.g. FIXTURES_REQUIRED).
# Every test runs through cmake/run-test, which lets a GoogleTest skip count as a skip only when
# the program ended cleanly. In the Windows tree the tests run under Wine and carry the
# program's manifest, so they see the same code page and common controls as korvella.exe.
include(GoogleTest)
set(KORVELLA_TEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-test)

function(korvella_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  set(extra)
  if(WIN32)
    set(extra ${CMAKE_SOURCE_DIR}/resources/test.rc)
  endif()
  add_executable(${name} ${T_SOURCES} ${extra})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  # Test discovery and every test start the program through the target's emulator.
  set(runner ${KORVELLA_TEST_RUNNER})
  if(WIN32)
    # The folders reach the Windows-side tests through the emulator's command line: test
    # discovery splits a list-valued ENVIRONMENT property, so only its first entry would arrive.
    set(runner "env;KORVELLA_DIST=${KORVELLA_DIST};KORVELLA_TESTDATA=${KORVELLA_TESTDATA};KORVELLA_TOOLS=${CMAKE_BINARY_DIR}/bin;${runner};wine")
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
  set(props ${T_PROPERTIES})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ${props})
endfunction()

# korvella_fuzz(<name> SOURCES <files...> [LIBS <targets...>] CORPUS <dir> RUNS <n> [ARGS <flags...>])
# Builds a libFuzzer target and registers one CTest test that runs it over the seed corpus and
# then for RUNS inputs in all (ARGS: further libFuzzer flags). Native tree with clang and
# KORVELLA_FUZZ only; elsewhere nothing.
# SOURCES hold the fuzz entry point and the code under test: both are compiled here with
# libFuzzer's coverage hooks (its guide) and at -O1 (unoptimised code under the sanitizers
# and the hooks runs several times slower); LIBS are linked as they are.
# The seed corpus in the source tree is only read: inputs the fuzzer finds and crash
# reproducers go to the build tree.
function(korvella_fuzz name)
  if(WIN32 OR NOT KORVELLA_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;RUNS" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer -O1)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${found})
  add_test(NAME ${name}
    COMMAND ${name} -runs=${F_RUNS} -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
            ${F_ARGS} ${found} ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# korvella_test_provides(<test> <fixture>)
# Makes one discovered GoogleTest case (e.g. Suite.Case) a setup of a CTest fixture, so that a
# test that reads what that case wrote can require it: the reader then runs only after the case
# passed, and never checks a previous run's files. Call it after the korvella_test that holds the
# case: the properties are set when CTest has discovered the cases, by an include file that runs
# after the discovery's own.
function(korvella_test_provides test fixture)
  string(MAKE_C_IDENTIFIER "${test}" id)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/provides_${id}.cmake)
  file(WRITE ${file} "set_tests_properties([==[${test}]==] PROPERTIES FIXTURES_SETUP ${fixture})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
