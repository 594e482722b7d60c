#include "benchmarks/xml-parse/parsers.h"

#include <expat.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>
#include <tinyxml2.h>
#include <pugixml.hpp>
#include <rapidxml/rapidxml.hpp>

#include <cstring>

#include "xml/xml_document.h"

namespace vexa::bench {
namespace {

class OursParser final : public BenchParser {
public:
    std::string_view name() const override { return OursName; }
    void prepare() override { document_ = std::make_unique<vexa::xml::XmlDocument>(); }
    // The reader copies the text itself; that copy is part of its parse.
    bool parse(const std::string& nulTerminatedText) override {
        return document_->parseText(nulTerminatedText.c_str());
    }
    void release() override { document_.reset(); }
    std::string rejection() const override { return document_ ? document_->errorText() : std::string(); }

private:
    std::unique_ptr<vexa::xml::XmlDocument> document_;
};

class PugixmlParser final : public BenchParser {
public:
    std::string_view name() const override { return PugixmlName; }
    void prepare() override { document_ = std::make_unique<pugi::xml_document>(); }
    // load_buffer copies the text, as the reader does.
    bool parse(const std::string& nulTerminatedText) override {
        result_ = document_->load_buffer(nulTerminatedText.data(), nulTerminatedText.size());
        return static_cast<bool>(result_);
    }
    void release() override { document_.reset(); }
    std::string rejection() const override {
        return std::string(result_.description()) + " at offset " + std::to_string(result_.offset);
    }

private:
    std::unique_ptr<pugi::xml_document> document_;
    pugi::xml_parse_result result_;
};

// rapidxml parses in place and so writes into its text: the copy it needs is
// part of its parse, as the reader's own copy is part of the reader's.
class RapidxmlParser final : public BenchParser {
public:
    std::string_view name() const override { return RapidxmlName; }
    void prepare() override { document_ = std::make_unique<rapidxml::xml_document<>>(); }
    bool parse(const std::string& nulTerminatedText) override {
        const std::size_t bytesWithNul = nulTerminatedText.size() + 1;
        copy_.reset(new char[bytesWithNul]);
        std::memcpy(copy_.get(), nulTerminatedText.c_str(), bytesWithNul);
        try {
            document_->parse<0>(copy_.get());
            return true;
        } catch (const rapidxml::parse_error& error) {
            rejection_ = std::string(error.what()) + " at offset " + std::to_string(error.where<char>() - copy_.get());
            return false;
        }
    }
    // The document points into the copy, so it goes first.
    void release() override {
        document_.reset();
        copy_.reset();
    }
    std::string rejection() const override { return rejection_; }

private:
    std::unique_ptr<rapidxml::xml_document<>> document_;
    std::unique_ptr<char[]> copy_;
    std::string rejection_;
};

class Tinyxml2Parser final : public BenchParser {
public:
    std::string_view name() const override { return "tinyxml2"; }
    void prepare() override { document_ = std::make_unique<tinyxml2::XMLDocument>(); }
    bool parse(const std::string& nulTerminatedText) override {
        return document_->Parse(nulTerminatedText.data(), nulTerminatedText.size()) == tinyxml2::XML_SUCCESS;
    }
    void release() override { document_.reset(); }
    std::string rejection() const override { return document_ ? document_->ErrorStr() : std::string(); }

private:
    std::unique_ptr<tinyxml2::XMLDocument> document_;
};

// A streaming parser builds no document: creating and freeing the parser is
// all the setup it has, so both are timed, and a handler counts the elements
// so that the start tags are delivered somewhere.
class ExpatParser final : public BenchParser {
public:
    std::string_view name() const override { return "expat"; }
    void prepare() override { elementCount_ = 0; }
    bool parse(const std::string& nulTerminatedText) override {
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (parser == nullptr) {
            rejection_ = "XML_ParserCreate failed";
            return false;
        }
        XML_SetUserData(parser, &elementCount_);
        XML_SetStartElementHandler(parser, countElement);
        const bool accepted = XML_Parse(parser, nulTerminatedText.data(), static_cast<int>(nulTerminatedText.size()),
                                        XML_TRUE) == XML_STATUS_OK;
        if (!accepted) {
            rejection_ = describeError(parser);
        }
        XML_ParserFree(parser);
        return accepted;
    }
    void release() override {}
    std::string rejection() const override { return rejection_; }

private:
    static void XMLCALL countElement(void* userData, const XML_Char*, const XML_Char**) {
        ++*static_cast<long long*>(userData);
    }

    static std::string describeError(XML_Parser parser) {
        return std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
               std::to_string(XML_GetCurrentLineNumber(parser));
    }

    long long elementCount_ = 0;
    std::string rejection_;
};

class LibXml2Parser final : public BenchParser {
public:
    LibXml2Parser() {
        xmlInitParser();
        // The parse options silence the parser's own reports; this silences
        // the messages that bypass them.
        xmlSetGenericErrorFunc(nullptr, ignoreMessage);
    }
    ~LibXml2Parser() override {
        release();
        xmlCleanupParser();
    }
    LibXml2Parser(const LibXml2Parser&) = delete;
    LibXml2Parser& operator=(const LibXml2Parser&) = delete;

    std::string_view name() const override { return "libxml2"; }
    // The last error is global, so an older one must not pass for this parse's.
    void prepare() override { xmlResetLastError(); }
    bool parse(const std::string& nulTerminatedText) override {
        document_ = xmlReadMemory(nulTerminatedText.data(), static_cast<int>(nulTerminatedText.size()), DocumentUrl,
                                  nullptr, ParseOptions);
        return document_ != nullptr;
    }
    void release() override {
        xmlFreeDoc(document_);
        document_ = nullptr;
    }
    std::string rejection() const override {
        const xmlError* error = xmlGetLastError();
        if (error == nullptr || error->message == nullptr) {
            return "no error recorded";
        }
        return std::string(error->message) + " at line " + std::to_string(error->line);
    }

private:
    // HUGE lifts the limits on text node size and nesting that a generated
    // document of hundreds of MB could otherwise reach.
    static constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    // Only names the document in libxml2's messages.
    static constexpr const char* DocumentUrl = "bench.xml";

    static void ignoreMessage(void*, const char*, ...) {}

    xmlDocPtr document_ = nullptr;
};

// What an element count says for a rejected text.
constexpr std::int64_t Rejected = -1;

class ElementCounter final : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_element) {
            ++count;
        }
        return true;
    }

    std::int64_t count = 0;
};

}  // namespace

std::vector<std::unique_ptr<BenchParser>> makeParsers() {
    std::vector<std::unique_ptr<BenchParser>> parsers;
    parsers.push_back(std::make_unique<OursParser>());
    parsers.push_back(std::make_unique<PugixmlParser>());
    parsers.push_back(std::make_unique<RapidxmlParser>());
    parsers.push_back(std::make_unique<Tinyxml2Parser>());
    parsers.push_back(std::make_unique<ExpatParser>());
    parsers.push_back(std::make_unique<LibXml2Parser>());
    return parsers;
}

std::string comparatorVersions() {
    // pugixml spells its version as major * 1000 + minor * 10.
    return "pugixml " + std::to_string(PUGIXML_VERSION / 1000) + "." + std::to_string(PUGIXML_VERSION % 1000 / 10) +
           ", rapidxml (no version of its own), tinyxml2 " + std::to_string(TINYXML2_MAJOR_VERSION) + "." +
           std::to_string(TINYXML2_MINOR_VERSION) + "." + std::to_string(TINYXML2_PATCH_VERSION) + ", " +
           XML_ExpatVersion() + ", libxml2 " + LIBXML_DOTTED_VERSION + ", as installed from Debian packages.";
}

std::string timedWorkDescription() {
    return "Timed: ours, parseText (including its copy of the text); pugixml, load_buffer (which copies too); "
           "rapidxml, a copy of the text plus parse<0> on it; tinyxml2, Parse (which copies too); "
           "expat, XML_ParserCreate + XML_Parse with an element-counting handler + XML_ParserFree; "
           "libxml2, xmlReadMemory. Not timed, in either setting: making a fresh document before the parse and "
           "destroying it after.";
}

std::int64_t countElementsWithOurs(const std::string& nulTerminatedText) {
    vexa::xml::XmlDocument document;
    if (!document.parseText(nulTerminatedText.c_str())) {
        return Rejected;
    }
    // One record stands for the document itself.
    return document.recordCount() - 1;
}

std::int64_t countElementsWithPugixml(const std::string& nulTerminatedText) {
    pugi::xml_document document;
    if (!document.load_buffer(nulTerminatedText.data(), nulTerminatedText.size())) {
        return Rejected;
    }
    // The walk does not visit the document node itself, only what lies below.
    ElementCounter counter;
    document.traverse(counter);
    return counter.count;
}

}  // namespace vexa::bench
