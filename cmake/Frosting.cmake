# frosting_library(name SOURCES... DEPS...): one library per folder, headers included from the repo root.
function(frosting_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# frosting_test(name SOURCES... DEPS... [ONE_PROCESS suite...]): one GoogleTest binary, registered with CTest
# test by test. A suite named in ONE_PROCESS runs as a single CTest test instead, so that an expensive
# SetUpTestSuite (baking all the content) is paid once rather than once per test.
function(frosting_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ONE_PROCESS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  set(environment "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
  set(filter "")
  foreach(suite IN LISTS ARG_ONE_PROCESS)
    list(APPEND filter "${suite}.*")
    add_test(NAME ${suite} COMMAND ${name} --gtest_filter=${suite}.*)
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "${environment}")
  endforeach()
  set(discover_filter "")
  if(filter)
    list(JOIN filter ":" filter)
    set(discover_filter TEST_FILTER "-${filter}")
  endif()
  include(GoogleTest)
  string(REPLACE ";" "\\;" discovered_environment "${environment}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 ${discover_filter}
    PROPERTIES ENVIRONMENT "${discovered_environment}")
endfunction()
