/*
 * Builds an XML document by appending to one string, section after section in a fixed rotation,
 * until the target size is reached. Sizes, words and optional parts are drawn from a single seeded
 * generator, so the order of the draws is part of the output: one draw added, dropped or moved
 * changes the bytes after it. The size is checked only between sections, which leaves each section
 * whole. Element start tags go through openElement, which keeps the element count in step with the
 * text.
 */
#include "benchmarks/xml-parse/document_generator.h"

#include <array>
#include <string_view>

namespace vexa::bench {
namespace {

constexpr std::uint64_t DocumentSeed = 0x5645584158424e43;  // fixed: the bytes never change

// splitmix64: tiny, and its output is the same everywhere, which the
// standard distributions do not promise.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    // The state moves by a fixed step and only a copy is mixed. Overflow is part of the scheme:
    // unsigned arithmetic wraps modulo 2^64.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Inclusive bounds; the slight modulo bias does not matter here.
    int between(int low, int high) {
        // between(1, 40) takes a remainder from 0 to 39 and returns 1 to 40. `high` must not be
        // below `low`: one below makes the divisor zero.
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

    bool oneIn(int chances) { return between(1, chances) == 1; }

    template <std::size_t Count>
    std::string_view pick(const std::array<std::string_view, Count>& choices) {
        return choices[next() % Count];
    }

private:
    std::uint64_t state_;
};

// Below tinyxml2's element depth limit of 100, which counts the root too;
// libxml2's limit of 256 is further still.
constexpr int MinimumDepth = 30;
// With the root around 90 levels and a Leaf in the innermost, elements nest 92 deep.
constexpr int MaximumDepth = 90;
constexpr int MinimumSiblings = 1000;
constexpr int MaximumSiblings = 3000;
constexpr int MinimumTextBytes = 2000;
constexpr int MaximumTextBytes = 8000;
constexpr int MinimumAttributes = 10;
constexpr int MaximumAttributes = 30;

// Register entries, deep trees, a wide tree, long texts and elements with
// many attributes, in that order.
constexpr int SectionKinds = 5;

constexpr std::string_view RootName = "BenchmarkDocument";

constexpr std::array<std::string_view, 16> PlainWords = {"plugin",  "register", "path",    "module",
                                                         "runtime", "launch",   "value",   "entry",
                                                         "host",    "install",  "version", "folder",
                                                         "library", "result",   "option",  "default"};
// Two-, three- and four-byte UTF-8 sequences.
constexpr std::array<std::string_view, 6> ForeignWords = {"Grüße", "naïve", "Ωμέγα", "Привет", "日本語", "𝄞clef"};
constexpr std::array<std::string_view, 4> References = {"&amp;", "&lt;", "&#x4E2D;", "&gt;"};
constexpr std::array<std::string_view, 3> RunModes = {"InProcess", "OutOfProcess", "Isolated"};

// Good for one write(), which moves the finished document out of the writer.
class DocumentWriter {
public:
    explicit DocumentWriter(std::size_t targetBytes) : targetBytes_(targetBytes) {
        document_.text.reserve(targetBytes + ReserveSlack);
    }

    GeneratedDocument write() {
        // Processing instructions only here, ahead of everything else:
        // tinyxml2 takes any other one for a misplaced XML declaration and
        // rejects the document.
        append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        append("<?bench-generator mix=\"register deep wide text attributes\"?>\n");
        append("<?bench-note sections follow in a fixed rotation?>\n");
        append("<!-- Generated from a fixed seed for the parse benchmark. -->\n");
        openElement(RootName);
        append(">\n");
        // The size includes the lines above, so a target no larger than those gives a root element
        // without sections.
        for (int section = 0; document_.text.size() < targetBytes_; ++section) {
            writeSection(section);
        }
        closeElement(RootName);
        append("\n");
        // A member is not moved implicitly on return; without std::move the whole text would be
        // copied.
        return std::move(document_);
    }

private:
    // A section of each kind in turn, so the mix is the same at every size.
    void writeSection(int section) {
        append("<!-- section " + std::to_string(section) + " -->\n");
        // Section 7 gives 7 % 5 = 2, a wide tree. SectionKinds has to match the number of branches
        // here, as any higher remainder would fall to the default one.
        switch (section % SectionKinds) {
            case 0: writeRegisterEntries(); break;
            case 1: writeDeepTrees(); break;
            case 2: writeWideTree(); break;
            case 3: writeLongTexts(); break;
            default: writeAttributeElements(); break;
        }
    }

    void writeRegisterEntries() {
        openElement("Plugins");
        append(">\n");
        const int entries = random_.between(100, 300);
        for (int entry = 0; entry < entries; ++entry) {
            // Entries 0, 40, 80 and so on get a comment before them.
            if (entry % 40 == 0) {
                append("  <!-- entries from " + std::to_string(entry) + " -->\n");
            }
            writeRegisterEntry();
        }
        closeElement("Plugins");
        append("\n");
    }

    void writeRegisterEntry() {
        // The number runs on across sections, so no two entries of a document share one. Each
        // entry adds four elements to the count.
        const std::string number = std::to_string(++pluginNumber_);
        append("  ");
        openElement("Plugin");
        append(">");
        writeTextElement("Num", number);
        writeTextElement("FullPath", "Plugins\\Name" + number + ".dll");
        writeTextElement("RunMode", random_.pick(RunModes));
        closeElement("Plugin");
        append("\n");
    }

    void writeDeepTrees() {
        const int trees = random_.between(3, 6);
        for (int tree = 0; tree < trees; ++tree) {
            writeDeepTree(random_.between(MinimumDepth, MaximumDepth));
        }
    }

    // Opens all levels before closing any, so `depth` is the real nesting. A Leaf, where there is
    // one, comes before the next Level as its sibling, and the innermost level holds a word.
    void writeDeepTree(int depth) {
        for (int level = 0; level < depth; ++level) {
            openElement("Level");
            append(" depth=\"" + std::to_string(level) + "\">");
            if (random_.oneIn(4)) {
                writeTextElement("Leaf", word());
            }
        }
        append(word());
        for (int level = 0; level < depth; ++level) {
            closeElement("Level");
        }
        append("\n");
    }

    void writeWideTree() {
        // Drawn ahead of the start tag, because the count attribute states the number of items
        // that follow.
        const int siblings = random_.between(MinimumSiblings, MaximumSiblings);
        openElement("Items");
        append(" count=\"" + std::to_string(siblings) + "\">\n");
        for (int item = 0; item < siblings; ++item) {
            writeWideTreeItem(item);
        }
        closeElement("Items");
        append("\n");
    }

    void writeWideTreeItem(int item) {
        openElement("Item");
        append(" n=\"" + std::to_string(item) + "\"");
        if (random_.oneIn(2)) {
            append("/>");
        } else {
            append(">");
            append(word());
            closeElement("Item");
        }
        // The item is closed by now, so the remark is its sibling and not its content.
        if (random_.oneIn(200)) {
            append("<!-- a remark among the items -->");
        }
        append("\n");
    }

    void writeLongTexts() {
        const int texts = random_.between(2, 4);
        for (int text = 0; text < texts; ++text) {
            openElement("Description");
            append(">");
            writeLongText(random_.between(MinimumTextBytes, MaximumTextBytes));
            closeElement("Description");
            append("\n");
        }
    }

    void writeLongText(int bytes) {
        // Measured from the current end of the document. The loop tests before each piece, so the
        // text reaches `bytes` and may pass it by part of the last piece.
        const std::size_t end = document_.text.size() + static_cast<std::size_t>(bytes);
        while (document_.text.size() < end) {
            writeTextPiece();
        }
    }

    void writeTextPiece() {
        // Kinds 1 to 3 come up once in 40 pieces each. Kind 4 draws again and gives a comment once
        // in 160; its other cases fall through to a plain word. The second draw is made for kind 4
        // alone, so pieces differ in how many numbers they use.
        const int kind = random_.between(1, 40);
        if (kind == 1) {
            append(random_.pick(References));
        } else if (kind == 2) {
            append(random_.pick(ForeignWords));
        } else if (kind == 3) {
            // The bare "<" and "&" are allowed only because this is a CDATA section.
            append("<![CDATA[ literal <markup> & such ]]>");
        } else if (kind == 4 && random_.oneIn(4)) {
            append("<!-- a remark inside the text -->");
        } else {
            append(random_.pick(PlainWords));
        }
        append(random_.oneIn(12) ? "\n" : " ");
    }

    void writeAttributeElements() {
        openElement("Settings");
        append(">\n");
        const int elements = random_.between(20, 60);
        for (int element = 0; element < elements; ++element) {
            writeAttributeElement();
        }
        closeElement("Settings");
        append("\n");
    }

    void writeAttributeElement() {
        append("  ");
        openElement("Setting");
        const int attributes = random_.between(MinimumAttributes, MaximumAttributes);
        for (int attribute = 0; attribute < attributes; ++attribute) {
            writeAttribute(attribute);
        }
        // An element without content ends here and must not get an end tag.
        if (random_.oneIn(2)) {
            append("/>\n");
            return;
        }
        append(">");
        append(word());
        closeElement("Setting");
        append("\n");
    }

    // Each quote kind holds the other one now and then, and some values a ">".
    void writeAttribute(int attribute) {
        const bool doubleQuoted = random_.oneIn(2);
        const char* quote = doubleQuoted ? "\"" : "'";
        std::string value = word();
        if (random_.oneIn(5)) {
            // A bare ">" is legal in an attribute value, unlike "<".
            value += " > ";
            value += word();
        }
        if (random_.oneIn(8)) {
            // Adds the quote that does not delimit the value; the same one would end it early.
            value += doubleQuoted ? "'s" : " \"quoted\"";
        }
        if (random_.oneIn(10)) {
            value += " &amp; more";
        }
        // The index makes the names a0, a1 and so on, unique within the element as XML requires.
        // Attribute 3 with the value path in double quotes becomes a3="path", after a separating
        // space.
        append(" a" + std::to_string(attribute) + "=" + quote + value + quote);
    }

    // The text goes in unescaped, so callers must pass none that holds "<" or "&".
    void writeTextElement(std::string_view name, std::string_view text) {
        openElement(name);
        append(">");
        append(text);
        closeElement(name);
    }

    std::string word() {
        if (random_.oneIn(10)) {
            return std::string(random_.pick(ForeignWords));
        }
        return std::string(random_.pick(PlainWords));
    }

    // Leaves the start tag open for attributes.
    void openElement(std::string_view name) {
        append("<");
        append(name);
        // Counted at the start tag, so elements that end in "/>" count as well.
        ++document_.elementCount;
    }

    // Nothing checks the nesting: each caller has to close what it opened, innermost first.
    void closeElement(std::string_view name) {
        append("</");
        append(name);
        append(">");
    }

    void append(std::string_view piece) { document_.text.append(piece); }

    // Room for the section that crosses the target and the closing tag.
    static constexpr std::size_t ReserveSlack = 1 << 20;

    std::size_t targetBytes_;
    // Every writer starts from the same seed, so documents of different sizes share their sequence
    // of sections.
    SplitMix64 random_{DocumentSeed};
    GeneratedDocument document_;
    int pluginNumber_ = 0;
};

}  // namespace

GeneratedDocument generateDocument(std::size_t targetBytes) {
    return DocumentWriter(targetBytes).write();
}

}  // namespace vexa::bench
