#pragma once
// The parameter values of an organisation as a frame of the bank-document and
// contract dialogs: the parameter's name and its value, edited in place.
#include "frame_base_cx_grid.h"

class TFrameOrgParams : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameOrgParams(QWidget *AOwner = nullptr);
};
