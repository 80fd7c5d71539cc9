# korvella_test(<name> SOURCES <files...> [LIBS <targets...>] [SERIAL])
# Builds one GoogleTest executable and registers each of its tests with CTest.
# In the Windows tree the tests run under Wine (the toolchain's emulator) and carry the
# program's manifest, so they see the same code page and common controls as korvella.exe.
include(GoogleTest)

function(korvella_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  set(extra)
  if(WIN32)
    set(extra ${CMAKE_SOURCE_DIR}/resources/test.rc)
  endif()
  add_executable(${name} ${T_SOURCES} ${extra})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  set(props)
  if(T_SERIAL)
    set(props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ${props}
      ENVIRONMENT "KORVELLA_DIST=${KORVELLA_DIST};KORVELLA_TESTDATA=${KORVELLA_TESTDATA};KORVELLA_TOOLS=${CMAKE_BINARY_DIR}/bin")
endfunction()
