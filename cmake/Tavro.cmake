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
# library is instrumented, but for the standard library's loops listed in
# untraced_std.txt, which follow sizes alone; only the fuzz programs link the
# fuzzer itself.
# Its build type's -DNDEBUG is undone: a broken assertion is a finding too.
# The list reaches no dependency file, so the command names a copy of it
# whose name is its contents' hash: a changed list changes every command, and
# ninja and ccache compile everything again.
if(TAVRO_LIBFUZZER)
  file(SHA256 "${CMAKE_CURRENT_LIST_DIR}/untraced_std.txt" _tavro_untraced_hash)
  string(SUBSTRING "${_tavro_untraced_hash}" 0 16 _tavro_untraced_hash)
  set(_tavro_untraced "${CMAKE_BINARY_DIR}/untraced_std-${_tavro_untraced_hash}.txt")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/untraced_std.txt" "${_tavro_untraced}" COPYONLY)
  target_compile_options(tavro_options INTERFACE -fsanitize=fuzzer-no-link -UNDEBUG
    "-fsanitize-coverage-ignorelist=${_tavro_untraced}")
endif()
if(TAVRO_SANITIZE)
  target_compile_options(tavro_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tavro_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
  # The sanitizers' data hold millions of addresses; a position-independent
  # program relocates them all at every start (a test program spent about a
  # second of processor time on it before its first test), while one linked
  # at a fixed address starts with them in place. Every check stays.
  target_link_options(tavro_options INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# Build speed, where it pays: the sanitizer build of the tests and CI, whose
# compiler spends most of its time instrumenting inline code. Other builds
# compile file by file, which also keeps every file's own includes honest.
#
# Unity builds compile a target's .cpp files in batches, so the standard
# library, GoogleTest and our common headers are parsed, and their inline code
# compiled and instrumented, once per batch instead of once per file. A batch
# holds files of one folder only, in name order, so a file joins a batch as it
# stands: its file-local names (anonymous namespaces, static functions,
# file-scope using-directives, macros) must not clash with those of any other
# .cpp file in the same folder.
option(TAVRO_UNITY "Compile libraries and test programs in batches of files" ${TAVRO_SANITIZE})
set(TAVRO_UNITY_BATCH 16 CACHE STRING "Most files in one batch of a unity build")
# Precompiled headers: the standard library (and GoogleTest for the tests),
# parsed once and reused by every target of that kind.
option(TAVRO_PCH "Precompile the standard library's and GoogleTest's headers" ${TAVRO_SANITIZE})
# In the sanitizer build the test, benchmark and corpus replay programs' own
# code compiles without optimisation: g++ then spends a fraction of the time
# on GoogleTest's expanded assertions and the inline code they pull in, and
# every sanitizer check stays. The libraries they drive keep the build's level.
# An empty value compiles them at the build's level too.
set(_tavro_program_optimize "")
if(TAVRO_SANITIZE AND NOT TAVRO_LIBFUZZER)
  set(_tavro_program_optimize "-O0")
endif()
set(TAVRO_PROGRAM_OPTIMIZE "${_tavro_program_optimize}" CACHE STRING
  "Optimisation of the test, benchmark and corpus replay programs' own code")
# UndefinedBehaviorSanitizer's checks cost the programs' own code about a
# third of its compile time at -O0 (those for null and misaligned pointers
# stand before every member access of GoogleTest's expanded assertions, the
# others before every arithmetic step and dynamic type use). What they would
# find there is the test's own arithmetic; the code under test is the
# libraries', which keep every check. The programs and their fixture libraries
# keep only the loads of bools and enums, which catch a library's uninitialised
# field where a test reads it, and all of AddressSanitizer.
set(_tavro_program_checks "")
if(TAVRO_SANITIZE AND NOT TAVRO_LIBFUZZER)
  set(_tavro_program_checks "-fno-sanitize=undefined;-fsanitize=bool,enum")
endif()
set(TAVRO_PROGRAM_CHECKS "${_tavro_program_checks}" CACHE STRING
  "Sanitizer checks of the test, benchmark and corpus replay programs' own code (a list of flags)")
# A build folder configured before keeps the earlier default otherwise.
if(TAVRO_PROGRAM_CHECKS STREQUAL "-fno-sanitize=null,alignment")
  set_property(CACHE TAVRO_PROGRAM_CHECKS PROPERTY VALUE "${_tavro_program_checks}")
endif()
set(_tavro_program_flags ${TAVRO_PROGRAM_OPTIMIZE} ${TAVRO_PROGRAM_CHECKS})
# g++ writes AddressSanitizer's check of each load and store inline, a compare
# and branch to a report block, unless a function holds more accesses than a
# threshold. GoogleTest's expanded assertions at -O0 are thousands of small
# accesses, so the programs' own code takes every check as a call into the
# runtime: the same checks, a test batch a seventh less compile time and an
# eighth less code. The libraries keep the inline checks they run fastest with.
if(TAVRO_SANITIZE AND NOT TAVRO_LIBFUZZER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND _tavro_program_flags "--param=asan-instrumentation-with-call-threshold=0")
endif()
# The programs' flags must come after the sanitizer options above, or those
# turn every check back on (g++ takes the last word on each check); a
# target's own options stand before its libraries' interface options on the
# command line, so they travel in that interface, for the targets marked as
# programs, right behind the sanitizer options.
if(_tavro_program_flags)
  string(REPLACE "," "$<COMMA>" _tavro_program_escaped "${_tavro_program_flags}")
  target_compile_options(tavro_options INTERFACE
    "$<$<BOOL:$<TARGET_PROPERTY:TAVRO_PROGRAM>>:${_tavro_program_escaped}>")
endif()
function(_tavro_program target)
  set_target_properties(${target} PROPERTIES TAVRO_PROGRAM ON)
endfunction()
# lld links the same programs as the default linker in a fraction of the time;
# scripts/bootstrap installs it, and without it the default linker links.
option(TAVRO_FAST_LINKER "Link with lld where the compiler can" ON)
if(TAVRO_FAST_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" TAVRO_HAS_LLD)
  if(TAVRO_HAS_LLD)
    target_link_options(tavro_options INTERFACE -fuse-ld=lld)
  endif()
endif()

# Spreads a folder's files evenly over the fewest batches of at most
# TAVRO_UNITY_BATCH files; files added to the target later stay on their own.
function(_tavro_unity target)
  get_target_property(_sources ${target} SOURCES)
  list(SORT _sources)
  set(_folders "")
  list(FILTER _sources INCLUDE REGEX "^/.*\\.cpp$")
  foreach(_source IN LISTS _sources)
    get_filename_component(_folder "${_source}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${_folder}" _key)
    list(APPEND _folders ${_key})
    list(APPEND _files_${_key} "${_source}")
  endforeach()
  list(REMOVE_DUPLICATES _folders)
  foreach(_key IN LISTS _folders)
    list(LENGTH _files_${_key} _count)
    if(_count LESS 2)
      continue()
    endif()
    math(EXPR _batches "(${_count} + ${TAVRO_UNITY_BATCH} - 1) / ${TAVRO_UNITY_BATCH}")
    set(_index 0)
    foreach(_source IN LISTS _files_${_key})
      math(EXPR _batch "${_index} * ${_batches} / ${_count}")
      get_filename_component(_folder "${_source}" DIRECTORY)
      file(RELATIVE_PATH _name "${PROJECT_SOURCE_DIR}" "${_folder}")
      string(MAKE_C_IDENTIFIER "${_name}" _name)
      set_source_files_properties("${_source}" PROPERTIES UNITY_GROUP "${_name}_${_batch}")
      math(EXPR _index "${_index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Inside a batch every file is an included one, so g++ would take a test
  # fixture in an anonymous namespace for a header's and warn of its linkage.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

function(_tavro_build_speed target kind)
  if(TAVRO_UNITY)
    _tavro_unity(${target})
  endif()
  _tavro_pch(${target} ${kind})
endfunction()

# The precompiled header of a kind of target: libraries, tests (with
# GoogleTest), benchmarks (with Google Benchmark) or fuzz targets, each from
# cmake/pch_<kind>.h. The programs' kinds are compiled at their own level.
function(_tavro_pch target kind)
  if(NOT TAVRO_PCH)
    return()
  endif()
  if(NOT TARGET tavro_pch_${kind})
    # An empty library that only owns the precompiled header; every target of
    # the kind reuses it, so it is compiled once.
    set(_anchor "${PROJECT_BINARY_DIR}/tavro_pch_${kind}.cpp")
    if(NOT EXISTS "${_anchor}")
      file(WRITE "${_anchor}" "// Owns the precompiled header of every ${kind} target.\n")
    endif()
    add_library(tavro_pch_${kind} STATIC "${_anchor}")
    target_link_libraries(tavro_pch_${kind} PRIVATE tavro_options)
    if(kind STREQUAL "tests")
      target_link_libraries(tavro_pch_${kind} PRIVATE GTest::gtest GTest::gmock)
    elseif(kind STREQUAL "bench")
      target_link_libraries(tavro_pch_${kind} PRIVATE benchmark::benchmark)
    endif()
    if(NOT kind STREQUAL "library")
      _tavro_program(tavro_pch_${kind})
    endif()
    # A header is used only with the options it was made with.
    if(kind STREQUAL "fuzz" AND TAVRO_LIBFUZZER)
      target_compile_options(tavro_pch_${kind} PRIVATE -fsanitize=fuzzer)
    endif()
    target_precompile_headers(tavro_pch_${kind} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch_${kind}.h")
  endif()
  target_precompile_headers(${target} REUSE_FROM tavro_pch_${kind})
endfunction()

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
    _tavro_build_speed(${target} library)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE tavro_options ${ARG_DEPS})
  endif()
endfunction()

# tavro_tests(<target> [FOLDERS <subfolders>...] [SHARDS <count>] DEPS <libraries>...)
# One test program per test folder, made of every *_test.cpp in it (and in the
# listed subfolders, mirroring a library's). CTest runs it as SHARDS tests
# (by default one per eight test files), each a process that runs every
# SHARDS-th GoogleTest case (GoogleTest's own sharding), so every case runs
# exactly once. A process per case would start the program some 2,500 times,
# and under the sanitizers a start costs about a second of processor time; a
# single case runs with the program's --gtest_filter.
function(tavro_tests target)
  cmake_parse_arguments(ARG "" "SHARDS" "FOLDERS;DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(_folder IN LISTS ARG_FOLDERS)
    file(GLOB _more CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/*_test.cpp")
    list(APPEND _sources ${_more})
  endforeach()
  add_executable(${target} ${_sources})
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/test_main.cpp")
  target_link_libraries(${target} PRIVATE tavro_options ${ARG_DEPS} GTest::gtest GTest::gmock)
  _tavro_program(${target})
  target_compile_definitions(${target} PRIVATE
    TAVRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TAVRO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  _tavro_build_speed(${target} tests)
  _tavro_test_shards(${target} "${ARG_SHARDS}" ${_sources})
endfunction()

# Adds the CTest tests <target>.<n>of<count>; without a count, one shard per
# eight test files.
function(_tavro_test_shards target shards)
  list(LENGTH ARGN _files)
  if(NOT shards)
    math(EXPR shards "(${_files} + 7) / 8")
  endif()
  # A fresh build directory has no timings for CTest to order by: the shards'
  # share of the files stands in, so the long programs start first and no long
  # shard is left running alone at the end.
  math(EXPR _cost "(${_files} * 100) / ${shards}")
  foreach(_shard RANGE 1 ${shards})
    math(EXPR _index "${_shard} - 1")
    set(_name ${target}.${_shard}of${shards})
    add_test(NAME ${_name} COMMAND ${target} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties(${_name} PROPERTIES
      LABELS unit
      COST ${_cost}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${_index}")
    tavro_shared_sample(${_name})
  endforeach()
endfunction()

# The sample installation is written once per CTest run, by the fixture test
# "sample_installation" (tests/CMakeLists.txt), for every test that reads it:
# each process writing its own cost some two seconds of processor time under
# the sanitizers, over a hundred times.
function(tavro_shared_sample test)
  if(TAVRO_SHARED_SAMPLE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TAVRO_SAMPLE_INSTALLATION=${TAVRO_SHARED_SAMPLE}")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED sample_installation)
  endif()
endfunction()

# tavro_fixtures(<target> SOURCES <files>... DEPS <libraries>...)
# The builders the test programs, benchmarks and fuzz targets share, compiled
# once into a library at the programs' level: inline in their headers, every
# batch that used one compiled it again, with all it instantiates.
function(tavro_fixtures target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TAVRO_LIBRARIES ${target})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC tavro_options ${ARG_DEPS})
  _tavro_program(${target})
  if(TAVRO_UNITY)
    _tavro_unity(${target})
  endif()
  # The fuzz targets' header is the standard library's at the programs' level;
  # the fuzzing build makes it with the fuzzer's options, which these lack.
  if(NOT TAVRO_LIBFUZZER)
    _tavro_pch(${target} fuzz)
  endif()
endfunction()

# Benchmarks are measured in optimised builds and never run under the
# sanitizers; a test build only needs to know that their code still compiles.
# With this option each goes through the compiler's front end alone (every
# front-end diagnostic, no code generated, nothing linked; see
# cmake/syntax_only.sh), which costs a fraction of compiling and linking 40
# instrumented programs.
option(TAVRO_BENCH_CHECK_ONLY "Only check that the benchmarks compile (front end, no programs)" OFF)

# tavro_benchmark(<name> DEPS <libraries>...)  from bench/<name>.cpp
function(tavro_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  target_link_libraries(${name} PRIVATE tavro_options ${ARG_DEPS} benchmark::benchmark)
  _tavro_program(${name})
  _tavro_pch(${name} bench)
endfunction()

# tavro_benchmark_check(<target> SOURCES <files>... DEPS <libraries>...)
# With TAVRO_BENCH_CHECK_ONLY, the benchmarks' sources only go through the
# compiler's front end, in batches like a library's, as the objects of one
# target that nothing links (each program's main renamed, since a batch holds
# several).
function(tavro_benchmark_check target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} OBJECT)
  target_link_libraries(${target} PRIVATE tavro_options ${ARG_DEPS} benchmark::benchmark)
  _tavro_program(${target})
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
    "${CMAKE_COMMAND};-E;env;TAVRO_SYNTAX_ONLY=1;${PROJECT_SOURCE_DIR}/cmake/syntax_only.sh")
  _tavro_pch(${target} bench)
  set(_names "")
  foreach(_source IN LISTS ARG_SOURCES)
    get_filename_component(_name "${_source}" NAME_WE)
    list(APPEND _names ${_name})
  endforeach()
  _tavro_renamed_batches(${target} main tavro_bench_main_ bench_batch "${_names}" "${ARG_SOURCES}")
endfunction()

# tavro_tool(<target> [PROGRAM] [DEPS <libraries>...]): a program made of the
# .cpp files of the current tools/ folder. A PROGRAM is a developer's program
# that no test runs, which drives the libraries as the test programs do: its
# own code compiles at their level (TAVRO_PROGRAM_OPTIMIZE and
# TAVRO_PROGRAM_CHECKS), the libraries keep theirs.
function(tavro_tool target)
  cmake_parse_arguments(ARG "PROGRAM" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${target} ${_sources})
  target_link_libraries(${target} PRIVATE tavro_options ${ARG_DEPS})
  if(ARG_PROGRAM AND _tavro_program_flags)
    _tavro_program(${target})
    if(TAVRO_UNITY)
      _tavro_unity(${target})
    endif()
    # The standard library's header at the programs' level, as the fixtures use.
    _tavro_pch(${target} fuzz)
  else()
    # Compiled at the libraries' level, so their precompiled header fits.
    _tavro_build_speed(${target} library)
  endif()
endfunction()

# tavro_fuzz(<name> DEPS <libraries>...)  from fuzz/<name>.cpp, corpus in fuzz/corpus/<name>/.
# With TAVRO_LIBFUZZER (clang) the target is a libFuzzer program. Otherwise its
# source joins the corpus replay program, tavro_fuzz_replay, and CTest runs that
# program on the target's corpus as fuzz_replay.<name>: every target links the
# libraries once, in one program, instead of once each. A build that only
# checks that clang accepts the sources (TAVRO_SYNTAX_CHECK) reads them as that
# program's, in its batches, with the fuzzer's options.
function(tavro_fuzz name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(_source "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  if(TAVRO_LIBFUZZER AND NOT TAVRO_SYNTAX_CHECK)
    add_executable(${name} "${_source}")
    target_link_libraries(${name} PRIVATE tavro_options ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    _tavro_pch(${name} fuzz)
    return()
  endif()
  if(NOT TARGET tavro_fuzz_replay)
    add_executable(tavro_fuzz_replay "${CMAKE_CURRENT_SOURCE_DIR}/replay_main.cpp")
    target_link_libraries(tavro_fuzz_replay PRIVATE tavro_options)
    _tavro_program(tavro_fuzz_replay)
    if(TAVRO_LIBFUZZER)
      target_compile_options(tavro_fuzz_replay PRIVATE -fsanitize=fuzzer)
    endif()
    _tavro_pch(tavro_fuzz_replay fuzz)
  endif()
  # The sources join the program in tavro_fuzz_replay_table, once all are known.
  target_link_libraries(tavro_fuzz_replay PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TAVRO_FUZZ_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY TAVRO_FUZZ_SOURCES "${_source}")
  add_test(NAME fuzz_replay.${name}
    COMMAND "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:tavro_fuzz_replay> -DTARGET=${name}
      -DCORPUS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/${name}
      -P "${PROJECT_SOURCE_DIR}/cmake/replay_fuzz_corpus.cmake")
  set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz)
endfunction()

# tavro_fuzz_replay_table(): after the last tavro_fuzz, adds the targets'
# sources to the corpus replay program and writes its table of targets by name
# (fuzz/replay_targets.h).
function(tavro_fuzz_replay_table)
  if(NOT TARGET tavro_fuzz_replay)
    return()
  endif()
  get_property(_names GLOBAL PROPERTY TAVRO_FUZZ_TARGETS)
  get_property(_sources GLOBAL PROPERTY TAVRO_FUZZ_SOURCES)
  _tavro_renamed_batches(tavro_fuzz_replay LLVMFuzzerTestOneInput tavro_replay_ replay_batch
    "${_names}" "${_sources}")
  set(_declarations "")
  set(_rows "")
  foreach(_name IN LISTS _names)
    string(MAKE_C_IDENTIFIER "${_name}" _id)
    string(APPEND _declarations "extern \"C\" int tavro_replay_${_id}(const std::uint8_t* data, std::size_t size);\n")
    string(APPEND _rows "    {\"${_name}\", &tavro_replay_${_id}},\n")
  endforeach()
  set(_table "${CMAKE_CURRENT_BINARY_DIR}/replay_targets.cpp")
  # Written only when it changes, so a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT "${_table}" CONTENT "// Written by cmake/Tavro.cmake; do not edit.
#include \"fuzz/replay_targets.h\"

${_declarations}
namespace tavro_fuzz {

namespace {

const ReplayTarget kTargets[] = {
${_rows}};

}  // namespace

std::span<const ReplayTarget> replay_targets() { return kTargets; }

}  // namespace tavro_fuzz
" @ONLY)
  target_sources(tavro_fuzz_replay PRIVATE "${_table}")
endfunction()

# _tavro_renamed_batches(<target> <symbol> <prefix> <stem> <names> <sources>)
# Adds the sources to the target, each with <symbol> (such as a program's entry
# point, which every one of them defines) renamed to <prefix><name>. A unity
# build compiles them in batches of TAVRO_UNITY_BATCH that the build writes as
# <stem>_<n>.cpp, each source included with the name defined around it
# (CMake's own batches leave out files with definitions of their own); so
# their file-local names must not clash either.
function(_tavro_renamed_batches target symbol prefix stem names sources)
  if(NOT TAVRO_UNITY)
    foreach(_name _source IN ZIP_LISTS names sources)
      string(MAKE_C_IDENTIFIER "${_name}" _id)
      target_sources(${target} PRIVATE "${_source}")
      set_source_files_properties("${_source}" TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_DEFINITIONS "${symbol}=${prefix}${_id}")
    endforeach()
    return()
  endif()
  list(LENGTH names _count)
  math(EXPR _batches "(${_count} + ${TAVRO_UNITY_BATCH} - 1) / ${TAVRO_UNITY_BATCH}")
  set(_index 0)
  foreach(_name _source IN ZIP_LISTS names sources)
    math(EXPR _batch "${_index} * ${_batches} / ${_count}")
    string(MAKE_C_IDENTIFIER "${_name}" _id)
    # Function-like, so that only the function is renamed and never a
    # member of that name in a header the source is the first to include.
    string(APPEND _batch_${_batch} "#define ${symbol}(...) ${prefix}${_id}(__VA_ARGS__)
#include \"${_source}\"
#undef ${symbol}
")
    math(EXPR _index "${_index} + 1")
  endforeach()
  math(EXPR _last "${_batches} - 1")
  foreach(_batch RANGE ${_last})
    set(_file "${CMAKE_CURRENT_BINARY_DIR}/${stem}_${_batch}.cpp")
    set(_content "// Written by cmake/Tavro.cmake; do not edit.\n${_batch_${_batch}}")
    # Written only when it changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT "${_file}" CONTENT "${_content}" @ONLY)
    target_sources(${target} PRIVATE "${_file}")
  endforeach()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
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
