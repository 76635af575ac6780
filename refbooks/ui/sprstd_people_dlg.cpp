/*
 * Builds the two-page dialog of one person. Nearly all editors are bound to a field by name; the
 * box for the sex is not, so InitDialog fills it from the person and Save writes it back.
 * InitDialog also limits what a user without administrator rights sees and edits, and gives a new
 * person an organisation. Save lets the base store the edited object and then completes the person
 * held in the caller's parameters.
 */
#include "sprstd_people_dlg.h"
#include "sprstd_dlg_fields.h"
#include "fw_dm_object.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_pd_people.h"
#include "sys_functions.h"
#include <QComboBox>
#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>

TFormPeopleDlg::TFormPeopleDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Физические лица"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *top = new QFormLayout;
    lay->addLayout(top);
    // The full name is only shown here; its three parts are entered on the first page.
    edName = AddBoundField<TqdlDBEdit>(this, top, "edName", QStringLiteral("Ф.И.О."), QStringLiteral("Name"));
    edName->setReadOnly(true);
    edKod = AddBoundField<TqdlDBEdit>(this, top, "edKod", QStringLiteral("Код"), QStringLiteral("Kod"));
    edCondition = AddBoundField<TqdlDBEdit>(this, top, "edCondition", QStringLiteral("Состояние"), QStringLiteral("ConditionName"));
    edCondition->setReadOnly(true);
    Pages = new QTabWidget(ClientArea);
    lay->addWidget(Pages, 1);

    QFormLayout *main = AddFormPage(Pages, QStringLiteral("Основные значения"));
    edSurname = AddBoundField<TqdlDBEdit>(this, main, "edSurname", QStringLiteral("Фамилия"), QStringLiteral("Surname"));
    edFirstName = AddBoundField<TqdlDBEdit>(this, main, "edFirstName", QStringLiteral("Имя"), QStringLiteral("FirstName"));
    edSecondName = AddBoundField<TqdlDBEdit>(this, main, "edSecondName", QStringLiteral("Отчество"), QStringLiteral("SecondName"));
    // The order of the items is the stored value: Save writes the index, 0 or 1, and InitDialog
    // reads it back. Reordering the items would change the meaning of persons already stored.
    cbSex = new QComboBox(ClientArea);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    cbSex->addItems({QStringLiteral("Муж."), QStringLiteral("Жен.")});
    main->addRow(QStringLiteral("Пол"), cbSex);
    // The signal activated comes from the user's choice only, so setting the index in InitDialog
    // does not mark the person as changed. As the box is not bound, both the object and the dialog
    // are told of the change by hand.
    connect(cbSex, &QComboBox::activated, this, [this] {
        if (EditObject)
            EditObject->SetModified(true);
        MarkModified();
    });
    edAddress = AddBoundField<TqdlDBEdit>(this, main, "edAddress", QStringLiteral("Адрес"), QStringLiteral("Address"));
    edTelephone = AddBoundField<TqdlDBEdit>(this, main, "edTelephone", QStringLiteral("Телефон"), QStringLiteral("Telephone"));
    edEmail = AddBoundField<TqdlDBEdit>(this, main, "edEmail", QStringLiteral("Email"), QStringLiteral("Email"));
    edDocType = AddBoundField<TqdlDBEdit>(this, main, "edDocType", QStringLiteral("Тип док-та удостоверющего личность"),
                                     QStringLiteral("DocType"));
    edPassport = AddBoundField<TqdlDBEdit>(this, main, "edPassport", QStringLiteral("Номер"), QStringLiteral("Passport"));
    edDocDat = AddBoundField<TqdlDBDateEdit>(this, main, "edDocDat", QStringLiteral("Дата выдачи"), QStringLiteral("DocDat"));
    edDocIssue = AddBoundField<TqdlDBEdit>(this, main, "edDocIssue", QStringLiteral("Кем выдан"), QStringLiteral("DocIssue"));
    // The editor shows the organisation's name but names OrgID as the field for the choice from
    // book 6001, so the text and the key are two separate fields.
    edOrg = new TqdlDBButtonEdit(ClientArea);
    edOrg->setObjectName(QStringLiteral("edOrg"));
    edOrg->SelectFieldID = QStringLiteral("OrgID");
    edOrg->SelectTreeNum = 6001;
    edOrg->setToolTip(QStringLiteral("Введите название для поиска"));
    main->addRow(QStringLiteral("Является сотрудником организации"), edOrg);
    Bind(edOrg, QStringLiteral("Org.Name"));
    edLinkID = AddBoundField<TqdlDBEdit>(this, main, "edLinkID", QStringLiteral("LinkID"), QStringLiteral("LinkID"));

    QFormLayout *more = AddFormPage(Pages, QStringLiteral("Подробности"));
    edNameTo = AddBoundField<TqdlDBEdit>(this, more, "edNameTo", QStringLiteral("Ф.И.О. в род. падеже "), QStringLiteral("NameTo"));
    edRem = AddBoundField<TqdlDBEdit>(this, more, "edRem", QStringLiteral("Описание"), QStringLiteral("Rem"));
    resize(520, 460);
}

void TFormPeopleDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    // With an object of another class only the base's preparation applies; the steps below need a
    // person.
    auto *p = qobject_cast<TpdPeople *>(EditObject);
    if (!p)
        return;
    const bool admin = IsAdministrator() || IsTreeAdmin(Tree);
    edLinkID->setVisible(admin);
    // Hiding the editor alone would leave its caption on the page, so the whole row of the form
    // layout is hidden. The layout is reached through the editor's parent, which is the page it
    // was placed on.
    if (auto *form = qobject_cast<QFormLayout *>(edLinkID->parentWidget()->layout()))
        form->setRowVisible(edLinkID, admin);
    if (Tree && !admin)
        edKod->setReadOnly(true);
    // Only 1 selects the second item; any other stored value shows the first, and Save then writes
    // 0.
    cbSex->setCurrentIndex(p->Sex() == 1 ? 1 : 0);
    cbSex->setEnabled(GetEditMode() != emView);
    // An organisation given by the caller stays, such as the one a person gets in list mode 1 of
    // the persons' window. Only a new person with 0 takes the current one.
    if (GetEditMode() == emInsert && p->OrgID() == 0)
        p->SetOrgID(GetCurrentOrg(GetSession())->GetID());
}

bool TFormPeopleDlg::Save()
{
    auto *p = qobject_cast<TpdPeople *>(EditObject);
    // In view mode, or with an object of another class, the base alone does the work and gives the
    // result.
    if (!p || GetEditMode() == emView)
        return TFormBaseDB::Save();
    // The index has to reach the person before the base saves, since no binding carries it there.
    p->SetSex(cbSex->currentIndex());
    TFormBaseDB::Save();
    // The caller's person is the one stored: a code it lacks becomes its identifier.
    if (auto *person = EditParams() ? qobject_cast<TpdPeople *>(EditParams()->Object) : nullptr) {
        // The check comes before the save, so that a code it fills in is stored too.
        person->CheckKod();
        person->Save();
    }
    return true;
}
