# Checks of the built program that need no window, run by ctest:
#   cmake -DCHECK=terminal -DPROGRAM=<corvane> -DVERSION=<x.y.z> -P ProgramChecks.cmake
#   cmake -DCHECK=install -DBUILD=<build folder> -DSOURCE=<source folder> -DVERSION=<x.y.z>
#         -DPREFIX=<empty folder> -P ProgramChecks.cmake
#   cmake -DCHECK=manual -DPROGRAM=<program> -DPAGE=<its page.1> -P ProgramChecks.cmake
function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

if(CHECK STREQUAL "terminal")
  # No display at all: a program that opened a window would end with an error here.
  foreach(option --version -v --help -h)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
              QT_QPA_PLATFORM=xcb ${PROGRAM} ${option}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
    if(NOT result EQUAL 0)
      fail("corvane ${option} ended with ${result}: ${err}")
    endif()
    if(NOT err STREQUAL "")
      fail("corvane ${option} wrote to the error output: ${err}")
    endif()
    if(option MATCHES "v")
      if(NOT out STREQUAL "Corvane ${VERSION}\n")
        fail("corvane ${option} printed '${out}'")
      endif()
    elseif(NOT out MATCHES "^Usage: corvane " OR NOT out MATCHES "--version"
           OR NOT out MATCHES "Corvane ${VERSION}")
      fail("corvane ${option} printed '${out}'")
    endif()
  endforeach()

elseif(CHECK STREQUAL "install")
  file(REMOVE_RECURSE "${PREFIX}")
  # A blank in the prefix: the menu entry must still name the program as one word.
  set(prefix "${PREFIX}/Corvane Desk")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    fail("cmake --install failed: ${err}")
  endif()
  # The program folder whole in lib/corvane, nothing of it loose in the prefix.
  foreach(file corvane corvane-help corvane-setup libtessaly.so Help/Corvane.qhc Help/Corvane.qch
               mdb images text)
    if(NOT EXISTS "${prefix}/lib/corvane/${file}")
      fail("not installed: lib/corvane/${file}")
    endif()
    if(EXISTS "${prefix}/${file}")
      fail("installed into the prefix itself: ${file}")
    endif()
  endforeach()
  # bin/ links to the two programs, relative so that the tree moves whole.
  foreach(program corvane corvane-setup)
    set(target "")
    if(IS_SYMLINK "${prefix}/bin/${program}")
      file(READ_SYMLINK "${prefix}/bin/${program}" target)
    endif()
    if(NOT target STREQUAL "../lib/corvane/${program}")
      fail("bin/${program} is not a link to ../lib/corvane/${program}: '${target}'")
    endif()
  endforeach()
  # Started through its link, the set-up lays the database into the program
  # folder, not beside the link.
  execute_process(COMMAND "${prefix}/bin/corvane-setup"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    fail("bin/corvane-setup ended with ${result}: ${out}${err}")
  endif()
  if(NOT EXISTS "${prefix}/lib/corvane/mdb/tessaly.db" OR EXISTS "${prefix}/bin/mdb")
    fail("bin/corvane-setup did not lay the database into lib/corvane/mdb")
  endif()
  foreach(file share/man/man1/corvane.1 share/man/man1/corvane-setup.1
               share/icons/hicolor/scalable/apps/corvane.svg
               share/icons/hicolor/48x48/apps/corvane.png
               share/icons/hicolor/256x256/apps/corvane.png)
    if(NOT EXISTS "${prefix}/${file}")
      fail("not installed: ${file}")
    endif()
  endforeach()
  # The set-up program finds its library beside it in the program folder, not in the
  # build folder; the program loads the component only, never the set-up's.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
                          "${prefix}/lib/corvane/corvane-setup" --version
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "corvane-setup ${VERSION}\n")
    fail("the installed corvane-setup --version ended with ${result}: ${out}${err}")
  endif()
  foreach(program corvane corvane-setup)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ldd
                            "${prefix}/lib/corvane/${program}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE libraries ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      fail("ldd ${program} ended with ${result}: ${err}")
    endif()
    if(NOT libraries MATCHES "libtessaly\\.so\\.[0-9]+ => ${prefix}/lib/corvane/libtessaly\\.so")
      fail("the installed ${program} does not load the prefix's libtessaly.so:\n${libraries}")
    endif()
    set(setupLibrary "libtessaly-setup\\.so\\.[0-9]+ => ${prefix}/lib/corvane/libtessaly-setup\\.so")
    if(program STREQUAL "corvane" AND libraries MATCHES "libtessaly-setup")
      fail("the installed corvane loads the set-up library:\n${libraries}")
    elseif(program STREQUAL "corvane-setup" AND NOT libraries MATCHES "${setupLibrary}")
      fail("the installed corvane-setup does not load the prefix's set-up library:\n"
           "${libraries}")
    endif()
  endforeach()
  set(entry "${prefix}/share/applications/org.orrimoor.corvane.desktop")
  if(NOT EXISTS "${entry}")
    fail("no menu entry in share/applications")
  endif()
  file(STRINGS "${entry}" lines)
  foreach(expected "[Desktop Entry]" "Type=Application" "Name=Corvane" "Icon=corvane"
                   "Terminal=false" "Exec=\"${prefix}/bin/corvane\"" "TryExec=${prefix}/bin/corvane")
    list(FIND lines "${expected}" found)
    if(found EQUAL -1)
      fail("the menu entry lacks '${expected}':\n" "${lines}")
    endif()
  endforeach()
  set(metainfo "${prefix}/share/metainfo/org.orrimoor.corvane.metainfo.xml")
  if(NOT EXISTS "${metainfo}")
    fail("no AppStream metainfo in share/metainfo")
  endif()
  file(READ "${metainfo}" text)
  foreach(expected "<id>org.orrimoor.corvane</id>"
                   "<launchable type=\"desktop-id\">org.orrimoor.corvane.desktop</launchable>"
                   "<content_rating type=\"oars-1.1\"" "<release version=\"${VERSION}\"")
    string(FIND "${text}" "${expected}" found)
    if(found EQUAL -1)
      fail("the metainfo lacks '${expected}'")
    endif()
  endforeach()
  # The screenshot is named by its path in install/desktop, under the base address.
  string(REGEX MATCH "<image[^>]*>https://[^<]*/(screenshots/[^<]*)</image>" image "${text}")
  if(NOT image OR NOT EXISTS "${SOURCE}/install/desktop/${CMAKE_MATCH_1}")
    fail("the metainfo's screenshot '${image}' is not in install/desktop")
  endif()
  # Both validators run, always: a machine without them fails here instead of
  # passing unchecked (tools/install-deps installs them).
  find_program(DESKTOP_VALIDATE desktop-file-validate)
  find_program(APPSTREAMCLI appstreamcli)
  if(NOT DESKTOP_VALIDATE OR NOT APPSTREAMCLI)
    fail("desktop-file-validate and appstreamcli are needed (Debian's desktop-file-utils and "
         "appstream; tools/install-deps installs them)")
  endif()
  execute_process(COMMAND ${DESKTOP_VALIDATE} "${entry}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR out MATCHES "error:")
    fail("desktop-file-validate: ${out}${err}")
  endif()
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net "${metainfo}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    fail("appstreamcli validate: ${out}${err}")
  endif()
  file(REMOVE_RECURSE "${PREFIX}")

elseif(CHECK STREQUAL "manual")
  # Every option that --help lists is described in the manual page.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            QT_QPA_PLATFORM=offscreen ${PROGRAM} --help
    RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE err TIMEOUT 30)
  if(NOT result EQUAL 0)
    fail("${PROGRAM} --help ended with ${result}: ${err}")
  endif()
  file(READ "${PAGE}" page)
  string(REPLACE "\\-" "-" page "${page}")
  string(REPLACE "\n" ";" lines "${help}")
  set(options)
  foreach(line IN LISTS lines)
    # The option column: "  -h, --help     Show ..." or "  --folder <DIR>  ...".
    if(line MATCHES "^  +(-[^ ]*( <[^>]*>)?(, -[^ ]*( <[^>]*>)?)*)  ")
      string(REGEX MATCHALL "--?[A-Za-z?][A-Za-z-]*" names "${CMAKE_MATCH_1}")
      list(APPEND options ${names})
    endif()
  endforeach()
  list(LENGTH options count)
  if(count LESS 2)
    fail("${PROGRAM} --help lists no options:\n${help}")
  endif()
  foreach(option IN LISTS options)
    string(REPLACE "?" "\\?" pattern "${option}")
    if(NOT page MATCHES "(^|[^A-Za-z-])${pattern}([^A-Za-z-]|$)")
      fail("${PAGE} does not describe ${option}, which --help lists")
    endif()
  endforeach()
  find_program(GROFF groff)
  if(GROFF)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
                            ${GROFF} -man -ww -z "${PAGE}"
                    RESULT_VARIABLE result ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT err STREQUAL "")
      fail("groff warns on ${PAGE}: ${err}")
    endif()
  endif()

else()
  fail("unknown CHECK '${CHECK}'")
endif()
