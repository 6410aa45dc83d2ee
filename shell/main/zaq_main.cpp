// Entry point: hands the process arguments to the start-up sequence.
#include "shell/Startup.h"

int main(int argc, char** argv) { return zaq::RunZaq(argc, argv); }
