// The text of an uploaded résumé PDF, as the PDF worker reads it.
#include "server/documents/pdf_text.h"
#include "tests/fuzz/fuzz_support.h"

using namespace tarvex;
using namespace tarvex::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const PdfTextResult result = extractPdfText(fuzz::bytes(data, size));
    if (!result.ok) {
        TARVEX_FUZZ_CHECK(!result.error.isEmpty());
        return 0;
    }
    TARVEX_FUZZ_CHECK(!result.text.isEmpty());
    TARVEX_FUZZ_CHECK(result.text.size() <= kMaxPdfTextChars);
    // Lines are trimmed, and pages and paragraphs are separated by one blank line at most.
    TARVEX_FUZZ_CHECK(result.text == result.text.trimmed(), result.text);
    TARVEX_FUZZ_CHECK(!result.text.contains(QStringLiteral("\n\n\n")), result.text);
    TARVEX_FUZZ_CHECK(!result.text.contains(QStringLiteral(" \n")), result.text);
    TARVEX_FUZZ_CHECK(!result.text.contains(QStringLiteral("\n ")), result.text);
    return 0;
}
