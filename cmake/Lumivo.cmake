# lumivo_layer(<name> SOURCES <files...> [DEPS <targets...>] [PKG <pkg-config modules...>])
# One shared library per layer; the program, the tests and the companion
# modules link the layers they need.
function(lumivo_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PKG" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  # Listed for the test that each exported function is defined only once.
  set_property(GLOBAL APPEND PROPERTY LUMIVO_LAYER_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${LUMIVO_WARNINGS})
  # Every symbol a layer uses must come from itself or the layers it names.
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  if(L_DEPS)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  endif()
  if(L_PKG)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${name}_pkgs REQUIRED IMPORTED_TARGET ${L_PKG})
    target_link_libraries(${name} PUBLIC PkgConfig::${name}_pkgs)
  endif()
endfunction()

# lumivo_test(<name> LABEL <label> SOURCES <files...> DEPS <targets...>)
# One test executable per group; every GoogleTest case becomes a ctest test.
function(lumivo_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${LUMIVO_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test names are the test program's own: a parameter's value is not pasted
  # into the name (values without a printer would show as raw bytes).
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${T_LABEL}"
    ENVIRONMENT "LUMIVO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    DISCOVERY_TIMEOUT 60)
endfunction()
