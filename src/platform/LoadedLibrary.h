#pragma once
// Functions of a library loaded at run time with dlopen.

#include <dlfcn.h>

#include <cstring>

namespace cascade {

// A function of the library, or of one loaded under it, as a pointer of the given type; null when there is
// none.
template <typename Function>
Function loadedFunction(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    Function function = nullptr;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

}  // namespace cascade
