#pragma once
// Print Screen: a picture of a window, printed on the current printer scaled to the page
// with a line of who was signed on and which versions ran, or saved to a file.
//
// A picture's own width and height are counted in hundredths of a millimetre (at the
// screen's 96 pixels to the inch) and compared as plain numbers with the printer's twips,
// so a capture takes the same share of the page as it always did.

#include <QPixmap>
#include <QString>
#include <cstdint>

class QWidget;

namespace ui {

// The whole window as it shows, frame and title bar included where the window system
// lets the program read the screen; elsewhere (offscreen, Wayland) its client area.
QPixmap CaptureForm(QWidget* frmSrc);

// The picture that takes over the captured bitmap, and the palette it was taken with (0:
// none; no display the program runs on has one).
QPixmap CreateBitmapPicture(const QPixmap& hBmp, int64_t hPal);

// The area of the window at LeftSrc, TopSrc of WidthSrc by HeightSrc pixels, measured
// from the client area's corner when Client is true, else from the frame's (from the
// client area's where the frame cannot be read).
QPixmap ReturnCaptureAsPicture(QWidget* hWndSrc, bool Client, int32_t LeftSrc, int32_t TopSrc, int32_t WidthSrc,
                               int32_t HeightSrc);

// The place and size that OutputPicture used, in the printer's twips.
struct PicturePlacement {
    int32_t lngPosTop = -1;
    int32_t lngPosLeft = -1;
    int32_t lngWidth = -1;
    int32_t lngHeight = -1;
};

// Prints the picture (a blank strFileName) or saves it as a bitmap file. Position and
// size -1 let the picture be fitted to the page. With booCloseDocument false the page
// stays open and the next call paints on it. Errors come back with the source
// "OutputPicture".
PicturePlacement OutputPicture(const QPixmap& picIn, int32_t lngPosTop = -1, int32_t lngPosLeft = -1,
                               int32_t lngWidth = -1, int32_t lngHeight = -1, bool booCloseDocument = true,
                               const QString& strFileName = {}, bool booIncludeUserInfo = true);

// Writes the picture to the file as a Windows bitmap, whatever the file's ending.
// Error 76 when the folder is missing, 75 when the file cannot be written, 481 for an
// empty picture.
void SavePicture(const QPixmap& picture, const QString& fileName);

// The picture's own size in hundredths of a millimetre.
int32_t PictureWidth(const QPixmap& picture);
int32_t PictureHeight(const QPixmap& picture);

// The size that fits a picture of W by H on a page of pageWidth by pageHeight, leaving
// 400 at the foot for the identification line: a picture too large shrinks until it is
// inside, a small one grows to about one and a half times its size. The proportions
// stay. Error 481 for a picture without a size, 5 when the page has no room for it.
void FitPicture(double W, double H, double pageWidth, double pageHeight, int32_t& lngWidth, int32_t& lngHeight);

// The identification line printed at the foot of the page, without the date and time.
QString UserInfoLine();

// True while a print document started by OutputPicture has not been ended.
bool PictureDocumentOpen();
void ResetCaptureForTesting();

}  // namespace ui
