#include "host/modules/pe_image.h"

#include "host/modules/pe_image_view.h"
#include "host/modules/pe_link_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

namespace vexa::host {

namespace {

// The layout of the headers, by the offsets the format fixes.
constexpr std::size_t DosHeaderSize = 64;
constexpr std::size_t NewHeaderOffsetField = 0x3C;
constexpr std::size_t SignatureSize = 4;
constexpr std::size_t FileHeaderSize = 20;
constexpr std::size_t MachineField = 0;
constexpr std::size_t SectionCountField = 2;
constexpr std::size_t OptionalHeaderSizeField = 16;
constexpr std::size_t CharacteristicsField = 18;
constexpr std::uint16_t DllCharacteristic = 0x2000;

constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::size_t HeadersSizeField = 60;
constexpr std::size_t Pe32DirectoryCountField = 92;
constexpr std::size_t Pe32PlusDirectoryCountField = 108;
constexpr std::size_t DirectoryEntrySize = 8;
constexpr std::uint32_t ExportDirectory = 0;
constexpr std::uint32_t ImportDirectory = 1;

constexpr std::size_t SectionHeaderSize = 40;
constexpr std::size_t SectionVirtualSizeField = 8;
constexpr std::size_t SectionAddressField = 12;
constexpr std::size_t SectionRawSizeField = 16;
constexpr std::size_t SectionRawPointerField = 20;

constexpr std::size_t ExportTableSize = 40;
constexpr std::size_t ExportNameCountField = 24;
constexpr std::size_t ExportNamesField = 32;
constexpr std::size_t ImportDescriptorSize = 20;
constexpr std::size_t ImportNameField = 12;

// A name leads to a 16-bit ordinal, so an image tells at most this many
// exports apart by name; a larger count is a table no linker makes.
constexpr std::uint32_t ExportNameLimit = 65536;

// Offsets and sizes of the file as read from it, summed without wrapping in
// a 32-bit build as well: a field's 32 bits plus another's always fit.
using Offset = std::uint64_t;

struct Section {
    std::uint32_t address;
    std::uint32_t extent;  // the larger of its sizes in memory and in the file
    std::uint32_t rawSize;
    std::uint32_t rawPointer;
};

using FileSpan = PeFileSpan;

class ImageReader final : public PeImageView {
public:
    explicit ImageReader(std::string_view bytes) : bytes_(bytes), names_(*this) {}

    PeImage read() {
        PeImage image;
        if (readHeaders(image) && readSections(image) && readExports(image) && readImports(image)) {
            image.links = readPeLinks(*this);
            look(0, image.links.bytesLookedAt);
        }
        image.bytesLookedAt = lookedAt_;
        return image;
    }

private:
    bool fits(Offset offset, Offset length) const {
        return offset <= bytes_.size() && bytes_.size() - offset >= length;
    }

    // The bytes from `offset` on are looked at.
    void look(std::size_t offset, std::size_t length) const { lookedAt_ = std::max(lookedAt_, offset + length); }

    std::uint32_t little(std::size_t offset, std::size_t length) const {
        look(offset, length);
        return static_cast<std::uint32_t>(readLittleEndian(bytes_, offset, length));
    }
    std::uint16_t u16(std::size_t offset) const { return static_cast<std::uint16_t>(little(offset, 2)); }
    std::uint32_t u32(std::size_t offset) const { return little(offset, 4); }

    bool fail(PeImage& image, std::string problem) const {
        image.problem = std::move(problem);
        return false;
    }

    bool readHeaders(PeImage& image) {
        if (bytes_.size() < DosHeaderSize) {
            return fail(image, "no executable header (no \"MZ\" at its start)");
        }
        look(0, 2);
        if (bytes_.substr(0, 2) != "MZ") {
            return fail(image, "no executable header (no \"MZ\" at its start)");
        }
        const std::size_t peHeader = u32(NewHeaderOffsetField);
        const bool fitsHeader = fits(peHeader, SignatureSize + FileHeaderSize);
        if (fitsHeader) {
            look(peHeader, SignatureSize);
        }
        if (!fitsHeader || bytes_.substr(peHeader, SignatureSize) != std::string_view("PE\0\0", SignatureSize)) {
            return fail(image, "an MS-DOS program, not a PE image (no \"PE\" header where its header points)");
        }
        const std::size_t fileHeader = peHeader + SignatureSize;
        image.machine = u16(fileHeader + MachineField);
        image.isDll = (u16(fileHeader + CharacteristicsField) & DllCharacteristic) != 0;
        sectionCount_ = u16(fileHeader + SectionCountField);
        optionalHeader_ = fileHeader + FileHeaderSize;
        optionalHeaderSize_ = u16(fileHeader + OptionalHeaderSizeField);
        if (optionalHeaderSize_ < 2 || !fits(optionalHeader_, optionalHeaderSize_)) {
            return fail(image, "its optional header lies outside the file");
        }
        const std::uint16_t magic = u16(optionalHeader_);
        if (magic != Pe32Magic && magic != Pe32PlusMagic) {
            return fail(image,
                        "its optional header is neither PE32 nor PE32+ (magic " + PeLinkReader::hex(magic) + ")");
        }
        image.isImage = true;
        pe32Plus_ = magic == Pe32PlusMagic;
        directoryCountField_ = magic == Pe32Magic ? Pe32DirectoryCountField : Pe32PlusDirectoryCountField;
        if (optionalHeaderSize_ < directoryCountField_ + 4) {
            return fail(image, "its optional header is too short for its data directories");
        }
        headersSize_ = u32(optionalHeader_ + HeadersSizeField);
        return true;
    }

    bool readSections(PeImage& image) {
        const std::size_t table = optionalHeader_ + optionalHeaderSize_;
        if (!fits(table, Offset{sectionCount_} * SectionHeaderSize)) {
            return fail(image, "its section table (" + std::to_string(sectionCount_) + " sections) runs past the file");
        }
        sections_.reserve(sectionCount_);
        for (std::size_t index = 0; index < sectionCount_; ++index) {
            const std::size_t header = table + index * SectionHeaderSize;
            const std::uint32_t virtualSize = u32(header + SectionVirtualSizeField);
            const std::uint32_t rawSize = u32(header + SectionRawSizeField);
            sections_.push_back(Section{u32(header + SectionAddressField), std::max(virtualSize, rawSize), rawSize,
                                        u32(header + SectionRawPointerField)});
        }
        // Sorted once, so that each address is found by a binary search.
        std::sort(sections_.begin(), sections_.end(),
                  [](const Section& a, const Section& b) { return a.address < b.address; });
        return true;
    }

    std::string_view fileBytes() const override { return bytes_; }
    bool isPe32Plus() const override { return pe32Plus_; }

    // The data directory's address and size; none when the header has no such entry.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> directory(std::uint32_t which) const override {
        const std::uint32_t count = u32(optionalHeader_ + directoryCountField_);
        const std::size_t entry = directoryCountField_ + 4 + std::size_t{which} * DirectoryEntrySize;
        if (which >= count || entry + DirectoryEntrySize > optionalHeaderSize_) {
            return std::nullopt;
        }
        return std::make_pair(u32(optionalHeader_ + entry), u32(optionalHeader_ + entry + 4));
    }

    // The file bytes from `address` to the end of what holds it, the headers
    // or a section; none when the address lies in no part of the file.
    std::optional<FileSpan> span(std::uint32_t address) const override {
        const auto after = std::upper_bound(sections_.begin(), sections_.end(), address,
                                            [](std::uint32_t wanted, const Section& s) { return wanted < s.address; });
        if (after != sections_.begin()) {
            const Section& section = *(after - 1);
            const std::uint32_t into = address - section.address;
            if (into < section.extent) {
                const Offset offset = Offset{section.rawPointer} + into;
                if (into >= section.rawSize || !fits(offset, 1)) {
                    return std::nullopt;
                }
                const auto inFile = static_cast<std::size_t>(offset);
                return FileSpan{inFile, std::min<std::size_t>(section.rawSize - into, bytes_.size() - inFile)};
            }
        }
        const bool inHeaders = address < headersSize_ && (sections_.empty() || address < sections_.front().address);
        if (inHeaders && address < bytes_.size()) {
            return FileSpan{address, std::min<std::size_t>(headersSize_, bytes_.size()) - address};
        }
        return std::nullopt;
    }

    // A NUL-terminated name at `address`, bounded by what holds it, read as
    // the further tables read theirs.
    bool readName(PeImage& image, std::uint32_t address, const char* what, std::string& name) {
        std::string problem;
        std::optional<std::string> read = names_.name(address, what, problem);
        look(0, names_.bytesLookedAt());
        if (!read) {
            return fail(image, std::move(problem));
        }
        name = std::move(*read);
        return true;
    }

    bool readExports(PeImage& image) {
        const auto exports = directory(ExportDirectory);
        if (!exports || exports->first == 0) {
            return true;
        }
        const std::optional<FileSpan> table = span(exports->first);
        if (!table || table->length < ExportTableSize) {
            return fail(image,
                        "its export table at RVA " + PeLinkReader::hex(exports->first) + " lies outside the file");
        }
        const std::uint32_t nameCount = u32(table->offset + ExportNameCountField);
        if (nameCount == 0) {
            return true;
        }
        const std::uint32_t namesAddress = u32(table->offset + ExportNamesField);
        const std::optional<FileSpan> names = span(namesAddress);
        if (!names || names->length / 4 < nameCount) {
            return fail(image, "its export table lists " + std::to_string(nameCount) +
                                   " names, more than the file holds at RVA " + PeLinkReader::hex(namesAddress));
        }
        if (nameCount > ExportNameLimit) {
            return fail(image, "its export table lists " + std::to_string(nameCount) + " names, more than the " +
                                   std::to_string(ExportNameLimit) + " that an image's 16-bit ordinals tell apart");
        }
        // Nothing is reserved by the count the table claims: each name is
        // kept as it is read.
        for (std::uint32_t index = 0; index < nameCount; ++index) {
            std::string name;
            if (!readName(image, u32(names->offset + std::size_t{index} * 4), "an export name", name)) {
                return false;
            }
            image.exportNames.push_back(std::move(name));
        }
        return true;
    }

    // Each DLL is loaded once, however often the table names it and in
    // whichever letter case, so each is kept once, as first named.
    bool readImports(PeImage& image) {
        const auto imports = directory(ImportDirectory);
        if (!imports || imports->first == 0) {
            return true;
        }
        const std::optional<FileSpan> table = span(imports->first);
        if (!table) {
            return fail(image,
                        "its import table at RVA " + PeLinkReader::hex(imports->first) + " lies outside the file");
        }
        // The table ends at the first descriptor without a name; every
        // descriptor lies inside what holds the table, so they are bounded by it.
        std::set<std::string> named;
        for (std::size_t at = 0;; at += ImportDescriptorSize) {
            if (table->length - at < ImportDescriptorSize) {
                return fail(image, "its import table runs past the end of its section");
            }
            const std::uint32_t nameAddress = u32(table->offset + at + ImportNameField);
            if (nameAddress == 0) {
                return true;
            }
            std::string name;
            if (!readName(image, nameAddress, "an imported DLL's name", name)) {
                return false;
            }
            if (named.insert(lowerCase(name)).second) {
                image.importedModules.push_back(std::move(name));
            }
        }
    }

    std::string_view bytes_;
    // Reads the names of the export and import tables, within a budget of its
    // own: names may share their bytes, so a hostile table could have the
    // same bytes read over and over.
    PeLinkReader names_;
    std::uint16_t sectionCount_ = 0;
    std::size_t optionalHeader_ = 0;
    std::size_t optionalHeaderSize_ = 0;
    std::size_t directoryCountField_ = 0;
    std::uint32_t headersSize_ = 0;
    bool pe32Plus_ = false;
    std::vector<Section> sections_;
    // Grows as the reads go, the view's const reads included.
    mutable std::size_t lookedAt_ = 0;
};

}  // namespace

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

PeImage readPeImage(std::string_view bytes) {
    return ImageReader(bytes).read();
}

std::string describeMachine(std::uint16_t machine) {
    switch (machine) {
        case pe_machine::I386: return "32-bit (x86)";
        case pe_machine::Amd64: return "64-bit (x86-64)";
        default: return "machine " + PeLinkReader::hex(machine);
    }
}

}  // namespace vexa::host
