// A module whose factory is only a forwarder to TrialFactoryTarget.dll
// (forwarded_factory.def): GetProcAddress has to load that DLL to answer.
// It needs some code of its own to be a DLL the linker writes.
// NOLINTNEXTLINE(misc-use-internal-linkage): exported to keep it.
extern "C" __declspec(dllexport) int forwardingModuleMarker() {
    return 1;
}
