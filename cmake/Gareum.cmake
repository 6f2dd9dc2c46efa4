# Helpers shared by every part of the build.

# gareum_embed(<target> <file>...): compiles each file into <target> as a read-only
# byte array. A file data/foo-bar.tsv.gz becomes the symbols gareum_embed_foo_bar_tsv_gz
# and gareum_embed_foo_bar_tsv_gz_end; GAREUM_EMBEDDED(foo_bar_tsv_gz) reaches it.
function(gareum_embed target)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} id)
    set(asm ${CMAKE_CURRENT_BINARY_DIR}/embed/${id}.S)
    file(WRITE ${asm}.in
"    .section .rodata.gareum_${id},\"a\"
    .global gareum_embed_${id}
    .global gareum_embed_${id}_end
    .balign 16
gareum_embed_${id}:
    .incbin \"${file}\"
gareum_embed_${id}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
    configure_file(${asm}.in ${asm} COPYONLY)
    set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
    target_sources(${target} PRIVATE ${asm})
  endforeach()
endfunction()

# gareum_tests(<program> <dir> [SEPARATE <test>...] LIBRARIES <libraries>...): one GoogleTest program
# <program> of every <dir>/*_test.cpp, so that a folder's tests cost one link; a file named under
# SEPARATE (without .cpp) becomes a program of its own, for link options that must not reach the others.
# A program's sources are compiled in the object library <program>_objects, which waits for nothing but
# what its headers need: what a program needs only to run (the bundle, a tool) is a dependency of the
# program, so that its link waits for it and its compiles do not. Compile definitions and libraries whose
# headers the tests include go on <program>_objects. The tests are listed when ctest runs, not after each
# link. GAREUM_TEST_PROGRAMS names every program made, for the caller's own definitions and dependencies.
function(gareum_tests program dir)
  cmake_parse_arguments(PARSE_ARGV 2 tests "" "" "SEPARATE;LIBRARIES")
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  set(programs)
  set(shared)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    if(name IN_LIST tests_SEPARATE)
      set(${name}_sources ${source})
      list(APPEND programs ${name})
    else()
      list(APPEND shared ${source})
    endif()
  endforeach()
  if(shared)
    set(${program}_sources ${shared})
    list(APPEND programs ${program})
  endif()
  foreach(target ${programs})
    add_library(${target}_objects OBJECT ${${target}_sources})
    target_link_libraries(${target}_objects PUBLIC ${tests_LIBRARIES} GTest::gmock GTest::gtest_main)
    target_include_directories(${target}_objects PUBLIC ${PROJECT_SOURCE_DIR}/core/tests/support)
    # Test code is glue around what it tests: optimising it for speed costs more compile than it saves.
    target_compile_options(${target}_objects PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
    # Most of a test file's compile is the headers and the inline code they bring, the same in every file:
    # eight files compiled as one pay it once. So a name at file scope (an anonymous namespace's) must not
    # repeat another test file's of the folder; a file whose helpers would, keeps them in a namespace
    # named after the file.
    set_target_properties(${target}_objects PROPERTIES UNITY_BUILD ${GAREUM_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
    add_executable(${target})
    target_link_libraries(${target} PRIVATE ${target}_objects ${tests_LIBRARIES})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
  set(GAREUM_TEST_PROGRAMS ${programs} PARENT_SCOPE)
endfunction()

# gareum_tool(<name> <source dir> <program> [LIBRARIES <libs>...]): library gareum_<name> of every
# .cpp in <source dir> but main.cpp, the program <program> from main.cpp, and the test program
# <name>_tests of tests/*_test.cpp, which finds the program through GAREUM_<NAME>_BINARY.
function(gareum_tool name source_dir program)
  cmake_parse_arguments(PARSE_ARGV 3 tool "" "" "LIBRARIES")
  file(GLOB sources CONFIGURE_DEPENDS ${source_dir}/*.cpp)
  list(REMOVE_ITEM sources ${source_dir}/main.cpp)
  add_library(gareum_${name} STATIC ${sources})
  target_include_directories(gareum_${name} PUBLIC ${source_dir})
  target_link_libraries(gareum_${name} PUBLIC gareum_core ${tool_LIBRARIES})

  add_executable(${program} ${source_dir}/main.cpp)
  target_link_libraries(${program} PRIVATE gareum_${name})

  gareum_tests(${name}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests LIBRARIES gareum_${name})
  string(TOUPPER ${name} upper)
  foreach(test ${GAREUM_TEST_PROGRAMS})
    target_compile_definitions(${test}_objects PRIVATE GAREUM_${upper}_BINARY="$<TARGET_FILE:${program}>")
    add_dependencies(${test} ${program})
  endforeach()
endfunction()
