#include "server/documents/pdf_text.h"
#include "tests/support/test_pdf.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

using namespace tarvex::server;
using tarvex::test::makePdf;
using tarvex::test::PdfOptions;

namespace {

TEST(PdfText, ReturnsEachPagesTextInOrderWithNormalisedWhitespace) {
    const QByteArray pdf = makePdf({
        {"Jane   Doe", "Senior C++ Engineer", "R\u00e9sum\u00e9 (2024)"},
        {"Skills: Qt, \\ networking"},
        {},  // an empty page leaves no extra gap
        {"Last page"},
    });
    const PdfTextResult result = extractPdfText(pdf);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.text.toStdString(),
              "Jane Doe\nSenior C++ Engineer\nR\u00e9sum\u00e9 (2024)\n\nSkills: Qt, \\ "
              "networking\n\nLast page");
    EXPECT_FALSE(result.truncated);
    EXPECT_TRUE(result.error.isEmpty());
}

TEST(PdfText, StopsAfterThePageCap) {
    std::vector<QStringList> pages;
    for (int i = 1; i <= kMaxPdfPages + 1; ++i)
        pages.push_back({QStringLiteral("Page %1 end").arg(i)});
    const PdfTextResult result = extractPdfText(makePdf(pages));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.truncated);
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("Page 1 end\n\nPage 2 end\n\n")));
    EXPECT_TRUE(result.text.endsWith(QStringLiteral("Page %1 end").arg(kMaxPdfPages)));
    EXPECT_FALSE(result.text.contains(QStringLiteral("Page %1 end").arg(kMaxPdfPages + 1)));
}

TEST(PdfText, CutsTheTextAtTheCap) {
    // Fewer pages than the page cap, but more text than the text cap.
    const QString line = QStringLiteral("abcdefghij").repeated(8);
    std::vector<QStringList> pages(kMaxPdfPages - 10, QStringList(150, line));
    const QByteArray pdf = makePdf(pages, {.fontSize = 4, .leading = 5});
    ASSERT_LT(pdf.size(), kMaxPdfBytes);
    const PdfTextResult result = extractPdfText(pdf);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.text.size(), kMaxPdfTextChars);
    EXPECT_TRUE(result.text.startsWith(line + u'\n' + line));
}

struct BadPdfCase {
    std::string name;
    QByteArray input;
    std::string errorContains;
};

TEST(PdfText, RefusesWhatItCannotRead) {
    const QByteArray valid = makePdf({{"Hello"}});
    QByteArray oversize = "%PDF-1.4\n";
    oversize += QByteArray(kMaxPdfBytes + 1 - oversize.size(), ' ');
    QByteArray atLimit = oversize.first(kMaxPdfBytes);
    const std::vector<BadPdfCase> cases = {
        {"empty", QByteArray(), "empty"},
        {"plain text", "Curriculum vitae\nJane Doe\n", "not a PDF"},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a PDF"},
        {"header too far in", QByteArray(2000, 'x') + valid, "not a PDF"},
        {"header only", "%PDF-1.7\n", "damaged"},
        {"truncated before the first page", valid.first(valid.indexOf("2 0 obj")), "damaged"},
        {"garbage after header", "%PDF-1.4\n" + QByteArray(5000, '\x07'), "damaged"},
        // The size check is strict: a file of exactly the limit is parsed (and found broken).
        {"at the size limit", atLimit, "damaged"},
        {"over the size limit", oversize, "larger than 12 MiB"},
        {"password-protected", makePdf({{"Secret"}}, {.locked = true}), "password"},
        {"no text (a scan)", makePdf({{}}), "no text"},
    };
    for (const BadPdfCase& c : cases) {
        const PdfTextResult result = extractPdfText(c.input);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.text.isEmpty()) << c.name;
        EXPECT_NE(result.error.toStdString().find(c.errorContains), std::string::npos)
            << c.name << ": " << result.error.toStdString();
    }
}

// ---------------------------------------------------------------------------------------------

struct MultipartCase {
    std::string name;
    QByteArray contentType;
    QByteArray body;
    std::optional<QByteArray> expected;
    QByteArray partName = "file";
};

const QByteArray kFileHead =
    "Content-Disposition: form-data; name=\"file\"; filename=\"cv.pdf\"\r\n"
    "Content-Type: application/pdf\r\n\r\n";

TEST(MultipartFilePart, ParsesStrictly) {
    const QByteArray ct = "multipart/form-data; boundary=XyZ";
    const QByteArray simple = "--XyZ\r\n" + kFileHead + "%PDF-data\r\n--XyZ--\r\n";
    const std::vector<MultipartCase> cases = {
        {"unquoted boundary", ct, simple, "%PDF-data"},
        {"quoted boundary with specials", "multipart/form-data; boundary=\"a'(b)+_,-./:=? c\"",
         "--a'(b)+_,-./:=? c\r\n" + kFileHead + "x\r\n--a'(b)+_,-./:=? c--", "x"},
        {"quoted-pair in boundary", "multipart/form-data; boundary=\"a\\bc\"",
         "--abc\r\n" + kFileHead + "x\r\n--abc--", "x"},
        {"case and other parameters", "Multipart/Form-Data; charset=utf-8; BOUNDARY=XyZ", simple,
         "%PDF-data"},
        {"file after other fields", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nCV\r\n--XyZ\r\n" +
             kFileHead +
             "PDF\r\n--XyZ\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n"
             "--XyZ--",
         "PDF"},
        {"preamble, padding and epilogue", ct,
         "This is a preamble.\r\n--XyZ \t\r\n" + kFileHead + "PDF\r\n--XyZ--\r\nepilogue", "PDF"},
        {"content keeps its own line ends and binary bytes", ct,
         "--XyZ\r\n" + kFileHead + QByteArray("a\r\nb\nc\r\0--XyZ\r\n\r\n", 17) + "\r\n--XyZ--",
         QByteArray("a\r\nb\nc\r\0--XyZ\r\n\r\n", 17)},
        {"empty file", ct, "--XyZ\r\n" + kFileHead + "\r\n--XyZ--", QByteArray("")},
        {"unquoted name, mixed-case header and parameter", ct,
         "--XyZ\r\ncontent-DISPOSITION: form-data; NAME=file\r\n\r\nok\r\n--XyZ--", "ok"},
        {"other part name asked for", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"resume\"\r\n\r\nR\r\n--XyZ--", "R",
         "resume"},
        {"only other names", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"files\"; filename=\"file\"\r\n\r\nx\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"File\"\r\n\r\ny\r\n--XyZ--",
         std::nullopt},
        {"part without headers", ct, "--XyZ\r\n\r\nx\r\n--XyZ--", std::nullopt},
        {"attachment, not form-data", ct,
         "--XyZ\r\nContent-Disposition: attachment; name=\"file\"\r\n\r\nx\r\n--XyZ--",
         std::nullopt},
        {"two files under one name", ct,
         "--XyZ\r\n" + kFileHead + "a\r\n--XyZ\r\n" + kFileHead + "b\r\n--XyZ--", std::nullopt},
        {"LF line ends", ct, QByteArray(simple).replace("\r\n", "\n"), std::nullopt},
        {"no closing delimiter", ct, "--XyZ\r\n" + kFileHead + "%PDF-data\r\n", std::nullopt},
        {"delimiter line inside the content", ct,
         "--XyZ\r\n" + kFileHead + "a\r\n--XyZabc\r\n--XyZ--", std::nullopt},
        {"headers never end", ct, "--XyZ\r\n" + kFileHead.first(40) + "\r\n--XyZ--", std::nullopt},
        {"header line without colon", ct,
         "--XyZ\r\nContent-Disposition form-data; name=\"file\"\r\n\r\nx\r\n--XyZ--", std::nullopt},
        {"unterminated quote in disposition", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\r\n\r\nx\r\n--XyZ--", std::nullopt},
        {"body is garbage", ct, "hello world", std::nullopt},
        {"body is empty", ct, QByteArray(), std::nullopt},
        {"not form-data", "multipart/mixed; boundary=XyZ", simple, std::nullopt},
        {"not multipart", "application/pdf", simple, std::nullopt},
        {"no boundary", "multipart/form-data", simple, std::nullopt},
        {"empty boundary", "multipart/form-data; boundary=\"\"", "--\r\n\r\n--", std::nullopt},
        {"boundary too long", "multipart/form-data; boundary=" + QByteArray(71, 'b'),
         "--" + QByteArray(71, 'b') + "\r\n" + kFileHead + "x\r\n--" + QByteArray(71, 'b') + "--",
         std::nullopt},
        {"boundary with a forbidden character", "multipart/form-data; boundary=\"a;b\"",
         "--a;b\r\n" + kFileHead + "x\r\n--a;b--", std::nullopt},
        {"unterminated quoted boundary", "multipart/form-data; boundary=\"XyZ", simple,
         std::nullopt},
        {"boundary given twice", "multipart/form-data; boundary=XyZ; boundary=Other", simple,
         std::nullopt},
        // Clients write the file name as it is; the server never needs it.
        {"file name with double quotes", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"my \"best\" "
         "cv.pdf\"\r\n"
         "\r\nPDF\r\n--XyZ--",
         "PDF"},
        {"file name ending in a backslash", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"cv\\\"\r\n\r\nPDF\r\n"
         "--XyZ--",
         "PDF"},
        {"file name that looks like another name", ct,
         "--XyZ\r\nContent-Disposition: form-data; name=\"title\"; filename=\"x\"; "
         "name=\"file\"\r\n\r\nT\r\n--XyZ\r\n" +
             kFileHead + "PDF\r\n--XyZ--",
         "PDF"},
    };
    for (const MultipartCase& c : cases) {
        const std::optional<QByteArray> part = multipartFilePart(c.body, c.contentType, c.partName);
        ASSERT_EQ(part.has_value(), c.expected.has_value()) << c.name;
        if (part) {
            EXPECT_EQ(*part, *c.expected) << c.name;
        }
    }
}

TEST(MultipartFilePart, StaysLinearOnHugeBodies) {
    // 100,000 small fields before the file: a parser that rescans or copies the body per part
    // takes hours on this (the test run's time limit catches it); a linear one, well under a
    // second.
    const QByteArray field = "--B\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n-\r\n";
    QByteArray body;
    body.reserve(field.size() * 100'000 + 1000);
    for (int i = 0; i < 100'000; ++i) body += field;
    body += "--B\r\n" + kFileHead + "PDF\r\n--B--\r\n";
    const std::optional<QByteArray> part =
        multipartFilePart(body, "multipart/form-data; boundary=B");
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(*part, "PDF");
}

}  // namespace
