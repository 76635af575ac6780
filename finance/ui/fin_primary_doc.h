#pragma once
// The primary documents of the work period (12007), the dialog of one with
// its read-only lines, and the book of line types (12001).
#include "fin_pd_primary_doc.h"
#include "flow_doc.h"
#include "form_base_spr.h"

class TSmallBook;
class TqdlDBEdit;
class TqdlDBDateEdit;

class TFormPrimaryDoc : public TFormFlowDoc
{
    Q_OBJECT
    VELTRA_FORM(TFormPrimaryDoc)
public:
    TFormPrimaryDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdPrimaryDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdPrimaryDocList::staticMetaObject; }
    static int GetTreeNum() { return 12007; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("3"); }
    // List mode 1: the documents registered in the work period.
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;

    // In work and registered on or after the closing date (DATE_CLOSE).
    static bool IsChangeable(TpdPrimaryDoc *Doc);
    void AddDoc();
    void EditDoc();
    void DeleteDoc();
    void ViewDoc();

    TSmallBook *Book;

private:
    // The user's rights on the current row and its lock; false (told) when either fails.
    bool takeCurrent(TpdPrimaryDoc *Doc);
    // After OK: the list again on Doc, then "Завершить работу с документом?".
    void afterOk(TObjectID ID);
};

class TFormPrimaryDocGridDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    VELTRA_FORM(TFormPrimaryDocGridDlg)
public:
    TFormPrimaryDocGridDlg(QWidget *AOwner, const QString &Section);
    ~TFormPrimaryDocGridDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdPrimaryDoc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("12"); }
    void InitDialog() override;

    TqdlDBEdit *edNum, *edNumReg;
    TqdlDBDateEdit *edDat, *edDatReg;
    TSmallBook *Book;
};

class TFormPrimaryDocArticle : public TFormBaseSpr
{
    Q_OBJECT
    VELTRA_FORM(TFormPrimaryDocArticle)
public:
    TFormPrimaryDocArticle(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdPrimaryDocArticle::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdPrimaryDocArticleList::staticMetaObject; }
    static int GetTreeNum() { return 12001; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    QString GetRootGroupName() override { return QStringLiteral("Типы линий П/Д"); }
    // The root record a new book makes is a folder.
    void InitRootGroup(TPDObject *Obj) override;
    TSmallBook *Book;
};
