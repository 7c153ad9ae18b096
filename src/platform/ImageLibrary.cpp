/*
 * Forwards four picture calls to SDL2_image through a table of function pointers. functions()
 * fills the table once, from linked symbols in the browser and from dlopen elsewhere. Each wrapper
 * asks for the table first and turns a null one into its own failure value.
 */
#include "platform/ImageLibrary.h"

#include <SDL.h>
#include <SDL_image.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>

#include <string>

#include "platform/LoadedLibrary.h"
#endif

namespace cascade::ImageLibrary {
namespace {

// decltype takes the pointer types from SDL_image's header without needing the symbols at link
// time.
struct Functions {
    decltype(&IMG_Load) load;
    decltype(&IMG_isPNG) isPng;
    decltype(&IMG_LoadPNG_RW) loadPng;
    decltype(&IMG_SavePNG) savePng;
};

#ifdef __EMSCRIPTEN__
const Functions* functions() {
    static const Functions* const linked = [] {
        IMG_Init(IMG_INIT_PNG);
        static const Functions functions{IMG_Load, IMG_isPNG, IMG_LoadPNG_RW, IMG_SavePNG};
        return &functions;
    }();
    return linked;
}
#else
// Loaded once, on whichever thread first needs it; null (with SDL's error set) when it cannot be.
const Functions* functions() {
    struct Loaded {
        Functions functions{};
        std::string error;  // why it could not be loaded, when it could not
    };
    // The initialiser of a local static runs once even when threads race for it. Its result is
    // kept, failure included, so a failed load is not tried again. The library is never closed
    // after success, since the pointers lead into it.
    static const Loaded library = [] {
        Loaded result;
        // RTLD_NOW makes missing symbols fail here instead of in a later call.
        void* handle = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            result.error = std::string("SDL2_image could not be loaded: ") + dlerror();
            return result;
        }
        Functions& found = result.functions;
        FunctionBinder bind(handle);
        bind(found.load, "IMG_Load");
        bind(found.isPng, "IMG_isPNG");
        bind(found.loadPng, "IMG_LoadPNG_RW");
        bind(found.savePng, "IMG_SavePNG");
        decltype(&IMG_Init) init = nullptr;
        bind(init, "IMG_Init");
        // Checked before init is called, as init may itself be the missing function.
        if (!bind.complete()) {
            result.error = "SDL2_image lacks a function the game uses";
            return result;
        }
        init(IMG_INIT_PNG);
        return result;
    }();
    if (!library.error.empty()) {
        // Set again on each call, because SDL keeps its error per thread and other calls may have
        // replaced it. The "%s" keeps percent signs in the reason from being read as formats.
        SDL_SetError("%s", library.error.c_str());
        return nullptr;
    }
    return &library.functions;
}
#endif

}  // namespace

SDL_Surface* load(const char* file) {
    const Functions* image = functions();
    return image ? image->load(file) : nullptr;
}

// False also when the library could not be loaded, so it does not prove that the stream holds
// something else.
bool isPng(SDL_RWops* stream) {
    const Functions* image = functions();
    return image != nullptr && image->isPng(stream) != 0;
}

SDL_Surface* loadPng(SDL_RWops* stream) {
    const Functions* image = functions();
    return image ? image->loadPng(stream) : nullptr;
}

// IMG_SavePNG answers 0 on success.
bool savePng(SDL_Surface* surface, const char* file) {
    const Functions* image = functions();
    return image != nullptr && image->savePng(surface, file) == 0;
}

}  // namespace cascade::ImageLibrary
