#include "Nodrix.h"

int main(int argc, char** argv) { return RunNodrix(argc, argv); }
