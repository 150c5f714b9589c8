/*
 * Binds the host's PCB API functions lazily from a module already loaded into the process.
 * PCBAPI_FUNCTIONS expands three times: into one pointer field per function in TBinding, into the
 * lookups in BindModule that fill those fields, and into one wrapper per function. Each wrapper
 * calls Bound, then calls the bound pointer, or returns that function's `missing` value when the
 * module or the export is absent.
 */
#include "board/PcbApiBinding.h"

#include "platform/Platform.h"

namespace pcb {
namespace {

struct TBinding {
    void* Module = nullptr;
#define PCBAPI_DECLARE_POINTER(result, name, params, args, missing) pcbapi::name##_t name = nullptr;
    PCBAPI_FUNCTIONS(PCBAPI_DECLARE_POINTER)
#undef PCBAPI_DECLARE_POINTER
};

TBinding g_Binding;

// Binds every function once the module is found; false while it is not.
bool BindModule() {
    // The module is only looked up, not loaded, so every host query retries until it appears.
    void* module = platform::FindLoadedModule(HostPcbModuleName());
    if (!module) return false;
    // Module is set before the exports are resolved, and once it is set Bound never retries; an
    // export not found at this point stays unbound until RebindHostPcb.
    g_Binding.Module = module;
#define PCBAPI_RESOLVE(result, name, params, args, missing) \
    g_Binding.name = reinterpret_cast<pcbapi::name##_t>(platform::FindExport(module, #name));
    PCBAPI_FUNCTIONS(PCBAPI_RESOLVE)
#undef PCBAPI_RESOLVE
    return true;
}

// Every host query passes here: the bound case stays inline.
inline bool Bound() { return g_Binding.Module || BindModule(); }

}  // namespace

const char* HostPcbModuleName() {
#if defined(_WIN32)
    return "HostPcb.dll";
#else
    return "libHostPcb.so";
#endif
}

// Clears Module and every pointer, so the next host query binds anew.
void RebindHostPcb() { g_Binding = TBinding{}; }

#define PCBAPI_DEFINE_WRAPPER(result, name, params, args, missing) \
    result name params {                                          \
        if (Bound() && g_Binding.name) return g_Binding.name args; \
        return static_cast<result>(missing);                      \
    }
PCBAPI_FUNCTIONS(PCBAPI_DEFINE_WRAPPER)
#undef PCBAPI_DEFINE_WRAPPER

}  // namespace pcb
