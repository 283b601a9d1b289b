# What an install puts where: on Windows and DOS a zip's flat folder, else
# the usual tree with the man page and the Debian package's documents.

include(GNUInstallDirs)
# Directories the install makes are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32 OR TRAKCUT_DOS)
  # A zip: the program, a plain-text manual of the platform's own, and the
  # license, side by side. DOS names are 8.3 and its text has CR LF line ends.
  install(TARGETS trakcut RUNTIME DESTINATION .)
  if(WIN32)
    set(os 1)
    set(manual ${CMAKE_BINARY_DIR}/trakcut.txt)
    set(license ${CMAKE_BINARY_DIR}/LICENSE.txt)
  else()
    set(os 2)
    set(manual ${CMAKE_BINARY_DIR}/TRAKCUT.TXT)
    set(license ${CMAKE_BINARY_DIR}/LICENSE.TXT)
  endif()
  find_program(TRAKCUT_GROFF groff REQUIRED)
  add_custom_command(OUTPUT ${manual} ${license}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${TRAKCUT_GROFF} -DOS=${os} -DCRLF=ON
      -DSOURCE=${CMAKE_SOURCE_DIR}/doc/trakcut.1 -DOUT=${manual}
      -P ${CMAKE_SOURCE_DIR}/cmake/plaintext.cmake
    COMMAND ${CMAKE_COMMAND} -DCRLF=ON -DSOURCE=${CMAKE_SOURCE_DIR}/LICENSE
      -DOUT=${license} -P ${CMAKE_SOURCE_DIR}/cmake/plaintext.cmake
    DEPENDS doc/trakcut.1 LICENSE cmake/plaintext.cmake VERBATIM)
  add_custom_target(manual ALL DEPENDS ${manual} ${license})
  install(FILES ${manual} ${license} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  if(TRAKCUT_DOS)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF) # its name would not be 8.3
  endif()
else()
  # Before the files go in, the folders the install is about to make are
  # added to install_folders.txt in the build folder, beside cmake's
  # install_manifest.txt, so that an uninstall can remove them again, where
  # empty (the README's line). Folders that are gone are dropped from it;
  # cpack's staging installs are not recorded.
  set(folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DOCDIR})
  install(CODE "set(folders \"${folders}\")
    set(record \"${CMAKE_BINARY_DIR}/install_folders.txt\")")
  install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "" AND
        NOT CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
      set(made "")
      if(EXISTS "${record}")
        file(STRINGS "${record}" recorded)
        foreach(folder IN LISTS recorded)
          if(IS_DIRECTORY "${folder}")
            list(APPEND made "${folder}")
          endif()
        endforeach()
      endif()
      foreach(folder IN LISTS folders)
        if(NOT IS_ABSOLUTE "${folder}")
          set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
        endif()
        get_filename_component(folder "${folder}" ABSOLUTE)
        while(NOT IS_DIRECTORY "${folder}")
          list(APPEND made "${folder}")
          get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
      endforeach()
      list(REMOVE_DUPLICATES made)
      list(SORT made)
      list(JOIN made "\n" text)
      if(made)
        string(APPEND text "\n")
      endif()
      file(WRITE "${record}" "${text}")
    endif()
  ]])
  install(TARGETS trakcut RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Man pages and changelogs go in gzipped, without a time stamp.
  find_program(TRAKCUT_GZIP gzip REQUIRED)
  set(docdir ${CMAKE_BINARY_DIR}/doc)
  configure_file(pkg/changelog.in ${docdir}/changelog @ONLY)
  add_custom_command(OUTPUT ${docdir}/trakcut.1.gz ${docdir}/changelog.gz
    COMMAND ${TRAKCUT_GZIP} -n -9 -c ${CMAKE_SOURCE_DIR}/doc/trakcut.1
      > ${docdir}/trakcut.1.gz
    COMMAND ${TRAKCUT_GZIP} -n -9 -c ${docdir}/changelog
      > ${docdir}/changelog.gz
    DEPENDS doc/trakcut.1 ${docdir}/changelog VERBATIM)
  add_custom_target(compressed ALL
    DEPENDS ${docdir}/trakcut.1.gz ${docdir}/changelog.gz)
  install(FILES ${docdir}/trakcut.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES pkg/copyright ${docdir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(TRAKCUT_STATIC)
    # The standalone tarball carries the license as it stands; the Debian
    # package has it in its copyright file.
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()
