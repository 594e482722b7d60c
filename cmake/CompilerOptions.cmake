# Warnings and sanitizers for every target of the project, set in one place.
if(MSVC)
    add_compile_options(/W4 /utf-8 /permissive-)
    # The register is read with the standard fopen on purpose; MSVC's advice
    # to use its own fopen_s variants would only be noise.
    add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
    if(VEXA_WARNINGS_AS_ERRORS)
        add_compile_options(/WX)
    endif()
else()
    add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)
    if(VEXA_WARNINGS_AS_ERRORS)
        add_compile_options(-Werror)
    endif()
endif()

if(VEXA_SANITIZE)
    if(MSVC OR WIN32)
        message(FATAL_ERROR "VEXA_SANITIZE is for the native GCC/Clang build")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
