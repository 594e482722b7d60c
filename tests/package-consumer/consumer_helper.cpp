// The consumer plugin's own DLL, which lies beside the plugin and which the
// plugin imports by its bare name, as a plugin writer's libraries are.
extern "C" __declspec(dllexport) int consumerHelperSquare(int value) {
    return value * value;
}
