/*
 * Opens the first library name that dlopen accepts and looks symbols up in it, giving null when
 * none opened.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace vemo {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if ((myHandle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) {
            myName = name;
            break;
        }
}

void* SharedLibrary::find(const char* symbol) const
{
    return myHandle ? dlsym(myHandle, symbol) : nullptr;
}

} // namespace vemo
