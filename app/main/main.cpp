/*
 * Hands the command line to run_program and returns its exit status.
 */
#include "app/startup/startup.h"

int main(int argc, char** argv) {
    return tavro::app::run_program(argc, argv);
}
