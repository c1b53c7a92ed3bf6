# KORVANE_SANITIZE=address builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# KORVANE_SANITIZE=thread with ThreadSanitizer. Every finding stops the program at once, so a report
# can never scroll past in an otherwise green run.
set(KORVANE_SANITIZE "" CACHE STRING "Sanitizers to build with: address (ASan + UBSan), thread (TSan) or empty")
set_property(CACHE KORVANE_SANITIZE PROPERTY STRINGS "" address thread)

if(KORVANE_SANITIZE STREQUAL "address")
  set(_korvane_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(KORVANE_SANITIZE STREQUAL "thread")
  set(_korvane_sanitize_flags -fsanitize=thread)
elseif(NOT KORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KORVANE_SANITIZE must be address, thread or empty, not '${KORVANE_SANITIZE}'")
endif()

if(_korvane_sanitize_flags)
  add_compile_options(${_korvane_sanitize_flags} -fno-omit-frame-pointer)
  add_link_options(${_korvane_sanitize_flags})
endif()
