# The libraries Tickora links beyond the platform's own: SQLite for the tick
# store and the Mosquitto client library for the desk feed. Each is one
# interface target, so the sources link the same names on every build.
#   tickora_sqlite  SQLite 3
#   tickora_mqtt    libmosquitto (MQTT 3.1.1/5 client), TLS off on Windows
# On Linux they are Debian's binary packages (libsqlite3-dev,
# libmosquitto-dev).

add_library(tickora_sqlite INTERFACE)
add_library(tickora_mqtt INTERFACE)

if(NOT WIN32)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(tickora_sqlite INTERFACE SQLite::SQLite3)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
  target_link_libraries(tickora_mqtt INTERFACE PkgConfig::MOSQUITTO)
endif()
