#include "server/documents/html_to_text.h"

#include <gumbo.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace tarvex::server {

namespace {

// Gumbo frees its tree recursively, which a page of a few hundred thousand nested elements turns
// into a stack overflow. Its allocations are kept in a list instead and freed here in one loop;
// gumbo_destroy_output is never called. The heap also enforces the parse's time budget: gumbo's
// tree building is quadratic in the nesting depth (50,000 nested <div>s take many seconds), and
// it has no way to stop, so the allocator, which it calls for every element, leaves it by longjmp
// once the budget is spent. The list makes abandoning its half-built state leak-free.
class GumboHeap {
public:
    explicit GumboHeap(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {
        head_.prev = head_.next = &head_;
    }
    GumboHeap(const GumboHeap&) = delete;
    GumboHeap& operator=(const GumboHeap&) = delete;
    ~GumboHeap() {
        for (Block* b = head_.next; b != &head_;) {
            Block* next = b->next;
            std::free(b);
            b = next;
        }
    }

    // Parses under the budget; nothing when it ran out. Holds no object with a destructor, as
    // the longjmp back into it skips cleanup.
    const GumboOutput* parse(const GumboOptions* options, const QByteArray* html) {
        std::jmp_buf bail;
        bail_ = &bail;
        if (setjmp(bail) != 0) {
            bail_ = nullptr;
            return nullptr;
        }
        const GumboOutput* output =
            gumbo_parse_with_options(options, html->constData(), static_cast<size_t>(html->size()));
        bail_ = nullptr;
        return output;
    }

    static void* allocate(void* self, size_t size) {
        auto* heap = static_cast<GumboHeap*>(self);
        if (heap->bail_ && ++heap->sinceCheck_ == kCheckEvery) {
            heap->sinceCheck_ = 0;
            if (std::chrono::steady_clock::now() >= heap->deadline_) std::longjmp(*heap->bail_, 1);
        }
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (!block) std::abort();  // gumbo has no way to report it either
        Block& head = heap->head_;
        block->prev = &head;
        block->next = head.next;
        head.next->prev = block;
        head.next = block;
        return block + 1;
    }
    static void release(void*, void* pointer) {
        if (!pointer) return;
        Block* block = static_cast<Block*>(pointer) - 1;
        block->prev->next = block->next;
        block->next->prev = block->prev;
        std::free(block);
    }

private:
    static constexpr int kCheckEvery = 16;

    // Two pointers keep the payload at malloc's alignment.
    struct alignas(std::max_align_t) Block {
        Block* prev;
        Block* next;
    };
    Block head_;
    std::chrono::steady_clock::time_point deadline_;
    std::jmp_buf* bail_ = nullptr;
    int sinceCheck_ = 0;
};

bool isSkipped(const GumboElement& element) {
    switch (element.tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_DATALIST:
            return true;
        default:
            break;
    }
    if (gumbo_get_attribute(&element.attributes, "hidden")) return true;
    if (const GumboAttribute* style = gumbo_get_attribute(&element.attributes, "style")) {
        QString css = QString::fromUtf8(style->value).toLower();
        css.remove(u' ');
        if (css.contains(QLatin1String("display:none"))) return true;
    }
    return false;
}

enum class BlockKind { Inline, Line, Paragraph };

BlockKind blockKind(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_P:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_DETAILS:
            return BlockKind::Paragraph;
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_LEGEND:
        case GUMBO_TAG_OPTION:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT:
            return BlockKind::Line;
        default:
            return BlockKind::Inline;
    }
}

bool isListTag(GumboTag tag) {
    return tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL;
}

// Writes text with breaks, spaces and list markers deferred until the next visible character,
// so nothing trails a line and no break opens or closes the output.
class TextWriter {
public:
    bool full() const { return out_.size() >= kMaxPageTextChars; }

    void enter(const GumboElement& element) {
        const GumboTag tag = element.tag;
        if (tag == GUMBO_TAG_BR) {
            breaks_ = std::min(breaks_ + 1, 2);
            return;
        }
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            space_ = true;
            return;
        }
        if (isListTag(tag)) ++listDepth_;
        if (tag == GUMBO_TAG_LI) {
            ++itemDepth_;
            marker_ = true;
        }
        if (tag == GUMBO_TAG_PRE) ++preDepth_;
        blockBreak(blockKind(tag));
    }

    void leave(const GumboElement& element) {
        const GumboTag tag = element.tag;
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            if (wroteSinceBreak_) separator_ = true;
            return;
        }
        if (isListTag(tag)) --listDepth_;
        if (tag == GUMBO_TAG_LI) {
            --itemDepth_;
            marker_ = false;
        }
        if (tag == GUMBO_TAG_PRE) --preDepth_;
        blockBreak(blockKind(tag));
    }

    void text(const char* utf8) {
        const QString text = QString::fromUtf8(utf8);
        for (const QChar c : text) {
            if (full()) return;
            if (c == u'\n' && preDepth_ > 0) {
                breaks_ = std::min(breaks_ + 1, 2);
            } else if (c.isSpace()) {
                space_ = true;
            } else if (c == QChar(0xAD) || c == QChar(0x200B) || c == QChar(0xFEFF) ||
                       c.category() == QChar::Other_Control) {
                // soft hyphens, zero-width spaces, BOMs and controls are invisible
            } else {
                put(c);
            }
        }
    }

    QString finish() {
        out_.truncate(kMaxPageTextChars);
        if (!out_.isEmpty() && out_.back().isHighSurrogate()) out_.chop(1);
        return out_;
    }

private:
    void blockBreak(BlockKind kind) {
        if (kind == BlockKind::Inline) return;
        // Paragraphs inside a list item would scatter the list; they only start a line there.
        const int wanted = kind == BlockKind::Paragraph && itemDepth_ == 0 ? 2 : 1;
        breaks_ = std::max(breaks_, wanted);
    }

    void put(QChar c) {
        if (out_.isEmpty()) {
            breaks_ = 0;
            space_ = separator_ = false;
            atLineStart_ = true;
        }
        if (breaks_ > 0) {
            out_ += breaks_ > 1 ? QStringLiteral("\n\n") : QStringLiteral("\n");
            breaks_ = 0;
            space_ = separator_ = false;
            atLineStart_ = true;
            wroteSinceBreak_ = false;
        }
        if (atLineStart_) {
            if (marker_) {
                // A nested list that opens the text has no item above it to be indented under.
                const int indent = out_.isEmpty() ? 0 : 2 * std::max(listDepth_ - 1, 0);
                out_ += QString(indent, u' ') + QStringLiteral("- ");
                marker_ = false;
            }
        } else if (separator_) {
            out_ += QStringLiteral(" | ");
        } else if (space_) {
            out_ += u' ';
        }
        space_ = separator_ = atLineStart_ = false;
        wroteSinceBreak_ = true;
        out_ += c;
    }

    QString out_;
    int breaks_ = 0;  // line ends owed before the next character, at most 2 (one blank line)
    bool space_ = false;
    bool separator_ = false;  // a table cell ended on this line
    bool marker_ = false;     // a list item's "- " is owed
    bool atLineStart_ = true;
    bool wroteSinceBreak_ = false;
    int listDepth_ = 0;
    int itemDepth_ = 0;
    int preDepth_ = 0;
};

}  // namespace

QString htmlToText(const QByteArray& html) {
    return htmlToTextWithin(html, kHtmlParseBudget).value_or(QString());
}

std::optional<QString> htmlToTextWithin(const QByteArray& html,
                                        std::chrono::milliseconds parseBudget) {
    GumboHeap heap(std::chrono::steady_clock::now() + parseBudget);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboHeap::allocate;
    options.deallocator = &GumboHeap::release;
    options.userdata = &heap;
    options.max_errors = 0;  // parse errors are of no use here and each one costs memory
    const GumboOutput* output = heap.parse(&options, &html);
    if (!output) return std::nullopt;

    TextWriter writer;
    struct Frame {
        const GumboNode* node;
        unsigned next;  // index of the next child to visit
    };
    std::vector<Frame> stack{{output->document, 0}};
    while (!stack.empty() && !writer.full()) {
        Frame& frame = stack.back();
        const GumboNode* node = frame.node;
        const GumboVector& children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children
                                                                        : node->v.element.children;
        if (frame.next == children.length) {
            if (node->type == GUMBO_NODE_ELEMENT) writer.leave(node->v.element);
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
        switch (child->type) {
            case GUMBO_NODE_ELEMENT:
                if (isSkipped(child->v.element)) break;
                writer.enter(child->v.element);
                stack.push_back({child, 0});  // invalidates frame
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                writer.text(child->v.text.text);
                break;
            default:  // comments, templates
                break;
        }
    }
    return writer.finish();
}

}  // namespace tarvex::server
