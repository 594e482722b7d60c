// Stands for an API set that no system knows: the plugin links against its
// import library, and the DLL itself is never laid anywhere a load looks.
// NOLINTNEXTLINE(misc-use-internal-linkage): the export.
extern "C" __declspec(dllexport) int fictionalApiSetFunction() {
    return 1;
}
