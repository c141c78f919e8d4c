#include <boost/version.hpp>

#include <cstdio>

// Placeholder entry until the console command table lands: prints the build's version.
int main() {
    std::printf("deskrun (vestra driver)\nboost %s\n", BOOST_LIB_VERSION);
    return 0;
}
