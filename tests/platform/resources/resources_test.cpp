/*
 * Asks the picture set for pictures by name, kind and size and checks what comes back: the size,
 * visible pixels, the disabled look behind the "_d" suffix, and null for requests that make no
 * sense. Names come from two sides, a table of what the windows ask for and the set's own list, so
 * a gap on either side is noticed. Most comparisons go through Img, which brings pictures into one
 * pixel format. Two tests also record the log while they load, because Qt reports picture problems
 * there and not through the result.
 */
#include "TestSupport.h"

#include "platform/resources/Resources.h"

#include <QImage>

namespace {

// Every picture name the windows ask for, spelled as they spell it, with the window that
// asks. A name missing from the set fails here.
struct Asked {
    const char* name;
    const char* where;
};
// Some pictures are listed in several spellings, such as EXCEL and Excel, because the windows
// differ; all of them must lead to the same picture. The second text is used only in the failure
// message.
constexpr Asked kAsked[] = {
    {"ZRVTOLQA", "every window's icon"},
    {"INFO", "status window icon"},
    {resources::kEditionIconName, "splash window icon"},
    {resources::kSuiteLogoName, "about box logo"},
    // Main window toolbars and tab.
    {"one", "main"}, {"two", "main"}, {"three", "main"}, {"four", "main"}, {"five", "main"},
    {"six", "main"}, {"seven", "main"}, {"eight", "main"}, {"nine", "main"}, {"ten", "main"},
    {"CLOSEALLOPEN", "main"}, {"OPEN", "main"}, {"PRINT", "main"}, {"PUTSERVER", "main"},
    {"UNCHECK", "main"}, {"CHECK", "main"}, {"GRIDOUTPUT", "main"}, {"DELETE", "main"},
    {"REFRESH", "main"}, {"PRINTSCREEN", "main"}, {"GETFILECABINET", "main"}, {"ADOBE", "main"},
    {"WORD", "main"}, {"EXCEL", "main"}, {"EXCELWIZ", "main"}, {"PROPS", "main"},
    {"binoculrgo", "main"}, {"write", "main"}, {"student", "main"}, {"erase", "main"},
    {"golightsmall", "main and designer tabs"},
    // Viewer toolbar.
    {"FLOPPY", "viewer"}, {"RESIZELR", "viewer"}, {"RESIZE", "viewer"}, {"SEARCH2", "viewer"},
    {"REWINDFAST", "viewer"}, {"REWIND", "viewer"}, {"FORWARD", "viewer"}, {"FASTFORWARD", "viewer"},
    {"CLIPBOARD", "viewer"}, {"FONT", "viewer"}, {"FONTSML", "viewer"}, {"BOLD", "viewer"},
    {"ITALIC", "viewer"}, {"UNDERLNE", "viewer"}, {"DISAPPEAR", "viewer"}, {"fontlargeb", "viewer"},
    {"fontsmallb", "viewer"},
    // Route, print and profile dialogs, file order.
    {"copy1", "route"}, {"cancel", "route, print, PDF download, extraction, mask"},
    {"floppy", "print, preferences"}, {"create", "print, add column"}, {"print", "print"},
    {"delete", "print, designer"}, {"process", "file order, PDF"}, {"moverowup", "file order"},
    {"moverowdown", "file order"}, {"orderas", "file order"},
    // PDF windows.
    {"tools", "PDF"}, {"open", "PDF, designer"}, {"exit1", "PDF, add column, user files, preferences"},
    {"undo", "PDF"}, {"printscreen", "PDF"}, {"folder", "PDF download"},
    // Extraction view, report designer.
    {"disj", "extraction view, designer"}, {"Excel", "designer"}, {"gridoutput", "designer"},
    {"mask", "designer"}, {"up", "designer"}, {"down", "designer"}, {"EXcelwiz", "designer"},
    {"Word", "designer"}, {"adobe", "designer"}, {"PrintScreen", "designer"},
    {"networkdownloadheader", "designer"}, {"networkdownload2", "designer"}, {"orderds", "designer"},
    {"control_button", "designer"}, {"SelectRange", "designer"}, {"networkdownload", "designer"},
    {"CreateGeneralNoGroup", "designer"},
    // Mask editor, user files, preferences.
    {"check", "mask editor, user files"}, {"getserver", "user files"}, {"uncheck", "user files"},
};

// Names added for pictures that the main window's tree keeps in its design.
constexpr const char* kTreeNames[] = {"folder", "folderopen", "textpage"};

// ARGB32 keeps colours apart from alpha, so channels can be read directly and two images compared
// with ==. A null picture gives a null image, so callers check for that before they compare.
QImage Img(const QString& name, int kind, int w, int h)
{
    return resources::GetPicture(name, kind, w, h).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts every pixel that is visible at all, even a faint one; the pixel need not be fully opaque.
int OpaquePixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

bool IsDisabledSuffix(const QString& name) { return name.endsWith(QStringLiteral("_d"), Qt::CaseInsensitive); }

// Collects every message logged while it lives.
class LogCapture {
public:
    // The list is shared by all captures and emptied at the start, so messages from an earlier
    // test do not count. Only one capture should live at a time.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::Handle); Messages().clear(); }
    // The handler belongs to the whole process and has to be put back, or later tests would log
    // into this list.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& Messages()
    {
        // Qt takes a plain function as handler and passes it no object, so the list has to be
        // static.
        static QStringList messages;
        return messages;
    }

private:
    // The message type is ignored, so even a debug line counts as noise.
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) { Messages() << text; }
    QtMessageHandler previous_;
};

TEST(Resources, EveryNameTheWindowsAskForIsInTheSet)
{
    // The set may spell a name differently from the window, hence the search without case.
    // HasPicture is asked separately, as it must agree with the list.
    const QStringList names = resources::PictureNames();
    for (const Asked& a : kAsked) {
        const QString name = QString::fromLatin1(a.name);
        EXPECT_TRUE(names.contains(name, Qt::CaseInsensitive)) << a.name << " (" << a.where << ")";
        EXPECT_TRUE(resources::HasPicture(name)) << a.name;
        // Each name must also answer with the suffix, whether or not the set has a separate
        // disabled picture for it.
        EXPECT_TRUE(resources::HasPicture(name + QStringLiteral("_d"))) << a.name;
    }
    for (const char* tree : kTreeNames)
        EXPECT_TRUE(resources::HasPicture(QString::fromLatin1(tree))) << tree;
}

TEST(Resources, EveryMappedNameLoadsAtTheSizesAsked)
{
    const QStringList names = resources::PictureNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        for (int kind : {resources::Picture, resources::Icon}) {
            for (QSize size : {QSize(16, 16), QSize(24, 24)}) {
                const QPixmap pm = resources::GetPicture(name, kind, size.width(), size.height());
                ASSERT_FALSE(pm.isNull()) << name.toStdString() << " kind " << kind << " at " << size.width();
                EXPECT_EQ(pm.size(), size) << name.toStdString();
                // More visible pixels than one row holds: over 16 of the 256 at the small size. A
                // picture that failed to draw would be fully transparent and still have the right
                // size.
                EXPECT_GT(OpaquePixels(pm.toImage()), size.width()) << name.toStdString() << " is blank";
            }
        }
    }
    // The logo is also asked at a size that is not square, and must fill exactly that size.
    const QPixmap logo = resources::GetPicture(QString::fromLatin1(resources::kSuiteLogoName), resources::Picture, 182, 99);
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), QSize(182, 99));
}

TEST(Resources, LoadingLogsNothing)
{
    // Size 20 is asked nowhere else in these tests, so a picture kept from another test cannot
    // hide a message.
    LogCapture log;
    for (const QString& name : resources::PictureNames()) {
        EXPECT_FALSE(resources::GetPicture(name, resources::Icon, 20, 20).isNull()) << name.toStdString();
        EXPECT_FALSE(resources::GetPicture(name + QStringLiteral("_d"), resources::Icon, 20, 20).isNull());
    }
    EXPECT_TRUE(LogCapture::Messages().isEmpty()) << LogCapture::Messages().join(QLatin1Char('\n')).toStdString();
}

TEST(Resources, DisabledLookIsGreyerAndFainterThanTheNormalOne)
{
    for (const QString& name : resources::PictureNames()) {
        // A name that already ends in the suffix is a disabled picture itself; adding another "_d"
        // would not give a name to compare.
        if (IsDisabledSuffix(name))
            continue;
        const QImage normal = Img(name, resources::Icon, 24, 24);
        const QImage disabled = Img(name + QStringLiteral("_d"), resources::Icon, 24, 24);
        ASSERT_FALSE(disabled.isNull()) << name.toStdString();
        EXPECT_EQ(disabled.size(), normal.size());
        // Guards against a suffix that is accepted but changes nothing.
        EXPECT_NE(disabled, normal) << name.toStdString();
        // The suffix ignores case too.
        EXPECT_EQ(Img(name + QStringLiteral("_D"), resources::Icon, 24, 24), disabled) << name.toStdString();
        if (name.compare(QStringLiteral("golightsmall"), Qt::CaseInsensitive) == 0)
            continue;  // has its own disabled picture
        for (int y = 0; y < disabled.height(); ++y) {
            for (int x = 0; x < disabled.width(); ++x) {
                const QRgb d = disabled.pixel(x, y);
                const QRgb n = normal.pixel(x, y);
                // Checked pixel by pixel: the disabled look may fade the picture but must not draw
                // where the normal one is clear.
                ASSERT_LE(qAlpha(d), qAlpha(n)) << name.toStdString();
                if (qAlpha(d) > 0) {
                    // Equal red, green and blue mean grey. Fully transparent pixels are passed
                    // over, since their colour carries no meaning.
                    ASSERT_TRUE(qRed(d) == qGreen(d) && qGreen(d) == qBlue(d)) << name.toStdString() << " not grey";
                    // Faint pixels lose a little to premultiplied storage.
                    if (qAlpha(d) >= 64) {
                        // At alpha 64 one step of the stored value is already about 4 grey levels
                        // (255 / 64), and below that the steps are too coarse for this limit.
                        ASSERT_GE(qRed(d), 126) << name.toStdString() << " not lighter";
                    }
                }
            }
        }
    }
}

TEST(Resources, OwnDisabledPictureIsUsedWhenTheSetHasOne)
{
    const QImage own = Img(QStringLiteral("golightsmall_d"), resources::Icon, 24, 24);
    const QImage normal = Img(QStringLiteral("golightsmall"), resources::Icon, 24, 24);
    ASSERT_FALSE(own.isNull());
    EXPECT_NE(own, normal);
    // A derived look would be faded all over; the own picture keeps a solid lamp.
    EXPECT_EQ(qAlpha(own.pixel(12, 12)), 255);
    EXPECT_EQ(qAlpha(normal.pixel(12, 12)), 255);
}

TEST(Resources, NamesIgnoreCase)
{
    // The last pair varies the suffix as well as the name.
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {{"ZRVTOLQA", "zrvtolqa"}, {"EXCEL", "Excel"}, {"EXCELWIZ", "EXcelwiz"},
                 {"PRINTSCREEN", "PrintScreen"}, {"golightsmall", "GoLightSmall"}, {"OPEN_d", "open_D"}};
    for (const auto& p : pairs) {
        const QImage a = Img(QString::fromLatin1(p.a), resources::Icon, 24, 24);
        // Two null images compare equal, so without this check a name missing in both spellings
        // would pass.
        ASSERT_FALSE(a.isNull()) << p.a;
        EXPECT_EQ(a, Img(QString::fromLatin1(p.b), resources::Icon, 24, 24)) << p.b;
        EXPECT_TRUE(resources::HasPicture(QString::fromLatin1(p.b))) << p.b;
    }
    // Different names are different pictures.
    EXPECT_NE(Img(QStringLiteral("one"), resources::Icon, 24, 24), Img(QStringLiteral("two"), resources::Icon, 24, 24));
}

TEST(Resources, UnknownNamesKindsAndSizesGiveNothingAndLogNothing)
{
    LogCapture log;
    // Blanks around a name are not trimmed, the suffix alone is no name, and "_dd" is not taken
    // for "_d". An unknown name with the suffix must not yield a disabled look made from nothing.
    const char* unknown[] = {"", "nosuchpicture", "nosuchpicture_d", "_d", "ZRVTOLQA ", " ZRVTOLQA", "ZRVTOLQA_dd"};
    for (const char* name : unknown) {
        const QString n = QString::fromLatin1(name);
        EXPECT_TRUE(resources::GetPicture(n, resources::Icon, 16, 16).isNull()) << "'" << name << "'";
        EXPECT_TRUE(resources::GetPicture(n, resources::Picture, 24, 24).isNull()) << "'" << name << "'";
        EXPECT_TRUE(resources::GetIcon(n, 16, 16).isNull()) << "'" << name << "'";
        EXPECT_FALSE(resources::HasPicture(n)) << "'" << name << "'";
    }
    const QString known = QString::fromLatin1(resources::kProgramIconName);
    // The name is a good one from here on, so each null comes from the kind or the size alone: two
    // kinds that do not exist, a width of zero and a negative height.
    EXPECT_TRUE(resources::GetPicture(known, 2, 16, 16).isNull());
    EXPECT_TRUE(resources::GetPicture(known, -1, 16, 16).isNull());
    EXPECT_TRUE(resources::GetPicture(known, resources::Icon, 0, 16).isNull());
    EXPECT_TRUE(resources::GetPicture(known, resources::Icon, 16, -1).isNull());
    // A miss is an ordinary answer and stays out of the log.
    EXPECT_TRUE(LogCapture::Messages().isEmpty()) << LogCapture::Messages().join(QLatin1Char('\n')).toStdString();
}

TEST(Resources, IconCarriesThePictureAtTheSizeAsked)
{
    const QString name = QString::fromLatin1(resources::kProgramIconName);
    const QIcon icon = resources::GetIcon(name, 16, 16);
    ASSERT_FALSE(icon.isNull());
    // The size must be listed in the icon itself; an icon can also scale a picture of another size
    // when asked for a pixmap.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    // Both sides are in the same format, so this compares every pixel with what GetPicture gives.
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32),
              Img(name, resources::Icon, 16, 16));
}

TEST(Resources, PictureFitsTheSizeAskedWithoutStretching)
{
    // The logo is wide: asked square, it sits in a band across the middle.
    const QImage square = Img(QString::fromLatin1(resources::kSuiteLogoName), resources::Picture, 32, 32);
    // The image has the full size asked and the unused part is transparent. With proportions of
    // 182 to 99 the logo would be about 17 rows high in 32, which leaves rows 0 and 31 clear and
    // covers row 16.
    ASSERT_EQ(square.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(square.pixel(16, 0)), 0);
    EXPECT_EQ(qAlpha(square.pixel(16, 31)), 0);
    EXPECT_GT(qAlpha(square.pixel(16, 16)), 0);
    // A square icon asked wide keeps its shape in the middle.
    const QImage wide = Img(QString::fromLatin1(resources::kProgramIconName), resources::Icon, 48, 16);
    ASSERT_EQ(wide.size(), QSize(48, 16));
    // At 16 pixels high the icon takes columns 16 to 31 of the 48, so column 2 is outside it and
    // column 24 inside.
    EXPECT_EQ(qAlpha(wide.pixel(2, 8)), 0);
    EXPECT_GT(qAlpha(wide.pixel(24, 8)), 0);
}

TEST(Resources, RepeatedRequestsShareOneRenderedPicture)
{
    const QString name = QStringLiteral("REFRESH");
    // Kept in a variable so that the picture stays alive while the others are fetched and compared
    // with it.
    const QPixmap a = resources::GetPicture(name, resources::Icon, 24, 24);
    // Equal cache keys mean the same pixmap data, not merely the same look. The other spelling
    // must find the stored picture too.
    EXPECT_EQ(a.cacheKey(), resources::GetPicture(QStringLiteral("refresh"), resources::Icon, 24, 24).cacheKey());
    // The kind is part of what tells stored pictures apart, even at the same name and size.
    EXPECT_NE(a.cacheKey(), resources::GetPicture(name, resources::Picture, 24, 24).cacheKey());
}

}  // namespace
