// kestrix-cli: the calculator from the command line, over the same core as the window.
#include "Commands.h"

int main(int argc, char** argv) {
    return kestrix::cli::Main(argc, argv);
}
