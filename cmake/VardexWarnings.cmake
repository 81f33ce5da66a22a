option(VARDEX_WERROR "Treat compiler warnings as errors" OFF)
option(VARDEX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VARDEX_BUILD_FUZZ "Build the fuzz targets (clang only; instruments every target)" OFF)

# Flags are attached per target, never globally, so third-party code keeps its own.
function(vardex_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    if(WIN32)
        # Every Windows call takes UTF-16 (the W functions); the narrow A ones are never used.
        target_compile_definitions(${target} PRIVATE UNICODE _UNICODE NOMINMAX
                                                     WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
        if(VARDEX_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
            # GCC 12 at -O3 warns of overlapping copies inside std::string concatenation, where
            # none can happen (its bug 105329); a warning still, never an error.
            if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
                target_compile_options(${target} PRIVATE -Wno-error=restrict)
            endif()
        endif()
        if(VARDEX_SANITIZE)
            target_compile_options(${target} PUBLIC -fsanitize=address,undefined
                                                    -fno-sanitize-recover=undefined
                                                    -fno-omit-frame-pointer)
            target_link_options(${target} PUBLIC -fsanitize=address,undefined)
        endif()
        if(VARDEX_BUILD_FUZZ)
            target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
        endif()
    endif()
endfunction()
