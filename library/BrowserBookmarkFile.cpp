// Reading an HTML bookmark file into its folders and links. gumbo parses the file into the tree a
// browser builds from it (the format leaves <DT> and <p> open, and hand-edited files leave more),
// with every character reference HTML knows resolved; the folders and links are read off that tree.
#include "BrowserBookmarkFile.h"

#include <gumbo.h>
#include <memory>

#include "BookmarkFormats.h"
#include "TextUtil.h"

namespace airh {

namespace {

// The doctype's name as the parser gives it, in lower case.
constexpr std::string_view kDoctypeName = "netscape-bookmark-file-1";
// The parser takes UTF-8 text: taking the byte order mark off is the decoding's part.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Elements the parser made itself to repair misnested markup, as browsers do: a link left open is
// opened again around the text after it. They are not in the file, so they are no bookmarks.
constexpr unsigned kRepairs =
    GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;

const GumboOptions& parseOptions() {
    static const GumboOptions options = [] {
        GumboOptions o = kGumboDefaultOptions;
        // The parser's error list is not used, and each entry copies the open elements.
        o.max_errors = 0;
        return o;
    }();
    return options;
}

struct OutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&parseOptions(), output); }
};

const GumboVector* childrenOf(const GumboNode& node) {
    switch (node.type) {
    case GUMBO_NODE_DOCUMENT: return &node.v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: return &node.v.element.children;
    default: return nullptr;
    }
}

const GumboNode& childAt(const GumboVector& children, unsigned index) {
    return *static_cast<const GumboNode*>(children.data[index]);
}

// The text of a node and everything in it, tags dropped. Walked without recursion: a file's
// nesting is not bounded.
std::string textOf(const GumboNode& node) {
    std::string text;
    std::vector<const GumboNode*> pending{&node};
    while (!pending.empty()) {
        const GumboNode& next = *pending.back();
        pending.pop_back();
        if (next.type == GUMBO_NODE_TEXT || next.type == GUMBO_NODE_WHITESPACE ||
            next.type == GUMBO_NODE_CDATA) {
            text += next.v.text.text;
        } else if (const GumboVector* children = childrenOf(next);
                   children && next.type != GUMBO_NODE_DOCUMENT) {
            for (unsigned i = children->length; i-- > 0;) pending.push_back(&childAt(*children, i));
        }
    }
    return text;
}

std::optional<std::string> attributeOf(const GumboElement& element, const std::string& name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name.c_str());
    if (!attribute) return std::nullopt;
    return std::string(attribute->value);
}

class TreeReader {
public:
    explicit TreeReader(std::string_view input) : input_(input) {}

    BrowserBookmarkFile read(const GumboOutput& output) {
        const GumboDocument& document = output.document->v.document;
        if (!document.has_doctype || document.name != kDoctypeName) {
            throw BookmarkFileError(std::string("not a bookmark file: it must begin with ") +
                                    kBookmarkFileDoctype);
        }
        // The parser ends the document where the input ended; when that was inside a tag, the
        // tag is dropped and the document ends where it began.
        const GumboElement& html = output.root->v.element;
        if (html.original_end_tag.length == 0 && html.end_pos.offset < input_.size())
            fail("a tag is not closed", html.end_pos.line);

        struct Frame {
            const GumboNode* node;
            unsigned next;  // the child to read next
            bool list;      // a <DL>, whose folder is left when it ends
        };
        std::vector<Frame> frames;
        auto enter = [&](const GumboNode& node) {
            if (std::optional<bool> isList = visit(node)) frames.push_back({&node, 0, *isList});
        };
        enter(*output.document);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const GumboVector& children = *childrenOf(*frame.node);
            if (frame.next < children.length) {
                enter(childAt(children, frame.next++));
                continue;
            }
            if (frame.list) lists_.pop_back();
            frames.pop_back();
        }
        return std::move(file_);
    }

private:
    [[noreturn]] static void fail(const std::string& what, unsigned line) {
        throw BookmarkFileError("line " + std::to_string(line) + ": " + what);
    }

    // Whether an element ran to the end of the input without its end tag: the file broke off.
    bool brokeOff(const GumboElement& element) const {
        return element.original_end_tag.length == 0 && element.end_pos.offset >= input_.size();
    }

    std::optional<std::size_t> currentFolder() const {
        return lists_.empty() ? std::nullopt : lists_.back();
    }

    // Takes in one node. Whether its children are to be read as well, and if so whether it is a
    // list (<DL>); no value when they are not.
    std::optional<bool> visit(const GumboNode& node) {
        if (node.type == GUMBO_NODE_COMMENT) {
            // Every way of ending a comment ends in '>', but the end of the input.
            const GumboStringPiece& source = node.v.text.original_text;
            const auto end = static_cast<std::size_t>(source.data - input_.data()) + source.length;
            if (end >= input_.size() && (source.length == 0 || source.data[source.length - 1] != '>'))
                fail("a comment is not closed", node.v.text.start_pos.line);
            return std::nullopt;
        }
        if (node.type == GUMBO_NODE_DOCUMENT) return false;
        if (node.type != GUMBO_NODE_ELEMENT && node.type != GUMBO_NODE_TEMPLATE) return std::nullopt;

        const GumboElement& element = node.v.element;
        switch (element.tag) {
        case GUMBO_TAG_H3:
            if (brokeOff(element)) fail("<h3> is not closed", element.start_pos.line);
            file_.folders.push_back({textOf(node)});
            heading_ = file_.folders.size() - 1;
            return std::nullopt;
        case GUMBO_TAG_DL:
            // A list without a heading before it belongs to the list around it.
            lists_.push_back(heading_ ? heading_ : currentFolder());
            heading_.reset();
            return true;
        case GUMBO_TAG_A: {
            // The parser gives attribute names in lower case.
            static const std::string numberAttribute = asciiLower(kHtmlNumberAttribute);
            if (node.parse_flags & kRepairs) return false;
            if (brokeOff(element)) fail("<a> is not closed", element.start_pos.line);
            heading_.reset();
            BrowserBookmarkFile::Link link;
            link.href = attributeOf(element, "href");
            link.number = attributeOf(element, numberAttribute);
            link.folder = currentFolder();
            link.title = textOf(node);
            file_.links.push_back(std::move(link));
            return std::nullopt;
        }
        default: return false;
        }
    }

    std::string_view input_;
    BrowserBookmarkFile file_;
    // The folder whose heading came last, until the list it opens (or a link) follows.
    std::optional<std::size_t> heading_;
    // The folder of each open <DL> list; none for a list outside every folder.
    std::vector<std::optional<std::size_t>> lists_;
};

}  // namespace

BrowserBookmarkFile BrowserBookmarkFile::read(std::string_view data) {
    if (data.substr(0, kByteOrderMark.size()) == kByteOrderMark) data.remove_prefix(kByteOrderMark.size());
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&parseOptions(), data.data(), data.size()));
    if (!output) throw BookmarkFileError("the file could not be parsed");
    return TreeReader(data).read(*output);
}

}  // namespace airh
