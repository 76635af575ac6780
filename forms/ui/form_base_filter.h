#pragma once
// TFormBaseFilter, "Выбор значений": the records chosen for a multi-select
// filter parameter, which the user reviews, adds to and removes from. The
// editors of the parameter open it as a chooser in list mode 1 with the
// parameter's TFilterObject; the window works on copies of the chosen
// records and hands its list back to the filter object however it closes.
// Adding and removing touch only the list, never the records themselves.
#include "form_base_dbgrid.h"

class TFilterObject;

class TFormBaseFilter : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseFilter)
public:
    TFormBaseFilter(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The filter object of the parameters; null without one.
    TFilterObject *FilterObject() const;
    // List mode 1: copies of the filter object's records, shown by its field.
    void CreateListForMode() override;
    // Records chosen in the parameter's book join the list (each once).
    void AddChosen();
    // The current record leaves the list after the question.
    void RemoveCurrent();

protected:
    void FormClose() override;
};

void registerFilterValuesForm();
