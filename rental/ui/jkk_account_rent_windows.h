#pragma once
// The rent invoices (8007) with their dialog, and the rent-invoice generators
// (8009) with theirs: for a building, month and year "Сформировать" makes
// one invoice per contract running in the month and lists them.
#include "flow_doc.h"
#include "flow_doc_dlg.h"
#include "jkk_pd_generator_acc_rent_doc.h"
#include "qdl_controls.h"

class QPushButton;

// A picker whose list mode value is read from the edited record when the
// button is pressed (several fields of it as an array).
class TJkkModePicker : public TqdlDBButtonEdit
{
    Q_OBJECT
public:
    explicit TJkkModePicker(QWidget *Parent = nullptr);
    std::function<QVariant()> ModeValue;

protected:
    TChooseRefBookToFieldProc &ChooserHook() const override { return m_proc; }

private:
    mutable TChooseRefBookToFieldProc m_proc;
};

class TFormAccountRentDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormAccountRentDoc)
public:
    TFormAccountRentDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkAccountRentDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkAccountRentDocList::staticMetaObject; }
    static int GetTreeNum() { return 8007; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 2: the invoices of the tenant of the mode value no longer in work.
    static QList<int> GetListModes() { return {1, 2}; }
    void CreateListForMode() override;
    bool HasBookmarkFile() const override { return false; }

    QAction *btRefresh;

protected:
    void FormShow() override;
    void changeEvent(QEvent *Event) override;
};

class TFormJkkAccountRentDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkAccountRentDocDlg)
public:
    TFormJkkAccountRentDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkAccountRentLine::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdJkkAccountRentDoc *Invoice() const { return qobject_cast<TpdJkkAccountRentDoc *>(EditObject); }

    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;
    // A room of the tenant's contract lines in the invoice's building.
    void JkkRoomNumButtonClick();

    TqdlDBPickEdit *edMonth;
    TqdlDBEdit *edYear, *edFine, *edFineMax;
    TqdlDBButtonEdit *edpCurrency, *edpOrg;
    TJkkModePicker *edpJkkBuildingAdress, *edpContract;
    TqdlDBDateEdit *edFineDat;

protected:
    void FormShow() override;
};

class TFormJkkGeneratorAccDoc : public TFormFlowDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkGeneratorAccDoc)
public:
    TFormJkkGeneratorAccDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkGeneratorAccRentDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkGeneratorAccRentDocList::staticMetaObject; }
    static int GetTreeNum() { return 8009; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormJkkGeneratorAccRentDocDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkGeneratorAccRentDocDlg)
public:
    TFormJkkGeneratorAccRentDocDlg(QWidget *AOwner, const QString &Section);
    ~TFormJkkGeneratorAccRentDocDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdJkkAccountRentDoc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TpdJkkGeneratorAccRentDoc *Generator() const { return qobject_cast<TpdJkkGeneratorAccRentDoc *>(EditObject); }

    void InitDialog() override;
    bool Save() override;
    // The generated invoices into the grid.
    void RefreshExecute();
    // "Сформировать".
    void btGenerateClick();

    TqdlDBEdit *edNum, *edYear, *edPercentNds, *edFine, *edFineMax;
    TqdlDBPickEdit *edMonth;
    TqdlDBButtonEdit *edpJkkBuildingAdress;
    TqdlDBDateEdit *edDatProv, *edFineDat;
    QPushButton *btGenerate;

protected:
    void FormShow() override;
};
