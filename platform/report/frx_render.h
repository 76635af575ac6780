#pragma once
// Drawing prepared pages with QPainter: on screen, on a printer, into PDF and
// images. The painter's origin is the paper's top-left corner; scale is the
// number of the painter's pixels per report unit.
#include "frx_prepared.h"
#include <QSize>

class QPainter;

void frxRenderPage(QPainter &painter, const TfrxPreparedPage &page, double scale);

// Where a picture of the given pixel size is drawn inside its object (units):
// the whole rectangle, or with the aspect kept, at the corner or centred.
QRectF frxPictureRect(const TfrxPreparedObject &o, const QSize &imageSize);
