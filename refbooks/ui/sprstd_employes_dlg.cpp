/*
 * Edits an employee together with the natural person behind it. Most fields are bound by name, the
 * person's through the People prefix, while the full name, sex and photo are loaded and stored by
 * hand. The person can change while the dialog is open: NameTyped and ChoosePerson may both set
 * another PeopleID, after which the bound fields are refreshed and the sex box is set again. Save
 * takes in a name still being typed, checks the surname and tab number, saves the person and then
 * links it to the employee, which the employee list saves once the dialog is accepted.
 */
#include "sprstd_employes_dlg.h"
#include "sprstd_dlg_fields.h"
#include "fw_dm_object.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_people.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The edit shows one field and its choice goes to another: edPdr displays Pdr.Name, while the
// identifier picked from book 6002 belongs to PdrID.
TqdlcxDBButtonEdit *addChooser(TFormBaseDB *Dlg, QFormLayout *Form, const char *Name, const QString &Caption,
                             const QString &Field, const QString &IDField, int Book)
{
    auto *e = AddBoundField<TqdlcxDBButtonEdit>(Dlg, Form, Name, Caption, Field);
    e->SelectFieldID = IDField;
    e->SelectTreeNum = Book;
    return e;
}

} // namespace

TFormEmployesDlg::TFormEmployesDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Сотрудник"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *top = new QFormLayout;
    lay->addLayout(top);
    // The person's name is typed here, or another person is chosen with the button;
    // it is taken when the field is left (see NameTyped), not at every key.
    edName = new QLineEdit(ClientArea);
    edName->setObjectName(QStringLiteral("edName"));
    // editingFinished comes on Enter as well as on leaving the field. NameTyped returns at once if
    // the name equals the person's, so a second signal for the same text changes nothing.
    connect(edName, &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { NameTyped(); }); });
    // edName isn't bound, so this signal is what keeps it in step when a bound field of the
    // person, such as the surname, is edited on another page.
    connect(Binder, &TFormBinder::Changed, this, [this] { showName(); });
    btnPeople = new QToolButton(ClientArea);
    btnPeople->setObjectName(QStringLiteral("btnPeople"));
    btnPeople->setText(QStringLiteral("…"));
    btnPeople->setToolTip(QStringLiteral("Выбрать физическое лицо"));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    nameRow->addWidget(edName, 1);
    nameRow->addWidget(btnPeople);
    top->addRow(QStringLiteral("Ф.И.О."), nameRow);
    connect(btnPeople, &QToolButton::clicked, this, [this] { RunGuarded([this] { ChoosePerson(); }); });
    edKod = AddBoundField<TqdlDBEdit>(this, top, "edKod", QStringLiteral("Код"), QStringLiteral("People.Kod"));
    Pages = new QTabWidget(ClientArea);
    lay->addWidget(Pages, 1);

    auto *paramsPage = new QWidget(Pages);
    Pages->addTab(paramsPage, QStringLiteral("Параметры"));
    auto *paramsRow = new QHBoxLayout(paramsPage);
    auto *params = new QFormLayout;
    paramsRow->addLayout(params, 1);
    edTabNum = AddBoundField<TqdlDBEdit>(this, params, "edTabNum", QStringLiteral("Табельный номер"), QStringLiteral("TabNum"));
    edPdr = addChooser(this, params, "edPdr", QStringLiteral("Подразделение"), QStringLiteral("Pdr.Name"),
                       QStringLiteral("PdrID"), 6002);
    edPost = addChooser(this, params, "edPost", QStringLiteral("Должность"), QStringLiteral("Post.Name"),
                        QStringLiteral("PostID"), 6023);
    cbIsMol = new TqdlDBPickEdit(ClientArea);
    cbIsMol->setObjectName(QStringLiteral("cbIsMol"));
    params->addRow(QStringLiteral("Доступ"), cbIsMol);
    // Bound before it has any items; InitDialog fills them from the employee and then loads the
    // value.
    Bind(cbIsMol, QStringLiteral("IsMol.Name"));
    // Each tuple carries the address of a member pointer, so the loop assigns edDatIn and edDatOut
    // themselves.
    for (auto [edit, name, caption, field] :
         {std::tuple{&edDatIn, "edDatIn", "Дата вступления", "DatIn"}, std::tuple{&edDatOut, "edDatOut", "Дата увольнения", "DatOut"}}) {
        *edit = new TqdlDBDateEdit(ClientArea);
        (*edit)->setObjectName(QLatin1String(name));
        params->addRow(QString::fromUtf8(caption), *edit);
        Bind(*edit, QLatin1String(field));
    }
    gbPhoto = new QGroupBox(paramsPage);
    gbPhoto->setObjectName(QStringLiteral("gbPhoto"));
    auto *photoLay = new QVBoxLayout(gbPhoto);
    btnPhoto = new QToolButton(gbPhoto);
    btnPhoto->setObjectName(QStringLiteral("btnPhoto"));
    btnPhoto->setToolTip(QStringLiteral("Кликните для добавления фото"));
    btnPhoto->setText(QStringLiteral("Фото"));
    btnPhoto->setFixedSize(120, 150);
    // Four pixels less than the button each way, which leaves a small margin. showPhoto scales
    // pictures to this size.
    btnPhoto->setIconSize(QSize(116, 146));
    btnPhoto->setAutoRaise(true);
    photoLay->addWidget(btnPhoto);
    paramsRow->addWidget(gbPhoto, 0, Qt::AlignTop);
    connect(btnPhoto, &QToolButton::clicked, this, [this] { ChoosePhoto(); });

    QFormLayout *main = AddFormPage(Pages, QStringLiteral("Основные значения"));
    edSurname = AddBoundField<TqdlDBEdit>(this, main, "edSurname", QStringLiteral("Фамилия"), QStringLiteral("People.Surname"));
    edFirstName = AddBoundField<TqdlDBEdit>(this, main, "edFirstName", QStringLiteral("Имя"), QStringLiteral("People.FirstName"));
    edSecondName = AddBoundField<TqdlDBEdit>(this, main, "edSecondName", QStringLiteral("Отчество"), QStringLiteral("People.SecondName"));
    cbSex = new QComboBox(ClientArea);
    cbSex->setObjectName(QStringLiteral("cbSex"));
    // The order is part of the data: Save stores the index, 0 for the first entry and 1 for the
    // second, so the entries can't be reordered freely.
    cbSex->addItems({QStringLiteral("Муж."), QStringLiteral("Жен.")});
    main->addRow(QString(), cbSex);
    // activated comes from the user's choice and not from setCurrentIndex, so loading a person
    // doesn't mark the dialog modified. The choice itself reaches the person only in Save.
    connect(cbSex, &QComboBox::activated, this, [this] { MarkModified(); });
    edAddress = AddBoundField<TqdlDBEdit>(this, main, "edAddress", QStringLiteral("Адрес"), QStringLiteral("People.Address"));
    edTelephone = AddBoundField<TqdlDBEdit>(this, main, "edTelephone", QStringLiteral("Телефон"), QStringLiteral("People.Telephone"));
    edEmail = AddBoundField<TqdlDBEdit>(this, main, "edEmail", QStringLiteral("Email"), QStringLiteral("People.Email"));
    edDocType = AddBoundField<TqdlDBEdit>(this, main, "edDocType", QStringLiteral("Тип док-та"), QStringLiteral("People.DocType"));
    edPassport = AddBoundField<TqdlDBEdit>(this, main, "edPassport", QStringLiteral("Номер"), QStringLiteral("People.Passport"));
    edDocIssue = AddBoundField<TqdlDBEdit>(this, main, "edDocIssue", QStringLiteral("Кем выдан"), QStringLiteral("People.DocIssue"));

    QFormLayout *more = AddFormPage(Pages, QStringLiteral("Подробности"));
    edNameTo = AddBoundField<TqdlDBEdit>(this, more, "edNameTo", QStringLiteral("Ф.И.О. в род. падеже "), QStringLiteral("People.NameTo"));
    edRem = AddBoundField<TqdlDBEdit>(this, more, "edRem", QStringLiteral("Описание"), QStringLiteral("People.Rem"));
    resize(520, 440);
}

void TFormEmployesDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    auto *e = qobject_cast<TpdEmployes *>(EditObject);
    if (!e)
        return;
    TpdPeople *p = e->People();
    // Only administrators give a person another code.
    if (!(IsAdministrator() || IsTreeAdmin(Tree)))
        edKod->setReadOnly(true);
    // Only a stored 1 selects the second entry; any other value shows the first.
    cbSex->setCurrentIndex(p->Sex() == 1 ? 1 : 0);
    cbSex->setEnabled(GetEditMode() != emView);
    edName->setReadOnly(GetEditMode() == emView);
    btnPeople->setEnabled(GetEditMode() != emView);
    showName();
    btnPhoto->setEnabled(GetEditMode() != emView);
    // Emptied first, so that a repeated call doesn't double the entries. LoadValue comes last
    // because the bound name can be selected only once the entries are there.
    cbIsMol->clear();
    cbIsMol->addItems(e->IsMol()->Names());
    cbIsMol->LoadValue();
    // An employee without a photo gives no message. A file that can't be read gives a warning, and
    // the dialog still opens.
    if (!e->ImageFile().isEmpty() && !showPhoto(e->ImageFile()))
        Ui().message(QStringLiteral("Не могу открыть ") + e->ImageFile(), UiMessageKind::Warning);
    // Only a new employee with no person chosen yet gets this default, and only where no
    // organisation is set, so a value already there isn't overwritten.
    if (GetEditMode() == emInsert && e->PeopleID() == 0 && p->OrgID() == 0)
        p->SetOrgID(GetCurrentOrg(GetSession())->GetID());
}

void TFormEmployesDlg::showName()
{
    auto *e = qobject_cast<TpdEmployes *>(EditObject);
    // While the user is in the field the text is left alone; otherwise a change signalled by the
    // binder would overwrite a half-typed name.
    if (e && !edName->hasFocus())
        edName->setText(e->People()->Name());
}

void TFormEmployesDlg::NameTyped()
{
    auto *e = qobject_cast<TpdEmployes *>(EditObject);
    if (!e || GetEditMode() == emView)
        return;
    TpdPeople *p = e->People();
    const QString name = edName->text().trimmed();
    // Compared after trimming, so blanks around an unchanged name neither start a lookup nor mark
    // the dialog modified.
    if (name == p->Name())
        return;
    // A person of that name who exists is that person; any other name is
    // the name of the employee's own person.
    std::unique_ptr<TpdPeople> found(new TpdPeople(GetSession()));
    // Say the employee has person 12. Typing the name of existing person 40 sets PeopleID to 40
    // and doesn't rename 12; a name nobody has renames 12. An empty name skips the lookup and goes
    // to the own person, as does a match that is that same person.
    if (!name.isEmpty() && found->LoadByKodValue(name) && found->GetID() != p->GetID()) {
        e->SetPeopleID(found->GetID());
        cbSex->setCurrentIndex(e->People()->Sex() == 1 ? 1 : 0);
    } else {
        // The link is off for SetName alone and on again straight after, so these three calls
        // belong together in this order.
        p->SetLinked(false);
        p->SetName(name);
        p->SetLinked(true);
    }
    // The bound fields may now belong to another person, or to the same one under a new name, so
    // they are read again.
    Binder->Refresh();
    MarkModified();
}

void TFormEmployesDlg::ChoosePerson()
{
    auto *e = qobject_cast<TpdEmployes *>(EditObject);
    if (!e || GetEditMode() == emView)
        return;
    QVariant chosen = QVariant::fromValue<qint64>(e->PeopleID());
    if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, 6038))
        return;
    // The answer may be a plain value or a list, whose first element is then the identifier.
    // Nothing chosen, or the same person again, leaves the dialog unmodified.
    const QVariant v = chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen;
    if (v.toLongLong() == 0 || v.toLongLong() == e->PeopleID())
        return;
    // The chosen person is loaded and shown in the person's pages; saving edits that person.
    e->SetPeopleID(v.toLongLong());
    Binder->Refresh();
    showName();
    // The sex box isn't bound, so the refresh passes it by. Left as it was, it would show the
    // former person's value and Save would write that into the new one.
    cbSex->setCurrentIndex(e->People()->Sex() == 1 ? 1 : 0);
    MarkModified();
}

bool TFormEmployesDlg::showPhoto(const QString &File)
{
    // A picture that can't be read returns before the button is touched, so the former photo and
    // caption stay.
    const QPixmap picture(File);
    if (picture.isNull())
        return false;
    // The proportions are kept inside 116 by 146: a picture of 1160 by 730 becomes 116 by 73.
    btnPhoto->setIcon(QIcon(picture.scaled(btnPhoto->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    btnPhoto->setText(QString());
    gbPhoto->setTitle(QFileInfo(File).fileName());
    return true;
}

void TFormEmployesDlg::ChoosePhoto()
{
    auto *e = qobject_cast<TpdEmployes *>(EditObject);
    if (!e || GetEditMode() == emView)
        return;
    const QString file = Ui().chooseOpenFile(QStringLiteral("Фото"), QFileInfo(e->ImageFile()).absolutePath(),
                                             QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    // Shown first and stored only if that works, so an unreadable file changes neither the picture
    // nor the employee's path.
    if (!showPhoto(file)) {
        Ui().message(QStringLiteral("Не могу открыть ") + file, UiMessageKind::Warning);
        return;
    }
    e->SetImageFile(file);
    MarkModified();
}

bool TFormEmployesDlg::ConfirmTabNum(TpdEmployes *Employee)
{
    // An empty number raises no question, as the employee list later fills it from the identifier.
    // The grid's own posting uses this check too.
    if (Employee->TabNum().isEmpty() || !Employee->TabNumExists())
        return true;
    UiQuestion q;
    q.text = QStringLiteral("Введенный табельный номер не уникален. Сохранить введенное значение?");
    // The preset answer is the refusal, and anything but Yes counts as one.
    q.defaultButton = UiButton::No;
    return Ui().ask(q) == UiButton::Yes;
}

bool TFormEmployesDlg::Save()
{
    auto *e = qobject_cast<TpdEmployes *>(EditObject);
    if (e && GetEditMode() != emView) {
        // A name typed and not yet left (OK by Ctrl+Enter) counts as well.
        NameTyped();
        // Fetched only after NameTyped, which may have moved the employee to another person; a
        // pointer taken earlier could lead to the wrong one being saved.
        TpdPeople *p = e->People();
        p->SetSex(cbSex->currentIndex());
        // Both checks stand before the first save, so a missing surname or a declined tab number
        // stores nothing.
        if (p->Surname().trimmed().isEmpty())
            throw EVeltraError(QStringLiteral("Фамилия не заполнена"));
        if (!ConfirmTabNum(e))
            throw EAbort();
        p->Save();
        // A new person has an identifier only after its save, so the link is set here. An employee
        // already linked keeps its PeopleID.
        if (e->PeopleID() == 0)
            e->SetPeopleID(p->GetID());
    }
    return TFormBaseDB::Save();
}
