# The menu compiler and qv_compile_menus(target source): builds menuc, runs it
# on the description at build time and makes a static library of the result.
# A bad description stops the build with "file:line: problem".
#
# Besides the library's bytes, menuc writes <target>_size.h with the library's
# size (CFG_MENU_LIBRARY_SIZE) and <target>_items.h with the constants of the
# items the description names (MAIN_SAVE, SAVE_YES, ...) into a folder of the
# build tree that the target puts on the include path of everything linking it.
#
# The listing (tools/menu_listing.h) turns a library's bytes into the
# reviewable text committed as tests/menulib/cfgmenus.listing; tools/regen
# writes it, and a test fails when it is stale.
add_library(qv_menu_listing STATIC ${CMAKE_CURRENT_LIST_DIR}/menu_listing.cpp)
# How every tool that makes a committed file writes it or checks it.
add_library(qv_derived_file STATIC ${CMAKE_CURRENT_LIST_DIR}/derived_file.cpp)

add_executable(menuc ${CMAKE_CURRENT_LIST_DIR}/menuc.cpp)
target_include_directories(menuc PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(menuc PRIVATE qv_menu_listing qv_derived_file)

function(qv_compile_menus target source)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(include_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_include)
  set(header ${include_dir}/${target}_size.h)
  set(items ${include_dir}/${target}_items.h)
  file(MAKE_DIRECTORY ${include_dir})
  add_custom_command(
    OUTPUT ${generated} ${header} ${items}
    COMMAND menuc ${source} ${generated} ${header} ${items}
    DEPENDS menuc ${source}
    COMMENT "Compiling menu description ${source}"
    VERBATIM)
  add_library(${target} STATIC ${generated} ${header} ${items})
  target_include_directories(${target} PUBLIC ${include_dir})

  # Not built by default: the raw library for a hex dump (ninja <target>_bin).
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/${target}.bin)
  add_custom_target(${target}_bin
    COMMAND menuc --bin ${source} ${binary}
    DEPENDS menuc ${source}
    COMMENT "Writing ${binary}"
    VERBATIM)
endfunction()
