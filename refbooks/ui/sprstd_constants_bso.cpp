/*
 * Edits the personal settings of the user: work period, work date, organisation group, settings
 * folder and font size. LoadConstants fills the fields from the stored settings, and edits made by
 * the user mark the form as modified. SaveConstants turns the text back into values, checks the
 * dates against each other and then writes the settings. Record fields are TRefConstantEdit
 * objects, shared with the common settings form, as is the closing date check.
 */
#include "sprstd_constants_bso.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "refbooks_constants.h"
#include "sprstd_constants_global.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QLineEdit *dateEdit(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    return e;
}

// The reverse of typedDate: an unset date, 0 or less, is shown as an empty field, and an empty
// field is read back as the caller's Empty value.
QString periodText(TDateTime Date) { return Date > 0 ? dt::dateToStr(Date) : QString(); }

// A typed date; Empty when the field is empty.
TDateTime typedDate(QLineEdit *Edit, TDateTime Empty)
{
    const QString text = Edit->text().trimmed();
    if (text.isEmpty())
        return Empty;
    TDateTime d = 0;
    // Text that is not a date raises an error instead of being taken as empty, so a typing mistake
    // cannot clear a setting.
    if (!dt::tryStrToDate(text, d))
        throw EVeltraError(QStringLiteral("Неверная дата: ") + text);
    return d;
}

} // namespace

TFormConstantsBso::TFormConstantsBso(QWidget *AOwner, const QString &Section) : TFormBaseConstants(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройки пользователя"));
    auto *form = new QFormLayout(ClientArea);
    form->setLabelAlignment(Qt::AlignRight);
    auto changed = [this] { SetModified(true); };

    edpWPeriodBegin = dateEdit(ClientArea, "edpWPeriodBegin");
    edpWPeriodEnd = dateEdit(ClientArea, "edpWPeriodEnd");
    auto *period = new QWidget(ClientArea);
    auto *pl = new QHBoxLayout(period);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(edpWPeriodBegin);
    pl->addWidget(new QLabel(QStringLiteral("По"), period));
    pl->addWidget(edpWPeriodEnd);
    form->addRow(QStringLiteral("Рабочий период:  С"), period);
    edpDateWork = dateEdit(ClientArea, "edpDateWork");
    form->addRow(QStringLiteral("Рабочая дата"), edpDateWork);

    // Display only: the field is read-only, its button is hidden, and SaveConstants does not write
    // it.
    edpMol = new TRefConstantEdit(ClientArea, &TpdMol::staticMetaObject, QStringLiteral("Name"));
    edpMol->Edit->setObjectName(QStringLiteral("edpMol"));
    edpMol->SetReadOnly(true);
    edpMol->Button->setVisible(false);
    form->addRow(QStringLiteral("Сотрудник"), edpMol->Edit);

    edpPdr = new TRefConstantEdit(ClientArea, &TpdOrgTree::staticMetaObject, QStringLiteral("Name"));
    edpPdr->Edit->setObjectName(QStringLiteral("edpPdr"));
    auto *group = new QWidget(ClientArea);
    auto *gl = new QHBoxLayout(group);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(2);
    gl->addWidget(edpPdr->Edit, 1);
    gl->addWidget(edpPdr->Button);
    form->addRow(QStringLiteral("Группа\nорганизаций"), group);
    connect(edpPdr, &TRefConstantEdit::Changed, this, changed);
    // The handler catches exceptions itself, since they must not escape into Qt's event loop.
    // EAbort ends the choice without a message.
    connect(edpPdr, &TRefConstantEdit::ChooseRequested, this, [this] {
        try {
            QVariant value = edpPdr->ID();
            if (ChooseFromRefBook(QStringLiteral("id"), value, 6004)) {
                // LoadById does not emit Changed, so the form is marked as modified separately on
                // the next line.
                edpPdr->LoadById(value.toLongLong());
                SetModified(true);
            }
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });

    edpReportsFolder = new QLineEdit(ClientArea);
    edpReportsFolder->setObjectName(QStringLiteral("edpReportsFolder"));
    form->addRow(QStringLiteral("Директория с настройками"), edpReportsFolder);
    edDefaultFont = new QLineEdit(ClientArea);
    edDefaultFont->setObjectName(QStringLiteral("edDefaultFont"));
    form->addRow(QStringLiteral("Размер шрифта"), edDefaultFont);
    // textEdited is emitted for typing only, so the setText calls in LoadConstants do not mark the
    // form as modified.
    for (QLineEdit *e : {edpWPeriodBegin, edpWPeriodEnd, edpDateWork, edpReportsFolder, edDefaultFont})
        connect(e, &QLineEdit::textEdited, this, changed);
    resize(460, 260);
}

void TFormConstantsBso::LoadConstants(TDMSession *Session)
{
    TFWObject *owner = Session;
    edpDateWork->setText(periodText(GetDateWork()));
    edpWPeriodBegin->setText(periodText(GetDateWPeriodBegin()));
    edpWPeriodEnd->setText(periodText(GetDateWPeriodEnd()));
    edpMol->Load(GetCurrentMol(owner));
    // The department is kept as it is; only the organisation group is chosen here.
    edpPdr->Load(GetCurrentOrgTree(owner));
    edpReportsFolder->setText(GetFormFolder());
    const int font = GetDefaultFont();
    // An unset font size is shown as 8. Saving the form then stores that 8, even if the user never
    // touched the field.
    edDefaultFont->setText(QString::number(font > 0 ? font : 8));
}

void TFormConstantsBso::FormShow()
{
    TFormBaseConstants::FormShow();
    // Comes after the base FormShow, so nothing done while opening counts as a user's change.
    SetModified(false);
}

void TFormConstantsBso::SaveConstants(TDMSession *Session)
{
    // All dates are parsed and checked before the first setter runs, so a refused date leaves
    // every setting as it was.
    const TDateTime begin = typedDate(edpWPeriodBegin, kEmptyPeriodDate);
    const TDateTime end = typedDate(edpWPeriodEnd, kEmptyPeriodDate);
    const TDateTime work = typedDate(edpDateWork, 0);
    // A bound takes part in the checks only when it is above zero; an open period therefore
    // depends on kEmptyPeriodDate not being positive.
    const bool hasBegin = begin > 0, hasEnd = end > 0;
    // Equal dates pass, which allows a period of one day.
    if (hasBegin && hasEnd && begin > end)
        throw EVeltraError(QStringLiteral("Начальная дата периода не может быть больше конечной"));
    // The same rule as in the common settings: a closing date after the work date is refused.
    CheckDateCloseNotAfterWork(GetDateClose(), work);
    // An empty work date is 0 here. With a period from 01.01.2024 it lies before the beginning and
    // is refused; with only an end date set, this check lets it through.
    if ((hasBegin && work < begin) || (hasEnd && work > end))
        throw EVeltraError(QStringLiteral("Рабочая дата должна попадать в рабочий период"));

    TFWObject *owner = Session;
    SetDateWork(work);
    SetWorkPeriod(begin, end);
    SetCurrentOrgTree(owner, edpPdr->Object());
    SetFormFolder(edpReportsFolder->text());
    bool ok = false;
    const int font = edDefaultFont->text().trimmed().toInt(&ok);
    // Empty or non-numeric text stores 0, which LoadConstants shows as 8 the next time.
    SetDefaultFont(ok ? font : 0);
}
