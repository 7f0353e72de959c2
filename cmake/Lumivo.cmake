# lumivo_layer(<name> [UNITY] SOURCES <files...> [DEPS <targets...>] [PKG <pkg-config modules...>]
#              [NO_UNITY <files...>])
# One shared library per layer; the program, the tests and the companion
# modules link the layers they need. UNITY compiles the layer's sources in
# batches (each batch one compiler run: the shared headers are parsed once
# per batch, about half the processor time of a cold build of the layer);
# NO_UNITY names the files that cannot share a batch (names of their own in
# an anonymous namespace that another file of the layer also uses).
function(lumivo_layer name)
  cmake_parse_arguments(L "UNITY" "" "SOURCES;DEPS;PKG;NO_UNITY" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  if(L_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(L_NO_UNITY)
      set_source_files_properties(${L_NO_UNITY} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  # Listed for the test that each exported function is defined only once.
  set_property(GLOBAL APPEND PROPERTY LUMIVO_LAYER_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${LUMIVO_WARNINGS})
  # Every symbol a layer uses must come from itself or the layers it names.
  # A layer's calls to its own functions are bound when it is linked, and its
  # relative relocations packed: every process (each test is one) starts
  # with about a third fewer symbol look-ups and resolves no call into its
  # own layer lazily. No layer replaces another's function by defining it
  # again (the test that each function is defined once holds to that).
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic-functions -Wl,-z,pack-relative-relocs)
  if(L_DEPS)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  endif()
  if(L_PKG)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${name}_pkgs REQUIRED IMPORTED_TARGET ${L_PKG})
    target_link_libraries(${name} PUBLIC PkgConfig::${name}_pkgs)
  endif()
endfunction()

# lumivo_lazy_library(<target> <NAME> <library file>): <target> calls the
# library through forwarders that open it on first use
# (platform/rtl/LazyLibrary.h) instead of linking it; the name the loader
# knows it by (its soname, the binary interface the headers describe)
# reaches the code as LUMIVO_<NAME>_SONAME.
function(lumivo_lazy_library target name file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed OR NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "No soname in ${file}")
  endif()
  target_compile_definitions(${target} PRIVATE LUMIVO_${name}_SONAME="${CMAKE_MATCH_1}")
endfunction()

# lumivo_test(<name> LABEL <label> [COST <seconds>] SOURCES <files...> DEPS <targets...>)
# One test executable per group; every GoogleTest case becomes a ctest test.
# A source that several test programs list (the support files, see
# LUMIVO_SHARED_TEST_SOURCES) is compiled once, into a static library of its
# own that each of them links. A program keeps only the shared libraries it
# calls into (--as-needed), so that a test process maps no more than it uses.
function(lumivo_test name)
  cmake_parse_arguments(T "" "LABEL;COST" "SOURCES;DEPS" ${ARGN})
  get_property(shared GLOBAL PROPERTY LUMIVO_SHARED_TEST_SOURCES)
  set(own "")
  set(support "")
  foreach(source IN LISTS T_SOURCES)
    if(source IN_LIST shared)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${source})
      string(MAKE_C_IDENTIFIER "testsupport_${relative}" library)
      if(NOT TARGET ${library})
        # The first program's dependencies serve every program that lists it.
        add_library(${library} STATIC ${source})
        target_compile_options(${library} PRIVATE ${LUMIVO_WARNINGS} ${LUMIVO_TEST_CODE_OPTIONS})
        target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
        target_link_libraries(${library} PUBLIC ${T_DEPS} GTest::gtest GTest::gmock)
      endif()
      list(APPEND support ${library})
    else()
      list(APPEND own ${source})
    endif()
  endforeach()
  add_executable(${name} ${own})
  get_property(pch GLOBAL PROPERTY LUMIVO_TEST_PCH)
  if(pch)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
  target_compile_options(${name} PRIVATE ${LUMIVO_WARNINGS} ${LUMIVO_TEST_CODE_OPTIONS})
  if(NOT T_DEPS)
    # As the precompiled header was made (the libraries bring it otherwise).
    target_compile_options(${name} PRIVATE -pthread)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_options(${name} PRIVATE -Wl,--as-needed)
  if(support)
    # Support files call one another: the linker looks through them as a group.
    string(REPLACE ";" "," group "${support}")
    set(support "$<LINK_GROUP:RESCAN,${group}>")
  endif()
  # lumivo_test_main: each run in a home and a temporary folder of its own
  # (tests/TestMain.cpp).
  target_link_libraries(${name} PRIVATE ${support} ${T_DEPS} lumivo_test_main GTest::gtest GTest::gmock)
  # Test names are the test program's own: a parameter's value is not pasted
  # into the name (values without a printer would show as raw bytes).
  # COST: about the seconds the program's longest tests take. ctest starts
  # the costliest first; without it a fresh build folder (no times of an
  # earlier run yet) would start them in the order they are listed, and the
  # run would end waiting on a few long tests started last.
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${T_LABEL}" COST ${T_COST}
    ENVIRONMENT "LUMIVO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    # Fixture files made once per build (tests/FixtureCache.h).
    ENVIRONMENT_MODIFICATION "LUMIVO_TEST_CACHE=set:${PROJECT_BINARY_DIR}/tests/fixture-cache"
    DISCOVERY_TIMEOUT 60)
endfunction()
