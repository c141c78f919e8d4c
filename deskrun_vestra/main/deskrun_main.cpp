/*
 * Runs the console program and makes its result the process exit status; an escaping exception is
 * reported on standard error with status 1.
 */
#include <exception>
#include <iostream>

#include "deskrun_vestra/console_main.hpp"

int main(int argc, char** argv) {
    try {
        return deskrun::flush_output(deskrun::exit_status_of(deskrun::console_main(argc, argv)));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (...) {
        std::cerr << "unknown error\n";
        return 1;
    }
}
