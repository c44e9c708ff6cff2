#include <iostream>
#include <string>
#include <vector>

#include "DatenTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return static_cast<int>(RunDatenTool(arguments, std::cout, std::cerr));
}
