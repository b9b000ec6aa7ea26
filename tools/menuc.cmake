# The menu compiler and qv_compile_menus(target source): builds menuc, runs it
# on the description at build time and makes a static library of the result.
# A bad description stops the build with "file:line: problem".
#
# Besides the library's bytes, menuc writes <target>_size.h with the library's
# size (CFG_MENU_LIBRARY_SIZE) into a folder of the build tree that the target
# puts on the include path of everything linking it.
add_executable(menuc ${CMAKE_CURRENT_LIST_DIR}/menuc.cpp)
target_include_directories(menuc PRIVATE ${PROJECT_SOURCE_DIR})

function(qv_compile_menus target source)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(include_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_include)
  set(header ${include_dir}/${target}_size.h)
  file(MAKE_DIRECTORY ${include_dir})
  add_custom_command(
    OUTPUT ${generated} ${header}
    COMMAND menuc ${source} ${generated} ${header}
    DEPENDS menuc ${source}
    COMMENT "Compiling menu description ${source}"
    VERBATIM)
  add_library(${target} STATIC ${generated} ${header})
  target_include_directories(${target} PUBLIC ${include_dir})

  # Not built by default: the raw library for a hex dump (ninja <target>_bin).
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/${target}.bin)
  add_custom_target(${target}_bin
    COMMAND menuc --bin ${source} ${binary}
    DEPENDS menuc ${source}
    COMMENT "Writing ${binary}"
    VERBATIM)
endfunction()
