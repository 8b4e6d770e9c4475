// SVG thumbnails draw from nothing outside the document: an <image>, a
// style sheet or any other reference naming a file (outside the root or
// not, a fifo included) gives no picture, and returns at once; pictures
// held in data: URLs, links to the document's own elements and compressed
// documents still render.
#include "platform/thumbnails/ImageExtractor.h"
#include "platform/thumbnails/SelfContainedSvg.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempTree.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <zlib.h>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Checks that an SVG naming anything outside itself yields no thumbnail, while a self-contained
// one still renders. Small builders nest to make the documents: a picture is encoded, turned into
// a data: URL, placed in an <image> and put inside a 20 x 20 document, with gzip around it where
// needed. The results go straight to selfContainedSvg, or through the fixture, which writes them
// into a temporary tree and asks extractThumbnail for a picture. Colours tell where pixels came
// from: magenta from the outside files, blue from the document's own square, green from held
// pictures or the gradient.
const QColor kOutside(0xFF, 0x00, 0xFF); // the outside picture's colour
const QColor kDrawn(0x00, 0x00, 0xFF);   // what the documents draw themselves
const QColor kHeld(0x00, 0x80, 0x00);    // the pictures held in data: URLs

// The formats used here, png and bmp, are lossless, so a colour read back from a thumbnail can be
// compared exactly.
QByteArray encoded(QColor color, const char* format = "png")
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray gzipped(const QByteArray& plain)
{
    // Zeroed, so zlib finds null allocator hooks and uses its own.
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the worst case, so that one deflate call can finish the stream. With too little
    // space it would stop early and not return Z_STREAM_END.
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the unused zero bytes, which would otherwise follow the gzip trailer as stray data.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A 20 x 20 document: the blue square it draws itself under `body`.
QByteArray svg(const QByteArray& body, const QByteArray& prolog = {})
{
    // The prolog has to stand before the root element. The body comes after the blue square, so
    // whatever it draws covers that square.
    return prolog
           + "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
             " width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
             "<rect width=\"20\" height=\"20\" fill=\"#0000ff\"/>"
           + body + "</svg>";
}

QByteArray dataUrl(const QByteArray& bytes, const char* type = "image/png")
{
    return QByteArray("data:") + type + ";base64," + bytes.toBase64();
}

// Covers the square's left half, where the colour is read back.
QByteArray imageOf(const QByteArray& href)
{
    return "<image x=\"0\" y=\"0\" width=\"10\" height=\"20\" xlink:href=\"" + href + "\"/>";
}

class SvgThumbnails : public ::testing::Test {
protected:
    SvgThumbnails()
    {
        tree.file(QStringLiteral("outside/secret.png"), encoded(kOutside));
        // If this sheet were ever applied, it would turn the blue square magenta.
        tree.file(QStringLiteral("outside/style.css"), "rect { fill: #ff00ff }");
        secret = QFile::encodeName(tree.path(QStringLiteral("outside/secret.png")));
    }

    QImage thumbnail(const QString& name, const QByteArray& content)
    {
        tree.file(name, content);
        return platform::extractThumbnail(QFile::encodeName(tree.path(name)), {100, 100});
    }

    // Samples a quarter of the way across, and the next method three quarters. In a picture 100
    // wide these are x = 25 and x = 75, well clear of the edge at 50 where an <image> from imageOf
    // ends.
    static QColor left(const QImage& image) { return image.pixelColor(image.width() / 4, image.height() / 2); }
    static QColor right(const QImage& image) { return image.pixelColor(image.width() * 3 / 4, image.height() / 2); }

    TempTree tree;
    // Declared after tree because its initial value asks tree for a path; members are built in
    // order of declaration.
    ScopedVariable cacheHome{"XDG_CACHE_HOME", tree.path(QStringLiteral("cache"))};
    QByteArray secret; // the outside picture's absolute path
};

// The document is built by a plain function pointer, so the lambdas below cannot capture. The
// secret path exists only once the fixture has made its tree, and is therefore passed in when the
// test runs.
struct RefusedCase {
    const char* name;
    QByteArray (*document)(const QByteArray& secret);
};

// Relative references climb from club/, the folder the test writes its documents to. A few cases
// name no file at all: an <image> pointing at a fragment, an upper-case data scheme and held bytes
// that are no picture must be refused too.
const RefusedCase kRefused[] = {
    {"AbsoluteImage", [](const QByteArray& s) { return svg(imageOf(s)); }},
    {"FileUrlImage", [](const QByteArray& s) { return svg(imageOf("file://" + s)); }},
    {"RelativeImage", [](const QByteArray&) { return svg(imageOf("../outside/secret.png")); }},
    {"PlainHrefImage", [](const QByteArray& s) { return svg("<image width=\"10\" height=\"20\" href=\"" + s + "\"/>"); }},
    {"FragmentAsImageName", [](const QByteArray&) { return svg(imageOf("#square")); }},
    {"UpperCaseData", [](const QByteArray&) { return svg(imageOf("DATA:image/png;base64,AAAA")); }},
    {"DataThatHoldsNoPicture", [](const QByteArray&) { return svg(imageOf("data:image/png;base64,bm90IGEgcGljdHVyZQ==")); }},
    {"ImageNamedByAnEntity",
     [](const QByteArray& s) {
         // The path stands only in the entity's declaration, while the href reads "&where;", so
         // looking at the attribute's raw text would not reveal a file.
         return svg(imageOf("&where;"), "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY where \"" + s + "\">]>");
     }},
    {"ExternalEntity",
     [](const QByteArray& s) {
         return svg("<text>&x;</text>", "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x SYSTEM \"" + s + "\">]>");
     }},
    {"StyleSheetInstruction",
     [](const QByteArray& s) {
         // Works on a copy of the path and swaps its last part, so outside/secret.png becomes
         // outside/style.css, the sheet written by the fixture.
         QByteArray css = s;
         css.replace("secret.png", "style.css");
         return svg({}, "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"" + css + "\"?>");
     }},
    {"CssImport", [](const QByteArray&) { return svg("<style>@import url(../outside/style.css);</style>"); }},
    {"CssUrlToAFile", [](const QByteArray& s) { return svg("<rect width=\"5\" height=\"5\" fill=\"url(" + s + ")\"/>"); }},
    {"UseOfAnotherFile", [](const QByteArray&) { return svg("<use xlink:href=\"../outside/other.svg#shape\"/>"); }},
    {"HeldSvgThatNamesAFile",
     [](const QByteArray& s) { return svg(imageOf(dataUrl(svg(imageOf(s)), "image/svg+xml"))); }},
    {"HeldCompressedSvgThatNamesAFile",
     [](const QByteArray& s) { return svg(imageOf(dataUrl(gzipped(svg(imageOf(s))), "image/svg+xml"))); }},
    {"NotWellFormed", [](const QByteArray& s) { return svg(imageOf(s)).left(150) + "<image xlink:href="; }},
};

class RefusedSvg : public SvgThumbnails, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSvg, GivesNoPictureAndNoCacheEntry)
{
    const QByteArray document = GetParam().document(secret);
    // Asks the check by itself first, so a failure shows whether the check or the extraction let
    // the document through.
    EXPECT_FALSE(platform::thumbnails::selfContainedSvg(document).has_value());
    EXPECT_TRUE(thumbnail(QStringLiteral("club/drawing.svg"), document).isNull())
        << "the outside picture's pixels are never drawn";
    EXPECT_TRUE(thumbnail(QStringLiteral("club/drawing.svgz"), gzipped(document)).isNull()) << "compressed alike";
    // No picture is cached; only the failure is remembered, as for any file
    // that gives no picture.
    const QStringList kept = QDir(tree.path(QStringLiteral("cache/thumbnails"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // A stored thumbnail would add a size folder such as "normal" beside "fail", and the list
    // would no longer match.
    EXPECT_EQ(kept, QStringList{QStringLiteral("fail")}) << "no cache entry";
}

// The case names become part of the test names, so they must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(References, RefusedSvg, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SvgThumbnails, APlainDocumentRenders)
{
    const QImage image = thumbnail(QStringLiteral("plain.svg"), svg({}));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(left(image), kDrawn);
}

TEST_F(SvgThumbnails, LinksIntoTheDocumentAndTheCommonDoctypeRender)
{
    // Both gradient stops are the same green, which gives a flat colour to compare. The rect sets
    // no fill of its own and inherits the one on <use>; being 10 wide, it leaves the right half
    // blue.
    const QByteArray body = "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#008000\"/>"
                            "<stop offset=\"1\" stop-color=\"#008000\"/></linearGradient>"
                            "<rect id=\"half\" width=\"10\" height=\"20\"/></defs>"
                            "<use xlink:href=\"#half\" fill=\"url(#g)\"/>";
    // A DOCTYPE that gives a DTD's public identifier and URL must pass, unlike the entity
    // declarations among the refused cases.
    const QImage image = thumbnail(QStringLiteral("linked.svg"),
                                   svg(body, "<?xml version=\"1.0\"?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                             "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(left(image), kHeld);
    EXPECT_EQ(right(image), kDrawn);
}

TEST_F(SvgThumbnails, PicturesHeldInDataUrlsStillRender)
{
    for (const QByteArray& held : {dataUrl(encoded(kHeld)), dataUrl(encoded(kHeld, "bmp"), "image/bmp"),
                                   dataUrl(svg("<rect width=\"20\" height=\"20\" fill=\"#008000\"/>"), "image/svg+xml")}) {
        // The first 40 characters are enough to show the media type without printing the whole
        // base64 text.
        SCOPED_TRACE(held.left(40).constData());
        for (const bool compressed : {false, true}) {
            const QByteArray document = svg(imageOf(held));
            const QImage image = compressed ? thumbnail(QStringLiteral("held.svgz"), gzipped(document))
                                            : thumbnail(QStringLiteral("held.svg"), document);
            ASSERT_FALSE(image.isNull()) << compressed;
            EXPECT_EQ(left(image), kHeld) << compressed;
            EXPECT_EQ(right(image), kDrawn) << compressed;
        }
    }
}

TEST_F(SvgThumbnails, ACompressedDocumentIsHandedOnInflated)
{
    // The result must equal the plain document byte for byte, not the gzip bytes that were passed
    // in.
    const QByteArray document = svg({});
    const auto checked = platform::thumbnails::selfContainedSvg(gzipped(document));
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(*checked, document);
    // Two members one after the other are one document, as the renderer reads them.
    const auto twoMembers = platform::thumbnails::selfContainedSvg(gzipped(document.left(50)) + gzipped(document.mid(50)));
    ASSERT_TRUE(twoMembers.has_value());
    EXPECT_EQ(*twoMembers, document);
    // A gzip header alone takes 10 bytes, so 30 bytes end inside the compressed data and the
    // trailer is never reached.
    EXPECT_FALSE(platform::thumbnails::selfContainedSvg(gzipped(document).left(30)).has_value()) << "cut off";
    EXPECT_FALSE(platform::thumbnails::selfContainedSvg(gzipped(svg(imageOf(secret))) + gzipped(svg({}))).has_value())
        << "a reference in any member";
}

TEST_F(SvgThumbnails, ACompressedBombIsRefusedWithoutInflatingIt)
{
    // 64 MB of spaces inside the document compress to about 64 KB.
    QByteArray document = svg({});
    // White space between elements keeps the document well formed, so only its size stands against
    // it.
    document.insert(document.indexOf("<rect"), QByteArray(64 * 1024 * 1024, ' '));
    const QByteArray bomb = gzipped(document);
    // Makes sure the compressed bytes are far below the limit, so the refusal cannot come from
    // their size.
    ASSERT_LT(bomb.size(), platform::thumbnails::kMaxSvgDocumentBytes / 64);
    EXPECT_FALSE(platform::thumbnails::selfContainedSvg(bomb).has_value());
}

// 16 documents whose <image> names a fifo: opening it for reading would
// wait for a writer for good. Each extraction must come back at once.
TEST_F(SvgThumbnails, AnImageNamingAFifoReturnsPromptly)
{
    const QByteArray fifo = QFile::encodeName(tree.path(QStringLiteral("outside/pipe.png")));
    // The folder outside/ exists already, because the fixture wrote files into it; mkfifo does not
    // create parents.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    std::vector<QByteArray> paths;
    for (int i = 0; i < 16; ++i) {
        const QString name = QStringLiteral("club/pipe%1.svg").arg(i);
        // Odd documents name the fifo by its absolute path, even ones relative to club/.
        tree.file(name, svg(imageOf(i % 2 ? fifo : QByteArray("../outside/pipe.png"))));
        paths.push_back(QFile::encodeName(tree.path(name)));
    }
    // launch::async forces a thread of its own; a deferred task would run only when asked for its
    // result, and wait_for could not time it. The lambda holds paths by reference, which is sound
    // because the future is destroyed first and waits for the task.
    auto extracting = std::async(std::launch::async, [&paths] {
        int pictures = 0;
        for (const QByteArray& path : paths)
            pictures += platform::extractThumbnail(path, {100, 100}).isNull() ? 0 : 1;
        return pictures;
    });
    const bool returned = extracting.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!returned) {
        // Let a reader stuck in open() go, so the test itself ends.
        for (int attempt = 0; attempt < 100 && extracting.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++attempt) {
            // With O_NONBLOCK, opening a fifo for writing succeeds only while a reader has it open
            // or is waiting to, and fails at once otherwise. Closing it again gives that reader
            // end of file. Several documents may block in turn, hence up to 100 tries, 50 ms
            // apart.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
    }
    // Asserted only after the release loop: leaving the test destroys the future, which would wait
    // for a stuck task without end.
    ASSERT_TRUE(returned) << "an extraction blocked on the fifo";
    EXPECT_EQ(extracting.get(), 0);
}

} // namespace
