#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace {
Platform* installed = nullptr;
}

Platform& platform() {
    if (installed == nullptr) {
        // A service ran before a machine was installed: a programming error,
        // and writing through a null machine would be worse than stopping.
        std::fputs("qvconfig: internal error: no display installed\n", stderr);
        std::abort();
    }
    return *installed;
}

void platform_install(Platform* machine) { installed = machine; }
