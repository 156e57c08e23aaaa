# The documents of the Windows programs, made from the sources in docs/ when CMake configures the
# build (and again whenever a source changes):
#
# - Brackwen.html for Windows: the help document says the Linux things in sections between
#   <!--linux--> and <!--/linux-->, which go, and the Windows things between <!--windows: and
#   :windows-->, which are comments in the source (so that the source is the Linux document as
#   it stands) and become text. Windows text must therefore never hold "-->".
# - README.txt: plain text as Notepad and every Windows editor read it: line ends CRLF, and the
#   UTF-8 byte order mark, without which older versions of Notepad read the file in the system's
#   code page ("DonnÃ©es").

# Writes `content` to `path` unless the file holds it already, so that nothing is rebuilt for an
# unchanged document.
function(brackwen_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

function(brackwen_windows_help input output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
  file(READ "${input}" text)
  set(result "")
  string(FIND "${text}" "<!--linux-->" start)
  while(NOT start EQUAL -1)
    string(SUBSTRING "${text}" 0 ${start} before)
    string(APPEND result "${before}")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "<!--/linux-->" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${input}: a <!--linux--> section without its <!--/linux-->")
    endif()
    math(EXPR end "${end} + 13")  # the length of <!--/linux-->
    string(SUBSTRING "${text}" ${end} -1 text)
    string(FIND "${text}" "<!--linux-->" start)
  endwhile()
  string(APPEND result "${text}")
  string(REPLACE "<!--windows:" "" result "${result}")
  string(REPLACE ":windows-->" "" result "${result}")
  brackwen_write_if_changed("${output}" "${result}")
endfunction()

function(brackwen_windows_text input output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
  file(READ "${input}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 byte_order_mark)
  brackwen_write_if_changed("${output}" "${byte_order_mark}${text}")
endfunction()
