// The entry point: one App, run.
#include "ui/app.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // On the heap: the emulated clock is large for a thread's stack.
    const auto app = std::make_unique<App>(instance);
    return app->run(showCommand);
}
