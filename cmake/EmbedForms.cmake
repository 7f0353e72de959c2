# Window designs compiled into the program: every data/xforms/*.xfm becomes a
# byte table registered under its class name (the file name), so a program
# that lost its data folder still has its windows.
#
# lumivo_embed_forms(<target> <folder>) adds the generated source to target.
# Run as a script (cmake -DFORMS_DIR=... -DOUTPUT=... -P EmbedForms.cmake) it
# writes that source.

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB forms "${FORMS_DIR}/*.xfm")
  list(SORT forms)
  set(text "// Generated from ${FORMS_DIR}/*.xfm at build time; do not edit.\n")
  string(APPEND text "#include \"core/xml/KXXMLPersistent.h\"\n\nnamespace {\n")
  set(index 0)
  foreach(form IN LISTS forms)
    get_filename_component(class "${form}" NAME_WE)
    if(NOT class MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(WARNING "${form}: the file name is no class name; not embedded")
      continue()
    endif()
    file(READ "${form}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # A terminating zero keeps the table non-empty; it is not counted.
    string(APPEND text "const unsigned char form${index}[] = {${bytes}0x00};\n")
    string(APPEND text "const TEmbeddedFormRegistration registration${index}(u\"${class}\", form${index}, sizeof(form${index}) - 1);\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND text "}  // namespace\n")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

function(lumivo_embed_forms target folder)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  file(GLOB forms CONFIGURE_DEPENDS "${folder}/*.xfm")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_EmbeddedForms.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DFORMS_DIR=${folder} -DOUTPUT=${out} -P ${script}
    DEPENDS ${forms} ${script}
    COMMENT "Embedding the window designs of ${folder}")
  target_sources(${target} PRIVATE ${out})
endfunction()
