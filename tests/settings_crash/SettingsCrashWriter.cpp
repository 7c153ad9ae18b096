// Saves generation after generation into a settings store until it is killed, and reports each generation
// on standard output once its save has returned.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "CrashGeneration.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s STORE_FILE\n", argv[0]);
        return 2;
    }
    cascade::Settings settings;
    if (!settings.open(argv[1])) return 1;
    for (int64_t generation = settings.getLong("generation") + 1;; ++generation) {
        cascade::crash::writeGeneration(settings, generation);
        if (!settings.save()) return 1;
        // One write of a short line, so a kill never leaves half a number in the pipe.
        const std::string line = std::to_string(generation) + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    }
}
