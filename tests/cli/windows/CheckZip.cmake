# Unpacks the Windows zip (ZIP) into FOLDER and checks what a Windows user gets: the program, the
# window (veltrane.exe), the manual as text and the README, the texts with
# Windows line ends, and a program that runs on its own (RUN: the emulator, its words separated
# by '|').
file(REMOVE_RECURSE ${FOLDER})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${FOLDER})
get_filename_component(name ${ZIP} NAME_WLE)
file(GLOB_RECURSE found RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT found)
set(expected ${name}/README.txt ${name}/veltrane.exe ${name}/veltranectl.exe
             ${name}/veltranectl.txt)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the zip holds ${found}, not ${expected}")
endif()
foreach(text README.txt veltranectl.txt)
  file(READ ${FOLDER}/${name}/${text} content HEX)
  # Every line feed comes after a carriage return, and there is at least one.
  string(REGEX MATCHALL "0a" feeds "${content}")
  string(REGEX MATCHALL "0d0a" lineEnds "${content}")
  list(LENGTH feeds feedCount)
  list(LENGTH lineEnds lineEndCount)
  if(feedCount EQUAL 0 OR NOT feedCount EQUAL lineEndCount)
    message(FATAL_ERROR "${text} does not have Windows line ends throughout")
  endif()
endforeach()
file(READ ${FOLDER}/${name}/veltranectl.txt manual)
if(NOT manual MATCHES "EXIT STATUS")
  message(FATAL_ERROR "veltranectl.txt is not the manual page")
endif()
string(REPLACE "|" ";" RUN "${RUN}")
execute_process(COMMAND ${RUN} ${FOLDER}/${name}/veltranectl.exe --version
  RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^veltranectl ")
  message(FATAL_ERROR "the zip's veltranectl.exe --version: status ${status}, output ${out}")
endif()
