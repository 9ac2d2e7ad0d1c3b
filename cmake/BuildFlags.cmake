# Compile rules shared by every target of the project. The lowest library links
# this target PUBLIC, so everything above it inherits the same rules.
add_library(selvane_build_flags INTERFACE)

target_compile_options(selvane_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)

target_compile_definitions(selvane_build_flags INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS)

if(SELVANE_SANITIZE)
  target_compile_options(selvane_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(selvane_build_flags INTERFACE -fsanitize=address,undefined)
endif()
