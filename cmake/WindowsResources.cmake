# The resources every Windows program of the project carries: the application icon, a version
# resource (Explorer's Details tab, the installer's file versioning) and, for a program that
# asks for one, its application manifest. Included by WindowsBuild.cmake.
#
#   veltrane_windows_resources(<target> DESCRIPTION <text> [MANIFEST <file>])
#
# DESCRIPTION becomes the version resource's FileDescription, the name Windows shows for a
# running program. The target keeps what it was given in the properties
# VELTRANE_FILE_DESCRIPTION and VELTRANE_MANIFEST, from which the tests take what to expect.
#
# The resource script is compiled by windres in a command of its own rather than as a source of
# the RC language: the project's compile options are the C++ compiler's, which windres refuses.

if(NOT CMAKE_RC_COMPILER)
  message(FATAL_ERROR "the Windows toolchain names no resource compiler (CMAKE_RC_COMPILER)")
endif()
find_program(VELTRANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VELTRANE_ICOTOOL icotool REQUIRED)

# Who makes the programs, for the version resources and the installer: the holder named in the
# package's copyright file, so that both say the same.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright copyrightLine REGEX "^Copyright: "
     LIMIT_COUNT 1)
if(NOT copyrightLine MATCHES "^Copyright: ([0-9-]+) (.+)$")
  message(FATAL_ERROR "packaging/copyright names no year and holder")
endif()
set(VELTRANE_VENDOR "${CMAKE_MATCH_2}")
set(VELTRANE_COPYRIGHT "Copyright ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")

set(VELTRANE_WINDOWS_RESOURCE_DIR ${CMAKE_BINARY_DIR}/windows-resources)
set(VELTRANE_WINDOWS_ICON ${VELTRANE_WINDOWS_RESOURCE_DIR}/veltrane.ico)

# --- The icon --------------------------------------------------------------------------------
# Rendered from the one SVG that the Linux icons come from, in the sizes Windows asks for: 16 for
# title bars and lists, 32 and 48 for the desktop and Explorer, 256 (kept as PNG inside the .ico,
# as Windows expects at that size) for large views.
set(iconSource ${PROJECT_SOURCE_DIR}/packaging/icons/org.veltrane.Veltrane.svg)
set(iconCommands "")
set(iconImages "")
foreach(size 16 32 48 256)
  set(image ${VELTRANE_WINDOWS_RESOURCE_DIR}/veltrane-${size}.png)
  list(APPEND iconCommands
    COMMAND ${VELTRANE_RSVG_CONVERT} -w ${size} -h ${size} -o ${image} ${iconSource})
  if(size EQUAL 256)
    list(APPEND iconImages --raw=${image})
  else()
    list(APPEND iconImages ${image})
  endif()
endforeach()
add_custom_command(OUTPUT ${VELTRANE_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELTRANE_WINDOWS_RESOURCE_DIR}
  ${iconCommands}
  COMMAND ${VELTRANE_ICOTOOL} --create --output=${VELTRANE_WINDOWS_ICON} ${iconImages}
  DEPENDS ${iconSource}
  COMMENT "Rendering the Windows icon"
  VERBATIM)
add_custom_target(windows_icon DEPENDS ${VELTRANE_WINDOWS_ICON})

# --- The helper ------------------------------------------------------------------------------
set(VELTRANE_WINDOWS_RESOURCE_TEMPLATE ${PROJECT_SOURCE_DIR}/windows/program.rc.in)

function(veltrane_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;MANIFEST" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "veltrane_windows_resources(${target}) needs a DESCRIPTION")
  endif()
  get_target_property(programName ${target} OUTPUT_NAME)
  if(NOT programName)
    set(programName ${target})
  endif()

  # What the template reads.
  set(description ${arg_DESCRIPTION})
  set(icon ${VELTRANE_WINDOWS_ICON})
  set(manifestResource "")
  set(manifest "")
  if(arg_MANIFEST)
    get_filename_component(manifest ${arg_MANIFEST} ABSOLUTE)
    # 1 is the manifest that the loader reads when it creates the process; 24 is RT_MANIFEST.
    set(manifestResource "1 24 \"${manifest}\"")
  endif()

  set(script ${VELTRANE_WINDOWS_RESOURCE_DIR}/${target}.rc)
  set(object ${VELTRANE_WINDOWS_RESOURCE_DIR}/${target}.res.obj)
  configure_file(${VELTRANE_WINDOWS_RESOURCE_TEMPLATE} ${script} @ONLY)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff
            --input=${script} --output=${object}
    DEPENDS ${script} ${VELTRANE_WINDOWS_ICON} ${manifest}
    COMMENT "Compiling the resources of ${programName}.exe"
    VERBATIM)
  # The command belongs to the folder that calls this, which need not be the target's.
  add_custom_target(${target}_resources DEPENDS ${object})
  add_dependencies(${target} ${target}_resources)
  # An object among the target's sources: the linker keeps every object it is given by name,
  # so nothing references the resources and nothing drops them.
  target_sources(${target} PRIVATE ${object})
  set_target_properties(${target} PROPERTIES
    VELTRANE_FILE_DESCRIPTION "${arg_DESCRIPTION}"
    VELTRANE_MANIFEST "${manifest}")
endfunction()
