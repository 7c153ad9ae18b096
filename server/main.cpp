// cascade-server's entry point: parses the command line and runs the chosen subcommand (serving by default).

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "AdminCommands.h"
#include "CommandLine.h"

int main(int argc, char** argv) {
    try {
        const CommandLine line = CommandLine::parse(argc, argv);
        if (line.help) {
            std::fputs(CommandLine::usage(), stdout);
            return 0;
        }
        return AdminCommands::execute(line);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "cascade-server: %s\n\n%s", error.what(), CommandLine::usage());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cascade-server: %s\n", error.what());
        return 1;
    }
}
