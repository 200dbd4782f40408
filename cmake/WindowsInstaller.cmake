# Builds the Windows installer from windows/veltrane.wxs with wixl. Included by
# WindowsBuild.cmake; windows/ makes the release's installer with it, and the tests a newer one
# to upgrade to.
#
#   veltrane_windows_installer(OUTPUT <file.msi> VERSION <major.minor.patch> STAGE <folder>
#                              [DEPENDS <file>...])
#
# STAGE holds the files to install under their installed names. The command is added to the
# calling folder; a target there must depend on OUTPUT.
find_program(VELTRANE_WIXL wixl REQUIRED)

set(VELTRANE_WINDOWS_INSTALLER_SOURCE ${PROJECT_SOURCE_DIR}/windows/veltrane.wxs)

function(veltrane_windows_installer)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;VERSION;STAGE" "DEPENDS")
  # wixl finds a source file only by a path relative to the folder it runs in.
  file(RELATIVE_PATH stage ${CMAKE_BINARY_DIR} ${arg_STAGE})
  file(RELATIVE_PATH icon ${CMAKE_BINARY_DIR} ${VELTRANE_WINDOWS_ICON})
  set(defines
    --define "Version=${arg_VERSION}"
    --define "Manufacturer=${VELTRANE_VENDOR}"
    --define "Stage=${stage}"
    --define "Icon=${icon}")
  get_filename_component(name ${arg_OUTPUT} NAME)
  add_custom_command(OUTPUT ${arg_OUTPUT}
    COMMAND ${VELTRANE_WIXL} --arch x64 ${defines} --output ${arg_OUTPUT}
            ${VELTRANE_WINDOWS_INSTALLER_SOURCE}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS ${VELTRANE_WINDOWS_INSTALLER_SOURCE} ${VELTRANE_WINDOWS_ICON} ${arg_DEPENDS}
    COMMENT "Building ${name}"
    VERBATIM)
endfunction()
