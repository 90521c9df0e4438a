# The pages of the editor, the team server and the public site: web/ built
# by Vite into the build tree, then turned into a C++ source
# (cmake/EmbedAssets.cmake) that src/ compiles into the program.
# Sets EDITOR_ASSETS_CPP (the generated source) and TAVRINE_EDITOR_WEB_BUILT.
set(web_dir ${PROJECT_SOURCE_DIR}/web)
set(EDITOR_ASSETS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/editor_assets.cpp)
set(TAVRINE_EDITOR_WEB_BUILT OFF)

if(NOT TAVRINE_EDITOR_WEB STREQUAL "OFF")
  find_program(NODE_EXECUTABLE NAMES node nodejs)
  find_program(NPM_EXECUTABLE npm)
  set(node_ok OFF)
  if(NODE_EXECUTABLE AND NPM_EXECUTABLE)
    execute_process(COMMAND ${NODE_EXECUTABLE} --version OUTPUT_VARIABLE node_version
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE "^v" "" node_version "${node_version}")
    # What Vite asks for: 20.19 or later, or 22.12 or later.
    if((node_version VERSION_GREATER_EQUAL 20.19 AND node_version VERSION_LESS 21) OR
       node_version VERSION_GREATER_EQUAL 22.12)
      set(node_ok ON)
    endif()
  endif()
  if(node_ok)
    set(TAVRINE_EDITOR_WEB_BUILT ON)
  elseif(TAVRINE_EDITOR_WEB STREQUAL "ON")
    message(FATAL_ERROR "TAVRINE_EDITOR_WEB=ON needs Node.js 20.19 or later and npm (found: '${node_version}')")
  else()
    message(WARNING "Node.js 20.19 or later and npm not found: the editor is built with a stand-in page. "
                    "Install Node.js and npm and configure again for the real one.")
  endif()
endif()

if(TAVRINE_EDITOR_WEB_BUILT)
  set(web_dist ${CMAKE_BINARY_DIR}/web-dist)
  set(TAVRINE_EDITOR_WEB_DIST ${web_dist})
  set(modules_stamp ${web_dir}/node_modules/.package-lock.json)
  # npm ci writes node_modules/.package-lock.json; it runs again when the lock
  # file changes, and never touches the network once the packages are there.
  add_custom_command(
    OUTPUT ${modules_stamp}
    COMMAND ${NPM_EXECUTABLE} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${web_dir}
    DEPENDS ${web_dir}/package.json ${web_dir}/package-lock.json
    COMMENT "Installing the editor page's npm packages (npm ci)"
    VERBATIM)
  file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS ${web_dir}/src/* ${web_dir}/partials/* ${web_dir}/public/*)
  add_custom_command(
    OUTPUT ${web_dist}.stamp
    COMMAND ${NPM_EXECUTABLE} run --silent build -- --outDir ${web_dist} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${web_dist}.stamp
    WORKING_DIRECTORY ${web_dir}
    DEPENDS ${modules_stamp} ${web_sources} ${web_dir}/index.html ${web_dir}/vite.config.js
            ${PROJECT_SOURCE_DIR}/src/schema/definition_limit.h ${PROJECT_SOURCE_DIR}/docs/spec/FLOW_SPEC.md
    COMMENT "Building the pages (Vite)"
    VERBATIM)
  set(embed_from ${web_dist})
  set(embed_depends ${web_dist}.stamp)
else()
  set(embed_from ${web_dir}/stand-in)
  file(GLOB embed_depends CONFIGURE_DEPENDS ${web_dir}/stand-in/*)
endif()

add_custom_command(
  OUTPUT ${EDITOR_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -DDIST=${embed_from} -DOUT=${EDITOR_ASSETS_CPP}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedAssets.cmake
  DEPENDS ${embed_depends} ${PROJECT_SOURCE_DIR}/cmake/EmbedAssets.cmake
  COMMENT "Embedding the editor page"
  VERBATIM)
