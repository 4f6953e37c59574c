#pragma once
// The image import window's logic without widgets: the working picture, the
// viewfinder mask, the picture's placement in the view, the crop onto the
// design raster, the brightness threshold and the hand-over to the design.
// Placement values are in view pixels.
#include "raster/DesignState.h"
#include "raster/PictureGuard.h"

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

namespace velisto {

// Reads a picture file. Only a regular file is opened (a FIFO or a device
// would hold the read); the size is read before decoding, so a picture too
// large to hold is refused without decoding it; a refused or undecodable
// file raises VelistoError with a text for the user.
QImage loadPicture(const QString &path);

// The threshold pass: every pixel of `crop` becomes opaque black (empty)
// when the mean of its red, green and blue is above `value`, otherwise opaque
// green (ink). `out` takes the crop's size; its buffer is reused when it has it.
void thresholdPicture(const QImage &crop, int value, QImage &out);

class Camera {
public:
    static constexpr int kCropMargin = 30; // m
    static inline const QString kPlaceHint = QStringLiteral("円の中に彫る内容を収めてください");
    static inline const QString kThresholdHint = QStringLiteral("明るさを適度に調整してください");

    QImage bmp1; // the working picture
    QImage bmp2; // the viewfinder mask, of the view's current size
    QImage bmp3; // the crop before thresholding; empty until the first crop

    // Placement of the working picture in the view.
    float posx = 0, posy = 0;
    float sizex = 0, sizey = 0;
    float prex = 0, prey = 0;
    int FLastDistance = 0;

    // Controls the operations change.
    QString Label2Caption = kPlaceHint;
    bool Button3Visible = true; // "範囲確定"
    bool Panel3Visible = true;  // slider row with "ＯＫ"
    int ScrollBar1 = 128;
    // A crop has been confirmed since the start: only then does "ＯＫ"
    // hand a picture to the design.
    bool cropConfirmed = false;

    // Creation with the view's size.
    void FormCreate(QSize view);
    // The view took another size: the mask follows it, so that the fit, the
    // mask and the crop all stand on the view as it is shown.
    void setViewSize(QSize view);
    // Every activation, with the view's current size.
    void FormActivate(QSize view);
    // Opens the picture file into the working picture and enters the placing
    // phase; a refused file raises and changes nothing.
    void openPicture(const QString &path);

    // Draws the view of the given size.
    void Image1Paint(QPainter &painter, QSize view) const;
    // Drag.
    void Image1MouseDown(QPointF position);
    // Returns true when the placement changed (the view redraws).
    bool Image1MouseMove(QPointF position, bool leftButton);

    // "拡大", "縮小".
    void Button4Click();
    void Button5Click();
    // The view's wheel.
    void Image2MouseWheel(int delta);
    // One zoom-gesture event with finger distance d.
    void handleZoom(int distance, bool first);

    // "範囲確定" onto a design raster of side D.
    void Button3Click(int D);
    // The slider moved to `value`.
    void ScrollBar1Change(int value);
    // "ＯＫ": the thresholded square becomes the design raster, keeping the
    // design's side, frame ring and blank. Returns false (and changes nothing)
    // before the first crop.
    bool Button1Click(DesignState &design);

    int W1() const { return bmp1.width(); }
    int H1() const { return bmp1.height(); }
    int W2() const { return bmp2.width(); }
    int H2() const { return bmp2.height(); }

private:
    void buildMask(QSize view);
    void coverFit(int viewWidth, int viewHeight, bool activation, QSize current);
    // The zoom step: grow (+1) or shrink (-1) by 20 view pixels in height.
    void zoomStep(int sign);
    // "拡大"/"縮小": a side of 0 becomes 500 first, then the zoom step.
    void buttonZoom(int sign);
};

} // namespace velisto
