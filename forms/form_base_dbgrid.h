#pragma once
// The base of the list windows over the grid, and TFormBaseList, the base of
// most list windows, which adds only its layout.
//
// What the shell and the form framework ask of a list window lives here: its
// settings folder (named after GetSettingsName), the refresh action aRefresh
// that the shell triggers when it reuses the window for another filter node,
// and the chooser. A list window overrides:
//  - the class functions GetPDClass, GetPDListClass, GetTreeNum,
//    GetPackageName and GetRevision (its parent's revision text followed by its own);
//  - GetSettingsName, when its settings files are not named after its class;
//  - RefreshList, which (re)loads its list from the WHERE condition of the
//    node's rights, the node's filter, the bookmark and the filter panel;
//  - a static ShowChooser(TChooseRequest &) to serve ChooseFromRefBook
//    (TFormClassOf picks it up; without it the window is no chooser);
//  - GetLayoutName, SaveLayout and LoadLayout for the stored layouts of its sheets;
//  - CreateListByValue for the import lookups (GetRefBookID).
#include "form_base_db.h"

class QAction;

class TFormBaseDBGrid : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseDBGrid)
public:
    TFormBaseDBGrid(QWidget *AOwner, const QString &Section);

    // The name of the window's settings files and folder: its class name by default.
    virtual QString GetSettingsName() const;
    // "FormSettings\<name>" in the store, or under the reports folder on disk.
    QString GetSettingsDir() const;
    // Loads the list again; the window's refresh action.
    virtual void RefreshList() {}

    QAction *aRefresh;
};

class TFormBaseList : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseList)
public:
    TFormBaseList(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section) {}
};
