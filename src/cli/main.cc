#include "cli/app/app.h"

int main(int argc, char** argv) { return tarvix::cli::Main(argc, argv); }
