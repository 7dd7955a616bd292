#include "window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "window_entry.h"

int RunWindowModule(int* argc, char** argv) {
    // The running program's own file, whatever name or link started it: the
    // module is looked for beside it only, never on a search path.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "quillbeck: cannot open the window: cannot find the program's own file: %s\n",
                     error.message().c_str());
        return 1;
    }
    // The same place relative to the program in the build tree as in an
    // installed prefix.
    const std::filesystem::path module = program.parent_path() / QUILLBECK_WINDOW_MODULE_FROM_PROGRAM;
    void* const handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "quillbeck: cannot open the window: %s\n", ::dlerror());
        return 1;
    }
    using Entry = int (*)(int*, char**);
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kWindowEntryName));
    if (!entry) {
        std::fprintf(stderr, "quillbeck: cannot open the window: %s\n", ::dlerror());
        return 1;
    }
    // The module stays loaded to the end: Qt's objects and its exit
    // handlers live in it.
    return entry(argc, argv);
}
