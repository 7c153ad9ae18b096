#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << cascade::Options::usage();
            return 0;
        }
    }
    const auto options = cascade::Options::parse(args);
    if (!options.error.empty()) {
        // The error quotes the command line or the config file, which may hold control characters.
        std::cerr << "cascade: " << cascade::Log::escaped(options.error) << "\n" << cascade::Options::usage();
        return 2;
    }
    return cascade::App::run(options);
}
