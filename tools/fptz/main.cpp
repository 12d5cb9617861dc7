// fptz: every failure ends in a one-line message and an exit status.
#include <exception>
#include <iostream>

#include "commands.h"
#include "errors.h"

// InputError is caught ahead of std::exception, so bad input keeps its own message and exit
// status.
int main(int argc, char **argv) {
    try {
        return fptz_tool::run_cli(argc, argv);
    } catch (const fptz_tool::InputError &e) {
        // Pushes out what was already printed, so that it comes before the error line.
        std::cout.flush();
        std::cerr << "fptz: error: " << e.what() << "\n";
        return fptz_tool::kExitBadInput;
    } catch (const std::exception &e) {
        std::cout.flush();
        std::cerr << "fptz: internal error: " << e.what() << "\n";
        return fptz_tool::kExitInternal;
    } catch (...) {
        std::cerr << "fptz: internal error\n";
        return fptz_tool::kExitInternal;
    }
}
