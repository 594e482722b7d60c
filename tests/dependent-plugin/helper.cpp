// helper.dll: a DLL of a plugin's own, which the plugin imports by its bare
// name. Built twice from this source, as the genuine DLL that lies beside the
// plugin and as a planted one of the same name, each telling which it is.
#include "tests/dependent-plugin/helper.h"

#if !defined(HELPER_IDENTITY)
#error "HELPER_IDENTITY names which helper.dll this build is"
#endif

extern "C" HELPER_API const char* helperIdentity() {
    return HELPER_IDENTITY;
}
