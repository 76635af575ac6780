#pragma once
// Drawing prepared pages with QPainter: on screen, on a printer, into PDF and
// images. The painter's origin is the paper's top-left corner; scale is the
// number of the painter's pixels per report unit.
#include "frx_prepared.h"

class QPainter;

void frxRenderPage(QPainter &painter, const TfrxPreparedPage &page, double scale);
