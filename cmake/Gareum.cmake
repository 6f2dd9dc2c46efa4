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

# gareum_tests(<dir> <libraries>...): one GoogleTest program per <dir>/*_test.cpp.
function(gareum_tests dir)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    add_executable(${name} ${test})
    target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/core/tests/support)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# gareum_tool(<name> <source dir> <program> [LIBRARIES <libs>...]): library gareum_<name> of every
# .cpp in <source dir> but main.cpp, the program <program> from main.cpp, and one test program per
# tests/*_test.cpp, which finds the program through GAREUM_<NAME>_BINARY.
function(gareum_tool name source_dir program)
  cmake_parse_arguments(PARSE_ARGV 3 tool "" "" "LIBRARIES")
  file(GLOB sources CONFIGURE_DEPENDS ${source_dir}/*.cpp)
  list(REMOVE_ITEM sources ${source_dir}/main.cpp)
  add_library(gareum_${name} STATIC ${sources})
  target_include_directories(gareum_${name} PUBLIC ${source_dir})
  target_link_libraries(gareum_${name} PUBLIC gareum_core ${tool_LIBRARIES})

  add_executable(${program} ${source_dir}/main.cpp)
  target_link_libraries(${program} PRIVATE gareum_${name})

  gareum_tests(${CMAKE_CURRENT_SOURCE_DIR}/tests gareum_${name})
  string(TOUPPER ${name} upper)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(test ${tests})
    get_filename_component(test_name ${test} NAME_WE)
    target_compile_definitions(${test_name} PRIVATE GAREUM_${upper}_BINARY="$<TARGET_FILE:${program}>")
    add_dependencies(${test_name} ${program})
  endforeach()
endfunction()
