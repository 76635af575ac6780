/*
 * Edits the constants that apply to the whole organisation and supplies two pieces that the user
 * settings form also uses: the closing date check and TRefConstantEdit, a field holding a database
 * record. LoadConstants brings stored values into the fields, a choice or an edit marks the form
 * as modified, and SaveConstants checks and writes them back. A record field asks for a choice by
 * signal, and the form answers by opening the reference book and loading the chosen identifier.
 * Administrator membership is tested both when the window opens and when it saves.
 */
#include "sprstd_constants_global.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "refbooks_constants.h"
#include "sprstd_id_counters.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_org.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Read-only fields get the information background, as everywhere in the program.
void markReadOnly(QLineEdit *Edit, bool ReadOnly)
{
    Edit->setReadOnly(ReadOnly);
    QPalette p = Edit->palette();
    if (ReadOnly)
        p.setColor(QPalette::Base, Edit->palette().color(QPalette::ToolTipBase));
    else
        p = QPalette();
    // A default-constructed palette sets no colours of its own, so an editable field goes back to
    // the colours it inherits instead of keeping the information background.
    Edit->setPalette(p);
}

// The row takes over the field and the button as Qt children, so they are destroyed along with it.
// Button may be null for a plain text row.
QWidget *row(QWidget *Parent, QLineEdit *Edit, QToolButton *Button)
{
    auto *w = new QWidget(Parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    Edit->setParent(w);
    l->addWidget(Edit, 1);
    if (Button) {
        Button->setParent(w);
        l->addWidget(Button);
    }
    return w;
}

// Created without a parent; the caller has to pass the field to row(), which gives it one.
QLineEdit *lineEdit(const char *Name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(Name));
    return e;
}

// Surrounding spaces are ignored, so " 12 " gives 12. Empty text, "abc" and a number too large for
// int give 10. Zero and negative numbers are whole numbers too and come back unchanged.
int wholeNumberOr10(const QString &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok ? v : 10;
}

// The optimizer modes the server knows, as the list shows them.
const QStringList &optimizerItems()
{
    // The mode is stored and looked up by its text, so the order matters only for the first item:
    // the empty one is the fallback for an unknown mode.
    static const QStringList items = {QString(), QStringLiteral("RULE"), QStringLiteral("ALL_ROWS"),
                                      QStringLiteral("FIRST_ROWS"), QStringLiteral("CHOOSE")};
    return items;
}

} // namespace

void CheckDateCloseNotAfterWork(TDateTime DateClose, TDateTime DateWork)
{
    // int() drops the time of day, so only whole days are compared: 45000.75 against 45000.25
    // passes, while 45001 against 45000 is refused. With an unset work date of 0, a closing date
    // of 1 or more is refused.
    if (DateClose > 0 && int(DateClose) > int(DateWork))
        throw EVeltraError(QStringLiteral("Дата закрытия операций в базе не может быть больше рабочей даты!"));
}

// ---- TRefConstantEdit

TRefConstantEdit::TRefConstantEdit(QWidget *Parent, const QMetaObject *Class, const QString &NameProperty)
    : QObject(Parent), m_class(Class), m_nameProperty(NameProperty)
{
    Edit = new QLineEdit(Parent);
    // The text mirrors the record held in m_object, so it is closed to typing at all times; the
    // keys that do act are handled in eventFilter.
    Edit->setReadOnly(true);
    Edit->installEventFilter(this);
    Button = new QToolButton(Parent);
    Button->setText(QStringLiteral("…"));
    connect(Button, &QToolButton::clicked, this, [this] {
        if (!ReadOnly())
            emit ChooseRequested();
    });
    // Starts with an empty record, so Object() has something to return before the first Load.
    replace(TPDObject::Create(m_class, MainSession()));
}

// The record is a child of the session, not of this object, so it has to be deleted here or it
// would stay until the session ends.
TRefConstantEdit::~TRefConstantEdit() { replace(nullptr); }

void TRefConstantEdit::replace(TPDObject *Object)
{
    // If the session has already destroyed the record, the QPointer is null and the delete does
    // nothing. The old record goes first, so Object must be a new record, not the one currently
    // held.
    delete m_object.data();
    m_object = Object;
}

// Only the identifier is taken from Source, and the field creates its own record from it, so it
// never shares or deletes the caller's. A null Source empties the field, just as identifier 0
// does.
void TRefConstantEdit::Load(TPDObject *Source) { LoadById(Source ? Source->GetID() : 0); }

void TRefConstantEdit::LoadById(TObjectID ID)
{
    // The new record is created before replace deletes the old one, so if creation throws, the
    // field keeps its record and text. No signal is emitted here; callers that need the form
    // marked as modified do it themselves.
    replace(ID != 0 ? TPDObject::CreateById(m_class, MainSession(), ID) : TPDObject::Create(m_class, MainSession()));
    show();
}

TObjectID TRefConstantEdit::ID() const { return m_object ? m_object->GetID() : 0; }

// The line edit stays closed to typing either way. Value decides the background, the button and
// the property that ReadOnly() reads, and through it whether the keys work.
void TRefConstantEdit::SetReadOnly(bool Value)
{
    markReadOnly(Edit, true);
    if (!Value)
        Edit->setPalette(QPalette());
    Button->setEnabled(!Value);
    Edit->setProperty("constReadOnly", Value);
}

// Until SetReadOnly is first called the property does not exist and reads as false, so a new field
// accepts choices.
bool TRefConstantEdit::ReadOnly() const { return Edit->property("constReadOnly").toBool(); }

void TRefConstantEdit::show()
{
    // The text comes from the Qt property whose name was given to the constructor; for a record
    // class without that property the field would stay blank.
    Edit->setText(m_object && m_object->GetID() != 0 ? m_object->property(m_nameProperty.toLatin1()).toString()
                                                      : QString());
}

bool TRefConstantEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    // In a read-only field no key is treated specially, so Delete cannot empty it and F4 cannot
    // open the chooser.
    if (Watched == Edit && Event->type() == QEvent::KeyPress && !ReadOnly()) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Delete) {
            LoadById(0);
            // LoadById is silent, so this signal is what tells the form that the user emptied the
            // field.
            emit Changed();
            return true;
        }
        // Opens the chooser with F4 or Alt+Down, the usual keys for dropping down a list; a plain
        // Down goes on to the line edit.
        if (key == Qt::Key_F4 || (key == Qt::Key_Down && (static_cast<QKeyEvent *>(Event)->modifiers() & Qt::AltModifier))) {
            emit ChooseRequested();
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

// ---- TFormConstantsGlobal

TFormConstantsGlobal::TFormConstantsGlobal(QWidget *AOwner, const QString &Section) : TFormBaseConstants(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Общие настройки"));
    auto *form = new QFormLayout(ClientArea);
    form->setLabelAlignment(Qt::AlignRight);

    auto refField = [&](TRefConstantEdit *&Field, const char *Name, const QMetaObject *Class, const QString &NameProp,
                        const QString &Caption, int Book, const QString &Key) {
        Field = new TRefConstantEdit(ClientArea, Class, NameProp);
        Field->Edit->setObjectName(QLatin1String(Name));
        form->addRow(Caption, row(ClientArea, Field->Edit, Field->Button));
        connect(Field, &TRefConstantEdit::Changed, this, [this] { SetModified(true); });
        // Field, Book and Key are captured by value because the handler runs long after the
        // constructor and its locals are gone.
        connect(Field, &TRefConstantEdit::ChooseRequested, this, [this, Field, Book, Key] {
            try {
                // Cancelling by EAbort is silent, while other program errors are shown here rather
                // than thrown through the signal call.
                choose(Field, Book, Key);
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error);
            }
        });
    };
    auto textField = [&](QLineEdit *&Edit, const char *Name, const QString &Caption) {
        Edit = lineEdit(Name);
        form->addRow(Caption, row(ClientArea, Edit, nullptr));
        connect(Edit, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    };

    refField(edpOrg, "edpOrg", &TpdOrg::staticMetaObject, QStringLiteral("Name"),
             QStringLiteral("Название организации"), 6001, QStringLiteral("id"));
    refField(edpCurrency, "edpCurrency", &TpdCurrency::staticMetaObject, QStringLiteral("FullName"),
             QStringLiteral("Валюты                Национальная"), 6009, QStringLiteral("id"));
    refField(edpBaseCurrency, "edpBaseCurrency", &TpdCurrency::staticMetaObject, QStringLiteral("FullName"),
             QStringLiteral("Базовая"), 6009, QStringLiteral("id"));
    refField(edKursType, "edKursType", &TpdKursType::staticMetaObject, QStringLiteral("Name"),
             QStringLiteral("Тип курса по умолчанию"), 6065, QStringLiteral("ID"));
    // Both are employees, chosen from the employee book.
    refField(edpBoss, "edpBoss", &TpdEmployes::staticMetaObject, QStringLiteral("Name"), QStringLiteral("Директор"), 6039,
             QStringLiteral("id"));
    refField(edpBookKeeper, "edpBookKeeper", &TpdEmployes::staticMetaObject, QStringLiteral("Name"),
             QStringLiteral("Главный бухгалтер"), 6039, QStringLiteral("id"));
    textField(edpDateClose, "edpDateClose", QStringLiteral("Дата закрытия операций в базе"));
    edpDateClose->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    textField(edMaxWindow, "edMaxWindow", QStringLiteral("Макс. число открытых окон"));
    textField(edpReportsFolder, "edpReportsFolder", QStringLiteral("Директория с отчетами"));
    textField(edpReportsList, "edpReportsList", QStringLiteral("Файл с отчетами"));
    textField(edpReportsFolderSave, "edpReportsFolderSave", QStringLiteral("Дир. для сохранения отчетов"));
    textField(edIncObjectID, "edIncObjectID", QStringLiteral("Шаг приращения идентификатора"));
    // Not made with textField, because this value is only displayed: it never marks the form as
    // modified and SaveConstants does not write it.
    edCurrentObjectID = lineEdit("edCurrentObjectID");
    markReadOnly(edCurrentObjectID, true);
    form->addRow(QStringLiteral("Текущее значение идентификатора"), row(ClientArea, edCurrentObjectID, nullptr));

    cbUseReverseCourse = new QCheckBox(QStringLiteral("Использовать обратный курс"), ClientArea);
    cbUseReverseCourse->setObjectName(QStringLiteral("cbUseReverseCourse"));
    // The box is not shown, yet LoadConstants still fills it and SaveConstants writes it back, so
    // saving the form preserves the stored value.
    cbUseReverseCourse->setVisible(false);
    cbUseReverseCourse->setEnabled(false);
    cbOpenForms = new QCheckBox(QStringLiteral("Восстанавливать формы при открытии"), ClientArea);
    cbOpenForms->setObjectName(QStringLiteral("cbOpenForms"));
    form->addRow(QString(), cbOpenForms);
    // toggled is also emitted when code changes the box, so LoadConstants has to block signals
    // around setChecked.
    connect(cbOpenForms, &QCheckBox::toggled, this, [this] { SetModified(true); });

    // Lists only: a typed item would store no valid mode or index.
    cbTypeID = new QComboBox(ClientArea);
    cbTypeID->setObjectName(QStringLiteral("cbTypeID"));
    cbTypeID->addItems({QStringLiteral("Стандарт"), QStringLiteral("Раздельные"), QStringLiteral("Автоматические")});
    form->addRow(QStringLiteral("Тип ИД"), cbTypeID);
    // activated is emitted only for a user's choice, so setting the index in LoadConstants needs
    // no blocker.
    connect(cbTypeID, &QComboBox::activated, this, [this] { SetModified(true); });
    cbOptimizerMode = new QComboBox(ClientArea);
    cbOptimizerMode->setObjectName(QStringLiteral("cbOptimizerMode"));
    cbOptimizerMode->addItems(optimizerItems());
    form->addRow(QString(), cbOptimizerMode);
    connect(cbOptimizerMode, &QComboBox::activated, this, [this] { SetModified(true); });
    resize(520, 520);
}

bool TFormConstantsGlobal::CanEdit()
{
    TpdUserGroup *user = LoginContext().User;
    // With no logged-in user the answer is false.
    return user && user->IsMemberOfName(SysGroups::Administrators);
}

void TFormConstantsGlobal::LoadConstants(TDMSession *Session)
{
    TFWObject *owner = Session;
    edpOrg->Load(GetCurrentOrg(owner));
    // By the stored identifiers: what the database holds is shown, whatever the cache keeps.
    edpBoss->LoadById(GetConstID(QStringLiteral("BOSS")));
    edpBookKeeper->LoadById(GetConstID(QStringLiteral("BOOK_KEEPER")));
    edKursType->Load(GetDefaultKursType(owner));
    edpCurrency->LoadById(GetCurrencyID());
    edpBaseCurrency->LoadById(GetBaseCurrencyID());
    const TDateTime close = GetDateClose();
    edpDateClose->setText(close > 0 ? dt::dateToStr(close) : QString());
    edMaxWindow->setText(QString::number(GetMaxMDIWindows()));
    edpReportsFolder->setText(GetReportsFolder());
    edpReportsList->setText(GetReportsList());
    edpReportsFolderSave->setText(GetReportsFolderSave());
    edIncObjectID->setText(QString::number(GetIncObjectID()));
    // The step of 0 asks for the counter's value without an increment, so displaying it is not
    // meant to use up identifiers.
    edCurrentObjectID->setText(QString::number(Session->IncSequence(QStringLiteral("OBJECTID"), 0)));
    cbUseReverseCourse->setChecked(GetUseReverseCourse());
    {
        const QSignalBlocker block(cbOpenForms);
        cbOpenForms->setChecked(GetOpenForms());
    }
    const int type = GetUseSeparateID();
    // A stored type outside the list selects the first item: with three items, both 3 and -1
    // become 0.
    cbTypeID->setCurrentIndex(type >= 0 && type < cbTypeID->count() ? type : 0);
    // indexOf gives -1 for a mode that is not in the list, and qMax turns it into 0, the empty
    // item.
    cbOptimizerMode->setCurrentIndex(qMax(0, optimizerItems().indexOf(GetOptimizerMode())));
}

void TFormConstantsGlobal::FormShow()
{
    TFormBaseConstants::FormShow();
    m_canEdit = CanEdit();
    // Everything here steers every user (where scripts come from, how
    // identifiers are made), so the window is read-only for the others.
    for (TRefConstantEdit *f : {edpOrg, edpCurrency, edpBaseCurrency, edKursType, edpBoss, edpBookKeeper})
        f->SetReadOnly(!m_canEdit);
    for (QLineEdit *e : {edpDateClose, edMaxWindow, edpReportsFolder, edpReportsList, edpReportsFolderSave, edIncObjectID})
        markReadOnly(e, !m_canEdit);
    cbOpenForms->setEnabled(m_canEdit);
    cbTypeID->setEnabled(m_canEdit);
    cbOptimizerMode->setEnabled(m_canEdit);
    // Has to stay last, so that neither loading nor switching the fields above counts as a change.
    SetModified(false);
}

void TFormConstantsGlobal::choose(TRefConstantEdit *Field, int Book, const QString &KeyField)
{
    // This book gets its own check so that the user reads a specific message when its node is
    // missing; the other books go straight to the chooser.
    if (Book == 6001 && !FindRefBookNode(6001)) {
        Ui().message(QStringLiteral("Не могу найти справочник организаций - 6001"), UiMessageKind::Error);
        return;
    }
    // The value goes in as the current identifier and comes back as the chosen one. When the
    // chooser returns false, the field and the modified mark stay as they were.
    QVariant value = Field->ID();
    if (!ChooseFromRefBook(KeyField, value, Book))
        return;
    Field->LoadById(value.toLongLong());
    SetModified(true);
}

void TFormConstantsGlobal::SaveConstants(TDMSession *Session)
{
    // Membership is tested again rather than taken from m_canEdit, so saving does not depend on
    // what FormShow found or on whether it ran.
    if (!CanEdit())
        throw EVeltraError(QStringLiteral("Общие настройки может изменять только администратор."));
    // An empty field leaves 0, which passes the check below and is written as no closing date.
    // Parsing and checking come before the first setter, so a refused date changes nothing.
    TDateTime close = 0;
    const QString closeText = edpDateClose->text().trimmed();
    if (!closeText.isEmpty() && !dt::tryStrToDate(closeText, close))
        throw EVeltraError(QStringLiteral("Неверная дата закрытия операций: ") + closeText);
    CheckDateCloseNotAfterWork(close, GetDateWork());

    TFWObject *owner = Session;
    SetDateClose(close);
    SetCurrentOrg(owner, edpOrg->Object());
    SetCurrencyID(edpCurrency->ID());
    SetBaseCurrencyID(edpBaseCurrency->ID());
    SetBoss(owner, edpBoss->Object());
    SetBookKeeper(owner, edpBookKeeper->Object());
    SetDefaultKursType(owner, edKursType->Object());
    SetMaxMDIWindows(wholeNumberOr10(edMaxWindow->text()));
    // Text that is not a number silently becomes a step of 10, as it becomes 10 windows in the
    // line above.
    SetIncObjectID(wholeNumberOr10(edIncObjectID->text()));
    SetReportsFolder(edpReportsFolder->text());
    SetReportsFolderSave(edpReportsFolderSave->text());
    SetReportsList(edpReportsList->text());
    SetUseReverseCourse(cbUseReverseCourse->isChecked());
    SetOpenForms(cbOpenForms->isChecked());
    // Counters the new mode has not used may lie below identifiers that exist.
    if (cbTypeID->currentIndex() != GetUseSeparateID())
        MoveIdentifierCounters(Session, cbTypeID->currentIndex());
    // Must follow the comparison above, which needs the mode still stored. Written earlier, the
    // two would be equal and the counters would never be moved.
    SetUseSeparateID(cbTypeID->currentIndex());
    SetOptimizerMode(cbOptimizerMode->currentText());
}
