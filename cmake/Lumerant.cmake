# Shared helpers: every area under src/ is one static library named lumerant_<area>,
# every area under tests/ one GoogleTest executable named test_<area>.

# lumerant_glob_sources(<variable> <recurse>): the .cpp/.h files of the current folder.
function(lumerant_glob_sources variable recurse)
    set(mode GLOB)
    if(recurse)
        set(mode GLOB_RECURSE)
    endif()
    file(${mode} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()

function(lumerant_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor)
    if(CMAKE_UNITY_BUILD)
        # A unity build includes each file into a generated one, so GCC takes a file's own
        # internal types (a coroutine frame holding a lambda of an unnamed namespace) as a header's.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(LUMERANT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# lumerant_precompile(<target> <Core|Quick|Test>): the target's files start from the precompiled
# headers of cmake/pch/<set>.h. Parsing Qt's and QCoro's headers again in each file took about a
# third of a build.
function(lumerant_precompile target set)
    if(LUMERANT_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${set}.h)
    endif()
endfunction()

# lumerant_add_library(<area> [RECURSE] [PRECOMPILE <set>] [LINKS <targets>...])
# Compiles every .cpp/.h in the current folder (and its sub-folders with RECURSE); headers are
# included by path from src/. PRECOMPILE names the precompiled headers (default Core).
function(lumerant_add_library area)
    cmake_parse_arguments(ARG "RECURSE" "PRECOMPILE" "LINKS" ${ARGN})
    if(NOT ARG_PRECOMPILE)
        set(ARG_PRECOMPILE Core)
    endif()
    lumerant_glob_sources(sources ${ARG_RECURSE})
    add_library(lumerant_${area} STATIC ${sources})
    target_include_directories(lumerant_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(lumerant_${area} PUBLIC ${ARG_LINKS})
    lumerant_set_warnings(lumerant_${area})
    lumerant_precompile(lumerant_${area} ${ARG_PRECOMPILE})
    # QML modules that link the library can then name its classes with QML_FOREIGN.
    qt_extract_metatypes(lumerant_${area})
endfunction()

# Adds the given sub-folders that exist, so that an area can be created without touching its parent.
function(lumerant_add_existing_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# Settings every QML module of the project shares; call after qt_add_qml_module(<target> ...).
# qmlcachegen compiles the QML to byte code only: the C++ it would otherwise write for bindings
# took as long to compile as all of the project's own code, for no behaviour of its own (the engine
# runs the byte code, compiling hot functions as it goes). The generated registrations shadow their
# own parameters; the rest of the target stays strict. Only they get options of their own: a file
# with options of its own is left out of unity builds, and the byte-code files are most of a
# module's files.
function(lumerant_finish_qml_module target)
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "_qmltyperegistrations")
    if(sources)
        set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "-Wno-shadow=local;-Wno-shadow=compatible-local")
    endif()
endfunction()

# Every target defined after this call compiles and links with the sanitizers; the first report
# ends the process, so a test cannot pass over it. The standard library checks its own
# preconditions there too (an empty optional read, an index past the end), which the sanitizers
# see only once memory is already corrupted, if at all.
# Three checks of the undefined-behaviour sanitizer are left out: they instrument nearly every
# access and call and so made each file take half as long again to compile, while what they find is
# reported anyway (a null access ends the process with the address sanitizer's report; an object
# used after its end is a use after free) or harmless on this platform (misaligned reads on x86).
macro(lumerant_enable_sanitizers)
    set(lumerant_sanitizer_flags -fsanitize=address,undefined -fno-sanitize=null,alignment,vptr
        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${lumerant_sanitizer_flags})
    add_link_options(${lumerant_sanitizer_flags})
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
endmacro()
