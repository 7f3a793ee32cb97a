# Runs at install time: the menu entry names the program where it is installed,
# which only `cmake --install --prefix` knows for sure.
# Expects CORVANE_DESKTOP_TEMPLATE, CORVANE_DESKTOP_WORK, CORVANE_APPLICATIONS_DIR
# (relative to the prefix, or absolute) and CORVANE_PROGRAM_LINK, the program's
# link in bin/ relative to the prefix.
set(program "${CMAKE_INSTALL_PREFIX}/${CORVANE_PROGRAM_LINK}")
set(CORVANE_TRYEXEC "${program}")
# A percent sign would start a field code.
string(REPLACE "%" "%%" program "${program}")
# Inside a quoted Exec argument \ " ` $ are escaped; the file format then
# doubles every backslash once more.
string(REGEX MATCH "[] \t\n\"'\\\\><~|&;$*?#()`[]" needsQuotes "${program}")
if(needsQuotes)
  string(REPLACE "\\" "\\\\" quoted "${program}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(CORVANE_EXEC "\"${quoted}\"")
else()
  set(CORVANE_EXEC "${program}")
endif()
string(REPLACE "\\" "\\\\" CORVANE_TRYEXEC "${CORVANE_TRYEXEC}")
configure_file("${CORVANE_DESKTOP_TEMPLATE}" "${CORVANE_DESKTOP_WORK}/org.orrimoor.corvane.desktop" @ONLY)
set(applications "${CORVANE_APPLICATIONS_DIR}")
if(NOT IS_ABSOLUTE "${applications}")
  set(applications "${CMAKE_INSTALL_PREFIX}/${applications}")
endif()
file(INSTALL "${CORVANE_DESKTOP_WORK}/org.orrimoor.corvane.desktop" DESTINATION "${applications}")
