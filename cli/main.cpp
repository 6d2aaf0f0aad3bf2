// airh's entry point.
#include "Main.h"

int main(int argc, char** argv) {
    return airh::cli::airhMain(std::vector<std::string>(argv + 1, argv + argc));
}
