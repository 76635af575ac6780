#pragma once
// "Общие настройки": the organisation-wide constants, edited by administrators.
#include "form_base_constants.h"
#include "fw_pd_object.h"
#include "fw_types.h"
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

// The closing date of operations may not lie after the work date; an unset
// closing date (0 or less) always passes. Raises the user's error otherwise.
void CheckDateCloseNotAfterWork(TDateTime DateClose, TDateTime DateWork);

// A text field showing a record's name with a chooser button; Delete empties it.
class TRefConstantEdit : public QObject
{
    Q_OBJECT
public:
    TRefConstantEdit(QWidget *Parent, const QMetaObject *Class, const QString &NameProperty);
    ~TRefConstantEdit() override;
    // Takes a copy of Source (or an empty record when it has no identifier).
    void Load(TPDObject *Source);
    void LoadById(TObjectID ID);
    TPDObject *Object() const { return m_object.data(); }
    TObjectID ID() const;
    void SetReadOnly(bool Value);
    bool ReadOnly() const;

    QLineEdit *Edit;
    QToolButton *Button;

signals:
    void Changed();
    void ChooseRequested();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void show();
    const QMetaObject *m_class;
    QString m_nameProperty;
    // A child of the session, which may go first when the program ends.
    QPointer<TPDObject> m_object;
    void replace(TPDObject *Object);
};

class TFormConstantsGlobal : public TFormBaseConstants
{
    Q_OBJECT
    VELTRA_FORM(TFormConstantsGlobal)
public:
    TFormConstantsGlobal(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6051; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    void LoadConstants(TDMSession *Session) override;
    void SaveConstants(TDMSession *Session) override;
    // The common settings are changed only by administrators (members of
    // ADMINISTRATORS, directly or through their groups).
    static bool CanEdit();

    TRefConstantEdit *edpOrg, *edpCurrency, *edpBaseCurrency, *edKursType, *edpBoss, *edpBookKeeper;
    QLineEdit *edpDateClose, *edMaxWindow, *edpReportsFolder, *edpReportsList, *edpReportsFolderSave,
        *edIncObjectID, *edCurrentObjectID;
    QCheckBox *cbUseReverseCourse, *cbOpenForms;
    QComboBox *cbTypeID, *cbOptimizerMode;

protected:
    void FormShow() override;

private:
    void choose(TRefConstantEdit *Field, int Book, const QString &KeyField);
    bool m_canEdit = false;
};
