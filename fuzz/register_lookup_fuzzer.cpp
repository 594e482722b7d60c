// libFuzzer target: the register read and the register lookup on any register
// bytes. The input's first four bytes are the plugin number and the next four
// the selector (both little-endian); the rest are the register file's bytes.
//
// The bytes are written to a register file in an install directory of the
// target's own, with spaces in its path, which PluginRegister::readRegister
// must read whole up to the read limit, the rest of its buffer zero;
// PluginRegister::lookup then reads and looks up that file, and lookupInText
// looks up the same text in memory for the empty install directory. The two
// lookups start from a stale module path and an in-process flag preset to
// false and to true, so that a flag or a path written when it should be left
// alone shows. The answer, module path and flag must be the ones the
// register's rules give on the reference model of the reader
// (fuzz/register_expectation.h). The register folder lies in the system's
// temporary folder (TMPDIR), which tools/fuzz.sh puts in memory.
//
// Then readChildInt and readChildString are tried on every entry for the
// register's names, a prefix of one and the empty name: their results, the
// values they leave (0, or the text untouched, when nothing is found) and the
// position they leave, against the model's navigation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/reference/document.h"
#include "fuzz/register_expectation.h"
#include "launcher/plugin_register.h"
#include "owners/unique_file.h"
#include "xml/xml_document.h"

namespace {

namespace model = vexa::fuzz::reference;
using vexa::PluginRegister;
using vexa::xml::XmlDocument;

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t ReadLimit = PluginRegister::RegisterBufferSize - 1;

// A stale value in every output that a failed lookup or read must leave alone.
constexpr std::string_view StalePath = "stale";
constexpr int StaleNumber = 12345;

// Entries past this many are not tried with the child readers; the lookup
// itself walks them all.
constexpr int MaxEntriesRead = 16;

// The empty install directory makes a module path of the FullPath text behind
// a lone backslash.
constexpr const char* EmptyInstallDirectory = "";

// The names the child readers are tried with: the register's, a prefix of one
// (which matches no tag name of the register) and the empty name (which
// matches any element).
const char* const ChildNames[] = {"Num", "FullPath", "RunMode", "Nu", ""};

// The install directory of the register file: a random name in the system's
// temporary folder, with a space in it. The lookup joins it to the register's
// name with a backslash, which on this platform is a byte of a file name, so
// the register is a file of the temporary folder itself and no folder is
// made. libFuzzer ends its processes without running static destructors, so
// the file lives only while one input is checked. Fuzz processes run side by
// side on the same temporary folder, and one that crashed leaves its file
// behind, so each input creates the file exclusively and takes another name
// when the one it has is held.
class RegisterPlace {
public:
    RegisterPlace() { takeNewName(); }

    const std::string& installDirectory() const { return installDirectory_; }

    void write(std::string_view bytes) {
        vexa::UniqueFile file = vexa::openFile(registerPath_.c_str(), "wbx");
        for (int attempt = 1; file == nullptr; ++attempt) {
            FUZZ_CHECK(attempt < MaxNameAttempts);
            takeNewName();
            file = vexa::openFile(registerPath_.c_str(), "wbx");
        }
        FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size());
        FUZZ_CHECK(vexa::closeFile(file));
    }

    void remove() const { FUZZ_CHECK(std::remove(registerPath_.c_str()) == 0); }

private:
    // Names held by others in a row before the temporary folder is taken to
    // be unwritable rather than crowded.
    static constexpr int MaxNameAttempts = 16;

    void takeNewName() {
        const std::filesystem::path name =
            "vexa register fuzz " + std::to_string(random_()) + '-' + std::to_string(random_());
        installDirectory_ = (std::filesystem::temp_directory_path() / name).string();
        registerPath_ = installDirectory_ + '\\' + PluginRegister::RegisterFileName;
    }

    std::random_device random_;
    std::string installDirectory_;
    std::string registerPath_;
};

RegisterPlace& registerPlace() {
    static RegisterPlace place;
    return place;
}

std::int32_t int32At(const std::uint8_t* data, std::size_t offset) {
    const std::uint32_t low = vexa::fuzz::twoBytesAt(data, HeaderSize, offset);
    const std::uint32_t high = vexa::fuzz::twoBytesAt(data, HeaderSize, offset + 2);
    return static_cast<std::int32_t>(low | (high << 16));
}

// The buffer holds the file's first bytes up to the read limit, NULs and all,
// and zeros after them; its last byte is always zero.
void checkRead(std::string_view fileBytes) {
    static const PluginRegister::RegisterBuffer Zeros{};
    PluginRegister::RegisterBuffer buffer;
    buffer.fill('x');
    FUZZ_CHECK(PluginRegister::readRegister(registerPlace().installDirectory().c_str(), buffer));
    const std::size_t read = std::min(fileBytes.size(), ReadLimit);
    FUZZ_CHECK(std::memcmp(buffer.data(), fileBytes.data(), read) == 0);
    FUZZ_CHECK(std::memcmp(buffer.data() + read, Zeros.data(), buffer.size() - read) == 0);
}

struct Outputs {
    std::string modulePath{StalePath};
    bool inProcess = false;
};

void checkAnswer(bool found, const Outputs& outputs, bool presetFlag, const vexa::fuzz::LookupAnswer& expected) {
    FUZZ_CHECK_SAME(found, expected.found);
    FUZZ_CHECK_SAME(outputs.modulePath, expected.modulePath.value_or(std::string(StalePath)));
    FUZZ_CHECK_SAME(outputs.inProcess, expected.found ? expected.inProcess : presetFlag);
}

void checkLookupOfFile(const model::Document& expected, int pluginNumber, int selector) {
    const std::string& installDirectory = registerPlace().installDirectory();
    Outputs outputs;
    outputs.inProcess = false;
    const bool found = PluginRegister{}.lookup(installDirectory.c_str(), pluginNumber, selector, outputs.modulePath,
                                               outputs.inProcess);
    checkAnswer(found, outputs, false, vexa::fuzz::expectedLookup(expected, installDirectory, pluginNumber, selector));
}

void checkLookupInText(const std::string& registerText, const model::Document& expected, int pluginNumber,
                       int selector) {
    Outputs outputs;
    outputs.inProcess = true;
    const bool found = PluginRegister{}.lookupInText(registerText.c_str(), EmptyInstallDirectory, pluginNumber,
                                                     selector, outputs.modulePath, outputs.inProcess);
    checkAnswer(found, outputs, true,
                vexa::fuzz::expectedLookup(expected, EmptyInstallDirectory, pluginNumber, selector));
}

void checkSamePosition(const XmlDocument& document, const model::Navigator& navigator) {
    FUZZ_CHECK_SAME(document.parentIndex(), navigator.parentIndex());
    FUZZ_CHECK_SAME(document.currentIndex(), navigator.currentIndex());
    FUZZ_CHECK_SAME(document.childIndex(), navigator.childIndex());
    FUZZ_CHECK_SAME(document.nodeKind(), navigator.nodeKind());
}

// The child readers search the current element's children from the first.
void checkChildReaders(XmlDocument& document, model::Navigator& navigator, const char* childName) {
    navigator.rewindChildren();
    const bool childFound = navigator.findChildElement(childName);
    const std::string childText = childFound ? navigator.childText() : std::string();
    const std::optional<std::int32_t> number = childFound ? vexa::fuzz::expectation::numberOf(childText) : std::nullopt;

    int value = StaleNumber;
    FUZZ_CHECK_SAME(PluginRegister::readChildInt(&document, childName, value), number.has_value());
    FUZZ_CHECK_SAME(value, number.value_or(0));
    checkSamePosition(document, navigator);

    std::string text(StalePath);
    FUZZ_CHECK_SAME(PluginRegister::readChildString(&document, childName, text), childFound);
    FUZZ_CHECK_SAME(text, childFound ? childText : std::string(StalePath));
    checkSamePosition(document, navigator);

    // Without a document or a name they answer false and touch nothing.
    value = StaleNumber;
    FUZZ_CHECK(!PluginRegister::readChildInt(nullptr, childName, value) && value == StaleNumber);
    FUZZ_CHECK(!PluginRegister::readChildInt(&document, nullptr, value) && value == StaleNumber);
    text = StalePath;
    FUZZ_CHECK(!PluginRegister::readChildString(nullptr, childName, text) && text == StalePath);
    FUZZ_CHECK(!PluginRegister::readChildString(&document, nullptr, text) && text == StalePath);
    checkSamePosition(document, navigator);
}

// The lookup's own walk over the root's entries, with every child reader at
// each entry.
void checkEntries(const std::string& registerText, const model::Document& expected) {
    XmlDocument document;
    if (!document.parseText(registerText.c_str())) {
        return;
    }
    model::Navigator navigator(expected);
    const char* const entryName = "Plugin";
    bool found = document.findChildElement(entryName);
    FUZZ_CHECK_SAME(found, navigator.findChildElement(entryName));
    for (int entries = 0; found && entries < MaxEntriesRead; ++entries) {
        FUZZ_CHECK(document.enterElement() && navigator.enterElement());
        for (const char* childName : ChildNames) {
            checkChildReaders(document, navigator, childName);
        }
        FUZZ_CHECK(document.leaveElement() && navigator.leaveElement());
        found = document.findChildElement(entryName);
        FUZZ_CHECK_SAME(found, navigator.findChildElement(entryName));
        checkSamePosition(document, navigator);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HeaderSize) {
        return 0;
    }
    const int pluginNumber = int32At(data, 0);
    const int selector = int32At(data, 4);
    const std::string_view fileBytes(reinterpret_cast<const char*>(data + HeaderSize), size - HeaderSize);

    const std::string registerText = vexa::fuzz::registerTextOf(fileBytes, ReadLimit);
    const model::Document expected = model::parseDocument(registerText);
    registerPlace().write(fileBytes);
    checkRead(fileBytes);
    checkLookupOfFile(expected, pluginNumber, selector);
    registerPlace().remove();
    checkLookupInText(registerText, expected, pluginNumber, selector);
    checkEntries(registerText, expected);
    return 0;
}
