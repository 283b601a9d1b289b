# cmake -DFOLDER=dir -DVERSION=x.y.z -DDEB=name.deb -DDATE=seconds
#   -P artifacts.cmake
# Checks what each release artifact in FOLDER holds: its entries, their
# modes, owners and times (each DATE, as UTC), and that each program is
# built for its target and, where this machine can run it, starts.
cmake_policy(VERSION 3.20)
set(failures "")
macro(fail text)
  string(APPEND failures "${text}\n")
endmacro()

function(run)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
    RESULT_VARIABLE status)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

if(NOT DATE MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The artifacts' date is '${DATE}': give -DDATE=seconds")
endif()
# The listings below print times in the zone and the words of the
# environment: UTC and C. DATE as each of them prints it.
set(ENV{TZ} UTC0)
set(ENV{LC_ALL} C)
set(ENV{SOURCE_DATE_EPOCH} ${DATE}) # the time string(TIMESTAMP) gives
string(TIMESTAMP listingtime "%Y-%m-%d %H:%M" UTC)
string(TIMESTAMP ziptime "%Y%m%d\\.%H%M%S" UTC)
string(TIMESTAMP armonth "%b" UTC)
string(TIMESTAMP arday "%d" UTC)
string(REGEX REPLACE "^0" " " arday "${arday}")
string(TIMESTAMP artime "${armonth} ${arday} %H:%M %Y" UTC)

# listing(RESULT COMMAND...): what tar -tv or dpkg-deb -c prints, as
# "mode owner/group name", one entry a line; an entry of another time than
# DATE keeps its size and time.
function(listing result)
  run(${ARGN})
  string(REGEX REPLACE " +[0-9]+ ${listingtime} " " " out "${out}")
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

set(v ${VERSION})
set(work ${FOLDER}/artifacts-check)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# The static tarballs: NAME|file's description|qemu-user program, or none.
set(doc share/doc/trakcut)
foreach(row IN ITEMS
    "x86_64|ELF 64-bit LSB executable, x86-64.*statically linked|"
    "aarch64|ELF 64-bit LSB executable, ARM aarch64.*statically linked|qemu-aarch64"
    "armhf|ELF 32-bit LSB executable, ARM, EABI5.*statically linked|qemu-arm")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 arch)
  list(GET row 1 description)
  list(GET row 2 qemu)
  set(top trakcut-${v}-Linux-${arch})
  set(tarball ${FOLDER}/${top}.tar.gz)
  listing(listing tar --list --verbose --numeric-owner --gzip
    --file ${tarball})
  set(expected "drwxr-xr-x 0/0 ${top}/
drwxr-xr-x 0/0 ${top}/bin/
-rwxr-xr-x 0/0 ${top}/bin/trakcut
drwxr-xr-x 0/0 ${top}/share/
drwxr-xr-x 0/0 ${top}/share/doc/
drwxr-xr-x 0/0 ${top}/${doc}/
-rw-r--r-- 0/0 ${top}/${doc}/LICENSE
-rw-r--r-- 0/0 ${top}/${doc}/changelog.gz
-rw-r--r-- 0/0 ${top}/${doc}/copyright
drwxr-xr-x 0/0 ${top}/share/man/
drwxr-xr-x 0/0 ${top}/share/man/man1/
-rw-r--r-- 0/0 ${top}/share/man/man1/trakcut.1.gz
")
  if(NOT listing STREQUAL expected)
    fail("${top}.tar.gz holds\n${listing}not\n${expected}")
  endif()
  run(tar -xzf ${tarball} -C ${work})
  set(program ${work}/${top}/bin/trakcut)
  run(file -b ${program})
  if(NOT out MATCHES "${description}")
    fail("${top}: bin/trakcut is ${out}")
  endif()
  set(emulator "")
  if(qemu)
    find_program(emulator_${arch} NAMES ${qemu} ${qemu}-static)
    set(emulator ${emulator_${arch}})
    if(NOT emulator)
      message("${top}: not started, no ${qemu} (install qemu-user)")
      continue()
    endif()
  endif()
  run(${emulator} ${program})
  if(NOT status EQUAL 1 OR NOT err STREQUAL "Usage: trakcut dskfile spltfile\n")
    fail("${top}: bin/trakcut with no arguments gave ${status}: ${err}")
  endif()
endforeach()

# The Debian package.
listing(listing dpkg-deb --contents ${FOLDER}/${DEB})
set(expected "drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/trakcut
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/${doc}/
-rw-r--r-- root/root ./usr/${doc}/changelog.gz
-rw-r--r-- root/root ./usr/${doc}/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/trakcut.1.gz
")
if(NOT listing STREQUAL expected)
  fail("${DEB} holds\n${listing}not\n${expected}")
endif()
run(ar tv ${FOLDER}/${DEB})
string(REGEX REPLACE " +[0-9]+ ${artime} " " " members "${out}")
if(NOT members STREQUAL "rw-r--r-- 0/0 debian-binary
rw-r--r-- 0/0 control.tar.gz
rw-r--r-- 0/0 data.tar.gz
")
  fail("${DEB}'s members are\n${members}")
endif()

# The zips: their names in order, and the program's kind.
foreach(row IN ITEMS
    "win64|trakcut-${v}-win64/LICENSE.txt,trakcut-${v}-win64/trakcut.exe,trakcut-${v}-win64/trakcut.txt|trakcut-${v}-win64/trakcut.exe|PE32\\+ executable.* \\(console\\),? x86-64"
    "DOS|LICENSE.TXT,TRAKCUT.COM,TRAKCUT.TXT|TRAKCUT.COM|")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 system)
  list(GET row 1 names)
  list(GET row 2 program)
  list(GET row 3 description)
  set(zip ${FOLDER}/trakcut-${v}-${system}.zip)
  run(unzip -Z1 ${zip})
  string(REPLACE "\n" "," out "${out}")
  if(NOT out STREQUAL "${names},")
    fail("trakcut-${v}-${system}.zip holds ${out} not ${names}")
  endif()
  # Every entry a Unix one of mode 644, or 755 for the program, of DATE.
  run(unzip -Z -T ${zip})
  string(REGEX MATCHALL "\n[^\n]+ defN [^\n]+" entries "${out}")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES
        "^\n(-rw-r--r--|-rwxr-xr-x)  [0-9.]+ unx +[0-9]+ [a-zA-Z]+ defN ${ziptime} ")
      fail("trakcut-${v}-${system}.zip: ${entry}")
    endif()
  endforeach()
  run(unzip -o -q ${zip} -d ${work}/${system})
  set(program ${work}/${system}/${program})
  if(description)
    run(file -b ${program})
    if(NOT out MATCHES "${description}")
      fail("${program} is ${out}")
    endif()
  else()
    # A .COM is a flat binary: all of it must fit in its segment, behind
    # the PSP.
    file(SIZE ${program} size)
    if(size GREATER 65280)
      fail("${program} has ${size} bytes")
    endif()
  endif()
endforeach()

# The page: the module is inside, and nothing is fetched.
file(READ ${FOLDER}/trakcut-${v}.html page)
if(NOT page MATCHES "default-src 'none'" OR NOT page MATCHES "AGFzbQ")
  fail("trakcut-${v}.html lacks its policy or its module")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE ${work})
