# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening flags Debian builds its packages with (dpkg-buildflags with
# hardening=+all), for release builds: fortified C library calls, stack
# protector, stack clash protection, control-flow protection, position
# independent executables, and relocations read-only and bound at start.
# Debug and sanitizer builds go without them: the sanitizers bring their own
# checks, and _FORTIFY_SOURCE needs an optimised build.
option(KESTRAVO_HARDENING "Release builds with Debian's hardening flags" ON)
if(NOT KESTRAVO_HARDENING OR KESTRAVO_SANITIZE OR KESTRAVO_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(hardening_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
  -Werror=format-security)
# Control-flow protection is -fcf-protection on x86 and branch protection on
# arm64; each compiler takes the one its target has.
foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "KESTRAVO_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    list(APPEND hardening_flags ${flag})
  endif()
endforeach()

set(release_config "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
foreach(flag ${hardening_flags})
  add_compile_options("$<${release_config}:${flag}>")
endforeach()
add_link_options("$<${release_config}:LINKER:-z,relro,-z,now>")
