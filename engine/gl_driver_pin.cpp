#include "engine/gl_driver_pin.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {
int pin_one(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium"))) {
        // A second reference, never released, and the flag that keeps the file mapped for good.
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}
}  // namespace

void pin_gl_driver_for_leak_check() { dl_iterate_phdr(pin_one, nullptr); }
#else
void pin_gl_driver_for_leak_check() {}
#endif
