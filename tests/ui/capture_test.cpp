// Print Screen: capturing a window, saving the picture, fitting it to the page, the
// orientation setting, the identification line and the open document between calls.

#include "TestSupport.h"

#include "errortrap/DavuZedi.h"
#include "hostlink/HostLinkGlobals.h"
#include "platform/controls/Form.h"
#include "platform/printing/Printer.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "session/SessionSeam.h"
#include "ui/Capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using printing::PageOrientation;

// Several values carry padding or excess length on purpose, so the identification line has to trim
// and cut them. With these inputs the user number 12345 is expected as di:123, and the server user
// name as "j smith" with its inner run of blanks reduced to one.
struct FakeSession : session::SessionServices {
    QString strServer() override { return QStringLiteral("hostd"); }
    QString strPort() override { return QStringLiteral("7001"); }
    QString strUserName() override { return QStringLiteral("JSmith   "); }
    QString strUserDiNo() override { return QStringLiteral("12345"); }
    QString strUserDiName() override { return QStringLiteral("North Valley  "); }
    QString strUserSite() override { return QStringLiteral(" 4"); }
    QString strUserYear() override { return QStringLiteral("24"); }
    QString strServerUserName() override { return QStringLiteral("  J   Smith  "); }
    int32_t lngConnectionWaitTime() override { return 0; }
};

// 47 characters: a name in 1-8, a version at 13, a system at 30, a machine at 40.
const QString kServerInfo = QStringLiteral("HOSTD   ") + QStringLiteral("....") + QStringLiteral("V2.10") +
                            QString(12, QLatin1Char('.')) + QStringLiteral("LINUX") + QString(5, QLatin1Char('.')) +
                            QStringLiteral("X86_64..");

// The program part of the identification line, as the running test program gives it.
QString ClientPart()
{
    // Built from the same application data at run time rather than written out as text, because
    // the program name, version and file time change with each build of the tests.
    const rt::AppInfo& app = rt::App();
    // The date is the last modification of the running executable, found by joining the
    // application's folder and file name.
    const QDateTime built = QFileInfo(rt::JoinPath(app.Path, app.EXEName)).lastModified();
    // Lower case is applied last, over the filled-in text, so the program name and any letters in
    // the formatted date are folded as well. The expected identification lines are lower case
    // throughout.
    return QStringLiteral("cver:%1: %2.%3.%4 %5")
        .arg(app.EXEName)
        .arg(app.Major)
        .arg(app.Minor)
        .arg(app.Revision)
        .arg(rt::Format(rt::Date::FromQDateTime(built), QStringLiteral("General Date")))
        .toLower();
}

// A window of 9000 by 6000 twips: its top left quarter red, the rest white.
class Shot : public controls::Form {
public:
    // The tests sample fixed points of this window, so its colours and sizes have to change
    // together with those points.
    Shot() : controls::Form(QStringLiteral("frmShot"))
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
        auto* red = new QWidget(this);
        // A child widget leaves its background to its parent unless told to fill it, so without
        // this the red palette would not show.
        red->setAutoFillBackground(true);
        red->setPalette(QPalette(Qt::red));
        red->setGeometry(0, 0, 300, 200);
        // At 15 twips to the pixel this is 600 by 400 pixels, which makes the 300 by 200 child
        // exactly the top left quarter.
        MoveTwips(0, 0, 9000, 6000);
    }
};

// A new QPixmap has undefined contents until it is filled, hence the fill before it is handed out.
QPixmap Plain(int w, int h)
{
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::blue);
    return pixmap;
}

// Adds up the differences of the three channels and accepts a sum below 30, which leaves room for
// small rendering differences. Red against white differs by 0 + 255 + 255 = 510, so the colours
// used here cannot be mistaken for one another.
bool Near(QColor c, QColor want)
{
    return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 30;
}

// The printer, session, host link, capture state and registry setting are shared by the whole
// process. Each test therefore starts by resetting them and clears them again afterwards, so that
// neither an open document nor a setting reaches the next test.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works with a folder
        // that could not be made.
        ASSERT_TRUE(dir_.isValid());
        ui::ResetCaptureForTesting();
        hostlink::ResetHostLinkForTesting();
        session::ReleaseZRVClass();
        // Tests that do not touch the setting rely on its absence, which gives a portrait page
        // whatever the picture's shape.
        registry::DeleteSetting(QStringLiteral("TVN"), QStringLiteral("Control"), QStringLiteral("PrintScreen"));
        printing::CurrentPrinter().SetOrientation(PageOrientation::Portrait);
        // From here on finished documents can be inspected through sink_, and no real printer is
        // involved.
        printing::CurrentPrinter().SetSinkForTesting(sink_);
    }
    void TearDown() override
    {
        // The printer outlives the test, so it is given a fresh sink. This runs before the members
        // are destroyed, so a sink writing into dir_ is replaced while the folder still exists.
        printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::RecordingSink>());
        session::ReleaseZRVClass();
        hostlink::ResetHostLinkForTesting();
        registry::DeleteSetting(QStringLiteral("TVN"), QStringLiteral("Control"), QStringLiteral("PrintScreen"));
        ui::ResetCaptureForTesting();
    }
    static void Setting(const QString& value)
    {
        registry::SaveSetting(QStringLiteral("TVN"), QStringLiteral("Control"), QStringLiteral("PrintScreen"), value);
    }
    // Runs the step and returns the number of the runtime error it raised, or 0 when it raised
    // none. Source is written only on an error, so a caller reusing the same string sees the
    // earlier value if nothing was thrown. Exceptions of other types pass through and fail the
    // test.
    static int32_t ErrorOf(const std::function<void()>& step, QString* source = nullptr)
    {
        try {
            step();
        } catch (const rt::RuntimeError& e) {
            if (source)
                *source = e.Source();
            return e.Number();
        }
        return 0;
    }

    QTemporaryDir dir_;
    // The clock starts at 10:30:00, while the printed lines are expected to show 10:30:01.
    // Changing the start time means changing those expected texts too.
    rt::ScopedTestClock clock_{QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0))};
    std::shared_ptr<printing::RecordingSink> sink_ = std::make_shared<printing::RecordingSink>();
};

TEST_F(CaptureTest, CapturesTheWindowAtItsSize)
{
    // The window is 600 by 400 pixels with red up to 300, 200, so the point 100, 100 lies in the
    // red quarter and 450, 300 in the white.
    Shot shot;
    shot.show();
    const QPixmap picture = ui::CaptureForm(&shot);
    ASSERT_EQ(picture.size(), QSize(600, 400));
    const QImage image = picture.toImage();
    EXPECT_TRUE(Near(image.pixelColor(100, 100), Qt::red));
    EXPECT_TRUE(Near(image.pixelColor(450, 300), Qt::white));
    // Hundredths of a millimetre at 96 pixels to the inch.
    EXPECT_EQ(ui::PictureWidth(picture), 15875);
    // The width is 600 * 2540 / 96 = 15875 exactly; the height is 400 * 2540 / 96 = 10583.33, of
    // which the fraction is dropped. The fitting and placing tests use the same two numbers.
    EXPECT_EQ(ui::PictureHeight(picture), 10583);

    // The area begins 50 pixels left of and above the red child's lower right corner. That corner
    // at 300, 200 falls at 50, 50 in the part, so 10, 10 is still red and 90, 90 is already white.
    const QPixmap part = ui::ReturnCaptureAsPicture(&shot, true, 250, 150, 100, 100);
    ASSERT_EQ(part.size(), QSize(100, 100));
    EXPECT_TRUE(Near(part.toImage().pixelColor(10, 10), Qt::red));
    EXPECT_TRUE(Near(part.toImage().pixelColor(90, 90), Qt::white));
}

// A capture traces each of its steps with their arguments: the window, the area, and the
// bitmap the picture takes over, without a palette.
TEST_F(CaptureTest, EachStepOfACaptureTracesItsCall)
{
    // Clears what earlier tests left in the trace state before tracing is pointed at a file in
    // this test's own folder.
    errortrap::ResetForTesting();
    errortrap::State& trace = testsupport::TraceToPlainLog(dir_.filePath(QStringLiteral("trace.log")));
    Shot shot;
    shot.show();
    const QPixmap picture = ui::CaptureForm(&shot);
    EXPECT_EQ(picture.size(), QSize(600, 400));

    QFile file(trace.fsPlainLogFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The window handle differs from run to run, so it is replaced by H before the lines are
    // compared.
    const QRegularExpression hWnd(QStringLiteral("hWndSrc=\\d+"));
    // Each call has to appear once on entry and once on return with the same text, so the same
    // checks run for both arrows.
    for (const QString& arrow : {QStringLiteral("->"), QStringLiteral("<-")}) {
        QStringList bodies;
        // The searched mark is four characters long, "] " and the arrow, so the body begins at +
        // 4. Tabs in front of it are removed, which lets calls at different depths be compared by
        // text alone.
        for (const QString& line : lines)
            if (const qsizetype at = line.indexOf(QStringLiteral("] ") + arrow); at >= 0)
                bodies << line.mid(at + 4).remove(QRegularExpression(QStringLiteral("^\\t+"))).replace(hWnd, QStringLiteral("hWndSrc=H"));
        const QString bodiesText = bodies.join(QLatin1Char('\n'));
        EXPECT_TRUE(bodies.contains(QStringLiteral("modZRVEXERequired : Function CaptureForm : (frmSrc=<Form>)")))
            << bodiesText.toStdString();
        EXPECT_TRUE(bodies.contains(QStringLiteral("modZRVEXERequired : Function ReturnCaptureAsPicture : (hWndSrc=H, "
                                                   "Client=False, LeftSrc=0, TopSrc=0, WidthSrc=600, HeightSrc=400)")))
            << bodiesText.toStdString();
        // The bitmap argument is expected to be the pixmap's cache key. Copies of an unchanged
        // QPixmap keep that key, so the returned picture can be matched with the one that was
        // traced; painting on it in between would change the key.
        EXPECT_TRUE(bodies.contains(QStringLiteral("modZRVEXERequired : Function CreateBitmapPicture : (hBmp=") +
                                    QString::number(picture.cacheKey()) + QStringLiteral(", hPal=0)")))
            << bodiesText.toStdString();
    }
    // Ends tracing into this test's folder, which is removed with the fixture.
    errortrap::ResetForTesting();
}

TEST_F(CaptureTest, ACaptureSavedToAFileIsABitmapAndNothingIsPrinted)
{
    Shot shot;
    const QString file = dir_.filePath(QStringLiteral("tempscreen.jpg"));
    // The name is passed with two trailing blanks, yet the file is looked for without them. The
    // window is not shown in this test, so the capture has to work for a hidden window too.
    const ui::PicturePlacement used = ui::OutputPicture(ui::CaptureForm(&shot), -1, -1, -1, -1, true, file + "  ");

    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(2) == "BM") << "a bitmap whatever the name's ending";
    // The format is named explicitly because the ending .jpg says nothing about the contents.
    const QImage image(file, "BMP");
    ASSERT_EQ(image.size(), QSize(600, 400));
    EXPECT_TRUE(Near(image.pixelColor(10, 10), Qt::red));
    EXPECT_TRUE(Near(image.pixelColor(590, 390), Qt::white));

    // Both the ended documents and the current one are checked: a document that was begun and
    // never ended would show only in the second.
    EXPECT_TRUE(sink_->Ended().isEmpty());
    EXPECT_FALSE(sink_->Current().started);
    EXPECT_FALSE(ui::PictureDocumentOpen());
    EXPECT_EQ(used.lngWidth, -1) << "nothing was placed";
}

TEST_F(CaptureTest, SavingFailuresComeBackFromOutputPicture)
{
    QString source;
    const QString missing = dir_.filePath(QStringLiteral("no-such-folder/shot.bmp"));
    // The missing folder raises 76 while saving, and the error has to arrive under the name of the
    // outer procedure, not that of the step that failed.
    EXPECT_EQ(ErrorOf([&] { ui::OutputPicture(Plain(10, 10), -1, -1, -1, -1, true, missing); }, &source), 76);
    EXPECT_EQ(source, QStringLiteral("OutputPicture"));
    // A null pixmap is refused before a file is created, so the failure leaves no empty file
    // behind.
    EXPECT_EQ(ErrorOf([&] { ui::SavePicture(QPixmap(), dir_.filePath(QStringLiteral("empty.bmp"))); }), 481);
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("empty.bmp"))));
}

// A ".." after a linked folder is read as the system reads it: the picture goes where the
// name leads, not beside the link; a link chain is written at its end.
TEST_F(CaptureTest, APictureNamedThroughLinksGoesWhereTheNameLeads)
{
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("real/sub"))));
    ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("real/sub")), dir_.filePath(QStringLiteral("via"))));
    // The link's target is relative and does not exist yet, so the later save has to create
    // last.bmp in the folder that holds the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("last.bmp"), dir_.filePath(QStringLiteral("real/sub/first.bmp"))));
    // The system first follows via to real/sub and then goes up one folder to real, giving
    // real/shot.bmp. Shortening the path as text would cancel via against the dots and put the
    // file beside the link.
    ui::SavePicture(Plain(10, 10), dir_.filePath(QStringLiteral("via/../shot.bmp")));
    EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("real/shot.bmp"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("shot.bmp"))));
    ui::SavePicture(Plain(10, 10), dir_.filePath(QStringLiteral("via/first.bmp")));
    // Still a link after the save: the picture was written to its target and did not replace it.
    EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("real/sub/first.bmp"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("real/sub/last.bmp"))).isFile());
}

TEST_F(CaptureTest, OrientationComesFromTheSettingOrTheShape)
{
    struct Case {
        const char* what;
        // An absent value means the setting is deleted, which is a different case from storing
        // some value other than P or L.
        std::optional<QString> setting;
        QSize picture;
        PageOrientation expected;
    };
    const Case cases[] = {
        {"no setting: portrait even when wide", std::nullopt, {600, 400}, PageOrientation::Portrait},
        {"P: portrait", QStringLiteral("P"), {600, 400}, PageOrientation::Portrait},
        {"L: landscape even when tall", QStringLiteral("L"), {400, 600}, PageOrientation::Landscape},
        {"other value, wide: landscape", QStringLiteral("X"), {600, 400}, PageOrientation::Landscape},
        {"other value, tall: portrait", QStringLiteral("X"), {400, 600}, PageOrientation::Portrait},
        {"other value, square: portrait", QString(), {500, 500}, PageOrientation::Portrait},
        {"lower-case l is another value", QStringLiteral("l"), {400, 600}, PageOrientation::Portrait},
    };
    for (const Case& c : cases) {
        if (c.setting)
            Setting(*c.setting);
        else
            registry::DeleteSetting(QStringLiteral("TVN"), QStringLiteral("Control"), QStringLiteral("PrintScreen"));
        // The sink keeps the documents of the earlier cases, so the count is compared with the one
        // before the call. Called with its defaults, OutputPicture closes its document, hence
        // exactly one more.
        const qsizetype before = sink_->Ended().size();
        ui::OutputPicture(Plain(c.picture.width(), c.picture.height()));
        ASSERT_EQ(sink_->Ended().size(), before + 1) << c.what;
        EXPECT_EQ(sink_->Ended().back().orientation, c.expected) << c.what;
    }
}

TEST_F(CaptureTest, FittingShrinksLargePicturesAndGrowsSmallOnesKeepingTheirShape)
{
    // The page 11506 by 16438 is the one the placing test expects from the portrait printer; the
    // landscape case swaps the two numbers.
    struct Case {
        const char* what;
        double W, H, pageWidth, pageHeight;
    };
    const Case cases[] = {
        {"wider than the page", 15875, 10583, 11506, 16438},
        {"taller than the page", 8000, 30000, 11506, 16438},
        {"both too large, landscape page", 50000, 40000, 16438, 11506},
        {"small: grows", 2646, 2646, 11506, 16438},
        {"small and flat: grows", 5292, 1000, 11506, 16438},
        {"just inside: grows a little", 11000, 5000, 11506, 16438},
    };
    for (const Case& c : cases) {
        // Both results start at -1, so a value that was never set could not pass the proportion
        // check together with the other one.
        int32_t w = -1, h = -1;
        ui::FitPicture(c.W, c.H, c.pageWidth, c.pageHeight, w, h);
        EXPECT_LT(w, c.pageWidth) << c.what;
        // The height has to stay 400 short of the page's, so on a page 16438 high the picture ends
        // below 16038. The width has no such reserve.
        EXPECT_LT(h, c.pageHeight - 400) << c.what;
        EXPECT_NEAR(double(w) / h, c.W / c.H, c.W / c.H * 0.01) << c.what << ": proportions kept";
        // The width that goes with ten units of height. For 15875 by 10583 it is about 15, which
        // is how far a result may lie from a bound and still count as having reached it.
        const double widthStep = c.W * 10 / c.H;
        // At most one step past one and a half times the picture's size.
        EXPECT_LE(w, c.W * 1.5 + widthStep + 1) << c.what;
        // The same growth limit for the height: a picture 2646 high may reach 3969, plus one step
        // of 10.
        EXPECT_LE(h, c.H * 1.5 + 10) << c.what;
        // Either a bound of the page was met within a step, or the growth bound was.
        const bool pageBound = w + 2 * widthStep >= c.pageWidth || h + 20 >= c.pageHeight - 400;
        // Without this check a result that is far too small would pass everything above. A small
        // square has to stop at the growth bound, and the wide window picture at the page's width.
        const bool growthBound = w >= c.W * 1.5 || h >= c.H * 1.5;
        EXPECT_TRUE(pageBound || growthBound) << c.what << " stopped at " << w << " x " << h;
    }
}

TEST_F(CaptureTest, FittingStopsWhereNoSizeCanBeFound)
{
    struct Case {
        const char* what;
        double W, H, pageWidth, pageHeight;
        int32_t error;
    };
    // Error 481 belongs to a picture without a usable size, error 5 to a page on which no size
    // fits. For the wide sliver, a width below 11506 would need a height of about 0.1; for the
    // tall one, a height below 16038 leaves a width of about 0.16.
    const Case cases[] = {
        {"no width", 0, 1000, 11506, 16438, 481},
        {"no height", 1000, 0, 11506, 16438, 481},
        {"negative size", -5, 1000, 11506, 16438, 481},
        {"page only 400 high", 1000, 1000, 11506, 400, 5},
        {"page lower than 400", 1000, 1000, 11506, 300, 5},
        {"page without width", 1000, 1000, 0, 16438, 5},
        {"a sliver too wide for any height", 1000000, 10, 11506, 16438, 5},
        {"a sliver too tall for any width", 10, 1000000, 11506, 16438, 5},
    };
    for (const Case& c : cases) {
        int32_t w = -1, h = -1;
        EXPECT_EQ(ErrorOf([&] { ui::FitPicture(c.W, c.H, c.pageWidth, c.pageHeight, w, h); }), c.error) << c.what;
    }
}

TEST_F(CaptureTest, PlacesThePictureAtTheGivenPlaceOrFitsIt)
{
    const QPixmap picture = Plain(600, 400);  // 15875 x 10583
    struct Case {
        const char* what;
        // The order is top before left, as in OutputPicture, while QRectF takes left first. That
        // is why 100, 200 becomes a rectangle at 200, 100.
        int32_t top, left, width, height;
        // A null rectangle marks the cases in which the given size is not used and the picture has
        // to be fitted.
        QRectF place;
    };
    const Case cases[] = {
        {"given place and size", 100, 200, 3000, 2000, QRectF(200, 100, 3000, 2000)},
        {"negative position becomes 0", -7, -1, 3000, 2000, QRectF(0, 0, 3000, 2000)},
        {"wider than the page: fitted", 0, 0, 20000, 2000, QRectF()},
        {"no size: fitted", 0, 0, -1, -1, QRectF()},
        {"only one size: fitted", 0, 0, 3000, -1, QRectF()},
    };
    for (const Case& c : cases) {
        const ui::PicturePlacement used = ui::OutputPicture(picture, c.top, c.left, c.width, c.height);
        ASSERT_FALSE(sink_->Ended().isEmpty());
        ASSERT_EQ(sink_->Ended().back().pictures.size(), 1) << c.what;
        const QRectF place = sink_->Ended().back().pictures[0].place;
        // The placement handed back to the caller has to agree with the one the printer received.
        EXPECT_EQ(QRectF(used.lngPosLeft, used.lngPosTop, used.lngWidth, used.lngHeight), place) << c.what;
        if (!c.place.isNull()) {
            EXPECT_EQ(place, c.place) << c.what;
        } else {
            int32_t w = -1, h = -1;
            // The expected size comes from FitPicture itself, whose results have their own test.
            // What is checked here is that OutputPicture passes it the picture's size and the
            // printable page, and then places the result at 0, 0.
            ui::FitPicture(15875, 10583, 11506, 16438, w, h);
            EXPECT_EQ(place, QRectF(0, 0, w, h)) << c.what;
        }
    }
}

TEST_F(CaptureTest, TheIdentificationLineWithoutASession)
{
    ui::OutputPicture(Plain(600, 400));
    ASSERT_EQ(sink_->Ended().size(), 1);
    const auto& doc = sink_->Ended()[0];
    // Only the second line is given a vertical position, 16838 - 850 = 15988, so tops holds the
    // single key 1. Without a session the three numbers read 0, and the user and server names stay
    // empty.
    ASSERT_EQ(doc.lines.size(), 2);
    EXPECT_EQ(doc.lines[0], QString()) << "the empty line that opened the document";
    // The time after the one-second pause.
    EXPECT_EQ(doc.lines[1], "01/15 10:30:01 guser: di:0 si:0 yr:0 suser: " + ClientPart() + " sver:");
    // 850 above the paper's height (A4 portrait).
    EXPECT_EQ(doc.tops, (QMap<qsizetype, double>{{1, 16838.0 - 850}}));
}

TEST_F(CaptureTest, TheIdentificationLineWithASession)
{
    ASSERT_EQ(kServerInfo.size(), 47);
    session::InstallZRVClass(std::make_unique<FakeSession>());
    // The fields are cut from this text by position, so its length matters. Five characters from
    // position 40 of "X86_64.." give the x86_6 expected at the end of the line.
    hostlink::HostLink().gstrServerInfo = kServerInfo;
    EXPECT_EQ(ui::UserInfoLine(),
              "guser:jsmith di:123 si:4 yr:24 suser: j smith " + ClientPart() + " sver:hostd v2.10 linux x86_6");

    // The last argument switches the identification line off. The empty line that opens the
    // document is still printed, so one line remains and none has a set position.
    ui::OutputPicture(Plain(60, 40), -1, -1, -1, -1, true, QString(), false);
    ASSERT_EQ(sink_->Ended().size(), 1);
    EXPECT_EQ(sink_->Ended()[0].lines, QStringList({QString()})) << "no identification line";
    EXPECT_TRUE(sink_->Ended()[0].tops.isEmpty());
}

TEST_F(CaptureTest, AnOpenDocumentTakesTheNextPictureOnTheSamePage)
{
    // Text already waiting in the printer must not share a page with the picture, so it has to
    // come out as a document of its own.
    printing::CurrentPrinter().Print({QStringLiteral("left over")});
    ui::OutputPicture(Plain(600, 400), 0, 0, 3000, 2000, false);
    EXPECT_TRUE(ui::PictureDocumentOpen());
    ASSERT_EQ(sink_->Ended().size(), 1) << "what the printer held was ended first";
    EXPECT_EQ(sink_->Ended()[0].lines, QStringList({QStringLiteral("left over")}));

    Setting(QStringLiteral("L"));  // read only when a document starts
    ui::OutputPicture(Plain(600, 400), 2500, 0, 3000, 2000, true);
    EXPECT_FALSE(ui::PictureDocumentOpen());
    ASSERT_EQ(sink_->Ended().size(), 2);
    const auto& page = sink_->Ended()[1];
    // The setting L was stored while the document was open, so the page keeps the orientation it
    // started with.
    EXPECT_EQ(page.orientation, PageOrientation::Portrait);
    ASSERT_EQ(page.pictures.size(), 2);
    EXPECT_EQ(page.pictures[0].place, QRectF(0, 0, 3000, 2000));
    // The second picture starts at 2500, below the first one's end at 2000, and both are recorded
    // in one document.
    EXPECT_EQ(page.pictures[1].place, QRectF(0, 2500, 3000, 2000));
    EXPECT_EQ(page.lines.size(), 2) << "one opening line, one identification line";
}

TEST_F(CaptureTest, FailuresComeBackAsOutputPictureAndLeaveTheDocumentOpen)
{
    struct BrokenPrinter : printing::RecordingSink {
        // Fails only when the document holds a picture. OutputPicture may end whatever the printer
        // held before it starts, and that earlier call has to succeed for the failure to come at
        // the closing step.
        void EndDoc() override
        {
            if (!Current().pictures.isEmpty())
                throw rt::RuntimeError(482);
            RecordingSink::EndDoc();
        }
    };
    auto broken = std::make_shared<BrokenPrinter>();
    printing::CurrentPrinter().SetSinkForTesting(broken);
    QString source;
    EXPECT_EQ(ErrorOf([&] { ui::OutputPicture(Plain(600, 400)); }, &source), 482);
    EXPECT_EQ(source, QStringLiteral("OutputPicture"));
    EXPECT_TRUE(ui::PictureDocumentOpen()) << "as it was at the failure";

    // Called while the failed document is still open, so an empty picture has to be reported in
    // that state too.
    EXPECT_EQ(ErrorOf([&] { ui::OutputPicture(QPixmap()); }, &source), 481);
    EXPECT_EQ(source, QStringLiteral("OutputPicture"));
}

TEST_F(CaptureTest, LetsEventsRunForASecondFirst)
{
    // What an event handler running inside the pause sees on the call stack. Tracing
    // starts first: its start lets events run too.
    errortrap::fsSTART();
    QString traced;
    // A timer of zero length fires as soon as events are handled, which here means inside
    // OutputPicture. If the pause ran no events, traced would stay empty and the text check would
    // fail.
    QTimer::singleShot(0, [&] {
        const errortrap::State& s = errortrap::DavuZedi();
        // The depth is checked against both ends of the stack before it is used as an index. The
        // entry is copied at this moment because the procedure is no longer the current one after
        // it returns.
        if (s.fsDepth >= 1 && s.fsDepth < errortrap::kStackSize)
            traced = s.fsCallStack[static_cast<size_t>(s.fsDepth)].Body();
    });
    const int64_t start = rt::MonotonicMs();
    ui::OutputPicture(Plain(60, 40), 0, 0, 600, 400, true, QStringLiteral(" "));
    EXPECT_GE(rt::MonotonicMs() - start, 1000);
    // The traced text gives declared types and defaults, not the arguments: the call passes 600
    // and 400, yet both sizes read -1.
    EXPECT_TRUE(traced.endsWith(
        "modZRVEXERequired : Sub OutputPicture : (picIn=<Picture>, lngPosTop=<Long = -1>, lngPosLeft=<Long = -1>, "
        "lngWidth=<Long = -1>, lngHeight=<Long = -1>, booCloseDocument=<Boolean = True>, strFileName=<Optional> , "
        "booIncludeUserInfo=<Boolean = True>)"))
        << traced.toStdString();
}

// poppler's pdftotext on one page of the file.
QString PdfText(const QString& pdf, const QStringList& options = {})
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    // The checks here are of the non-fatal kind because a fatal one returns without a value and
    // cannot be used in a function that returns text.
    EXPECT_TRUE(process.waitForFinished(30000)) << "pdftotext did not run";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Text extraction may break or space a line differently from the way it was printed, so both sides
// are compared with all white space removed.
QString WithoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

TEST_F(CaptureTest, APrintScreenPrintedToPdf)
{
    const QString pdf = dir_.filePath(QStringLiteral("printscreen.pdf"));
    // This sink writes a real PDF file, so the result is examined with outside programs instead of
    // through recorded documents.
    printing::CurrentPrinter().SetSinkForTesting(std::make_shared<printing::PageSink>(pdf));
    session::InstallZRVClass(std::make_unique<FakeSession>());
    hostlink::HostLink().gstrServerInfo = kServerInfo;

    Shot shot;
    shot.show();
    ui::OutputPicture(ui::CaptureForm(&shot), -1, -1, -1, -1, true, QString(), true);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(testsupport::QpdfAccepts(pdf));

    // One page, the identification line on it, in its order.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    const QString text = PdfText(pdf);
    const QString line = "01/15 10:30:01 guser:jsmith di:123 si:4 yr:24 suser: j smith " + ClientPart() +
                         " sver:hostd v2.10 linux x86_6";
    EXPECT_TRUE(WithoutBlanks(text).contains(WithoutBlanks(line))) << text.toStdString();

    // The line sits at the foot of the page, below the picture.
    const QString boxes = PdfText(pdf, {QStringLiteral("-bbox")});
    // Finds the top edge of the word 01/15, the first word of the identification line. Coordinates
    // are in points and grow downwards from the top of the page.
    const QRegularExpressionMatch date =
        QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>01/15</word>")).match(boxes);
    ASSERT_TRUE(date.hasMatch()) << boxes.toStdString();
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"")).match(boxes);
    ASSERT_TRUE(page.hasMatch());
    const double pageHeight = page.captured(2).toDouble();
    EXPECT_GT(page.captured(2).toDouble(), page.captured(1).toDouble()) << "portrait";
    // The line is placed 850 twips above the paper's lower edge, and 850 / 20 = 42.5 points. One
    // more point is allowed for rounding.
    EXPECT_GT(date.captured(1).toDouble(), pageHeight - 850.0 / 20 - 1);
    EXPECT_LT(date.captured(1).toDouble(), pageHeight);

    // The picture: fitted to the page's width, its red quarter where it belongs.
    QProcess render;
    // With -singlefile the program adds only .png to this prefix, without a page number. At 72
    // dots to the inch one pixel is one point, so positions need no conversion.
    const QString prefix = dir_.filePath(QStringLiteral("page"));
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage image(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    const int margin = 10;  // points
    const double widthPt = image.width() - 2 * margin;
    // The height follows from the 600 by 400 shape of the window. For an image 595 pixels wide,
    // the picture is 575 by about 383, and the middle of its red quarter is sampled at 153, 105.
    const double heightPt = widthPt * 400 / 600;
    EXPECT_TRUE(Near(image.pixelColor(margin + int(widthPt / 4), margin + int(heightPt / 4)), Qt::red));
    EXPECT_TRUE(Near(image.pixelColor(margin + int(widthPt * 3 / 4), margin + int(heightPt * 3 / 4)), Qt::white));
    EXPECT_FALSE(ui::PictureDocumentOpen());
}

}  // namespace
