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
    if(LUMERANT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# lumerant_add_library(<area> [RECURSE] [LINKS <targets>...])
# Compiles every .cpp/.h in the current folder (and its sub-folders with RECURSE); headers are
# included by path from src/.
function(lumerant_add_library area)
    cmake_parse_arguments(ARG "RECURSE" "" "LINKS" ${ARGN})
    lumerant_glob_sources(sources ${ARG_RECURSE})
    add_library(lumerant_${area} STATIC ${sources})
    target_include_directories(lumerant_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(lumerant_${area} PUBLIC ${ARG_LINKS})
    lumerant_set_warnings(lumerant_${area})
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

# qmlcachegen's generated C++ shadows its own parameters; keep the rest of the target strict.
# Call after qt_add_qml_module(<target> ...).
function(lumerant_relax_generated_qml_warnings target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "qmlcache|_qmltyperegistrations|qmlcache_loader")
    if(sources)
        set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "-Wno-shadow=local;-Wno-shadow=compatible-local")
    endif()
endfunction()

# Every target defined after this call compiles and links with the sanitizers; the first report
# ends the process, so a test cannot pass over it.
macro(lumerant_enable_sanitizers)
    set(lumerant_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${lumerant_sanitizer_flags})
    add_link_options(${lumerant_sanitizer_flags})
endmacro()
