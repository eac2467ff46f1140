# Packs the program for the halls: Melodane.exe and README.txt in one .zip. The read-me is
# written as Notepad on Windows 7 shows it: UTF-8 with a BOM, CRLF line ends.
#   cmake -DPROGRAM=... -DREADME=... -DVERSION=... -DSTAGE=folder -DZIP=file -P make_dist.cmake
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
# Only this version's package is left there.
get_filename_component(folder ${ZIP} DIRECTORY)
file(GLOB packages ${folder}/Melodane-*-win64.zip)
if(packages)
    file(REMOVE ${packages})
endif()
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip Melodane.exe README.txt
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write ${ZIP}")
endif()
