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

// Takes functions from a loaded library into pointers, noting whether any of them is missing.
class FunctionBinder {
public:
    explicit FunctionBinder(void* library) : library_(library) {}

    template <typename Function>
    void operator()(Function& function, const char* name) {
        function = loadedFunction<Function>(library_, name);
        complete_ = complete_ && function != nullptr;
    }
    // Whether every function asked for was found.
    bool complete() const { return complete_; }

private:
    void* library_;
    bool complete_ = true;
};

}  // namespace cascade
