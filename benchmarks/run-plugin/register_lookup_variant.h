// Portable standard C++: this file includes no Windows header.
//
// The register lookup as two builds of the reader make it: the one the
// launcher is built with, and one whose scans go byte by byte. The second is
// compiled with the project's namespace renamed, so that both live in one
// program; hence these names stand outside any namespace.
#pragma once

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
