# Packs the program for the halls: Melodane.exe, README.txt and the licences (LICENSE.txt, the
# program's GPL-3.0; LGPL-2.1.txt, libmpg123's, and libmpg123-LICENSE.txt, which says where its
# source is and which Debian patches it carries) in one .zip. The texts are written as Notepad
# on Windows 7 shows them: CRLF line ends, the read-me UTF-8 with a BOM. The zip's bytes depend
# on its files alone (write_zip.py), dated EPOCH.
#   cmake -DPROGRAM=... -DREADME=... -DLICENSE=... -DLGPL=... -DVERSION=... -DMPG123_COPYING=...
#         -DMPG123_VERSION=... -DMPG123_PATCHES=a,b -DSOURCE_ARCHIVE=name -DEPOCH=seconds
#         -DPYTHON=... -DSTAGE=folder -DZIP=file -P make_dist.cmake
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
foreach(pair "${LICENSE}|LICENSE.txt" "${LGPL}|LGPL-2.1.txt")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${STAGE}/${name} "${text}")
endforeach()
# libmpg123 is linked in under the LGPL 2.1: its licence, where its source is, and what was
# changed in it.
file(READ ${MPG123_COPYING} copying)
# The list comes comma-separated, as a command line keeps it whole.
string(REPLACE "," ";" MPG123_PATCHES "${MPG123_PATCHES}")
if(MPG123_PATCHES)
    list(JOIN MPG123_PATCHES "\n  " patches)
    set(patches "Debian's patches of the package, applied in this order \
(debian/patches/series):\n  ${patches}\n")
else()
    set(patches "No Debian patch is applied.\n")
endif()
set(copying "Melodane.exe contains libmpg123 ${MPG123_VERSION}, under the GNU Lesser General \
Public License 2.1 below. Its source is Debian's mpg123 source package, version \
${MPG123_VERSION}: mpg123_${MPG123_VERSION}.dsc and its tarballs, in ${SOURCE_ARCHIVE} \
(third_party/mpg123) beside this zip, or from the Debian archive (apt-get source \
mpg123=${MPG123_VERSION}). The upstream tarball is patched as Debian patches it, then built \
with ./configure --host=x86_64-w64-mingw32 --disable-shared --enable-static.\n${patches}\
README.txt says how to build Melodane.exe with another libmpg123.\n\n${copying}")
string(REPLACE "\r\n" "\n" copying "${copying}")
string(REPLACE "\n" "\r\n" copying "${copying}")
file(WRITE ${STAGE}/libmpg123-LICENSE.txt "${bom}${copying}")
# libebur128, which measures the songs' loudness, is linked in under its MIT licence, whose
# notice goes with every copy.
file(READ ${EBUR128_COPYING} copying)
file(STRINGS ${EBUR128_VERSION_FILE} ebur128_version LIMIT_COUNT 1)
set(copying "Melodane.exe contains libebur128 ${ebur128_version}, from Debian's libebur128 \
source package, version ${ebur128_version}, under this licence:\n\n${copying}")
string(REPLACE "\r\n" "\n" copying "${copying}")
string(REPLACE "\n" "\r\n" copying "${copying}")
file(WRITE ${STAGE}/libebur128-LICENSE.txt "${bom}${copying}")
# Only this version's package is left there; the checksums of another zip go with it, and a
# source archive of another version (make dist-windows writes both anew).
get_filename_component(folder ${ZIP} DIRECTORY)
file(GLOB packages ${folder}/Melodane-*-win64.zip ${folder}/Melodane-*-source.tar.gz)
list(REMOVE_ITEM packages ${folder}/${SOURCE_ARCHIVE})
if(packages)
    file(REMOVE ${packages})
endif()
file(REMOVE ${folder}/SHA256SUMS)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/write_zip.py ${ZIP} ${STAGE} ${EPOCH}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write ${ZIP}")
endif()
