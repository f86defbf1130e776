include(GoogleTest)

# kelvo_add_test(<name> [QT] SOURCES <files...> LIBS <targets...> [TIMEOUT <s>])
#
# One test executable per folder. QT tests get the shared main that creates a
# QApplication on the offscreen platform; the others use GoogleTest's own main.
# Tests are listed when CTest runs (PRE_TEST), not at build time, since listing a
# Qt test needs a platform.
function(kelvo_add_test name)
  cmake_parse_arguments(ARG "QT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE kelvo_test_main Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
