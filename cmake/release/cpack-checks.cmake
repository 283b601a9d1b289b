# Read by cpack before it packs.

# A Debian package made without dpkg-shlibdeps would have no dependencies,
# and cpack would not say so; without file, which tells it the programs to
# ask about, it would stop with no word of what is missing.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(need "dpkg-shlibdeps|dpkg-dev|find the package's dependencies"
      "file|file|find the programs whose dependencies it lists")
    string(REPLACE "|" ";" need "${need}")
    list(GET need 0 program)
    list(GET need 1 package)
    list(GET need 2 purpose)
    find_program(found_${program} ${program})
    if(NOT found_${program})
      message(FATAL_ERROR
        "cpack -G DEB needs ${program} to ${purpose}: install ${package}")
    endif()
  endforeach()
endif()
# Every time stamp cpack writes, and its strip of a Windows executable,
# takes the source's date.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_TRAKCUT_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TRAKCUT_SOURCE_DATE_EPOCH})
endif()
