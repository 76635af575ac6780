#pragma once
// Windows that edit the system constants.
//  - TFormBaseConstants: the base of the hand-made constants windows of the
//    modules; a descendant lays out its controls and loads and saves them.
//  - TFormBaseConstants2 and TFormBaseConstants3: the generic window
//    ("Константы") with one editor row for every constant that "Const.list"
//    describes, in a tree list (2) or in a vertical grid that can also be
//    saved to Excel, XML or HTML (3). The node's filter name lists the tasks
//    whose constants are shown.
// A constant whose description asks for it (EncodeType 1) is stored
// scrambled by both generic windows, shown masked and left out of exports.
#include "filter_editors.h"
#include "filter_params.h"
#include "form_base.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TDMSession;
class TpdReportInfoConst;

// A plain child window of the main window; module windows derive from it.
class TFormBaseFMdi : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseFMdi)
public:
    TFormBaseFMdi(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
};

class TFormBaseConstants : public TFormBaseFMdi
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseConstants)
public:
    TFormBaseConstants(QWidget *AOwner, const QString &Section);

    // Fills the controls from the constants; a descendant must have its own.
    virtual void LoadConstants(TDMSession *Session);
    // Writes the controls into the constants; a descendant must have its own.
    virtual void SaveConstants(TDMSession *Session);

    // "Сохранить" is enabled exactly while the window is modified.
    void SetModified(bool Value);
    bool Modified() const { return m_modified; }
    // "Сохранить" and the OK of descendants: saved and committed in the main session.
    void BtnSaveClick();

    // The descendant's controls go here.
    QWidget *ClientArea;
    QFrame *BottomPanel;
    QPushButton *BtnSave, *BtnExit;

protected:
    // Loads the constants the first time the window is shown.
    void FormCreate() override;
    bool FormCloseQuery(int &ModalResult) override;

private:
    bool m_modified = false;
};

// What the two generic windows share; the editor rows are the derived window's.
class TFormBaseConstantsList : public TFormBase
{
    Q_OBJECT
public:
    TFormBaseConstantsList(QWidget *AOwner, const QString &Section);
    ~TFormBaseConstantsList() override;

    static int GetTreeNum() { return 6122; }
    static const QMetaObject *GetPDClass();
    static const QMetaObject *GetPDListClass();
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.2$"); }

    // The constants shown, in their rows' order (read on first use).
    TFilterParams &Params();
    TpdReportInfoConst *Descriptor(int Index);
    // The values of the rows.
    virtual IFilterValues &Values() = 0;
    bool Modified() const { return m_modified; }
    void SetModified(bool Value) { m_modified = Value; }
    // OK: saves when modified and closes.
    void btnOkClick();
    // Writes every row into its constant (common or the user's own), commits
    // and empties the constants cache; an empty value deletes the constant.
    void SaveValues();

    QPushButton *btnOk, *btnCancel;
    QFrame *BottomPanel;

protected:
    // Task names of the node's filter name.
    virtual QStringList TaskNames(const QString &FilterName) const;
    // Changes the read descriptors before the rows are made.
    virtual void PrepareDescriptors(TpdReportInfoConstList *List) {}
    // Makes the editor rows of Params().
    virtual void BuildRows() = 0;
    // Masks the row of a scrambled constant.
    virtual void MaskRow(int Index) = 0;
    // Makes the row of a constant read-only.
    virtual void LockRow(int Index) = 0;
    // Common constants steer every user: only administrators and the
    // administrators of the window's node change them.
    bool MayChangeCommon() const;
    // Ends an open cell editor.
    virtual void CommitEditor() = 0;
    // The text a "Выпадающий справочник" row shows for its stored identifier
    // and the text saved for what it shows; the text as it is in the base.
    virtual QString DropDownText(int Index, const QString &Stored) { return Stored; }
    virtual QString DropDownValue(int Index, const QString &Shown) { return Shown; }
    // Which descriptors: -1 all, 0 the user's own ones, 1 the common ones.
    int Scope = -1;

    void FormShow() override;
    bool FormCloseQuery(int &ModalResult) override;
    bool FormKeyDown(QKeyEvent *Event) override;
    // The handlers of the editor rows: every change marks the window modified.
    TFilterHandlers Handlers();

private:
    // Ends an open cell editor and saves a modified window; false (the
    // error shown) when the save failed.
    bool saveIfModified();
    void loadValues();
    // The shown text of a reference row's stored identifier.
    QString referenceText(int Index, TObjectID ID);
    std::unique_ptr<TFilterParams> m_params;
    bool m_modified = false;
    bool m_built = false;
};

// The generic window over a tree list: each name carries "Общие:   " or
// "Личные: " and the rows go by their weight.
class TFormBaseConstants2 : public TFormBaseConstantsList
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseConstants2)
public:
    TFormBaseConstants2(QWidget *AOwner, const QString &Section);
    IFilterValues &Values() override { return *ListOpt; }

    QLabel *edTooltip;
    TFilterParamTree *ListOpt;

protected:
    void PrepareDescriptors(TpdReportInfoConstList *List) override;
    void BuildRows() override;
    void MaskRow(int Index) override;
    void LockRow(int Index) override;
    void CommitEditor() override;
};

// The generic window over a vertical grid, with the node's filter name as
// its first category row and the exports.
class TFormBaseConstants3 : public TFormBaseConstantsList
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseConstants3)
public:
    TFormBaseConstants3(QWidget *AOwner, const QString &Section);
    IFilterValues &Values() override { return *cxVerticalGrid1; }

    // The grid into a file the user chooses: "xls" (an Excel workbook),
    // "xml" or "html"; every row expanded, scrambled constants left out.
    // The file written, empty when the dialog was cancelled.
    QString ExportRows(const QString &Extension);

    QGroupBox *GroupBox;
    TFilterParamGrid *cxVerticalGrid1;
    QPushButton *btExportExcel, *cxButton1, *btExportHtml;

protected:
    QStringList TaskNames(const QString &FilterName) const override;
    void BuildRows() override;
    void MaskRow(int Index) override;
    void LockRow(int Index) override;
    void CommitEditor() override;
    QString DropDownText(int Index, const QString &Stored) override;
    QString DropDownValue(int Index, const QString &Shown) override;
};

// The windows of the task-tree nodes "Настройки пользователя" and "Общие
// настройки" until their own windows are built: the generic window with the
// user's own constants and with the common ones.
class TFormBaseConstantsOwn : public TFormBaseConstants3
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseConstantsOwn)
public:
    TFormBaseConstantsOwn(QWidget *AOwner, const QString &Section) : TFormBaseConstants3(AOwner, Section) { Scope = 0; }
    static int GetTreeNum() { return 6050; }
};

class TFormBaseConstantsCommon : public TFormBaseConstants3
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseConstantsCommon)
public:
    TFormBaseConstantsCommon(QWidget *AOwner, const QString &Section) : TFormBaseConstants3(AOwner, Section)
    {
        Scope = 1;
    }
    static int GetTreeNum() { return 6051; }
};

void registerConstantsForms();
