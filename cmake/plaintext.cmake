# cmake -DSOURCE=file -DOUT=file [-DGROFF=groff -DOS=n] [-DCRLF=ON]
#   -P plaintext.cmake
# Writes SOURCE to OUT as plain text: with GROFF, the man page rendered for
# platform OS (0 POSIX, 1 Windows, 2 DOS); with CRLF, with CR LF line ends.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rOS=${OS} ${SOURCE}
    OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff failed on ${SOURCE}: ${status}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
if(CRLF)
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
file(WRITE ${OUT} "${text}")
