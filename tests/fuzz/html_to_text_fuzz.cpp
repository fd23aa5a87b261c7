// The readable text of a fetched job page.
#include "server/documents/html_to_text.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tarvex;
using namespace tarvex::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const QString text = htmlToText(fuzz::bytes(data, size));
    TARVEX_FUZZ_CHECK(text.size() <= kMaxPageTextChars);
    TARVEX_FUZZ_CHECK(text == text.trimmed(), text);
    // At most one blank line in a row.
    TARVEX_FUZZ_CHECK(!text.contains(QStringLiteral("\n\n\n")), text);
    TARVEX_FUZZ_CHECK(!text.contains(u'\r'), text);
    // The cut never leaves half of a surrogate pair.
    TARVEX_FUZZ_CHECK(text.isEmpty() || !text.back().isHighSurrogate());
    return 0;
}
