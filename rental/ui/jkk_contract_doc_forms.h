#pragma once
// The rent contracts (8005): the list on the sheets "Активные", "Закрытые"
// and "Все", with contracts about to end drawn red and ended ones silver,
// and the dialog "Расчет стоимости аренды" with the rooms let and the
// services taken.
#include "flow_bookmark_doc.h"
#include "flow_doc.h"
#include "flow_doc_dlg.h"
#include "frame_base_grid.h"
#include "grid_view.h"
#include "jkk_pd_contract_doc.h"

class QTabWidget;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;

// A contract belongs on "Закрытые" once it has a closing date, as the sheets' conditions say.
class TJkkContractDocBookmark : public TFormBaseBookmark
{
public:
    int GetDefaultIndex() override { return 2; }
    void FillDefault(QStringList &Names) override;
    int IndexOfObject(TPDObject *Obj) override;
    void GetFilterSQL(QString &SQL) override;
};

class TFormJkkContractDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkContractDoc)
public:
    TFormJkkContractDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkContractDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkContractDocList::staticMetaObject; }
    static int GetTreeNum() { return 8005; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TFormBaseBookmark *CreateBookmarks() override { return new TJkkContractDocBookmark(); }
    bool HasBookmarkFile() const override { return true; }
    // Mode 1: every contract the window's filter selects, whatever its date.
    void CreateListForMode() override;
    // The colours of a row of the first sheet by its end and the work date.
    GridCellStyle RowStyle(int Row) const;
};

class TFrameJkkServiceContract : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameJkkServiceContract(QWidget *AOwner = nullptr);
    // The services of Contract; new rows belong to it.
    void SetContract(TpdJkkContractDoc *Contract);
    // The service of the current row (book 12063).
    void FinRabotyNameButtonClick();

private:
    TpdJkkContractDoc *m_contract = nullptr;
};

class TFormJkkContractDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkContractDocDlg)
public:
    TFormJkkContractDocDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkContractLine::staticMetaObject; }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // A new contract is in the base currency; the services frame shows its services.
    void InitDialog() override;
    // "Неверный период." while the start is after the end; otherwise the
    // totals and the finance contract follow the lines, then the save.
    bool Save() override;
    bool GetAllowHeadReadOnly() const override { return true; }

    // The room of the current line among the rooms of the contract's
    // building (book 8002, mode 2), and its purpose (book 8004).
    void JkkRoomNumButtonClick();
    void JkkObjectRentNameButtonClick();

    TpdJkkContractDoc *Contract() const;

    TqdlDBButtonEdit *edOrg, *edCurrency, *edAdress, *edContract;
    TqdlDBDateEdit *edDatBeg, *edDatEnd, *edDatClose;
    TqdlDBEdit *edInfo;
    QTabWidget *PageControl;
    TFrameJkkServiceContract *FrameJkkServiceContract;

protected:
    void FormShow() override;
};
