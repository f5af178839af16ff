# The program's sources, shared by the executable, the tests and the
# benchmarks. Platform files come from platform/posix or platform/win32.

set(TICKORA_CORE_SOURCES
  config/archive_names.cpp
  config/known_settings.cpp
  config/scrip_info.cpp
  config/separate_outputs.cpp
  config/settings.cpp
  config/settings_file.cpp
  base/bounded_writer.cpp
  base/console.cpp
  base/error_log.cpp
  base/output_backlog.cpp
  base/text.cpp
  app/shutdown.cpp
  app/startup.cpp
  app/update_loop.cpp
  app/worker.cpp
  charting/broker_app.cpp
  desk/broker_url.cpp
  desk/desk_topics.cpp
  desk/last_payload.cpp
  desk/mqtt_client.cpp
  desk/payload_text.cpp
  desk/publish_target.cpp
  desk/publisher.cpp
  desk/record_payload.cpp
  feeder/activity_watch.cpp
  feeder/archive_files.cpp
  feeder/archive_reader.cpp
  feeder/archive_restore.cpp
  feeder/archived_records.cpp
  feeder/call_thread.cpp
  feeder/charting_sink.cpp
  feeder/csv_output.cpp
  feeder/feeder_thread.cpp
  feeder/file_in_use.cpp
  feeder/files_sink.cpp
  feeder/gaps_file.cpp
  feeder/last_archived_record.cpp
  feeder/last_prices.cpp
  feeder/status_line.cpp
  feeder/store_sink.cpp
  feeder/ntdirect.cpp
  feeder/ntdirect_sink.cpp
  feeder/publish_sink.cpp
  feeder/quote_sinks.cpp
  feeder/target_calls.cpp
  quotes/accumulation.cpp
  quotes/bar_book.cpp
  quotes/exchange_clock.cpp
  quotes/feed_gaps.cpp
  quotes/topic_map.cpp
  quotes/record_label.cpp
  quotes/trade_time.cpp
  quotes/trading_day.cpp
  quotes/unreadable_values.cpp
  quotes/unwritten_bars.cpp
  quotes/value_conversion.cpp
  store/schema.cpp
  store/sqlite.cpp
  store/store_writer.cpp
  store/stored_record.cpp
  store/tick_store.cpp
  rtd/batch_order.cpp
  rtd/callback_impl.cpp
  rtd/given_trade_times.cpp
  rtd/recording_file.cpp
  rtd/refresh.cpp
  rtd/replay_text.cpp
  rtd/session_recorder.cpp
  rtd/subscriptions.cpp
  rtd/rtd_client.cpp
  platform/clock.cpp
  platform/library_file.cpp
  platform/sync.cpp
)

# The servers we ship. On POSIX they live in Tickora's own process, beside
# the stand-in for the charting application.
set(TICKORA_SERVER_SOURCES
  servers/notifying_server.cpp
  servers/remote_link.cpp
  servers/remote_records.cpp
  servers/remote_server.cpp
  servers/remote_settings.cpp
  servers/remote_table.cpp
  servers/replay_arrays.cpp
  servers/replay_read_ahead.cpp
  servers/replay_script.cpp
  servers/replay_server.cpp
  servers/server_objects.cpp
  servers/simulator_server.cpp
  servers/topic_strings.cpp
  servers/topic_values.cpp
)

set(TICKORA_PLATFORM_COMMON
  console_control dynamic_library file_identity filesystem local_time paths process_identity profile sound socket_wait standard_streams system_error text_conversion thread_name type_library
)

if(WIN32)
  set(TICKORA_PLATFORM_DIR platform/win32)
  set(TICKORA_PLATFORM_EXTRA)
  set(TICKORA_PLATFORM_LIBS ole32 oleaut32 uuid winmm user32)
  list(APPEND TICKORA_SERVER_SOURCES servers/win32/registration.cpp)
else()
  set(TICKORA_PLATFORM_DIR platform/posix)
  set(TICKORA_PLATFORM_EXTRA
    platform/posix/com_runtime.cpp
    platform/posix/safearray.cpp
    platform/posix/variant.cpp
  )
  set(TICKORA_PLATFORM_LIBS ${CMAKE_DL_LIBS})
  list(APPEND TICKORA_SERVER_SOURCES servers/broker_standin.cpp servers/posix/registration.cpp)
endif()

set(TICKORA_PLATFORM_SOURCES ${TICKORA_PLATFORM_EXTRA})
foreach(concern IN LISTS TICKORA_PLATFORM_COMMON)
  list(APPEND TICKORA_PLATFORM_SOURCES ${TICKORA_PLATFORM_DIR}/${concern}.cpp)
endforeach()
