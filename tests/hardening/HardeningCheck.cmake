# Installs the build into an empty prefix and checks every ELF file there:
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -DREADELF=<readelf>
#         -DOBJDUMP=<objdump> -DCOMPILER=<c++> -DFORTIFY=ON|OFF -P HardeningCheck.cmake
# Each missing property is named with its file; all are reported, then it fails.
set(problems "")
macro(missing file what)
  list(APPEND problems "${file}: ${what}")
endmacro()

function(readelf out)
  execute_process(COMMAND ${READELF} -W ${ARGN} RESULT_VARIABLE result
                  OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf ${ARGN} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# True when the ELF object carries the CET mark of both IBT and SHSTK.
function(has_cet_mark out file)
  execute_process(COMMAND ${READELF} -W -n ${file} OUTPUT_VARIABLE notes ERROR_QUIET)
  if(notes MATCHES "x86 feature: [^\n]*IBT" AND notes MATCHES "x86 feature: [^\n]*SHSTK")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The linker marks a file for CET only when every object in it is marked. The
# C library's start files are linked into every executable; when this
# system's lack the mark, no executable can carry it, and the compiler's part
# (an endbr64 at the entry of every function of ours) is what can be checked.
set(startFilesMarked TRUE)
foreach(start Scrt1.o crti.o crtn.o)
  execute_process(COMMAND ${COMPILER} -print-file-name=${start}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  has_cet_mark(marked "${path}")
  if(NOT marked)
    set(startFilesMarked FALSE)
    message(STATUS "${start} (${path}) carries no CET mark: the files are checked for endbr64")
  endif()
endforeach()

# Functions whose first instruction must be endbr64: `main` of an executable,
# the first exported functions of a library (ours: the library hides the rest).
function(check_endbr file isExecutable)
  if(isExecutable)
    readelf(symbols -s ${file})
    string(REGEX MATCHALL "[0-9a-f]+ +[0-9a-fx]+ FUNC +GLOBAL +DEFAULT +[0-9]+ main\n" found
           "${symbols}")
  else()
    readelf(symbols --dyn-syms ${file})
    string(REGEX MATCHALL "[0-9a-f]+ +[0-9a-fx]+ FUNC +GLOBAL +DEFAULT +[0-9]+ [^\n]+\n" found
           "${symbols}")
  endif()
  list(LENGTH found count)
  if(count EQUAL 0)
    set(result "no function symbols to look for endbr64 at (stripped?)" PARENT_SCOPE)
    return()
  endif()
  list(SUBLIST found 0 10 found)
  foreach(line ${found})
    string(REGEX MATCH "^[0-9a-f]+" address "${line}")
    string(REGEX MATCH "[^ \n]+\n$" name "${line}")
    string(STRIP "${name}" name)
    math(EXPR start "0x${address}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR stop "0x${address} + 4" OUTPUT_FORMAT HEXADECIMAL)
    execute_process(COMMAND ${OBJDUMP} -d --start-address=${start} --stop-address=${stop} ${file}
                    OUTPUT_VARIABLE code ERROR_QUIET)
    if(NOT code MATCHES "endbr64")
      set(result "no endbr64 at the entry of ${name} (not built with -fcf-protection)"
          PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(result "" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

# Every ELF file installed, whatever its name; links to one are the same file.
file(GLOB_RECURSE installed LIST_DIRECTORIES false "${PREFIX}/*")
set(elves "")
foreach(file ${installed})
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elves "${file}")
    endif()
  endif()
endforeach()
foreach(expected corvane corvane-setup corvane-help libtessaly.so libtessaly-setup.so)
  if(NOT elves MATCHES "/${expected}[^/;]*(;|$)")
    list(APPEND problems "${expected}: not installed as an ELF file")
  endif()
endforeach()

# printf and its kin, and explicit_bzero, are replaced by their checking forms
# whenever FORTIFY is on at level 2, whatever the compiler knows of the sizes;
# a plain import of one means a part built without it. (memcpy and the like
# stay plain where the sizes are unknown, so they prove nothing.)
set(alwaysChecked printf fprintf vprintf vfprintf sprintf vsprintf snprintf vsnprintf
    dprintf vdprintf wprintf fwprintf swprintf vwprintf vfwprintf vswprintf syslog vsyslog
    explicit_bzero)
set(checkedCalls 0)
foreach(file ${elves})
  string(REPLACE "${PREFIX}/" "" name "${file}")
  readelf(header -h ${file})
  readelf(segments -l ${file})
  readelf(dynamic -d ${file})
  readelf(dynsyms --dyn-syms ${file})
  set(isExecutable FALSE)
  if(segments MATCHES "\n +INTERP ")
    set(isExecutable TRUE)
  endif()

  if(NOT segments MATCHES "\n +GNU_RELRO ")
    missing(${name} "no GNU_RELRO segment (link with -z relro)")
  endif()
  if(NOT dynamic MATCHES "\\(FLAGS\\) +[^\n]*BIND_NOW" AND
     NOT dynamic MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* NOW")
    missing(${name} "no BIND_NOW, RELRO only partial (link with -z now)")
  endif()
  if(NOT header MATCHES "Type: +DYN ")
    missing(${name} "not position-independent (ELF type is not DYN)")
  elseif(isExecutable AND NOT dynamic MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* PIE")
    missing(${name} "not a position-independent executable (no FLAGS_1 PIE)")
  endif()
  # -fstack-protector-strong puts a canary in every function with a local
  # array or a local whose address is taken; each of these files has many
  # (Qt's argc and argv alone, in every main).
  if(NOT dynsyms MATCHES " UND __stack_chk_fail(@|\n)")
    missing(${name} "no __stack_chk_fail: built without -fstack-protector-strong")
  endif()

  has_cet_mark(marked ${file})
  if(NOT marked)
    if(startFilesMarked)
      missing(${name} "no IBT and SHSTK in .note.gnu.property (build with -fcf-protection)")
    else()
      check_endbr(${file} ${isExecutable})
      if(result)
        missing(${name} "${result}")
      endif()
    endif()
  endif()

  if(FORTIFY)
    string(REGEX MATCHALL " UND __[a-z_]+_chk(@|\n)" checks "${dynsyms}")
    list(FILTER checks EXCLUDE REGEX "__stack_chk")
    list(LENGTH checks count)
    math(EXPR checkedCalls "${checkedCalls} + ${count}")
    foreach(call ${alwaysChecked})
      if(dynsyms MATCHES " UND ${call}(@|\n)")
        missing(${name} "calls ${call} unchecked: built without -D_FORTIFY_SOURCE=2")
      endif()
    endforeach()
  endif()
endforeach()
if(FORTIFY AND checkedCalls EQUAL 0)
  list(APPEND problems "no installed file calls a checking (_chk) libc function: no FORTIFY")
endif()

file(REMOVE_RECURSE "${PREFIX}")
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "hardening missing:\n  ${text}")
endif()
set(properties "RELRO, BIND_NOW, PIE, stack protector, CET")
if(FORTIFY)
  string(APPEND properties ", FORTIFY")
endif()
list(JOIN elves "\n  " text)
message(STATUS "hardened (${properties}):\n  ${text}")
