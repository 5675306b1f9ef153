# Runs the build's check of the release settings on good and bad values and
# expects each bad one to stop with its message. -DCHECK=<the checking script>
set(_key "8b8d23b88c5f85b308ed96468def56c84f0742f2854a453ffb833a1efac53474")
set(_other "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef")

# expect(<keys> <base> <version> <message or "">)
function(expect keys base version message)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DTAVRO_RELEASE_KEYS=${keys}" "-DTAVRO_UPDATE_BASE=${base}"
    "-DTAVRO_VERSION=${version}" -P "${CHECK}"
    RESULT_VARIABLE _result ERROR_VARIABLE _error OUTPUT_QUIET)
  if(message STREQUAL "")
    if(NOT _result EQUAL 0)
      message(SEND_ERROR "keys \"${keys}\", version \"${version}\" were refused: ${_error}")
    endif()
  else()
    # CMake wraps its messages, so blanks are compared as one.
    string(REGEX REPLACE "[ \t\r\n]+" " " _error "${_error}")
    string(FIND "${_error}" "${message}" _at)
    if(_result EQUAL 0 OR _at EQUAL -1)
      message(SEND_ERROR
        "keys \"${keys}\", version \"${version}\": expected a stop with \"${message}\", got ${_result}: ${_error}")
    endif()
  endif()
endfunction()

expect("${_key}" "https://github.com/tavrolan/tavrolan" "0.1.0" "")
expect("  ${_key}\n${_other} " "" "12.345.678901" "")
expect("" "" "0.1.0" "TAVRO_RELEASE_KEYS holds no public key")
expect("${_key}0" "" "0.1.0" "is not a public key of 64 hexadecimal digits")
expect("${_key} abc" "" "0.1.0" "\"abc\" is not a public key of 64 hexadecimal digits")
expect("g${_other}" "" "0.1.0" "is not a public key of 64 hexadecimal digits")
expect("${_key}" "https://example.org/\"x" "0.1.0" "holds a quote, a backslash or a blank")
expect("${_key}" "" "0.1" "the version \"0.1\" is not of the form 1.2.3")
expect("${_key}" "" "v0.1.0" "is not of the form 1.2.3")
expect("${_key}" "" "0.1.0-beta" "is not of the form 1.2.3")
expect("${_key}" "" "1.2.1234567" "has a number of more than 6 digits")
