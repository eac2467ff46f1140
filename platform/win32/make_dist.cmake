# Packs the program for the halls: Melodane.exe, README.txt and libmpg123's licence in one .zip.
# The texts are written as Notepad on Windows 7 shows them: UTF-8 with a BOM, CRLF line ends.
#   cmake -DPROGRAM=... -DREADME=... -DVERSION=... -DMPG123_COPYING=... -DMPG123_VERSION=...
#         -DSTAGE=folder -DZIP=file -P make_dist.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY_FILE ${PROGRAM} ${STAGE}/Melodane.exe)
file(READ ${README} text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${STAGE}/README.txt "${bom}${text}")
# libmpg123 is linked in under the LGPL 2.1: its licence, and where its source is.
file(READ ${MPG123_COPYING} copying)
set(copying "Melodane.exe contains libmpg123 ${MPG123_VERSION}, under the GNU Lesser General \
Public License 2.1 below. Its source is Debian's mpg123 source package, version \
${MPG123_VERSION} (apt-get source mpg123=${MPG123_VERSION}, or \
mpg123_${MPG123_VERSION}.dsc and its tarballs from the Debian archive), built with ./configure --host=x86_64-w64-mingw32 --disable-shared \
--enable-static.\n\n${copying}")
string(REPLACE "\r\n" "\n" copying "${copying}")
string(REPLACE "\n" "\r\n" copying "${copying}")
file(WRITE ${STAGE}/libmpg123-LICENSE.txt "${bom}${copying}")
# Only this version's package is left there.
get_filename_component(folder ${ZIP} DIRECTORY)
file(GLOB packages ${folder}/Melodane-*-win64.zip)
if(packages)
    file(REMOVE ${packages})
endif()
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip Melodane.exe README.txt
                        libmpg123-LICENSE.txt
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write ${ZIP}")
endif()
