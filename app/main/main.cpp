#include "app/startup.h"

int main(int argc, char** argv) {
    return tavro::app::run_program(argc, argv);
}
