# The libraries Tickora links beyond the platform's own: SQLite for the tick
# store and the Mosquitto client library for the desk feed. Each is one
# interface target, so the sources link the same names on every build.
#   tickora_sqlite  SQLite 3
#   tickora_mqtt    libmosquitto (MQTT 3.1.1/5 client), TLS off on Windows
# On Linux they are Debian's binary packages (libsqlite3-dev,
# libmosquitto-dev). On Windows they are static libraries that
# scripts/windows-libs builds with mingw-w64 from Debian's source packages,
# one folder per build with include/ and lib/: TICKORA_WINDOWS_LIBS.

add_library(tickora_sqlite INTERFACE)
add_library(tickora_mqtt INTERFACE)

if(NOT WIN32)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(tickora_sqlite INTERFACE SQLite::SQLite3)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
  target_link_libraries(tickora_mqtt INTERFACE PkgConfig::MOSQUITTO)
else()
  set(TICKORA_WINDOWS_LIBS "${PROJECT_SOURCE_DIR}/build-windows-libs/${CMAKE_SYSTEM_PROCESSOR}" CACHE PATH
    "Folder of this Windows build's static SQLite and libmosquitto (include/, lib/)")
  set(sqlite_library
    ${TICKORA_WINDOWS_LIBS}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}sqlite3${CMAKE_STATIC_LIBRARY_SUFFIX})
  set(mqtt_library
    ${TICKORA_WINDOWS_LIBS}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}mosquitto${CMAKE_STATIC_LIBRARY_SUFFIX})
  if(NOT EXISTS ${sqlite_library} OR NOT EXISTS ${mqtt_library})
    math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
    message(FATAL_ERROR "No SQLite and libmosquitto in ${TICKORA_WINDOWS_LIBS}: "
      "build them first with scripts/windows-libs ${bits}")
  endif()
  target_include_directories(tickora_sqlite SYSTEM INTERFACE ${TICKORA_WINDOWS_LIBS}/include)
  target_link_libraries(tickora_sqlite INTERFACE ${sqlite_library})
  find_package(Threads REQUIRED)
  target_include_directories(tickora_mqtt SYSTEM INTERFACE ${TICKORA_WINDOWS_LIBS}/include)
  # The header declares the functions for a static library, not a DLL's.
  target_compile_definitions(tickora_mqtt INTERFACE LIBMOSQUITTO_STATIC)
  target_link_libraries(tickora_mqtt INTERFACE ${mqtt_library} Threads::Threads ws2_32)
endif()
