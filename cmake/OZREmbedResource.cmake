include_guard(GLOBAL)

# ozr_embed_resource(<out-var> FILE <path> TYPE <type> NAME <name>)
#
# Compiles the bytes of FILE into the module that lists the generated source
# (whose path lands in <out-var>): the module registers them, when it is
# loaded, as its resource of that type and name (qelui::utility module
# resources), so the installed library reads no file at run time.
function(ozr_embed_resource out_var)
  cmake_parse_arguments(ARG "" "FILE;TYPE;NAME" "" ${ARGN})
  get_filename_component(stem ${ARG_FILE} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}Resource.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ARG_FILE} -DOUTPUT=${output} -DTYPE=${ARG_TYPE} -DNAME=${ARG_NAME}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResource.cmake
    DEPENDS ${ARG_FILE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResource.cmake
    COMMENT "Embedding ${stem} as resource ${ARG_TYPE}/${ARG_NAME}"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
