// Portable standard C++: this file includes no Windows header.
//
// Compiled once per variant; the build names the function it defines
// (VEXA_REGISTER_LOOKUP_VARIANT) and the reader it is linked with.
#include "benchmarks/run-plugin/lookup_report.h"

#include <string>

#include "launcher/plugin_register.h"
#include "xml/byte_runs.h"
#include "xml/xml_document.h"

namespace {

bool lookupEntry(const char* installDirectory, int pluginNumber, int selector) {
    std::string modulePath;
    bool inProcess = false;
    return vexa::PluginRegister().lookup(installDirectory, pluginNumber, selector, modulePath, inProcess);
}

bool parseIntoNewDocument(const char* text) {
    vexa::xml::XmlDocument document;
    return document.parseText(text);
}

}  // namespace

RegisterLookupVariant VEXA_REGISTER_LOOKUP_VARIANT() {
#if defined(VEXA_XML_BYTE_RUNS_SSE2)
    return {"SSE2", lookupEntry, parseIntoNewDocument};
#else
    return {"byte by byte", lookupEntry, parseIntoNewDocument};
#endif
}
