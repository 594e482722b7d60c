// The helper DLL that trial plugins import. The full build, which they link
// against, exports both functions; the lean one, of the same name, only the
// first, as a helper of an older version would.
// NOLINTBEGIN(misc-use-internal-linkage): exports.
extern "C" __declspec(dllexport) int trialHelperPresent() {
    return 1;
}

#if !defined(TRIAL_LEAN_HELPER)
extern "C" __declspec(dllexport) int trialHelperAbsent() {
    return 2;
}
#endif
// NOLINTEND(misc-use-internal-linkage)
