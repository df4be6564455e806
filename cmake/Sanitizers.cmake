if(TELLORA_SANITIZE STREQUAL "address")
  # -O1, as the sanitizers' authors advise: nearly the speed of -O2 at a lower compile time, and
  # reports that follow the source more closely. GCC's "may be used uninitialized" guesses go wrong
  # on instrumented code (std::regex's states at -O1): the plain build keeps that warning.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    $<$<CONFIG:RelWithDebInfo>:-O1> -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
elseif(TELLORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TELLORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TELLORA_SANITIZE must be empty, 'address' or 'thread'")
endif()
