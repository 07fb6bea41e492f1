// Ormex: entry point. Start-up, the event loop and shutdown live in the app module.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::printf("Ormex\n");
    return 0;
}
