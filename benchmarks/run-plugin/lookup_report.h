// Portable standard C++: this file includes no Windows header.
//
// The register lookup of a larger register in the 32-bit build, as two
// builds of the reader make it: the one the launcher is built with, and one
// whose scans go byte by byte.
//
// register_lookup_variant.cpp is compiled once per variant, the second time
// with the project's namespace renamed so that both copies of the lookup
// and the reader live in one program; hence the variants' names stand
// outside any namespace, and that copy only sees a renamed declaration of
// the report, which it never calls.
#pragma once

#include <string>

struct RegisterLookupVariant {
    // How the reader of this variant crosses runs of bytes.
    const char* scans;
    // PluginRegister::lookup of `pluginNumber` in the register of
    // `installDirectory`; true when it finds a run mode for `selector`.
    bool (*lookup)(const char* installDirectory, int pluginNumber, int selector);
    // A new document's parseText of `text`, as the lookup does it; true for a
    // valid document.
    bool (*parse)(const char* text);
};

RegisterLookupVariant launcherBuildLookup();
RegisterLookupVariant bytewiseLookup();

namespace vexa::bench {

// The lookups' markdown; empty with `error` set when the lookups cannot be
// set up or fail.
std::string lookupReport(std::string& error);

}  // namespace vexa::bench
