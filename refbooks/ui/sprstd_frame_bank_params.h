#pragma once
// The bank accounts of one organisation as a frame of its windows, and what
// the account grids share: finding a bank by a typed code or name, and the
// choosers writing into the current account row.
#include "dataset_model.h"
#include "form_services.h"
#include "frame_base_grid.h"
#include "fw_types.h"
#include <QHash>
#include <functional>

class TDMSession;

// The current row of a dataset as the choosers' record: a chosen value puts
// the row into edit state. Giving a field the value it holds writes nothing:
// the linked records' fields are read through, so they show the new link already.
class TDatasetRowSource : public IFormDataSource
{
public:
    explicit TDatasetRowSource(TDataSet *DataSet) : m_dataSet(DataSet) {}
    bool HasRecord() const override;
    bool HasField(const QString &Field) const override;
    QVariant FieldValue(const QString &Field) const override;
    void SetFieldValue(const QString &Field, const QVariant &Value) override;
    bool IsEditing() const override;
    void Reopen() override {}

private:
    TDataSet *m_dataSet;
};

// The bank's code and name cells of an account grid are typed into, but what
// is typed finds a bank for the row; it is never written into the bank itself.
class TBankAccDatasetModel : public TDataSetModel
{
public:
    using TDataSetModel::TDataSetModel;
    QHash<QString, std::function<void(const QString &)>> OnSetText;

    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::function<void(const QString &)> typedHook(const QModelIndex &index) const;
};

// How a typed bank code or name is looked up for an account row.
struct TTypedBankSearch
{
    // The banks' named script: "CreateLikeKod" or "CreateLikeName".
    QString Script;
    // The bank book's list mode when several banks match.
    int ChooseMode = 2;
    // Refreshed after a choice among several.
    QString RefreshFields;
    // No bank matches; the text as typed.
    std::function<void(const QString &Text)> NotFound;
};

// Runs the script with "aName" = Text in upper case, bound: one bank goes into
// the row's BankId, several are chosen from the bank book (6021) with Text as
// mode value, none is NotFound's. The row is left in edit state.
void FindTypedBank(TDMSession *Session, TDataSet *Rows, const QString &Text, const TTypedBankSearch &How);

// The bank accounts of an organisation, edited in place: typing a bank's code
// or name finds the bank, the buttons of the currency, city, bank and
// correspondent bank choose them from their books.
class TFrameBankParams : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameBankParams(QWidget *AOwner = nullptr);
    // New accounts are the organisation's.
    TObjectID OrgID = 0;
    // Told after an account is added, changed or deleted.
    std::function<void()> OnChanged;

    // A bank name typed into the current row: none clears the row's bank.
    void BankNameSetText(const QString &Text);
    // A bank code typed into the current row: none leaves the row's bank.
    void BankKodSetText(const QString &Text);
    // The buttons of the columns: "Вал.", "Город", the bank's name (0 chooses,
    // 1 shows the bank) and the correspondent bank's name (the same).
    void CurrencyButtonClick();
    void CityButtonClick();
    void BankNameButtonClick(int Button);
    void BankKorrButtonClick(int Button);

private:
    TDMSession *session() const;
    TDatasetRowSource m_row;
};
