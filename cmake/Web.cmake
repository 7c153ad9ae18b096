# The browser build: the libraries it links and the page it makes. scripts/build-web.sh configures it with
#   CASCADE_WEB_DEPS    the prefix holding SDL2, SDL2_ttf, SDL2_image, FreeType and SQLite built for the browser
#   CASCADE_WEB_ASSETS  the art and sounds the native asset generator drew, with fonts/ and AppIcon/
#   CASCADE_WEB_OUT     the folder that receives the page
foreach(var CASCADE_WEB_DEPS CASCADE_WEB_ASSETS CASCADE_WEB_OUT)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set; build the browser version with scripts/build-web.sh")
  endif()
endforeach()

# The game throws and catches (JSON parsing, the driver), so exceptions are on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# What the toolchain's C++ library lacks of C++20 (<coroutine>). Its compiler (clang 14) warns that the
# experimental types behind it go away in a later release; this toolchain stays on them.
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web-include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

add_library(cascade_web_libraries INTERFACE)
target_include_directories(cascade_web_libraries SYSTEM INTERFACE ${CASCADE_WEB_DEPS}/include
                           ${CASCADE_WEB_DEPS}/include/SDL2)
target_link_libraries(cascade_web_libraries INTERFACE
  ${CASCADE_WEB_DEPS}/lib/libSDL2_ttf.a ${CASCADE_WEB_DEPS}/lib/libfreetype.a
  ${CASCADE_WEB_DEPS}/lib/libSDL2_image.a ${CASCADE_WEB_DEPS}/lib/libSDL2.a ${CASCADE_WEB_DEPS}/lib/libsqlite3.a)
set(CASCADE_PLATFORM_LIBRARIES cascade_web_libraries)

# Inside the page's file system: the packed assets and fonts, and the data folder kept in IndexedDB.
set(CASCADE_FONT_DIR /fonts)
set(CASCADE_WEB_ASSET_FOLDERS Textures UI Sprites Sound)

function(cascade_web_page)
  set(web ${PROJECT_SOURCE_DIR}/src/app/web)
  set(out ${CASCADE_WEB_OUT})
  # SHELL: keeps each option with its value (CMake would merge the repeated --preload-file otherwise).
  set(packed "SHELL:--preload-file ${CASCADE_WEB_ASSETS}/fonts@/fonts")
  foreach(folder ${CASCADE_WEB_ASSET_FOLDERS})
    list(APPEND packed "SHELL:--preload-file ${CASCADE_WEB_ASSETS}/${folder}@/assets/${folder}")
  endforeach()

  target_link_options(cascade PRIVATE
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8,addRunDependency,removeRunDependency
    -lidbfs.js
    # What SDL's audio calls from its JavaScript (emscripten's own SDL port adds the same); read from a file,
    # as the names start with a $.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/sdl-library-functions.json
    --pre-js ${web}/pre.js
    --post-js ${web}/post.js
    ${packed})
  set_property(TARGET cascade APPEND PROPERTY LINK_DEPENDS ${web}/pre.js ${web}/post.js
               ${CASCADE_WEB_ASSETS}/.generated)
  set_target_properties(cascade PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${out})

  # The page around the module: index.html (told the sizes of what it downloads, for its progress bar), the
  # web app manifest and the icons the asset generator drew.
  add_custom_target(cascade_web ALL
    COMMAND ${CMAKE_COMMAND} -DWEB_SOURCE=${web} -DOUT=${out} -DICONS=${CASCADE_WEB_ASSETS}/AppIcon
            -P ${PROJECT_SOURCE_DIR}/cmake/WebPage.cmake
    DEPENDS cascade ${web}/index.html ${web}/page.js ${web}/page.css ${web}/manifest.webmanifest
    COMMENT "Writing the page"
    VERBATIM)
endfunction()
