# Shared build settings and the small functions every folder uses.

add_library(tavro_options INTERFACE)
target_compile_options(tavro_options INTERFACE -Wall -Wextra)
# g++ 12 warns of overlapping copies inside std::string's own inlined code once
# it optimises hard (operator+ and assign of short literals); the copies
# cannot overlap, so that one warning is off for that compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tavro_options INTERFACE -Wno-restrict)
endif()
if(TAVRO_WERROR)
  target_compile_options(tavro_options INTERFACE -Werror)
endif()
# libFuzzer is guided by the coverage of everything a target runs, so every
# library is instrumented; only the fuzz programs link the fuzzer itself.
if(TAVRO_LIBFUZZER)
  target_compile_options(tavro_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(TAVRO_SANITIZE)
  target_compile_options(tavro_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tavro_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# tavro_library(<target> [FOLDERS <subfolders>...] [DEPS <public deps>...] [PRIVATE_DEPS <deps>...])
# One library per folder, made of every .cpp file in it (and in the listed
# subfolders, for layers that live in several folders). Headers are included
# from the repository root ("halvkit/core/result.h").
function(tavro_library target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;PRIVATE_DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TAVRO_LIBRARIES ${target})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(_folder IN LISTS ARG_FOLDERS)
    file(GLOB _more CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/*.cpp")
    list(APPEND _sources ${_more})
  endforeach()
  if(_sources)
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC tavro_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE tavro_options ${ARG_DEPS})
  endif()
endfunction()

# tavro_tests(<target> [FOLDERS <subfolders>...] DEPS <libraries>...)
# One test program per test folder, made of every *_test.cpp in it (and in the
# listed subfolders, mirroring a library's); each GoogleTest case becomes its
# own CTest test.
function(tavro_tests target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(_folder IN LISTS ARG_FOLDERS)
    file(GLOB _more CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/*_test.cpp")
    list(APPEND _sources ${_more})
  endforeach()
  add_executable(${target} ${_sources})
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/test_main.cpp")
  target_link_libraries(${target} PRIVATE tavro_options ${ARG_DEPS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    TAVRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TAVRO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS unit)
endfunction()

# tavro_benchmark(<name> DEPS <libraries>...)  from bench/<name>.cpp
function(tavro_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_DEPS} benchmark::benchmark)
endfunction()

# tavro_tool(<target> [DEPS <libraries>...]): a program made of the .cpp files
# of the current tools/ folder.
function(tavro_tool target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${target} ${_sources})
  target_link_libraries(${target} PRIVATE tavro_options ${ARG_DEPS})
endfunction()

# tavro_fuzz(<name> DEPS <libraries>...)  from fuzz/<name>.cpp, corpus in fuzz/corpus/<name>/.
# With TAVRO_LIBFUZZER (clang) the target is a libFuzzer program; otherwise it
# is a plain program that replays its seed corpus, and CTest runs that replay.
function(tavro_fuzz name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_DEPS})
  if(TAVRO_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    if(NOT TARGET tavro_fuzz_replay)
      add_library(tavro_fuzz_replay OBJECT "${CMAKE_CURRENT_SOURCE_DIR}/replay_main.cpp")
      target_link_libraries(tavro_fuzz_replay PRIVATE tavro_options)
    endif()
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:tavro_fuzz_replay>)
    add_test(NAME fuzz_replay.${name}
      COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:${name}> -DCORPUS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}
        -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/${name} -P "${PROJECT_SOURCE_DIR}/cmake/replay_fuzz_corpus.cmake")
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz)
  endif()
endfunction()

# tavro_embed_files(<target> OUTPUT <source> INCLUDE <header> NAMESPACE <ns>
#                   TABLE <name> COUNT <constant> FILES <name> <path> ...)
# Compiles the files into <target> as a table of EmbeddedFile rows (name, bytes,
# size) that <header> declares; the source is written again whenever a file
# changes.
function(tavro_embed_files target)
  cmake_parse_arguments(ARG "" "OUTPUT;INCLUDE;NAMESPACE;TABLE;COUNT" "FILES" ${ARGN})
  set(_paths "")
  set(_index 1)
  list(LENGTH ARG_FILES _length)
  while(_index LESS _length)
    list(GET ARG_FILES ${_index} _path)
    list(APPEND _paths "${_path}")
    math(EXPR _index "${_index} + 2")
  endwhile()
  string(REPLACE ";" "|" _files "${ARG_FILES}")
  add_custom_command(OUTPUT "${ARG_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${ARG_OUTPUT}" "-DINCLUDE=${ARG_INCLUDE}" "-DNAMESPACE=${ARG_NAMESPACE}"
      "-DTABLE=${ARG_TABLE}" "-DCOUNT=${ARG_COUNT}" "-DFILES=${_files}"
      -P "${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake"
    DEPENDS ${_paths} "${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake"
    COMMENT "Embedding ${ARG_TABLE}"
    VERBATIM)
  target_sources(${target} PRIVATE "${ARG_OUTPUT}")
endfunction()
