# The RTD type library, compiled from rtd/rtd_interfaces.idl (widl here,
# midl under MSVC) and embedded as a resource. Without an IDL compiler the
# local server is not built.

find_program(TICKORA_IDL_COMPILER NAMES x86_64-w64-mingw32-widl widl midl)
find_path(TICKORA_SYSTEM_IDL oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows NO_CMAKE_FIND_ROOT_PATH)
find_path(TICKORA_STDOLE stdole2.tlb PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows NO_CMAKE_FIND_ROOT_PATH)

set(TICKORA_TYPELIB_RESOURCE "")
if(TICKORA_IDL_COMPILER MATCHES "midl")
  set(idl_command ${TICKORA_IDL_COMPILER} /nologo /tlb ${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.tlb)
elseif(TICKORA_IDL_COMPILER AND TICKORA_SYSTEM_IDL AND TICKORA_STDOLE)
  # The library's system kind follows the build: win32 or win64.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(idl_target --win32)
  else()
    set(idl_target --win64)
  endif()
  set(idl_command ${TICKORA_IDL_COMPILER} ${idl_target} -I${TICKORA_SYSTEM_IDL} -L${TICKORA_STDOLE} -t
      -o ${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.tlb)
endif()

# widl stamps the library with the time it ran ("Created by WIDL version
# ... at <date>" and the same time as a number after it): fixed to the
# epoch, so that two builds of one source give the same programs.
set(typelib_time_fix "")
find_program(TICKORA_PERL perl)
if(TICKORA_IDL_COMPILER MATCHES "widl" AND TICKORA_PERL)
  set(typelib_time_fix COMMAND ${TICKORA_PERL} -0777 -pi -e
      [=[s/(Created by WIDL version [^\n]* at )[^\n]{24}\n(W*\x13\x00)..../$1 . gmtime(0) . "\n" . $2 . pack("V", 0)/se]=]
      ${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.tlb)
endif()

if(idl_command)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.tlb
    COMMAND ${idl_command} ${CMAKE_CURRENT_SOURCE_DIR}/rtd/rtd_interfaces.idl
    ${typelib_time_fix}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/rtd/rtd_interfaces.idl ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Compiling the RTD type library"
    VERBATIM)
  # Written only when its content changes: a second configure relinks nothing.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.rc CONTENT "1 TYPELIB \"tickora_rtd.tlb\"\n")
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.rc PROPERTIES
    OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.tlb)
  set(TICKORA_TYPELIB_RESOURCE ${CMAKE_CURRENT_BINARY_DIR}/tickora_rtd.rc)
else()
  message(STATUS "No IDL compiler with the system IDL files: tickora-servers.exe is not built")
endif()
