#pragma once
// The finance module's settings windows: "Константы финансового учёта"
// (12050), "Настройка Банк/Касса" (12042) and the service module's
// "Настройки" (18013).
#include "form_base_constants.h"
#include "fw_pd_object.h"
#include <functional>
#include <memory>

class GridButtonEdit;
class GridDateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A reference field of a settings window: an object of Class chosen from a
// reference book by its identifier and shown by one of its properties. The
// field owns its object; the window writes it into its constant on saving.
class TFinRefField : public QObject
{
    Q_OBJECT
public:
    // ClearAnywhere: Delete clears the field wherever the caret stands;
    // otherwise only with the caret at the end of the text.
    TFinRefField(QWidget *Parent, const char *Name, const QMetaObject *Class, int Book, const char *Shown,
                 bool ClearAnywhere, const QString &KeyField = QStringLiteral("ID"));
    ~TFinRefField() override;

    GridButtonEdit *Edit;
    TObjectID ID() const;
    // The object of the field, empty (no identifier) when nothing is chosen.
    TPDObject *Object() const { return m_object.get(); }
    // Loads the object of ID (0: none) and shows it; no change is signalled.
    void SetID(TObjectID ID);
    // The button: the book with the current identifier preselected.
    void ChooseClick();

    std::function<void()> OnChange;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void show();
    const QMetaObject *m_class;
    int m_book;
    QByteArray m_shown;
    bool m_clearAnywhere;
    QString m_key;
    std::unique_ptr<TPDObject> m_object;
};

class TFormFinConstants : public TFormBaseConstants
{
    Q_OBJECT
    VELTRA_FORM(TFormFinConstants)
public:
    TFormFinConstants(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 12050; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void LoadConstants(TDMSession *Session) override;
    void SaveConstants(TDMSession *Session) override;

    TFinRefField *EdFinArticleNDS, *edFinBalanceNDS, *EdFinArticleNDSin, *edFinBalanceNDSin, *edBankKom,
        *edBankArticle, *EdPDDocTypeLine, *edpFinMoneyDocIn, *edpFinMoneyDocOut, *edpFinMoneyDocSalary;
    QCheckBox *chOstByStatus, *chUseDifNum, *chAutoDistrib, *cbBankByOrg, *chDog, *chPril, *cbKassirUseMol,
        *cbKassirUseAcc;
    QLineEdit *edPatternNum, *edTaxCirculating;
    QComboBox *cbKassirPeriod;
    GridDateEdit *edpKassirDate;

private:
    bool m_loading = false;
};

class TFormConstBankKassa : public TFormBaseFMdi
{
    Q_OBJECT
    VELTRA_FORM(TFormConstBankKassa)
public:
    TFormConstBankKassa(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 12042; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The last balances' date read again, the date and the buttons set by it.
    void RefreshState();
    // "Расчитать новые остатки" enabled for a date that differs from the last one.
    void ApplyDateRule();
    void BtnCalcClick();
    void BtnDeleteClick();
    TDateTime EnteredDate() const;

    QLabel *LabelDate;
    GridDateEdit *EdDate;
    QPushButton *BtnCalc, *BtnDelete;
    TDateTime LastDate = 0;

protected:
    void FormShow() override;
    void FormClose() override;
};

class TFormFinEntConstants : public TFormBaseConstants
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntConstants)
public:
    TFormFinEntConstants(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 18013; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    void LoadConstants(TDMSession *Session) override;
    void SaveConstants(TDMSession *Session) override;

    TFinRefField *EdNal, *EdBn;
    QLineEdit *EdLicense, *EdRound;

protected:
    bool FormCloseQuery(int &ModalResult) override;

private:
    bool m_loading = false;
};

void registerFinanceSettingsWindows();
