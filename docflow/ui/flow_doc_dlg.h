#pragma once
// The bases of the dialogs of numbered, dated documents, one per grid
// family: the head (number and date) above the document's lines. A new
// document is dated, numbered and saved the moment its dialog opens; OK
// saves it, runs the process's save checks and update procedures and never
// keeps a number another document of the same numerator has; the head
// locks while the document has lines when the dialog allows it. Printing
// saves the document first and prints only what was saved.
#include "form_base_grid_dlg.h"

class QPushButton;
class QToolButton;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TpdFlowDocCur;
class TpdFlowDocDatNum;

// What both families share; the dialog owns it.
class TFlowDocDlgSupport
{
public:
    TFlowDocDlgSupport(TFormBaseCxGrid *Form, TGridDlgSupport *Grid, bool Newer);

    // The edited copy of the document.
    TpdFlowDocDatNum *Doc() const;
    // The set-up of a new (newer family: also a copied) document: dated,
    // numbered, in the node's state, saved.
    void InitNewDoc(bool UseAutoNum);
    // The steps of OK after the dialog's own checks; raises to keep it open.
    void SaveDoc(bool UseAutoNum);
    // The lines of the document into the grid.
    void RefreshLines();
    // The head read-only exactly while lines exist and Allow is set.
    void ApplyHeadLock(bool Allow);
    void NextNumber();
    // Saves the document as OK does (not in view mode), then runs the print
    // checks and updates and prints it through its process. A save that
    // fails prints nothing: the print would show the stored document, not
    // the one on screen.
    void PrintDoc(const QVariant &PrintParams);

    TqdlDBEdit *edNum;
    QPushButton *btPrint;
    QToolButton *btNextNum;
    TqdlDBDateEdit *edDat;

private:
    TFormBaseCxGrid *m_form;
    TGridDlgSupport *m_grid;
    bool m_newer;
};

class TFormFlowCxDocNumDatDlg : public TFormBaseCxGridDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowCxDocNumDatDlg)
    Q_PROPERTY(bool AllowHeadReadOnly READ GetAllowHeadReadOnly)
public:
    TFormFlowCxDocNumDatDlg(QWidget *AOwner, const QString &Section);
    ~TFormFlowCxDocNumDatDlg() override;
    static QString GetRevision();
    void InitDialog() override;
    bool Save() override;

    virtual bool GetAllowHeadReadOnly() const { return false; }
    virtual bool UseAutoNum() const { return true; }
    // A new line belongs to the document.
    virtual void InitNewLine(TPDObject *Line);
    virtual bool RefreshOnInit() const { return true; }
    // What the print forms are given.
    virtual QVariant GetPrintParams() const { return QString(); }
    void RefreshExecute() { Doc->RefreshLines(); }
    // A new or copied line takes the node's line state for adding or copying.
    void InsertLine(bool Copy);

    std::unique_ptr<TFlowDocDlgSupport> Doc;
    // "Печать" (Ctrl+P), also the bottom panel's button.
    QAction *aPrintDoc;
};

class TFormFlowDocNumDatDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDocNumDatDlg)
    Q_PROPERTY(bool AllowHeadReadOnly READ GetAllowHeadReadOnly)
public:
    TFormFlowDocNumDatDlg(QWidget *AOwner, const QString &Section);
    ~TFormFlowDocNumDatDlg() override;
    static QString GetRevision();
    void InitDialog() override;
    bool Save() override;

    virtual bool GetAllowHeadReadOnly() const { return false; }
    virtual bool UseAutoNum() const { return true; }
    virtual void InitNewLine(TPDObject *Line);
    virtual QVariant GetPrintParams() const { return QString(); }
    void RefreshExecute() { Doc->RefreshLines(); }

    std::unique_ptr<TFlowDocDlgSupport> Doc;
};

// The currency dialogs: the head adds the currency and its course; the
// header sums are recalculated from the lines on OK; the amount columns
// show as many decimals as their currency has: Tag 2 the document's
// currency, Tag 3 the national one.
class TFlowCurDlgSupport
{
public:
    TFlowCurDlgSupport(TFormBaseCxGrid *Form, TGridDlgSupport *Grid, bool Newer);
    ~TFlowCurDlgSupport();
    TpdFlowDocCur *Doc() const;
    void FormatCurrencyColumns();
    void CalcSums();

    TqdlDBButtonEdit *edCurrency;
    TqdlDBEdit *edCourse;

private:
    TFormBaseCxGrid *m_form;
    qint64 m_currencyID = -1;
    // The form outlives this part of it: its base still tells of changes while it is destroyed.
    QMetaObject::Connection m_changed;
};

class TFormFlowCxDocCurDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowCxDocCurDlg)
public:
    TFormFlowCxDocCurDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void InitDialog() override;
    bool Save() override;
    virtual void FormatCurrencyColumns() { Cur->FormatCurrencyColumns(); }

    std::unique_ptr<TFlowCurDlgSupport> Cur;
};

class TFormFlowDocCurDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowDocCurDlg)
public:
    TFormFlowDocCurDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void InitDialog() override;
    bool Save() override;
    virtual void FormatCurrencyColumns() { Cur->FormatCurrencyColumns(); }

    std::unique_ptr<TFlowCurDlgSupport> Cur;
};
