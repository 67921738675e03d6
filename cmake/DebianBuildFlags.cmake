# Debian's compiler and linker flags for a package, hardening included: the
# stack protector, _FORTIFY_SOURCE, relocations made read-only and bound at
# start (relro, bindnow) and position-independent executables, as
# dpkg-buildflags gives them with DEB_BUILD_MAINT_OPTIONS=hardening=+all. An
# administrator's DEB_BUILD_OPTIONS and DEB_*FLAGS_* still apply, as in any
# Debian build. The build type's own flags come after these and so keep the
# last word on optimisation.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(skorvalin_debian_flags name result)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${name}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${result} "${flags}" PARENT_SCOPE)
endfunction()

skorvalin_debian_flags(CPPFLAGS cppFlags)
skorvalin_debian_flags(CXXFLAGS cxxFlags)
skorvalin_debian_flags(LDFLAGS ldFlags)
string(APPEND CMAKE_CXX_FLAGS " ${cppFlags} ${cxxFlags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${ldFlags}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${ldFlags}")
# dpkg-buildflags leaves PIE to the compiler's default; ask for it outright.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
