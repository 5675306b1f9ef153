# The release keys and the release address are settings of the build. A key
# that does not decode would leave the program trusting no manifest, and a
# version that does not parse would make every release look newer, so both
# stop configuring instead. Run with -P to check values given with -D.

# tavro_check_release_settings(<keys> <base address> <version>)
function(tavro_check_release_settings keys base version)
  string(REGEX REPLACE "[ \t\r\n]+" ";" _keys "${keys}")
  list(REMOVE_ITEM _keys "")
  if(NOT _keys)
    message(FATAL_ERROR "TAVRO_RELEASE_KEYS holds no public key")
  endif()
  foreach(_key IN LISTS _keys)
    string(LENGTH "${_key}" _length)
    if(NOT _length EQUAL 64 OR NOT _key MATCHES "^[0-9a-fA-F]+$")
      message(FATAL_ERROR
        "TAVRO_RELEASE_KEYS: \"${_key}\" is not a public key of 64 hexadecimal digits")
    endif()
  endforeach()
  if(base MATCHES "[\"\\\\ \t\r\n]")
    message(FATAL_ERROR "TAVRO_UPDATE_BASE: \"${base}\" holds a quote, a backslash or a blank")
  endif()
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "the version \"${version}\" is not of the form 1.2.3")
  endif()
  foreach(_part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    string(LENGTH "${_part}" _length)
    if(_length GREATER 6)
      message(FATAL_ERROR "the version \"${version}\" has a number of more than 6 digits")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tavro_check_release_settings("${TAVRO_RELEASE_KEYS}" "${TAVRO_UPDATE_BASE}" "${TAVRO_VERSION}")
endif()
