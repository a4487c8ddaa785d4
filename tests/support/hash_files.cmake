# cmake -DOUTPUT=<file> -P hash_files.cmake FILE...
# Writes the SHA-256 of each FILE to OUTPUT, one a line.
set(text "")
set(after_script FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_script)
    file(SHA256 "${CMAKE_ARGV${i}}" h)
    string(APPEND text "${h}\n")
  elseif(CMAKE_ARGV${i} MATCHES "hash_files\\.cmake$")
    set(after_script TRUE)
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${text}")
